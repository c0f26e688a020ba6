#pragma once

#include "instruments/BuiltInSynthDsp.h"
#include "instruments/SynthSineLanes.h"

#include <juce_dsp/juce_dsp.h>

namespace hxv::synthdsp
{
/** The voices' tone filter (Svf) for eight voices side by side, with the same arithmetic lane by
    lane, so a voice's samples do not depend on which lane it runs in. */
struct SvfLanes
{
    FloatLanes8 s1 {}, s2 {}, low {}, band {};

    /** Lane n takes one voice's filter state, or gives it back. */
    void takeLane (int n, const Svf& f) noexcept
    {
        s1[n] = f.s1;
        s2[n] = f.s2;
        low[n] = f.low;
        band[n] = f.band;
    }

    void giveLane (int n, Svf& f) const noexcept
    {
        f.s1 = s1[n];
        f.s2 = s2[n];
        f.low = low[n];
        f.band = band[n];
    }

    void tick (const FloatLanes8& x, float a1, float a2, float a3) noexcept
    {
        const auto d = x - s2;
        band = a1 * s1 + a2 * d;
        low = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
    }

    /** The output for the filter mode: high-pass, band-pass (unity at the centre) or low-pass. */
    void output (const FloatLanes8& x, float k, juce::dsp::LadderFilterMode mode, FloatLanes8& out) const noexcept
    {
        switch (mode)
        {
            case juce::dsp::LadderFilterMode::HPF12: out = x - k * band - low; break;
            case juce::dsp::LadderFilterMode::BPF12: out = k * band; break;
            default: out = low; break;
        }
    }
};
} // namespace hxv::synthdsp
