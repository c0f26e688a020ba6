/*
 * Turns a change of a track's instrument into one undo step by comparing snapshots taken before
 * and after it. The outermost InstrumentChangeStep captures the first snapshot when it is
 * constructed; its destructor has recordInstrumentChange take the second and, if the two differ,
 * hand an InstrumentChangeAction to the undo manager. Undo and redo write a snapshot back through
 * applyInstrumentState. Those writes pass no undo manager, because the action itself is the
 * record.
 */
#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/SynthMacros.h"
#include "util/ThreadChecks.h"

#include <utility>

namespace Project
{
namespace
{
// Type of the detached snapshot: the listed track properties, plus copies of the MPC_PADS child
// and the INSTRUMENT entry where they exist.
const juce::Identifier instrumentStateType { "INSTRUMENT_STATE" };

// What a track plays, the name a kit gives it and the channel its pads play from (a kit moves a
// track off the drum channel). Its mix (volume, pan, mute, solo, sends) is not among them: an
// instrument change never touches it.
const std::vector<juce::Identifier>& instrumentProperties()
{
    // Built once, on first use. Capture and restore both walk this list, so a property added here
    // is covered by both, and one left out survives an undo unchanged.
    static const std::vector<juce::Identifier> properties = []
    {
        std::vector<juce::Identifier> list { IDs::name,               IDs::instrumentId,       IDs::path,          IDs::mpcKitName,
                                             IDs::mpcKitPath,         IDs::pluginStateBase64, IDs::pluginFormat,
                                             IDs::synthUserPresetId,  IDs::synthDeepParamsJson, IDs::synthMacroSource,
                                             IDs::synthMacroAiBaseline, IDs::midiChannel };

        for (const auto& macro : synthMacroIds())
            list.push_back (macro);

        return list;
    }();

    return properties;
}

juce::ValueTree findInstrumentEntry (const juce::ValueTree& root, int trackIndex)
{
    for (const auto& entry : root.getChildWithName (IDs::INSTRUMENTS))
        if (entry.hasType (IDs::INSTRUMENT) && entry.hasProperty (IDs::index)
            && (int) entry.getProperty (IDs::index) == trackIndex)
            return entry;

    return {};
}

/** Puts the child of `type` in `snapshot` in place of the one the parent holds, without undo. */
void replaceChild (juce::ValueTree parent, const juce::ValueTree& held, const juce::ValueTree& wanted)
{
    // Equal content keeps the node already in place, so listeners see no needless removal and
    // insertion.
    if (held.isValid() && wanted.isValid() && held.isEquivalentTo (wanted))
        return;

    if (held.isValid())
        parent.removeChild (held, nullptr);

    // A node can have only one parent, and the snapshot must stay whole for the next undo or redo,
    // so a copy goes in.
    if (wanted.isValid())
        parent.appendChild (wanted.createCopy(), nullptr);
}

void applyInstrumentState (juce::ValueTree& root, juce::ValueTree track, const juce::ValueTree& state)
{
    for (const auto& property : instrumentProperties())
    {
        // A property absent from the snapshot was absent from the track, so it has to be removed,
        // not skipped. If a change added mpcKitPath, undoing it takes mpcKitPath away again.
        if (state.hasProperty (property))
            track.setProperty (property, state.getProperty (property), nullptr);
        else if (track.hasProperty (property))
            track.removeProperty (property, nullptr);
    }

    replaceChild (track, track.getChildWithName (IDs::MPC_PADS), state.getChildWithName (IDs::MPC_PADS));

    const int trackIndex = track.getProperty (IDs::index, -1);
    const auto wantedEntry = state.getChildWithName (IDs::INSTRUMENT);
    const auto heldEntry = findInstrumentEntry (root, trackIndex);

    if (wantedEntry.isValid() || heldEntry.isValid())
    {
        // Copying an invalid tree gives an invalid tree; replaceChild then only removes the held
        // entry. A valid copy is renumbered without touching the snapshot: captured at index 3, it
        // is written back as 2 if the track now sits at 2.
        auto entry = wantedEntry.createCopy();

        // The entry follows the track's number of now, which a move or delete may have changed.
        if (entry.isValid())
            entry.setProperty (IDs::index, trackIndex, nullptr);

        replaceChild (root.getOrCreateChildWithName (IDs::INSTRUMENTS, nullptr), heldEntry, entry);
    }
}

/** One instrument change: the track's node (which a move keeps) with what it played before and after. */
class InstrumentChangeAction : public juce::UndoableAction
{
public:
    InstrumentChangeAction (ProjectState& owner, juce::ValueTree trackNode, juce::ValueTree stateBefore,
                            juce::ValueTree stateAfter)
        : project (owner), track (std::move (trackNode)), before (std::move (stateBefore)), after (std::move (stateAfter))
    {
    }

