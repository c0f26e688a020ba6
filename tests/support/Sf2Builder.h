#pragma once

#include "instruments/SoundFontReader.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
/** One SoundFont generator: its number and its raw 16-bit amount. */
struct Sf2Gen
{
    uint16_t oper = 0;
    uint16_t amount = 0;
};

/** One modulator of a zone, as the file stores it. */
struct Sf2Mod
{
    uint16_t source = 0, destination = 0;
    int16_t amount = 0;
    uint16_t amountSource = 0, transform = 0;
};

inline Sf2Gen sf2Gen (int oper, int amount) { return { (uint16_t) oper, (uint16_t) (int16_t) amount }; }
inline Sf2Gen sf2Range (int oper, int lo, int hi) { return { (uint16_t) oper, (uint16_t) (lo | (hi << 8)) }; }

/** Writes small SoundFont 2 files in memory: samples, instruments and presets with their zones. */
class Sf2Builder
{
public:
    /** Appends a sample (followed by the 46 zero samples files carry); loop points count from its start.
        Returns the sample id. */
    int addSample (const std::vector<int16_t>& data, uint32_t sampleRate, int originalPitch, uint32_t loopStart,
                   uint32_t loopEnd, int pitchCorrection = 0);

    /** Appends a sample stored as an Ogg Vorbis stream (sample type 0x11): its start and end are byte
        offsets into the pool, its loop points frames from its own start. Returns the sample id. */
    int addCompressedSample (const juce::MemoryBlock& oggVorbis, uint32_t sampleRate, int originalPitch,
                             uint32_t loopStart, uint32_t loopEnd);

    /** Each zone is a generator list; an instrument zone plays a sample through generator 53. mods[i] are
        zone i's modulators. */
    int addInstrument (const std::string& name, const std::vector<std::vector<Sf2Gen>>& zones,
                       const std::vector<std::vector<Sf2Mod>>& mods = {});

    /** Each zone is a generator list; a preset zone plays an instrument through generator 41. */
    void addPreset (const std::string& name, int program, int bank, const std::vector<std::vector<Sf2Gen>>& zones,
                    const std::vector<std::vector<Sf2Mod>>& mods = {});

    juce::MemoryBlock build() const;
    juce::File writeTo (const juce::File& file) const;

    std::string formType = "sfbk";
    int phdrBytes = -1;                 // cuts or pads the "phdr" chunk to this size
    std::vector<int16_t> secondSmpl;    // written as a further "smpl" chunk when not empty
    bool withSm24 = false;              // a 24-bit extension chunk of 0x7F bytes

private:
    struct Sample { std::string name; uint32_t start, end, loopStart, loopEnd, rate; int pitch, correction; uint16_t type = 1; };
    struct Entry
    {
        std::string name;
        int program = 0, bank = 0;
        std::vector<std::vector<Sf2Gen>> zones;
        std::vector<std::vector<Sf2Mod>> mods;
    };

    std::vector<int16_t> pool;
    bool poolEndsInHalfWord = false; // a compressed sample of odd length is last: the pool has an odd size
    std::vector<Sample> samples;
    std::vector<Entry> instruments, presets;
};

/** A 16-bit sine of periodSamples samples per period. */
std::vector<int16_t> sf2Sine (int periodSamples, int periods, double amplitude = 0.5);

/** A mono Ogg Vorbis stream of the samples (-1..1), as an SF3 font stores one. */
juce::MemoryBlock sf2OggVorbis (const std::vector<float>& samples, double sampleRate);

/** The offset of the first chunk id in the block, or -1. */
int findFourCC (const juce::MemoryBlock& block, const char* id);
void patchU32 (juce::MemoryBlock& block, int offset, uint32_t value);

/** A reader stream over a memory block that must outlive it. */
class Sf2MemoryStream
{
public:
    explicit Sf2MemoryStream (const juce::MemoryBlock& block);
    const hxv::SoundFontStream& get() const noexcept { return stream; }

private:
    const juce::MemoryBlock& data;
    size_t position = 0;
    hxv::SoundFontStream stream;
};

/** The same over a slow disk: every read blocks for the given time first. Reads are counted in
    reads, which may be shared with the thread that watches the load. */
class Sf2SlowStream
{
public:
    Sf2SlowStream (const juce::MemoryBlock& block, int millisecondsPerRead, std::atomic<int>& reads,
                   const std::atomic<bool>* cancel);
    const hxv::SoundFontStream& get() const noexcept { return stream; }

private:
    Sf2MemoryStream memory;
    int millisecondsPerRead;
    std::atomic<int>& reads;
    hxv::SoundFontStream stream;
};

/** A font of one preset (the given program, bank 0) whose sample pool holds about the given number
    of megabytes, so reading it takes many pieces. */
juce::MemoryBlock sf2LargeFont (int program, int megabytes);

/** Writes a small font (one sine preset) into the folder and points ORVANE_SOUNDFONT_PATH, the
    engine's General MIDI font, at it while it lives; the old value comes back after. */
class ScopedSmallSoundFont
{
public:
    explicit ScopedSmallSoundFont (const juce::File& folder);
    ~ScopedSmallSoundFont();

    const juce::File& getFile() const noexcept { return font; }

private:
    static constexpr const char* variable = "ORVANE_SOUNDFONT_PATH";
    juce::File font;
    std::string previous;
    bool hadPrevious = false;
};
} // namespace testsupport
