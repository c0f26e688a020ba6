/*
 * Captures what a track plays as a detached node and puts such a node back on undo or redo. An
 * InstrumentChangeStep captures the state when it opens and, on destruction, has
 * recordInstrumentChange compare it with a second capture and hand both to an undoable action. The
 * writes in between go to the tree without undo, so that action is the only way back. Capture and
 * restore share one property list and must keep covering the same data.
 */
#include "project/TrackInstruments.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/SynthMacros.h"
#include "util/ThreadChecks.h"

#include <utility>

namespace Project
{
namespace
{
const juce::Identifier instrumentStateType { "INSTRUMENT_STATE" };

// What a track plays, the name a kit gives it and the channel its pads play from (a kit moves a
// track off the drum channel). Its mix (volume, pan, mute, solo, sends) is not among them: an
// instrument change never touches it.
const std::vector<juce::Identifier>& instrumentProperties()
{
    // Built once, on the first call, because the macro ids are joined on at run time. Capture and
    // restore both walk this list, so a property missing from it is neither saved nor put back.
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
    // Entries without an index are passed over: an absent value converts to 0 and would be taken
    // for the entry of track 0.
    for (const auto& entry : root.getChildWithName (IDs::INSTRUMENTS))
        if (entry.hasType (IDs::INSTRUMENT) && entry.hasProperty (IDs::index)
            && (int) entry.getProperty (IDs::index) == trackIndex)
            return entry;

    return {};
}

/** Puts the child of `type` in `snapshot` in place of the one the parent holds, without undo. */
void replaceChild (juce::ValueTree parent, const juce::ValueTree& held, const juce::ValueTree& wanted)
{
    // Equal content is left in place, so listeners hear of no removal and addition when nothing
    // differs.
    if (held.isValid() && wanted.isValid() && held.isEquivalentTo (wanted))
        return;

    if (held.isValid())
        parent.removeChild (held, nullptr);

    // A copy goes in because a node can have only one parent, and the snapshot must stay whole for
    // the next undo or redo. The new child lands at the end of the parent, not at the old one's
    // position.
    if (wanted.isValid())
        parent.appendChild (wanted.createCopy(), nullptr);
}

// Makes the track match the state in both directions: a listed property the state lacks is
// removed, not left alone. If a kit gave the track mpcKitPath after the capture, undo takes it
// away again. All writes skip the undo manager, since this runs inside an undo action.
void applyInstrumentState (juce::ValueTree& root, juce::ValueTree track, const juce::ValueTree& state)
{
    for (const auto& property : instrumentProperties())
    {
        if (state.hasProperty (property))
            track.setProperty (property, state.getProperty (property), nullptr);
        else if (track.hasProperty (property))
            track.removeProperty (property, nullptr);
    }

    replaceChild (track, track.getChildWithName (IDs::MPC_PADS), state.getChildWithName (IDs::MPC_PADS));

    const int trackIndex = track.getProperty (IDs::index, -1);
    const auto wantedEntry = state.getChildWithName (IDs::INSTRUMENT);
    const auto heldEntry = findInstrumentEntry (root, trackIndex);

    // With no entry on either side nothing is done, which also avoids creating an empty
    // INSTRUMENTS node. With only a held entry, the copy below is invalid and replaceChild just
    // removes the held one.
    if (wantedEntry.isValid() || heldEntry.isValid())
    {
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
    InstrumentChangeAction (ProjectState& owner, TrackInstruments& instrumentsPart, juce::ValueTree trackNode,
                            juce::ValueTree stateBefore, juce::ValueTree stateAfter)
        : project (owner), instruments (instrumentsPart), track (std::move (trackNode)), before (std::move (stateBefore)), after (std::move (stateAfter))
    {
    }

    // UndoManager calls this once when the action is handed over and again at each redo. Only the
    // later calls write anything.
    bool perform() override
    {
        // The first perform records a change already made and heard.
        if (std::exchange (firstPerform, false))
            return true;

        return put (after);
    }

    bool undo() override { return put (before); }

private:
    bool put (const juce::ValueTree& state)
    {
        // A track without a parent has been taken out of the mixer. Returning false reports the
        // failure to the UndoManager, which then drops its history.
        if (! track.getParent().isValid())
            return false;

        applyInstrumentState (project.getTree(), track, state);

        // Called after the tree is complete, so the callback can read the restored instrument from
        // it. It gets the track's present number, not the one at recording time.
        if (instruments.onInstrumentRestored != nullptr)
            instruments.onInstrumentRestored ((int) track.getProperty (IDs::index, -1));

        return true;
    }

    // Held by reference while the action sits in the undo history, so both objects must outlive
    // that history's use.
    ProjectState& project;
    TrackInstruments& instruments;
    // The track member refers to the live node and is not a copy, so it stays right when the track
    // is renumbered; before and after are detached snapshots.
    juce::ValueTree track, before, after;
    bool firstPerform = true;
};
} // namespace

juce::ValueTree TrackInstruments::getInstrumentsNode()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Creating the node is undoable and joins the current transaction; an existing node is
    // returned untouched.
    auto instruments = project.tree.getOrCreateChildWithName (IDs::INSTRUMENTS, &project.undoManager);

