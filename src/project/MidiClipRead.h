#pragma once

#include "project/MidiClips.h"

#include <map>
#include <vector>

namespace Project
{
/** A track's clips read from its notes a few at a time (MidiNotes::beginMidiClipRead): its
    stored clips, then each loose note brings the implicit clip of its four-bar block's free stretch.
    Reading all of the notes finishes with what MidiNotes::getMidiClips gives. A value. */
class MidiClipRead
{
public:
    MidiClipRead() = default;
    /** An invalid track reads no clips at all. */
    MidiClipRead (const juce::ValueTree& midiTrack, int trackIndex, MidiClipList storedClips);

    /** A note of another track, or no note at all, is passed over. */
    void add (const juce::ValueTree& note);
    /** Adds the list's next notes, at most `maxNotes`; true once every one of them is in. */
    bool readSome (const std::vector<juce::ValueTree>& notes, int maxNotes);
    /** The stored clips in child order, then the implicit clips by start. */
    MidiClipList finish() const;

private:
    struct BeatRange
    {
        double start, end;
    };

    struct ImplicitSegment
    {
        juce::int64 firstBar;
        double start, end;
    };

    std::vector<BeatRange> freeRangesOfBlock (double blockStart) const;

    juce::ValueTree track;
    int trackIndex = -1;
    MidiClipList stored;
    std::map<juce::int64, std::vector<BeatRange>> freeRangesByBlock;
    std::vector<ImplicitSegment> segments;
    size_t readUpTo = 0; // of the list readSome walks
};
} // namespace Project