    bool perform() override
    {
        // The first perform records a change already made and heard.
        if (std::exchange (firstPerform, false))
            return true;

        // Reached only on redo, after an undo has put the earlier state back.
        return put (after);
    }

    bool undo() override { return put (before); }

private:
    bool put (const juce::ValueTree& state)
    {
        // A track node with no parent has left the mixer, so there is nothing to restore into.
        // Reporting failure makes juce::UndoManager clear its history.
        if (! track.getParent().isValid())
            return false;

        applyInstrumentState (project.getTree(), track, state);

        // Called after the tree is complete, with the track's present index, so the receiver can
        // read the restored instrument from the project.
        if (project.onInstrumentRestored != nullptr)
            project.onInstrumentRestored ((int) track.getProperty (IDs::index, -1));

        return true;
    }

    ProjectState& project;
    // The track is a handle to the shared node, not a copy, which is how the action still finds it
    // after its index changes.
    juce::ValueTree track, before, after;
    bool firstPerform = true;
};
} // namespace

juce::ValueTree ProjectState::captureTrackInstrument (int trackIndex) const
{
    // An unknown track yields an empty but valid snapshot.
    juce::ValueTree state (instrumentStateType);
    const auto track = getTrack (trackIndex);

    if (! track.isValid())
        return state;

    for (const auto& property : instrumentProperties())
        if (track.hasProperty (property))
            state.setProperty (property, track.getProperty (property), nullptr);

    if (const auto pads = track.getChildWithName (IDs::MPC_PADS); pads.isValid())
        state.appendChild (pads.createCopy(), nullptr);

    if (const auto entry = findInstrumentEntry (tree, trackIndex); entry.isValid())
        state.appendChild (entry.createCopy(), nullptr);

    return state;
}

bool ProjectState::recordInstrumentChange (int trackIndex, const juce::ValueTree& before, const juce::String& stepName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = getTrack (trackIndex);

    if (! track.isValid() || ! before.isValid())
        return false;

    // Reads the tree as it is now, so the change must be finished before this is called.
    auto after = captureTrackInstrument (trackIndex);

    // Choosing the same instrument again leaves no empty step in the history.
    if (after.isEquivalentTo (before))
        return false;

    undoManager.beginNewTransaction (stepName);
    // The undo manager takes ownership of the action and calls perform at once, which leaves the
    // tree alone this first time.
    return undoManager.perform (new InstrumentChangeAction (*this, track, before, std::move (after)));
}

//==============================================================================
ProjectState::InstrumentChangeStep::InstrumentChangeStep (ProjectState& owner, int track, const juce::String& stepName)
    : project (owner), trackIndex (track), outermost (owner.instrumentStepDepth++ == 0), name (stepName)
{
    // Only the step that found the depth at 0 takes a snapshot. One opened inside it finds 1 and
    // records nothing, so nested changes merge into the outer step.
    if (outermost)
        before = project.captureTrackInstrument (trackIndex);
}

ProjectState::InstrumentChangeStep::~InstrumentChangeStep()
{
    // Lowered for inner and outer steps alike, so the count returns to 0 and the next step can be
    // outermost again.
    --project.instrumentStepDepth;

    if (outermost)
        project.recordInstrumentChange (trackIndex, before, name);
}
} // namespace Project
