#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hxv
{
/** One modulator record of a zone, as the file gives it. */
struct SoundFontModulatorRecord
{
    uint16_t source = 0, destination = 0;
    int16_t amount = 0;
    uint16_t amountSource = 0, transform = 0;
};

/** A modulator a note-on works out once: its sources are the note's key, its velocity or nothing, and it
    moves attenuation, the filter's cutoff or resonance, how far the LFO and envelope move the cutoff, or
    the times of the envelopes. */
struct SoundFontNoteModulator
{
    uint16_t source = 0, amountSource = 0;
    uint8_t destination = 0;
    bool absolute = false;
    int16_t amount = 0;
};

struct SoundFontNoteModulators
{
    static constexpr int capacity = 12;
    std::array<SoundFontNoteModulator, capacity> list {};
    uint8_t count = 0;
    /** The default velocity-to-attenuation modulator is untouched: the engine's own velocity gain plays it. */
    bool engineVelocityGain = true;
};

/** The times of an envelope a note's modulators move, in timecents: delay, attack, hold, decay, release. */
using SoundFontEnvelopeTimeCents = std::array<float, 5>;

/** What a note's modulators add to its region's values, in the generators' units (attenuation in centibels). */
struct SoundFontNoteOffsets
{
    float attenuationCb = 0, filterFc = 0, filterQ = 0, modEnvToFilterFc = 0, modLfoToFilterFc = 0;
    SoundFontEnvelopeTimeCents volEnv {}, modEnv {};
};

/** Puts a zone's records into a list: each replaces the one of the same source, destination and amount
    source, or is appended. A local zone's list starts as a copy of its global zone's. */
void overrideSoundFontModulators (std::vector<SoundFontModulatorRecord>& list, const SoundFontModulatorRecord* first,
                                  const SoundFontModulatorRecord* last);

/** The note-time modulators of a region: the format's defaults, replaced by the instrument's, with the
    preset's added to them. */
SoundFontNoteModulators resolveSoundFontNoteModulators (const std::vector<SoundFontModulatorRecord>& instrument,
                                                        const std::vector<SoundFontModulatorRecord>& preset);

/** Runs the modulators for a note of this key and 7-bit velocity. Allocates nothing. */
SoundFontNoteOffsets soundFontNoteOffsets (const SoundFontNoteModulators& modulators, int key, int velocity) noexcept;
} // namespace hxv
