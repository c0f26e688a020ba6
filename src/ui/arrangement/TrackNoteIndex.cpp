/*
 * Sorts the children of a notes node into one list per track and reuses the lists until a tree
 * callback marks them stale. getNotes is readSome without a limit followed by a lookup, so both
 * share the same resume position.
 */
#include "ui/arrangement/TrackNoteIndex.h"

#include "project/Identifiers.h"

#include <limits>

namespace UI
{
TrackNoteIndex::~TrackNoteIndex() { watched.removeListener (this); }

const std::vector<juce::ValueTree>& TrackNoteIndex::getNotes (const juce::ValueTree& notesNode, int trackIndex)
{
    readSome (notesNode, std::numeric_limits<int>::max());
    const auto found = byTrack.find (trackIndex);
    return found != byTrack.end() ? found->second : none;
}

bool TrackNoteIndex::readSome (const juce::ValueTree& notesNode, int maxNotes)
{
    // The listener has to move along with the node, or edits to the new one would go unnoticed.
    if (notesNode != watched)
    {
        watched.removeListener (this);
        watched = notesNode;
        watched.addListener (this);
        changed();
    }

    if (! stale)
        return true;

    // The lists keep their storage, so a note edit reads the notes again without reallocating.
    if (readUpTo == 0)
        for (auto& entry : byTrack)
            entry.second.clear();

    const int total = watched.getNumChildren();
    // Comparing the remainder avoids overflow when getNotes passes the largest int. With 10 notes,
    // 4 read and a limit of 3, the walk stops at 7.
    const int end = total - readUpTo > maxNotes ? readUpTo + maxNotes : total;

    for (; readUpTo < end; ++readUpTo)
    {
        const auto note = watched.getChild (readUpTo);

        if (note.hasType (Project::IDs::NOTE))
            if (const int track = note.getProperty (Project::IDs::c, 0); track >= 0)
                byTrack[track].push_back (note);
    }

    stale = readUpTo < total;
    return ! stale;
}
} // namespace UI
