#include "instruments/SynthLadder.h"

#include <cmath>
#include <cstring>

namespace hxv
{
namespace
{
std::array<float, 5> weightsFor (juce::dsp::LadderFilterMode mode, float& comp) noexcept
{
    using Mode = juce::dsp::LadderFilterMode;
    std::array<float, 5> w {};

    switch (mode)
    {
        case Mode::LPF12: w = { 0, 0, 1, 0, 0 }; comp = 0.5f; break;
        case Mode::HPF12: w = { 1, -2, 1, 0, 0 }; comp = 0.0f; break;
        case Mode::BPF12: w = { 0, 0, -1, 1, 0 }; comp = 0.5f; break;
        case Mode::HPF24: w = { 1, -4, 6, -4, 1 }; comp = 0.0f; break;
        case Mode::BPF24: w = { 0, 0, 1, -2, 1 }; comp = 0.5f; break;
        case Mode::LPF24:
        default: w = { 0, 0, 0, 0, 1 }; comp = 0.5f; break;
    }

    for (auto& value : w)
        value *= 1.2f;

    return w;
}
} // namespace

const std::array<float, SynthLadder::tablePoints + 1>& SynthLadder::tanhTable() noexcept
{
    static const auto values = []
    {
        std::array<float, tablePoints + 1> t {};

        for (int i = 0; i < tablePoints; ++i)
            t[(size_t) i] = std::tanh (juce::jmap ((float) i, 0.0f, (float) (tablePoints - 1), -5.0f, 5.0f));

        t[tablePoints] = t[tablePoints - 1];
        return t;
    }();
    return values;
}

namespace
{
// GCC and Clang vector extensions: four lanes, one filter each, compiled to SSE (or NEON).
using Lanes = float __attribute__ ((vector_size (16)));
using IntLanes = int __attribute__ ((vector_size (16)));
} // namespace

/** The filters of one loop: Groups vectors of four lanes, laid out sample by sample. */
template <int Groups>
struct SynthLadder::LaneRun
{
    alignas (16) float cutoffs[maxRun][Groups][lanes], resonances[maxRun][Groups][lanes], inputs[maxRun][Groups][lanes],
        outputs[maxRun][Groups][lanes];
    Lanes state[Groups][5], weights[Groups][5], comp[Groups], drive2[Groups], gain2[Groups];

    void load (SynthLadder* const* filters, int numFilters, const float* const* io, int count) noexcept
    {
        for (int slot = 0; slot < Groups * lanes; ++slot)
        {
            const auto group = slot / lanes, lane = slot % lanes;

            if (slot >= numFilters)
            {
                // An idle lane runs on zeros.
                for (int i = 0; i < count; ++i)
                    cutoffs[i][group][lane] = resonances[i][group][lane] = inputs[i][group][lane] = 0.0f;

                for (int s = 0; s < 5; ++s)
                    state[group][s][lane] = weights[group][s][lane] = 0.0f;

                comp[group][lane] = drive2[group][lane] = gain2[group][lane] = 0.0f;
                continue;
            }

            auto& f = *filters[slot];
            float values[maxRun];
            f.cutoffTransform.fill (values, count);

            for (int i = 0; i < count; ++i)
                cutoffs[i][group][lane] = values[i];

            f.scaledResonance.fill (values, count);

            for (int i = 0; i < count; ++i)
            {
                resonances[i][group][lane] = values[i];
                inputs[i][group][lane] = f.gain * f.saturate (f.drive * io[slot][i]);
            }

            for (size_t s = 0; s < 5; ++s)
            {
                state[group][s][lane] = f.state[s];
                weights[group][s][lane] = f.weights[s];
            }

            comp[group][lane] = f.comp;
            drive2[group][lane] = f.drive2;
            gain2[group][lane] = f.gain2;
        }
    }

