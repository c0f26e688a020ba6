/*
 * Exercises recording through AudioTrackEngine without an audio device. Each test arms its tracks
 * first, because a start with nothing armed is refused, then calls startRecording on a temporary
 * folder, pushes input through renderBlock with feed(), and collects the takes from stopRecording.
 * A take describes its WAV file through its clip, so the checks compare clip names, offsets and
 * durations with what was fed, and two tests also open the written files. The flag given to
 * stopRecording decides whether the takes also become clips on their tracks.
 */
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "support/TestSupport.h"
#include "AudioTrackTestFiles.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Hands the input to the engine block by block as the device would while recording. */
void feed (hxv::AudioTrackEngine& engine, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> out (2, block);
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        hxv::AudioTrackRenderContext context;
        context.sampleRate = rate;
        // The last block may be short: 48000 samples are 93 full blocks and one of 384, so the
        // engine receives exactly the input's length and the durations below can be checked
        // exactly.
        context.numSamples = juce::jmin (block, input.getNumSamples() - start);
        context.playing = true;
        context.recording = true;
        context.positionSeconds = start / rate;
        context.inputBuffer = &input;
        // The context points at the whole input and this offset selects the current block, so
        // nothing is copied per block.
        context.inputStartSample = start;
        out.clear();
        engine.renderBlock (context, out, 0);
    }
}
} // namespace

// Covers the file naming rules, the format of the written files and what happens when a name is
// already in use.
TEST (AudioTrackRecordingTest, TakesAreNamedAfterTheTrackAndNeverOverwrite)
{
    // The space and "#" next to each other become a single underscore and the trailing "!" leaves
    // none behind. A name with nothing usable in it falls back to the same default as an empty
    // one.
    const std::pair<const char*, const char*> names[] = { { "My Vox #2!", "My_Vox_2" }, { "", "AudioTrack" },
                                                          { "?!#", "AudioTrack" }, { "a-b_c", "a-b_c" } };
    for (const auto& [name, clean] : names)
        EXPECT_EQ (hxv::AudioTrackEngine::sanitizeTakeName (name), clean);
    EXPECT_EQ (hxv::AudioTrackEngine::sanitizeTakeName (juce::String::repeatedString ("x", 40)).length(), 32);

    testsupport::TempFolder folder;
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    const int vox = engine.addTrack ("My Vox #2!", 0), gtr = engine.addTrack ("Gtr", 0);
    engine.setTrackArmed (vox, true);
    engine.setTrackArmed (gtr, true);
    // With the last argument true the track records two channels; the other track keeps its
    // default input and records one.
    engine.setTrackInput (gtr, 0, true);

    ASSERT_TRUE (engine.startRecording (folder.getFolder(), 0.0, 120.0, rate, 0));
    // A second start during a recording is refused and must leave the running one intact: both
    // takes still hold all four blocks.
    EXPECT_FALSE (engine.startRecording (folder.getFolder(), 0.0, 120.0, rate, 0));
    feed (engine, tracktest::ramp (2, 4 * block));
    auto takes = engine.stopRecording (false);
    ASSERT_EQ (takes.size(), 2u);
    EXPECT_TRUE (takes[0].clip.name.startsWith ("My_Vox_2_take1_"));
    EXPECT_TRUE (takes[0].clip.name.endsWith ("_t" + juce::String (vox)));
    EXPECT_TRUE (takes[1].clip.name.startsWith ("Gtr_take1_")) << "one take number for one start";
    EXPECT_TRUE (engine.getClips (vox).empty()) << "not added as clips";

    // "My_Vox_2" itself splits into three parts and "take1" is the fourth, which puts the date at
    // index 4 and the time at index 5.
    const juce::StringArray parts = juce::StringArray::fromTokens (takes[0].clip.name, "_", "");
    EXPECT_EQ (parts[4].length(), 8); // YYYYmmdd
    EXPECT_EQ (parts[5].length(), 6); // HHMMSS

    juce::WavAudioFormat wav;
    for (const auto& [take, channels] : { std::pair { takes[0], 1 }, std::pair { takes[1], 2 } })
    {
        // The stream is released because createReaderFor takes ownership of it, and the true flag
        // has it deleted if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (take.clip.path).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, channels);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->lengthInSamples, 4 * block);
    }

    // A name that is taken gets "_1" before ".wav"; the first file stays as it was.
    const auto first = juce::File (takes[0].clip.path);
    const auto size = first.getSize();
    // Guesses the name of the next take by raising only the take number, so it still carries the
    // time stamp of the first take.
    const auto stem = first.getFileNameWithoutExtension().replace ("_take1_", "_take2_");
    folder.getChildFile (stem + ".wav").replaceWithText ("taken");
    ASSERT_TRUE (engine.startRecording (folder.getFolder(), 0.0, 120.0, rate, 0));
    feed (engine, tracktest::ramp (2, block));
    takes = engine.stopRecording (true);
    ASSERT_EQ (takes.size(), 2u);
    // The guess holds only if both starts fall within the same second. Otherwise the new take has
    // another time stamp, meets no existing file and needs no suffix, so the name is not checked.
    if (takes[0].clip.name.startsWith (stem))
    {
        EXPECT_EQ (takes[0].clip.name, stem + "_1");
    }
    EXPECT_EQ (folder.getChildFile (stem + ".wav").loadFileAsString(), "taken");
    EXPECT_EQ (first.getSize(), size);
    EXPECT_EQ (engine.getClips (vox).size(), 1u) << "added as a clip";
}

