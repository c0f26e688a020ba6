/*
 * Runs whole renders to WAV files and checks two things: what the file holds, and what the engine
 * looks like afterwards. Lengths are compared to the exact frame, while loudness is checked with
 * loose bounds that tell sound from silence. Several tests record transport, player, preset or
 * mute state before a render and expect it back, whether the render succeeded, failed or ran on
 * another thread. The failure tests run the project bounce and the role bed through one table, so
 * both paths are held to the same rules.
 */
#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/Sf2Builder.h"
#include "support/SmfBytes.h"
#include "support/TestSupport.h"
#include "util/ReplacementFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
struct WavInfo
{
    bool ok = false;
    double rate = 0.0;
    int channels = 0, bits = 0;
    juce::int64 frames = 0;
    float peak = 0.0f;
};

// An unreadable file gives ok = false with the other fields at zero, so a caller that compares
// frames or bits fails without asking for ok. The samples are loaded in one go to find the peak,
// which suits the short files used here.
WavInfo readWav (const juce::File& file)
{
    WavInfo info;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return info;

    info.ok = true;
    info.rate = reader->sampleRate;
    info.channels = (int) reader->numChannels;
    info.bits = (int) reader->bitsPerSample;
    info.frames = reader->lengthInSamples;
    juce::AudioBuffer<float> all ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&all, 0, (int) reader->lengthInSamples, 0, true, true);
    info.peak = all.getMagnitude (0, all.getNumSamples());
    return info;
}
} // namespace

TEST (OfflineRenderTest, TenSecondsOfMidiGiveTheWholeSongPlusItsTail)
{
    testsupport::TempFolder temp;
    const auto target = temp.getChildFile ("out/bounce.wav");
    target.getParentDirectory().createDirectory();
    // The target starts as plain text, so the render has to replace a file that is not even audio.
    target.replaceWithText ("the earlier bounce");

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 48000.0, 256);
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 10.0, 0.8f }, { 2, 67, 2.0, 3.0, 0.8f } }));

    // Play followed by pause leaves the transport in a state other than freshly loaded, at a
    // position other than 0. A render that simply reset the engine would fail the comparisons
    // below.
    engine.getPlayback().setPosition (3.5, false);
    engine.getPlayback().play();
    engine.getPlayback().pause();
    const auto stateBefore = engine.getTransport().getState();
    const auto positionBefore = engine.getPlayback().getCurrentPosition();
    // The player keeps a position of its own, which a render could move while the transport's
    // looks right, so it is recorded separately.
    const auto playerBefore = engine.getMidiPlayer().getPositionSeconds();

    ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (target, 48000.0));

    const auto wav = readWav (target);
    ASSERT_TRUE (wav.ok);
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, 24);
    EXPECT_EQ (wav.frames, 528000); // ceil ((10 s + 1 s tail) * 48000)
    EXPECT_GT (wav.peak, 0.01f);
    // The same 0.9 bound that the master limiter is held to, here on the finished file.
    EXPECT_LE (wav.peak, 0.9f);

    EXPECT_EQ (engine.getTransport().getState(), stateBefore);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), positionBefore, 1e-9);
    EXPECT_NEAR (engine.getMidiPlayer().getPositionSeconds(), playerBefore, 1e-9);
    EXPECT_FALSE (engine.getMidiPlayer().isPlaying());
    EXPECT_FALSE (engine.getOfflineRender().isActive());

    // The live engine plays on afterwards from where it was.
    engine.getPlayback().play();
    // 20 blocks of 256 samples move playback on by about 0.1 s, enough to tell a running transport
    // from a stuck one.
    enginetest::renderBlocks (engine, 20, 256);
    EXPECT_GT (engine.getPlayback().getCurrentPosition(), positionBefore);
}

