#pragma once

/*  The project's notes and the MIDI tracks' clips: adding, moving, resizing and deleting notes,
    the clips a track's notes make (its stored clips, then the implicit four-bar ones), read whole
    or a slice of notes at a time, and the clip edits.

    What it owns: the edits of the tree's "NOTES" node and of the MIDI tracks' "MIDI_CLIPS" nodes,
    and whether the notes are still those the last MIDI import gave. The note primitives open no
    transaction, since callers open one per gesture; each clip edit is one named undo step, and a
    refused edit records nothing.

    Threads: the message thread only.
*/

#include "project/MidiClipRead.h"
#include "project/MidiClips.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace Project
{
class ProjectState;

class MidiNotes
{
public:
    explicit MidiNotes (ProjectState& owner) : project (owner) {}

    void addNote (int noteNumber, double startBeats, double lengthBeats, int velocity, int trackIndex);
    void moveNote (juce::ValueTree note, double newStart, int newNoteNumber);
    void resizeNote (juce::ValueTree note, double newLength);
    void deleteNotes (const juce::Array<juce::ValueTree>& notes);

    /** The track's stored clips in child order, then its implicit clips by start; built afresh. */
    MidiClipList getMidiClips (int trackIndex) const;
    /** The same, from notes known to hold all of the track's (in their tree order), instead of
        every note of the project. */
    MidiClipList getMidiClips (int trackIndex, const std::vector<juce::ValueTree>& candidateNotes) const;
    /** getMidiClips read a slice of notes at a time, for a track whose notes are too many for one
        message. */
    MidiClipRead beginMidiClipRead (int trackIndex) const;
    juce::ValueTree findMidiClip (int trackIndex, const juce::String& clipId) const;
    /** Playback and export ask this once per note; false at once when no clip of the track is muted. */
    bool isBeatInMutedMidiClip (int trackIndex, double beat, const juce::String& noteClipId) const;

    bool deleteMidiClip (int trackIndex, const juce::String& clipId);
    bool renameMidiClip (int trackIndex, const juce::String& clipId, const juce::String& newName);
    bool setMidiClipMuted (int trackIndex, const juce::String& clipId, bool muted);
    /** The id of the new right-hand clip, empty when refused. */
    juce::String splitMidiClip (int trackIndex, const juce::String& clipId, double splitBeat);
    /** The id of the new clip, empty when refused. */
    juce::String duplicateMidiClip (int trackIndex, const juce::String& clipId);
    bool moveMidiClip (int trackIndex, const juce::String& clipId, double deltaBeats);
    /** Stores every implicit clip of the track when clipId names one of them; no transaction. */
    bool ensureMidiClipNode (int trackIndex, const juce::String& clipId, juce::UndoManager* undo);

    /** True while the notes are still those the last import of this file gave, unedited. */
    bool holdsUneditedMidiImport (const juce::File& file) const
    {
        return !editedSinceImport && file == lastImportedFile;
    }

private:
    friend class ProjectState; // its tree listener, loads and imports mark the notes

    void markEdited() noexcept { editedSinceImport = true; }
    void markImported (const juce::File& file)
    {
        lastImportedFile = file;
        editedSinceImport = false;
    }

    template <typename Notes>
    MidiClipList collectMidiClips (int trackIndex, const Notes& notes) const;

    ProjectState& project;
    juce::File lastImportedFile;
    bool editedSinceImport = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiNotes)
};
} // namespace Project
