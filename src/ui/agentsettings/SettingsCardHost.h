#pragma once

#include "backend/JsonRpcClient.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** What the cards of the providers page and the other tabs need of the dialog around them. The dialog
    owns it and fills it; the pages read it at each use, so a client set after they were built is seen. */
struct SettingsCardHost
{
    /** The providers page's status line. */
    std::function<void (const juce::String& text, juce::Colour colour)> setStatusText;
    /** Lays the providers page out again, after a card changed its height. */
    std::function<void()> layoutTab;
    /** The dialog's settings update sender ("/agent/settings/update"). */
    std::function<void (const juce::String& json)> onSettingsUpdate;
    /** "/agent/memory/feedback" with the JSON text. */
    std::function<void (const juce::String& json)> onMemoryFeedback;
    /** "/agent/usage/reset" for one host id (empty: all). */
    std::function<void (const juce::String& hostId)> onUsageReset;
    /** Asks again for the settings, usage, memories, registry and model status. */
    std::function<void()> onRefreshAll;
    /** The prompt panel's own "rsi/model_status" call. */
    std::function<void()> onModelStatusRequest;
    /** True while the page pins the neural-stems section in view. */
    std::function<bool()> isHighlightActive;
    /** Scrolls the page so that the neural-stems section shows. */
    std::function<void()> revealNeuralStemsSection;

    JsonRpcClient* rpcClient = nullptr;

    void showStatus (const juce::String& text, juce::Colour colour) const
    {
        if (setStatusText != nullptr)
            setStatusText (text, colour);
    }

    /** True when a settings update can leave now: the sender is set and the backend link is up. */
    bool canSendUpdates() const { return onSettingsUpdate != nullptr && rpcClient != nullptr && rpcClient->networkEnabled; }
};

/** Shown instead of a confirmation when an update could not leave. */
inline const char* const settingsNotSentText = "Backend offline - not sent";