TEST (OfflineRenderTest, PlaybackRateAndASendLengthenOrShortenTheFile)
{
    struct Case
    {
        const char* name;
        double rate;
        bool send;
        juce::int64 frames;
    };
    // At double speed the 10 s note takes 5 s, and with 1 s of tail that is 6 * 48000 = 288000
    // frames. With the reverb send the tail is 2 s: 12 * 48000 = 576000.
    const Case cases[] = { { "double speed", 2.0, false, 288000 }, { "reverb send in use", 1.0, true, 576000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TempFolder temp;
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine);
        engine.getPlayback().setMidiFile (enginetest::makeHeldNote (10.0));
        engine.getPlayback().setBpm (120.0);
        // The song's own tempo is set to 120 first, so a playback tempo of 240 means twice the
        // speed.
        if (c.rate != 1.0)
            engine.getPlayback().setPlaybackTempo (120.0 * c.rate);
        if (c.send)
            engine.getSends().setTrackSend (0, 0, 0.4f);

        const auto target = temp.getChildFile ("b.wav");
        ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (target, 48000.0));
        EXPECT_EQ (readWav (target).frames, c.frames);
    }
}

TEST (OfflineRenderTest, NothingToRenderReturnsFalseAndTouchesNoFile)
{
    testsupport::TempFolder temp;
    const auto target = temp.getChildFile ("new/folder/empty.wav");

    // No song is loaded and the engine is not prepared, so there is nothing to play.
    hxv::AudioEngine engine;
    EXPECT_FALSE (engine.getOfflineRender().renderProjectToWav (target, 0.0));
    // The folder must not exist either: a render has to know that there is something to write
    // before it creates the path.
    EXPECT_FALSE (target.getParentDirectory().exists());
    EXPECT_FALSE (engine.getOfflineRender().renderProjectToWav (juce::File(), 48000.0));
    EXPECT_FALSE (engine.getOfflineRender().isActive());

    hxv::BedRenderResult result;
    EXPECT_FALSE (engine.getOfflineRender().renderRoleFilteredToWav (target, 1, 4, "strings", &result, 44100.0, 16, 120.0, false));
    // The result struct has to agree with the return value after a refusal as well.
    EXPECT_FALSE (result.written);
    EXPECT_FALSE (target.getParentDirectory().exists());
}

TEST (OfflineRenderTest, DrumsAndBassBedMutesTheRestOnlyWhileItRenders)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);

    std::vector<enginetest::NoteSpec> notes;
    // A note every 0.5 s for 20 s puts all three parts on each beat, well past bar 8, which ends
    // at 16 s.
    for (int beat = 0; beat < 40; ++beat)
    {
        notes.push_back ({ 1, 72, beat * 0.5, 0.4, 0.8f });  // piano, slot 0
        notes.push_back ({ 2, 36, beat * 0.5, 0.4, 0.8f });  // bass, slot 1
        notes.push_back ({ 10, 36, beat * 0.5, 0.1, 0.8f }); // drums, slot 9
    }
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile (notes));
    engine.getSlots().getTrackSlot (0)->setTrackName ("Piano");
    engine.getSlots().getTrackSlot (1)->setTrackName ("Bass");
    engine.getSlots().getTrackSlot (9)->setTrackName ("Drums");

    const auto target = temp.getChildFile ("bed.wav");
    hxv::BedRenderResult result;
    // Starts at bar 5 and runs for 4 bars. With an empty role the bed keeps drums and bass, so the
    // piano is the one track to be muted.
    ASSERT_TRUE (engine.getOfflineRender().renderRoleFilteredToWav (target, 5, 4, {}, &result, 44100.0, 16, 120.0, true));

    EXPECT_TRUE (result.written);
    // Four bars of four beats at 120 BPM last 8 s, and 8 * 44100 = 352800.
    EXPECT_EQ (result.numSamples, 352800); // bars 5..8 at 120 BPM
    EXPECT_EQ (result.mutedTrackSlots, 1);
    EXPECT_EQ (result.mutedTrackNames, juce::StringArray ("Piano"));
    EXPECT_FALSE (result.fullMix);
    // 0.7080 lies just above -3 dB of full scale, which is 0.7079.
    EXPECT_LE (result.peak, 0.7080f);
    // The mute belongs to the render alone; left on, it would silence the piano in live playback.
    EXPECT_FALSE (engine.getSlots().getTrackSlot (0)->isMuted());

    const auto wav = readWav (target);
    EXPECT_EQ (wav.bits, 16);
    EXPECT_EQ (wav.frames, 352800);
}

