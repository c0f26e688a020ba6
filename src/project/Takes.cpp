/*
 * Keeps each track's takes in takeMap, a working copy of the TAKES node, and puts a chosen take
 * into the song by replacing the track's notes in NOTES. rebuildTakeMap reads the node into the
 * map and syncTakeMapToTree writes the map back, so a rating set in the map reaches the node
 * through the latter. The plain getters read the map alone and answer for its present state.
 * Switching a take and applying or reverting a comp each open a named undo transaction. The
 * methods that change anything must run on the message thread.
 */
#include "project/Takes.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/TakeMidiNotes.h"
#include "project/TakeNames.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Project
{
namespace
{
// Turns a TAKE_ITEM node into a record and replaces missing or out-of-range properties, so that
// later code can count on a number of at least 1 and a rating of -1, 0 or 1.
TakeEntry readTakeItem (const juce::ValueTree& item)
{
    TakeEntry take;
    take.takeNumber = juce::jmax (1, (int) item.getProperty (IDs::takeNumber, 1));
    take.takeId = item.getProperty (IDs::takeId).toString();

    // Made from the number after the clamp, so a node with number 0 and no id becomes take 1 with
    // "take_001".
    if (take.takeId.isEmpty())
        take.takeId = makeTakeId (take.takeNumber);

    take.originalTrackName = item.getProperty (IDs::originalTrackName).toString();
    take.midiSourceTrackIndex = item.getProperty (IDs::midiSourceTrackIndex, -1);
    take.midiChannel = item.getProperty (IDs::midiChannel, -1);
    take.midiProgram = item.getProperty (IDs::midiProgram, -1);

    const int rating = item.getProperty (IDs::takeRating, 0);
    take.takeRating = rating < 0 ? -1 : (rating > 0 ? 1 : 0);

    for (const auto& noteNode : item)
    {
        if (!noteNode.hasType (IDs::NOTE))
            continue;

        TakeNote note;
        note.noteNumber = noteNode.getProperty (IDs::n, 60);
        note.startBeats = noteNode.getProperty (IDs::s, 0.0);
        // A negative length becomes 0, and a missing one is a quarter of a beat.
        note.lengthBeats = juce::jmax (0.0, (double) noteNode.getProperty (IDs::l, 0.25));
        note.velocity = noteNode.getProperty (IDs::v, 100);
        take.notes.push_back (note);
    }

    return take;
}

// The reverse of readTakeItem, property for property. No undo is needed, as the new node has no
// parent yet.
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

// For the take comp and its revert a note without "c" belongs to track 0.
void removeTrackNotes (juce::ValueTree& notes, int trackIndex, juce::UndoManager& undoManager)
{
    // Runs backwards because removing a child moves the later ones down by one; a forward loop
    // would skip the note after each removed one.
    for (int i = notes.getNumChildren(); --i >= 0;)
    {
        const auto note = notes.getChild (i);

        if (note.hasType (IDs::NOTE) && (int) note.getProperty (IDs::c, 0) == trackIndex)
            notes.removeChild (i, &undoManager);
    }
}

int signOf (int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Takes the first name that is not blank: the base name, then the display name, then the track
// number counted from 1, so index 0 gives "Track 1".
juce::String takeLabel (const TrackTakes& takes, int trackIndex)
{
    auto label = takes.baseName.trim();

    if (label.isEmpty())
        label = takes.displayName.trim();

    if (label.isEmpty())
        label = "Track " + juce::String (trackIndex + 1);

    return label;
}
} // namespace

// Replaces the whole map with what the TAKES node holds, so a change made in the map must be
// synced to the node first or it is lost. Without that node the loop has no children to visit and
// the map ends up empty.
void Takes::rebuildTakeMap()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    takeMap.clear();

    for (const auto& takeTrack : project.tree.getChildWithName (IDs::TAKES))
    {
        if (!takeTrack.hasType (IDs::TAKE_TRACK))
            continue;

        const int trackIndex = takeTrack.getProperty (IDs::trackIndex, -1);

        if (trackIndex < 0)
            continue;

        TrackTakes takes;
        takes.baseName = takeTrack.getProperty (IDs::baseName).toString();
        takes.displayName = takeTrack.getProperty (IDs::displayName).toString();

        // The node's own display name wins, then the track's current name, then the base name.
        if (takes.displayName.isEmpty())
            takes.displayName = project.getTracks().getTrack (trackIndex).getProperty (IDs::name).toString();

        if (takes.displayName.isEmpty())
            takes.displayName = takes.baseName;

        takes.activeTakeNumber = takeTrack.getProperty (IDs::activeTakeNumber, 1);

        for (const auto& item : takeTrack)
            if (item.hasType (IDs::TAKE_ITEM))
                takes.takes.push_back (readTakeItem (item));

        // Sorted before front() is used below, so that the fallback active take is the one with
        // the lowest number.
        takes.sortTakes();

        // Also guards the front() call below, which needs at least one take.
        if (takes.takes.empty())
            continue;

        // With takes 2 and 5 and an active number of 1, take 2 becomes the active one.
        if (takes.findTake (takes.activeTakeNumber) == nullptr)
            takes.activeTakeNumber = takes.takes.front().takeNumber;

        takeMap[trackIndex] = std::move (takes);
    }
}

// Builds a complete TAKES node from the map while it is still detached, then puts its contents
// into the project. No undo manager is passed, so the change is not undoable and adds nothing to
// the open transaction.
void Takes::syncTakeMapToTree()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto existing = project.tree.getChildWithName (IDs::TAKES);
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

    // The node keeps its place: the undo list finds the project's children by their places, so a
    // child added after it with undo would otherwise be taken back in the wrong place.
    if (takesNode.getNumChildren() == 0)
    {
        // With no takes to store the node is removed, not left behind empty.
        if (existing.isValid())
            project.tree.removeChild (existing, nullptr);
    }
    else if (existing.isValid())
    {
        existing.copyPropertiesAndChildrenFrom (takesNode, nullptr);
    }
    else
    {
        project.tree.appendChild (takesNode, nullptr);
    }
}

