#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace Audio
{
/** A value that moves to a new target in a fixed number of equal steps. Audio thread only. A
    target equal to the current one (within a float epsilon, relative) starts no new ramp, so a
    parameter re-sent every block never restarts its fade. */
class LinearRamp
{
public:
    explicit LinearRamp (float initial = 0.0f, int lengthInSamples = 0) noexcept
        : current (initial), target (initial), length (lengthInSamples) {}

    void setLength (int samples) noexcept { length = samples < 0 ? 0 : samples; }
    int getLength() const noexcept { return length; }

    void setTarget (float newTarget) noexcept
    {
        if (std::abs (newTarget - target) <= std::numeric_limits<float>::epsilon() * std::max (std::abs (newTarget), std::abs (target)))
            return;

        target = newTarget;

        if (length <= 0)
        {
            jumpTo (newTarget);
            return;
        }

        remaining = length;
        step = (target - current) / (float) length;
    }

    void jumpTo (float value) noexcept
    {
        current = target = value;
        remaining = 0;
        step = 0.0f;
    }

    float getNext() noexcept
    {
        if (remaining <= 0)
            return target;

        if (--remaining == 0)
            current = target;
        else
            current += step;

        return current;
    }

    float getTarget() const noexcept { return target; }
    bool isRamping() const noexcept { return remaining > 0; }

private:
    float current, target;
    float step = 0.0f;
    int length;
    int remaining = 0;
};
} // namespace Audio
