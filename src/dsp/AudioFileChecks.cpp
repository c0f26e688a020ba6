/*
 * Guards the opening of audio files against headers that claim too much. The WAV format registered
 * here scans the header first and hands the stream to JUCE's own reader only when the scan finds
 * no hazard; the other formats are registered as JUCE supplies them. A separate check compares the
 * length an opened reader declares with the size of its file, and callers have to run it
 * themselves.
 */
#include "dsp/AudioFileChecks.h"

namespace dsp
{
namespace
{
// JUCE names the channels of an extensible file past its mask from discreteChannel0 (128) upwards,
// in a type that ends at 255: more channels than this make values the type cannot hold.
constexpr int maxExtensibleChannels = 128;
constexpr int extensibleFormatTag = 0xfffe;
constexpr juce::uint32 extensibleFmtBytes = 40;

juce::uint32 chunkId (const char* name) noexcept
{
    // Needs at least four characters. Little-endian matches readInt, so the comparison holds on
    // any processor.
    return (juce::uint32) juce::ByteOrder::littleEndianInt (name);
}

juce::String scanWavHeader (juce::InputStream& in)
{
    const auto first = (juce::uint32) in.readInt();

    if (first != chunkId ("RIFF") && first != chunkId ("RF64"))
        return {}; // not a WAV file: JUCE's reader refuses it by itself

    in.skipNextBytes (4);

    if ((juce::uint32) in.readInt() != chunkId ("WAVE"))
        return {};

    while (! in.isExhausted())
    {
        const auto type = (juce::uint32) in.readInt();
        const auto length = (juce::uint32) in.readInt();
        // Chunks are padded to an even size: a length of 17 moves on by 18. The sum is 64-bit, so
        // a length near 4 GB cannot wrap.
        const auto next = in.getPosition() + (juce::int64) length + (length & 1);

        if (type == chunkId ("fmt "))
        {
            const auto format = (int) (juce::uint16) in.readShort();
            const auto channels = (int) in.readShort(); // JUCE reads it signed, then widens it unsigned

            // The signed read turns a stored 40000 into -25536, so the test below 1 catches counts
            // from 32768 up as well as zero.
            if (format == extensibleFormatTag && length >= extensibleFmtBytes
                && (channels < 1 || channels > maxExtensibleChannels))
                return "an extensible WAV header that declares " + juce::String (channels) + " channels";

            return {};
        }

        if (! in.setPosition (next))
            return {};
    }

    return {};
}

class CheckedWavAudioFormat : public juce::WavAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails) override
    {
        if (source != nullptr && findWavHeaderHazard (*source).isNotEmpty())
        {
            // On refusal the caller keeps the stream unless it asked for deletion, as with JUCE's
            // own formats.
            if (deleteStreamIfOpeningFails)
                delete source;

            return nullptr;
        }

        return juce::WavAudioFormat::createReaderFor (source, deleteStreamIfOpeningFails);
    }

    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File& file) override
    {
        // Goes through the stream overload so that mapped files get the same header check.
        return createMemoryMappedReader (file.createInputStream().release());
    }

    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream* source) override
    {
        // Takes ownership at once, so a refusal also frees the stream.
        std::unique_ptr<juce::FileInputStream> owned (source);

        if (owned == nullptr || findWavHeaderHazard (*owned).isNotEmpty())
            return nullptr;

        return juce::WavAudioFormat::createMemoryMappedReader (owned.release());
    }
};
} // namespace

bool declaredLengthFitsFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const auto format = reader.getFormatName();

    if (format.containsIgnoreCase ("WAV") || format.containsIgnoreCase ("AIFF"))
    {
        // 16-bit stereo gives 4 bytes per frame, so a 4044-byte file may claim up to 1011 frames.
        // Header bytes count as audio, which errs on the lenient side. Dividing the file size
        // avoids the overflow that multiplying a huge claimed length could cause.
        const auto bytesPerFrame = (juce::int64) juce::jmax (1, (int) reader.bitsPerSample / 8)
                                   * (juce::int64) juce::jmax (1, (int) reader.numChannels);
        return reader.lengthInSamples <= fileBytes / bytesPerFrame;
    }

    return reader.lengthInSamples <= fileBytes * maxFramesPerCompressedByte;
}

juce::String findWavHeaderHazard (juce::InputStream& in)
{
    const auto start = in.getPosition();
    auto hazard = scanWavHeader (in);
    // The reader that follows must start at the same byte as the scan did.
    in.setPosition (start);
    return hazard;
}

void registerCheckedFormats (juce::AudioFormatManager& formats)
{
    // The manager takes ownership of each format; the flag makes WAV the default.
    formats.registerFormat (new CheckedWavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
   #if JUCE_USE_FLAC
    formats.registerFormat (new juce::FlacAudioFormat(), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #endif
   #if JUCE_USE_MP3AUDIOFORMAT
    formats.registerFormat (new juce::MP3AudioFormat(), false);
   #endif
}
} // namespace dsp