// One take offers no choice, so it does not count here, although getTakeCount reports 1 for it.
bool Takes::hasMultipleTakes (int trackIndex) const
{
    const auto found = takeMap.find (trackIndex);
    return found != takeMap.end() && found->second.takes.size() > 1;
}

bool Takes::anyTrackHasTakes() const
{
    for (const auto& entry : takeMap)
        if (entry.second.takes.size() > 1)
            return true;

    return false;
}

int Takes::getTakeCount (int trackIndex) const
{
    const auto found = takeMap.find (trackIndex);
    return found != takeMap.end() ? (int) found->second.takes.size() : 0;
}

// 0 means that the track has no takes; the numbers that rebuildTakeMap and setGeneratedTakes store
// start at 1.
int Takes::getActiveTakeNumber (int trackIndex) const
{
    const auto found = takeMap.find (trackIndex);
    return found != takeMap.end() && !found->second.takes.empty() ? found->second.activeTakeNumber : 0;
}

juce::String Takes::getTakeBaseName (int trackIndex) const
{
    const auto found = takeMap.find (trackIndex);
    return found != takeMap.end() ? found->second.baseName : juce::String();
}

juce::String Takes::getTakeId (int trackIndex, int takeNumber) const
{
    const auto found = takeMap.find (trackIndex);

    if (found == takeMap.end())
        return {};

    const auto* take = found->second.findTake (takeNumber);
    return take != nullptr ? take->takeId : juce::String();
}

// The ratings follow the order of the takes, so a position in the result is not a take number:
// takes 2 and 5 fill positions 0 and 1.
std::vector<int> Takes::getTakeRatings (int trackIndex) const
{
    std::vector<int> ratings;
    const auto found = takeMap.find (trackIndex);

    if (found != takeMap.end())
        for (const auto& take : found->second.takes)
            ratings.push_back (take.takeRating);

    return ratings;
}

