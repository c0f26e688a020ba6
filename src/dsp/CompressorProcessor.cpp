/*
 * Clamps each parameter into an atomic and raises a dirty flag; updateCompressor, reached through
 * applyParameters, later copies all four values into the compressor.
 */
#include "dsp/CompressorProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

CompressorProcessor::CompressorProcessor() = default;

void CompressorProcessor::updateCompressor()
{
    dsp.setThreshold (threshold.load (relaxed));
    dsp.setRatio (ratio.load (relaxed));
    dsp.setAttack (attack.load (relaxed));
    dsp.setRelease (release.load (relaxed));
}

bool CompressorProcessor::setParameter (const juce::String& key, float value)
{
    // NaN fails both comparisons in jlimit and would be stored unchanged, so it is refused here.
    if (! std::isfinite (value))
        return false;

    if (key == "threshold")
        threshold.store (juce::jlimit (-60.0f, 0.0f, value), relaxed);
    else if (key == "ratio")
        ratio.store (juce::jlimit (1.0f, 20.0f, value), relaxed);
    else if (key == "attack")
        attack.store (juce::jlimit (0.1f, 100.0f, value), relaxed);
    else if (key == "release")
        release.store (juce::jlimit (10.0f, 1000.0f, value), relaxed);
    else
        return false;

    // Raised after the value is stored, with the default strong ordering, so a thread that sees
    // the flag also sees the new value. Unknown keys return earlier and leave it alone.
    parametersDirty.store (true);
    return true;
}

void CompressorProcessor::writeParameters (juce::DynamicObject& object)
{
    object.setProperty ("threshold", (double) threshold.load (relaxed));
    object.setProperty ("ratio", (double) ratio.load (relaxed));
    object.setProperty ("attack", (double) attack.load (relaxed));
    object.setProperty ("release", (double) release.load (relaxed));
}
} // namespace Audio
