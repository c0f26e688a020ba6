/*
 * Cleans and colours the summed voices of one chunk in place: non-finite samples are dropped, then
 * come the tone equaliser, the chorus pair and processOutput. prepare has to run before
 * setFromRecord, because the equaliser's coefficients depend on the sample rate. The filter,
 * chorus and reverb states carry over from one process call to the next until clear empties them.
 * Macro 7 feeds both the chorus mix and the reverb's level and feedback.
 */
#include "instruments/BuiltInSynthMasterChain.h"

#include <algorithm>
#include <cstring>

namespace hxv
{
namespace
{
// Delay lengths in samples at 44100 Hz, about 50 to 98 ms. They are distinct primes, so their
// repeats seldom coincide.
constexpr int reverbBaseLengths[4] = { 2203, 2819, 3571, 4339 };

float limit (float value, float low, float high) noexcept { return juce::jlimit (low, high, value); }

// Limits every value again, since the right side's offsets can leave the range: a rate of 10 Hz
// becomes 11.7 there and is brought back to 10.
void setChorus (SynthChorus& chorus, float rate, float depth, float centreMs, float feedback, float mix)
{
    chorus.setRate (limit (rate, 0.05f, 10.0f));
    chorus.setDepth (limit (depth, 0.0f, 1.0f));
    chorus.setCentreDelay (limit (centreMs, 2.0f, 35.0f));
    chorus.setFeedback (limit (feedback, -0.5f, 0.5f));
    chorus.setMix (limit (mix, 0.0f, 1.0f));
}

} // namespace

void BuiltInSynthMasterChain::makeFinite (float* x, int n, bool limitToOne) noexcept
{
    using Lanes = synthdsp::FloatLanes;
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        Lanes v;
        std::memcpy (&v, x + i, sizeof (v));
        const Lanes one = Lanes {} + 1.0f, zero {};
        // A NaN fails both comparisons and passes through to the next line, which zeroes it. An
        // infinity also ends as 0, not as 1, just as in the scalar loop for the last samples.
        const auto kept = limitToOne ? (v < -one ? -one : (one < v ? one : v)) : v;
        v = v - v == zero ? kept : zero; // infinities and NaNs give NaN here
        std::memcpy (x + i, &v, sizeof (v));
    }

    for (; i < n; ++i)
        x[i] = std::isfinite (x[i]) ? (limitToOne ? juce::jlimit (-1.0f, 1.0f, x[i]) : x[i]) : 0.0f;
}

void BuiltInSynthMasterChain::prepare (double newSampleRate)
{
    sampleRate = synthdsp::rateOrDefault (newSampleRate);

    chorusLeft.prepare (sampleRate);
    chorusRight.prepare (sampleRate);

    int longest = 0;

    for (int i = 0; i < 4; ++i)
    {
        reverbLengths[i] = juce::jmax (64, juce::roundToInt (reverbBaseLengths[i] * sampleRate / 44100.0));
        longest = juce::jmax (longest, reverbLengths[i]);
    }

    // The power-of-two size lets reverbMask wrap positions. At 44100 Hz, 4339 + 16 = 4355 gives
    // 8192.
    reverbSize = juce::jlimit (4096, 32768, juce::nextPowerOfTwo (longest + 16));
    reverbMask = reverbSize - 1;

    // Above about 330 kHz the lines would be longer than the largest buffer; shorten them rather
    // than read around the ring.
    for (auto& length : reverbLengths)
        length = juce::jmin (length, reverbSize - 16);

    // All four lines share one block, reverbSize samples each.
    reverbLines.assign ((size_t) reverbSize * 4, 0.0f);
    reverbWrite = 0;

    outputFilterLeft.set (sampleRate, 16000.0, 0.707);
    outputFilterRight.set (sampleRate, 16000.0, 0.707);
    subProtectionFilters = false;
    // Puts the corner near 14 Hz: about 0.998 at 44100 Hz.
    dcCoefficient = (float) juce::jlimit (0.9, 0.9995, 1.0 - synthdsp::twoPi * 14.0 / sampleRate);
    clear();
}

void BuiltInSynthMasterChain::setFromRecord (const BuiltInSynthPresetRecord& r)
{
    toneLeft.set (sampleRate, r.toneEqHz, r.toneEqQ, r.toneEqGainDb);
    toneRight.set (sampleRate, r.toneEqHz, r.toneEqQ, r.toneEqGainDb);
    toneLeft.clear();
    toneRight.clear();

    const auto rate = limit (r.chorusRateHz, 0.05f, 10.0f);
    const auto centre = limit (r.chorusCentreDelayMs, 2.0f, 35.0f);
    const auto mix = limit (r.chorusMix, 0.0f, 1.0f);
    setChorus (chorusLeft, rate, r.chorusDepth, centre, r.chorusFeedback, mix);
    // A faster rate and a delay 2.1 ms longer keep the right side from moving in step with the
    // left, which widens the image.
    setChorus (chorusRight, 1.17f * rate, r.chorusDepth, centre + 2.1f, r.chorusFeedback, mix);
    cachedChorusMix = mix;
}

