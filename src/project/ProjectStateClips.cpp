/*
 * Edits single notes and works out which clips a track has and which of them silence a beat.
 * Stored clips are nodes under the track, while implicit clips are computed on each call from
 * notes that no stored clip holds, in four-bar blocks cut around the stored clips.
 * collectMidiClips reads the stored clips first, resolves the notes against them, and then appends
 * the implicit ones with ids made from track, bar and rank. The note edits record into undoManager
 * without opening a transaction, so the caller decides which of them form one undo step.
 */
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

// A half-open stretch of beats: a note at end belongs to whatever follows.
struct BeatRange
{
    double start, end;
};

// A free range that holds at least one note, and so becomes an implicit clip. firstBar names the
// block and goes into the clip's id and name, while start and end may cover just a part of that
// block.
struct ImplicitSegment
{
    juce::int64 firstBar;
    double start, end;
};

// The first bar (counted from 0) of the four-bar block that holds the beat. Limited so that
// absurd beats from a damaged file cannot overflow the conversion.
juce::int64 blockFirstBar (double beat)
{
    // Beat 37.5 lies in block 2, whose first bar is 8. The beat must not be NaN, which the limit
    // would not catch; collectMidiClips checks for that first.
    const auto block = std::floor (juce::jlimit (0.0, 1.0e15, beat) / implicitClipBlockBeats);
    return (juce::int64) block * 4;
}

// The pieces of the block [blockStart, blockStart + 16) that no stored clip covers.
std::vector<BeatRange> freeRangesOfBlock (double blockStart, const MidiClipList& storedClips)
{
    // Starts with the whole block and lets each overlapping clip cut pieces out of it. For the
    // block 16 to 32, a clip from 20 to 24 leaves 16 to 20 and 24 to 32, and a second clip from 28
    // to 40 shortens the latter to 24 to 28.
    const double blockEnd = blockStart + implicitClipBlockBeats;
    std::vector<BeatRange> ranges{ { blockStart, blockEnd } };

    for (const auto& clip : storedClips)
    {
        // A clip that merely touches the block, or reaches in by no more than the tolerance, takes
        // nothing from it.
        if (clip.endBeats <= blockStart + eps || clip.startBeats >= blockEnd - eps)
            continue;

        std::vector<BeatRange> remaining;

        for (const auto& range : ranges)
        {
            if (clip.endBeats <= range.start + eps || clip.startBeats >= range.end - eps)
            {
                remaining.push_back (range);
                continue;
            }

            // Leftovers no wider than the tolerance are dropped on both sides, so a fully covered
            // block ends with no ranges instead of slivers.
            if (range.start + eps < clip.startBeats)
                remaining.push_back ({ range.start, clip.startBeats });

            if (clip.endBeats < range.end - eps)
                remaining.push_back ({ clip.endBeats, range.end });
        }

        ranges = std::move (remaining);
    }

    return ranges;
}

// Turns a node into a record with a usable range whatever its properties say: a negative start
// becomes 0, a missing end becomes one block after the start, and an end before the start becomes
// start plus minimumClipBeats.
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
    // Read as 64 bits and masked, because an unsigned 32-bit colour can be too large for a signed
    // int.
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
void ProjectState::addNote (
    int noteNumber, double startBeats, double lengthBeats, int velocity, int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto notes = tree.getChildWithName (IDs::NOTES);

    if (!notes.isValid())
        return;

    notes.appendChild (makeNoteNode (noteNumber, startBeats, lengthBeats, velocity, trackIndex), &undoManager);
}

