/*
 * Edits the MIDI clips of a track: delete, rename, mute, split, duplicate and move. An edit lists
 * the track's clips and checks its arguments against that list, and the edits that touch notes
 * then gather them while membership still reads as it did before. After that beginClipEdit opens
 * an undo transaction and turns implicit clips into stored nodes, and the writes to nodes and
 * notes follow. As all of this goes through one transaction of undoManager, a single undo takes
 * back the whole edit. Gathering later would give different notes, because a note without a pin
 * belongs to a clip by position.
 */
#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace Project
{
namespace
{
constexpr double eps = clipBeatTolerance;
constexpr double splitMargin = 0.0625;      // no split this close to a clip's start or end
constexpr double shortestCutNote = 0.03125; // shortest piece of a note cut by a split

// The result points into the list passed in, so that list must outlive it; null means that the
// track lists no clip with this id.
const MidiClipInfo* findRecord (const MidiClipList& clips, const juce::String& clipId)
{
    for (const auto& clip : clips)
        if (clip.clipId == clipId)
            return &clip;

    return nullptr;
}

// A note and the clip that held it before the edit, kept so that pinBystanders can write that id
// onto the note.
struct Bystander
{
    juce::ValueTree note;
    juce::String clipId;
};

// Gathered against the clip list of the moment, before the edit changes anything.
struct ClipNotes
{
    juce::Array<juce::ValueTree> own;
    std::vector<Bystander> bystanders; // unpinned notes that lie in another clip of the list
};

// Sorts a track's notes by the clip that resolveNoteClipId gives for the list passed in. Notes
// pinned to another clip are left out of both groups, since their pin already holds them, and so
// are notes that resolve to no clip.
ClipNotes gatherClipNotes (const juce::ValueTree& notes,
                           int trackIndex,
                           const MidiClipList& clips,
                           const juce::String& clipId)
{
    ClipNotes gathered;

    for (const auto& note : notes)
    {
        // A note without a track number reads as -1, which matches no track here because the
        // callers turn away negative indexes.
        if (!note.hasType (IDs::NOTE) || (int) note.getProperty (IDs::c, -1) != trackIndex)
            continue;

        const auto owner = resolveNoteClipId (note, clips);

        if (owner == clipId)
            gathered.own.add (note);
        else if (owner.isNotEmpty() && note.getProperty (IDs::clipId).toString().isEmpty())
            gathered.bystanders.push_back ({ note, owner });
    }

    return gathered;
}

double noteStart (const juce::ValueTree& note) { return note.getProperty (IDs::s, 0.0); }
} // namespace

//==============================================================================
bool ProjectState::ensureMidiClipNode (int trackIndex, const juce::String& clipId, juce::UndoManager* undo)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A clip that is stored already counts as success and records nothing, so callers may ask
    // again freely.
    if (findMidiClip (trackIndex, clipId).isValid())
        return true;

    auto track = getTracks().getExistingMidiTrack (trackIndex);

    if (!track.isValid())
        return false;

    // The list must be complete before the first node is appended, because implicit ids are
    // counted per block. With synth_2_4 and synth_2_4_1 in one block, storing the first and
    // listing again would rank the second as 0 and call it synth_2_4 too.
    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    if (record == nullptr || !record->isImplicit)
        return false;

    auto clipsNode = getOrCreateMidiClipsNode (track, undo);

    if (!clipsNode.isValid())
        return false;

    // All of the track's implicit clips become stored at once, with the ids, names and ranges they
    // had, so no note changes clip.
    for (const auto& clip : clips)
    {
        if (!clip.isImplicit)
            continue;

        // The node is filled without undo while it is still detached. The append alone is
        // recorded, so undo takes the whole node away in one go.
        juce::ValueTree node (IDs::MIDI_CLIP);
        node.setProperty (IDs::clipId, clip.clipId, nullptr);
        node.setProperty (IDs::name, clip.name, nullptr);
        node.setProperty (IDs::startBeats, clip.startBeats, nullptr);
        node.setProperty (IDs::endBeats, clip.endBeats, nullptr);
        node.setProperty (IDs::clipMuted, false, nullptr);
        node.setProperty (IDs::colour, (juce::int64) 0, nullptr);
        clipsNode.appendChild (node, undo);
    }

    return findMidiClip (trackIndex, clipId).isValid();
}

