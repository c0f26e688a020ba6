#pragma once

#include "instruments/SoundFontModulators.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace hxv
{
/** Byte source the reader pulls a ".sf2" file from. read returns the bytes it read (0 = failure).
    When cancel is set, the reader checks it between chunks and between pieces of the sample pool
    and gives up once it turns true. */
struct SoundFontStream
{
    void* user = nullptr;
    int (*read) (void* user, void* destination, unsigned int byteCount) = nullptr;
    int (*skip) (void* user, unsigned int byteCount) = nullptr;
    /** The bytes left to read, or -1 when not known. Chunk sizes are checked against it before anything
        is allocated for them. */
    int64_t bytesLeft = -1;
    const std::atomic<bool>* cancel = nullptr;
};

/** A stream over a C stdio FILE opened with "rb", from its current position to its end; the caller keeps
    and closes the file. */
SoundFontStream makeFileStream (std::FILE* file, const std::atomic<bool>* cancel = nullptr);

/** The reason a read gives when its cancel flag stopped it. */
extern const char* const soundFontLoadCancelled;

/** Delay, attack, hold, decay, release in seconds after loading (hold/decay stay in timecents while their
    keynum field is non-zero); sustain is a linear gain (amplitude) or a 0..1 level (modulation). */
struct SoundFontEnvelopeParameters
{
    /** The longest hold and decay the format allows, in timecents (about 18 s and 102 s). */
    static constexpr float maxHoldTimecents = 5000.0f;
    static constexpr float maxDecayTimecents = 8000.0f;

    float delay = 0, attack = 0, hold = 0, decay = 0, sustain = 0, release = 0, keynumToHold = 0, keynumToDecay = 0;
};

struct SoundFontRegion
{
    int loopMode = 0;
    uint32_t sampleRate = 0;
    uint8_t loKey = 0, hiKey = 127, loVel = 0, hiVel = 127;
    int group = 0;
    uint32_t offset = 0, end = 0, loopStart = 0, loopEnd = 0;
    int transpose = 0, tune = 0, pitchKeycenter = 60, pitchKeytrack = 0;
    float attenuation = 0, pan = 0;
    SoundFontEnvelopeParameters ampEnv, modEnv;
    int initialFilterQ = 0, initialFilterFc = 0;
    int modEnvToPitch = 0, modEnvToFilterFc = 0, modLfoToFilterFc = 0, modLfoToVolume = 0;
    float delayModLFO = 0;
    int freqModLFO = 0, modLfoToPitch = 0;
    float delayVibLFO = 0;
    int freqVibLFO = 0, vibLfoToPitch = 0;
    SoundFontNoteModulators noteModulators;
};

struct SoundFontPreset
{
    char presetName[20] {};
    uint16_t presetNumber = 0;
    uint16_t bank = 0;
    std::vector<SoundFontRegion> regions;
    int regionCount = 0;
};

/** The sample pool as floats, in one allocation that is never zero-filled: a file that claims more samples
    than it holds fails at its first short read without the claimed memory ever being touched. */
class SoundFontSamplePool
{
public:
    static constexpr size_t hugePageBytes = (size_t) 2 << 20;

    /** A large pool is aligned to huge pages, which the system may gather it into in its own time. */
    bool allocate (size_t count);

    const float* data() const noexcept { return samples.get(); }
    float* data() noexcept { return samples.get(); }
    size_t size() const noexcept { return sampleCount; }
    bool empty() const noexcept { return sampleCount == 0; }
    float operator[] (size_t i) const noexcept { return samples.get()[i]; }

private:
    struct Release
    {
        void operator() (float* pool) const noexcept;
    };

    std::unique_ptr<float, Release> samples;
    size_t sampleCount = 0;
};

/** The immutable part of a loaded font. Players that share a font hold the same bank; the last one to
    let go frees it (the shared count of the font). */
struct SoundFontBank
{
    std::vector<SoundFontPreset> presets;
    SoundFontSamplePool fontSamples;

    /** The key and velocity ranges of every preset's regions, four bytes each: a note-on looks for its
        regions in a few cache lines instead of reading through the large region records. */
    struct RegionRange
    {
        uint8_t loKey, hiKey, loVel, hiVel;
    };
    std::vector<RegionRange> regionRanges;
    std::vector<uint32_t> presetRangeStart; // each preset's first range

    /** For each preset and key 0..127, the preset's regions whose key range holds the key, in region order:
        a note-on then checks only those instead of every region of a large preset. The regions of
        preset p and key k are keyRegions[keyRegionStart[p * 128 + k] .. keyRegionStart[p * 128 + k + 1]). */
    std::vector<uint32_t> keyRegionStart;
    std::vector<uint32_t> keyRegions;
};

class SoundFontSynth;

/** Reads a SoundFont 2 file. Returns null on any malformed structure, short read or allocation failure;
    when error is given it receives the reason. */
std::unique_ptr<SoundFontSynth> loadSoundFont (const SoundFontStream& stream, juce::String* error = nullptr);

/** Releases the voices and channel; the presets and samples go only with the last font sharing them. */
void freeSoundFont (std::unique_ptr<SoundFontSynth> font);

/** Opens the file ("rb"), reads it and closes it. */
std::unique_ptr<SoundFontSynth> loadSoundFontFile (const juce::File& file, juce::String* error = nullptr,
                                                   const std::atomic<bool>* cancel = nullptr);
} // namespace hxv
