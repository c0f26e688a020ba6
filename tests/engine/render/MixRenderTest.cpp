/*
 * Renders one short song twice, in two fresh engines given the same settings: block by block as a
 * device would pull it, and through the offline render into a WAV file that is read back. The two
 * results are then compared sample by sample from the first sample on, so a shift in time fails as
 * surely as a change in level. A separate test warms up a sixteen-track mix and counts the
 * allocations made while further live blocks are rendered.
 */
#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// A bounce must sound as the song plays: the same project rendered live and offline gives the same
// samples, whatever the sends, returns, chains and master say.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// 280 blocks of 512 are 143360 samples, or 2.99 s at 48000 Hz, which ends before the 3.5 s note in
// the song does.
constexpr int liveBlocks = 280; // about 3 s: the notes, their sends' tails and the reverb

const juce::String reverbUnit = R"([{"type":"reverb","id":"r1","enabled":true,"parameters":{"mix":0.3}}])";
const juce::String compressorUnit = R"([{"type":"compressor","id":"c1","parameters":{"threshold":-18}}])";

// Each note is channel, key, start, length and velocity, with times in seconds. Channels 1 and 2
// are finished by 1.7 s, which leaves about 1.3 s of the capture for their tails.
juce::MidiFile twoTrackSong()
{
    return enginetest::makeMidiFile ({ { 1, 60, 0.0, 0.6f, 0.8f },
                                       { 1, 64, 0.7, 0.5f, 0.7f },
                                       { 2, 48, 0.0, 1.2f, 0.9f },
                                       { 2, 55, 1.3, 0.4f, 0.6f },
                                       // Holds the song past the capture, so the live render never reaches its end.
                                       { 3, 72, 0.0, 3.5f, 0.3f } });
}

juce::AudioBuffer<float> renderLive (const std::function<void (hxv::AudioEngine&)>& setUp)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    engine.getPlayback().setMidiFile (twoTrackSong());
    // The settings go in after the song is loaded and before playback starts. renderOffline keeps
    // the same order, so both engines reach the first sample in the same state.
    setUp (engine);
    engine.getPlayback().play();

    juce::AudioBuffer<float> capture (2, 0);
    enginetest::renderBlocks (engine, liveBlocks, block, &capture);
    engine.getPlayback().stop();
    return capture;
}

// A failed render or an unreadable file comes back as a buffer without channels, which the
// caller's channel check turns into a failure.
juce::AudioBuffer<float> renderOffline (const std::function<void (hxv::AudioEngine&)>& setUp, const juce::File& target)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    engine.getPlayback().setMidiFile (twoTrackSong());
    setUp (engine);

    juce::AudioBuffer<float> bounce;
    if (! engine.getOfflineRender().renderProjectToWav (target, rate))
        return bounce;

    juce::WavAudioFormat wav;
    // The reader takes over the stream, and the true argument has the stream deleted if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (target), true));
    if (reader == nullptr)
        return bounce;
    bounce.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&bounce, 0, bounce.getNumSamples(), 0, true, true);
    return bounce;
}
} // namespace

