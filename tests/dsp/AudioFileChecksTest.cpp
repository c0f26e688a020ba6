/*
 * Covers the checks made on audio files before and after a reader is opened. Headers built in
 * memory by wavHeader go to findWavHeaderHazard and then through a format manager set up by
 * registerCheckedFormats, which must refuse them too. Corpus files are then read in one go by JUCE
 * and compared sample by sample with what AudioTrackEngine decodes.
 */
#include "dsp/AudioFileChecks.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A RIFF header with a fmt chunk of the given tag and channel count; the rest of the chunk is zeros.
juce::MemoryBlock wavHeader (int formatTag, int channels, juce::uint32 fmtBytes, bool junkChunkFirst = false)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // writeInt and writeShort store the low byte first, as RIFF requires. The size of 1000 is a
    // filler that does not match the bytes written.
    out.writeInt (1000);
    out.write ("WAVE", 4);

    if (junkChunkFirst)
    {
        out.write ("JUNK", 4);
        out.writeInt (3);
        out.writeRepeatedByte (0, 4); // odd sizes are padded to even
    }

    out.write ("fmt ", 4);
    out.writeInt ((int) fmtBytes);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    // fmtBytes includes the four bytes of tag and channel count. It must be at least 4, as the
    // unsigned subtraction would otherwise wrap to a huge count.
    out.writeRepeatedByte (0, fmtBytes - 4);
    return out.getMemoryBlock();
}

juce::File corpusFile (const char* name)
{
    return juce::File (ORVANE_TEST_SOURCE_DIR).getParentDirectory().getChildFile ("fuzz/corpus/audio_clip").getChildFile (name);
}
} // namespace

TEST (AudioFileChecks, RefusesExtensibleWavHeadersWhoseChannelsJuceCannotName)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool refused;
    };

    // 128 channels is the last count accepted and 129 the first refused. The count 17662 is
    // refused in a 40-byte chunk but not in an 18-byte one, which is too short for the extensible
    // layout.
    const Case cases[] = {
        { "extensible stereo", wavHeader (0xfffe, 2, 40), false },
        { "extensible with 128 channels", wavHeader (0xfffe, 128, 40), false },
        { "extensible with 129 channels", wavHeader (0xfffe, 129, 40), true },
        { "extensible with a negative count", wavHeader (0xfffe, -2, 40), true },
        { "extensible with no channels", wavHeader (0xfffe, 0, 40), true },
        { "found after another chunk", wavHeader (0xfffe, 17662, 40, true), true },
        { "too short to be read as extensible", wavHeader (0xfffe, 17662, 18), false },
        { "plain PCM", wavHeader (1, 2, 16), false },
        { "not a WAV file", juce::MemoryBlock ("fLaC\0\0\0\x22", 8), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryInputStream in (c.bytes, false);
        in.setPosition (0);
        EXPECT_EQ (dsp::findWavHeaderHazard (in).isNotEmpty(), c.refused);
        EXPECT_EQ (in.getPosition(), 0); // JUCE's reader starts where the check did
    }

    // The check sits in front of every reader made through the registered formats.
    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);
    // The stream copies the block, because wavHeader returns a temporary. Passing true to
    // createReaderFor below makes it delete the stream when no reader is made.
    auto* stream = new juce::MemoryInputStream (wavHeader (0xfffe, 200, 40), true);
    EXPECT_EQ (formats.getDefaultFormat()->createReaderFor (stream, true), nullptr);
}

TEST (AudioFileChecks, CompressedFilesDecodeWholeInBlocksAndLyingHeadersAreRefused)
{
    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);

    for (const char* name : { "audio_note.flac", "audio_note.ogg", "audio_pcm16_mono.wav", "audio_pcm16_mono.aiff" })
    {
        SCOPED_TRACE (name);
        const auto file = corpusFile (name);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (dsp::declaredLengthFitsFile (*reader, file.getSize()));
        // A made-up file size that is too small: at maxFramesPerCompressedByte frames per byte it
        // could hold only about half of the declared length.
        EXPECT_FALSE (dsp::declaredLengthFitsFile (*reader, reader->lengthInSamples / (2 * dsp::maxFramesPerCompressedByte)));

        // Read at once, the file must equal what the engine decodes a block at a time.
        const auto frames = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> whole (2, frames);
        ASSERT_TRUE (reader->read (&whole, 0, frames, 0, true, reader->numChannels > 1));
        // The engine's asset is compared on two channels even for a mono file, so the single
        // channel is copied to the second one here.
        if (reader->numChannels == 1)
            whole.copyFrom (1, 0, whole, 0, 0, frames);

        hxv::AudioTrackEngine engine;
        juce::String error;
        const auto asset = engine.decodeAudioFile (file.getFullPathName(), nullptr, &error);
        ASSERT_NE (asset, nullptr) << error;
        ASSERT_EQ (asset->lengthSamples, frames);

        // The samples must be exactly equal, with no tolerance, so a frame lost, repeated or
        // altered where two blocks meet fails the test. The length check above keeps both buffers
        // in range.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (asset->buffer->getSample (channel, i), whole.getSample (channel, i)) << channel << " " << i;
    }
}
