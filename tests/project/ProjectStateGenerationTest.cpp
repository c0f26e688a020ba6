/*
 * Checks the generation settings, the instrument entries and the plugin state that a ProjectState
 * stores, and which of these writes count as undo steps. Generation data and generated files go
 * through the undo manager, while instrument and plugin changes leave no step of their own. The
 * tests also remove nodes or use unknown track numbers to show which calls create what is missing
 * and which do nothing.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
TEST (ProjectStateGeneration, GenerationDataIsOneUndoStep)
{
    Project::ProjectState state;
    state.getGeneration().setGenerationData ("dark techno", 128, "A minor", "techno");

    const auto generation = state.tree.getChildWithName (IDs::GENERATION);
    EXPECT_EQ (generation.getProperty (IDs::prompt).toString(), "dark techno");
    EXPECT_EQ ((int) generation.getProperty (IDs::bpm), 128);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Update Generation Data");
    EXPECT_TRUE (state.dirty);

    // The same values again must not add a step. One undo therefore takes back the first call's
    // four values, and as none of them existed before, the node ends up with no properties.
    state.getGeneration().setGenerationData ("dark techno", 128, "A minor", "techno");
    EXPECT_TRUE (state.undoManager.undo());
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_EQ (generation.getNumProperties(), 0);
}

TEST (ProjectStateGeneration, MissingGenerationNodeChangesNothing)
{
    Project::ProjectState state;
    state.tree.removeChild (state.tree.getChildWithName (IDs::GENERATION), nullptr);
    // Reset so that the flag can be raised by the two setters below and nothing earlier.
    state.dirty = false;

    state.getGeneration().setGenerationData ("x", 100, "C", "pop");
    state.getGeneration().setGeneratedFiles ("/a.mid", "/a.wav");
    EXPECT_FALSE (state.tree.getChildWithName (IDs::GENERATION).isValid());
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_FALSE (state.dirty);
}

TEST (ProjectStateGeneration, GeneratedFiles)
{
    Project::ProjectState state;
    state.getGeneration().setGeneratedFiles ("/tmp/a.mid", "/tmp/a.wav");
    const auto generation = state.tree.getChildWithName (IDs::GENERATION);
    EXPECT_EQ (generation.getProperty (IDs::midiPath).toString(), "/tmp/a.mid");
    EXPECT_EQ (generation.getProperty (IDs::audioPath).toString(), "/tmp/a.wav");
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Update Generated Files");
}

TEST (ProjectStateGeneration, InstrumentEntriesPerTrack)
{
    Project::ProjectState state;
    const auto instruments = state.tree.getChildWithName (IDs::INSTRUMENTS);

    state.getInstruments().changeInstrument (2, "Piano", "/sf/piano.sf2");
    ASSERT_EQ (instruments.getNumChildren(), 1);
    EXPECT_FALSE (state.undoManager.canUndo()) << "the user's whole instrument change is the step";

    // Entries are matched by track index, so a second change for track 2 overwrites its entry
    // instead of adding one.
    state.getInstruments().changeInstrument (2, "Organ", "/sf/organ.sf2");
    ASSERT_EQ (instruments.getNumChildren(), 1);
    EXPECT_EQ (instruments.getChild (0).getProperty (IDs::name).toString(), "Organ");

    state.getInstruments().changeInstrument (3, "Bass", "/sf/bass.sfz");
    ASSERT_EQ (instruments.getNumChildren(), 2);
    EXPECT_EQ ((int) instruments.getChild (1).getProperty (IDs::index), 3);
    EXPECT_EQ (instruments.getChild (1).getProperty (IDs::path).toString(), "/sf/bass.sfz");
}

TEST (ProjectStateGeneration, InstrumentsNodeIsCreatedOnlyByItsGetter)
{
    Project::ProjectState state;
    state.tree.removeChild (state.tree.getChildWithName (IDs::INSTRUMENTS), nullptr);

    // Without the node the change is dropped silently. A caller has to use getInstrumentsNode
    // first, which adds the node as the last child of the tree.
    state.getInstruments().changeInstrument (0, "Piano", "/p.sf2");
    EXPECT_FALSE (state.tree.getChildWithName (IDs::INSTRUMENTS).isValid());

    auto instruments = state.getInstruments().getInstrumentsNode();
    EXPECT_EQ (state.tree.indexOf (instruments), state.tree.getNumChildren() - 1);
    state.getInstruments().changeInstrument (0, "Piano", "/p.sf2");
    EXPECT_EQ (instruments.getNumChildren(), 1);
}

TEST (ProjectStateGeneration, PluginState)
{
    // The format is trimmed, and a blank one becomes VST3. The state text itself must keep its
    // spaces, as the check on it shows.
    const std::pair<const char*, const char*> formats[] = { { "", "VST3" }, { "   ", "VST3" }, { " AU ", "AU" } };

    for (auto [format, stored] : formats)
    {
        SCOPED_TRACE (format);
        Project::ProjectState state;
        state.getInstruments().setTrackPluginState (1, " abc= ", format);
        EXPECT_EQ (state.getInstruments().getTrackPluginState (1), " abc= ");
        EXPECT_EQ (state.getTracks().getTrack (1).getProperty (IDs::pluginFormat).toString(),
                   juce::String (stored));
    }

    Project::ProjectState state;
    state.getInstruments().setTrackPluginState (7, "old", "VST3");
    EXPECT_TRUE (state.getTracks().getTrack (7).isValid()); // created first
    // Creating track 7 may have left a step; after clearing, the check below is about the state
    // write alone.
    state.undoManager.clearUndoHistory();

    state.getInstruments().setTrackPluginState (7, "state", "VST3");
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_EQ (state.getInstruments().getTrackPluginState (7), "state");

    state.getInstruments().clearTrackPluginState (7);
    EXPECT_TRUE (state.getInstruments().getTrackPluginState (7).isEmpty());
    EXPECT_FALSE (state.getTracks().getTrack (7).hasProperty (IDs::pluginFormat));

    // Reading or clearing the state of track 12 does not create it, unlike setting it, and a
    // negative index creates nothing even when set.
    EXPECT_TRUE (state.getInstruments().getTrackPluginState (12).isEmpty());
    state.getInstruments().clearTrackPluginState (12);
    EXPECT_FALSE (state.getTracks().getTrack (12).isValid());
    state.getInstruments().setTrackPluginState (-1, "x", "");
    EXPECT_FALSE (state.getTracks().getTrack (-1).isValid());
}
} // namespace
