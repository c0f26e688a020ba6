/*
 * Passes stereo blocks from the system loopback capture straight to an analyser it holds by
 * reference, which therefore has to outlive it.
 */
#include "ui/mastering/ExternalAnalysisSource.h"

ExternalAnalysisSource::ExternalAnalysisSource (hxv::TonalBalanceAnalyser& target) : analyser (target) {}

ExternalAnalysisSource::~ExternalAnalysisSource()
{
    // The capture callback uses this object, so the capture is stopped before the members go.
    stop();
}

bool ExternalAnalysisSource::start()
{
    // Outside audio has no vocal stem to compare against.
    analyser.setVocalReferenceLevel (0.0f);
    return capturer.startSystemLoopback ([this] (const float* left, const float* right, int frames, double rate)
                                         { analyser.pushSamples (left, right, frames, rate); });
}

void ExternalAnalysisSource::stop()
{
    capturer.stop();
}

juce::String ExternalAnalysisSource::getStatusText() const
{
    return "External: " + capturer.getStatusText();
}
