/*
 * Edits the notes of the project tree through its undo manager, and works out which clips a track
 * has and whether a beat is muted. A note belongs to a clip either by a pinned clip id or by its
 * position, and the pin is asked first. Clip ranges include their start and exclude their end,
 * both shifted down by one small tolerance, so that a beat on a shared border falls in the later
 * clip.
 */
#include "project/MidiNotes.h"

#include "project/ProjectState.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Project
{
namespace
{
constexpr double eps = clipBeatTolerance;

// Repairs values while reading: a start below 0 becomes 0, and the end is at least the minimum
// length after the start. A clip without a stored end gets the implicit block length.
MidiClipInfo readStoredClip (const juce::ValueTree& node)
{
    MidiClipInfo clip;
    clip.clipId = node.getProperty (IDs::clipId).toString();
    clip.startBeats = juce::jmax ((double) node.getProperty (IDs::startBeats, 0.0), 0.0);
    clip.endBeats =
        juce::jmax ((double) node.getProperty (IDs::endBeats, clip.startBeats + implicitClipBlockBeats),
                    clip.startBeats + minimumClipBeats);
    clip.name = node.getProperty (IDs::name).toString();
    clip.muted = node.getProperty (IDs::clipMuted, false);
    // The colour goes through 64 bits and a mask, so a negative stored value still gives its
    // 32-bit pattern: -1 becomes 0xffffffff.
    clip.colour = (juce::uint32) ((juce::int64) node.getProperty (IDs::colour, (juce::int64) 0) & 0xffffffff);
    clip.isImplicit = false;
    return clip;
}

bool isListedClipNode (const juce::ValueTree& node)
{
    return node.hasType (IDs::MIDI_CLIP) && node.getProperty (IDs::clipId).toString().isNotEmpty();
}
} // namespace

//==============================================================================
void MidiNotes::addNote (
    int noteNumber, double startBeats, double lengthBeats, int velocity, int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto notes = project.tree.getChildWithName (IDs::NOTES);

    if (!notes.isValid())
        return;

    notes.appendChild (makeNoteNode (noteNumber, startBeats, lengthBeats, velocity, trackIndex),
                       &project.undoManager);
}

void MidiNotes::moveNote (juce::ValueTree note, double newStart, int newNoteNumber)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!note.isValid())
        return;

    // Both changes, and the loss of the pin below, go through the same undo manager, so an undo
    // can bring back the pin along with the position.
    note.setProperty (IDs::s, newStart, &project.undoManager);
    note.setProperty (IDs::n, newNoteNumber, &project.undoManager);

    if (!note.hasProperty (IDs::clipId))
        return;

    // A note dragged out of the clip it is pinned to falls back to membership by position.
    const auto clip = findMidiClip (note.getProperty (IDs::c, -1), note.getProperty (IDs::clipId).toString());
    bool keepsPin = clip.isValid();

    if (keepsPin)
    {
        const double clipStart = clip.getProperty (IDs::startBeats, 0.0);
        const double clipEnd = clip.getProperty (IDs::endBeats, clipStart);
        // For a clip from beat 4 to 8, a note moved to 4 keeps its pin and one moved to 8 loses
        // it. A pin to a clip that is no longer found is removed too.
        keepsPin = newStart >= clipStart - eps && newStart < clipEnd - eps;
    }

    if (!keepsPin)
        note.removeProperty (IDs::clipId, &project.undoManager);
}

void MidiNotes::resizeNote (juce::ValueTree note, double newLength)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (note.isValid())
        note.setProperty (IDs::l, newLength, &project.undoManager);
}

void MidiNotes::deleteNotes (const juce::Array<juce::ValueTree>& notesToDelete)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto notes = project.tree.getChildWithName (IDs::NOTES);

    if (!notes.isValid())
        return;

    for (int i = notesToDelete.size(); --i >= 0;)
    {
        auto note = notesToDelete.getReference (i);

        // The parent check passes over invalid notes, notes of another tree and a note listed
        // twice, which has no parent after its first removal.
        if (note.getParent() == notes)
            notes.removeChild (note, &project.undoManager);
    }
}

//==============================================================================
MidiClipList MidiNotes::getMidiClips (int trackIndex) const
{
    return collectMidiClips (trackIndex, project.tree.getChildWithName (IDs::NOTES));
}

MidiClipList MidiNotes::getMidiClips (int trackIndex,
                                      const std::vector<juce::ValueTree>& candidateNotes) const
{
    return collectMidiClips (trackIndex, candidateNotes);
}

// Copies the stored clips up front. The caller then adds notes to the read one by one and finishes
// it, as collectMidiClips does in one go.
MidiClipRead MidiNotes::beginMidiClipRead (int trackIndex) const
{
    const auto track = project.getTracks().getExistingMidiTrack (trackIndex);
    MidiClipList stored;

    for (const auto& child : track.getChildWithName (IDs::MIDI_CLIPS))
        if (isListedClipNode (child))
            stored.push_back (readStoredClip (child));

    return { track, trackIndex, std::move (stored) };
}

// A template so that the same loop takes the NOTES node, whose children it walks, or a vector of
// candidate notes.
template <typename Notes>
MidiClipList MidiNotes::collectMidiClips (int trackIndex, const Notes& notes) const
{
    auto read = beginMidiClipRead (trackIndex);

    for (const auto& note : notes)
        read.add (note);

    return read.finish();
}

juce::ValueTree MidiNotes::findMidiClip (int trackIndex, const juce::String& clipId) const
{
    // Without this check an empty id would match a clip that has none.
    if (clipId.isEmpty())
        return {};

    const auto track = project.getTracks().getExistingMidiTrack (trackIndex);

    for (const auto& child : track.getChildWithName (IDs::MIDI_CLIPS))
        if (child.hasType (IDs::MIDI_CLIP) && child.getProperty (IDs::clipId).toString() == clipId)
            return child;

    return {};
}

// A pinned clip decides alone, whatever the beat. A note without a pin, or whose clip is gone, is
// judged by the clip at its beat.
bool MidiNotes::isBeatInMutedMidiClip (int trackIndex, double beat, const juce::String& noteClipId) const
{
    const auto clips =
        project.getTracks().getExistingMidiTrack (trackIndex).getChildWithName (IDs::MIDI_CLIPS);

    // Clips without an id are ignored here as everywhere else, so playback and the arrangement agree.
    const auto anyMuted =
        std::any_of (clips.begin(),
                     clips.end(),
                     [] (const juce::ValueTree& child) {
                         return isListedClipNode (child) && (bool) child.getProperty (IDs::clipMuted, false);
                     });

    // Spares tracks without a muted clip the searches below.
    if (!anyMuted)
        return false;

    if (noteClipId.isNotEmpty())
        for (const auto& child : clips)
            if (child.hasType (IDs::MIDI_CLIP) && child.getProperty (IDs::clipId).toString() == noteClipId)
                return child.getProperty (IDs::clipMuted, false);

    // Walks backwards so that the last stored of overlapping clips decides. With a muted clip from
    // 0 to 8 and an unmuted one from 4 to 8 stored after it, beat 2 is muted and beat 5 is not.
    for (int i = clips.getNumChildren(); --i >= 0;)
    {
        const auto child = clips.getChild (i);

        if (!isListedClipNode (child))
            continue;

        const double start = child.getProperty (IDs::startBeats, 0.0);
        const double end = child.getProperty (IDs::endBeats, start);

        if (beat >= start - eps && beat < end - eps)
            return child.getProperty (IDs::clipMuted, false);
    }

    return false;
}
} // namespace Project
