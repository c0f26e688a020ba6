/*
 * Splits the signal into low, mid and high bands, gives each its own gain and stereo width, and
 * adds them up again. The setters store limited values in atomics; each block reads them,
 * redesigns the filters if a crossover has moved, and works through band buffers sized in
 * prepareToPlay, which must therefore come first. The lower crossover splits the input and the
 * upper one splits what is left above it, so the low band takes an extra all-pass to stay in phase
 * with the other two.
 */
#include "dsp/MultibandProcessor.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr double sqrt2 = 1.4142135623730951;
    constexpr double pi = 3.141592653589793;

    // Butterworth high pass without the limits of Biquad::setHighPass: the crossover keeps its
    // own, and the high pass must mirror the low pass at exactly the same frequency.
    void designHighPass (Biquad& section, double sampleRate, double frequency) noexcept
    {
        // The tangent makes up for the frequency warping of the bilinear transform, so the corner
        // lands exactly on the requested frequency. At a quarter of the sample rate k is 1, n
        // about 0.293 and a1 zero.
        const double k = std::tan (pi * frequency / sampleRate);
        const double n = 1.0 / (1.0 + sqrt2 * k + k * k);
        section.b0 = n;
        section.b1 = -2.0 * n;
        section.b2 = n;
        section.a1 = 2.0 * (k * k - 1.0) * n;
        section.a2 = (1.0 - sqrt2 * k + k * k) * n;
    }

    void addBand (const juce::AudioBuffer<float>& band, int n, float gain, float width, float* left, float* right) noexcept
    {
        // Muted bands and those silenced by another band's solo arrive with a gain of 0 and are
        // skipped.
        if (gain <= 0.0f)
            return;

        const auto* bandLeft = band.getReadPointer (0);
        const auto* bandRight = band.getReadPointer (1);

        for (int i = 0; i < n; ++i)
        {
            // Width 1 gives the band back as it was, 0 puts the mid on both sides and 2 doubles
            // the side.
            const float mid = (bandLeft[i] + bandRight[i]) / 2.0f;
            const float side = (bandLeft[i] - bandRight[i]) / 2.0f * width;
            left[i] += (mid + side) * gain;
            right[i] += (mid - side) * gain;
        }
    }
} // namespace

MultibandProcessor::MultibandProcessor()
{
    // This design is a starting point; prepareToPlay makes a new one for the real rate before a
    // block is processed.
    designCrossover (44100.0, 180.0, 3200.0);
}

void MultibandProcessor::designCrossover (double rate, double lower, double upper)
{
    if (! std::isfinite (rate) || rate < 8000.0)
        rate = 44100.0;

    const double nyquistLimit = 0.45 * rate;
    // At 8000 Hz, the lowest rate let through, nyquistLimit is 3600 and half of it 1800, so the
    // lower crossover may still reach 600 Hz.
    const double lowLimit = std::max (std::min (0.5 * nyquistLimit, 600.0), 60.0);

    if (! std::isfinite (lower))
        lower = std::min (lowLimit, 180.0);
    else if (lower < 60.0)
        lower = 60.0;
    else
        lower = std::min (lowLimit, lower);

    // The upper crossover is kept below nyquistLimit and above the lower one. At 8000 Hz with a
    // lower crossover of 180, highLimit is 3600 and lowestHigh 1200, so a request for 5000 becomes
    // 3600.
    const double highLimit = std::max (std::min (nyquistLimit, 10000.0), 1.1 * lower);
    const double lowestHigh = std::min (std::max (1.5 * lower, 1200.0), highLimit);

    if (! std::isfinite (upper))
        upper = 3200.0;

    upper = upper < lowestHigh ? lowestHigh : std::min (highLimit, upper);

    // Two equal Butterworth sections in series make a fourth-order Linkwitz-Riley split: each side
    // is 6 dB down at the crossover, and the two add up to a flat level. Changing one section of a
    // pair breaks that sum.
    sections[lowPassA].setLowPass (rate, lower);
    sections[lowPassB].setLowPass (rate, lower);
    designHighPass (sections[highPassA], rate, lower);
    designHighPass (sections[highPassB], rate, lower);
    sections[lowPassC].setLowPass (rate, upper);
    sections[lowPassD].setLowPass (rate, upper);
    designHighPass (sections[highPassC], rate, upper);
    designHighPass (sections[highPassD], rate, upper);

    // The all-pass shares the Butterworth denominator at the upper crossover; its numerator is
    // the denominator reversed.
    auto& allPass = sections[lowAllPass];
    // Borrowing the high pass design supplies a1 and a2. The low and high pass pairs at the upper
    // crossover add up to just this all-pass response, which is what the low band has to match.
    designHighPass (allPass, rate, upper);
    allPass.b0 = allPass.a2;
    allPass.b1 = allPass.a1;
    allPass.b2 = 1.0;

    // These are the frequencies in use after limiting, while appliedLow and appliedHigh hold the
    // ones requested.
    designedLow = lower;
    designedHigh = upper;
}

