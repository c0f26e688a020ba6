/*
 * Checks the import of audio files from the single probe up to the queue that runs probes for a
 * batch. Small files are written to a temporary folder, some then damaged byte by byte, and the
 * probe has to accept or refuse them. The queue tests submit batches and then run the message
 * loop, since results arrive through a callback on the message thread.
 */
#include "ArrangementAudioFiles.h"

#include "support/TestSupport.h"
#include "ui/arrangement/AudioImportQueue.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using namespace arrangementtest;

/** Overwrites four bytes, little-endian, `offset` bytes after the start of the WAV chunk `chunk`. */
void patchWavField (const juce::File& file, const char* chunk, int offset, juce::uint32 value)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    int at = 0;
    // Finds the first place where the four-letter id occurs. Offsets count from that id, so 4 is
    // the chunk's size field and 8 the first byte of its content.
    while (at + 4 <= (int) data.getSize() && std::memcmp (bytes + at, chunk, 4) != 0)
        ++at;
    ASSERT_LE (at + 8, (int) data.getSize());
    // The lowest byte goes first: 0x7ffffff0 is written as f0 ff ff 7f.
    for (int i = 0; i < 4; ++i)
        bytes[at + offset + i] = (juce::uint8) ((value >> (8 * i)) & 0xff);
    file.replaceWithData (data.getData(), data.getSize());
}

struct ImportFiles
{
    testsupport::TempFolder temp;
    juce::AudioFormatManager formats;

    ImportFiles() { formats.registerBasicFormats(); }
};

TEST (AudioImportQueue, DecodesEveryFormatTheImportAccepts)
{
    ImportFiles f;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::File file;
        juce::int64 length;
        int channels;
    };
    // The WAV is 2 s at 44100 Hz, hence 88200 samples. A length of 0 marks the MP3, which is
    // checked by duration instead: 100 frames of 1152 samples are about 2.61 s, give or take 0.1
    // s.
    const Case cases[] = {
        { writeWav (f.temp.getChildFile ("kick.wav"), 2.0), 88200, 1 },
        { writeAudio (flac, f.temp.getChildFile ("pad.FLAC"), sine (2, 1.0, 48000.0), 48000.0), 48000, 2 },
        { writeAudio (ogg, f.temp.getChildFile ("vox.ogg"), sine (2, 1.0, 44100.0), 44100.0), 44100, 2 },
        { writeSilentMp3 (f.temp.getChildFile ("loop.mp3"), 100), 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        EXPECT_TRUE (UI::isSupportedAudioFile (c.file));
        const auto probe = UI::probeAudioFile (f.formats, c.file);
        ASSERT_TRUE (probe.ok);
        EXPECT_EQ (probe.numChannels, c.channels);
        if (c.length > 0)
            EXPECT_EQ (probe.lengthSamples, c.length);
        else
            EXPECT_NEAR (probe.durationSeconds(), 100 * 1152 / 44100.0, 0.1);
    }
}

TEST (AudioImportQueue, RefusesUndecodableAndHostileFiles)
{
    ImportFiles f;

    const auto text = f.temp.getChildFile ("notes.ogg");
    // The extension is one the import accepts, so only the content can give this file away.
    text.replaceWithText ("not audio at all");

    // A header that claims a gigabyte of frames in a file of a few kilobytes.
    const auto claimsTooMuch = writeWav (f.temp.getChildFile ("claims.wav"), 0.1);
    // Offset 4 is the size of the sample data in bytes; at two bytes per mono sample the value
    // stands for about 1.07 billion frames.
    patchWavField (claimsTooMuch, "data", 4, 0x7ffffff0u);

    // A sample rate of 40 Hz turns two seconds of samples into more than half an hour.
    const auto tooLong = writeWav (f.temp.getChildFile ("long.wav"), 2.0);
    // The 88200 samples stay as they are, and 88200 / 40 Hz is 2205 s, almost 37 minutes.
    patchWavField (tooLong, "fmt ", 12, 40);
    // The byte rate follows the sample rate, 40 frames of 2 bytes, so the header stays consistent
    // and the length alone is the reason for refusal.
    patchWavField (tooLong, "fmt ", 16, 80);

    juce::AudioBuffer<float> poisoned (1, 1000);
    poisoned.clear();
    // A single bad sample in the middle is found only by reading the audio, not the header. The
    // file is written with 32 bits because that stores floats; integer samples cannot hold a NaN.
    poisoned.setSample (0, 500, std::numeric_limits<float>::quiet_NaN());
    juce::WavAudioFormat wav;
    const auto nan = writeAudio (wav, f.temp.getChildFile ("nan.wav"), poisoned, 44100.0, 32);

    // A valid header with no samples behind it has to be refused as well.
    const auto empty = writeAudio (wav, f.temp.getChildFile ("empty.wav"), juce::AudioBuffer<float> (1, 0), 44100.0);

    for (const auto& file : { text, claimsTooMuch, tooLong, nan, empty, f.temp.getChildFile ("missing.wav") })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EXPECT_FALSE (UI::probeAudioFile (f.formats, file).ok);
    }
}

