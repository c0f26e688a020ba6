/*
 * Checks the compressor, limiter and saturation processors by what they do to synthetic audio. A
 * test sets parameters by string key, prepares the processor where the test needs it, renders a
 * generated buffer in place and then judges the result by RMS, by peak or sample by sample.
 * Because rendering overwrites its buffer, the input is copied beforehand wherever output is
 * compared with input. Level checks often skip the start of the buffer so that attack or settling
 * does not count. Processors are built anew for each combination, so that no gain or filter state
 * passes from one to the next.
 */
#include "ProcessorTestSupport.h"

#include "dsp/CompressorProcessor.h"
#include "dsp/LimiterProcessor.h"
#include "dsp/SaturationProcessor.h"

#include <gtest/gtest.h>

#include <functional>

TEST (CompressorProcessor, QuietSignalPassesAndLoudSignalIsReduced)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        Audio::CompressorProcessor compressor;
        compressor.setParameter ("threshold", -20.0f);
        compressor.setParameter ("ratio", 4.0f);
        compressor.setParameter ("attack", 1.0f);
        compressor.prepareToPlay (rate, 256);

        const int length = (int) rate;
        auto quiet = dsptest::makeSine (2, length, 440.0, rate, 0.01f); // about -43 dBFS
        const auto quietInput = quiet;
        dsptest::render (compressor, quiet, 256);
        // The quiet sine has an RMS of about 0.00707, so a tolerance of 1e-4 allows roughly 0.12
        // dB of change in either direction.
        EXPECT_NEAR (dsptest::rms (quiet, 0, 0, length), dsptest::rms (quietInput, 0, 0, length), 1e-4);

        // Drops the state left by the quiet pass, so the loud pass is judged by itself. The
        // threshold, ratio and attack are not set again, so the test also relies on them surviving
        // the reset.
        compressor.reset();
        auto loud = dsptest::makeSine (2, length, 440.0, rate, 1.0f); // 0 dBFS peak
        const auto loudInput = loud;
        dsptest::render (compressor, loud, 256);
        // Only the second half is measured, when the attack is long over. Four to one turns 20 dB
        // above the threshold into 5 dB, which is where the expected 15 dB of reduction comes
        // from.
        const double reductionDb = juce::Decibels::gainToDecibels (dsptest::rms (loud, 0, length / 2, length)
                                                                   / dsptest::rms (loudInput, 0, length / 2, length));
        // 20 dB over the threshold at 4:1 gives about -15 dB; the framework's peak follower
        // on a sine lands a little short of that.
        EXPECT_LT (reductionDb, -10.0);
        EXPECT_GT (reductionDb, -16.0);
    }
}

TEST (CompressorProcessor, UnityRatioLeavesTheSignal)
{
    Audio::CompressorProcessor compressor;
    // A ratio below 1 would expand rather than compress if it were used as given. The unchanged
    // level demanded at the end means it has to act as 1:1.
    compressor.setParameter ("ratio", 0.5f);
    // With the threshold this low, a sine peaking near -2 dBFS lies about 58 dB above it, so a
    // ratio even slightly off unity would show clearly in the RMS.
    compressor.setParameter ("threshold", -60.0f);
    compressor.prepareToPlay (48000.0, 128);
    auto buffer = dsptest::makeSine (2, 4800, 300.0, 48000.0, 0.8f);
    const auto input = buffer;
    dsptest::render (compressor, buffer, 128);
    EXPECT_NEAR (dsptest::rms (buffer, 0, 0, 4800), dsptest::rms (input, 0, 0, 4800), 1e-4);
}

TEST (LimiterProcessor, OutputStaysWithinFullScale)
{
    // One sample, an odd size and the full prepared block: limiting must not depend on how the
    // host slices the audio.
    for (int blockSize : { 1, 37, 512 })
    {
        SCOPED_TRACE (blockSize);
        Audio::LimiterProcessor limiter;
        limiter.setParameter ("ceiling", 0.0f);
        limiter.setParameter ("release", 1.0f);
        limiter.prepareToPlay (48000.0, 512);

        auto buffer = dsptest::makeNoise (2, 48000, 8.0f);
        dsptest::render (limiter, buffer, blockSize);
        // No tolerance here, unlike the ceiling tests below: a ceiling of 0 dB is a gain of
        // exactly 1, and not even a rounding step above it is accepted.
        EXPECT_LE (dsptest::peak (buffer, 0, 0, 48000), 1.0);
        EXPECT_LE (dsptest::peak (buffer, 1, 0, 48000), 1.0);
        // A limiter that muted everything would meet both peak checks, so the second half must
        // also keep some level.
        EXPECT_GT (dsptest::rms (buffer, 0, 24000, 48000), 0.1);
    }
}

