/*
 * Deletes one track and closes the gap its index leaves, as a single undo step. Notes, MIDI
 * events, effect chains, instrument entries and takes refer to a track by its number, so once the
 * refusals are past, deleteTrack drops or lowers those references along with the mixer's own
 * indices. The tree changes go through the undo manager as property and child edits; the take map
 * is no ValueTree, so it gets an undoable action of its own.
 */
#include "project/Tracks.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

namespace Project
{
namespace
{
// Moves the takes of the tracks above a deleted one down by one index, and back on undo, as part of
// the delete's undo step. Only the keys move, so take switches and ratings made after the delete
// survive an undo.
class RekeyTakesAction : public juce::UndoableAction
{
public:
    RekeyTakesAction (TakeMap& map, int deletedIndex)
        : takeMap (map)
        , deletedTrack (deletedIndex)
    {
    }

    bool perform() override
    {
        // The deleted track's entry leaves the map first: emplace does not overwrite, so with
        // track 2 deleted the takes of track 3 could not go to key 2 while it was taken. Redo runs
        // perform again, which fills hadTakes and removedTakes afresh.
        const auto found = takeMap.find (deletedTrack);
        hadTakes = found != takeMap.end();

        if (hadTakes)
        {
            removedTakes = std::move (found->second);
            takeMap.erase (found);
        }

        TakeMap moved;

        for (auto& [index, takes] : takeMap)
            moved.emplace (index > deletedTrack ? index - 1 : index, std::move (takes));

        takeMap = std::move (moved);
        return true;
    }

    bool undo() override
    {
        TakeMap moved;

        // Opens the gap again: with track 2 deleted, keys 1, 2 and 4 become 1, 3 and 5, which
        // leaves key 2 free for the removed takes.
        for (auto& [index, takes] : takeMap)
            moved.emplace (index >= deletedTrack ? index + 1 : index, std::move (takes));

        if (hadTakes)
            moved[deletedTrack] = std::move (removedTakes);

        takeMap = std::move (moved);
        return true;
    }

private:
    // Held by reference, so the map must outlive the undo steps that hold this action.
    TakeMap& takeMap;
    const int deletedTrack;
    bool hadTakes = false;
    TrackTakes removedTakes;
};

// Notes and MIDI events name their track by "c".
void renumberTrackReferences (juce::ValueTree parent,
                              const juce::Identifier& childType,
                              int deletedIndex,
                              bool removeOwn,
                              juce::UndoManager& undoManager)
{
    // Runs backwards because removing child i shifts only the children after it, which are already
    // done.
    for (int i = parent.getNumChildren(); --i >= 0;)
    {
        auto child = parent.getChild (i);

        if (!child.hasType (childType))
            continue;

        // A child without c counts as track 0, so it goes with a deleted track 0 when removeOwn is
        // set.
        const int c = child.getProperty (IDs::c, 0);

        if (removeOwn && c == deletedIndex)
            parent.removeChild (i, &undoManager);
        else if (c > deletedIndex)
            child.setProperty (IDs::c, c - 1, &undoManager);
    }
}

// A track's chain lives under "track_" + its index, so it has to follow the track's new number. A
// deleted audio track's own chain goes with it: its id is handed out again to the next audio track.
void rekeyTrackChains (juce::ValueTree chains,
                       int deletedIndex,
                       const juce::String& deletedAudioChain,
                       juce::UndoManager& undoManager)
{
    for (int i = chains.getNumChildren(); --i >= 0;)
    {
        auto bus = chains.getChild (i);

        if (!bus.hasType (IDs::FX_BUS))
            continue;

        const auto key = bus.getProperty (IDs::bus).toString();

        if (deletedAudioChain.isNotEmpty() && key == deletedAudioChain)
        {
            chains.removeChild (i, &undoManager);
            continue;
        }

        // Only digits may follow the prefix. The length check is needed because containsOnly
        // accepts an empty string, and getIntValue would then read a bare "track_" as track 0.
        if (!key.startsWith ("track_") || !key.substring (6).containsOnly ("0123456789") || key.length() == 6)
            continue;

        const int index = key.substring (6).getIntValue();

        // With track 2 deleted, "track_2" goes and the chain of "track_5" is filed under track 4.
        if (index == deletedIndex)
            chains.removeChild (i, &undoManager);
        else if (index > deletedIndex)
            bus.setProperty (IDs::bus, makeTrackId (index - 1), &undoManager);
    }
}

void rekeyInstruments (juce::ValueTree instruments, int deletedIndex, juce::UndoManager& undoManager)
{
    for (int i = instruments.getNumChildren(); --i >= 0;)
    {
        auto entry = instruments.getChild (i);

        if (!entry.hasType (IDs::INSTRUMENT) || !entry.hasProperty (IDs::index))
            continue;

        const int index = entry.getProperty (IDs::index);

        if (index == deletedIndex)
            instruments.removeChild (i, &undoManager);
        else if (index > deletedIndex)
            entry.setProperty (IDs::index, index - 1, &undoManager);
    }
}
} // namespace

bool Tracks::deleteTrack (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.getMixerNode();

    if (!mixer.isValid())
        return false;

    juce::ValueTree target;
    int trackCount = 0;

    // There is no early exit on a match, because the count needs all the tracks.
    for (const auto& child : mixer)
    {
        if (!child.hasType (IDs::TRACK))
            continue;

        ++trackCount;

        if ((int) child.getProperty (IDs::index, -1) == trackIndex)
            target = child;
    }

    // The last remaining track cannot be deleted. Refusing before the transaction begins leaves
    // the undo history untouched.
    if (!target.isValid() || trackCount < 2)
        return false;

    const bool audio = isAudioTrack (target);
    project.undoManager.beginNewTransaction (audio ? "Delete Audio Track" : "Delete Track");

    renumberTrackReferences (project.tree.getChildWithName (IDs::NOTES),
                             IDs::NOTE,
                             trackIndex,
                             !audio,
                             project.undoManager);
    renumberTrackReferences (project.tree.getChildWithName (IDs::MIDI_EVENTS),
                             IDs::MIDI_EVENT,
                             trackIndex,
                             !audio,
                             project.undoManager);

    // target is a counted reference, so the removed track can still be read below for its
    // audioTrackId.
    mixer.removeChild (target, &project.undoManager);

    for (auto child : mixer)
        if (child.hasType (IDs::TRACK) && (int) child.getProperty (IDs::index, -1) > trackIndex)
            child.setProperty (IDs::index, (int) child.getProperty (IDs::index) - 1, &project.undoManager);

    rekeyTrackChains (project.tree.getChildWithName (IDs::FX_CHAINS),
                      trackIndex,
                      audio ? makeAudioTrackId (target.getProperty (IDs::audioTrackId, -1)) : juce::String(),
                      project.undoManager);
    rekeyInstruments (project.tree.getChildWithName (IDs::INSTRUMENTS), trackIndex, project.undoManager);
    project.undoManager.perform (new RekeyTakesAction (project.getTakes().getMap(), trackIndex));
    return true;
}
} // namespace Project
