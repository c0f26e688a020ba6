#include "instruments/SoundFontCompressedSamples.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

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

    // Where each sample goes, then the compressed ones decoded side by side: decoding is nearly all
    // of a compressed font's load, and each stream is on its own.
    std::vector<uint32_t> placedAt (spans.size(), 0);

    for (size_t i = 0, at = 0; i < spans.size(); ++i)
    {
        placedAt[i] = (uint32_t) at;
        at += frames[i] > 0 ? frames[i] + guardFrames : 0;
    }

    std::atomic<size_t> next { 0 };
    std::atomic<size_t> failedAt { spans.size() };
    std::atomic<bool> stopped { false };

    const auto decodeSome = [&]
    {
        for (size_t i; (i = next.fetch_add (1)) < spans.size() && ! stopped.load();)
        {
            if (cancelled (cancel))
            {
                stopped = true;
                return;
            }

            if (frames[i] == 0 || ! isCompressed (spans[i]))
                continue;

            auto* destination = decoded.data() + placedAt[i];
            const auto reader = openVorbis (bytes, spans[i].start, spans[i].end);
            float* channels[] = { destination };

            // The second opening reads what the first measured; a stream that now fails is damaged.
            if (reader == nullptr || ! reader->read (channels, 1, 0, (int) frames[i]))
            {
                for (auto seen = failedAt.load(); i < seen && ! failedAt.compare_exchange_weak (seen, i);)
                    ;
                stopped = true;
                return;
            }

            for (uint32_t f = 0; f < frames[i]; ++f)
                if (! std::isfinite (destination[f]))
                    destination[f] = 0.0f;
        }
    };

    {
        const auto helpers = (size_t) juce::jlimit (0, 3, (int) std::thread::hardware_concurrency() - 1);
        std::vector<std::thread> threads;

        try
        {
            for (size_t t = 0; t < helpers; ++t)
                threads.emplace_back (decodeSome);
        }
        catch (const std::system_error&)
        {
            // Fewer helpers, or none: this thread decodes what they leave.
        }

        decodeSome();

        for (auto& t : threads)
            t.join();
    }

    if (cancelled (cancel))
        return soundFontLoadCancelled;

    if (failedAt.load() < spans.size())
        return "The SoundFont's compressed sample " + juce::String ((int) failedAt.load()) + " could not be decoded";

    auto placed = spans;

    for (size_t i = 0; i < placed.size(); ++i)
    {
        auto& span = placed[i];
        const auto length = frames[i];
        const auto at = placedAt[i];
        auto* destination = decoded.data() + at;

        if (length > 0 && isCompressed (span))
        {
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
            std::fill (destination + length, destination + length + guardFrames, 0.0f);

        span.type = (uint16_t) (span.type & ~soundFontOggVorbisSample);
    }

    spans = std::move (placed);
    pool = std::move (decoded);
    return {};
}
} // namespace hxv