namespace
{
// Opens the edit's transaction and stores the clip; invalid when it cannot be stored.
juce::ValueTree
beginClipEdit (ProjectState& state, const juce::String& editName, int trackIndex, const juce::String& clipId)
{
    // The transaction opens before the clip is stored, so that undoing the edit also makes the
    // clip implicit again.
    state.undoManager.beginNewTransaction (editName);

    if (!state.ensureMidiClipNode (trackIndex, clipId, &state.undoManager))
        return {};

    // This is the node in the project tree and not a copy, so what callers set on it changes the
    // project.
    return state.findMidiClip (trackIndex, clipId);
}

// Notes of implicit clips can only be pinned once those clips are stored, even when the edited
// clip was stored already; otherwise a copy or a moved clip laid over them would take them.
void pinBystanders (ProjectState& state,
                    int trackIndex,
                    const MidiClipList& clips,
                    const std::vector<Bystander>& bystanders)
{
    for (const auto& clip : clips)
    {
        if (clip.isImplicit)
        {
            // One call is enough, since ensureMidiClipNode stores all implicit clips of the track
            // together. If beginClipEdit has done so already, the call finds the node and changes
            // nothing.
            state.ensureMidiClipNode (trackIndex, clip.clipId, &state.undoManager);
            break;
        }
    }

    for (const auto& bystander : bystanders)
    {
        // A bystander is pinned only to a clip that is really stored; otherwise the note keeps its
        // membership by position.
        if (state.findMidiClip (trackIndex, bystander.clipId).isValid())
        {
            // The bystander is const here, so a second handle is taken; both refer to the same
            // note in the tree.
            auto note = bystander.note;
            note.setProperty (IDs::clipId, bystander.clipId, &state.undoManager);
        }
    }
}
} // namespace

