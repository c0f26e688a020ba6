#include "engine/EngineTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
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
    target.replaceWithText ("the earlier bounce");

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 48000.0, 256);
    engine.setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 10.0, 0.8f }, { 2, 67, 2.0, 3.0, 0.8f } }));

    engine.setPosition (3.5, false);
    engine.play();
    engine.pause();
    const auto stateBefore = engine.getTransportState();
    const auto positionBefore = engine.getCurrentPosition();
    const auto playerBefore = engine.getMidiPlayer().getPositionSeconds();

    ASSERT_TRUE (engine.renderProjectToWav (target, 48000.0));

    const auto wav = readWav (target);
    ASSERT_TRUE (wav.ok);
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, 24);
    EXPECT_EQ (wav.frames, 528000); // ceil ((10 s + 1 s tail) * 48000)
    EXPECT_GT (wav.peak, 0.01f);
    EXPECT_LE (wav.peak, 0.9f);

    EXPECT_EQ (engine.getTransportState(), stateBefore);
    EXPECT_NEAR (engine.getCurrentPosition(), positionBefore, 1e-9);
    EXPECT_NEAR (engine.getMidiPlayer().getPositionSeconds(), playerBefore, 1e-9);
    EXPECT_FALSE (engine.getMidiPlayer().isPlaying());
    EXPECT_FALSE (engine.isOfflineRenderActive());

    // The live engine plays on afterwards from where it was.
    engine.play();
    enginetest::renderBlocks (engine, 20, 256);
    EXPECT_GT (engine.getCurrentPosition(), positionBefore);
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
    const Case cases[] = { { "double speed", 2.0, false, 288000 }, { "reverb send in use", 1.0, true, 576000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TempFolder temp;
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine);
        engine.setMidiFile (enginetest::makeHeldNote (10.0));
        engine.setBpm (120.0);
        if (c.rate != 1.0)
            engine.setPlaybackTempo (120.0 * c.rate);
        if (c.send)
            engine.setTrackSend (0, 0, 0.4f);

        const auto target = temp.getChildFile ("b.wav");
        ASSERT_TRUE (engine.renderProjectToWav (target, 48000.0));
        EXPECT_EQ (readWav (target).frames, c.frames);
    }
}

TEST (OfflineRenderTest, NothingToRenderReturnsFalseAndTouchesNoFile)
{
    testsupport::TempFolder temp;
    const auto target = temp.getChildFile ("new/folder/empty.wav");

    hxv::AudioEngine engine;
    EXPECT_FALSE (engine.renderProjectToWav (target, 0.0));
    EXPECT_FALSE (target.getParentDirectory().exists());
    EXPECT_FALSE (engine.renderProjectToWav (juce::File(), 48000.0));
    EXPECT_FALSE (engine.isOfflineRenderActive());

    hxv::BedRenderResult result;
    EXPECT_FALSE (engine.renderRoleFilteredToWav (target, 1, 4, "strings", &result, 44100.0, 16, 120.0, false));
    EXPECT_FALSE (result.written);
    EXPECT_FALSE (target.getParentDirectory().exists());
}

TEST (OfflineRenderTest, DrumsAndBassBedMutesTheRestOnlyWhileItRenders)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);

    std::vector<enginetest::NoteSpec> notes;
    for (int beat = 0; beat < 40; ++beat)
    {
        notes.push_back ({ 1, 72, beat * 0.5, 0.4, 0.8f });  // piano, slot 0
        notes.push_back ({ 2, 36, beat * 0.5, 0.4, 0.8f });  // bass, slot 1
        notes.push_back ({ 10, 36, beat * 0.5, 0.1, 0.8f }); // drums, slot 9
    }
    engine.setMidiFile (enginetest::makeMidiFile (notes));
    engine.getTrackSlot (0)->setTrackName ("Piano");
    engine.getTrackSlot (1)->setTrackName ("Bass");
    engine.getTrackSlot (9)->setTrackName ("Drums");

    const auto target = temp.getChildFile ("bed.wav");
    hxv::BedRenderResult result;
    ASSERT_TRUE (engine.renderRoleFilteredToWav (target, 5, 4, {}, &result, 44100.0, 16, 120.0, true));

    EXPECT_TRUE (result.written);
    EXPECT_EQ (result.numSamples, 352800); // bars 5..8 at 120 BPM
    EXPECT_EQ (result.mutedTrackSlots, 1);
    EXPECT_EQ (result.mutedTrackNames, juce::StringArray ("Piano"));
    EXPECT_FALSE (result.fullMix);
    EXPECT_LE (result.peak, 0.7080f);
    EXPECT_FALSE (engine.getTrackSlot (0)->isMuted());

    const auto wav = readWav (target);
    EXPECT_EQ (wav.bits, 16);
    EXPECT_EQ (wav.frames, 352800);
}

