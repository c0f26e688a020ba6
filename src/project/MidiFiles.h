#pragma once

/*  The MIDI files made from the tree for the engine, an export or a take's audition: built fresh
    on every call and handed over by value, or read out in slices for a song too big for one
    message.

    What it owns: nothing but the reading. It writes nothing into the tree, and what it hands out
    (a MidiExportSource, a MidiSequenceRead) holds copies, so layOutMidiExport can finish the file
    on any thread.

    Threads: the message thread only; layOutMidiExport of what it read may run anywhere.
*/

#include "project/MidiExport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <vector>

namespace juce
{
class MidiFile;
}

namespace Project
{
class ProjectState;

/** MIDI track index to its 0-based output channel. */
using TrackChannelMap = std::map<int, int>;

/** The song's MIDI read out of the tree a slice of notes at a time, for a song too big to read in
    one message: what was read so far and the NOTES node it walks. */
struct MidiSequenceRead
{
    MidiExportSource source;
    juce::ValueTree notesNode;
    int next = 0;
    bool byTake = false;
    TrackChannelMap channels;
    std::map<int, std::vector<MidiExportNote>> noteGroups;
    std::map<int, bool> mutedClipTracks; // which tracks hold a muted clip, as asked so far
};

class MidiFiles
{
public:
    explicit MidiFiles (const ProjectState& owner) : project (owner) {}

    juce::MidiFile buildMidiSequences() const;
    juce::MidiFile buildSingleTrackMidiFile() const;
    /** What buildMidiSequences lays out, read out of the tree: layOutMidiExport gives the same
        file from it on any thread. */
    MidiExportSource readMidiSequences() const;
    MidiExportSource readSingleTrackMidi() const;
    /** readMidiSequences in slices: begin, read more notes until every one is read (true), finish.
        A change of the tree in between is one the engine follows with a load of its own, which
        outdates the read's hand-over (Playback's prepared-sequence ticket). */
    std::unique_ptr<MidiSequenceRead> beginMidiSequenceRead() const;
    bool readMoreMidiSequenceNotes (MidiSequenceRead& read, int count) const;
    MidiExportSource finishMidiSequenceRead (MidiSequenceRead& read) const;
    juce::MidiFile buildTakeMidiFile (int trackIndex, int takeNumber) const;
    TrackChannelMap buildTrackChannelMap() const;

private:
    std::unique_ptr<MidiSequenceRead> beginMidiSequenceRead (bool byTake) const;

    const ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFiles)
};
} // namespace Project
