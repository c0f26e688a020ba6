#pragma once

#include "dsp/TonalBalanceAnalyser.h"
#include "engine/inputs/LoopbackCapturer.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The spectrum view's outside source: what the computer plays, captured from the sound server
    and pushed into the view's analyser on the capture thread. While it runs the engine's master
    feed stays out of the analyser, so it keeps a single producer. Message thread. */
class ExternalAnalysisSource
{
public:
    explicit ExternalAnalysisSource (hxv::TonalBalanceAnalyser& analyser);
    ~ExternalAnalysisSource();

    /** Starts the system capture; false with the capturer's texts when it cannot start. */
    bool start();
    void stop();
    bool isRunning() const noexcept { return capturer.isRunning(); }
    /** "External: " and the capturer's status, e.g. "External: System Audio (48 kHz)". */
    juce::String getStatusText() const;
    juce::String getDetailText() const { return capturer.getDetailText(); }
    double getSampleRate() const noexcept { return capturer.getSampleRate(); }

private:
    hxv::TonalBalanceAnalyser& analyser;
    Audio::LoopbackCapturer capturer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalAnalysisSource)
};
