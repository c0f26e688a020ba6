/*
 * Plays electric-piano presets and measures the result in the frequency domain, for the release
 * thump and the modulator sidebands, or as level curves, for the tremolo. toneAmplitude reads one
 * frequency in a short window, and each reading is judged against another from the same render.
 * For the tremolo, windowLevels turns each side into a level curve, tremoloOf removes the decay
 * and correlation tells whether the sides move together or in opposition.
 */
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

using synthtest::makeSynth;
using synthtest::rate;
using synthtest::render;

namespace
{
int samples (double seconds) { return (int) std::lround (seconds * rate); }

/** RMS of each 10 ms window of one channel. */
std::vector<double> windowLevels (const juce::AudioBuffer<float>& audio, int channel, int start, int end)
{
    std::vector<double> levels;

    // A last window that does not fit before end is dropped. From 0.3 to 1.4 s at 48 kHz there are
    // 52800 / 480 = 110 levels.
    for (int i = start; i + 480 <= end; i += 480)
        levels.push_back (audio.getRMSLevel (channel, i, 480));

    return levels;
}

/** Each window's log level less its mean over the 25 windows around it: the slow decay drops out
    and the 4..6 Hz tremolo stays. */
std::vector<double> tremoloOf (const std::vector<double>& levels)
{
    // An exponential decay is a straight line in the log, and its mean over a symmetric stretch
    // equals its middle value, so the subtraction removes it. The 25 windows span 250 ms, one
    // cycle at 4 Hz and one and a half at 6 Hz, so the tremolo largely averages out of the mean.
    std::vector<double> residual;

    // Twelve windows are lost at each end, so 110 levels give 86 values and fewer than 25 give
    // none. Each level must be above zero for its log to be finite.
    for (size_t i = 12; i + 12 < levels.size(); ++i)
    {
        auto mean = 0.0;

        for (size_t j = i - 12; j <= i + 12; ++j)
            mean += std::log (levels[j]);

        residual.push_back (std::log (levels[i]) - mean / 25.0);
    }

    return residual;
}

// The result runs from -1, moving in opposition, to 1, moving together. b must be as long as a,
// and neither may be empty or constant, or the division is 0 / 0.
double correlation (const std::vector<double>& a, const std::vector<double>& b)
{
    const auto n = (double) a.size();
    const auto meanA = std::accumulate (a.begin(), a.end(), 0.0) / n;
    const auto meanB = std::accumulate (b.begin(), b.end(), 0.0) / n;
    double ab = 0.0, aa = 0.0, bb = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }

    return ab / std::sqrt (aa * bb);
}
} // namespace

TEST (FmTineVoiceModel, TheClavinetThumpsAtKeyRelease)
{
    // A high note, so the thump's 115 Hz is far from anything the held key plays.
    auto synth = makeSynth ("studio:clavinet_d6");
    // The release has to fall on a block start, or the callback would never see this position.
    // Block 30 starts at sample 15360, which is 0.32 s at 48 kHz.
    const auto releaseAt = 512 * 30;
    const auto audio = render (*synth, samples (0.6), 2, 512,
                               [&] (int at)
                               {
                                   if (at == 0)
                                       synth->noteOn (84, 0.9f);
                                   if (at == releaseAt)
                                       synth->noteOff (84);
                               });

    // The three windows are equally long, so their amplitudes compare directly: just before the
    // release, from the release on, and 60 ms later. With a 16 ms decay the last should hold exp
    // (-60 / 16), about 0.024 of the thump, well below the 0.15 limit.
    const auto held = synthtest::toneAmplitude (audio, 0, releaseAt - samples (0.02), samples (0.02), 115.0);
    const auto thump = synthtest::toneAmplitude (audio, 0, releaseAt, samples (0.02), 115.0);
    const auto later = synthtest::toneAmplitude (audio, 0, releaseAt + samples (0.06), samples (0.02), 115.0);
    EXPECT_GT (thump, 10.0 * held);
    EXPECT_LT (later, 0.15 * thump) << "a 16 ms decay leaves little after 60 ms";
    // This carries on from the same synth, whose key is already up, and checks that the released
    // note dies away within a second.
    EXPECT_GE (synthtest::renderUntilSilent (*synth, 1.0), 0.0);

    // The Rhodes has no damper thump.
    auto rhodes = makeSynth ("studio:rhodes_mk1");
    const auto smooth = render (*rhodes, samples (0.6), 2, 512,
                                [&] (int at)
                                {
                                    if (at == 0)
                                        rhodes->noteOn (84, 0.9f);
                                    if (at == releaseAt)
                                        rhodes->noteOff (84);
                                });
    // The small constant keeps the limit above zero when the held note has next to nothing at 115
    // Hz.
    EXPECT_LT (synthtest::toneAmplitude (smooth, 0, releaseAt, samples (0.02), 115.0),
               3.0 * synthtest::toneAmplitude (smooth, 0, releaseAt - samples (0.02), samples (0.02), 115.0) + 1.0e-5);
}

