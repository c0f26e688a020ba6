#include "ui/arrangement/TrackNoteIndex.h"

#include "project/Identifiers.h"

namespace UI
{
TrackNoteIndex::~TrackNoteIndex() { watched.removeListener (this); }

const std::vector<juce::ValueTree>& TrackNoteIndex::getNotes (const juce::ValueTree& notesNode, int trackIndex)
{
    if (notesNode != watched)
    {
        watched.removeListener (this);
        watched = notesNode;
        watched.addListener (this);
        stale = true;
    }

    if (stale)
    {
        // The lists keep their storage, so a note edit reads the notes again without reallocating.
        for (auto& entry : byTrack)
            entry.second.clear();

        for (const auto& note : watched)
            if (note.hasType (Project::IDs::NOTE))
                if (const int track = note.getProperty (Project::IDs::c, 0); track >= 0)
                    byTrack[track].push_back (note);

        stale = false;
    }

    const auto found = byTrack.find (trackIndex);
    return found != byTrack.end() ? found->second : none;
}
} // namespace UI
