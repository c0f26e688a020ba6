/*
 * Keeps the wet and dry levels in relaxed atomics and remembers whether they were last set through
 * the mix or one at a time, so that write puts out the same form that setParameter took in.
 */
#include "dsp/WetDryMix.h"

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
}

WetDryMix::WetDryMix (float initialWet, float initialDry, float initialMix) noexcept
    : wet (initialWet), dry (initialDry), mix (initialMix)
{
}

void WetDryMix::setMix (float value) noexcept
{
    // Mix 0.5 gives wet 0.5 and dry 0.75; a value of 3 is held at 1 and gives wet 1 and dry 0.5.
    const float m = juce::jlimit (0.0f, 1.0f, value);
    mix.store (m, relaxed);
    wet.store (m, relaxed);
    dry.store (1.0f - m / 2.0f, relaxed);
    mixMode.store (true, relaxed);
}

void WetDryMix::setWet (float value) noexcept
{
    // The other level stays where it was: after mix 0.5, a wet of 0.2 leaves dry at 0.75.
    wet.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
    mixMode.store (false, relaxed);
}

void WetDryMix::setDry (float value) noexcept
{
    dry.store (juce::jlimit (0.0f, 1.0f, value), relaxed);
    mixMode.store (false, relaxed);
}

bool WetDryMix::setParameter (const juce::String& key, float value) noexcept
{
    if (key == "wet")
        setWet (value);
    else if (key == "dry")
        setDry (value);
    else if (key == "mix")
        setMix (value);
    else
        return false;

    return true;
}

void WetDryMix::write (juce::DynamicObject& object) const
{
    if (mixMode.load (relaxed))
    {
        object.setProperty ("mix", (double) mix.load (relaxed));
    }
    else
    {
        object.setProperty ("wet", (double) wet.load (relaxed));
        object.setProperty ("dry", (double) dry.load (relaxed));
    }
}
} // namespace Audio