void ProjectState::moveNote (juce::ValueTree note, double newStart, int newNoteNumber)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!note.isValid())
        return;

    note.setProperty (IDs::s, newStart, &undoManager);
    note.setProperty (IDs::n, newNoteNumber, &undoManager);

    if (!note.hasProperty (IDs::clipId))
        return;

    // A note dragged out of the clip it is pinned to falls back to membership by position.
    const auto clip = findMidiClip (note.getProperty (IDs::c, -1), note.getProperty (IDs::clipId).toString());
    // A pin to a clip that is not stored cannot be kept, so it is dropped below.
    bool keepsPin = clip.isValid();

    if (keepsPin)
    {
        const double clipStart = clip.getProperty (IDs::startBeats, 0.0);
        const double clipEnd = clip.getProperty (IDs::endBeats, clipStart);
        // For a clip from 4 to 8, a start of 4 keeps the pin and a start of 8 loses it. Only the
        // start counts, so a note may ring on past the clip's end.
        keepsPin = newStart >= clipStart - eps && newStart < clipEnd - eps;
    }

    if (!keepsPin)
        note.removeProperty (IDs::clipId, &undoManager);
}

void ProjectState::resizeNote (juce::ValueTree note, double newLength)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (note.isValid())
        note.setProperty (IDs::l, newLength, &undoManager);
}

void ProjectState::deleteNotes (const juce::Array<juce::ValueTree>& notesToDelete)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto notes = tree.getChildWithName (IDs::NOTES);

    if (!notes.isValid())
        return;

    for (int i = notesToDelete.size(); --i >= 0;)
    {
        auto note = notesToDelete.getReference (i);

        // Skips nodes that are not in this list. A note given twice is also handled here, as it
        // has no parent after its first removal.
        if (note.getParent() == notes)
            notes.removeChild (note, &undoManager);
    }
}

//==============================================================================
MidiClipList ProjectState::getMidiClips (int trackIndex) const
{
    return collectMidiClips (trackIndex, tree.getChildWithName (IDs::NOTES));
}

MidiClipList ProjectState::getMidiClips (int trackIndex, const std::vector<juce::ValueTree>& candidateNotes) const
{
    // Stored clips are listed whatever the candidates are, but implicit ones come only from the
    // notes passed in. Leaving out a note can therefore drop an implicit clip or change the rank
    // in another one's id.
    return collectMidiClips (trackIndex, candidateNotes);
}