void MultibandProcessor::updateCrossoverIfChanged()
{
    const double lower = crossoverLow.load (relaxed);
    const double upper = crossoverHigh.load (relaxed);

    // The comparison uses requested values on both sides. Against the limited ones, a request for
    // 10000 Hz at a rate of 8000, which is cut to 3600, would differ on every block and redesign
    // the filters each time.
    if (std::abs (lower - appliedLow) > 0.25 || std::abs (upper - appliedHigh) > 0.25)
    {
        appliedLow = lower;
        appliedHigh = upper;
        designCrossover (sampleRate, lower, upper);
    }
}

void MultibandProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = (! std::isfinite (newSampleRate) || newSampleRate < 8000.0) ? 44100.0 : newSampleRate;
    // Sizes below 64 still get 64 samples, and zero or a negative size gets 512.
    blockSize = juce::jmax (64, maximumBlockSize < 1 ? 512 : maximumBlockSize);

    for (auto* band : { &lowBand, &midBand, &highBand })
    {
        if (band->getNumChannels() != 2 || band->getNumSamples() != blockSize)
            band->setSize (2, blockSize);

        band->clear();
    }

    // No crossover can be set to -1, so the next call sees a change and designs the filters for
    // the new rate even when both frequencies are the same as before.
    appliedLow = appliedHigh = -1.0;
    updateCrossoverIfChanged();
    reset();
    prepared = true;
}

void MultibandProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared || ! enabled || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());

    for (auto* band : { &lowBand, &midBand, &highBand })
        if (band->getNumSamples() == 0 || band->getNumChannels() < channels)
            return;

    updateCrossoverIfChanged();

    const int solo = juce::jlimit (0, 3, soloBand.load (relaxed));
    // Solo 1, 2 and 3 stand for low, mid and high, and 0 for none. A mute wins over a solo: with
    // solo 2 and the mid band muted, all three gains are 0.
    const bool lowMuted = lowMute.load (relaxed) >= 0.5f || solo == 2 || solo == 3;
    const bool midMuted = midMute.load (relaxed) >= 0.5f || solo == 1 || solo == 3;
    const bool highMuted = highMute.load (relaxed) >= 0.5f || solo == 1 || solo == 2;
    // The lowest setting, -60 dB, gives 0.001 rather than silence; full silence comes from a mute
    // or another band's solo.
    const float gLow = lowMuted ? 0.0f : juce::Decibels::decibelsToGain (lowGain.load (relaxed));
    const float gMid = midMuted ? 0.0f : juce::Decibels::decibelsToGain (midGain.load (relaxed));
    const float gHigh = highMuted ? 0.0f : juce::Decibels::decibelsToGain (highGain.load (relaxed));
    const float wLow = lowWidth.load (relaxed), wMid = midWidth.load (relaxed), wHigh = highWidth.load (relaxed);

    const int chunk = juce::jmin (blockSize, lowBand.getNumSamples());

    for (int start = 0; start < buffer.getNumSamples(); start += chunk)
    {
        // With a chunk of 512, a buffer of 1200 samples goes through as 512, 512 and 176.
        const int n = juce::jmin (chunk, buffer.getNumSamples() - start);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* input = buffer.getReadPointer (ch, start);
            auto* low = lowBand.getWritePointer (ch);
            auto* mid = midBand.getWritePointer (ch);
            auto* high = highBand.getWritePointer (ch);

            for (int i = 0; i < n; ++i)
            {
                // A NaN or infinite sample counts as silence, which keeps it out of the recursive
                // filters.
                const double x = std::isfinite (input[i]) ? (double) input[i] : 0.0;
                // Muted bands are filtered as well, so their filter state follows the signal and
                // is current when the band returns.
                const double lowPart = sections[lowPassB].processGuarded (ch, sections[lowPassA].processGuarded (ch, x));
                const double rest = sections[highPassB].processGuarded (ch, sections[highPassA].processGuarded (ch, x));
                mid[i] = (float) sections[lowPassD].processGuarded (ch, sections[lowPassC].processGuarded (ch, rest));
                high[i] = (float) sections[highPassD].processGuarded (ch, sections[highPassC].processGuarded (ch, rest));
                low[i] = (float) sections[lowAllPass].processGuarded (ch, lowPart);
            }
        }

        if (channels == 1)
        {
            auto* out = buffer.getWritePointer (0, start);
            const auto* low = lowBand.getReadPointer (0);
            const auto* mid = midBand.getReadPointer (0);
            const auto* high = highBand.getReadPointer (0);

            // Width needs a left and a right, so a single channel takes the gains alone.
            for (int i = 0; i < n; ++i)
                out[i] = gLow * low[i] + gMid * mid[i] + gHigh * high[i];
        }
        else
        {
            auto* left = buffer.getWritePointer (0, start);
            auto* right = buffer.getWritePointer (1, start);
            // The input is already held in the band buffers, so the output can be cleared and
            // summed into.
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
            addBand (lowBand, n, gLow, wLow, left, right);
            addBand (midBand, n, gMid, wMid, left, right);
            addBand (highBand, n, gHigh, wHigh, left, right);
        }
    }
}

