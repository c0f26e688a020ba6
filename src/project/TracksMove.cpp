/*
 * Moves a track to the place of another and renumbers what refers to the tracks it passes, as one
 * undo step. moveTrack sorts the tracks by index, shifts one within that order and hands the same
 * sorted index values out again, so gaps in the numbering stay. The difference becomes a map from
 * old to new index, which the helpers apply to notes, MIDI events, chains, instruments and takes.
 * That map is a permutation, so no two tracks end up under one number.
 */
#include "project/Tracks.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

#include <algorithm>
#include <map>

namespace Project
{
namespace
{
using IndexMap = std::map<int, int>; // old track index to new

// Re-keys the take map by the move's numbering, and back on undo, inside the move's undo step. Only
// the keys move, so take switches and ratings made after the move survive an undo.
class RekeyMovedTakesAction : public juce::UndoableAction
{
public:
    RekeyMovedTakesAction (TakeMap& map, IndexMap forwardMap)
        : takeMap (map)
        , forward (std::move (forwardMap))
    {
        // Inverting works only while no two old indices share a new one. Moving track 0 to 2 maps
        // 0 to 2, 1 to 0 and 2 to 1; backward then maps 2 to 0, 0 to 1 and 1 to 2.
        for (const auto& [from, to] : forward)
            backward[to] = from;
    }

    bool perform() override { return rekey (forward); }
    bool undo() override { return rekey (backward); }

private:
    bool rekey (const IndexMap& mapping)
    {
        // Fills a new map, since changing keys one by one in place would run into keys not yet
        // moved. Keys the mapping does not name stay as they are.
        TakeMap moved;

        for (auto& [index, takes] : takeMap)
        {
            const auto found = mapping.find (index);
            moved.emplace (found != mapping.end() ? found->second : index, std::move (takes));
        }

        takeMap = std::move (moved);
        return true;
    }

    TakeMap& takeMap;
    IndexMap forward, backward;
};

void renumberReferences (juce::ValueTree parent, const juce::Identifier& childType, const IndexMap& mapping,
                         juce::UndoManager& undoManager)
{
    // Each child is looked up once by its old number, so 0 to 2 and 2 to 1 do not chain into 0 to
    // 1.
    for (auto child : parent)
    {
        if (! child.hasType (childType) || ! child.hasProperty (IDs::c))
            continue;

        if (const auto found = mapping.find ((int) child.getProperty (IDs::c)); found != mapping.end())
            child.setProperty (IDs::c, found->second, &undoManager);
    }
}

void rekeyChains (juce::ValueTree chains, const IndexMap& mapping, juce::UndoManager& undoManager)
{
    for (auto bus : chains)
    {
        const auto key = bus.getProperty (IDs::bus).toString();

        // A bare "track_" would pass containsOnly and read as track 0, hence the length check.
        if (! bus.hasType (IDs::FX_BUS) || ! key.startsWith ("track_") || key.length() == 6
            || ! key.substring (6).containsOnly ("0123456789"))
            continue;

        if (const auto found = mapping.find (key.substring (6).getIntValue()); found != mapping.end())
            bus.setProperty (IDs::bus, makeTrackId (found->second), &undoManager);
    }
}

void rekeyInstrumentEntries (juce::ValueTree instruments, const IndexMap& mapping, juce::UndoManager& undoManager)
{
    for (auto entry : instruments)
    {
        if (! entry.hasType (IDs::INSTRUMENT) || ! entry.hasProperty (IDs::index))
            continue;

        if (const auto found = mapping.find ((int) entry.getProperty (IDs::index)); found != mapping.end())
            entry.setProperty (IDs::index, found->second, &undoManager);
    }
}
} // namespace

bool Tracks::moveTrack (int fromIndex, int toIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto mixer = project.getMixerNode();

    if (! mixer.isValid() || fromIndex == toIndex)
        return false;

    std::vector<juce::ValueTree> ordered;

    for (const auto& child : mixer)
        if (child.hasType (IDs::TRACK))
            ordered.push_back (child);

    // A track without an index sorts first as -1; two such tracks count as duplicates below and
    // the move is refused.
    std::stable_sort (ordered.begin(), ordered.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b) {
        return (int) a.getProperty (IDs::index, -1) < (int) b.getProperty (IDs::index, -1);
    });

    std::vector<int> indices;
    for (const auto& track : ordered)
        indices.push_back (track.getProperty (IDs::index, -1));

    // Two tracks sharing a number could not be told apart by their notes and chains.
    if (std::adjacent_find (indices.begin(), indices.end()) != indices.end())
        return false;

    // Both arguments are index values, not positions: with indices 0, 2 and 5, index 5 is at
    // position 2.
    const auto fromPos = std::find (indices.begin(), indices.end(), fromIndex);
    const auto toPos = std::find (indices.begin(), indices.end(), toIndex);

    if (fromPos == indices.end() || toPos == indices.end())
        return false;

    auto reordered = ordered;
    const auto from = (size_t) std::distance (indices.begin(), fromPos);
    const auto to = (size_t) std::distance (indices.begin(), toPos);
    auto moving = reordered[from];
    // Erasing first makes "to" the final position in either direction: from 0, 1, 2, 3, moving 0
    // to 2 gives 1, 2, 0, 3, and moving 3 to 1 gives 0, 3, 1, 2.
    reordered.erase (reordered.begin() + (long) from);
    reordered.insert (reordered.begin() + (long) to, moving);

    IndexMap mapping;
    for (size_t position = 0; position < reordered.size(); ++position)
    {
        // Tracks outside the moved stretch keep their index and stay out of the map, so nothing is
        // written for them.
        const int oldIndex = reordered[position].getProperty (IDs::index);
        if (oldIndex != indices[position])
            mapping[oldIndex] = indices[position];
    }

    // A MIDI track without a stored channel plays on one picked by its place in the order; it keeps
    // the channel it had, so its instrument stays with it.
    const auto channels = project.getMidiFiles().buildTrackChannelMap();

    project.undoManager.beginNewTransaction ("Move Track");

    for (auto& track : reordered)
    {
        const int oldIndex = track.getProperty (IDs::index);
        const auto found = mapping.find (oldIndex);

        if (found == mapping.end())
            continue;

        // The channel map was built before the move, hence the lookup by oldIndex.
        if (! isAudioTrack (track) && ! track.hasProperty (IDs::midiChannel))
            if (const auto channel = channels.find (oldIndex); channel != channels.end())
                track.setProperty (IDs::midiChannel, channel->second, &project.undoManager);

        // A default "Track N" name follows the track's new place, as the header names it.
        if (track.getProperty (IDs::name).toString() == "Track " + juce::String (oldIndex + 1))
            track.setProperty (IDs::name, "Track " + juce::String (found->second + 1), &project.undoManager);

        track.setProperty (IDs::index, found->second, &project.undoManager);
    }

    renumberReferences (project.tree.getChildWithName (IDs::NOTES), IDs::NOTE, mapping, project.undoManager);
    renumberReferences (project.tree.getChildWithName (IDs::MIDI_EVENTS), IDs::MIDI_EVENT, mapping,
                        project.undoManager);
    rekeyChains (project.tree.getChildWithName (IDs::FX_CHAINS), mapping, project.undoManager);
    rekeyInstrumentEntries (project.tree.getChildWithName (IDs::INSTRUMENTS), mapping, project.undoManager);
    // The undo manager owns the action, which keeps its own copy of the mapping for later undo and
    // redo.
    project.undoManager.perform (new RekeyMovedTakesAction (project.getTakes().getMap(), mapping));
    return true;
}
} // namespace Project
