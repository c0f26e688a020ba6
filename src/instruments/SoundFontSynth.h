#pragma once

#include "instruments/SoundFontReader.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace hxv
{
struct SoundFontEnvelope
{
    enum Segment : uint8_t { none = 0, delay, attack, hold, decay, sustain, release, done };

    uint8_t segment = none;
    bool exponential = false;
    bool isAmpEnv = false;
    uint16_t midiVelocity = 0;
    float level = 0;
    float slope = 0; // increment per sample, or factor per sample when exponential
    int samplesUntilNextSegment = 0;
    SoundFontEnvelopeParameters parameters;
    float blockSlope = 0, blockFactor = 1; // slope^64 for the last exponential slope seen
};

struct SoundFontLfo
{
    int samplesUntil = 0;
    float level = 0;
    float delta = 0;
};

struct SoundFontLowpass
{
    double qInv = 0, a0 = 0, a1 = 0, b1 = 0, b2 = 0, z1 = 0, z2 = 0;
    bool active = false;
    float cutoffCents = 0; // what the coefficients were set for
};

/** Low-pass coefficients worked out lately, with the cutoff, resonance and rate each is for, in slots
    chosen by the cutoff. The two voices of a stereo sample move their cutoffs together, and notes of one
    patch follow the same envelopes, also on the other tracks that play the patch, so most cutoffs a voice
    needs were worked out a moment before for another one; equal inputs give equal coefficients, so a stored
    one is exactly what the sums would give. One memo serves every font a thread renders. */
struct SoundFontLowpassMemo
{
    static constexpr int slotBits = 8;
    static constexpr int pendingMisses = 64; // worked out together, then kept

    // One cache line each: a look-up reads one line.
    struct alignas (64) Entry
    {
        float cutoffCents = -1.0e30f, rate = 0;
        double qInv = -1.0;
        double a0 = 0, a1 = 0, b1 = 0, b2 = 0;
        bool active = false;
    };

    Entry& slotFor (float cutoffCents) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &cutoffCents, sizeof (bits));
        return entries[(bits * 2654435761u) >> (32 - slotBits)];
    }

    std::array<Entry, (size_t) 1 << slotBits> entries;
};

/** slope^frames for exponential envelope steps over control blocks shorter than 64 frames. An event
    splits a block for every voice of its channel at once, and the voices of one patch share their slopes,
    so most of these powers were worked out a moment before for another voice. */
struct SoundFontEnvelopePowerMemo
{
    static constexpr int slotBits = 6;

    struct Entry
    {
        float slope = 0;
        int frames = 0;
        float factor = 1;
    };

    /** std::pow (slope, (float) frames), looked up; kept out of line like the call it stands for, so
        that the whole blocks' path around it stays as short as it was. */
    float power (float slope, int frames) noexcept;

    std::array<Entry, (size_t) 1 << slotBits> entries;
};

/** A read position in the sample pool: the sample index and the fraction past it in 1/2^64. Steps of a
    constant pitch add up exactly, wherever in a large pool the sample lies. */
struct SoundFontReadPosition
{
    uint32_t index = 0;
    uint64_t fraction = 0;
};

/** What a voice's region asks of its control pass, copied out at note-on: each block then reads a few
    bytes of the voice instead of the region, and the amounts are the floats the sums used anyway. */
struct SoundFontVoiceModulation
{
    bool stepsModEnv = false, stepsModLfo = false, stepsVibLfo = false;
    bool movesCutoff = false, movesPitch = false, movesGain = false;
    float filterFc = 0, modLfoToFilterFc = 0, modEnvToFilterFc = 0;
    float modLfoToPitch = 0, vibLfoToPitch = 0, modEnvToPitch = 0;
    float modLfoToVolume = 0;
};

/** Six cache lines exactly: the control pass reads most of a voice every block. */
struct alignas (64) SoundFontVoice
{
    int playingPreset = -1;
    int playingKey = 0;
    uint32_t plainLimit = 0; // below it a frame reads index and index + 1, with no loop, end or pool edge near
    int heldBySustain = 0;
    const SoundFontRegion* region = nullptr;
    double pitchInputTimecents = 0;
    double pitchOutputFactor = 1;
    double pitchRatio = 1; // source samples per output sample without modulation
    double modulatedPitchCents = 0, modulatedPitchRatio = 1; // the last modulated pitch and its ratio
    double stepRatio = -1; // the ratio step was worked out for
    SoundFontReadPosition step;
    SoundFontReadPosition sourceSamplePosition;
    float noteGainDb = 0;
    float cachedGainDb = -1000, cachedGain = 0; // noteGainDb as a gain, worked out when it changes
    float panFactorLeft = 0, panFactorRight = 0;
    uint32_t playIndex = 0;
    uint32_t loopStart = 0, loopEnd = 0;
    SoundFontEnvelope ampEnv, modEnv;
    SoundFontLowpass lowpass;
    SoundFontLfo modLfo, vibLfo;
    SoundFontVoiceModulation modulation;
    uint32_t sampleEnd = 0; // the region's end within the pool, copied at note-on
};
static_assert (sizeof (SoundFontVoice) == 6 * 64);

