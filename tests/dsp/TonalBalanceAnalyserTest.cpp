/*
 * Checks the analyser behind the tonal balance display, from the samples pushed in to the levels,
 * stereo figures and vocal balance read out. Samples go into a ring through pushSamples, and
 * update takes them out and analyses frames of 4096 samples, each starting 2048 after the last.
 * The tests therefore push and update in turn, as the helper feed does, and calculate from sample
 * counts which call completes a frame. Results are kept between calls, so a test that needs a
 * clean average makes its own analyser.
 */
#include "dsp/TonalBalanceAnalyser.h"
#include "dsp/TonalBalanceTestSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using hxv::TonalBalanceAnalyser;

namespace
{
// Pushes the audio as the audio thread would, in device-sized blocks, and analyses after each.
int feed (TonalBalanceAnalyser& analyser, const juce::AudioBuffer<float>& audio, double rate, int blockSize = 512)
{
    // This counts updates that analysed something, not frames. The two agree only while a block is
    // no longer than the 2048 samples between frames, because a larger one may complete several in
    // a single update.
    int framesAnalysed = 0;
    // A buffer with one channel is used for both sides.
    const float* right = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        analyser.pushSamples (audio.getReadPointer (0) + start, right + start, n, rate);
        if (analyser.update())
            ++framesAnalysed;
    }
    return framesAnalysed;
}

std::unique_ptr<TonalBalanceAnalyser> makeAnalyser()
{
    return std::make_unique<TonalBalanceAnalyser>();
}
} // namespace

TEST (TonalBalanceAnalyserTest, RingKeepsOneSlotFreeAndDropsWhatDoesNotFit)
{
    // Frames analysed tell how many samples went in: the first after 4096, then one per 2048.
    auto framesFor = [] (int samples) { return samples < 4096 ? 0 : 1 + (samples - 4096) / 2048; };

    auto analyser = makeAnalyser();
    analyser->startCapture();
    const auto noise = analysistest::makeWhiteNoise (2, 40000, 0.5f);
    // All 40000 samples arrive before the first update. The ring takes 32767 of them and the other
    // 7233 are lost.
    analyser->pushSamples (noise.getReadPointer (0), noise.getReadPointer (1), 40000, 48000.0);
    int updates = 0;
    // The second condition keeps the loop going if the very first update reports nothing.
    while (analyser->update() || updates == 0)
        ++updates;
    // The count is sensitive to a single sample: 32767 give 1 + 28671 / 2048 = 14 frames, whereas
    // 32768 would give 15.
    EXPECT_EQ (analyser->getCapturedFrames(), framesFor (32767));
    EXPECT_EQ (updates, 2); // at most 16384 samples per update

    // A null left pointer or an empty count pushes nothing; a null right copies the left.
    analyser->pushSamples (nullptr, noise.getReadPointer (1), 512, 48000.0);
    analyser->pushSamples (noise.getReadPointer (0), nullptr, 0, 48000.0);
    EXPECT_FALSE (analyser->update());

    auto mono = makeAnalyser();
    // 8192 samples fit into one update, so the single call below sees them all.
    mono->pushSamples (noise.getReadPointer (0), nullptr, 8192, 48000.0);
    mono->update();
    EXPECT_NEAR (mono->getCorrelation(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (mono->getStereoWidth(), 0.0f, 1.0e-6f);
}

TEST (TonalBalanceAnalyserTest, PinkNoiseReadsFlatAndASineLandsInItsBand)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        auto analyser = makeAnalyser();
        // The equal-weight mean evens out the random spread of the noise better than one that
        // favours the latest frames.
        analyser->setAveragingMode (TonalBalanceAnalyser::infinite);
        feed (*analyser, analysistest::makePinkNoise (2, (int) rate * 4, 0.1f), rate);

        ASSERT_TRUE (analyser->hasAverage());
        EXPECT_TRUE (analyser->hasSignal());
        const auto& levels = analyser->getBandLevelsDb();
        // Band levels are relative to the mean over these same bands, so a flat spectrum reads 0
        // dB whatever its loudness.
        for (int b = TonalBalanceAnalyser::normalisationFirstBand; b <= TonalBalanceAnalyser::normalisationLastBand; ++b)
            EXPECT_NEAR (levels[(size_t) b], 0.0f, 0.75f) << "band " << b;
        // The overall level is absolute: 20 log10 (0.1) = -20 dB.
        EXPECT_NEAR (analyser->getLevelDb(), -20.0f, 0.5f);
    }

    auto analyser = makeAnalyser();
    feed (*analyser, analysistest::makeSine (2, 48000 * 5, 1000.0, 48000.0, 0.5f), 48000.0);
    const auto& levels = analyser->getBandLevelsDb();
    EXPECT_EQ (std::max_element (levels.begin(), levels.end()) - levels.begin(), 17); // 1 kHz
    const auto& broad = analyser->getBroadBandLevelsDb();
    EXPECT_EQ (std::max_element (broad.begin(), broad.end()) - broad.begin(), 1); // Low-Mid
    // The peak of 0.5 is about -6 dB. A sine's RMS is its peak divided by the square root of 2,
    // which makes the crest 3.01 dB.
    EXPECT_NEAR (analyser->getPeakDb(), 20.0f * std::log10 (0.5f), 0.05f);
    EXPECT_NEAR (analyser->getCrestDb(), 3.01f, 0.1f);
}

