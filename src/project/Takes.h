#pragma once

/*  The takes of the project's MIDI tracks: the note sets a generation or an import gave a track
    besides the one it plays, their ratings, and which one is active.

    What it owns: the take map. The tree's "TAKES" node is the map's copy for the file: written
    from the map before a save (syncTakeMapToTree) and read back into it after a load
    (rebuildTakeMap). Switching a take and the take comp change the track's notes in the tree as
    one named undo step each; the owner's track deletes and moves keep the map's keys in step.

    Threads: the message thread only.
*/

#include "project/TakeRecords.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace Project
{
class ProjectState;

class Takes
{
public:
    explicit Takes (ProjectState& owner) : project (owner) {}

    void rebuildTakeMap();
    void syncTakeMapToTree();
    bool hasMultipleTakes (int trackIndex) const;
    bool anyTrackHasTakes() const;
    int getTakeCount (int trackIndex) const;
    int getActiveTakeNumber (int trackIndex) const;
    juce::String getTakeBaseName (int trackIndex) const;
    juce::String getTakeId (int trackIndex, int takeNumber) const;
    std::vector<int> getTakeRatings (int trackIndex) const;
    int getFavouredTakeNumber (int trackIndex) const;
    void setTakeRating (int trackIndex, int takeNumber, int rating);
    bool switchTrackTake (int trackIndex, int takeNumber);
    /** Gives a track the takes a generation made for it (take 1 first), with take 1 active; no undo
        step, as for a loaded song. False, changing nothing, for a track that is not a MIDI track or
        fewer than two takes. */
    bool setGeneratedTakes (int trackIndex, const juce::String& baseName, std::vector<TakeEntry> takes);
    /** The takes description the take lanes show, as one-line JSON. */
    juce::String buildTakesPayload() const;
    /** The track a take file name or take label belongs to, or -1. */
    int findTrackIndexForTakeFile (const juce::String& name) const;
    juce::ValueTree snapshotTrackNotes (int trackIndex) const;
    /** The outcome is left in the project's statusText. */
    bool applyTakeComp (int trackIndex, const juce::File& takeMidiFile);
    void revertTakeComp (int trackIndex, const juce::ValueTree& snapshot);

    TakeMap& getMap() noexcept { return takeMap; }
    const TakeMap& getMap() const noexcept { return takeMap; }

private:
    ProjectState& project;
    TakeMap takeMap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Takes)
};
} // namespace Project
