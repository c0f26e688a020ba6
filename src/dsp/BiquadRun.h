#pragma once

#include <cmath>

namespace Audio
{
/**
    The transposed direct form II loop over a run of samples in place, shared by the double and the
    single precision filters. The state is held in registers for the run; a state value below
    `floor` is flushed to 0, because denormals cost hundreds of cycles each.
*/
template <typename Sample>
struct BiquadRun
{
    Sample b0, b1, b2, a1, a2, floor;

    Sample flush (Sample value) const noexcept { return std::abs (value) < floor ? Sample (0) : value; }

    /** One channel, with its two state values. */
    void mono (Sample& state1, Sample& state2, Sample* data, int numSamples) const noexcept
    {
        Sample s1 = state1, s2 = state2;

        for (int i = 0; i < numSamples; ++i)
        {
            const Sample x = data[i];
            const Sample y = b0 * x + s1;
            s1 = flush (b1 * x - a1 * y + s2);
            s2 = flush (b2 * x - a2 * y);
            data[i] = y;
        }

        state1 = s1;
        state2 = s2;
    }

    /** Both channels in one loop: each recursion is latency-bound, so two run side by side. */
    void stereo (Sample& left1, Sample& left2, Sample& right1, Sample& right2, Sample* left, Sample* right,
                 int numSamples) const noexcept
    {
        Sample l1 = left1, l2 = left2, r1 = right1, r2 = right2;

        for (int i = 0; i < numSamples; ++i)
        {
            const Sample xl = left[i], xr = right[i];
            const Sample yl = b0 * xl + l1;
            const Sample yr = b0 * xr + r1;
            l1 = flush (b1 * xl - a1 * yl + l2);
            r1 = flush (b1 * xr - a1 * yr + r2);
            l2 = flush (b2 * xl - a2 * yl);
            r2 = flush (b2 * xr - a2 * yr);
            left[i] = yl;
            right[i] = yr;
        }

        left1 = l1;
        left2 = l2;
        right1 = r1;
        right2 = r2;
    }
};
} // namespace Audio
