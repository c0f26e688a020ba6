#include "instruments/SoundFontCompressedSamples.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace hxv
{
namespace
{
// The silence every sample of a font is followed by, which interpolation reads past its end.
constexpr uint32_t guardFrames = 46;
// Far above any real font (about a gigabyte of floats), and inside the pool's 32-bit positions.
constexpr uint64_t largestDecodedPool = (uint64_t) 1 << 28;

/** Turns the pool back into the bytes the file held, in its own memory: 16-bit words are exact in float,
    so each comes back, and word i's two bytes land at or before the float they came from. */
const uint8_t* narrowToFileBytes (SoundFontSamplePool& pool, int oddByte, uint64_t& byteCount)
{
    auto* bytes = reinterpret_cast<uint8_t*> (pool.data());

    for (size_t word = 0; word < pool.size(); ++word)
    {
        const auto value = (uint16_t) (int16_t) std::lrint (pool.data()[word] * 32767.0f);
        bytes[word * 2] = (uint8_t) (value & 0xff);
        bytes[word * 2 + 1] = (uint8_t) (value >> 8);
    }

    byteCount = (uint64_t) pool.size() * 2;

    // The odd byte fits behind the words whenever there is a word to make room for it.
    if (oddByte >= 0 && ! pool.empty())
        bytes[byteCount++] = (uint8_t) oddByte;

#if defined(__linux__)
    // The upper half of the floats is free now: its pages go back before the decoded pool is allocated.
    const auto page = (uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto from = ((uintptr_t) bytes + byteCount + page - 1) / page * page;
    const auto to = ((uintptr_t) bytes + pool.size() * sizeof (float)) / page * page;
    if (page > 0 && to > from)
        ::madvise (reinterpret_cast<void*> (from), to - from, MADV_DONTNEED);
#endif

    return bytes;
}

float plainSample (const uint8_t* bytes, uint32_t index) noexcept
{
    return (float) (int16_t) (uint16_t) (bytes[index * 2] | (bytes[index * 2 + 1] << 8)) / 32767.0f;
}

/** The stream reads the bytes in place, so they must outlive the reader. */
std::unique_ptr<juce::AudioFormatReader> openVorbis (const uint8_t* bytes, uint32_t start, uint32_t end)
{
    juce::OggVorbisAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (bytes + start, end - start, false), true));
}

bool isCompressed (const SoundFontSampleSpan& span) { return (span.type & soundFontOggVorbisSample) != 0; }

bool cancelled (const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }
} // namespace

bool hasCompressedSoundFontSamples (const std::vector<SoundFontSampleSpan>& spans)
{
    return std::any_of (spans.begin(), spans.end(), isCompressed);
}

juce::String decodeCompressedSoundFontSamples (std::vector<SoundFontSampleSpan>& spans, SoundFontSamplePool& pool,
                                               int oddTrailingByte, const std::atomic<bool>* cancel)
{
    uint64_t byteCount = 0;
    const auto* bytes = narrowToFileBytes (pool, oddTrailingByte, byteCount);
    std::vector<uint32_t> frames (spans.size(), 0);
    uint64_t total = 0;

    // First the length of each, so the new pool is one allocation.
    for (size_t i = 0; i < spans.size(); ++i)
    {
        const auto& span = spans[i];

        if (cancelled (cancel))
            return soundFontLoadCancelled;

        if (isCompressed (span))
        {
            if (span.end <= span.start || span.end > byteCount)
                return "The SoundFont's compressed sample " + juce::String ((int) i) + " lies outside its sample data";

            const auto reader = openVorbis (bytes, span.start, span.end);

            if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
                return "The SoundFont's compressed sample " + juce::String ((int) i)
                       + " is not an Ogg Vorbis stream that can be decoded";

            if ((uint64_t) reader->lengthInSamples > largestDecodedPool)
                return juce::String ("The SoundFont's compressed samples are too large to decode");

            frames[i] = (uint32_t) reader->lengthInSamples;
        }
        else if (span.start < span.end && span.end <= pool.size())
        {
            frames[i] = span.end - span.start;
        }

        total += frames[i] + (frames[i] > 0 ? guardFrames : 0);

        if (total > largestDecodedPool)
            return juce::String ("The SoundFont's compressed samples are too large to decode");
    }

    SoundFontSamplePool decoded;

    if (! decoded.allocate ((size_t) total))
        return juce::String ("Out of memory while decoding the SoundFont's compressed samples");

    auto placed = spans;
    uint32_t at = 0;

    for (size_t i = 0; i < placed.size(); ++i)
    {
        auto& span = placed[i];

        if (cancelled (cancel))
            return soundFontLoadCancelled;

        const auto length = frames[i];
        auto* destination = decoded.data() + at;

        if (length > 0 && isCompressed (span))
        {
            const auto reader = openVorbis (bytes, span.start, span.end);
            float* channels[] = { destination };

            // The second opening reads what the first measured; a stream that now fails is damaged.
            if (reader == nullptr || ! reader->read (channels, 1, 0, (int) length))
                return "The SoundFont's compressed sample " + juce::String ((int) i) + " could not be decoded";

            for (uint32_t f = 0; f < length; ++f)
                if (! std::isfinite (destination[f]))
                    destination[f] = 0.0f;

            // Its loop points count from its own start.
            span.loopStart = at + std::min (span.loopStart, length);
            span.loopEnd = at + std::min (span.loopEnd, length);
        }
        else if (length > 0)
        {
            for (uint32_t f = 0; f < length; ++f)
                destination[f] = plainSample (bytes, span.start + f);
            const auto shift = [&span, at, length] (uint32_t position)
            { return at + (uint32_t) std::min<uint64_t> (position >= span.start ? position - span.start : 0, length); };
            span.loopStart = shift (span.loopStart);
            span.loopEnd = shift (span.loopEnd);
        }
        else
        {
            span.loopStart = span.loopEnd = at;
        }

        span.start = at;
        span.end = at + length;

        if (length > 0)
        {
            std::fill (destination + length, destination + length + guardFrames, 0.0f);
            at += length + guardFrames;
        }

        span.type = (uint16_t) (span.type & ~soundFontOggVorbisSample);
    }

    spans = std::move (placed);
    pool = std::move (decoded);
    return {};
}
} // namespace hxv
