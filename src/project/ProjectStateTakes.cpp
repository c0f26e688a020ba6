/*
 * Moves the takes of each track between the project tree and takeMap, the in-memory form.
 * rebuildTakeMap reads the TAKES node into the map through readTakeItem, repairing missing or odd
 * values on the way, and syncTakeMapToTree replaces that node with one built from the map through
 * makeTakeItem. The two directions share their property names, so a property added to one needs
 * its counterpart in the other. The tree is written without an undo manager.
 */
#include "project/ProjectState.h"

#include "project/Identifiers.h"

namespace Project
{
namespace
{
TakeEntry readTakeItem (const juce::ValueTree& item)
{
    TakeEntry take;
    // Take numbers start at 1, so a stored 0 or -3 becomes 1. The number is settled first because
    // a missing id is made from it.
    take.takeNumber = juce::jmax (1, (int) item.getProperty (IDs::takeNumber, 1));
    take.takeId = item.getProperty (IDs::takeId).toString();

    if (take.takeId.isEmpty())
        take.takeId = makeTakeId (take.takeNumber);

    take.originalTrackName = item.getProperty (IDs::originalTrackName).toString();
    take.midiSourceTrackIndex = item.getProperty (IDs::midiSourceTrackIndex, -1);
    take.midiChannel = item.getProperty (IDs::midiChannel, -1);
    take.midiProgram = item.getProperty (IDs::midiProgram, -1);

    const int rating = item.getProperty (IDs::takeRating, 0);
    // Reduces any stored rating to its sign: 5 becomes 1, -3 becomes -1, and 0 or a missing value
    // stays 0.
    take.takeRating = rating < 0 ? -1 : (rating > 0 ? 1 : 0);

    for (const auto& noteNode : item)
    {
        if (! noteNode.hasType (IDs::NOTE))
            continue;

        TakeNote note;
        note.noteNumber = noteNode.getProperty (IDs::n, 60);
        note.startBeats = noteNode.getProperty (IDs::s, 0.0);
        // A missing length reads as 0.25 beats, a negative one as 0.
        note.lengthBeats = juce::jmax (0.0, (double) noteNode.getProperty (IDs::l, 0.25));
        note.velocity = noteNode.getProperty (IDs::v, 100);
        take.notes.push_back (note);
    }

    return take;
}

juce::ValueTree makeTakeItem (const TakeEntry& take)
{
    juce::ValueTree item (IDs::TAKE_ITEM);
    item.setProperty (IDs::takeNumber, take.takeNumber, nullptr);
    item.setProperty (IDs::takeId, take.takeId, nullptr);
    item.setProperty (IDs::originalTrackName, take.originalTrackName, nullptr);
    item.setProperty (IDs::midiSourceTrackIndex, take.midiSourceTrackIndex, nullptr);
    item.setProperty (IDs::midiChannel, take.midiChannel, nullptr);
    item.setProperty (IDs::midiProgram, take.midiProgram, nullptr);
    item.setProperty (IDs::takeRating, take.takeRating, nullptr);

    for (const auto& note : take.notes)
    {
        juce::ValueTree noteNode (IDs::NOTE);
        noteNode.setProperty (IDs::n, note.noteNumber, nullptr);
        noteNode.setProperty (IDs::s, note.startBeats, nullptr);
        noteNode.setProperty (IDs::l, note.lengthBeats, nullptr);
        noteNode.setProperty (IDs::v, note.velocity, nullptr);
        item.appendChild (noteNode, nullptr);
    }

    return item;
}
} // namespace

void ProjectState::rebuildTakeMap()
{
    // Cleared first, so a track whose node has gone from the tree does not linger in the map.
    // Without a TAKES node the loop runs over nothing and the map stays empty.
    takeMap.clear();

    for (const auto& takeTrack : tree.getChildWithName (IDs::TAKES))
    {
        if (! takeTrack.hasType (IDs::TAKE_TRACK))
            continue;

        const int trackIndex = takeTrack.getProperty (IDs::trackIndex, -1);

        if (trackIndex < 0)
            continue;

        TrackTakes takes;
        takes.baseName = takeTrack.getProperty (IDs::baseName).toString();
        takes.displayName = takeTrack.getProperty (IDs::displayName).toString();

        // The display name falls back from the stored text to the track's current name, then to
        // the base name.
        if (takes.displayName.isEmpty())
            takes.displayName = getTrack (trackIndex).getProperty (IDs::name).toString();

        if (takes.displayName.isEmpty())
            takes.displayName = takes.baseName;

        takes.activeTakeNumber = takeTrack.getProperty (IDs::activeTakeNumber, 1);

        for (const auto& item : takeTrack)
            if (item.hasType (IDs::TAKE_ITEM))
                takes.takes.push_back (readTakeItem (item));

        takes.sortTakes();

        // A track without takes gets no map entry; leaving here also keeps front() below from
        // being called on an empty list.
        if (takes.takes.empty())
            continue;

        // The active number must name a take that exists. With takes 2 and 3 and a stored 7, it
        // becomes the number of whichever take sorting put first.
        if (takes.findTake (takes.activeTakeNumber) == nullptr)
            takes.activeTakeNumber = takes.takes.front().takeNumber;

        // If two nodes carry the same track index, the later one replaces the earlier.
        takeMap[trackIndex] = std::move (takes);
    }
}

void ProjectState::syncTakeMapToTree()
{
    auto existing = tree.getChildWithName (IDs::TAKES);

    // The old node goes before the empty check, so an empty map leaves the tree with no TAKES node
    // at all.
    if (existing.isValid())
        tree.removeChild (existing, nullptr);

    if (takeMap.empty())
        return;

    juce::ValueTree takesNode (IDs::TAKES);

    for (const auto& [trackIndex, takes] : takeMap)
    {
        if (takes.takes.empty())
            continue;

        juce::ValueTree takeTrack (IDs::TAKE_TRACK);
        takeTrack.setProperty (IDs::trackIndex, trackIndex, nullptr);
        takeTrack.setProperty (IDs::baseName, takes.baseName, nullptr);
        takeTrack.setProperty (IDs::displayName, takes.displayName, nullptr);
        takeTrack.setProperty (IDs::activeTakeNumber, takes.activeTakeNumber, nullptr);

        for (const auto& take : takes.takes)
            takeTrack.appendChild (makeTakeItem (take), nullptr);

        takesNode.appendChild (takeTrack, nullptr);
    }

    // A map whose tracks are all without takes adds no empty node either.
    if (takesNode.getNumChildren() > 0)
        tree.appendChild (takesNode, nullptr);
}
} // namespace Project
