#pragma once

#include <juce_core/juce_core.h>

namespace Project
{
/** Display name, instrument name and instrument id of a track read from a MIDI file; empty when not set. */
struct ImportedTrackNaming
{
    juce::String displayName;
    juce::String instrumentName;
    juce::String instrumentId;
};

/** Names an imported track from its MIDI track name ("Lead: masenqo [x]"), first program (-1 when
    none) and whether it plays on the percussion channel. */
ImportedTrackNaming describeImportedTrack (const juce::String& trackName, int program, bool isDrums);

/** A display name for an instrument word ("e_piano" gives "Electric Piano"); empty for empty text. */
juce::String prettyInstrumentName (const juce::String& text);

/** The General MIDI name of a program 0..127, else "GM Program " and the number. */
juce::String gmProgramName (int program);

/** The controllers an import keeps: bank select, modulation, portamento, volume, pan, expression,
    sustain, portamento switch and brightness. */
bool isImportedController (int controllerNumber);
} // namespace Project
