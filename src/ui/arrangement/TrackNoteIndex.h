#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <vector>

namespace UI
{
/**
    Every track's NOTE nodes, read in one walk of the project's notes and kept until a note changes,
    so that a lane coming into view does not walk all the notes of the project for its own. A big
    song's walk can be cut into slices, one a message. Message thread only.
*/
class TrackNoteIndex : private juce::ValueTree::Listener
{
public:
    TrackNoteIndex() = default;
    ~TrackNoteIndex() override;

    /** The track's notes in tree order (a note without a track number belongs to track 0). A
        project load swaps in another notes node without telling its listeners, so the node is
        passed each time and compared. Finishes a walk still under way. */
    const std::vector<juce::ValueTree>& getNotes (const juce::ValueTree& notesNode, int trackIndex);

    /** Walks on over at most `maxNotes` notes; true once the index holds all of them. A change to
        the notes meanwhile starts the walk again. */
    bool readSome (const juce::ValueTree& notesNode, int maxNotes);

    bool isReady (const juce::ValueTree& notesNode) const noexcept { return notesNode == watched && ! stale; }

private:
    void changed() noexcept
    {
        stale = true;
        readUpTo = 0;
    }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed(); }
    void valueTreeRedirected (juce::ValueTree&) override { changed(); }

    juce::ValueTree watched;
    bool stale = true;
    int readUpTo = 0; // the notes a walk under way has read
    std::map<int, std::vector<juce::ValueTree>> byTrack;
    const std::vector<juce::ValueTree> none {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackNoteIndex)
};
} // namespace UI
