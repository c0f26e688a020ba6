#pragma once

#include "instruments/BuiltInSynthPresets.h"

#include <juce_core/juce_core.h>

#include <utility>

namespace hxv
{
constexpr int builtInSynthParamCount = 53;
constexpr int builtInSynthDrumVoiceCount = 6;

/** Indices of the deep parameters the engine itself tests. */
enum SynthParam
{
    osc1WaveParam = 0,
    osc2WaveParam = 3,
    monophonicParam = 8,
    glideMsParam = 9,
    filterModeParam = 10,
    filterCutoffParam = 11,
    filterResonanceParam = 12,
    filterDriveParam = 13,
    ampAttackParam = 17,
    filterReleaseParam = 24,
    stereoSpreadParam = 30,
    chorusMixParam = 31,
    wgBody1HzParam = 45,
    wgBody1DbParam = 46,
    formantQParam = 50
};

/** Per-track settings of one drum voice (kick, snare, clap, hat, tom, cym). */
struct DrumVoiceSettings
{
    int model = -1; // -1 the kit's flavour, 0 electronic, 1 acoustic, 2 FM
    float tuneSemi = 0.0f;
    float decayScale = 1.0f;
    float snapAmt = -1.0f; // negative: the piece's own level
    float toneOffset = 0.0f;
    float levelDb = 0.0f;
    float pan = 2.0f; // above 1.5: automatic placement

    /** True when every field is at its default, so the record changes nothing. */
    bool isNeutral() const noexcept;
    /** The record clamped to its stored ranges, with NaN replaced as the defaults say. */
    DrumVoiceSettings sanitised() const noexcept;
    /** The deep-parameter JSON entry: only the fields that differ from the defaults. */
    juce::var toVar() const;
};

/** "kick", "snare", "clap", "hat", "tom", "cym" for 0..5, empty otherwise. */
juce::String drumVoiceName (int index);
/** The deep-parameter key of 0..52, empty otherwise. */
juce::String deepParamName (int index);
/** (found, index) for a key or an older alias, trimmed and ignoring case. */
std::pair<bool, int> parseSynthParamId (const juce::String& name);
/** The stored-range rule of a parameter (NaN counts as 0); 0 for an index outside 0..52. */
float clampSynthParamValue (int index, float value) noexcept;

/** The stored range of a parameter, and whether it is a whole number or a switch (for editors). */
struct SynthParamRange
{
    float low = 0.0f, high = 1.0f;
    bool wholeNumber = false, isSwitch = false;
};
SynthParamRange synthParamRange (int index) noexcept;

/** What a parameter reads as in a record without an override: the field of the same name. */
float readSynthParam (const BuiltInSynthPresetRecord& record, int index) noexcept;
/** Writes an override into the active record (filterMode has no field and is left to the caller). */
void writeSynthParam (BuiltInSynthPresetRecord& record, int index, float value) noexcept;
} // namespace hxv