    return instruments;
}

void TrackInstruments::changeInstrument (int trackIndex, const juce::String& name, const juce::String& path)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto instruments = project.tree.getChildWithName (IDs::INSTRUMENTS);

    // The entry is made when missing, but its INSTRUMENTS parent is not: without that node the
    // call changes nothing.
    if (! instruments.isValid())
        return;

    juce::ValueTree entry;

    for (const auto& child : instruments)
    {
        if (child.hasType (IDs::INSTRUMENT) && child.hasProperty (IDs::index)
            && (int) child.getProperty (IDs::index) == trackIndex)
        {
            entry = child;
            break;
        }
    }

    if (! entry.isValid())
    {
        entry = juce::ValueTree (IDs::INSTRUMENT);
        // The number is set before the entry is attached, so a tree listener never sees an entry
        // that belongs to no track.
        entry.setProperty (IDs::index, trackIndex, nullptr);
        instruments.appendChild (entry, nullptr);
    }

    // No step of its own: a result writes it as part of the song, and a user's choice records
    // the whole change as one step around it.
    entry.setProperty (IDs::name, name, nullptr);
    entry.setProperty (IDs::path, path, nullptr);
}

void TrackInstruments::setTrackPluginState (int trackIndex, const juce::String& stateBase64, const juce::String& format)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Has to come before getOrCreateTrack, which would otherwise add a track numbered below zero.
    if (trackIndex < 0)
        return;

    auto track = project.getTracks().getOrCreateTrack (trackIndex);

    if (! track.isValid())
        return;

    // Spaces around the format are dropped and a blank one becomes VST3: " AU " is stored as "AU",
    // "  " as "VST3".
    const auto trimmedFormat = format.trim();
    track.setProperty (IDs::pluginStateBase64, stateBase64, nullptr);
    track.setProperty (IDs::pluginFormat, trimmedFormat.isNotEmpty() ? trimmedFormat : juce::String ("VST3"), nullptr);
}

juce::String TrackInstruments::getTrackPluginState (int trackIndex) const
{
    return project.getTracks().getTrack (trackIndex).getProperty (IDs::pluginStateBase64).toString();
}

void TrackInstruments::clearTrackPluginState (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid())
        return;

    track.removeProperty (IDs::pluginStateBase64, nullptr);
    track.removeProperty (IDs::pluginFormat, nullptr);
}

// Properties the track lacks are left out of the state, which is how a restore knows to remove
// them. A missing track yields an empty but valid node.
juce::ValueTree TrackInstruments::captureTrackInstrument (int trackIndex) const
{
    juce::ValueTree state (instrumentStateType);
    const auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid())
        return state;

    for (const auto& property : instrumentProperties())
        if (track.hasProperty (property))
            state.setProperty (property, track.getProperty (property), nullptr);

    // Pads and entry are copied so that later edits to the live tree cannot alter the snapshot.
    if (const auto pads = track.getChildWithName (IDs::MPC_PADS); pads.isValid())
        state.appendChild (pads.createCopy(), nullptr);

    if (const auto entry = findInstrumentEntry (project.tree, trackIndex); entry.isValid())
        state.appendChild (entry.createCopy(), nullptr);

    return state;
}

bool TrackInstruments::recordInstrumentChange (int trackIndex, const juce::ValueTree& before, const juce::String& stepName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid() || ! before.isValid())
        return false;

    // The change is already in the tree by now, so this second capture is its result. Equal
    // captures leave the undo history as it was.
    auto after = captureTrackInstrument (trackIndex);

    if (after.isEquivalentTo (before))
        return false;

    // A fresh transaction keeps the change apart from earlier edits. The UndoManager takes
    // ownership of the new action, whose first perform leaves the tree alone.
    project.undoManager.beginNewTransaction (stepName);
    return project.undoManager.perform (new InstrumentChangeAction (project, *this, track, before, std::move (after)));
}

//==============================================================================
InstrumentChangeStep::InstrumentChangeStep (TrackInstruments& owner, int track, const juce::String& stepName)
    : instruments (owner), trackIndex (track), outermost (owner.stepDepth++ == 0), name (stepName)
{
    // Only the step that found the depth at 0 captures. With two nested steps the outer sees 0 and
    // the inner sees 1, so the inner neither captures nor records.
    if (outermost)
        before = instruments.captureTrackInstrument (trackIndex);
}

InstrumentChangeStep::~InstrumentChangeStep()
{
    // Each step lowers the depth it raised, recording or not; otherwise no later step would find 0
    // again.
    --instruments.stepDepth;

    if (outermost)
        instruments.recordInstrumentChange (trackIndex, before, name);
}
} // namespace Project