    void run (int count) noexcept
    {
        const auto& table = tanhTable();
        const Lanes low = { -5.0f, -5.0f, -5.0f, -5.0f }, high = { 5.0f, 5.0f, 5.0f, 5.0f };

        for (int i = 0; i < count; ++i)
            for (int group = 0; group < Groups; ++group)
            {
                auto* s = state[group];
                Lanes a1, resonance, dx;
                std::memcpy (&a1, cutoffs[i][group], sizeof (a1));
                std::memcpy (&resonance, resonances[i][group], sizeof (resonance));
                std::memcpy (&dx, inputs[i][group], sizeof (dx));

                const auto g = 1.0f - a1;
                const auto b0 = g * 0.76923076923f;
                const auto b1 = g * 0.23076923076f;

                // saturate (drive2 * state[4]) in every lane: the index in the vector, the table read per lane.
                auto x = drive2[group] * s[4];
                x = x < low ? low : x;
                x = high < x ? high : x;
                const auto index = 12.7f * x + 63.5f;
                const auto whole = __builtin_convertvector (index, IntLanes);
                const auto fraction = index - __builtin_convertvector (whole, Lanes);
                Lanes x0, x1;

                for (int k = 0; k < lanes; ++k)
                {
                    // 0..127 for any number; the mask keeps a NaN lane inside the table.
                    const auto at = (size_t) (whole[k] & (tablePoints - 1));
                    x0[k] = table[at];
                    x1[k] = table[at + 1];
                }

                const auto feedback = x0 + fraction * (x1 - x0);
                const auto a = dx + resonance * -4.0f * (gain2[group] * feedback - dx * comp[group]);

                const auto b = b1 * s[0] + a1 * s[1] + b0 * a;
                const auto c = b1 * s[1] + a1 * s[2] + b0 * b;
                const auto d = b1 * s[2] + a1 * s[3] + b0 * c;
                const auto e = b1 * s[3] + a1 * s[4] + b0 * d;

                s[0] = a;
                s[1] = b;
                s[2] = c;
                s[3] = d;
                s[4] = e;
                const auto* w = weights[group];
                const auto out = a * w[0] + b * w[1] + c * w[2] + d * w[3] + e * w[4];
                std::memcpy (outputs[i][group], &out, sizeof (out));
            }
    }

    void store (SynthLadder* const* filters, int numFilters, float* const* io, int count) const noexcept
    {
        for (int slot = 0; slot < numFilters; ++slot)
        {
            const auto group = slot / lanes, lane = slot % lanes;
            auto& f = *filters[slot];

            for (size_t s = 0; s < 5; ++s)
                f.state[s] = state[group][s][lane];

            for (int i = 0; i < count; ++i)
                io[slot][i] = outputs[i][group][lane];
        }
    }
};

template <int Groups>
void SynthLadder::processLanes (SynthLadder* const* filters, int numFilters, float* const* io, int count) noexcept
{
    LaneRun<Groups> lanesRun;
    lanesRun.load (filters, numFilters, io, count);
    lanesRun.run (count);
    lanesRun.store (filters, numFilters, io, count);
}

void SynthLadder::processSideBySide (SynthLadder* const* filters, int numFilters, float* const* io, int count) noexcept
{
    numFilters = juce::jlimit (0, maxSideBySide, numFilters);
    count = juce::jlimit (0, maxRun, count);

    if (numFilters == 0 || count == 0)
        return;

    // One filter alone (a monophonic preset) has no chain to overlap with; the lanes would only add
    // their loading and storing.
    if (numFilters == 1)
    {
        auto& f = *filters[0];

        for (int i = 0; i < count; ++i)
            io[0][i] = f.tick (io[0][i]);

        return;
    }

    switch ((numFilters + lanes - 1) / lanes)
    {
        case 1: processLanes<1> (filters, numFilters, io, count); break;
        case 2: processLanes<2> (filters, numFilters, io, count); break;
        default: processLanes<3> (filters, numFilters, io, count); break;
    }
}

void SynthLadder::Ramp::setTarget (float value) noexcept
{
    if (value == target)
        return;

    if (steps <= 0)
    {
        current = target = value;
        countdown = 0;
        return;
    }

    target = value;
    countdown = steps;
    step = (target - current) / (float) countdown;
}

SynthLadder::SynthLadder() noexcept : table (tanhTable())
{
    weights = weightsFor (mode, comp);
    setDrive (1.2f);
    prepare (1000.0);
}

void SynthLadder::prepare (double sampleRate) noexcept
{
    cutoffScaler = (float) (-2.0 * juce::MathConstants<double>::pi / sampleRate);
    const auto steps = (int) std::floor (0.05 * sampleRate);
    cutoffTransform.steps = scaledResonance.steps = steps;
    setCutoffFrequencyHz (cutoffHz);
    setResonance (resonance);
    reset();
}

void SynthLadder::setMode (Mode newMode) noexcept
{
    if (newMode == mode)
        return;

    weights = weightsFor (newMode, comp);
    mode = newMode;
    reset();
}

void SynthLadder::reset() noexcept
{
    state.fill (0.0f);
    cutoffTransform.snap();
    scaledResonance.snap();
}

void SynthLadder::setCutoffFrequencyHz (float hz) noexcept
{
    cutoffHz = hz;
    cutoffTransform.setTarget (std::exp (cutoffHz * cutoffScaler));
}

void SynthLadder::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    scaledResonance.setTarget (juce::jmap (resonance, 0.1f, 1.0f));
}

void SynthLadder::setDrive (float newDrive) noexcept
{
    drive = newDrive;
    gain = std::pow (drive, -2.642f) * 0.6103f + 0.3903f;
    drive2 = drive * 0.04f + 0.96f;
    gain2 = std::pow (drive2, -2.642f) * 0.6103f + 0.3903f;
}
} // namespace hxv
