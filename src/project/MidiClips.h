#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace Project
{
/** One clip of a MIDI track, stored or derived from the track's loose notes. A value. */
struct MidiClipInfo
{
    juce::String clipId; // never empty
    juce::String name;
    double startBeats = 0.0; // at least 0
    double endBeats = 0.25;  // at least startBeats + 0.25
    bool muted = false;      // always false for an implicit clip
    juce::uint32 colour = 0; // ARGB; 0 when absent and for an implicit clip
    bool isImplicit = false;
};

using MidiClipList = std::vector<MidiClipInfo>;

/** Every beat comparison of the clip rules allows this much slack. */
constexpr double clipBeatTolerance = 1.0e-6;

/** Implicit clips group a track's loose notes in blocks of four bars of four beats. */
constexpr double implicitClipBlockBeats = 16.0;

/** No clip is ever shorter than this. */
constexpr double minimumClipBeats = 0.25;

/** The clip of the list the note belongs to: its own "clipId" when the list has it, else the last
    stored clip that holds its start, else the last implicit one; empty when none. */
juce::String resolveNoteClipId (const juce::ValueTree& note, const MidiClipList& clips);

bool noteBelongsToMidiClip (const juce::ValueTree& note,
                            const juce::String& clipId,
                            const MidiClipList& clips);

/** The track's "MIDI_CLIPS", appended through the undo manager when missing; invalid for an
    invalid or audio track. */
juce::ValueTree getOrCreateMidiClipsNode (juce::ValueTree track, juce::UndoManager* undoManager);

/** The track's trimmed name (or "Track " + trackIndex + 1 when blank), a space and the block number
    (at least 1). */
juce::String makeImplicitMidiClipName (const juce::ValueTree& track, int trackIndex, int blockNumber);

/** 32 lower-case hexadecimal digits of a random version-4 UUID: the id of a new clip or effect unit. */
juce::String makeRandomHexId();
} // namespace Project