TEST (OfflineRenderTest, ARoleBedOfOnlyThatRoleIsTheFullMix)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 8.0, 0.8f }, { 2, 64, 0.0, 8.0, 0.8f } }));
    // Both names count as strings, so keeping that role leaves no track to mute and the bed equals
    // the full mix.
    engine.getSlots().getTrackSlot (0)->setTrackName ("Strings");
    engine.getSlots().getTrackSlot (1)->setTrackName ("Violin");

    hxv::BedRenderResult result;
    ASSERT_TRUE (engine.getOfflineRender().renderRoleFilteredToWav (temp.getChildFile ("bed.wav"), 1, 2, "strings", &result, 44100.0, 16, 0.0, false));
    EXPECT_TRUE (result.roleCoversAllPlaying);
    EXPECT_TRUE (result.fullMix);
    EXPECT_EQ (result.mutedTrackSlots, 0);
    EXPECT_GT (result.peak, 0.001f);
}

TEST (OfflineRenderTest, ABedRenderPutsBackTheSoundFontPresetItsProgramChangesSwitched)
{
    testsupport::TempFolder temp;
    testsupport::Sf2Builder builder;
    const auto sample = builder.addSample (testsupport::sf2Sine (100, 200), 44100, 60, 100, 19100);
    const auto instrument = builder.addInstrument (
        "Loop", { { testsupport::sf2Gen (54, 1), testsupport::sf2Gen (53, sample) } });
    // Both presets play the same instrument, so the switch shows in the preset number and the
    // name, not in the sound.
    builder.addPreset ("First", 0, 0, { { testsupport::sf2Gen (41, instrument) } });
    builder.addPreset ("Second", 5, 0, { { testsupport::sf2Gen (41, instrument) } });
    const auto font = builder.writeTo (temp.getChildFile ("Two.sf2"));

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);
    // The second list adds a program change to 5 on channel 1, which selects the preset Second
    // while the bed renders.
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 2.0, 0.8f } }, { { 1, 5 } }));
    auto* slot = engine.getSlots().getTrackSlot (0);
    ASSERT_TRUE (slot->loadSoundFontFile (font.getFullPathName(), {}));
    const auto before = slot->getSoundFontPreset();
    ASSERT_GE (before, 0);
    ASSERT_EQ (slot->getDisplayName(), "First");

    // Rendered from bar 1, so the player sends the program change at 0 into slot 0.
    hxv::BedRenderResult result;
    ASSERT_TRUE (engine.getOfflineRender().renderRoleFilteredToWav (temp.getChildFile ("bed.wav"), 1, 1, {}, &result, 44100.0, 16, 120.0, false));
    // Shows that the render did play the song. Without this, an unchanged preset could just mean
    // that the program change was never sent.
    EXPECT_GT (result.peak, 0.001f);
    EXPECT_EQ (slot->getSoundFontPreset(), before);
    // The name is checked besides the number, because the two could get out of step if just one
    // were restored.
    EXPECT_EQ (slot->getDisplayName(), "First");
}

TEST (OfflineRenderTest, ABounceMetersNothingAndTheLiveRenderMetersAgainAfterIt)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (4.0));
    auto* slot = engine.getSlots().getTrackSlot (0);

    // The bed of bar 1 ends while the note still sounds, so a metered last block would show a level.
    hxv::BedRenderResult result;
    ASSERT_TRUE (engine.getOfflineRender().renderRoleFilteredToWav (temp.getChildFile ("bed.wav"), 1, 1, {}, &result, 44100.0, 16, 120.0, false));
    EXPECT_GT (result.peak, 0.01f);
    // Exactly zero, since nothing has been rendered live on this engine yet.
    EXPECT_EQ (slot->getPeak(), 0.0f);
    EXPECT_EQ (slot->getMeanRms(), 0.0f);

    engine.getPlayback().play();
    enginetest::renderBlocks (engine, 20, 512);
    // Metering has to come back on its own once the render is over, without a new song or a new
    // prepare.
    EXPECT_GT (slot->getPeak(), 0.01f);
}

