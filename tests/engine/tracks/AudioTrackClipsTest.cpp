/*
 * Checks the life of audio clips on a track: adding, decoding, cleaning up records, changing gain,
 * splitting and trimming. A small rig writes WAV files to a temporary folder and adds clips that
 * point at them, then looks up the decoded asset by clip id. Comparing asset pointers shows
 * whether audio was reused, kept or decoded afresh. The split and trim checks work on clip records
 * alone and need neither engine nor file.
 */
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "support/TestSupport.h"
#include "AudioTrackTestFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

struct ClipRig
{
    // The member order matters: track is initialised through engine, so engine must come first.
    // Destruction runs in reverse, so the engine is gone before the folder is.
    testsupport::TempFolder folder;
    hxv::AudioTrackEngine engine;
    int track = engine.addTrack ("", 0);

    juce::File wav (const juce::String& name, double seconds, int channels = 2)
    {
        // The sample count is truncated to an int, so 10.0 s become exactly 480000 samples.
        return tracktest::writeWav (folder.getChildFile (name), tracktest::ramp (channels, (int) (seconds * rate)), rate);
    }

    hxv::AudioClipInfo clip (const juce::File& file, const juce::String& id = {})
    {
        // Only the id and path are set. With an empty id addClip makes up one, and other fields
        // keep their defaults unless a test changes them.
        hxv::AudioClipInfo info;
        info.clipId = id;
        info.path = file.getFullPathName();
        return info;
    }

    std::shared_ptr<hxv::AudioTrackEngine::DecodedAudioAsset> assetOf (const juce::String& id)
    {
        for (const auto& e : *engine.findTrack (track)->getClipList())
            if (e.info.clipId == id)
                return e.asset;
        // Null stands for an unknown id as well as for a clip without decoded audio, so tests that
        // expect null should know that the clip was added.
        return {};
    }
};
} // namespace

TEST (AudioTrackClipsTest, AddingGivesAnIdLengthAndNameAndReusesTheDecodedFile)
{
    ClipRig rig;
    auto info = rig.clip (rig.wav ("kick.take1.wav", 10.0));
    info.sourceOffsetSeconds = 4.0;
    const auto id = rig.engine.addClip (rig.track, info);

    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    auto clips = rig.engine.getClips (rig.track);
    ASSERT_EQ (clips.size(), 1u);
    // The length was not given, so it is what remains of the file after the offset: 10 - 4 = 6
    // seconds.
    EXPECT_DOUBLE_EQ (clips[0].durationSeconds, 6.0);
    // Only the last extension is dropped; the earlier dot stays in the name.
    EXPECT_EQ (clips[0].name, "kick.take1");
    EXPECT_TRUE (rig.engine.hasClips());

    const auto asset = rig.assetOf (id);
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->lengthSamples, 480000);
    EXPECT_EQ (asset->numChannels, 2);

    // Adding with an id already on the track replaces that clip, so the list still holds one entry
    // afterwards.
    info.clipId = id;
    info.gainDb = -3.0f;
    EXPECT_EQ (rig.engine.addClip (rig.track, info), id);
    EXPECT_EQ (rig.assetOf (id), asset) << "the same file is not decoded again";
    EXPECT_EQ (rig.engine.getClips (rig.track).size(), 1u);
    EXPECT_FLOAT_EQ (rig.engine.getClips (rig.track)[0].gainDb, -3.0f);

    EXPECT_TRUE (rig.engine.addClip (99, info).isEmpty());
    hxv::AudioTrackEngine::DecodedAudioAsset copy;
    ASSERT_TRUE (rig.engine.getClipAsset (rig.track, id, copy));
    // The copied asset points at the same sample buffer; the audio itself is not duplicated.
    EXPECT_EQ (copy.buffer, asset->buffer);
}