TEST (LimiterProcessor, OutputPeaksNeverPassTheCeiling)
{
    // Signals from full scale to 12 dB over it (a unit's input gain can push that far), and a burst
    // that starts from silence so nothing has warmed up.
    auto burst = [] (double rate)
    {
        // A sine of amplitude zero is simply a silent buffer of the right length, one second on
        // two channels.
        auto b = dsptest::makeSine (2, (int) rate, 3000.0, rate, 0.0f);
        auto loud = dsptest::makeNoise (2, (int) rate / 4, 6.0f);
        // The noise lasts a quarter of a second and starts at the half, so it ends at three
        // quarters of the buffer and the copy stays in bounds. At 44100 Hz it covers samples 22050
        // to 33074.
        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, (int) rate / 2, loud, ch, 0, loud.getNumSamples());
        return b;
    };
    // Each entry holds a function rather than a finished buffer, because the sample rate is only
    // known in the innermost loop. Calling it there also gives every run a fresh signal, which
    // matters as rendering overwrites it.
    const std::pair<const char*, std::function<juce::AudioBuffer<float> (double)>> signals[] = {
        { "full-scale 1 kHz sine",
          [] (double rate) { return dsptest::makeSine (2, (int) rate, 1000.0, rate, 1.0f); } },
        { "sine 12 dB over full scale",
          [] (double rate) { return dsptest::makeSine (2, (int) rate, 110.0, rate, 4.0f); } },
        { "loud noise", [] (double rate) { return dsptest::makeNoise (2, (int) rate, 8.0f); } },
        { "burst after silence", burst },
    };

    for (float ceiling : { 0.0f, -1.0f, -6.0f, -12.0f, -20.0f })
        for (const auto& [what, make] : signals)
            for (auto [rate, blockSize] :
                 { std::pair { 44100.0, 512 }, std::pair { 48000.0, 1 }, std::pair { 96000.0, 37 } })
            {
                SCOPED_TRACE (juce::String (ceiling) + " dB, " + what + ", " + juce::String (rate) + " Hz, block "
                              + juce::String (blockSize));
                Audio::LimiterProcessor limiter;
                limiter.setParameter ("ceiling", ceiling);
                limiter.setParameter ("release", 50.0f);
                limiter.prepareToPlay (rate, 512);

                auto buffer = make (rate);
                dsptest::render (limiter, buffer, blockSize);
                // The ceiling is converted to linear gain and widened by one part in a million for
                // float rounding. For -20 dB the limit is 0.1 times 1.000001, or 0.1000001.
                const auto limit = juce::Decibels::decibelsToGain (ceiling) * (1.0 + 1.0e-6);
                EXPECT_LE (dsptest::peak (buffer, 0, 0, buffer.getNumSamples()), limit);
                EXPECT_LE (dsptest::peak (buffer, 1, 0, buffer.getNumSamples()), limit);
            }
}

TEST (LimiterProcessor, AFullScaleSineNeverComesOutLouderThanItWentIn)
{
    // The framework limiter raised this sine by its inverse threshold and clipped it at full scale:
    // at -6 dB it came out peaking at 1.0 and 1.2 dB louder than it went in.
    for (float ceiling : { 0.0f, -0.3f, -1.0f, -6.0f, -12.0f, -20.0f })
    {
        SCOPED_TRACE (ceiling);
        Audio::LimiterProcessor limiter;
        // This key differs from the "ceiling" used in the other limiter tests. The peak check
        // below only holds at the lower ceilings if this spelling reaches the limiter as well.
        limiter.setParameter ("ceiling_db", ceiling);
        limiter.prepareToPlay (48000.0, 256);

        auto buffer = dsptest::makeSine (2, 48000, 1000.0, 48000.0, 1.0f);
        const auto input = buffer;
        dsptest::render (limiter, buffer, 256);

        // Judged once the first stage has settled.
        const auto in = dsptest::rms (input, 0, 4800, 48000), out = dsptest::rms (buffer, 0, 4800, 48000);
        // The measurement starts at sample 4800, which is 100 ms at 48 kHz. The comparison has no
        // tolerance, so any make-up gain at all fails it.
        EXPECT_LE (out, in);
        EXPECT_LE (dsptest::peak (buffer, 0, 0, 48000), juce::Decibels::decibelsToGain (ceiling) * (1.0 + 1.0e-6));
        // At -20 dB the input RMS of 0.707 gives a floor of about 0.035, while a sine held right
        // at the ceiling would have 0.071. The factor 0.5 thus leaves 6 dB for limiting deeper
        // than needed.
        EXPECT_GT (out, 0.5 * juce::Decibels::decibelsToGain (ceiling) * in) << "limited, not silenced";
    }
}

