#pragma once

#include "dsp/TonalBalanceAnalyser.h"
#include "ui/mastering/ExternalAnalysisSource.h"
#include "ui/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/** The spectrum and tonal-balance view of the output against a target curve. It can float in a
    window of its own. Message thread only. */
class SpectrumComponent : public juce::Component,
                          private juce::Timer
{
public:
    SpectrumComponent();
    ~SpectrumComponent() override;

    std::function<void()> onPopOutRequested;

    void setFloating (bool shouldFloat);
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

    /** What is analysed: 0 the master bus, 1 an outside capture. */
    void setAnalysisSource (int source) noexcept { analysisSource.store (source, std::memory_order_relaxed); }
    /** Switches between the master bus and what the computer plays (its "External" button);
        false when the outside capture could not start, which leaves the master bus analysed. */
    bool useExternalSource (bool external);
    juce::TextButton& getExternalButton() noexcept { return externalButton; }
    /** "External: " and the capture's state while the outside source is in use, else empty. */
    juce::String getSourceStatusText() const;
    int getAnalysisSource() const noexcept { return analysisSource.load (std::memory_order_relaxed); }

    // The feed writes these on the audio thread; the view reads them on its own.
    void setAnalysisSampleRate (double rate) noexcept { analysisSampleRate.store (rate, std::memory_order_relaxed); }
    double getAnalysisSampleRate() const noexcept { return analysisSampleRate.load (std::memory_order_relaxed); }
    void setLevel (float level) noexcept { currentLevel.store (level, std::memory_order_relaxed); }
    float getLevel() const noexcept { return currentLevel.load (std::memory_order_relaxed); }
    hxv::TonalBalanceAnalyser& getAnalyser() noexcept { return analyser; }

    /** Reads what the feed delivered; the view's timer calls it 30 times a second while it shows. */
    bool analyseNow();
    juce::TextButton& getPopOutButton() noexcept { return popOutButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;

    juce::TextButton popOutButton { "Pop Out" }, externalButton { "External" };
    hxv::TonalBalanceAnalyser analyser;
    ExternalAnalysisSource externalSource { analyser };
    std::atomic<int> analysisSource{ 0 };
    std::atomic<double> analysisSampleRate{ 44100.0 };
    std::atomic<float> currentLevel{ 0.0f };
    bool floating = false;
    GenreTheme theme;
    juce::String genreName;
    juce::File curveFolder;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumComponent)
};