TEST (MixRenderTest, ABounceEqualsWhatTheLiveRenderPlays)
{
    struct Case
    {
        const char* name;
        std::function<void (hxv::AudioEngine&)> setUp;
    };
    // setTrackSend takes the track, the return and the level. Tracks count from 0, so track 0
    // plays channel 1; return 0 is the reverb and return 1 the delay.
    const Case cases[] = {
        { "no sends: the room reverb", [] (hxv::AudioEngine&) {} },
        { "a reverb send", [] (hxv::AudioEngine& e) { e.getSends().setTrackSend (0, 0, 0.5f); } },
        { "a delay send", [] (hxv::AudioEngine& e) { e.getSends().setTrackSend (1, 1, 0.6f); } },
        { "both sends at lowered returns",
          [] (hxv::AudioEngine& e)
          {
              e.getSends().setTrackSend (0, 0, 0.4f);
              e.getSends().setTrackSend (1, 1, 0.4f);
              // The reverb comes back at half level and the delay at double, so a render that
              // ignored or swapped the return gains would differ.
              e.getSends().setSendReturnGain (0, 0.5f);
              e.getSends().setSendReturnGain (1, 2.0f);
          } },
        { "a muted reverb return",
          [] (hxv::AudioEngine& e)
          {
              e.getSends().setTrackSend (0, 0, 0.7f);
              e.getSends().setSendReturnMuted (0, true);
          } },
        { "a reverb send on a track another track's solo silences",
          [] (hxv::AudioEngine& e)
          {
              // Track 0 feeds the reverb while the solo on track 1 silences it. The test does not
              // say what should become of the send, just that both renders treat it alike.
              e.getSends().setTrackSend (0, 0, 0.8f);
              e.getSlots().getTrackSlot (1)->setSolo (true);
          } },
        { "a reverb send on a muted track",
          [] (hxv::AudioEngine& e)
          {
              e.getSends().setTrackSend (1, 0, 0.8f);
              e.getSlots().getTrackSlot (1)->setMute (true);
          } },
        { "a track chain feeding a send",
          [] (hxv::AudioEngine& e)
          {
              e.getFxChains().setTrackFxChain (0, juce::JSON::parse (compressorUnit));
              e.getSends().setTrackSend (0, 0, 0.5f);
              e.getSends().setTrackSend (0, 1, 0.3f);
          } },
        { "a reverb on the melodic bus, beside a delay send",
          [] (hxv::AudioEngine& e)
          {
              e.getFxChains().setBusFxChain ("melodic", juce::JSON::parse (reverbUnit));
              e.getSends().setTrackSend (2, 1, 0.5f);
          } },
        { "a reverb on the master chain",
          [] (hxv::AudioEngine& e) { e.getFxChains().setBusFxChain ("master", juce::JSON::parse (reverbUnit)); } },
        { "a lowered master", [] (hxv::AudioEngine& e) { e.getLiveRender().setMasterGain (0.5f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TempFolder temp;
        const auto live = renderLive (c.setUp);
        const auto bounce = renderOffline (c.setUp, temp.getChildFile ("bounce.wav"));
        ASSERT_EQ (bounce.getNumChannels(), 2);
        // The bounce runs to the end of the song and its tail, so it is longer than the capture.
        // The comparison covers the length of the live capture.
        ASSERT_GE (bounce.getNumSamples(), live.getNumSamples());
        // Two silent renders would be equal as well, so the live one must be audible before the
        // comparison means anything.
        ASSERT_GT (live.getMagnitude (0, live.getNumSamples()), 0.01f) << "the song sounds";

        // The bounce is 24-bit: equal within a few of its steps.
        float worst = 0.0f;
        int firstApart = -1;
        for (int i = 0; i < live.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (const auto d = std::abs (live.getSample (ch, i) - bounce.getSample (ch, i)); d > worst)
                {
                    worst = d;
                    // No sample that crosses the limit first can be missed here: until then worst
                    // is below 1e-5, so such a sample also passes the d > worst test.
                    if (firstApart < 0 && d >= 1.0e-5f)
                        firstApart = i;
                }
        // 1e-5 is 100 dB below full scale. When the check fails, firstApart has been set, so the
        // message names a real position.
        EXPECT_LT (worst, 1.0e-5f) << "apart from sample " << firstApart;
    }
}

TEST (MixRenderTest, TheLiveMixThroughChainsBusesAndBothSendsAllocatesNothing)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, rate, block);
    engine.getPlayback().setMidiFile (enginetest::makeSixteenTrackSong (8));
    // A refused chain would leave less to measure, so the chains must be accepted before the test
    // goes on.
    ASSERT_TRUE (engine.getFxChains().setTrackFxChain (0, juce::JSON::parse (compressorUnit)));
    ASSERT_TRUE (engine.getFxChains().setBusFxChain ("melodic", juce::JSON::parse (reverbUnit)));
    ASSERT_TRUE (engine.getFxChains().setBusFxChain ("master", juce::JSON::parse (compressorUnit)));
    // Even tracks feed the reverb and odd tracks the delay, so both returns are busy.
    for (int t = 0; t < 16; ++t)
        engine.getSends().setTrackSend (t, t % 2, 0.4f);
    engine.getPlayback().play();

    enginetest::renderBlocks (engine, 50, block); // voices, sends, chains and ramps settle

    // The output buffer is allocated before the counter exists; inside the loop the channel info
    // just points at it.
    juce::AudioBuffer<float> out (2, block);
    testsupport::AllocationCounter counter;
    for (int b = 0; b < 300; ++b)
    {
        juce::AudioSourceChannelInfo info (&out, 0, block);
        engine.getNextAudioBlock (info);
    }
    EXPECT_EQ (counter.getTotal(), 0u);
    // A mix that had gone silent could pass the allocation check without doing the work, so the
    // master must show a level.
    EXPECT_GT (engine.getLiveRender().getMasterPeak(), 0.0f);
}
