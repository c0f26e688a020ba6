#pragma once

#include "instruments/SoundFontVoiceLoops.h"

namespace hxv::SoundFontVoiceLoops
{
/** Splits the voices' low-passes into loops of groups of `lanes` voices (one register each), at most
    `widest` groups to a loop. A lone group waits on its own recursion as long as several side by side do,
    so the voices go in as few loops of about equal width as the registers allow, and the last group is
    filled with spare lanes that filter a scratch block. */
template <int lanes, int widest>
class SoundFontLowpassGroups
{
public:
    SoundFontLowpassGroups (SoundFontLowpass* const* allFilters, float* const* allSamples, int voiceCount) noexcept
        : filters (allFilters), samples (allSamples), voices (voiceCount),
          groups ((voiceCount + lanes - 1) / lanes), loops ((groups + widest - 1) / widest)
    {
    }

    /** The next loop's width in groups, with its filters and samples; false once every voice had its loop. */
    bool next (int& width, SoundFontLowpass* const*& f, float* const*& x) noexcept
    {
        if (loop >= loops)
            return false;
        width = (groups - k / lanes + (loops - loop) - 1) / (loops - loop);
        f = filters + k;
        x = samples + k;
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
        k += lanes * width;
        ++loop;
        return true;
    }

private:
    SoundFontLowpass* const* filters;
    float* const* samples;
    int voices, groups, loops, loop = 0, k = 0;
    SoundFontLowpass spareFilter;
    alignas (32) float spareSamples[maxFrames] {};
    SoundFontLowpass* paddedFilters[lanes * widest];
    float* paddedSamples[lanes * widest];
};
} // namespace hxv::SoundFontVoiceLoops