//==============================================================================
bool ProjectState::deleteMidiClip (int trackIndex, const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return false;

    const auto clips = getMidiClips (trackIndex);

    // Checked before beginClipEdit, so an unknown id neither starts an undo step nor stores any
    // implicit clips.
    if (findRecord (clips, clipId) == nullptr)
        return false;

    auto notes = tree.getChildWithName (IDs::NOTES);
    const auto gathered = gatherClipNotes (notes, trackIndex, clips, clipId);
    auto node = beginClipEdit (*this, "Delete MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return false;

    // Going backwards keeps the positions of the notes still to be removed from shifting when they
    // were gathered in tree order.
    for (int i = gathered.own.size(); --i >= 0;)
    {
        auto note = gathered.own.getReference (i);

        if (note.getParent() == notes)
            notes.removeChild (note, &undoManager);
    }

    // The notes have to go along with the node. A note left behind that resolves to no clip would
    // make collectMidiClips list an implicit clip in its place.
    node.getParent().removeChild (node, &undoManager);
    return true;
}

bool ProjectState::renameMidiClip (int trackIndex, const juce::String& clipId, const juce::String& newName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return false;

    const auto name = newName.trim();

    // The list is a temporary that lives to the end of this condition, so the pointer is only
    // compared with null and not kept. A name of nothing but spaces is empty after the trim and is
    // refused.
    if (findRecord (getMidiClips (trackIndex), clipId) == nullptr || name.isEmpty())
        return false;

    auto node = beginClipEdit (*this, "Rename MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return false;

    node.setProperty (IDs::name, name, &undoManager);
    return true;
}

bool ProjectState::setMidiClipMuted (int trackIndex, const juce::String& clipId, bool muted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return false;

    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    if (record == nullptr)
        return false;

    // Asking for the state the clip already has succeeds without an undo step and leaves an
    // implicit clip implicit.
    if (record->muted == muted)
        return true;

    auto node = beginClipEdit (*this, muted ? "Mute MIDI Clip" : "Unmute MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return false;

    node.setProperty (IDs::clipMuted, muted, &undoManager);
    return true;
}

juce::String ProjectState::splitMidiClip (int trackIndex, const juce::String& clipId, double splitBeat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return {};

    // The split must lie strictly inside the margins: a clip from 16 to 32 can be split after
    // 16.0625 and before 31.9375.
    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    // Written so that a split beat that is not a number fails too.
    if (record == nullptr
        || !(record->startBeats + splitMargin < splitBeat && splitBeat < record->endBeats - splitMargin))
        return {};

    const double clipEnd = record->endBeats;
    auto notes = tree.getChildWithName (IDs::NOTES);
    const auto gathered = gatherClipNotes (notes, trackIndex, clips, clipId);
    const auto rightId = makeRandomHexId();
    auto node = beginClipEdit (*this, "Split MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return {};

    auto clipsNode = node.getParent();
    // The copy brings the name, mute state and colour along. It is still detached, so its own id
    // and range are set without undo.
    auto right = node.createCopy();
    right.setProperty (IDs::clipId, rightId, nullptr);
    right.setProperty (IDs::startBeats, splitBeat, nullptr);
    // The end comes from the listed clip, where readStoredClip has filled in a missing end and
    // corrected one that is too early.
    right.setProperty (IDs::endBeats, clipEnd, nullptr);
    node.setProperty (IDs::endBeats, splitBeat, &undoManager);
    // The right half goes directly after the left one, which keeps the order relative to other
    // clips. isBeatInMutedMidiClip depends on that order where clips overlap.
    clipsNode.addChild (right, clipsNode.indexOf (node) + 1, &undoManager);

    for (auto note : gathered.own)
    {
        const double start = noteStart (note);
        // Read before the note is cut, because the rest is worked out from the full length. A
        // missing length counts as minimumClipBeats and a negative one as 0.
        const double length = juce::jmax ((double) note.getProperty (IDs::l, minimumClipBeats), 0.0);

        // A note that starts at the split, or before it by no more than the tolerance, moves to
        // the right half whole and keeps its start.
        if (start >= splitBeat - eps)
        {
            note.setProperty (IDs::clipId, rightId, &undoManager);
            continue;
        }

        // Notes of the left half are pinned as well, so that they no longer depend on position.
        note.setProperty (IDs::clipId, clipId, &undoManager);

        if (start + length <= splitBeat + eps)
            continue;

        // The note crosses the split: it is cut, and a rest long enough to hear goes to the right.
        note.setProperty (IDs::l, juce::jmax (splitBeat - start, shortestCutNote), &undoManager);
        // A note at 3 with length 2, split at 4, keeps length 1 and leaves a rest of 1 that starts
        // at 4. A rest of 0.02 would be dropped.
        const double rest = start + length - splitBeat;

        if (rest >= shortestCutNote)
        {
            // The tail is copied from the cut note, so it keeps the other properties, and start,
            // length and clip are replaced. Appending it does not disturb the loop, which walks
            // the gathered array.
            auto tail = note.createCopy();
            tail.setProperty (IDs::s, splitBeat, nullptr);
            tail.setProperty (IDs::l, rest, nullptr);
            tail.setProperty (IDs::clipId, rightId, nullptr);
            notes.appendChild (tail, &undoManager);
        }
    }

    return rightId;
}

juce::String ProjectState::duplicateMidiClip (int trackIndex, const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return {};

    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    if (record == nullptr)
        return {};

    const double clipEnd = record->endBeats;
    // The distance from the clip to its copy. A clip from 8 to 12 gives a step of 4, so the copy
    // covers 12 to 16 and a note at 9 is copied to 13.
    const double step = juce::jmax (record->endBeats - record->startBeats, minimumClipBeats);
    auto notes = tree.getChildWithName (IDs::NOTES);
    const auto gathered = gatherClipNotes (notes, trackIndex, clips, clipId);
    const auto copyId = makeRandomHexId();
    auto node = beginClipEdit (*this, "Duplicate MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return {};

    // Pinning first keeps the new clip from taking the notes it is placed over.
    pinBystanders (*this, trackIndex, clips, gathered.bystanders);

    auto copy = node.createCopy();
    copy.setProperty (IDs::clipId, copyId, nullptr);
    copy.setProperty (IDs::startBeats, clipEnd, nullptr);
    copy.setProperty (IDs::endBeats, clipEnd + step, nullptr);
    node.getParent().appendChild (copy, &undoManager);

    for (auto note : gathered.own)
    {
        // The original is pinned too, so that the copy cannot claim it by position.
        if (note.getProperty (IDs::clipId).toString() != clipId)
            note.setProperty (IDs::clipId, clipId, &undoManager);

        auto noteCopy = note.createCopy();
        // All notes shift by the same step, so the copy keeps their spacing, even for a pinned
        // note that lies outside the clip's range.
        noteCopy.setProperty (IDs::s, juce::jmax (noteStart (note) + step, 0.0), nullptr);
        noteCopy.setProperty (IDs::clipId, copyId, nullptr);
        notes.appendChild (noteCopy, &undoManager);
    }

    return copyId;
}

bool ProjectState::moveMidiClip (int trackIndex, const juce::String& clipId, double deltaBeats)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty() || !std::isfinite (deltaBeats))
        return false;

    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    if (record == nullptr)
        return false;

    auto notes = tree.getChildWithName (IDs::NOTES);
    const auto gathered = gatherClipNotes (notes, trackIndex, clips, clipId);

    // Neither the clip nor any of its notes may be pushed before beat 0. A note that already lies
    // before it only stops further moves to the left.
    double shift = juce::jmax (deltaBeats, -record->startBeats);

    // The note nearest to beat 0 may limit the move more than the clip does. With the clip at 8, a
    // pinned note at 6 and a delta of -7, the shift becomes -6, so the clip lands on 2 and the
    // note on 0.
    for (const auto& note : gathered.own)
        shift = juce::jmax (shift, -juce::jmax (noteStart (note), 0.0));

    // Tested after limiting, so pushing a clip at beat 0 further left returns false and opens no
    // undo step.
    if (std::abs (shift) < eps)
        return false;

    const double newStart = juce::jmax (record->startBeats + shift, 0.0);
    // The clip keeps its length, but never ends up shorter than minimumClipBeats.
    const double newEnd = juce::jmax (record->endBeats + shift, newStart + minimumClipBeats);
    auto node = beginClipEdit (*this, "Move MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return false;

    // Pinning first keeps the moved clip from taking the notes it lands on.
    pinBystanders (*this, trackIndex, clips, gathered.bystanders);

    node.setProperty (IDs::startBeats, newStart, &undoManager);
    node.setProperty (IDs::endBeats, newEnd, &undoManager);

    for (auto note : gathered.own)
    {
        // Notes take the limited shift and not deltaBeats, so they stay in step with the clip.
        note.setProperty (IDs::s, juce::jmax (noteStart (note) + shift, 0.0), &undoManager);
        note.setProperty (IDs::clipId, clipId, &undoManager);
    }

    return true;
}
} // namespace Project
