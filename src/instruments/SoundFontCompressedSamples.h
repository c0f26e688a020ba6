#pragma once

#include "instruments/SoundFontReader.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace hxv
{
/** Where one sample header puts its sample, as the file gives it. */
struct SoundFontSampleSpan
{
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    uint16_t type = 0;
};

/** The sample type bit of a sample stored as an Ogg Vorbis stream. Its start and end are then byte
    offsets into the pool, and its loop points count frames from its own start. */
constexpr uint16_t soundFontOggVorbisSample = 0x10;

/** Any span with compressed audio in it. */
bool hasCompressedSoundFontSamples (const std::vector<SoundFontSampleSpan>& spans);

/** Replaces the pool, read as 16-bit words, by one that holds every sample as floats: compressed samples
    decoded, plain ones copied, each followed by silence a voice may read past its end. The spans are
    rewritten to point there. oddTrailingByte is the pool's last byte when its size was odd, else -1.
    Returns an empty text, or why the font cannot be read: the spans are then unchanged, and the pool no longer
    holds the font's samples (the font is refused). */
juce::String decodeCompressedSoundFontSamples (std::vector<SoundFontSampleSpan>& spans, SoundFontSamplePool& pool,
                                               int oddTrailingByte, const std::atomic<bool>* cancel);
} // namespace hxv