template <typename Notes>
MidiClipList ProjectState::collectMidiClips (int trackIndex, const Notes& notes) const
{
    const auto track = getExistingMidiTrack (trackIndex);

    if (!track.isValid())
        return {};

    MidiClipList clips;

    for (const auto& child : track.getChildWithName (IDs::MIDI_CLIPS))
        if (isListedClipNode (child))
            clips.push_back (readStoredClip (child));

    // Free ranges are worked out once per block and reused. This holds because clips contains only
    // stored clips until the note loop is over; implicit ones are appended after it.
    std::map<juce::int64, std::vector<BeatRange>> freeRangesByBlock;
    std::vector<ImplicitSegment> segments;

    for (const auto& note : notes)
    {
        if (!note.hasType (IDs::NOTE) || (int) note.getProperty (IDs::c, -1) != trackIndex)
            continue;

        if (resolveNoteClipId (note, clips).isNotEmpty())
            continue;

        // A note before beat 0 counts as lying at 0, so it falls into the first block.
        const double start = juce::jmax ((double) note.getProperty (IDs::s, 0.0), 0.0);

        if (!std::isfinite (start))
            continue;

        const auto firstBar = blockFirstBar (start);
        auto blockRanges = freeRangesByBlock.find (firstBar);

        if (blockRanges == freeRangesByBlock.end())
            blockRanges =
                freeRangesByBlock.emplace (firstBar, freeRangesOfBlock ((double) firstBar * 4.0, clips))
                    .first;

        const auto& ranges = blockRanges->second;
        const auto holding = std::find_if (ranges.begin(),
                                           ranges.end(),
                                           [start] (const BeatRange& range)
                                           { return start >= range.start - eps && start < range.end - eps; });

        if (holding == ranges.end())
            continue;

        // A free range can be narrower than a clip may be, so its end is moved out to the minimum
        // length.
        const ImplicitSegment candidate{ firstBar,
                                         holding->start,
                                         juce::jmax (holding->end, holding->start + minimumClipBeats) };

        // Many notes share a segment, and comparing within the tolerance keeps rounding from
        // listing it twice.
        const auto same = [&candidate] (const ImplicitSegment& kept)
        { return std::abs (kept.start - candidate.start) <= eps && std::abs (kept.end - candidate.end) <= eps; };
        // Notes mostly come in time order, so the newest segment is the likely one.
        const bool known = (! segments.empty() && same (segments.back()))
                           || std::any_of (segments.begin(), segments.end(), same);

        if (!known)
            segments.push_back (candidate);
    }

    // Sorting by time before ranks are given makes the ids independent of the order in which the
    // notes are stored.
    std::stable_sort (segments.begin(),
                      segments.end(),
                      [] (const ImplicitSegment& a, const ImplicitSegment& b)
                      {
                          if (std::abs (a.start - b.start) > eps)
                              return a.start < b.start;

                          return a.end < b.end;
                      });

    std::map<juce::int64, int> countPerBlock;

    for (const auto& segment : segments)
    {
        // The first segment of a block gets the plain id and later ones a rank. On track 2, two
        // segments in the block at bar 4 become synth_2_4 and synth_2_4_1, and both are named for
        // block 4 / 4 + 1 = 2.
        const int rank = countPerBlock[segment.firstBar]++;

        MidiClipInfo clip;
        clip.clipId = "synth_" + juce::String (trackIndex) + "_" + juce::String (segment.firstBar);

        if (rank > 0)
            clip.clipId << "_" << rank;

        clip.name = makeImplicitMidiClipName (track, trackIndex, (int) (segment.firstBar / 4 + 1));
        clip.startBeats = segment.start;
        clip.endBeats = segment.end;
        clip.isImplicit = true;
        clips.push_back (clip);
    }

    return clips;
}

// Finds stored clips only, so an implicit clip's id gives an invalid node until ensureMidiClipNode
// has stored it. If an id occurs twice, the first node is returned.
juce::ValueTree ProjectState::findMidiClip (int trackIndex, const juce::String& clipId) const
{
    if (clipId.isEmpty())
        return {};

    const auto track = getExistingMidiTrack (trackIndex);

    for (const auto& child : track.getChildWithName (IDs::MIDI_CLIPS))
        if (child.hasType (IDs::MIDI_CLIP) && child.getProperty (IDs::clipId).toString() == clipId)
            return child;

    return {};
}

bool ProjectState::isBeatInMutedMidiClip (int trackIndex, double beat, const juce::String& noteClipId) const
{
    const auto clips = getExistingMidiTrack (trackIndex).getChildWithName (IDs::MIDI_CLIPS);

    // Clips without an id are ignored here as everywhere else, so playback and the arrangement agree.
    const auto anyMuted =
        std::any_of (clips.begin(),
                     clips.end(),
                     [] (const juce::ValueTree& child) {
                         return isListedClipNode (child) && (bool) child.getProperty (IDs::clipMuted, false);
                     });

    if (!anyMuted)
        return false;

    // A pin decides alone, even if the beat lies outside that clip. A pin to a clip that is not
    // there falls through to the search by position.
    if (noteClipId.isNotEmpty())
        for (const auto& child : clips)
            if (child.hasType (IDs::MIDI_CLIP) && child.getProperty (IDs::clipId).toString() == noteClipId)
                return child.getProperty (IDs::clipMuted, false);

    // Searched from the back, so the later clip wins where two overlap. With a muted clip from 0
    // to 16 followed by an unmuted one from 8 to 16, beat 10 is heard and beat 4 is not.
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

    // Beats outside the stored clips are never muted. An implicit clip has no mute flag of its
    // own, as setMidiClipMuted stores it before setting one.
    return false;
}
} // namespace Project