TEST (TonalBalanceAnalyserTest, WidthAndCorrelationOfIdenticalAndOppositeChannels)
{
    struct Case
    {
        const char* name;
        float rightSign;
        float width, correlation;
    };
    for (const auto& c : { Case { "identical", 1.0f, 0.0f, 1.0f }, Case { "opposite", -1.0f, 1.0f, -1.0f } })
    {
        SCOPED_TRACE (c.name);
        auto audio = analysistest::makePinkNoise (1, 48000 * 3, 0.1f);
        // The last argument keeps the existing samples while the second channel is added; without
        // it the noise could be lost.
        audio.setSize (2, audio.getNumSamples(), true);
        audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
        // A sign of -1 turns the copy upside down, so nothing is common to both channels and the
        // width reaches its other end, 1.
        audio.applyGain (1, 0, audio.getNumSamples(), c.rightSign);

        auto analyser = makeAnalyser();
        feed (*analyser, audio, 48000.0);
        EXPECT_NEAR (analyser->getStereoWidth(), c.width, 1.0e-3f);
        EXPECT_NEAR (analyser->getCorrelation(), c.correlation, 1.0e-3f);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR (analyser->getBroadBandWidth()[i], c.width, 1.0e-3f) << "broad band " << i;
            EXPECT_NEAR (analyser->getBroadBandCorrelation()[i], c.correlation, 1.0e-3f) << "broad band " << i;
        }
    }

    // Independent channels sit in between.
    auto analyser = makeAnalyser();
    feed (*analyser, analysistest::makePinkNoise (2, 48000 * 3, 0.1f), 48000.0);
    EXPECT_GT (analyser->getStereoWidth(), 0.8f);
    EXPECT_NEAR (analyser->getCorrelation(), 0.0f, 0.2f);
}