TEST (OfflineRenderTest, TheTransportStaysFrozenWhileAWorkerBounces)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (enginetest::makeSixteenTrackSong (40));
    engine.getPlayback().setPosition (12.0, false);
    const auto positionBefore = engine.getPlayback().getCurrentPosition();

    // Written by the worker and read by this thread, hence atomic.
    std::atomic<bool> done { false }, ok { false };
    std::thread worker ([&]
                        {
                            ok = engine.getOfflineRender().renderProjectToWav (temp.getChildFile ("long.wav"), 48000.0);
                            done = true;
                        });

    // Waiting for done as well keeps this from spinning forever if the bounce starts and finishes
    // between two looks.
    while (! engine.getOfflineRender().isActive() && ! done.load())
        std::this_thread::yield();

    int attemptsWhileActive = 0;
    while (engine.getOfflineRender().isActive() && attemptsWhileActive < 50)
    {
        engine.getPlayback().play();
        engine.getPlayback().setPosition (30.0, true);
        const bool assigned = engine.getInstruments().assignInstrument (0, "analog:moog_sub_bass", {}, {});
        // The bounce may end while the three calls above run. It is started once, so if it is
        // active before and after them, they all fell inside it and their results can be judged.
        if (engine.getOfflineRender().isActive())
        {
            ++attemptsWhileActive;
            // EXPECT rather than ASSERT: returning here would destroy a thread that has not been
            // joined, which ends the whole program.
            EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped);
            EXPECT_FALSE (assigned);
        }
    }

    worker.join();
    EXPECT_TRUE (ok.load());
    // On a fast machine no attempt may fall inside the bounce. The test then has nothing to show
    // and is skipped instead of passing.
    if (attemptsWhileActive == 0)
        GTEST_SKIP() << "the bounce ended before the transport could be tried";

    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), positionBefore, 1e-9);
}

TEST (OfflineRenderTest, AnAudioFileSourceEndsExactlyAtItsLength)
{
    testsupport::TempFolder temp;
    const auto source = temp.getChildFile ("master.wav");
    {
        juce::AudioBuffer<float> sine (2, 3 * 48000);
        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 48000.0f));
        juce::WavAudioFormat wav;
        // The writer has to be destroyed before the file is used, since that is when the final
        // length goes into the WAV header. The surrounding braces see to it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (source), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
    }

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (source));
    EXPECT_TRUE (engine.getPlayback().usesAudioFileSource());
    EXPECT_NEAR (engine.getPlayback().getTotalLength(), 3.0, 1e-6);
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), source.getFullPathName());

    const auto target = temp.getChildFile ("bounce.wav");
    ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (target, 48000.0));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (target), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4 * 48000); // 3 s and the 1 s tail
    juce::AudioBuffer<float> out (2, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, true);
    // The second second lies fully inside the sine, whose RMS level is 0.3 / sqrt (2) = 0.21.
    EXPECT_GT (out.getRMSLevel (0, 48000, 48000), 0.1f);
    // Starts 480 samples, or 10 ms, after the source ends, which leaves room for a short fade.
    // From there on the tail must stay below -80 dB.
    EXPECT_LT (out.getMagnitude (3 * 48000 + 480, 48000 - 480), 1e-4f);

    // A folder cannot be loaded as audio. The failed load also drops the earlier source, so the
    // engine reports no file and an empty path.
    EXPECT_FALSE (engine.getPlayback().loadAudioFile (temp.getFolder()));
    EXPECT_FALSE (engine.getPlayback().isAudioFileLoaded());
    EXPECT_TRUE (engine.getPlayback().getLoadedAudioFilePath().isEmpty());
}

namespace
{
/** What the transport and the player hold, for comparing before and after a render. */
struct EngineState
{
    hxv::TransportState transport = hxv::TransportState::stopped;
    double position = 0.0, playerPosition = 0.0;
    bool playerPlaying = false;

    // Reads the values one after the other, so nothing should be moving the transport meanwhile if
    // the snapshot is to be consistent.
    static EngineState of (hxv::AudioEngine& engine)
    {
        return { engine.getTransport().getState(), engine.getPlayback().getCurrentPosition(), engine.getMidiPlayer().getPositionSeconds(),
                 engine.getMidiPlayer().isPlaying() };
    }

