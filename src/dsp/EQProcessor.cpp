/*
 * Applies a low shelf, a peak and a high shelf in series to the first two channels, calculating in
 * double. setParameter stores clamped values and raises a flag, and the next enabled processBlock
 * redesigns the sections before it filters. Blocks of finite samples run section by section,
 * leaving out sections with nothing to do, while a block with a non-finite sample goes through
 * processGuarded sample by sample. Both ways share the same sections, so filter memory carries
 * over from one to the other.
 */
#include "dsp/EQProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr double twoPi = 6.283185307179586;

    // The values double as indexes into sections and designed, and their order is the order in
    // which the signal passes through.
    enum Section
    {
        lowShelf,
        peak,
        highShelf
    };

    // Audio EQ Cookbook shelves (slope 1) and peak (Q 1).
    void design (Biquad& section, Section kind, double sampleRate, double frequency, float gainDb)
    {
        const double g = juce::Decibels::decibelsToGain ((double) gainDb);

        // Marks the section as flat, which is what later allows processBlock to leave it out.
        if (std::abs (g - 1.0) < 0.000001)
        {
            section.setPassThrough();
            return;
        }

        // The square root of the linear gain, about 1.413 for 6 dB. The lower bound matters
        // because the peak divides by it, and decibelsToGain returns 0 for very low values.
        const double a = std::sqrt (std::max (g, 0.000001));
        const double w = twoPi * frequency / sampleRate;
        const double cw = std::cos (w);
        const double sw = std::sin (w);

        if (kind == peak)
        {
            const double alpha = sw / 2.0;
            section.setCoefficients (1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a,
                                     1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
            return;
        }

        // Shared by both shelves, whose formulas differ only in the signs of the cosine terms and
        // of the middle coefficients. The six terms are handed over without dividing by a0.
        const double beta = std::sqrt (a) * sw / 0.7071067811865475;

        if (kind == lowShelf)
            section.setCoefficients (a * ((a + 1.0) - (a - 1.0) * cw + beta),
                                     2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
                                     a * ((a + 1.0) - (a - 1.0) * cw - beta),
                                     (a + 1.0) + (a - 1.0) * cw + beta,
                                     -2.0 * ((a - 1.0) + (a + 1.0) * cw),
                                     (a + 1.0) + (a - 1.0) * cw - beta);
        else
            section.setCoefficients (a * ((a + 1.0) + (a - 1.0) * cw + beta),
                                     -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
                                     a * ((a + 1.0) + (a - 1.0) * cw - beta),
                                     (a + 1.0) - (a - 1.0) * cw + beta,
                                     2.0 * ((a - 1.0) - (a + 1.0) * cw),
                                     (a + 1.0) - (a - 1.0) * cw - beta);
    }
} // namespace

EQProcessor::EQProcessor()
{
    updateCoefficients();
}

// Rebuilds all three sections from the current parameters, whichever one changed. Without a
// positive sample rate it does nothing, as no frequency could be placed.
void EQProcessor::updateCoefficients()
{
    if (sampleRate <= 0.0)
        return;

    // Designs are kept below 0.45 x the rate, where the bilinear warp is still well behaved.
    const double highest = 0.45 * sampleRate;
    const double low = lowFrequency.load (relaxed);
    const double high = highFrequency.load (relaxed);

    // The designed frequency can be lower than the requested one: at 32000 Hz the limit is 14400,
    // so a high shelf set to 16000 is built at 14400. The parameter keeps its value and applies in
    // full again at a higher rate.
    designed[lowShelf] = low < 30.0 ? 30.0 : std::fmin (highest, low);
    designed[highShelf] = high < 200.0 ? 200.0 : std::fmin (highest, high);
    designed[peak] = std::fmin (highest, 1000.0);

    design (sections[lowShelf], lowShelf, sampleRate, designed[lowShelf], lowGain.load (relaxed));
    design (sections[peak], peak, sampleRate, designed[peak], midGain.load (relaxed));
    design (sections[highShelf], highShelf, sampleRate, designed[highShelf], highGain.load (relaxed));
}

// Clears the old signal memory, designs for the new rate and lowers the flag, so the first block
// does not repeat the work. A rate that is zero, negative or NaN becomes 44100.
void EQProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    for (auto& section : sections)
        section.reset();

    updateCoefficients();
    parametersDirty.store (false);
}

void EQProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! enabled)
        return;

    // The flag is taken down before the parameters are read, so a change that arrives during the
    // redesign raises it again and is picked up by the next block. Standing before the empty-block
    // test, this also works for blocks without samples.
    if (parametersDirty.exchange (false))
        updateCoefficients();

    if (buffer.getNumSamples() == 0)
        return;

    // Channels beyond the second are left as they are.
    const int channels = juce::jmin (2, buffer.getNumChannels());

    // One bad sample in either channel sends the whole block through the guarded path.
    if (containsNonFinite (buffer, channels))
    {
        processGuarded (buffer, channels);
        return;
    }

    // With finite input the sections can never produce a non-finite double, so the guarded and
    // the plain forms give the same samples, and a flat section at rest returns its input
    // exactly and can be left out.
    Biquad* active[3] = {};
    int numActive = 0;

    // Being flat is not enough: a section whose gain has just returned to 0 dB can still hold
    // signal, so it runs on until at rest. The list keeps the processing order.
    for (auto& section : sections)
        if (! (section.isPassThrough() && section.isAtRest()))
            active[numActive++] = &section;

    if (numActive == 0)
        return;

    // Sets the size of the stack buffers, 4096 bytes for both channels, so no memory is allocated
    // here. A block of 600 samples is handled as runs of 256, 256 and 88.
    constexpr int runLength = 256;
    double left[runLength], right[runLength];

    for (int start = 0; start < buffer.getNumSamples(); start += runLength)
    {
        const int n = juce::jmin (runLength, buffer.getNumSamples() - start);
        auto* leftSamples = buffer.getWritePointer (0, start);
        auto* rightSamples = channels > 1 ? buffer.getWritePointer (1, start) : nullptr;

        for (int i = 0; i < n; ++i)
            left[i] = (double) leftSamples[i];

        if (rightSamples != nullptr)
            for (int i = 0; i < n; ++i)
                right[i] = (double) rightSamples[i];

        // Each section runs over the whole run in turn; the samples stay in double between them.
        for (int s = 0; s < numActive; ++s)
            active[s]->processRun (left, rightSamples != nullptr ? right : nullptr, n);

        // The only rounding back to float, after the last section has run.
        for (int i = 0; i < n; ++i)
            leftSamples[i] = (float) left[i];

        if (rightSamples != nullptr)
            for (int i = 0; i < n; ++i)
                rightSamples[i] = (float) right[i];
    }
}

// Takes each sample through all three sections before the next one, using the channel number to
// select the memory. Flat sections are not skipped here.
void EQProcessor::processGuarded (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // One NaN from upstream would otherwise leave the state NaN until a reset.
            double y = sections[lowShelf].processGuarded (ch, (double) samples[i]);
            y = sections[peak].processGuarded (ch, y);
            y = sections[highShelf].processGuarded (ch, y);
            samples[i] = (float) y;
        }
    }
}

void EQProcessor::reset()
{
    for (auto& section : sections)
        section.reset();
}

// Returns false for a value that is not finite or a key it does not know, and in both cases
// changes nothing and causes no redesign.
bool EQProcessor::setParameter (const juce::String& key, float value)
{
    if (! std::isfinite (value))
        return false;

    // Applies to the gain keys only; the frequency branches clamp the raw value to their own
    // ranges. A request of 1000 becomes 800 for "low_freq" and 1200 for "high_freq", so the two
    // settings cannot cross.
    const float gain = juce::jlimit (-12.0f, 12.0f, value);

    if (key == "low_gain")
        lowGain.store (gain, relaxed);
    else if (key == "mid_gain")
        midGain.store (gain, relaxed);
    else if (key == "high_gain")
        highGain.store (gain, relaxed);
    else if (key == "low_freq")
        lowFrequency.store (juce::jlimit (40.0f, 800.0f, value), relaxed);
    else if (key == "high_freq")
        highFrequency.store (juce::jlimit (1200.0f, 16000.0f, value), relaxed);
    else
        return false;

    // Raised after the value is stored: once processBlock sees the flag, it also sees the new
    // value, although that store is relaxed.
    parametersDirty.store (true);
    return true;
}

// Uses the same five keys that setParameter accepts and writes the clamped values, so what is
// written here can be fed back unchanged.
void EQProcessor::writeParameters (juce::DynamicObject& object)
{
    object.setProperty ("low_gain", (double) lowGain.load (relaxed));
    object.setProperty ("mid_gain", (double) midGain.load (relaxed));
    object.setProperty ("high_gain", (double) highGain.load (relaxed));
    object.setProperty ("low_freq", (double) lowFrequency.load (relaxed));
    object.setProperty ("high_freq", (double) highFrequency.load (relaxed));
}
} // namespace Audio