TEST (TonalBalanceAnalyserTest, IdleUpdatesDecayTheDisplayAndEndInNoSignal)
{
    auto analyser = makeAnalyser();
    feed (*analyser, analysistest::makePinkNoise (2, 48000, 0.2f), 48000.0);
    ASSERT_TRUE (analyser->hasSignal());
    // This has to be a copy, since it is compared after many more updates.
    const auto levelsBefore = analyser->getBandLevelsDb();

    auto bars = analyser->getDisplayBars();
    auto peaks = analyser->getDisplayPeaks();
    for (int tick = 1; tick <= 24; ++tick)
    {
        SCOPED_TRACE ("idle update " + std::to_string (tick));
        EXPECT_FALSE (analyser->update());
        const auto& newBars = analyser->getDisplayBars();
        const auto& newPeaks = analyser->getDisplayPeaks();
        for (size_t j = 0; j < bars.size(); ++j)
        {
            // An update without new samples takes a tenth off each bar and sets it to zero below
            // 0.002: 0.5 becomes 0.45, while 0.0022 would become 0.00198 and so 0.
            const float expected = bars[j] * 0.9f < 0.002f ? 0.0f : bars[j] * 0.9f;
            EXPECT_FLOAT_EQ (newBars[j], expected);
            // Peaks may hold still for a while, so they are only required not to rise.
            EXPECT_LE (newPeaks[j], peaks[j]);
        }
        bars = newBars;
        peaks = newPeaks;
        // The signal flag survives 23 idle updates and falls on the 24th.
        EXPECT_EQ (analyser->hasSignal(), tick < 24);
    }
    // -90 is the level shown when there is no signal; the band levels are left as they were.
    EXPECT_EQ (analyser->getLevelDb(), -90.0f);
    EXPECT_EQ (analyser->getBandLevelsDb(), levelsBefore);

    // A bar at 1.0 falls to zero in 59 updates, as 0.9 to the power of 59 is just below 0.002. The
    // rest leaves time for the peaks.
    for (int tick = 0; tick < 400; ++tick)
        analyser->update();
    for (size_t j = 0; j < bars.size(); ++j)
    {
        EXPECT_EQ (analyser->getDisplayBars()[j], 0.0f);
        EXPECT_EQ (analyser->getDisplayPeaks()[j], 0.0f);
    }
}

TEST (TonalBalanceAnalyserTest, ThirteenSilentFramesClearSignalButKeepTheResults)
{
    auto analyser = makeAnalyser();
    // The length ends exactly on a frame, and the block size equals the step between frames, so
    // each further push of 2048 samples completes exactly one.
    feed (*analyser, analysistest::makePinkNoise (2, 4096 + 2048 * 22, 0.2f), 48000.0, 2048);
    ASSERT_TRUE (analyser->hasSignal());

    juce::AudioBuffer<float> hop (2, 2048);
    hop.clear();
    auto pushHop = [&]
    {
        analyser->pushSamples (hop.getReadPointer (0), hop.getReadPointer (1), 2048, 48000.0);
        return analyser->update();
    };
    ASSERT_TRUE (pushHop()); // this frame still overlaps the noise
    // These are taken after the mixed frame, because that one still changes the results.
    const auto levels = analyser->getBandLevelsDb();
    const auto bars = analyser->getDisplayBars();

    int silentFrames = 0;
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE (pushHop());
        ++silentFrames;
        // Twelve silent frames are tolerated, and the thirteenth clears the flag. The level drops
        // to -120 at the first of them, unlike the -90 reached by idle updates.
        EXPECT_EQ (analyser->hasSignal(), silentFrames < 13) << "silent frame " << silentFrames;
        EXPECT_EQ (analyser->getLevelDb(), -120.0f);
    }
    EXPECT_EQ (analyser->getBandLevelsDb(), levels);
    // These updates had samples to analyse, so the bars do not decay as they do when nothing
    // arrives.
    EXPECT_EQ (analyser->getDisplayBars(), bars);
}