TEST (LimiterProcessor, ReleaseSetsHowFastTheLevelComesBackAfterAPeak)
{
    // A loud second followed by a quiet one: the short release is back at the quiet level first.
    auto recovered = [] (float release)
    {
        Audio::LimiterProcessor limiter;
        limiter.setParameter ("ceiling", -12.0f);
        limiter.setParameter ("release", release);
        limiter.prepareToPlay (44100.0, 128);

        auto buffer = dsptest::makeSine (2, 88200, 200.0, 44100.0, 1.0f);
        // The second half drops to a peak of 0.1, below the -12 dB ceiling of about 0.25. It needs
        // no limiting itself, so any level missing there is reduction still held over from the
        // loud half.
        buffer.applyGain (44100, 44100, 0.1f);
        dsptest::render (limiter, buffer, 128);
        return dsptest::rms (buffer, 0, 44100, 44100 + 2205); // the first 50 ms after the drop
    };

    // Holding a full-scale sine at the ceiling takes a gain of about 0.25, so a limiter that has
    // not recovered plays the quiet part up to four times too low. Requiring a factor of 1.5 tells
    // the two releases apart without fixing the exact shape of the curve.
    EXPECT_GT (recovered (1.0f), 1.5 * recovered (500.0f));
}

TEST (SaturationProcessor, CurvesMixAndThreshold)
{
    struct Case
    {
        // The type is a float because parameters are set as floats. In the table 0 is tanh, 1 the
        // exponential curve, 2 a tanh driven harder on the positive side than on the negative, and
        // 3 the hard clip.
        float drive, mix, type, input;
        double expected;
    };

    // Pre-gain and level compensation for the rows with drive 0.5: p is 6 and k is 0.4. A row with
    // another drive has to work out its own values, as the first two do.
    const double p = 1.0 + 10.0 * 0.5, k = 1.0 / (1.0 + 3.0 * 0.5);
    // In the first row 0.9 times a pre-gain of 11 is 9.9, which clips to 1 and is scaled by 1/4.
    // In the row with mix 0.5, the input 0.5 becomes 3 and clips to 1; the wet half gives 0.2 and
    // the dry half 0.25, so 0.45 is expected.
    const Case cases[] = {
        { 1.0f, 1.0f, 3.0f, 0.9f, 0.25 },     // hard clip at the compensation 1/4
        { 1.0f, 1.0f, 3.0f, -0.9f, -0.25 },
        { 0.5f, 1.0f, 0.0f, 0.1f, std::tanh (0.1 * p) * k },
        { 0.5f, 1.0f, 1.0f, 0.1f, (1.0 - std::exp (-0.1 * p)) * k },
        { 0.5f, 1.0f, 1.0f, -0.1f, (std::exp (-0.1 * p) - 1.0) * k },
        { 0.5f, 1.0f, 2.0f, 0.1f, std::tanh (1.2 * 0.1 * p) * k },
        { 0.5f, 1.0f, 2.0f, -0.1f, std::tanh (0.8 * -0.1 * p) * k },
        { 0.5f, 0.5f, 3.0f, 0.5f, 0.5 * k + 0.25 },
        { 0.01f, 1.0f, 3.0f, 0.9f, 0.9 },     // drive at 0.01 or below leaves the buffer alone
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.drive) + " " + juce::String (c.mix) + " " + juce::String (c.type) + " " + juce::String (c.input));
        Audio::SaturationProcessor saturation;
        saturation.setParameter ("drive", c.drive);
        saturation.setParameter ("mix", c.mix);
        saturation.setParameter ("type", c.type);

        // One channel with one sample isolates the curve: each result depends on a single input
        // value, and the expected number can be worked out by hand.
        juce::AudioBuffer<float> buffer (1, 1);
        buffer.setSample (0, 0, c.input);
        dsptest::render (saturation, buffer, 1);
        EXPECT_NEAR (buffer.getSample (0, 0), c.expected, 1e-6);
    }
}

TEST (SaturationProcessor, MixZeroIsExactAndEveryChannelIsShaped)
{
    Audio::SaturationProcessor dryOnly;
    dryOnly.setParameter ("drive", 1.0f);
    // Full drive with no wet signal: the dry path has to return every sample unchanged, not merely
    // close to it.
    dryOnly.setParameter ("mix", 0.0f);
    auto buffer = dsptest::makeNoise (2, 512, 0.9f);
    const auto input = buffer;
    dsptest::render (dryOnly, buffer, 512);
    EXPECT_TRUE (dsptest::identical (buffer, input, 0));
    EXPECT_TRUE (dsptest::identical (buffer, input, 1));

    Audio::SaturationProcessor shaper;
    shaper.setParameter ("drive", 1.0f);
    shaper.setParameter ("mix", 1.0f);
    shaper.setParameter ("type", 3.0f);
    // Six channels show that the shaping does not stop at stereo. At full drive the hard clip is
    // scaled by 1/4, so 0.25 bounds every shaped channel, and raw noise left on one would exceed
    // it.
    auto six = dsptest::makeNoise (6, 512, 0.9f);
    dsptest::render (shaper, six, 512);

    for (int ch = 0; ch < 6; ++ch)
        EXPECT_LE (dsptest::peak (six, ch, 0, 512), 0.25) << ch;
}