    // Uses EXPECT throughout, so one run reports each value that changed. Positions may differ by
    // 1e-9 s, far less than one sample.
    void expectEqual (const EngineState& other) const
    {
        EXPECT_EQ (transport, other.transport);
        EXPECT_NEAR (position, other.position, 1e-9);
        EXPECT_NEAR (playerPosition, other.playerPosition, 1e-9);
        EXPECT_EQ (playerPlaying, other.playerPlaying);
    }
};

using Bounce = std::function<bool (hxv::AudioEngine&, const juce::File&)>;

// Puts both kinds of render behind one signature, so that a test can loop over them and name the
// one that failed.
const std::pair<const char*, Bounce> bounces[] = {
    { "project bounce", [] (hxv::AudioEngine& e, const juce::File& f) { return e.getOfflineRender().renderProjectToWav (f, 44100.0); } },
    { "role bed", [] (hxv::AudioEngine& e, const juce::File& f)
      {
          hxv::BedRenderResult result;
          const bool ok = e.getOfflineRender().renderRoleFilteredToWav (f, 1, 2, {}, &result, 44100.0, 16, 120.0, true);
          // Checked here on each call, so the failing bounces in the tests below also verify that
          // the result struct does not claim a written file.
          EXPECT_EQ (result.written, ok);
          return ok;
      } },
};

/** Output a device would get from the engine now: silent while an offline render owns it. */
float deviceOutputPeak (hxv::AudioEngine& engine)
{
    // The same buffer goes into all eight calls and is measured after the last one. That gives the
    // output 4096 samples, about 93 ms at 44100 Hz, to come up after a render has let go of it.
    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    for (int i = 0; i < 8; ++i)
        engine.getLiveRender().renderDeviceBlock (nullptr, 0, out.getArrayOfWritePointers(), 2, 512);
    return out.getMagnitude (0, 512);
}
} // namespace

TEST (OfflineRenderTest, AFailedBounceLeavesTheEarlierFileByteForByte)
{
    for (const auto& [what, bounce] : bounces)
    {
        SCOPED_TRACE (what);
        testsupport::TempFolder temp;
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine, 44100.0);
        engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 3.0, 0.8f }, { 10, 36, 0.0, 0.5, 0.9f } }));

        // The folder mix is not created here, so the first bounce has to make it.
        const auto target = temp.getChildFile ("mix/bounce.wav");
        ASSERT_TRUE (bounce (engine, target)); // the earlier bounce
        juce::MemoryBlock earlier;
        ASSERT_TRUE (target.loadFileAsData (earlier));
        // Guards against comparing two empty files, which would be equal whatever the failed
        // bounce did.
        ASSERT_GT (earlier.getSize(), 1000u);

        engine.getPlayback().setPosition (1.5, false);
        const auto before = EngineState::of (engine);
        {
            // Writing the new file fails, as on a full disk, also when the tests run as root.
            const auto blocker = temp.getChildFile ("blocker");
            ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
            // The replacement file should go into a folder below a regular file, and such a folder
            // cannot be created by any user. The redirect ends with this block, so the last bounce
            // writes normally again.
            util::ScopedReplacementFolder redirect (blocker.getChildFile ("tmp"));
            EXPECT_FALSE (bounce (engine, target));
        }

        juce::MemoryBlock after;
        ASSERT_TRUE (target.loadFileAsData (after));
        EXPECT_TRUE (after == earlier);
        // Counts the files next to the target, so a half-written replacement that was left behind
        // would be noticed.
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no leftover";
        EngineState::of (engine).expectEqual (before);
        EXPECT_FALSE (engine.getOfflineRender().isActive());
        EXPECT_TRUE (bounce (engine, target)) << "the next bounce works";
    }
}

