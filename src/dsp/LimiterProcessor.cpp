/*
 * Keeps the ceiling and release in atomics, limited to -20..0 and 1..500, and hands both to the
 * limiter stage in updateLimiter. Setting a parameter only stores the value and raises
 * parametersDirty; it does not touch the stage itself.
 */
#include "dsp/LimiterProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

LimiterProcessor::LimiterProcessor() = default;

void LimiterProcessor::updateLimiter()
{
    dsp.setThreshold (ceiling.load (relaxed));
    dsp.setRelease (release.load (relaxed));
}

bool LimiterProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    if (key == "ceiling" || key == "ceiling_db" || key == "threshold")
        ceiling.store (juce::jlimit (-20.0f, 0.0f, value), relaxed);
    else if (key == "release")
        release.store (juce::jlimit (1.0f, 500.0f, value), relaxed);
    else
        return false;

    parametersDirty.store (true);
    return true;
}

void LimiterProcessor::writeParameters (juce::DynamicObject& object)
{
    const double value = ceiling.load (relaxed);

    // The value goes under "threshold" only when that key stands alone; with both keys or neither,
    // "ceiling" is written.
    if (holds (object, "threshold") && ! holds (object, "ceiling"))
        object.setProperty ("threshold", value);
    else
        object.setProperty ("ceiling", value);

    object.setProperty ("release", (double) release.load (relaxed));
}
} // namespace Audio