// Tries four choices in turn: the liked take with the lowest number, the active take unless it is
// disliked, the lowest one not disliked, and at last the lowest of all. With take 1 active and
// disliked, 2 unrated and 3 liked the answer is 3; were 3 unrated too, it would be 2. 0 means no
// takes.
int Takes::getFavouredTakeNumber (int trackIndex) const
{
    const auto found = takeMap.find (trackIndex);

    if (found == takeMap.end() || found->second.takes.empty())
        return 0;

    const auto& takes = found->second;

    for (const auto& take : takes.takes)
        if (take.takeRating == 1)
            return take.takeNumber;

    if (const auto* active = takes.findTake (takes.activeTakeNumber);
        active != nullptr && active->takeRating != -1)
        return active->takeNumber;

    for (const auto& take : takes.takes)
        if (take.takeRating != -1)
            return take.takeNumber;

    return juce::jmax (1, takes.takes.front().takeNumber);
}

void Takes::setTakeRating (int trackIndex, int takeNumber, int rating)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto found = takeMap.find (trackIndex);

    if (found == takeMap.end())
        return;

    auto& takes = found->second.takes;
    const auto take = std::find_if (takes.begin(),
                                    takes.end(),
                                    [takeNumber] (const TakeEntry& t) { return t.takeNumber == takeNumber; });

    if (take == takes.end())
        return;

    const int sign = signOf (rating);

    // An equal rating returns here, so the revision below does not count up when nothing changed.
    if (take->takeRating == sign)
        return;

    take->takeRating = sign;

    auto track = project.getTracks().getTrack (trackIndex);

    // The rating itself is kept in takeMap, which no tree listener sees. Counting up a property of
    // the track's node gives such listeners a change to react to, outside undo.
    if (track.isValid())
        track.setProperty (IDs::takeRatingsRevision,
                           (int) track.getProperty (IDs::takeRatingsRevision, 0) + 1,
                           nullptr);
}

// Replaces the track's notes with those of the take and marks it active in the map and on the
// track. Returns false, with nothing changed, when the track has no takes, the number is unknown
// or NOTES is missing.
bool Takes::switchTrackTake (int trackIndex, int takeNumber)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto found = takeMap.find (trackIndex);

    if (found == takeMap.end())
        return false;

    // Points into takeMap and is used until the end, so the track's entry must not be replaced or
    // rebuilt before the method returns.
    const auto* take = found->second.findTake (takeNumber);
    auto notes = project.tree.getChildWithName (IDs::NOTES);

    if (take == nullptr || !notes.isValid())
        return false;

    found->second.activeTakeNumber = takeNumber;
    // Opened before the first removal, so that the old notes are not recorded in the step before.
    project.undoManager.beginNewTransaction ("Switch Track Take");

    // Unlike the take comp, a note without "c" belongs to no track here and stays.
    for (int i = notes.getNumChildren(); --i >= 0;)
    {
        const auto note = notes.getChild (i);

        if (note.hasType (IDs::NOTE) && note.hasProperty (IDs::c)
            && (int) note.getProperty (IDs::c) == trackIndex)
            notes.removeChild (i, &project.undoManager);
    }

    for (const auto& note : take->notes)
        project.getNotes().addNote (note.noteNumber,
                                    note.startBeats,
                                    note.lengthBeats,
                                    note.velocity,
                                    trackIndex);

    auto track = project.getTracks().getTrack (trackIndex);

    // A take without a source index, which is -1, leaves the one on the track as it is.
    if (track.isValid())
    {
        // Part of the switch's step, so that its undo gives back the take that was active.
        if (take->midiSourceTrackIndex >= 0)
            track.setProperty (IDs::midiSourceTrackIndex, take->midiSourceTrackIndex, &project.undoManager);

        track.setProperty (IDs::activeTakeNumber, takeNumber, &project.undoManager);
    }

    return true;
}

