/*
 * Helpers for tests of MIDI clips: some put notes and stored clips into a project's tree, others
 * compare a resulting clip list with the expected one. The writers change the tree directly, with
 * no undo manager for the properties they set, and return handles to the live nodes, so a test can
 * go on editing what it added.
 */
#pragma once

#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace cliptest
{
namespace IDs = Project::IDs;

inline juce::ValueTree addNote (
    Project::ProjectState& state, int track, double start, double length = 1.0, const juce::String& pin = {})
{
    state.getNotes().addNote (60, start, length, 100, track);
    const auto notes = state.tree.getChildWithName (IDs::NOTES);
    // Takes the last child as the note just added, which relies on new notes going to the end of
    // NOTES.
    auto note = notes.getChild (notes.getNumChildren() - 1);

    // Without a pin the clipId property is left alone, so the note names no clip through this
    // helper.
    if (pin.isNotEmpty())
        note.setProperty (IDs::clipId, pin, nullptr);

    return note;
}

inline juce::ValueTree addStoredClip (Project::ProjectState& state,
                                      int track,
                                      const juce::String& id,
                                      double start,
                                      double end,
                                      bool muted = false)
{
    auto clips = Project::getOrCreateMidiClipsNode (state.getTracks().getTrack (track), nullptr);
    juce::ValueTree clip (IDs::MIDI_CLIP);
    clip.setProperty (IDs::clipId, id, nullptr);
    clip.setProperty (IDs::name, id, nullptr);
    clip.setProperty (IDs::startBeats, start, nullptr);
    clip.setProperty (IDs::endBeats, end, nullptr);
    clip.setProperty (IDs::clipMuted, muted, nullptr);
    // The clip is appended after its properties are set, so listeners on the tree see it arrive
    // complete.
    clips.appendChild (clip, nullptr);
    return clip;
}

using projecttest::settle;

inline std::vector<juce::ValueTree> notesOfTrack (const Project::ProjectState& state, int track)
{
    std::vector<juce::ValueTree> notes;

    // A note with no track property reads as -1 and so matches no real track. If there is no NOTES
    // node the loop does not run.
    for (const auto& note : state.tree.getChildWithName (IDs::NOTES))
        if ((int) note.getProperty (IDs::c, -1) == track)
            notes.push_back (note);

    return notes;
}

struct ExpectedClip
{
    const char* clipId;
    double start, end;
    bool implicit;
};

inline void expectClips (const Project::MidiClipList& clips, std::initializer_list<ExpectedClip> expected)
{
    // Stops before clips is indexed past its end. ASSERT leaves only this helper, so the calling
    // test carries on.
    ASSERT_EQ (clips.size(), expected.size());
    size_t i = 0;

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.clipId);
        const auto& clip = clips[i++];
        EXPECT_EQ (clip.clipId, juce::String (e.clipId));
        EXPECT_NEAR (clip.startBeats, e.start, 1e-9);
        EXPECT_NEAR (clip.endBeats, e.end, 1e-9);
        EXPECT_EQ (clip.isImplicit, e.implicit);
    }
}
/** The same clips in the same order, every field alike. */
inline void expectSameClips (const Project::MidiClipList& got, const Project::MidiClipList& expected)
{
    ASSERT_EQ (got.size(), expected.size());

    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE (expected[i].clipId);
        EXPECT_EQ (got[i].clipId, expected[i].clipId);
        EXPECT_EQ (got[i].name, expected[i].name);
        EXPECT_DOUBLE_EQ (got[i].startBeats, expected[i].startBeats);
        EXPECT_DOUBLE_EQ (got[i].endBeats, expected[i].endBeats);
        EXPECT_EQ (got[i].muted, expected[i].muted);
        EXPECT_EQ (got[i].colour, expected[i].colour);
        EXPECT_EQ (got[i].isImplicit, expected[i].isImplicit);
    }
}
} // namespace cliptest
