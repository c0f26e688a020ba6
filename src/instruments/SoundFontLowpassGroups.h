#pragma once

#include "instruments/SoundFontVoiceLoops.h"

namespace hxv::SoundFontVoiceLoops
{
/** Runs the voices' low-passes in loops of groups of `lanes` voices (one register each), at most `widest`
    groups to a loop. A lone group waits on its own recursion as long as several side by side do, so the
    voices go in as few loops of about equal width as the registers allow, and the last group is filled
    with spare lanes that filter a scratch block. runLoop (width, filters, samples) runs one loop. */
template <int lanes, int widest, typename RunLoop>
void lowpassInGroups (SoundFontLowpass* const* filters, float* const* samples, int voices, RunLoop&& runLoop) noexcept
{
    const int groups = (voices + lanes - 1) / lanes, loops = (groups + widest - 1) / widest;
    SoundFontLowpass spareFilter;
    alignas (32) float spareSamples[maxFrames] {};
    int k = 0;
    for (int loop = 0; loop < loops; ++loop)
    {
        const int width = (groups - k / lanes + (loops - loop) - 1) / (loops - loop);
        SoundFontLowpass* const* f = filters + k;
        float* const* x = samples + k;
        SoundFontLowpass* paddedFilters[lanes * widest];
        float* paddedSamples[lanes * widest];
        if (k + lanes * width > voices)
        {
            for (int lane = 0; lane < lanes * width; ++lane)
            {
                const bool real = k + lane < voices;
                paddedFilters[lane] = real ? filters[k + lane] : &spareFilter;
                paddedSamples[lane] = real ? samples[k + lane] : spareSamples;
            }
            f = paddedFilters;
            x = paddedSamples;
        }
        runLoop (width, f, x);
        k += lanes * width;
    }
}
} // namespace hxv::SoundFontVoiceLoops