struct SoundFontChannel
{
    static constexpr uint16_t noParameter = 0xFFFF;
    static constexpr uint16_t sustainBit = 0x4000;

    uint16_t presetIndex = 0;
    uint16_t pitchWheel = 8192;
    uint16_t rpn = noParameter;
    uint16_t dataEntry = 0; // bits 0..13 data entry, bit 14 the sustain pedal
    float panOffset = 0;
    float gainDb = 0;
    float pitchRange = 2;
    float tuning = 0;
};

namespace SoundFontVoiceLoops
{
struct SampleSource;
}

/** One loaded font with its voices and its single MIDI channel. Holds no lock: the owning player calls it
    under its render lock only. */
class SoundFontSynth
{
public:
    explicit SoundFontSynth (std::shared_ptr<const SoundFontBank> sharedBank);

    /** A font without voices or channel that plays the same presets and samples. */
    std::unique_ptr<SoundFontSynth> share() const;

    const SoundFontBank& getBank() const noexcept { return *bank; }
    const std::shared_ptr<const SoundFontBank>& getSharedBank() const noexcept { return bank; }
    int getPresetCount() const noexcept { return presetCount; }

    void setOutput (float sampleRate, float gainDb);

    /** Fixes the pool at max (64, current) voices; allocates, so never from the audio thread. */
    void setMaxVoices (int count);
    int getMaxVoices() const noexcept { return maxVoices; }
    int getActiveVoiceCount() const noexcept;

    bool hasChannel() const noexcept { return channelCreated; }
    SoundFontChannel& getChannel() noexcept;

    void noteOn (int presetIndex, int key, float velocity);
    void channelNoteOff (int key);
    void quickRelease (SoundFontVoice& voice);
    void release (SoundFontVoice& voice);

    void setPitchWheel (int value);
    void setPitchRange (float semitones);
    void setTuning (float semitones);
    void setChannelVolume (float gain);
    void setChannelPan (float position);
    void setSustain (bool down);
    void channelController (int controller, int value);

    /** Writes frames × 2 floats: the sum of every voice, interleaved stereo. */
    void renderStereo (float* buffer, int frames);

    std::vector<SoundFontVoice>& getVoices() noexcept { return voices; }

private:
    void setupVoiceForChannel (SoundFontVoice& voice);
    struct NotePitch
    {
        double inputTimecents = 0, outputFactor = 0, ratio = 0;
    };
    NotePitch notePitch (const SoundFontRegion& region, int key, float pitchShift) const noexcept;
    void calcPitchRatio (SoundFontVoice& voice, float pitchShift) const;
    void setVoicePan (SoundFontVoice& voice, float position) const;
    float channelPitchShift() const noexcept;
    void repitchAll();
    void applyRegisteredParameter (bool fromCoarse, int coarseValue);
    /** One sounding voice within a control block: its samples (before pan and gain) and what follows. */
    struct BlockVoice
    {
        SoundFontVoice* voice = nullptr;
        float* samples = nullptr;
        SoundFontReadPosition step;
        int frames = 0;
        float gainLeft = 0, gainRight = 0;
        float cutoffCents = 0; // the low-pass cutoff the block asks for, where cutoffMoved
        bool envelopeDone = false, ends = false, cutoffMoved = false;
    };

    /** Starts a voice for one region of a note that sounds it. */
    void startRegion (int presetIndex, int key, int midiVelocity, float velocity, uint32_t playIndex,
                      const SoundFontRegion& region);
    SoundFontVoice* firstFreeVoice() noexcept;
    void addActiveVoice (int index);
    void renderControlBlock (float* output, int frames);
    void startVoiceBlock (SoundFontVoice& voice, int frames, BlockVoice& job);
    void readVoiceBlock (BlockVoice& job, int frames);
    SoundFontVoiceLoops::SampleSource sourceOf (const SoundFontVoice& voice) const noexcept;
    void setPlainLimit (SoundFontVoice& voice) const noexcept;

    std::shared_ptr<const SoundFontBank> bank;
    int presetCount = 0;
    const float* fontSamples = nullptr;
    uint32_t fontSampleCount = 0;
    std::vector<SoundFontVoice> voices;
    int maxVoices = 0;
    uint32_t voicePlayIndex = 0;
    float outSampleRate = 44100.0f;
    float globalGainDb = 0.0f;
    SoundFontChannel channel;
    bool channelCreated = false;
    SoundFontEnvelopePowerMemo envelopePowers;

    std::vector<int> activeVoices; // the pool indices of the playing voices, ascending

    // Render scratch, sized with the pool: each voice's samples of the control block, and the voices
    // of the block in pool order.
    std::vector<float> voiceSamples;
    std::vector<BlockVoice> blockVoices;
    std::vector<SoundFontLowpass*> blockFilters;
    std::vector<float*> blockFiltered;
    std::vector<const float*> blockSamples;
    std::vector<int> shortBlockVoices; // the block voices whose samples ended within the block
    std::vector<float> blockGainsLeft, blockGainsRight;
    std::vector<SoundFontLowpass*> movedFilters; // the low-passes whose cutoffs the block moves
    std::vector<float> movedCutoffs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontSynth)
};
} // namespace hxv
