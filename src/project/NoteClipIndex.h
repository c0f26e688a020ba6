#pragma once

#include "project/MidiClips.h"

#include <utility>
#include <vector>

namespace Project
{
/** resolveNoteClipId for many notes against one list: built once over the list, each look-up a
    binary search instead of a walk over every clip. Holds no reference to the list. */
class NoteClipIndex
{
public:
    explicit NoteClipIndex (const MidiClipList& clips);

    /** The position in the list of the clip resolveNoteClipId names for the note, or -1. Of clips
        sharing an id, the first. */
    int find (const juce::ValueTree& note) const;

private:
    /** Which clip of one kind holds each stretch between the clips' edges; -1 where none does. */
    struct Cover
    {
        std::vector<double> edges;
        std::vector<int> holder; // one fewer than the edges
        int find (double beat) const;
    };

    Cover stored, implicit;
    std::vector<std::pair<juce::String, int>> firstById; // sorted by id
    std::vector<int> firstOfSameId;                      // per clip: the first clip with its id
};
} // namespace Project