TEST (OfflineRenderTest, ARoleBedOfOnlyThatRoleIsTheFullMix)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);
    engine.setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 8.0, 0.8f }, { 2, 64, 0.0, 8.0, 0.8f } }));
    engine.getTrackSlot (0)->setTrackName ("Strings");
    engine.getTrackSlot (1)->setTrackName ("Violin");

    hxv::BedRenderResult result;
    ASSERT_TRUE (engine.renderRoleFilteredToWav (temp.getChildFile ("bed.wav"), 1, 2, "strings", &result, 44100.0, 16, 0.0, false));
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
    builder.addPreset ("First", 0, 0, { { testsupport::sf2Gen (41, instrument) } });
    builder.addPreset ("Second", 5, 0, { { testsupport::sf2Gen (41, instrument) } });
    const auto font = builder.writeTo (temp.getChildFile ("Two.sf2"));

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);
    engine.setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 2.0, 0.8f } }, { { 1, 5 } }));
    auto* slot = engine.getTrackSlot (0);
    ASSERT_TRUE (slot->loadSoundFontFile (font.getFullPathName(), {}));
    const auto before = slot->getSoundFontPreset();
    ASSERT_GE (before, 0);
    ASSERT_EQ (slot->getDisplayName(), "First");

    // Rendered from bar 1, so the player sends the program change at 0 into slot 0.
    hxv::BedRenderResult result;
    ASSERT_TRUE (engine.renderRoleFilteredToWav (temp.getChildFile ("bed.wav"), 1, 1, {}, &result, 44100.0, 16, 120.0, false));
    EXPECT_GT (result.peak, 0.001f);
    EXPECT_EQ (slot->getSoundFontPreset(), before);
    EXPECT_EQ (slot->getDisplayName(), "First");
}

TEST (OfflineRenderTest, ABounceMetersNothingAndTheLiveRenderMetersAgainAfterIt)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0, 512);
    engine.setMidiFile (enginetest::makeHeldNote (4.0));
    auto* slot = engine.getTrackSlot (0);

    // The bed of bar 1 ends while the note still sounds, so a metered last block would show a level.
    hxv::BedRenderResult result;
    ASSERT_TRUE (engine.renderRoleFilteredToWav (temp.getChildFile ("bed.wav"), 1, 1, {}, &result, 44100.0, 16, 120.0, false));
    EXPECT_GT (result.peak, 0.01f);
    EXPECT_EQ (slot->getPeak(), 0.0f);
    EXPECT_EQ (slot->getMeanRms(), 0.0f);

    engine.play();
    enginetest::renderBlocks (engine, 20, 512);
    EXPECT_GT (slot->getPeak(), 0.01f);
}

TEST (OfflineRenderTest, TheTransportStaysFrozenWhileAWorkerBounces)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.setMidiFile (enginetest::makeSixteenTrackSong (40));
    engine.setPosition (12.0, false);
    const auto positionBefore = engine.getCurrentPosition();

    std::atomic<bool> done { false }, ok { false };
    std::thread worker ([&]
                        {
                            ok = engine.renderProjectToWav (temp.getChildFile ("long.wav"), 48000.0);
                            done = true;
                        });

    while (! engine.isOfflineRenderActive() && ! done.load())
        std::this_thread::yield();

    int attemptsWhileActive = 0;
    while (engine.isOfflineRenderActive() && attemptsWhileActive < 50)
    {
        engine.play();
        engine.setPosition (30.0, true);
        const bool assigned = engine.assignInstrument (0, "analog:moog_sub_bass", {}, {});
        if (engine.isOfflineRenderActive())
        {
            ++attemptsWhileActive;
            EXPECT_EQ (engine.getTransportState(), 0);
            EXPECT_FALSE (assigned);
        }
    }

    worker.join();
    EXPECT_TRUE (ok.load());
    if (attemptsWhileActive == 0)
        GTEST_SKIP() << "the bounce ended before the transport could be tried";

    EXPECT_EQ (engine.getTransportState(), 0);
    EXPECT_NEAR (engine.getCurrentPosition(), positionBefore, 1e-9);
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
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (source), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
    }

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    ASSERT_TRUE (engine.loadAudioFile (source));
    EXPECT_TRUE (engine.usesAudioFileSource());
    EXPECT_NEAR (engine.getTotalLength(), 3.0, 1e-6);
    EXPECT_EQ (engine.getLoadedAudioFilePath(), source.getFullPathName());

    const auto target = temp.getChildFile ("bounce.wav");
    ASSERT_TRUE (engine.renderProjectToWav (target, 48000.0));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (target), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4 * 48000); // 3 s and the 1 s tail
    juce::AudioBuffer<float> out (2, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, true);
    EXPECT_GT (out.getRMSLevel (0, 48000, 48000), 0.1f);
    EXPECT_LT (out.getMagnitude (3 * 48000 + 480, 48000 - 480), 1e-4f);

    EXPECT_FALSE (engine.loadAudioFile (temp.getFolder()));
    EXPECT_FALSE (engine.isAudioFileLoaded());
    EXPECT_TRUE (engine.getLoadedAudioFilePath().isEmpty());
}
