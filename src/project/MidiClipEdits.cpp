#include "project/MidiNotes.h"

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

const MidiClipInfo* findRecord (const MidiClipList& clips, const juce::String& clipId)
{
    for (const auto& clip : clips)
        if (clip.clipId == clipId)
            return &clip;

    return nullptr;
}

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

ClipNotes gatherClipNotes (const juce::ValueTree& notes,
                           int trackIndex,
                           const MidiClipList& clips,
                           const juce::String& clipId)
{
    ClipNotes gathered;

    for (const auto& note : notes)
    {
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
bool MidiNotes::ensureMidiClipNode (int trackIndex, const juce::String& clipId, juce::UndoManager* undo)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (findMidiClip (trackIndex, clipId).isValid())
        return true;

    auto track = project.getTracks().getExistingMidiTrack (trackIndex);

    if (!track.isValid())
        return false;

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
    state.undoManager.beginNewTransaction (editName);

    if (!state.getNotes().ensureMidiClipNode (trackIndex, clipId, &state.undoManager))
        return {};

    return state.getNotes().findMidiClip (trackIndex, clipId);
}

// The notes are gathered against the clip list of the moment, before the edit's transaction opens
// and stores the clip (an invalid node when it cannot be stored).
struct ClipEdit
{
    juce::ValueTree notes;
    ClipNotes gathered;
    juce::ValueTree node;
};

ClipEdit openClipEdit (ProjectState& state,
                       const juce::String& editName,
                       int trackIndex,
                       const MidiClipList& clips,
                       const juce::String& clipId)
{
    ClipEdit edit;
    edit.notes = state.tree.getChildWithName (IDs::NOTES);
    edit.gathered = gatherClipNotes (edit.notes, trackIndex, clips, clipId);
    edit.node = beginClipEdit (state, editName, trackIndex, clipId);
    return edit;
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
            state.getNotes().ensureMidiClipNode (trackIndex, clip.clipId, &state.undoManager);
            break;
        }
    }

    for (const auto& bystander : bystanders)
    {
        if (state.getNotes().findMidiClip (trackIndex, bystander.clipId).isValid())
        {
            auto note = bystander.note;
            note.setProperty (IDs::clipId, bystander.clipId, &state.undoManager);
        }
    }
}
} // namespace

//==============================================================================
bool MidiNotes::deleteMidiClip (int trackIndex, const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return false;

    const auto clips = getMidiClips (trackIndex);

    if (findRecord (clips, clipId) == nullptr)
        return false;

    auto [notes, gathered, node] = openClipEdit (project, "Delete MIDI Clip", trackIndex, clips, clipId);

    if (!node.isValid())
        return false;

    for (int i = gathered.own.size(); --i >= 0;)
    {
        auto note = gathered.own.getReference (i);

        if (note.getParent() == notes)
            notes.removeChild (note, &project.undoManager);
    }

    node.getParent().removeChild (node, &project.undoManager);
    return true;
}