// Empties signal memory and returns the smoothed gains to 1; coefficients and delay lengths stay.
void BuiltInSynthMasterChain::clear()
{
    toneLeft.clear();
    toneRight.clear();
    outputFilterLeft.clear();
    outputFilterRight.clear();
    chorusLeft.reset();
    chorusRight.reset();
    std::fill (reverbLines.begin(), reverbLines.end(), 0.0f);
    std::fill (std::begin (reverbDamp), std::end (reverbDamp), 0.0f);
    reverbWrite = 0;
    dcInLeft = dcOutLeft = dcInRight = dcOutRight = 0.0f;
    followerLeft = followerRight = 0.0f;
    smoothedVolume = smoothedExpression = 1.0f;
}

// Square curve, so low settings stay subtle: 0.5 gives about 0.34 and 1 gives 1.35.
float BuiltInSynthMasterChain::reverbWet (float space) noexcept
{
    return space > 0.005f ? 1.35f * space * space : 0.0f;
}

float BuiltInSynthMasterChain::reverbFeedback (float space) noexcept
{
    // Rises from 0.5 to 0.7 at half space; full space would reach 0.9 and is held at 0.89.
    return juce::jlimit (0.0f, 0.89f, 0.4f * space + 0.5f);
}

float BuiltInSynthMasterChain::clipDrive (float outputDrive, float drive) noexcept
{
    // The preset's drive above 1, at most 0.14, fades in until drive reaches 0.3; beyond that a
    // square curve adds up to 0.35. With outputDrive 1.1, drive 0.15 gives 1.05 and drive 1 gives
    // 1.45.
    auto clip = juce::jmin (juce::jmax (0.0f, outputDrive - 1.0f), 0.14f) * juce::jlimit (0.0f, 1.0f, drive / 0.3f)
                + 1.0f;
    const auto m = juce::jlimit (0.0f, 1.0f, (drive - 0.3f) / 0.7f);

    if (m > 0.0f)
        clip += 0.35f * m * m;

    return clip;
}

float BuiltInSynthMasterChain::chorusMixFor (const BuiltInSynthPresetRecord& r, const float* macros,
                                             bool overridden) noexcept
{
    if (r.voiceModel() == drumsModel)
        return 0.0f;

    const auto limitMix = overridden ? 1.0f : 0.55f;
    // Only a macro above its default adds chorus: mix 0.3, default 0.2 and macro 0.7 give 0.3 +
    // 0.5 * 0.22 = 0.41. Lowering it never thins the preset's own mix.
    const auto sum = juce::jmax (0.0f, macros[7] - r.macroDefaults[7]) * 0.22f + r.chorusMix;
    return juce::jmin (limitMix, juce::jmax (0.0f, sum));
}

void BuiltInSynthMasterChain::process (float* left, float* right, int n, const ChunkInput& input)
{
    const auto& r = *input.record;

    // A non-finite sample would circulate in the chorus and reverb lines and silence the instrument
    // until the next all-sound-off; it is dropped here instead.
    makeFinite (left, n, false);
    makeFinite (right, n, false);

    if (input.anyVoiceActive && toneLeft.enabled)
    {
        auto eqLeft = toneLeft, eqRight = toneRight; // locals, which the sample stores cannot alias

        for (int i = 0; i < n; ++i)
        {
            left[i] = eqLeft.process (left[i]);
            right[i] = eqRight.process (right[i]);
        }

        // Written back so that the filter memory continues into the next chunk.
        toneLeft = eqLeft;
        toneRight = eqRight;
    }

    const auto mix = chorusMixFor (r, input.macros, input.chorusMixOverridden);

    // Compared with the last mix applied, not the last one computed, so a slow drift still gets
    // through once it adds up to 0.002.
    if (std::abs (mix - cachedChorusMix) > 0.002f)
    {
        chorusLeft.setMix (mix);
        chorusRight.setMix (mix);
        cachedChorusMix = mix;
    }

    if (mix > 0.001f)
    {
        SynthChorus::processPair (chorusLeft, left, chorusRight, right, n);
    }

    const auto space = input.macros[7];
    processOutput (left, right, n, input, reverbWet (space), reverbFeedback (space));
}
} // namespace hxv
