/*
 * Derives the implicit clips of one MIDI track from its loose notes, in steps small enough to
 * spread over many calls. A note that no stored clip claims is traced to its four-bar block, then
 * to the stretch of that block the stored clips leave free, and that stretch is kept once as a
 * segment. The free stretches are cached per block, which holds good because the stored clips do
 * not change after construction. Finishing only reads this state, so a call part-way gives the
 * clips of the notes added so far.
 */
#include "project/MidiClipRead.h"

#include "project/Identifiers.h"

#include <algorithm>
#include <cmath>

namespace Project
{
namespace
{
namespace IDs = Project::IDs;
constexpr double eps = clipBeatTolerance;

// The first bar (counted from 0) of the four-bar block that holds the beat. Limited so that
// absurd beats from a damaged file cannot overflow the conversion.
juce::int64 blockFirstBar (double beat)
{
    // Beat 37.5 gives 37.5 / 16 = 2.34, floored to block 2, whose first bar is 8.
    const auto block = std::floor (juce::jlimit (0.0, 1.0e15, beat) / implicitClipBlockBeats);
    return (juce::int64) block * 4;
}
} // namespace

MidiClipRead::MidiClipRead (const juce::ValueTree& midiTrack, int index, MidiClipList storedClips)
    : track (midiTrack)
    , trackIndex (index)
    , stored (std::move (storedClips))
{
}

// The pieces of the block [blockStart, blockStart + 16) that no stored clip covers.
std::vector<MidiClipRead::BeatRange> MidiClipRead::freeRangesOfBlock (double blockStart) const
{
    const double blockEnd = blockStart + implicitClipBlockBeats;
    std::vector<BeatRange> ranges{ { blockStart, blockEnd } };

    for (const auto& clip : stored)
    {
        if (clip.endBeats <= blockStart + eps || clip.startBeats >= blockEnd - eps)
            continue;

        std::vector<BeatRange> remaining;

        // Cuts the clip out of each range it overlaps, leaving up to two pieces: a clip from 20 to
        // 24 splits the block 16 to 32 into 16 to 20 and 24 to 32. A piece no longer than eps is
        // dropped.
        for (const auto& range : ranges)
        {
            if (clip.endBeats <= range.start + eps || clip.startBeats >= range.end - eps)
            {
                remaining.push_back (range);
                continue;
            }

            if (range.start + eps < clip.startBeats)
                remaining.push_back ({ range.start, clip.startBeats });

            if (clip.endBeats < range.end - eps)
                remaining.push_back ({ clip.endBeats, range.end });
        }

        ranges = std::move (remaining);
    }

    return ranges;
}

void MidiClipRead::add (const juce::ValueTree& note)
{
    if (!track.isValid() || !note.hasType (IDs::NOTE) || (int) note.getProperty (IDs::c, -1) != trackIndex)
        return;

    if (resolveNoteClipId (note, stored).isNotEmpty())
        return;

    const double start = juce::jmax ((double) note.getProperty (IDs::s, 0.0), 0.0);

    // juce::jmax returns a NaN given as its first argument, so this catches NaN as well as
    // infinity; neither has a block.
    if (!std::isfinite (start))
        return;

    const auto firstBar = blockFirstBar (start);
    auto blockRanges = freeRangesByBlock.find (firstBar);

    if (blockRanges == freeRangesByBlock.end())
        blockRanges = freeRangesByBlock.emplace (firstBar, freeRangesOfBlock ((double) firstBar * 4.0)).first;

    const auto& ranges = blockRanges->second;
    const auto holding = std::find_if (ranges.begin(),
                                       ranges.end(),
                                       [start] (const BeatRange& range)
                                       { return start >= range.start - eps && start < range.end - eps; });

    if (holding == ranges.end())
        return;

    // A leftover shorter than a quarter beat is widened at its end: 23.9 to 24 becomes 23.9 to
    // 24.15.
    const ImplicitSegment candidate{ firstBar,
                                     holding->start,
                                     juce::jmax (holding->end, holding->start + minimumClipBeats) };

    const auto same = [&candidate] (const ImplicitSegment& kept)
    { return std::abs (kept.start - candidate.start) <= eps && std::abs (kept.end - candidate.end) <= eps; };
    // Notes mostly come in time order, so the newest segment is the likely one.
    const bool known =
        (!segments.empty() && same (segments.back())) || std::any_of (segments.begin(), segments.end(), same);

    if (!known)
        segments.push_back (candidate);
}

bool MidiClipRead::readSome (const std::vector<juce::ValueTree>& notes, int maxNotes)
{
    // The position carries over between calls, so each call must be given the same list. A
    // negative count adds nothing.
    const auto end = juce::jmin (notes.size(), readUpTo + (size_t) juce::jmax (maxNotes, 0));

    for (; readUpTo < end; ++readUpTo)
        add (notes[readUpTo]);

    return readUpTo == notes.size();
}

MidiClipList MidiClipRead::finish() const
{
    if (!track.isValid())
        return {};

    auto clips = stored;
    auto sorted = segments;
    std::stable_sort (sorted.begin(),
                      sorted.end(),
                      [] (const ImplicitSegment& a, const ImplicitSegment& b)
                      {
                          if (std::abs (a.start - b.start) > eps)
                              return a.start < b.start;

                          return a.end < b.end;
                      });

    std::map<juce::int64, int> countPerBlock;

    for (const auto& segment : sorted)
    {
        // The rank counts a block's segments in start order. On track 0, segments 16 to 20 and 24
        // to 32 get synth_0_4 and synth_0_4_1; before a note brings the first one, the second is
        // itself synth_0_4, so ids settle only once all notes are in.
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
} // namespace Project
