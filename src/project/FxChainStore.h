#pragma once

/*  The project's effect chains, kept in the tree's "FX_CHAINS" node and exchanged as effect-chain
    JSON, keyed "master", "drums", "bass", "melodic", "track_" + index and "audio_track_" + id.

    What it owns: the FX_CHAINS node's content: each chain's units, their order, and their
    parameters. Editing a chain or one parameter is a "Update FX Chain" undo step (or part of the
    open step of the gesture that changes it); an unchanged chain records nothing.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;

class FxChainStore
{
public:
    explicit FxChainStore (ProjectState& owner) : project (owner) {}

    juce::String fxBusToJson (const juce::String& busKey) const;
    /** Replaces the chain as one "Update FX Chain" step (or, without newStep, in the open step of
        the gesture that changes it); an unchanged chain records nothing. The same units in the
        same order keep their nodes and change in place. */
    void setFxChainFromJson (const juce::String& busKey, const juce::String& chainJson, bool newStep = true);
    /** One parameter of a stored unit, in the open undo step or (newStep) in a new "Update FX
        Chain" step; false for an unknown chain or unit and a non-finite value. */
    bool setFxUnitParameter (const juce::String& busKey, const juce::String& unitId, const juce::String& parameterId,
                             float value, bool newStep);
    /** The audio track's chain when it has units, else the MIDI track's chain. */
    juce::String getTrackFxChainJson (int audioTrackId, int trackIndex) const;
    juce::String fxChainsToJson() const;
    juce::ValueTree getOrCreateFxChains();
    juce::String getTrackIndexFxChainJson (int trackIndex) const;
    /** Before a new song's tracks replace the MIDI tracks: their chains, keyed by position, go with
        them, and a kept audio track's chain moves to its own id, as its position will change.
        Outside the undo history, like the import that follows. */
    void releaseTrackChainsForNewSong();

private:
    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxChainStore)
};
} // namespace Project
