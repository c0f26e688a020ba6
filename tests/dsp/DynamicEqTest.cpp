/*
 * Checks the six-band equaliser through its audio, its meters and its calculated response curves,
 * which have to agree. Settings go in through the band setters, process works in place on a range
 * of a buffer, and the meters then show the state after the last processed block. Dynamic bands
 * add a level-dependent gain to their static gain, so the tests let a steady tone settle before
 * reading either. Several checks compare raw bytes, because an equaliser with nothing to do must
 * not alter the audio at all.
 */
#include "dsp/DynamicEq.h"
#include "dsp/TonalBalanceTestSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using hxv::DynamicEq;
using hxv::DynamicEqBand;

namespace
{
// Feeds the whole buffer through process as consecutive ranges, with a shorter last one where the
// size does not divide evenly. Filter and detector state carry on from range to range.
void render (DynamicEq& eq, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        eq.process (buffer, start, juce::jmin (blockSize, buffer.getNumSamples() - start));
}

// The shapes are compared first, since memcmp uses the length of the first buffer and could read
// past the end of a shorter second one.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Level change in dB from start to the end of the buffer. Callers pass a start after the filters
// or the dynamics have settled; the input must not be silent there, as its level is the divisor.
double gainDb (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int channel, int start)
{
    return 20.0 * std::log10 (analysistest::rms (out, channel, start, out.getNumSamples())
                              / analysistest::rms (in, channel, start, in.getNumSamples()));
}

// Reads the three meters of one band together. The total is the static gain plus the dynamic part.
void expectMeters (const DynamicEq& eq, int band, float dynamicDb, float totalDb, float detectorDb)
{
    EXPECT_FLOAT_EQ (eq.getBandDynamicGainDb (band), dynamicDb);
    EXPECT_FLOAT_EQ (eq.getBandTotalGainDb (band), totalDb);
    EXPECT_FLOAT_EQ (eq.getBandDetectorLevelDb (band), detectorDb);
}
} // namespace

