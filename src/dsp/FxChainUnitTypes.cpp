#include "dsp/FxChainUnitTypes.h"

#include "dsp/FxUnitDescriptions.h"

#include <cmath>
#include <cstring>

namespace hxv
{
namespace
{
    // No floor at -100 dB, unlike the framework's conversion: every clamped range here is far above it.
    float decibelsToGain (float decibels)
    {
        return std::pow (10.0f, decibels / 20.0f);
    }

    // Without a copy of either text: the engine asks from the audio thread.
    bool isType (const juce::String& type, const char* id)
    {
        const auto* description = findFxUnitDescription (type);
        return description != nullptr && std::strcmp (description->id, id) == 0;
    }
} // namespace

bool isCompressorUnit (const juce::String& type)
{
    return isType (type, "compressor");
}

bool isSaturationUnit (const juce::String& type)
{
    return isType (type, "saturation");
}

bool isLimiterUnit (const juce::String& type)
{
    return isType (type, "limiter");
}

bool isReverbUnit (const juce::String& type)
{
    return isType (type, "reverb");
}

bool setUnitGain (FxChainUnit& unit, const juce::String& key, float decibels)
{
    const auto* description = findFxUnitDescription (unit.type);
    const auto* parameter = description != nullptr ? description->findParameter (key) : nullptr;

    if (parameter == nullptr)
        return false;

    constexpr auto relaxed = std::memory_order_relaxed;
    const auto gain = [&] { return decibelsToGain (parameter->clamp (decibels)); };

    if (parameter->reach == FxParameterDescription::outputGain)
        unit.outputGain.store (gain(), relaxed);
    else if (parameter->reach == FxParameterDescription::inputGain)
        unit.inputGain.store (gain(), relaxed);
    else
        return false;

    return true;
}
} // namespace hxv