TEST (TonalBalanceAnalyserTest, BandsPastTheHalfSpectrumReadTheFloorAtLowRates)
{
    const auto& centres = TonalBalanceAnalyser::thirdOctaveCentres();
    for (const double rate : { 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        auto analyser = makeAnalyser();
        analyser->setAveragingMode (TonalBalanceAnalyser::infinite);
        feed (*analyser, analysistest::makeWhiteNoise (2, (int) rate * 2, 0.5f), rate);
        EXPECT_EQ (analyser->getAnalysisSampleRate(), rate);

        const auto& levels = analyser->getBandLevelsDb();
        double mean = 0.0;
        // The mean is zero even when one of these bands is at the floor, as band 25 is at 11025
        // Hz.
        for (int b = 6; b <= 25; ++b)
            mean += levels[(size_t) b];
        EXPECT_NEAR (mean / 20.0, 0.0, 1.0e-3);

        const double binWidth = rate / 4096.0;
        for (int b = 0; b < 31; ++b)
        {
            ASSERT_TRUE (std::isfinite (levels[(size_t) b])) << "band " << b;
            const double lowerEdge = centres[(size_t) b] / std::pow (2.0, 1.0 / 6.0);
            // Bin 2047 is the last one used. At 11025 Hz a bin is 2.69 Hz wide, so the lower edge
            // of the 6300 Hz band, 5613 Hz, falls into bin 2085 and the band has nothing to read.
            if (std::floor (lowerEdge / binWidth) > 2047)
            {
                EXPECT_LT (levels[(size_t) b], -70.0f) << "band " << b << " lies above the half spectrum";
            }
            else if (centres[(size_t) b] < 0.4 * rate)
            {
                EXPECT_GT (levels[(size_t) b], -40.0f) << "band " << b;
            }
        }
    }
}

TEST (TonalBalanceAnalyserTest, AveragingModesAndCapture)
{
    // Two seconds of noise, then two of noise plus a loud 1 kHz tone: how far band 17 rises
    // shows how each mode weighs the newer frames.
    const auto noise = analysistest::makeWhiteNoise (2, 96000, 0.3f);
    auto toneAndNoise = analysistest::makeSine (2, 96000, 1000.0, 48000.0, 0.5f);
    toneAndNoise.addFrom (0, 0, analysistest::makeWhiteNoise (1, 96000, 0.3f, 9), 0, 0, 96000);
    toneAndNoise.addFrom (1, 0, analysistest::makeWhiteNoise (1, 96000, 0.3f, 11), 0, 0, 96000);

    // A fresh analyser for each mode keeps one mode's average out of the next.
    auto bandAfter = [&] (TonalBalanceAnalyser::AveragingMode mode)
    {
        auto analyser = makeAnalyser();
        analyser->setAveragingMode (mode);
        feed (*analyser, noise, 48000.0);
        feed (*analyser, toneAndNoise, 48000.0);
        return analyser->getBandLevelsDb()[17];
    };
    const float live = bandAfter (TonalBalanceAnalyser::live);
    const float tenSeconds = bandAfter (TonalBalanceAnalyser::tenSeconds);
    const float infinite = bandAfter (TonalBalanceAnalyser::infinite);
    EXPECT_GT (live, 15.0f);
    // The running mean holds both halves equally: half the tone's power, 3 dB less (of which
    // a twentieth goes into the normalisation mean).
    EXPECT_NEAR (infinite, live - 3.0f * 0.95f, 0.6f);
    // The ten-second mode gives the two seconds of tone less weight than the half share they have
    // in the running mean.
    EXPECT_LT (tenSeconds, infinite);

    // Switching to the running mean starts it afresh.
    auto restarted = makeAnalyser();
    feed (*restarted, noise, 48000.0);
    // The switch comes after the plain noise, so that noise must be forgotten. If it still
    // counted, the result would be nearly 3 dB lower, as above.
    restarted->setAveragingMode (TonalBalanceAnalyser::infinite);
    feed (*restarted, toneAndNoise, 48000.0);
    EXPECT_NEAR (restarted->getBandLevelsDb()[17], live, 0.6f);

    // Capture counts only frames with signal.
    auto analyser = makeAnalyser();
    analyser->startCapture();
    EXPECT_TRUE (analyser->isCapturing());
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    feed (*analyser, silence, 48000.0);
    EXPECT_EQ (analyser->getCapturedFrames(), 0);
    // The first of these frames begins in the silence, at sample 45056, and ends in the noise. It
    // contains signal and is counted.
    const int frames = feed (*analyser, analysistest::makePinkNoise (2, 48000, 0.1f), 48000.0);
    EXPECT_EQ (analyser->getCapturedFrames(), frames);
    // A reset also ends a running capture, and correlation and level return to their values for no
    // signal.
    analyser->reset();
    EXPECT_FALSE (analyser->isCapturing());
    EXPECT_FALSE (analyser->hasAverage());
    EXPECT_EQ (analyser->getCorrelation(), 1.0f);
    EXPECT_EQ (analyser->getLevelDb(), -90.0f);
}

TEST (TonalBalanceAnalyserTest, BandNamesAndTables)
{
    // Indices on either side of 0 to 3 give an empty name.
    const std::pair<int, const char*> names[] = { { 0, "Low" }, { 1, "Low-Mid" }, { 2, "High-Mid" },
                                                  { 3, "High" }, { 4, "" }, { -1, "" } };
    for (const auto& [index, name] : names)
        EXPECT_EQ (TonalBalanceAnalyser::bandName (index), juce::String (name)) << "index " << index;

    const auto& centres = TonalBalanceAnalyser::thirdOctaveCentres();
    EXPECT_EQ (centres.front(), 20.0f);
    EXPECT_EQ (centres[6], 80.0f);
    EXPECT_EQ (centres[25], 6300.0f);
    EXPECT_EQ (centres.back(), 20000.0f);
    EXPECT_EQ (TonalBalanceAnalyser::broadBandEdges(), (std::array<float, 5> { 20.0f, 250.0f, 2000.0f, 8000.0f, 20000.0f }));

    // Low holds bands 0..10, Low-Mid 11..19, High-Mid 20..25, High 26..30.
    for (int b = 0; b < 31; ++b)
    {
        // A frequency on an edge belongs to the band above it: 250 Hz is already Low-Mid, 2000 Hz
        // High-Mid and 8000 Hz High. The top edge of 20000 Hz still counts as High.
        const int expected = b <= 10 ? 0 : b <= 19 ? 1 : b <= 25 ? 2 : 3;
        EXPECT_EQ (TonalBalanceAnalyser::broadBandForFrequency (centres[(size_t) b]), expected) << "band " << b;
    }
}

TEST (TonalBalanceAnalyserTest, PushingAndAnalysingAllocateNothing)
{
    auto analyser = makeAnalyser();
    analyser->startCapture();
    const auto audio = analysistest::makePinkNoise (2, 48000, 0.1f);

    // The counter starts only after the analyser and the noise exist, so their memory is not
    // included. Being free of allocations matters because samples are pushed from the audio
    // thread.
    testsupport::AllocationCounter counter;
    const int frames = feed (*analyser, audio, 48000.0);
    analyser->update();
    analyser->discardInput();
    EXPECT_EQ (counter.getTotal(), 0u);
    // Without a single analysed frame the zero above would prove nothing.
    EXPECT_GT (frames, 0);
}

TEST (TonalBalanceAnalyserTest, VocalBalanceLeansOnTheVocalReference)
{
    // Identical pink channels: the 300..3500 Hz weighting holds about 0.39 of the power, which
    // reads 10 log10 (0.39) + 4.5 = 0.4 dB. A vocal reference as loud as the mix reads +4 dB
    // and takes 0.65 of the blend.
    auto audio = analysistest::makePinkNoise (1, 48000 * 4, 0.1f);
    audio.setSize (2, audio.getNumSamples(), true);
    audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
    const float spectral = 0.4f;

    struct Case
    {
        const char* what;
        float reference;
        bool used;
        float expectedDb;
    };
    // The reference is compared with the mix's level of 0.1. An equal one gives 0.35 x 0.4 + 0.65
    // x 4 = 2.74 dB. One of 10 is 40 dB louder, but its reading stops at 12, which gives 7.94 dB.
    // At 0.001, 40 dB below the mix, it is ignored and the spectral reading stands alone.
    const Case cases[] = {
        { "no vocal audio", 0.0f, false, spectral },
        { "too quiet to count", 0.001f, false, spectral },
        { "as loud as the mix", 0.1f, true, 0.35f * spectral + 0.65f * 4.0f },
        { "far louder than the mix", 10.0f, true, 0.35f * spectral + 0.65f * 12.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto analyser = makeAnalyser();
        // The reference is set before feeding so that the very first frame already uses it.
        analyser->setVocalReferenceLevel (c.reference);
        feed (*analyser, audio, 48000.0);
        EXPECT_EQ (analyser->isVocalReferenceUsed(), c.used);
        EXPECT_NEAR (analyser->getVocalBalanceDb(), c.expectedDb, 0.5f);
        // The balance maps -12 to +12 dB onto 0 to 1, so 2.74 dB becomes 14.74 / 24, about 0.61.
        EXPECT_NEAR (analyser->getVocalBalance(), (analyser->getVocalBalanceDb() + 12.0f) / 24.0f, 1.0e-6f);
    }
}
