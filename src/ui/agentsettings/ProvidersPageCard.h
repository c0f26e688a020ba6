#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A card of the providers page that the page places under its own heading: model storage, the
    RSI and local models card, and the neural-stems card. The page asks each card for its height at
    every layout and forwards the snapshot section the card reads. */
class ProvidersPageCard : public juce::Component
{
public:
    ~ProvidersPageCard() override = default;

    /** The card's height on the page now; it may change with the card's state. */
    virtual int getPageHeight() const = 0;
    /** The card's section of a settings snapshot, only when the snapshot holds it. */
    virtual void setSettings (const juce::var& section) { juce::ignoreUnused (section); }
    /** The RSI card's model status: the snapshot's "rsi_model_status" (or "model_registry") or the
        result of the JSON-RPC model-status call. */
    virtual void setModelStatus (const juce::var& status) { juce::ignoreUnused (status); }
    /** The dialog or the page was hidden: any polling stops. */
    virtual void stopPolling() {}
    /** The neural-stems card: a probe whose result shows without a status-line report. */
    virtual void probe() {}
    virtual void requestServerStatus() {}

    /** Set by the page; a card calls it when its height changed so that the page lays out again. */
    std::function<void()> onLayoutChanged;
};
