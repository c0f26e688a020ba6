#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

namespace hxv
{
/**
    One channel of the framework's ladder filter (juce::dsp::LadderFilter): the same modes and output
    weights, drive and resonance mapping, 50 ms linear smoothing of cutoff and resonance and the
    128-point tanh table, but inline and stepped a sample at a time. The voices run their ladders eight
    side by side (EightLanes), with a rational tanh in place of the table; tick is the one-filter form
    that the lanes are held to.
*/
class SynthLadder
{
public:
    using Mode = juce::dsp::LadderFilterMode;

    SynthLadder() noexcept;

    void prepare (double sampleRate) noexcept;
    /** Switching to another mode clears the state, as the framework filter does. */
    void setMode (Mode newMode) noexcept;
    void reset() noexcept;
    void setCutoffFrequencyHz (float hz) noexcept;
    void setResonance (float resonance) noexcept;
    void setDrive (float drive) noexcept;

    /** Up to eight of these filters stepped side by side, one in each lane of a vector (the voice
        loops' form; see SynthLadderLanes.h). */
    struct EightLanes;

    float tick (float input) noexcept
    {
        cutoffTransform.next();
        scaledResonance.next();

        const auto a1 = cutoffTransform.current;
        const auto g = 1.0f - a1;
        const auto b0 = g * 0.76923076923f;
        const auto b1 = g * 0.23076923076f;

        const auto dx = gain * saturate (drive * input);
        const auto a = dx + scaledResonance.current * -4.0f * (gain2 * saturate (drive2 * state[4]) - dx * comp);

        const auto b = b1 * state[0] + a1 * state[1] + b0 * a;
        const auto c = b1 * state[1] + a1 * state[2] + b0 * b;
        const auto d = b1 * state[2] + a1 * state[3] + b0 * c;
        const auto e = b1 * state[3] + a1 * state[4] + b0 * d;

        state = { a, b, c, d, e };
        return a * weights[0] + b * weights[1] + c * weights[2] + d * weights[3] + e * weights[4];
    }

private:
    /** The framework's linear smoothed value: a fixed number of equal steps to each new target. */
    struct Ramp
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, steps = 0;

        void setTarget (float value) noexcept;
        void snap() noexcept
        {
            current = target;
            countdown = 0;
        }

        /** The values next() would give for the next count samples, into out. */
        void fill (float* out, int count) noexcept
        {
            if (countdown <= 0)
            {
                current = target;
                std::fill (out, out + count, target);
            }
            else if (countdown > count)
            {
                // Inside the ramp for the whole run: each step adds the step, as next() does.
                countdown -= count;

                for (int i = 0; i < count; ++i)
                {
                    current += step;
                    out[i] = current;
                }
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    next();
                    out[i] = current;
                }
            }
        }

        void next() noexcept
        {
            if (countdown <= 0)
            {
                current = target;
                return;
            }

            --countdown;
            current = countdown > 0 ? current + step : target;
        }
    };

    static constexpr int tablePoints = 128;
    static const std::array<float, tablePoints + 1>& tanhTable() noexcept;

    float saturate (float x) const noexcept
    {
        const auto index = 12.7f * juce::jlimit (-5.0f, 5.0f, x) + 63.5f;
        const auto i = (unsigned int) index;
        const auto f = index - (float) i;
        const auto x0 = table[i];
        return x0 + f * (table[i + 1] - x0);
    }

    const std::array<float, tablePoints + 1>& table;
    std::array<float, 5> state {};
    std::array<float, 5> weights {};
    float comp = 0.5f;
    float drive = 1.2f, drive2 = 1.0f, gain = 1.0f, gain2 = 1.0f;
    float cutoffHz = 200.0f, resonance = 0.0f, cutoffScaler = 0.0f;
    Ramp cutoffTransform, scaledResonance;
    Mode mode = Mode::LPF24;
};
} // namespace hxv
