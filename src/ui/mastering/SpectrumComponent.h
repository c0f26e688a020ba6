#pragma once

#include "ui/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The spectrum and tonal-balance view of the output against a target curve. It can float in a
    window of its own. Message thread only. */
class SpectrumComponent : public juce::Component
{
public:
    SpectrumComponent() = default;

    std::function<void()> onPopOutRequested;

    void setFloating (bool shouldFloat) { floating = shouldFloat; }
    bool isFloating() const noexcept { return floating; }
    void setTheme (const GenreTheme& newTheme)
    {
        theme = newTheme;
        repaint();
    }
    const GenreTheme& getTheme() const noexcept { return theme; }
    /** Selects the genre's target curve. */
    void setGenre (const juce::String& genre) { genreName = genre; }
    const juce::String& getGenre() const noexcept { return genreName; }
    /** Reads the custom target curves of a folder. */
    void loadTargetCurves (const juce::File& folder) { curveFolder = folder; }
    const juce::File& getTargetCurveFolder() const noexcept { return curveFolder; }

    void paint (juce::Graphics&) override;

private:
    bool floating = false;
    GenreTheme theme;
    juce::String genreName;
    juce::File curveFolder;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumComponent)
};