TEST (OfflineRenderTest, ABounceGivesUpOnALiveRenderThatDoesNotEndAndLeavesTheEngineAsItWas)
{
    // A live render held inside its visualisation listener, as a render stuck on a lock would be.
    struct StuckListener : hxv::AudioEngine::VisualizationListener
    {
        void outputBlockRendered (const float*, const float*, int) override
        {
            entered.store (true);
            // A limit of 10 s lets the render thread end by itself if the release never comes.
            const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 10000.0;
            while (! release.load() && juce::Time::getMillisecondCounterHiRes() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        std::atomic<bool> entered { false }, release { false };
    };

    for (const auto& [what, bounce] : bounces)
    {
        SCOPED_TRACE (what);
        testsupport::TempFolder temp;
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine, 44100.0);
        engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 8.0, 0.8f } }));
        engine.getPlayback().play();
        // The song must be playing before the render gets stuck, because the last part of the test
        // expects the live output to sound without another call to play.
        enginetest::renderBlocks (engine, 4, 512);

        StuckListener stuck;
        engine.getNotices().addVisualizationListener (&stuck);
        std::thread live ([&] { enginetest::renderBlocks (engine, 1, 512); });
        // The bounce may start once the live thread is inside the listener. Any earlier, it could
        // find no live render to wait for.
        ASSERT_TRUE (testsupport::runUntil ([&] { return stuck.entered.load(); }));

        // Taken while the live render is held, so the position cannot move between this snapshot
        // and the comparison.
        const auto before = EngineState::of (engine);
        engine.getOfflineRender().setLiveRenderWaitMilliseconds (150.0);
        const auto target = temp.getChildFile ("bounce.wav");
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (bounce (engine, target));
        // The bounce has to use up its whole waiting time before it gives up, not refuse at the
        // first sight of a running render.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 150.0);

        EXPECT_FALSE (target.exists());
        EngineState::of (engine).expectEqual (before);
        EXPECT_FALSE (engine.getOfflineRender().isActive());

        // The order matters: let the render go, wait for its thread, then remove the listener. The
        // listener is destroyed before the engine, so the engine must no longer hold a pointer to
        // it by then.
        stuck.release.store (true);
        live.join();
        engine.getNotices().removeVisualizationListener (&stuck);
        // To try at all, the bounce had to take the output away from the device. After giving up
        // it must hand it back.
        EXPECT_GT (deviceOutputPeak (engine), 0.01f) << "the live output is back on";
        EXPECT_TRUE (bounce (engine, target)) << "with the live render done, the bounce goes ahead";
    }
}

namespace
{
/** Points ORVANE_SOUNDFONT_PATH at a file for one test. */
class ScopedFontPath
{
public:
    explicit ScopedFontPath (const juce::File& font)
    {
        // Copied before setenv, which may invalidate the text that getenv points to. The flag
        // keeps an empty value apart from a missing one.
        if (const char* old = std::getenv ("ORVANE_SOUNDFONT_PATH"))
            previous = old, had = true;
        ::setenv ("ORVANE_SOUNDFONT_PATH", font.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedFontPath()
    {
        if (had)
            ::setenv ("ORVANE_SOUNDFONT_PATH", previous.c_str(), 1);
        else
            ::unsetenv ("ORVANE_SOUNDFONT_PATH");
    }

private:
    std::string previous;
    bool had = false;
};

/** A General MIDI stand-in whose program 48 holds its note for as long as the key is down (a looped
    sine) and then releases in 0.15 s, so a note that never ends sounds to the end of the file. */
juce::File writeStringsFont (const juce::File& file)
{
    testsupport::Sf2Builder b;
    const int sample = b.addSample (testsupport::sf2Sine (100, 2000), 44100, 69, 100, 1900);
    // The release is given in timecents: 2^(-3284 / 1200) is 0.15 s.
    const int inst = b.addInstrument ("strings", { { testsupport::sf2Gen (38, -3284), testsupport::sf2Gen (54, 1),
                                                     testsupport::sf2Gen (53, sample) } });
    b.addPreset ("String Ensemble", 48, 0, { { testsupport::sf2Gen (41, inst) } });
    b.addPreset ("Piano", 0, 0, { { testsupport::sf2Gen (41, inst) } });
    return b.writeTo (file);
}
} // namespace

TEST (OfflineRenderTest, ANoteWhoseOnAndOffShareATickEndsAndNoVoiceOutlivesTheLastNoteOff)
{
    using testsupport::smfNoteOff;
    using testsupport::smfNoteOn;
    testsupport::TempFolder temp;
    // In place before any engine is constructed, and kept for all the cases, so each of them loads
    // this font.
    ScopedFontPath font (writeStringsFont (temp.getChildFile ("gm.sf2")));

    // One program-48 track at 120 BPM and 192 ticks per quarter note: 192 ticks last 0.5 s.
    struct Case
    {
        const char* what;
        std::vector<testsupport::SmfEvent> notes;
        int lastTick;
    };
    // At the shared tick the off follows the on in the file. A player that put offs first would
    // leave the note of the second case hanging, and one that let the off end both notes would
    // lose the long note of the last two cases.
    const Case cases[] = {
        { "on at 96, off at 98", { smfNoteOn (96, 69, 100), smfNoteOff (98, 69) }, 98 },
        { "on and off at 96", { smfNoteOn (96, 69, 100), smfNoteOff (96, 69) }, 96 },
        { "on, off, on at 96, off at 384",
          { smfNoteOn (96, 69, 100), smfNoteOff (96, 69), smfNoteOn (96, 69, 80), smfNoteOff (384, 69) }, 384 },
        { "the same at tick 0",
          { smfNoteOn (0, 69, 100), smfNoteOff (0, 69), smfNoteOn (0, 69, 80), smfNoteOff (384, 69) }, 384 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Tempo and program change stand at tick 0 ahead of the notes, so the order also holds for
        // the case whose first note is at tick 0.
        std::vector<testsupport::SmfEvent> events { testsupport::smfTempo (0, 120.0), testsupport::smfProgram (0, 48) };
        events.insert (events.end(), c.notes.begin(), c.notes.end());
        const auto bytes = testsupport::smfBytes (0, 192, { events });
        const auto midi = temp.getChildFile ("song.mid");
        ASSERT_TRUE (midi.replaceWithData (bytes.getData(), bytes.getSize()));

        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine, 44100.0);
        // Loaded from disk rather than passed in as an object, so the file reader's handling of
        // equal ticks is part of the test.
        ASSERT_TRUE (engine.getPlayback().loadMidiFile (midi));
        const auto target = temp.getChildFile ("bounce.wav");
        ASSERT_TRUE (engine.getOfflineRender().renderProjectToWav (target, 44100.0));
        // Confirms that the part plays through program 48. With another sound, a note that never
        // ends might fade out and go unnoticed.
        EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (0), "gm_program:48");

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (target), true));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        // 384 ticks are 1 s, so this is one second after the last note-off: 55125 samples for tick
        // 96 and 88200 for tick 384. The release and the room have faded by then, while a hanging
        // voice has not.
        const auto silentFrom = (int) ((c.lastTick / 384.0 + 1.0) * 44100.0);
        ASSERT_LT (silentFrom, audio.getNumSamples());
        if (c.lastTick == 384)
        {
            // Looks at 0.9 s, shortly before the note-off at 1 s. The window of 2000 samples ends
            // at about 0.945 s, so it lies before the release.
            EXPECT_GT (audio.getMagnitude ((int) (0.9 * 44100.0), 2000), 0.01f) << "the long note sounds";
        }
        // -60 dB is a magnitude of 0.001. The range runs to the last sample, so a voice that
        // starts again late is caught too.
        EXPECT_LT (juce::Decibels::gainToDecibels (audio.getMagnitude (silentFrom, audio.getNumSamples() - silentFrom)),
                   -60.0f);
    }
}