TEST (AudioTrackClipsTest, RecordsAreSanitisedOnAdd)
{
    // set spoils one or more fields of a fresh record, and check judges the record that the engine
    // reports after adding it.
    struct Case
    {
        const char* what;
        std::function<void (hxv::AudioClipInfo&)> set;
        std::function<bool (const hxv::AudioClipInfo&)> check;
    };
    // A const float is not a constant expression, so the lambda that uses it has to capture it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A loop keeps a width of at least 0.01: 0.5 to 0.5 becomes 0.5 to 0.51, and a start of 0.995
    // is pulled back to 0.99 so that the end fits at 1.0. NaN bounds fall back to the whole clip,
    // 0 to 1.
    const Case cases[] = {
        { "loop 0.5 0.5", [] (auto& c) { c.loopStartFrac = 0.5f; c.loopEndFrac = 0.5f; },
          [] (auto& c) { return c.loopStartFrac == 0.5f && std::abs (c.loopEndFrac - 0.51f) < 1e-6f; } },
        { "loop 0.995 0.99", [] (auto& c) { c.loopStartFrac = 0.995f; c.loopEndFrac = 0.99f; },
          [] (auto& c) { return std::abs (c.loopStartFrac - 0.99f) < 1e-6f && c.loopEndFrac == 1.0f; } },
        { "loop NaN", [nan] (auto& c) { c.loopStartFrac = nan; c.loopEndFrac = nan; },
          [] (auto& c) { return c.loopStartFrac == 0.0f && c.loopEndFrac == 1.0f; } },
        { "gain 100", [] (auto& c) { c.gainDb = 100.0f; }, [] (auto& c) { return c.gainDb == 24.0f; } },
        { "negatives", [] (auto& c) { c.startBeats = -2; c.fadeInSeconds = -1; c.sourceOffsetSeconds = -5; c.recordedBpm = 0; },
          [] (auto& c) { return c.startBeats == 0 && c.fadeInSeconds == 0 && c.sourceOffsetSeconds == 0 && c.recordedBpm == 120; } },
        { "snare has no extension", [] (auto& c) { c.path = "C:\\audio\\snare"; }, [] (auto& c) { return c.name == "snare"; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        hxv::AudioTrackEngine engine;
        const int track = engine.addTrack ("", 0);
        hxv::AudioClipInfo info;
        c.set (info);
        engine.addClip (track, info);
        ASSERT_EQ (engine.getClips (track).size(), 1u);
        EXPECT_TRUE (c.check (engine.getClips (track)[0]));
    }
}

TEST (AudioTrackClipsTest, AFileThatDoesNotDecodeKeepsTheOldAudioAndPath)
{
    ClipRig rig;
    const auto good = rig.wav ("good.wav", 1.0);
    const auto id = rig.engine.addClip (rig.track, rig.clip (good));
    const auto asset = rig.assetOf (id);
    ASSERT_NE (asset, nullptr);

    // A header that claims 4 GB of 192 kHz audio in a file of a few bytes, one cut mid-header,
    // one with a rate of 0, and text named .wav.
    juce::MemoryOutputStream huge;
    huge.write ("RIFF", 4);
    huge.writeInt (-1);
    huge.write ("WAVEfmt ", 8);
    huge.writeInt (16);
    huge.writeShort (1);
    huge.writeShort (2);
    huge.writeInt (192000);
    huge.writeInt (192000 * 8);
    huge.writeShort (8);
    huge.writeShort (32);
    huge.write ("data", 4);
    huge.writeInt (-16);
    huge.writeInt (0);
    const auto hugeBlock = huge.getMemoryBlock();

    juce::MemoryBlock zeroRate (hugeBlock);
    // The sample rate sits at bytes 24 to 27. 192000 is 0x0002EE00, whose top byte is already 0,
    // so clearing three bytes makes the rate 0.
    static_cast<char*> (zeroRate.getData())[24] = 0;
    static_cast<char*> (zeroRate.getData())[25] = 0;
    static_cast<char*> (zeroRate.getData())[26] = 0;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        { "huge.wav", hugeBlock },
        { "cut.wav", juce::MemoryBlock (hugeBlock.getData(), 20) },
        { "zero-rate.wav", zeroRate },
        { "text.wav", juce::MemoryBlock ("not audio at all", 16) },
        { "missing.wav", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = rig.folder.getChildFile (c.name);
        // An entry without bytes writes no file, so its path points at nothing.
        if (c.bytes.getSize() > 0)
            file.replaceWithData (c.bytes.getData(), c.bytes.getSize());

        juce::String error;
        EXPECT_EQ (rig.engine.decodeAudioFile (file.getFullPathName(), nullptr, &error), nullptr);
        EXPECT_TRUE (error.isNotEmpty());

        auto info = rig.clip (file, id);
        // The result says that the clip was found, not that the new file was decoded. The failed
        // path is dropped too, so the record still names the file whose audio it plays.
        EXPECT_TRUE (rig.engine.updateClip (rig.track, info));
        EXPECT_EQ (rig.assetOf (id), asset);
        EXPECT_EQ (rig.engine.getClips (rig.track)[0].path, good.getFullPathName());

        // A new clip on such a file is still added and plays nothing.
        const auto other = rig.engine.addClip (rig.track, rig.clip (file));
        EXPECT_EQ (rig.assetOf (other), nullptr);
        // Removed in each round so that index 0 stays the good clip and the list can be empty at
        // the end.
        rig.engine.removeClip (rig.track, other);
    }

    EXPECT_FALSE (rig.engine.updateClip (rig.track, rig.clip (good, "no-such-clip")));
    EXPECT_TRUE (rig.engine.removeClip (rig.track, id));
    EXPECT_FALSE (rig.engine.removeClip (rig.track, id));
    EXPECT_FALSE (rig.engine.hasClips());
}

TEST (AudioTrackClipsTest, AWorkerCanDecodeAndAddWithItsOwnFormats)
{
    ClipRig rig;
    const auto file = rig.wav ("worker.wav", 2.0, 1);
    juce::String id;
    std::thread worker ([&]
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        id = rig.engine.addClip (rig.track, rig.clip (file), &formats);
    });
    // The join must come before id is read, since the worker writes it without a lock.
    worker.join();

    const auto asset = rig.assetOf (id);
    ASSERT_NE (asset, nullptr);
    // numChannels reports the file's own channel count, although the buffer below has two
    // channels.
    EXPECT_EQ (asset->numChannels, 1);
    EXPECT_EQ (asset->buffer->getSample (1, 700), asset->buffer->getSample (0, 700)) << "mono fills both channels";
}

TEST (AudioTrackClipsTest, GainByIdOrByNumberWritesTheLiveCell)
{
    hxv::AudioTrackEngine engine;
    const int track = engine.addTrack ("", 0);
    for (const auto* id : { "7", "2", "x" })
    {
        hxv::AudioClipInfo info;
        info.clipId = id;
        engine.addClip (track, info);
    }

    // The number is first matched against the ids: 2 finds the clip with id "2" at index 1, not
    // the one at index 2.
    EXPECT_TRUE (engine.setClipGainDbAt (track, 2, -6.0f));
    EXPECT_FLOAT_EQ (engine.getClips (track)[1].gainDb, -6.0f) << "the clip named 2";
    EXPECT_TRUE (engine.setClipGainDb (track, "x", 100.0f));
    EXPECT_FLOAT_EQ (engine.getClips (track)[2].gainDb, 24.0f);
    EXPECT_TRUE (engine.setClipGainDb (track, "7", std::numeric_limits<float>::infinity()));
    // An infinite gain is not held to the 24 dB limit but becomes 0 dB.
    EXPECT_FLOAT_EQ (engine.getClips (track)[0].gainDb, 0.0f);
    EXPECT_FALSE (engine.setClipGainDbAt (track, -1, 0.0f));
    EXPECT_FALSE (engine.setClipGainDbAt (track, 5, 0.0f));
    EXPECT_FALSE (engine.setClipGainDb (track, "nope", 0.0f));

    hxv::AudioTrackEngine uuids;
    const int other = uuids.addTrack ("", 0);
    // These clips get 32-character ids, so none equals "2" and the number is taken as an index.
    for (int i = 0; i < 3; ++i)
        uuids.addClip (other, {});
    EXPECT_TRUE (uuids.setClipGainDbAt (other, 2, -12.0f));
    EXPECT_FLOAT_EQ (uuids.getClips (other)[2].gainDb, -12.0f) << "by position when no id is the number";
}

TEST (AudioTrackClipsTest, SplitAndTrimKeepTheAudioInPlace)
{
    hxv::AudioClipInfo info;
    info.clipId = "c";
    info.startBeats = 8.0;
    info.durationSeconds = 4.0;
    info.fadeInSeconds = 1.0;
    info.fadeOutSeconds = 1.0;

    // One beat at 120 bpm is 0.5 s, so the 4 s clip divides into 0.5 s and 3.5 s. The left part's
    // 1 s fade-in is cut to its new length, and the cut itself gets no fade on either side.
    const auto split = hxv::AudioTrackEngine::splitClip (info, 9.0, 120.0, 0.0);
    ASSERT_TRUE (split.ok);
    EXPECT_DOUBLE_EQ (split.left.durationSeconds, 0.5);
    EXPECT_DOUBLE_EQ (split.left.fadeInSeconds, 0.5);
    EXPECT_DOUBLE_EQ (split.left.fadeOutSeconds, 0.0);
    EXPECT_DOUBLE_EQ (split.right.startBeats, 9.0);
    EXPECT_DOUBLE_EQ (split.right.sourceOffsetSeconds, 0.5);
    EXPECT_DOUBLE_EQ (split.right.durationSeconds, 3.5);
    EXPECT_DOUBLE_EQ (split.right.fadeInSeconds, 0.0);
    EXPECT_DOUBLE_EQ (split.right.fadeOutSeconds, 1.0);
    EXPECT_EQ (split.right.clipId.length(), 32);
    // 0.008 beats are only 0.004 s, too short for a left part. Beat 16 is the clip's end, as 4 s
    // are 8 beats, and would leave nothing on the right.
    EXPECT_FALSE (hxv::AudioTrackEngine::splitClip (info, 8.0 + 0.004 * 2.0, 120.0, 0.0).ok);
    EXPECT_FALSE (hxv::AudioTrackEngine::splitClip (info, 16.0, 120.0, 0.0).ok);

    hxv::AudioClipInfo atZero;
    atZero.durationSeconds = 2.0;
    atZero.trimStart (-4.0, 120.0, 10.0, 0.0);
    EXPECT_DOUBLE_EQ (atZero.startBeats, 0.0);
    EXPECT_DOUBLE_EQ (atZero.durationSeconds, 2.0) << "the edge cannot pass beat 0 or the file start";

    auto moved = info;
    moved.sourceOffsetSeconds = 1.0;
    // Moving the start 2 beats earlier uncovers 1 s of source, so the offset drops from 1 to 0 and
    // the length grows from 4 to 5.
    moved.trimStart (6.0, 120.0, 10.0, 0.0); // one second earlier
    EXPECT_DOUBLE_EQ (moved.startBeats, 6.0);
    EXPECT_DOUBLE_EQ (moved.sourceOffsetSeconds, 0.0);
    EXPECT_DOUBLE_EQ (moved.durationSeconds, 5.0);

    auto shorter = info;
    shorter.trimEnd (1.5, 10.0, 0.0);
    EXPECT_DOUBLE_EQ (shorter.durationSeconds, 1.5);
    // The two 1 s fades no longer fit in 1.5 s, so the fade-in shrinks to 0.5 s.
    EXPECT_DOUBLE_EQ (shorter.fadeInSeconds + shorter.fadeOutSeconds, 1.5);
    EXPECT_DOUBLE_EQ (shorter.fadeOutSeconds, 1.0) << "the fade-in gives way";
}
