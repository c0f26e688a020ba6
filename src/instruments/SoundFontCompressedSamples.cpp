#include "instruments/SoundFontCompressedSamples.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hxv
{
namespace
{
// The silence every sample of a font is followed by, which interpolation reads past its end.
constexpr uint32_t guardFrames = 46;
// Far above any real font (about a gigabyte of floats), and inside the pool's 32-bit positions.
constexpr uint64_t largestDecodedPool = (uint64_t) 1 << 28;

/** The bytes of the pool as the file held them: 16-bit words are exact in float, so each comes back. */
class PoolBytes
{
public:
    PoolBytes (const SoundFontSamplePool& p, int odd) : pool (p), oddByte (odd) {}

    uint64_t size() const noexcept { return (uint64_t) pool.size() * 2 + (oddByte >= 0 ? 1 : 0); }

    juce::MemoryBlock copy (uint32_t start, uint32_t end) const
    {
        juce::MemoryBlock block (end - start);
        auto* out = static_cast<uint8_t*> (block.getData());

        for (uint32_t i = start; i < end; ++i)
            out[i - start] = byteAt (i);

        return block;
    }

private:
    uint8_t byteAt (uint32_t index) const noexcept
    {
        const auto word = index / 2;

        if (word >= pool.size())
            return (uint8_t) oddByte;

        const auto value = (uint16_t) (int16_t) std::lrint (pool[word] * 32767.0f);
        return (uint8_t) ((index & 1) != 0 ? value >> 8 : value & 0xff);
    }

    const SoundFontSamplePool& pool;
    const int oddByte;
};

std::unique_ptr<juce::AudioFormatReader> openVorbis (const juce::MemoryBlock& bytes)
{
    juce::OggVorbisAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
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
    const PoolBytes bytes (pool, oddTrailingByte);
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
            if (span.end <= span.start || span.end > bytes.size())
                return "The SoundFont's compressed sample " + juce::String ((int) i) + " lies outside its sample data";

            const auto reader = openVorbis (bytes.copy (span.start, span.end));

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
            const auto reader = openVorbis (bytes.copy (span.start, span.end));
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
            std::memcpy (destination, pool.data() + span.start, (size_t) length * sizeof (float));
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