TEST (OfflineRenderTest, TwoFormatZeroFilesJoinedLoadTheirFirstTrack)
{
    testsupport::TempFolder temp;
    const auto one =
        testsupport::smfBytes (0, 480, { { testsupport::smfNoteOn (0, 60, 100), testsupport::smfNoteOff (960, 60) } });
    // The joined data is one complete file followed by a second header and track, which a reader
    // has to ignore instead of refusing the whole.
    juce::MemoryBlock joined (one);
    joined.append (one.getData(), one.getSize());
    const auto file = temp.getChildFile ("joined.mid");
    ASSERT_TRUE (file.replaceWithData (joined.getData(), joined.getSize()));

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (file));
    // The player's own loader is tried as well as the one in playback, so both have to accept the
    // file.
    EXPECT_TRUE (engine.getMidiPlayer().loadMidiFileFromDisk (file));
    // Reading both copies would give more than three events.
    EXPECT_EQ (engine.getMidiPlayer().getNumEvents(), 3); // note-on, note-off, end of track

    // A file cut inside its track is still refused, and the loaded song stays.
    const auto cut = temp.getChildFile ("cut.mid");
    // With the last 4 bytes gone, the track is shorter than the length its header states.
    ASSERT_TRUE (cut.replaceWithData (one.getData(), one.getSize() - 4));
    EXPECT_FALSE (engine.getPlayback().loadMidiFile (cut));
    EXPECT_FALSE (engine.getMidiPlayer().loadMidiFileFromDisk (cut));
    EXPECT_EQ (engine.getMidiPlayer().getNumEvents(), 3);
}
