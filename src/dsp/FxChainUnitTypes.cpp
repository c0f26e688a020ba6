#include "dsp/FxChainUnitTypes.h"

#include <cmath>

namespace hxv
{
namespace
{
    // No floor at -100 dB, unlike the framework's conversion: every clamped range here is far above it.
    float decibelsToGain (float decibels)
    {
        return std::pow (10.0f, decibels / 20.0f);
    }
} // namespace

bool isUnitType (const juce::String& type, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        if (type == name)
            return true;

    return false;
}

bool isCompressorUnit (const juce::String& type)
{
    return isUnitType (type, { "compressor", "comp" });
}

bool isSaturationUnit (const juce::String& type)
{
    return isUnitType (type, { "saturation", "sat", "distortion", "tape" });
}

bool isLimiterUnit (const juce::String& type)
{
    return isUnitType (type, { "limiter", "lim" });
}

bool isReverbUnit (const juce::String& type)
{
    return isUnitType (type, { "reverb", "rev" });
}

bool setUnitGain (FxChainUnit& unit, const juce::String& key, float decibels)
{
    constexpr auto relaxed = std::memory_order_relaxed;

    if (isCompressorUnit (unit.type) && key == "makeup")
        unit.outputGain.store (decibelsToGain (juce::jlimit (-12.0f, 24.0f, decibels)), relaxed);
    else if (isSaturationUnit (unit.type) && (key == "output" || key == "output_db"))
        unit.outputGain.store (decibelsToGain (juce::jlimit (-12.0f, 12.0f, decibels)), relaxed);
    else if (isLimiterUnit (unit.type) && key == "gain")
        unit.inputGain.store (decibelsToGain (juce::jlimit (0.0f, 18.0f, decibels)), relaxed);
    else
        return false;

    return true;
}
} // namespace hxv