void MultibandProcessor::reset()
{
    // prepareToPlay designs the filters before it calls this, so a section's reset must leave its
    // coefficients alone.
    for (auto& section : sections)
        section.reset();

    lowBand.clear();
    midBand.clear();
    highBand.clear();
}

// The two crossover ranges do not meet: the lower ends at 600 Hz and the upper starts at 1200 Hz,
// so their order holds whatever is set.
void MultibandProcessor::setCrossoverLowHz (float value) { crossoverLow.store (juce::jlimit (60.0f, 600.0f, value), relaxed); }
void MultibandProcessor::setCrossoverHighHz (float value) { crossoverHigh.store (juce::jlimit (1200.0f, 10000.0f, value), relaxed); }
void MultibandProcessor::setLowGainDb (float value) { lowGain.store (juce::jlimit (-60.0f, 12.0f, value), relaxed); }
void MultibandProcessor::setMidGainDb (float value) { midGain.store (juce::jlimit (-60.0f, 12.0f, value), relaxed); }
void MultibandProcessor::setHighGainDb (float value) { highGain.store (juce::jlimit (-60.0f, 12.0f, value), relaxed); }
void MultibandProcessor::setLowWidth (float value) { lowWidth.store (juce::jlimit (0.0f, 2.0f, value), relaxed); }
void MultibandProcessor::setMidWidth (float value) { midWidth.store (juce::jlimit (0.0f, 2.0f, value), relaxed); }
void MultibandProcessor::setHighWidth (float value) { highWidth.store (juce::jlimit (0.0f, 2.0f, value), relaxed); }
void MultibandProcessor::setSoloBand (int band) { soloBand.store (juce::jlimit (0, 3, band), relaxed); }
void MultibandProcessor::setLowMute (bool muted) { lowMute.store (muted ? 1.0f : 0.0f, relaxed); }
void MultibandProcessor::setMidMute (bool muted) { midMute.store (muted ? 1.0f : 0.0f, relaxed); }
void MultibandProcessor::setHighMute (bool muted) { highMute.store (muted ? 1.0f : 0.0f, relaxed); }

bool MultibandProcessor::setParameter (const juce::String& key, float value)
{
    // juce::jlimit would pass a NaN on to the atomics, so it is stopped here and the old value
    // stays.
    if (! std::isfinite (value))
        return false;

    if (key == "xover_low_hz" || key == "xo1_hz")
        setCrossoverLowHz (value);
    else if (key == "xover_high_hz" || key == "xo2_hz")
        setCrossoverHighHz (value);
    else if (key == "low_gain_db" || key == "low_gain")
        setLowGainDb (value);
    else if (key == "mid_gain_db" || key == "mid_gain")
        setMidGainDb (value);
    else if (key == "high_gain_db" || key == "high_gain")
        setHighGainDb (value);
    else if (key == "low_width")
        setLowWidth (value);
    else if (key == "mid_width")
        setMidWidth (value);
    else if (key == "high_width")
        setHighWidth (value);
    else if (key == "band_solo" || key == "solo")
        setSoloBand (roundChoice (value, 0, 3));
    else if (key == "low_mute")
        setLowMute (value >= 0.5f);
    else if (key == "mid_mute")
        setMidMute (value >= 0.5f);
    else if (key == "high_mute")
        setHighMute (value >= 0.5f);
    else
        return false;

    return true;
}

void MultibandProcessor::writeParameters (juce::DynamicObject& object)
{
    // The requested frequencies are written, not the limited ones, so a low sample rate does not
    // alter the saved setting.
    const double lower = crossoverLow.load (relaxed), upper = crossoverHigh.load (relaxed);
    object.setProperty ("xover_low_hz", lower);
    object.setProperty ("xover_high_hz", upper);

    // The second name is refreshed only where it is present, so both keys carry the same
    // frequency.
    if (holds (object, "xo1_hz"))
        object.setProperty ("xo1_hz", lower);

    if (holds (object, "xo2_hz"))
        object.setProperty ("xo2_hz", upper);

    object.setProperty ("low_gain_db", (double) lowGain.load (relaxed));
    object.setProperty ("mid_gain_db", (double) midGain.load (relaxed));
    object.setProperty ("high_gain_db", (double) highGain.load (relaxed));
    object.setProperty ("low_width", (double) lowWidth.load (relaxed));
    object.setProperty ("mid_width", (double) midWidth.load (relaxed));
    object.setProperty ("high_width", (double) highWidth.load (relaxed));
    object.setProperty ("band_solo", (double) soloBand.load (relaxed));

    const std::pair<const char*, const std::atomic<float>*> mutes[] = { { "low_mute", &lowMute },
                                                                         { "mid_mute", &midMute },
                                                                         { "high_mute", &highMute } };

    for (auto& [key, mute] : mutes)
    {
        const bool on = mute->load (relaxed) >= 0.5f;

        // A band that is not muted adds no key, but an existing one has to be set to 0, or an old
        // 1 would mute the band again when read back.
        if (on || holds (object, key))
            object.setProperty (key, on ? 1.0 : 0.0);
    }
}
} // namespace Audio