// Covers the latency shift, the live view of a running recording, and starts that must fail.
TEST (AudioTrackRecordingTest, LatencyMovesTheTakeAndAnEmptyTakeLeavesNoFile)
{
    testsupport::TempFolder folder;
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    const int id = engine.addTrack ("Vox", 0);
    engine.setTrackArmed (id, true);

    ASSERT_TRUE (engine.startRecording (folder.getFolder(), 8.0, 120.0, rate, 512));
    EXPECT_TRUE (engine.isRecording());
    // Nothing was fed between start and stop, so no take is returned and no file may remain in the
    // folder.
    const auto takes = engine.stopRecording (true);
    EXPECT_TRUE (takes.empty());
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_FALSE (engine.isRecording());

    ASSERT_TRUE (engine.startRecording (folder.getFolder(), 8.0, 120.0, rate, 512));
    feed (engine, tracktest::ramp (1, 48000));
    EXPECT_EQ (engine.getLiveRecordings().size(), 1u);
    EXPECT_NEAR (engine.getLiveRecordings()[0].secondsRecorded, 1.0, 1e-9);
    // One second gives 50 peaks, one for each 960 samples.
    EXPECT_EQ (engine.getLiveRecordings()[0].peaks.size(), 50u);
    const auto take = engine.stopRecording (false);
    ASSERT_EQ (take.size(), 1u);
    // The latency is skipped by an offset into the file, not by moving the clip: it stays at beat
    // 8, starts 512 samples in, and lasts 48000 - 512 = 47488 samples.
    EXPECT_DOUBLE_EQ (take[0].clip.sourceOffsetSeconds, 512.0 / 48000.0);
    EXPECT_DOUBLE_EQ (take[0].clip.durationSeconds, 47488.0 / 48000.0);
    EXPECT_DOUBLE_EQ (take[0].clip.startBeats, 8.0);
    EXPECT_EQ (take[0].clip.colour, 0xFFE63946u);

    // Nothing armed, or a folder that cannot be made: refused with a reason.
    engine.setTrackArmed (id, false);
    EXPECT_FALSE (engine.startRecording (folder.getFolder(), 0.0, 120.0, rate, 0));
    EXPECT_TRUE (engine.getLastRecordingError().isNotEmpty());
    engine.setTrackArmed (id, true);
    // A regular file stands where a parent directory is needed, so the folder "sub" cannot be
    // created below it.
    const auto blocker = folder.getChildFile ("file");
    blocker.replaceWithText ("x");
    EXPECT_FALSE (engine.startRecording (blocker.getChildFile ("sub"), 0.0, 120.0, rate, 0));
    EXPECT_TRUE (engine.getLastRecordingError().contains ("folder"));
}

// Checks a long take twice, first sample by sample in its file and then as it sounds when played
// from its clip.
TEST (AudioTrackRecordingTest, ATakePlaysBackWhatWasSentAlignedAfterTheLatency)
{
    testsupport::TempFolder folder;
    constexpr int latency = 300;
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    const int id = engine.addTrack ("Vox", 0);
    engine.setTrackArmed (id, true);
    engine.setTrackMonitorMode (id, 0);
    // Unity gain lets the output be compared directly with the samples that were sent.
    engine.setTrackGain (id, 1.0f);

    // A burst much longer than the writer's FIFO, sent as fast as the loop runs: when the disk
    // falls behind, refused blocks become silence and nothing after them moves.
    const int length = 600000;
    const auto sent = tracktest::ramp (1, length);
    ASSERT_TRUE (engine.startRecording (folder.getFolder(), 0.0, 120.0, rate, latency));
    feed (engine, sent);
    const auto takes = engine.stopRecording (true);
    ASSERT_EQ (takes.size(), 1u);
    // The duration follows the time fed, not what reached the disk: (600000 - 300) / 48000 =
    // 12.49375 s.
    EXPECT_DOUBLE_EQ (takes[0].clip.durationSeconds, (length - latency) / rate) << "wall-clock length";

    const auto file = tracktest::readWav (juce::File (takes[0].clip.path));
    ASSERT_EQ (file.getNumSamples(), length);
    int mismatched = 0, silent = 0;
    for (int i = 0; i < length; ++i)
    {
        const float v = file.getSample (0, i);
        // A zero where the input was not zero counts as a dropped sample and is tolerated. Any
        // other difference means that audio has moved or changed. The ramp's own zeros, at every
        // index with i % 1000 == 500, simply match.
        if (v == 0.0f && sent.getSample (0, i) != 0.0f)
            ++silent;
        else if (std::abs (v - sent.getSample (0, i)) > 1e-6f)
            ++mismatched;
    }
    EXPECT_EQ (mismatched, 0) << silent << " samples were lost to a full FIFO";

    // Played back from its clip, the take lines up with the song: output sample k is sent[k + latency].
    juce::AudioBuffer<float> out (2, 4096);
    out.clear();
    hxv::AudioTrackRenderContext context;
    context.sampleRate = rate;
    context.numSamples = 4096;
    context.playing = true;
    context.positionSeconds = 1.0;
    engine.resetForRender();
    engine.renderBlock (context, out, 0);
    for (int k = 0; k < 4096; k += 97)
    {
        // Dropped samples cannot be compared with the input, so playback is checked only where the
        // file holds signal.
        if (file.getSample (0, 48000 + k + latency) != 0.0f)
        {
            EXPECT_NEAR (out.getSample (0, k), sent.getSample (0, 48000 + k + latency), 1e-6f) << k;
        }
    }
}
