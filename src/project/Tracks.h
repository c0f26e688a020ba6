#pragma once

/*  The project's tracks as the tree keeps them: the "TRACK" nodes under "MIXER", each numbered by
    its place in the order, a MIDI track's channel, an audio track's id and the defaults a new or
    loaded track is given.

    What it owns: the lookups of a track by its number, adding a MIDI or audio track, deleting,
    moving and renaming one. A delete or a move renumbers, in the same undo step, everything that
    names a track by its number: notes, MIDI events, chains, instrument entries and takes. The
    "MIXER" node itself stays with the project, and a track's mix with MixerSettings.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;

class Tracks
{
public:
    explicit Tracks (ProjectState& owner) : project (owner) {}

    juce::ValueTree getTrack (int index) const;
    juce::ValueTree getOrCreateTrack (int index);
    /** The MIDI track at the index, or an invalid node for none or an audio track. */
    juce::ValueTree getExistingMidiTrack (int trackIndex) const;
    bool isAudioTrackIndex (int index) const;
    int getAudioTrackId (int index) const;
    int nextAudioTrackId() const;
    int findFreeMidiChannel() const;
    void applyTrackDefaults (juce::ValueTree& track);

    juce::ValueTree
    addMidiTrack (const juce::String& name, const juce::String& instrumentId, bool openTransaction);
    juce::ValueTree addAudioTrack (const juce::String& name, bool stereoInput);
    /** Deletes a MIDI or audio track and closes the gap in the numbering, as one undo step. */
    bool deleteTrack (int trackIndex);
    /** Moves a track to another place in the order as one "Move Track" step: the tracks between shift
        by one, and notes, events, chains, instrument entries and takes follow their tracks' new
        numbers. False, with nothing changed, for an index not held or equal indices. */
    bool moveTrack (int fromIndex, int toIndex);
    /** Renames a track as one "Rename Track" step; false, with nothing changed, for a track that
        does not exist or a name it already has. */
    bool renameTrack (int trackIndex, const juce::String& name);

private:
    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tracks)
};
} // namespace Project
