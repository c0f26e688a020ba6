#pragma once

#include <juce_core/juce_core.h>

/** Word rules that pair a generation result's instruments with the project's tracks by name.
    All of them are pure and compare lower-cased text. */

/** Empty, "default_sine", or a "gm_program:" or "midi:" id: a sound a result may replace. */
bool isPlaceholderInstrumentId (const juce::String& instrumentId);

/** The instrument categories a track's name points to, most likely first. */
juce::StringArray roleCandidatesForTrackName (const juce::String& trackName, const juce::String& genre);

/** hard_rock, "indie rock" and "soft rock" are rock; rockabilly and rock-pop are not. */
bool isRockGenre (const juce::String& genre);

/** The instrument id an instrument path stands for: a structured id as written, "sf2:" or "sfz:"
    plus the full path of an existing SoundFont or SFZ file, the full path of an existing ".xpm"
    file; empty for anything else. */
juce::String instrumentIdForPath (const juce::String& path);

/** Whether a track's name fits a patch's track role ("bass", "chords", "melody", "pad", "drone",
    "drums", "perc"); any other role fits nothing. */
bool trackNameMatchesRole (const juce::String& trackName, const juce::String& role);
/** Whether a track may take an instrument of the family: its name mentions the family, or names
    no instrument at all and its role candidates meet the family's roles. */
bool trackNameMatchesFamily (const juce::String& trackName, const juce::String& genre, const juce::String& family);
bool trackNameHasFamilyKeyword (const juce::String& trackName, const juce::String& family);
juce::StringArray familyKeywords (const juce::String& family);
bool trackNameHasInstrumentWord (const juce::String& trackName);
juce::StringArray familyRoles (const juce::String& family);

/** The trimmed "path_hint" of a patch's only sample layer; empty unless there is exactly one. */
juce::String singleSampleLayerPathHint (const juce::var& patch);

/** The default voice a patch designs; each setting is present or not, and clamped. */
struct SynthesisVoicePatch
{
    struct Setting
    {
        bool present = false;
        float value = 0.0f;
    };

    Setting waveform;           // 1 sine, 2 triangle, 3 saw, 4 square
    Setting attack, decay, sustain, release;
    Setting cutoff, cutoffVelocityDelta;
    Setting lfoRate, lfoDepth;

    bool anyPresent() const noexcept;
};

SynthesisVoicePatch readSynthesisVoicePatch (const juce::var& patch);