TEST (FmTineVoiceModel, AboveThe780HzBreakTheToneBarModulatorRunsAtRatio447)
{
    // Ratio 7.47 puts carrier-2 sidebands at 6.47 and 8.47 times the note; 4.47 puts one at 3.47.
    struct Case
    {
        int note;
        bool lowerRatio;
    };
    const Case cases[] = { { 78, false }, { 79, true }, { 84, true } }; // 740 Hz, then 784 Hz above the break

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        auto synth = makeSynth ("studio:wurlitzer_200a");
        synth->setParamOverride (36, 7.47f);
        const auto audio = render (*synth, samples (0.1), 2, 512,
                                   [&] (int at)
                                   {
                                       if (at == 0)
                                           synth->noteOn (c.note, 1.0f);
                                   });

        const auto f = synthtest::noteHz (c.note);
        const auto fundamental = synthtest::toneAmplitude (audio, 0, 0, samples (0.03), f);
        // 30 ms separates tones about 33 Hz apart. At 740 Hz the sideband is 0.47 * 740, about 348
        // Hz, from the third harmonic, so the harmonic adds little to this reading.
        const auto sideband = synthtest::toneAmplitude (audio, 0, 0, samples (0.03), 3.47 * f);
        if (c.lowerRatio)
        {
            EXPECT_GT (sideband, 0.02 * fundamental);
        }
        else
        {
            EXPECT_LT (sideband, 0.005 * fundamental);
        }
    }
}

TEST (FmTineVoiceModel, StereoTremoloPansWhileTheOtherIsAnAmplitudeTremolo)
{
    struct Case
    {
        const char* preset;
        bool panning;
    };
    const Case cases[] = { { "studio:rhodes_mk1", true }, { "studio:crystal_dx_bell", true }, { "studio:wurlitzer_200a", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        auto synth = makeSynth (c.preset);
        synth->setParamOverride (30, 0.0f); // centred, so only the tremolo tells the sides apart
        synth->setParamOverride (31, 0.0f); // no chorus
        synth->setMacro (7, 0.0f);          // no reverb
        const auto audio = render (*synth, samples (1.5), 2, 512,
                                   [&] (int at)
                                   {
                                       if (at == 0)
                                           synth->noteOn (60, 0.8f);
                                   });

        // Divide out the shared decay: what is left is each side's tremolo.
        const auto left = windowLevels (audio, 0, samples (0.3), samples (1.4));
        const auto right = windowLevels (audio, 1, samples (0.3), samples (1.4));
        std::vector<double> leftShare, rightShare;

        for (size_t i = 0; i < left.size(); ++i)
        {
            // Whatever scales both sides alike cancels in the shares: 0.4 and 0.4 give 0.5, and so
            // do 0.2 and 0.2. A pan does not cancel: 0.5 and 0.3 give 0.625.
            const auto sum = left[i] + right[i];
            leftShare.push_back (left[i] / sum);
            rightShare.push_back (right[i] / sum);
        }

        const auto [low, high] = std::minmax_element (leftShare.begin(), leftShare.end());
        // The share shows how far the balance moves, and the correlation shows in which sense. The
        // correlation uses each side's own curve, because the two shares add up to 1 and would
        // oppose each other in any case.
        const auto together = correlation (tremoloOf (left), tremoloOf (right));

        if (c.panning)
        {
            EXPECT_GT (*high - *low, 0.05) << "the balance swings";
            EXPECT_LT (together, -0.7) << "the sides move against each other";
        }
        else
        {
            EXPECT_LT (*high - *low, 0.01) << "the balance holds";
            EXPECT_GT (together, 0.7) << "both sides move together";
        }
    }
}
