/*
 * Declares a small form that sends a name and a genre out through its Listener interface and shows
 * the answer on four labels. The outcome comes in through separate calls for the waiting, result
 * and failure states, so the panel itself holds no backend object.
 */
#pragma once

#include "backend/InstrumentMatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The expansion browser's box that sends a free instrument name and a genre to the backend's
    name resolution and shows what came back. Message thread only. */
class ResolutionTestPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void resolveRequested (const juce::String& instrumentName, const juce::String& genre) = 0;
    };

    ResolutionTestPanel();

    /* Replaces the current listener rather than adding one; null detaches it. The pointer is not
       owned, so the listener has to outlive the panel or be detached first. */
    void setListener (Listener* newListener) noexcept { listener = newListener; }

    void resolveClicked();
    void showResolving (const juce::String& name, const juce::String& genre);
    void showResult (const InstrumentMatch& match);
    void showFailure (const juce::String& detail);
    void clearResults();

    /* The input controls are handed out mutable and the result labels const. */
    juce::TextEditor& getNameBox() noexcept { return nameBox; }
    juce::TextButton& getResolveButton() noexcept { return resolveButton; }
    const juce::Label& getResultLine() const noexcept { return resultLine; }
    const juce::Label& getPathLine() const noexcept { return pathLine; }
    const juce::Label& getSourceLine() const noexcept { return sourceLine; }
    const juce::Label& getNoteLine() const noexcept { return noteLine; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void setResult (const juce::String& text, juce::Colour colour);

    juce::Label titleLine { {}, "Test Instrument Resolution" };
    juce::TextEditor nameBox;
    juce::ComboBox genreBox;
    juce::TextButton resolveButton { "Resolve" };
    juce::Label resultLine, pathLine, sourceLine, noteLine;
    Listener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResolutionTestPanel)
};