// Builds a JSON object whose "tracks" member maps a track's label to the array of its takes.
// Tracks with fewer than two takes are left out, so the member can be an empty object.
juce::String Takes::buildTakesPayload() const
{
    auto tracks = juce::var (new juce::DynamicObject());

    for (const auto& [trackIndex, takes] : takeMap)
    {
        if (takes.takes.size() < 2)
            continue;

        const auto label = takeLabel (takes, trackIndex);
        juce::Array<juce::var> items;

        for (size_t position = 0; position < takes.takes.size(); ++position)
        {
            const auto& take = takes.takes[position];
            auto item = juce::var (new juce::DynamicObject());
            auto* o = item.getDynamicObject();
            // The id is the plain number as text, not the "take_001" form. A number below 1 is
            // replaced by the take's position counted from 1.
            o->setProperty ("take_id",
                            juce::String (take.takeNumber >= 1 ? take.takeNumber : (int) position + 1));
            o->setProperty ("track", label);
            o->setProperty ("variation_type", "combined");
            o->setProperty ("seed", 0);
            o->setProperty ("midi_path", juce::String());
            o->setProperty ("is_active", take.takeNumber == takes.activeTakeNumber);
            items.add (item);
        }

        tracks.getDynamicObject()->setProperty (label, items);
    }

    auto payload = juce::var (new juce::DynamicObject());
    payload.getDynamicObject()->setProperty ("tracks", tracks);
    return util::toJson (payload, true);
}

// Finds the track for a take name by one comparison after another, from equal names down to names
// that contain each other. The first hit returns, so the order of the passes decides, and within a
// pass over takeMap the lowest track index wins. "Piano (soft)_take_3" gives the base "Piano
// (soft)", the key "piano" and the role "keys", so it can reach a track with takes called
// "Rhodes". -1 means no match.
int Takes::findTrackIndexForTakeFile (const juce::String& name) const
{
    // The caller must pass the name without its extension: "Bass_take_2.mid" does not end in
    // digits and would not be split.
    const auto stem = name.trim();

    if (stem.isEmpty())
        return -1;

    auto base = stem;
    juce::String parsedBase;
    int takeNumber = 0;

    if (parseTakeName (stem, parsedBase, takeNumber))
        base = parsedBase.trim();

    const auto stripped = stripBracketedText (base);
    const auto lowerBase = base.toLowerCase();
    const auto lowerStripped = stripped.toLowerCase();
    const auto key = takeNameKey (base);
    const auto role = takeRoleWord (key);

    const auto matchesName = [&] (const juce::String& candidate)
    {
        return candidate.equalsIgnoreCase (base)
               || (stripped.isNotEmpty() && stripBracketedText (candidate).equalsIgnoreCase (stripped));
    };

    for (const auto& [trackIndex, takes] : takeMap)
        if (takes.baseName.equalsIgnoreCase (base) || takes.displayName.equalsIgnoreCase (base))
            return trackIndex;

    // A name made of brackets alone strips to empty text, which would equal every track name that
    // strips to nothing, so it skips this pass.
    if (stripped.isNotEmpty())
        for (const auto& [trackIndex, takes] : takeMap)
            if (stripBracketedText (takes.baseName).equalsIgnoreCase (stripped)
                || stripBracketedText (takes.displayName).equalsIgnoreCase (stripped))
                return trackIndex;

    // Only this pass can find a track that has no takes, since the others look through takeMap.
    for (const auto& child : project.getMixerNode())
        if (child.hasType (IDs::TRACK) && !isAudioTrack (child)
            && matchesName (child.getProperty (IDs::name).toString().trim()))
            return child.getProperty (IDs::index, -1);

    if (key.isNotEmpty())
    {
        for (const auto& [trackIndex, takes] : takeMap)
            if (takeNameKey (takes.baseName) == key || takeNameKey (takes.displayName) == key)
                return trackIndex;

        // A key outside the role table is its own role, so for such a key this pass adds nothing
        // to the one before.
        for (const auto& [trackIndex, takes] : takeMap)
            if (takeRoleWord (takeNameKey (takes.baseName)) == role
                || takeRoleWord (takeNameKey (takes.displayName)) == role)
                return trackIndex;
    }

    const auto containsEither = [&] (const juce::String& candidate)
    {
        // Empty text counts as contained in every string, so a track with a blank name would
        // otherwise match anything.
        if (candidate.isEmpty())
            return false;

        return candidate.contains (lowerBase) || lowerBase.contains (candidate)
               || (lowerStripped.isNotEmpty()
                   && (candidate.contains (lowerStripped) || lowerStripped.contains (candidate)));
    };

    // Comes last because it is the loosest: a track called "pad" would also match "paddle".
    for (const auto& [trackIndex, takes] : takeMap)
        if (containsEither (takes.baseName.trim().toLowerCase())
            || containsEither (takes.displayName.trim().toLowerCase()))
            return trackIndex;

    return -1;
}