TEST (AudioImportQueue, AcceptsTheImportExtensionsInAnyCase)
{
    testsupport::TempFolder temp;
    struct Case
    {
        const char* name;
        bool supported;
    };
    // Only the last extension counts, so "i.wav.txt" is refused, and a bare "wav" has none. The
    // files contain just "x", so the check cannot depend on decoding them.
    const Case cases[] = { { "a.wav", true },  { "b.WAVE", true }, { "c.Aif", true },  { "d.aiff", true },
                           { "e.Flac", true }, { "f.MP3", true },  { "g.ogg", true },  { "h.txt", false },
                           { "wav", false },   { "i.wav.txt", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.getChildFile (c.name);
        file.replaceWithText ("x");
        EXPECT_EQ (UI::isSupportedAudioFile (file), c.supported);
    }

    // A supported name is not enough: the path has to be an existing file, not a folder or an
    // empty path.
    EXPECT_FALSE (UI::isSupportedAudioFile (temp.getChildFile ("absent.wav")));
    EXPECT_FALSE (UI::isSupportedAudioFile (temp.getFolder()));
    EXPECT_FALSE (UI::isSupportedAudioFile (juce::File()));
}

// Each submit gives one callback with one probe per file, in the order submitted. A file that
// cannot be decoded keeps its place with ok false and does not stop the files or batches after it.
TEST (AudioImportQueue, HandsBackEachImportInOrderOnTheMessageThread)
{
    ImportFiles f;
    UI::AudioImportQueue queue (f.formats);
    const auto good = writeWav (f.temp.getChildFile ("one.wav"), 0.5);
    const auto bad = f.temp.getChildFile ("two.wav");
    bad.replaceWithText ("garbage");

    std::vector<std::vector<UI::AudioFileProbe>> results;
    std::vector<bool> onMessageThread;
    const auto collect = [&] (const std::vector<UI::AudioFileProbe>& probes)
    {
        results.push_back (probes);
        onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
    };

    queue.submit ({ good, bad }, collect);
    queue.submit ({ bad }, collect);
    EXPECT_TRUE (queue.isBusy());
    // Messages have to run while waiting, because the callbacks are delivered through them.
    ASSERT_TRUE (testsupport::runUntil ([&] { return results.size() == 2; }));
    EXPECT_FALSE (queue.isBusy());

    ASSERT_EQ (results[0].size(), 2u);
    EXPECT_TRUE (results[0][0].ok);
    EXPECT_EQ (results[0][0].file, good);
    EXPECT_FALSE (results[0][1].ok);
    ASSERT_EQ (results[1].size(), 1u);
    EXPECT_FALSE (results[1][0].ok);
    EXPECT_EQ (onMessageThread, (std::vector<bool> { true, true }));
}

// Destroying the queue cancels its callbacks, even for work already submitted. The flag lives
// outside the inner scope, so a late call would still have a valid place to write and would be
// noticed.
TEST (AudioImportQueue, DropsFindingsOfAQueueThatIsGone)
{
    ImportFiles f;
    const auto file = writeWav (f.temp.getChildFile ("one.wav"), 3.0);
    bool called = false;
    {
        UI::AudioImportQueue queue (f.formats);
        queue.submit ({ file }, [&] (const std::vector<UI::AudioFileProbe>&) { called = true; });
    }
    // Runs whatever was posted before the queue went away; a result among those messages must not
    // reach the callback.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_FALSE (called);
}

TEST (AudioImportQueue, NamesAndCountsAsTheStatusLineShowsThem)
{
    // The name loses its last extension only and is cut to 24 characters, even in the middle of a
    // word.
    EXPECT_EQ (UI::importTrackNameFor (juce::File ("/music/A very long file name for a vocal take.wav")),
               "A very long file name fo");
    EXPECT_EQ (UI::importTrackNameFor (juce::File ("/music/kick.final.wav")), "kick.final");
    EXPECT_EQ (UI::formatImportedFilesStatus (1), "Imported 1 audio file onto Audio Track");
    EXPECT_EQ (UI::formatImportedFilesStatus (2), "Imported 2 audio files onto Audio Track");
}
} // namespace