TEST (DynamicEqTest, FlatBandsAndBypassLeaveAudioBitIdentical)
{
    for (const int blockSize : { 1, 37, 512 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const auto input = analysistest::makeWhiteNoise (2, 4096, 0.5f);

        DynamicEq flat;
        flat.prepare (48000.0);
        flat.resetBands();
        auto flatOut = input;
        render (flat, flatOut, blockSize);
        EXPECT_TRUE (identical (input, flatOut));
        // -90 dB is the reading of a detector that has not run, which differs from the -120 dB
        // that a running detector shows in silence.
        for (int b = 0; b < DynamicEq::numBands; ++b)
            expectMeters (flat, b, 0.0f, 0.0f, -90.0f);

        DynamicEq bypassed;
        bypassed.prepare (48000.0);
        for (int b = 0; b < DynamicEq::numBands; ++b)
        {
            // Static gain and dynamics are both on, so the audio would clearly change if bypass
            // let any of it through.
            bypassed.setBandGain (b, 6.0f);
            bypassed.setBandDynamic (b, true);
        }
        bypassed.setBypassed (true);
        auto bypassedOut = input;
        render (bypassed, bypassedOut, blockSize);
        EXPECT_TRUE (identical (input, bypassedOut));
        // In bypass the total still shows the static 6 dB, but the detector does not run and the
        // dynamic part stays 0.
        for (int b = 0; b < DynamicEq::numBands; ++b)
            expectMeters (bypassed, b, 0.0f, 6.0f, -90.0f);
    }
}

TEST (DynamicEqTest, BellReadsItsGainAtTheCentreInCurveAndSignal)
{
    // One instance across rates, as the engine re-prepares it: each prepare redesigns the filters.
    DynamicEq eq;
    // The gain is set before the first prepare and not repeated, so each prepare has to keep the
    // settings and only redo the filters.
    eq.setBandGain (2, 6.0f); // 800 Hz bell
    for (const double rate : { 22050.0, 44100.0, 96000.0, 48000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        // Undoes the bypass that the previous pass of this loop leaves on.
        eq.setBypassed (false);
        eq.prepare (rate);

        // The second argument adds the dynamic gain and the third reads the curve as if bypass
        // were off, which the last two checks of this loop make visible.
        EXPECT_NEAR (eq.getResponseDb (800.0f, true, false), 6.0f, 0.005f);
        EXPECT_NEAR (eq.getBandResponseDb (2, 800.0f, false), 6.0f, 0.005f);
        EXPECT_NEAR (eq.getResponseDb (20.0f, true, false), 0.0f, 0.05f);

        // One second of audio at each rate; the gain is measured over the second half, after the
        // filter's start-up.
        const int samples = (int) rate;
        const auto input = analysistest::makeSine (2, samples, 800.0, rate, 0.25f);
        auto output = input;
        render (eq, output, 512);
        EXPECT_NEAR (gainDb (input, output, 0, samples / 2), 6.0, 0.05);
        EXPECT_NEAR (gainDb (input, output, 1, samples / 2), 6.0, 0.05);

        eq.setBypassed (true);
        EXPECT_EQ (eq.getResponseDb (800.0f, true, false), 0.0f);
        EXPECT_NEAR (eq.getResponseDb (800.0f, true, true), 6.0f, 0.005f);
    }
}

TEST (DynamicEqTest, SettingsAreClampedAndDynamicsOnlyForGainTypes)
{
    DynamicEq eq;

    // Every numeric field lies outside its range, some below and some above, and each has to land
    // on the nearest limit: 5 Hz becomes 20 and a Q of 0.1 becomes 0.3.
    DynamicEqBand wild;
    wild.type = DynamicEqBand::bell;
    wild.frequencyHz = 5.0f;
    wild.gainDb = 20.0f;
    wild.q = 0.1f;
    wild.dynamic = true;
    wild.thresholdDb = -60.0f;
    wild.rangeDb = -20.0f;
    wild.attackMs = 500.0f;
    wild.releaseMs = 5.0f;
    eq.setBand (1, wild);

    auto stored = eq.getBand (1);
    EXPECT_FLOAT_EQ (stored.frequencyHz, 20.0f);
    EXPECT_FLOAT_EQ (stored.gainDb, 12.0f);
    EXPECT_FLOAT_EQ (stored.q, 0.3f);
    EXPECT_TRUE (stored.dynamic);
    EXPECT_FLOAT_EQ (stored.thresholdDb, -48.0f);
    EXPECT_FLOAT_EQ (stored.rangeDb, -12.0f);
    EXPECT_FLOAT_EQ (stored.attackMs, 100.0f);
    EXPECT_FLOAT_EQ (stored.releaseMs, 20.0f);

    // Pairs a setter call with the field it should affect, so one loop can cover all the setters.
    // Each case gets its own equaliser and cannot be influenced by the one before.
    struct Case
    {
        const char* name;
        std::function<void (DynamicEq&)> apply;
        std::function<float (const DynamicEqBand&)> field;
        float expected;
    };
    // Finite values out of range are clamped, but NaN and infinity are ignored: 30000 Hz becomes
    // 20000, while an infinite frequency leaves the earlier 500.
    const Case cases[] = {
        { "frequency high", [] (DynamicEq& e) { e.setBandFrequency (0, 30000.0f); }, [] (auto& b) { return b.frequencyHz; }, 20000.0f },
        { "frequency low", [] (DynamicEq& e) { e.setBandFrequency (0, 1.0f); }, [] (auto& b) { return b.frequencyHz; }, 20.0f },
        { "gain low", [] (DynamicEq& e) { e.setBandGain (0, -40.0f); }, [] (auto& b) { return b.gainDb; }, -12.0f },
        { "q high", [] (DynamicEq& e) { e.setBandQ (0, 50.0f); }, [] (auto& b) { return b.q; }, 10.0f },
        { "threshold high", [] (DynamicEq& e) { e.setBandThreshold (0, 6.0f); }, [] (auto& b) { return b.thresholdDb; }, 0.0f },
        { "range high", [] (DynamicEq& e) { e.setBandRange (0, 30.0f); }, [] (auto& b) { return b.rangeDb; }, 12.0f },
        { "gain NaN keeps the last value", [] (DynamicEq& e) { e.setBandGain (0, 3.0f); e.setBandGain (0, std::nanf ("")); }, [] (auto& b) { return b.gainDb; }, 3.0f },
        { "frequency infinite keeps the last value", [] (DynamicEq& e) { e.setBandFrequency (0, 500.0f); e.setBandFrequency (0, std::numeric_limits<float>::infinity()); }, [] (auto& b) { return b.frequencyHz; }, 500.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DynamicEq e;
        c.apply (e);
        EXPECT_FLOAT_EQ (c.field (e.getBand (0)), c.expected);
    }

    // A pass type never works dynamically, and switching to one clears the meters.
    eq.setBandGain (1, 4.0f);
    eq.setBandType (1, DynamicEqBand::lowPass);
    EXPECT_FALSE (eq.getBand (1).dynamic);
    // The static gain was just set to 4 dB, yet the total reads 0, because a pass type has no gain
    // to report.
    expectMeters (eq, 1, 0.0f, 0.0f, -90.0f);
    // Turning dynamics on afterwards is refused as well, so the order of the two calls does not
    // matter.
    eq.setBandDynamic (1, true);
    EXPECT_FALSE (eq.getBand (1).dynamic);

    // Bad indices change nothing and read the default band.
    eq.setBandGain (6, 5.0f);
    eq.setBandGain (-1, 5.0f);
    // Valid indices run from 0 to 5, so 6 is one past the end. The values read here are those of a
    // default band and not of any band in the layout.
    const auto fallback = eq.getBand (6);
    EXPECT_EQ (fallback.type, DynamicEqBand::bell);
    EXPECT_FLOAT_EQ (fallback.frequencyHz, 1000.0f);
    EXPECT_FLOAT_EQ (fallback.q, 1.0f);
    EXPECT_FLOAT_EQ (fallback.thresholdDb, -18.0f);
    EXPECT_EQ (eq.getBandDynamicGainDb (6), 0.0f);
    EXPECT_EQ (eq.getBandResponseDb (9, 1000.0f, true), 0.0f);
}

TEST (DynamicEqTest, ResetBandsRestoresTheSixBandLayout)
{
    struct Expected
    {
        int type;
        float hz, q, thresholdDb, attackMs, releaseMs;
    };
    // One row per band in index order, from low shelf to high shelf. The loop below indexes this
    // table up to numBands, so the two have to stay the same length.
    const Expected layout[] = {
        { DynamicEqBand::lowShelf, 80.0f, 0.71f, -18.0f, 15.0f, 140.0f },
        { DynamicEqBand::bell, 250.0f, 1.1f, -18.0f, 15.0f, 140.0f },
        { DynamicEqBand::bell, 800.0f, 1.0f, -18.0f, 15.0f, 140.0f },
        { DynamicEqBand::bell, 2500.0f, 1.1f, -18.0f, 12.0f, 120.0f },
        { DynamicEqBand::bell, 6000.0f, 1.2f, -20.0f, 10.0f, 100.0f },
        { DynamicEqBand::highShelf, 12000.0f, 0.71f, -20.0f, 10.0f, 100.0f },
    };

    DynamicEq eq;
    // A gain and a type are changed first, so that the reset has something to undo.
    eq.setBandGain (3, 7.0f);
    eq.setBandType (5, DynamicEqBand::lowPass);
    eq.resetBands();

    for (int i = 0; i < DynamicEq::numBands; ++i)
    {
        SCOPED_TRACE ("band " + std::to_string (i));
        const auto b = eq.getBand (i);
        EXPECT_TRUE (b.enabled);
        EXPECT_EQ (b.type, layout[i].type);
        EXPECT_FLOAT_EQ (b.frequencyHz, layout[i].hz);
        EXPECT_FLOAT_EQ (b.q, layout[i].q);
        EXPECT_FLOAT_EQ (b.gainDb, 0.0f);
        EXPECT_FALSE (b.dynamic);
        EXPECT_FLOAT_EQ (b.thresholdDb, layout[i].thresholdDb);
        EXPECT_FLOAT_EQ (b.rangeDb, -3.0f);
        EXPECT_FLOAT_EQ (b.attackMs, layout[i].attackMs);
        EXPECT_FLOAT_EQ (b.releaseMs, layout[i].releaseMs);
    }
}

TEST (DynamicEqTest, DynamicBellSettlesAtItsRangeAndReleasesInSilence)
{
    for (const int blockSize : { 64, 512, 777 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        constexpr double rate = 48000.0;
        DynamicEq eq;
        eq.prepare (rate);

        // Starting from the stored band keeps its Q, attack and release, and only the fields set
        // here differ from the layout.
        auto band = eq.getBand (2);
        band.frequencyHz = 1000.0f;
        band.gainDb = 2.0f;
        band.dynamic = true;
        band.thresholdDb = -30.0f; // a -6 dBFS tone is far more than 12 dB above
        band.rangeDb = -6.0f;
        eq.setBand (2, band);

        // Two seconds give the detector and the gain time to settle at every block size.
        const int samples = (int) rate * 2;
        const auto input = analysistest::makeSine (2, samples, 1000.0, rate, 0.5f);
        auto output = input;
        render (eq, output, blockSize);

        // More than 12 dB above the threshold the whole range applies, so the dynamic part is -6
        // dB and the total is 2 - 6 = -4 dB.
        EXPECT_NEAR (eq.getBandDynamicGainDb (2), -6.0f, 0.02f);
        EXPECT_NEAR (eq.getBandTotalGainDb (2), -4.0f, 0.02f);
        // Above -12 dB the detector is at least 18 dB over the -30 dB threshold, which confirms
        // that the band is past the point of full range.
        EXPECT_GT (eq.getBandDetectorLevelDb (2), -12.0f);
        // Measures only the last half second, from sample 72000 of 96000, when the gain no longer
        // moves.
        EXPECT_NEAR (gainDb (input, output, 0, samples - (int) rate / 2), -4.0, 0.1);
        EXPECT_NEAR (eq.getResponseDb (1000.0f, true, false), -4.0f, 0.05f);
        // Without the dynamic part the curve still shows the static 2 dB, so the two gains are
        // kept apart.
        EXPECT_NEAR (eq.getResponseDb (1000.0f, false, false), 2.0f, 0.01f);

        // The readings for the tone have to be taken before this render, because silence moves the
        // same meters on.
        juce::AudioBuffer<float> silence (2, samples);
        silence.clear();
        render (eq, silence, blockSize);
        // The detector stops at a floor of exactly -120 dB, where a plain logarithm of 0 would
        // give minus infinity.
        EXPECT_EQ (eq.getBandDetectorLevelDb (2), -120.0f);
        EXPECT_NEAR (eq.getBandDynamicGainDb (2), 0.0f, 0.01f);
        EXPECT_TRUE (analysistest::allFinite (output));
    }
}

TEST (DynamicEqTest, ChannelsAndRangesOutsideTheStereoPairAreUntouched)
{
    DynamicEq eq;
    eq.prepare (48000.0);
    eq.setBandGain (0, 9.0f);
    eq.setBandGain (4, -7.0f);

    // Three channels: only the first two are equalised.
    const auto input = analysistest::makeWhiteNoise (3, 2048, 0.4f);
    auto output = input;
    eq.process (output, 0, output.getNumSamples());
    EXPECT_EQ (std::memcmp (input.getReadPointer (2), output.getReadPointer (2), sizeof (float) * 2048), 0);
    // Shows that the equaliser did work on this buffer, so the untouched third channel means
    // something.
    EXPECT_NE (std::memcmp (input.getReadPointer (1), output.getReadPointer (1), sizeof (float) * 2048), 0);

    // Mono is processed on channel 0 and matches the left channel of a stereo run.
    DynamicEq monoEq, stereoEq;
    // Each run needs its own instance, because filter state left by the first would change the
    // second. The gain is static, so the left output cannot depend on the level of the right
    // channel.
    for (auto* e : { &monoEq, &stereoEq })
    {
        e->prepare (48000.0);
        e->setBandGain (1, 5.0f);
    }
    juce::AudioBuffer<float> mono (1, 2048), stereo (2, 2048);
    mono.copyFrom (0, 0, input, 0, 0, 2048);
    stereo.copyFrom (0, 0, input, 0, 0, 2048);
    stereo.copyFrom (1, 0, input, 1, 0, 2048);
    monoEq.process (mono, 0, 2048);
    stereoEq.process (stereo, 0, 2048);
    EXPECT_EQ (std::memcmp (mono.getReadPointer (0), stereo.getReadPointer (0), sizeof (float) * 2048), 0);

    // A partial range changes only that range.
    auto partial = input;
    // The range asks for 5000 samples from 1000 on but the buffer has 2048, so it is cut to the
    // 1048 that exist.
    eq.process (partial, 1000, 5000);
    EXPECT_EQ (std::memcmp (input.getReadPointer (0), partial.getReadPointer (0), sizeof (float) * 1000), 0);
    // The last sample has changed, so the shortened range still reaches the end of the buffer.
    EXPECT_NE (partial.getSample (0, 2047), input.getSample (0, 2047));

    // Empty or out-of-buffer ranges change nothing, not even the meters.
    auto dynamicBand = eq.getBand (2);
    dynamicBand.dynamic = true;
    eq.setBand (2, dynamicBand);
    // Runs the detector once so that the meter holds a measured level, which any stray processing
    // below could then disturb.
    eq.process (output, 0, 2048);
    const float meter = eq.getBandDetectorLevelDb (2);
    // Covers a start right at the end, a start far past it, an empty range and a negative start.
    // The negative one is rejected as a whole and not trimmed to the part inside the buffer.
    for (const auto& range : { std::pair { 2048, 10 }, std::pair { 5000, 10 }, std::pair { 0, 0 }, std::pair { -1, 10 } })
    {
        SCOPED_TRACE ("range " + std::to_string (range.first) + " + " + std::to_string (range.second));
        auto copy = input;
        eq.process (copy, range.first, range.second);
        EXPECT_TRUE (identical (copy, input));
        EXPECT_EQ (eq.getBandDetectorLevelDb (2), meter);
    }
}

TEST (DynamicEqTest, DesignLimitsFrequencyToTheSampleRate)
{
    using Design = std::function<hxv::BiquadCoefficients (double rate, double hz)>;
    // Exact comparison is right here: once both frequencies are limited to the same value the same
    // arithmetic runs and gives the same numbers.
    auto same = [] (const hxv::BiquadCoefficients& a, const hxv::BiquadCoefficients& b)
    {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };
    const Design shelf = [] (double rate, double hz)
    { return DynamicEq::designBiquad (DynamicEqBand::highShelf, rate, hz, 6.0, 0.71); };

    // 0.46 x 22050 Hz = 10143 Hz.
    EXPECT_TRUE (same (shelf (22050.0, 12000.0), shelf (22050.0, 10143.0)));
    // A frequency below the limit has to give other coefficients; otherwise the check above would
    // pass for a design that ignored the frequency.
    EXPECT_FALSE (same (shelf (22050.0, 12000.0), shelf (22050.0, 9000.0)));
    // At 8000 Hz and below the design assumes 44100 Hz.
    EXPECT_TRUE (same (shelf (8000.0, 12000.0), shelf (44100.0, 12000.0)));

    // A flat gain band is the identity.
    const auto flat = DynamicEq::designBiquad (DynamicEqBand::bell, 48000.0, 1000.0, 0.00001, 1.0);
    // The gain is 0.00001 dB and not 0, so a gain this small also has to count as flat and give
    // the default coefficients, which pass audio unchanged.
    EXPECT_TRUE (same (flat, hxv::BiquadCoefficients {}));

    // The two pass types shape the response whatever the gain says.
    DynamicEq eq;
    eq.prepare (48000.0);
    // Band 5 keeps the gain of 0 dB and the Q of 0.71 it had as a high shelf, so any effect comes
    // from the type alone.
    eq.setBandType (5, DynamicEqBand::lowPass);
    eq.setBandFrequency (5, 1000.0f);
    // A second-order low pass falls by about 40 dB in the decade above its corner, so -30 leaves
    // some room.
    EXPECT_LT (eq.getResponseDb (10000.0f, false, false), -30.0f);
    // 20 * log10 (0.71) is about -2.97 dB.
    EXPECT_NEAR (eq.getResponseDb (1000.0f, false, false), 20.0f * std::log10 (0.71f), 0.01f); // |H| = Q at the corner
}

TEST (DynamicEqTest, ProcessingAllocatesNothing)
{
    DynamicEq eq;
    eq.prepare (48000.0);
    for (int b = 0; b < DynamicEq::numBands; ++b)
    {
        eq.setBandGain (b, 3.0f);
        // Bands 0, 2 and 4 are dynamic and the others static, so both ways through the processing
        // are counted.
        eq.setBandDynamic (b, b % 2 == 0);
    }
    auto audio = analysistest::makeWhiteNoise (2, 48000, 0.5f);

    // Counting starts here, after prepare and after the test buffer was made, since both of those
    // are free to allocate.
    testsupport::AllocationCounter counter;
    render (eq, audio, 512);
    eq.setBandFrequency (1, 300.0f); // forces a redesign in the next block
    eq.process (audio, 0, 512);
    // The bypassed path is counted as well.
    eq.setBypassed (true);
    eq.process (audio, 0, 512);
    EXPECT_EQ (counter.getTotal(), 0u);
}

TEST (DynamicEqTest, SoftKneeAtTheThresholdGivesAFractionOfTheRange)
{
    constexpr double rate = 48000.0;
    const auto tone = analysistest::makeSine (2, (int) rate * 2, 1000.0, rate, 0.25f);

    // First read the detector level of the tone with a threshold it never reaches.
    DynamicEq probe;
    probe.prepare (rate);
    auto band = probe.getBand (2);
    band.frequencyHz = 1000.0f;
    // The detector only gives a level for a dynamic band, so dynamics have to be on even though
    // the gain should stay at 0.
    band.dynamic = true;
    band.thresholdDb = 0.0f;
    band.rangeDb = -12.0f;
    probe.setBand (2, band);
    auto probed = tone;
    render (probe, probed, 512);
    const float level = probe.getBandDetectorLevelDb (2);
    // A level under -6 dB keeps the tone clear of the knee around the 0 dB threshold. It also
    // means the case 2.5 dB below the threshold needs a threshold still under 0, where it is not
    // clamped.
    ASSERT_LT (level, -6.0f);
    EXPECT_NEAR (probe.getBandDynamicGainDb (2), 0.0f, 1.0e-3f);

    // At the threshold the 4 dB knee gives (2^2 / 8) / 12 of the range; 2 dB below it, nothing;
    // above the knee the depth grows by 1/12 of the range per dB.
    const std::pair<float, float> cases[] = {
        { 0.0f, -12.0f * (4.0f / 8.0f) / 12.0f }, { -2.5f, 0.0f }, { 2.5f, -2.5f }, { 12.0f, -12.0f }
    };
    // At offset 0 the knee gives 2 * 2 / 8 = 0.5 dB, and 0.5 / 12 of -12 is -0.5 dB. The knee
    // reaches 2 dB to each side, so -2.5 gives nothing and 2.5 gives -2.5, while 12 reaches the
    // full range.
    for (const auto& [offset, expected] : cases)
    {
        SCOPED_TRACE ("level - threshold = " + std::to_string (offset));
        DynamicEq eq;
        eq.prepare (rate);
        // The tone stays the same and the threshold moves around its measured level. This relies
        // on the detector reading not depending on the gain the band applies.
        band.thresholdDb = level - offset;
        eq.setBand (2, band);
        auto audio = tone;
        render (eq, audio, 512);
        EXPECT_NEAR (eq.getBandDynamicGainDb (2), expected, 0.05f);
    }
}