// Copies the track's notes into a detached node for revertTakeComp. It must be taken before
// applyTakeComp removes them, and it picks notes by the same test as removeTrackNotes, so that
// what is removed can be given back.
juce::ValueTree Takes::snapshotTrackNotes (int trackIndex) const
{
    juce::ValueTree snapshot ("NOTES_SNAPSHOT");

    for (const auto& note : project.tree.getChildWithName (IDs::NOTES))
        if (note.hasType (IDs::NOTE) && (int) note.getProperty (IDs::c, 0) == trackIndex)
            snapshot.appendChild (note.createCopy(), nullptr);

    return snapshot;
}

// The file is read before anything is edited, so a failed read leaves the notes and the undo list
// as they were. A readable file without notes still empties the track and returns true.
bool Takes::applyTakeComp (int trackIndex, const juce::File& takeMidiFile)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    std::vector<TakeNote> takeNotes;

    if (! readTakeMidiNotes (takeMidiFile, takeNotes))
    {
        project.statusText = "FAILED to read take MIDI";
        return false;
    }

    auto notes = project.tree.getChildWithName (IDs::NOTES);

    if (!notes.isValid())
    {
        project.statusText = "FAILED: NOTES node missing";
        return false;
    }

    project.undoManager.beginNewTransaction ("Apply Take Comp");
    removeTrackNotes (notes, trackIndex, project.undoManager);

    for (const auto& note : takeNotes)
        project.getNotes().addNote (note.noteNumber,
                                    note.startBeats,
                                    note.lengthBeats,
                                    note.velocity,
                                    trackIndex);

    project.statusText =
        "Applied take comp: " + juce::String ((int) takeNotes.size()) + " notes to track " + juce::String (trackIndex);
    return true;
}

// Swaps the track's present notes for the snapshot in a new undoable step. The snapshot must be of
// the same track, because the notes go back with the "c" they were copied with.
void Takes::revertTakeComp (int trackIndex, const juce::ValueTree& snapshot)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto notes = project.tree.getChildWithName (IDs::NOTES);

    if (!notes.isValid())
        return;

    project.undoManager.beginNewTransaction ("Revert Take Comp");
    removeTrackNotes (notes, trackIndex, project.undoManager);

    // Copies are added because a node can have just one parent; the snapshot keeps its own notes
    // and can be used again.
    for (const auto& note : snapshot)
        notes.appendChild (note.createCopy(), &project.undoManager);
}

// Replaces whatever takes the track had with the given list and stores the result in the tree.
// Returns false, with nothing changed, for a missing track, an audio track or fewer than two
// takes.
bool Takes::setGeneratedTakes (int trackIndex, const juce::String& baseName, std::vector<TakeEntry> takes)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid() || project.getTracks().isAudioTrackIndex (trackIndex) || takes.size() < 2)
        return false;

    TrackTakes entry;
    entry.baseName = baseName;
    entry.displayName = track.getProperty (IDs::name).toString();
    entry.activeTakeNumber = 1;

    // Numbers the takes from 1 in list order, whatever the caller had set. That keeps them
    // ascending and unique without a sort, and makes the active number 1 the first of the list.
    for (size_t i = 0; i < takes.size(); ++i)
        takes[i].takeNumber = (int) i + 1;

    entry.takes = std::move (takes);
    takeMap[trackIndex] = std::move (entry);
    // Writes the takes of every track in the map, so ratings changed since the last sync reach the
    // node here as well.
    syncTakeMapToTree();
    return true;
}
} // namespace Project