bool MidiNotes::renameMidiClip (int trackIndex, const juce::String& clipId, const juce::String& newName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return false;

    const auto name = newName.trim();

    if (findRecord (getMidiClips (trackIndex), clipId) == nullptr || name.isEmpty())
        return false;

    auto node = beginClipEdit (project, "Rename MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return false;

    node.setProperty (IDs::name, name, &project.undoManager);
    return true;
}

bool MidiNotes::setMidiClipMuted (int trackIndex, const juce::String& clipId, bool muted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return false;

    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    if (record == nullptr)
        return false;

    if (record->muted == muted)
        return true;

    auto node = beginClipEdit (project, muted ? "Mute MIDI Clip" : "Unmute MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return false;

    node.setProperty (IDs::clipMuted, muted, &project.undoManager);
    return true;
}

juce::String MidiNotes::splitMidiClip (int trackIndex, const juce::String& clipId, double splitBeat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return {};

    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    // Written so that a split beat that is not a number fails too.
    if (record == nullptr
        || !(record->startBeats + splitMargin < splitBeat && splitBeat < record->endBeats - splitMargin))
        return {};

    const double clipEnd = record->endBeats;
    const auto rightId = makeRandomHexId();
    auto [notes, gathered, node] = openClipEdit (project, "Split MIDI Clip", trackIndex, clips, clipId);

    if (!node.isValid())
        return {};

    auto clipsNode = node.getParent();
    auto right = node.createCopy();
    right.setProperty (IDs::clipId, rightId, nullptr);
    right.setProperty (IDs::startBeats, splitBeat, nullptr);
    right.setProperty (IDs::endBeats, clipEnd, nullptr);
    node.setProperty (IDs::endBeats, splitBeat, &project.undoManager);
    clipsNode.addChild (right, clipsNode.indexOf (node) + 1, &project.undoManager);

    for (auto note : gathered.own)
    {
        const double start = noteStart (note);
        const double length = juce::jmax ((double) note.getProperty (IDs::l, minimumClipBeats), 0.0);

        if (start >= splitBeat - eps)
        {
            note.setProperty (IDs::clipId, rightId, &project.undoManager);
            continue;
        }

        note.setProperty (IDs::clipId, clipId, &project.undoManager);

        if (start + length <= splitBeat + eps)
            continue;

        // The note crosses the split: it is cut, and a rest long enough to hear goes to the right.
        note.setProperty (IDs::l, juce::jmax (splitBeat - start, shortestCutNote), &project.undoManager);
        const double rest = start + length - splitBeat;

        if (rest >= shortestCutNote)
        {
            auto tail = note.createCopy();
            tail.setProperty (IDs::s, splitBeat, nullptr);
            tail.setProperty (IDs::l, rest, nullptr);
            tail.setProperty (IDs::clipId, rightId, nullptr);
            notes.appendChild (tail, &project.undoManager);
        }
    }

    return rightId;
}

juce::String MidiNotes::duplicateMidiClip (int trackIndex, const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty())
        return {};

    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    if (record == nullptr)
        return {};

    const double clipEnd = record->endBeats;
    const double step = juce::jmax (record->endBeats - record->startBeats, minimumClipBeats);
    const auto copyId = makeRandomHexId();
    auto [notes, gathered, node] = openClipEdit (project, "Duplicate MIDI Clip", trackIndex, clips, clipId);

    if (!node.isValid())
        return {};

    // Pinning first keeps the new clip from taking the notes it is placed over.
    pinBystanders (project, trackIndex, clips, gathered.bystanders);

    auto copy = node.createCopy();
    copy.setProperty (IDs::clipId, copyId, nullptr);
    copy.setProperty (IDs::startBeats, clipEnd, nullptr);
    copy.setProperty (IDs::endBeats, clipEnd + step, nullptr);
    node.getParent().appendChild (copy, &project.undoManager);

    for (auto note : gathered.own)
    {
        if (note.getProperty (IDs::clipId).toString() != clipId)
            note.setProperty (IDs::clipId, clipId, &project.undoManager);

        auto noteCopy = note.createCopy();
        noteCopy.setProperty (IDs::s, juce::jmax (noteStart (note) + step, 0.0), nullptr);
        noteCopy.setProperty (IDs::clipId, copyId, nullptr);
        notes.appendChild (noteCopy, &project.undoManager);
    }

    return copyId;
}

bool MidiNotes::moveMidiClip (int trackIndex, const juce::String& clipId, double deltaBeats)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0 || clipId.isEmpty() || !std::isfinite (deltaBeats))
        return false;

    const auto clips = getMidiClips (trackIndex);
    const auto* record = findRecord (clips, clipId);

    if (record == nullptr)
        return false;

    auto notes = project.tree.getChildWithName (IDs::NOTES);
    const auto gathered = gatherClipNotes (notes, trackIndex, clips, clipId);

    // Neither the clip nor any of its notes may be pushed before beat 0. A note that already lies
    // before it only stops further moves to the left.
    double shift = juce::jmax (deltaBeats, -record->startBeats);

    for (const auto& note : gathered.own)
        shift = juce::jmax (shift, -juce::jmax (noteStart (note), 0.0));

    if (std::abs (shift) < eps)
        return false;

    const double newStart = juce::jmax (record->startBeats + shift, 0.0);
    const double newEnd = juce::jmax (record->endBeats + shift, newStart + minimumClipBeats);
    auto node = beginClipEdit (project, "Move MIDI Clip", trackIndex, clipId);

    if (!node.isValid())
        return false;

    // Pinning first keeps the moved clip from taking the notes it lands on.
    pinBystanders (project, trackIndex, clips, gathered.bystanders);

    node.setProperty (IDs::startBeats, newStart, &project.undoManager);
    node.setProperty (IDs::endBeats, newEnd, &project.undoManager);

    for (auto note : gathered.own)
    {
        note.setProperty (IDs::s, juce::jmax (noteStart (note) + shift, 0.0), &project.undoManager);
        note.setProperty (IDs::clipId, clipId, &project.undoManager);
    }

    return true;
}
} // namespace Project