TEST (SaturationProcessor, ExponentialCurveMatchesTheLibraryExponential)
{
    // The curve as it was computed before, with std::exp on every sample.
    auto reference = [] (float x, float drive, float mix)
    {
        const float preGain = 1.0f + 10.0f * drive;
        const float wetGain = 1.0f / (1.0f + 3.0f * drive) * mix;
        const float f = x * preGain;
        // The two branches mirror each other, so the curve is odd and passes through zero: f = 0
        // takes the second branch and gives exactly 0.
        const float s = f > 0.0f ? 1.0f - std::exp (-f) : std::exp (f) - 1.0f;
        return s * wetGain + x * (1.0f - mix);
    };

    // A ramp through every level from -4 to 4, the smallest values included, and the three
    // fixed signals; drive 1 reaches f = 44, far into the curve's flat part.
    constexpr int length = 48000;
    juce::AudioBuffer<float> ramp (2, length);

    for (int i = 0; i < length; ++i)
    {
        // Runs from exactly -1 to exactly 1. The length is even, so no index lands on t = 0.
        const float t = (float) i / (float) (length - 1) * 2.0f - 1.0f;
        ramp.setSample (0, i, 4.0f * t);
        // The second channel sweeps magnitude logarithmically, from 1e-8 at both ends to nearly 1
        // in the middle, where the sign flips. This tests tiny inputs that the linear ramp steps
        // over.
        ramp.setSample (1, i, std::copysign (std::pow (10.0f, -8.0f * std::abs (t)), t));
    }

    const std::pair<const char*, juce::AudioBuffer<float>> signals[] = {
        { "ramp", ramp },
        { "sweep at 0 dBFS", dsptest::makeSweep (2, length, 48000.0, 1.0f) },
        { "noise at -20 dBFS", dsptest::makeNoise (2, length, 0.1f) },
        { "sine at -40 dBFS", dsptest::makeSine (2, length, 440.0, 48000.0, 0.01f) },
    };

    // The lowest drive lies just above 0.01, at or below which the processor leaves the buffer
    // alone, so the curve is active in every run.
    for (float drive : { 0.02f, 0.4f, 1.0f })
    {
        for (float mix : { 1.0f, 0.5f })
        {
            for (auto& [name, signal] : signals)
            {
                SCOPED_TRACE (juce::String (name) + ", drive " + juce::String (drive) + ", mix " + juce::String (mix));
                Audio::SaturationProcessor saturation;
                saturation.setParameter ("drive", drive);
                saturation.setParameter ("mix", mix);
                saturation.setParameter ("type", 1.0f);

                // The signals are shared by all drives and mixes, so each run renders a copy.
                // Rendering the table entry itself would feed later runs audio that is already
                // shaped.
                auto actual = signal;
                dsptest::render (saturation, actual, 512);
                auto expected = signal;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        expected.setSample (ch, i, reference (signal.getSample (ch, i), drive, mix));

                // A float step or two of e^-|f| near 1 (6e-8 each) or of the output itself: far below
                // any audible level (-130 dBFS), and below -90 dB relative to signals from
                // -40 dBFS up. Near silence the old form's own rounding is of the same size.
                for (int ch = 0; ch < 2; ++ch)
                {
                    double largest = 0.0;

                    // Dividing by at least 1 makes the error absolute for small outputs and
                    // relative for larger ones. The ramp at mix 0.5 exceeds 2 through its dry
                    // half, where a float step is bigger.
                    for (int i = 0; i < length; ++i)
                        largest = std::max (largest, std::abs ((double) actual.getSample (ch, i) - expected.getSample (ch, i))
                                                         / std::max (1.0, std::abs ((double) expected.getSample (ch, i))));

                    EXPECT_LE (largest, 2.5e-7) << "channel " << ch;

                    // Comparing addresses exempts the first table entry, the ramp. It works
                    // because the loop binds by reference, and the ramp must stay first or another
                    // signal loses this check.
                    if (&signal != &signals[0].second)
                    {
                        EXPECT_LT (dsptest::peakDifferenceDb (actual, expected, ch), -90.0) << "channel " << ch;
                    }
                }
            }
        }
    }
}
