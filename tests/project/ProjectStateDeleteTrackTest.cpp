/*
 * Builds a project in which the things tied to a track number carry that track's original number,
 * deletes a track and checks that the survivors still own their things. Notes, events, MIDI track
 * chains, instrument entries and take sets are keyed by the track's index, so they must be
 * renumbered together with the tracks; an audio track's chain is keyed by its id and keeps its
 * key. Undo and redo have to move all of this as one step.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "project/TrackTreeLookups.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// Four MIDI tracks 0..3 and an audio track 4 (id 1). Every MIDI track has a note and an event on
// it, its own chain "track_N", its own instrument entry and, for tracks 1..3, a take set, all
// carrying the track's original number so that a mix-up shows.
class DeleteTrackTest : public ::testing::Test
{
protected:
    // The audio track is added first and gets index 4, after the four MIDI tracks of a new state.
    // The tree data then goes in with a null undo manager, and the history is cleared at the end,
    // so that a deletion is the first step a test can undo.
    DeleteTrackTest()
    {
        state.getTracks().addAudioTrack ({}, false);
        auto notes = state.tree.getChildWithName (IDs::NOTES);
        auto events = state.tree.getChildWithName (IDs::MIDI_EVENTS);
        auto chains = state.tree.getChildWithName (IDs::FX_CHAINS);

        for (int i = 0; i < 4; ++i)
        {
            juce::ValueTree note (IDs::NOTE);
            note.setProperty (IDs::n, 60 + i, nullptr);
            note.setProperty (IDs::c, i, nullptr);
            notes.appendChild (note, nullptr);

            juce::ValueTree event (IDs::MIDI_EVENT);
            event.setProperty (IDs::eventType, "cc", nullptr);
            event.setProperty (IDs::value, i, nullptr);
            event.setProperty (IDs::c, i, nullptr);
            events.appendChild (event, nullptr);

            juce::ValueTree bus (IDs::FX_BUS);
            bus.setProperty (IDs::bus, Project::makeTrackId (i), nullptr);
            bus.setProperty (IDs::displayName, "chain of " + juce::String (i), nullptr);
            chains.appendChild (bus, nullptr);

            state.getInstruments().changeInstrument (i, "instrument of " + juce::String (i), "/i" + juce::String (i) + ".sf2");
            state.getTracks().getTrack (i).setProperty (IDs::name, "original " + juce::String (i), nullptr);

            if (i > 0)
            {
                // Takes go into a map keyed by track index, not into a tree node, so a comparison
                // of trees does not cover them. Track 0 gets none, which shows whether an empty
                // slot stays empty.
                Project::TrackTakes takes;
                takes.baseName = "takes of " + juce::String (i);
                takes.takes.resize (2);
                takes.takes[1].takeNumber = 2;
                state.getTakes().getMap()[i] = takes;
            }
        }

        juce::ValueTree audioChain (IDs::FX_BUS);
        audioChain.setProperty (IDs::bus, Project::makeAudioTrackId (1), nullptr);
        audioChain.setProperty (IDs::displayName, "audio chain", nullptr);
        chains.appendChild (audioChain, nullptr);
        juce::ValueTree master (IDs::FX_BUS);
        master.setProperty (IDs::bus, "master", nullptr);
        master.setProperty (IDs::displayName, "master chain", nullptr);
        chains.appendChild (master, nullptr);

        state.undoManager.clearUndoHistory();
    }

    // Each surviving track, by its new index, must still own its original things.
    void expectEveryTrackKeepsItsOwn (const std::vector<int>& originals)
    {
        for (int index = 0; index < (int) originals.size(); ++index)
        {
            const int original = originals[(size_t) index];
            SCOPED_TRACE ("track " + juce::String (index) + " was " + juce::String (original));
            const auto track = state.getTracks().getTrack (index);
            // Inside a helper, ASSERT_TRUE leaves the helper but not the calling test, which goes
            // on with its next check.
            ASSERT_TRUE (track.isValid());

            // A negative number stands for the audio track, which has no original MIDI number; its
            // place and kind are all that is compared.
            if (original < 0)
            {
                EXPECT_TRUE (Project::isAudioTrack (track));
                continue;
            }

            EXPECT_EQ (track.getProperty (IDs::name).toString(), "original " + juce::String (original));
            EXPECT_EQ (chainName (Project::makeTrackId (index)), "chain of " + juce::String (original));
            EXPECT_EQ (instrumentName (index), "instrument of " + juce::String (original));
            EXPECT_EQ (state.getTakes().getTakeBaseName (index),
                       original > 0 ? "takes of " + juce::String (original) : "");
            EXPECT_EQ (notePitchesOf (index), std::vector<int>{ 60 + original });
        }
    }

    juce::String chainName (const juce::String& bus) const
    {
        return projecttest::chainName (state.tree, bus);
    }

    juce::String instrumentName (int index) const
    {
        return projecttest::instrumentEntryName (state.tree, index);
    }

    std::vector<int> notePitchesOf (int track) const
    {
        return projecttest::valuesOnTrack (state.tree, IDs::NOTES, track, IDs::n);
    }

    Project::ProjectState state;
};

TEST_F (DeleteTrackTest, DeletingAMidiTrackRenumbersEverythingInOneUndoStep)
{
    // A deep copy is needed: a second ValueTree handle would follow the deletion and compare equal
    // no matter what undo did.
    const auto before = state.tree.createCopy();
    ASSERT_TRUE (state.getTracks().deleteTrack (1));

    EXPECT_EQ (state.undoManager.getUndoDescription(), "Delete Track");
    EXPECT_EQ (state.getMixerNode().getNumChildren(), 4);
    EXPECT_EQ (state.tree.getChildWithName (IDs::NOTES).getNumChildren(), 3);
    EXPECT_EQ (state.tree.getChildWithName (IDs::MIDI_EVENTS).getNumChildren(), 3);
    // The chains of tracks 2 and 3 moved down to the keys of 1 and 2. A leftover under 3 would
    // mean that one was copied and not moved.
    EXPECT_TRUE (chainName (Project::makeTrackId (3)).isEmpty());
    EXPECT_EQ (chainName ("audio_track_1"), "audio chain"); // keyed by the audio track id, which stays
    EXPECT_EQ ((int) state.getTracks().getTrack (3).getProperty (IDs::audioTrackId), 1);
    EXPECT_EQ ((int) state.getTracks().getTrack (2).getProperty (IDs::midiChannel), 3); // channels stay
    // Read as new index to original number: index 1 now holds the old track 2, index 2 the old
    // track 3, and index 3 the audio track.
    expectEveryTrackKeepsItsOwn ({ 0, 2, 3, -1 });

    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_TRUE (state.tree.isEquivalentTo (before));
    expectEveryTrackKeepsItsOwn ({ 0, 1, 2, 3, -1 });
    EXPECT_FALSE (state.undoManager.canUndo());

    ASSERT_TRUE (state.undoManager.redo());
    expectEveryTrackKeepsItsOwn ({ 0, 2, 3, -1 });
}

TEST_F (DeleteTrackTest, TakesChangedAfterADeleteSurviveItsUndo)
{
    ASSERT_TRUE (state.getTracks().deleteTrack (1));
    // Rates take 2 of the set that came from track 2. Undo must move this set back with its new
    // rating; restoring a copy of the takes made before the deletion would lose it.
    state.getTakes().setTakeRating (1, 2, 1); // track 2 is now track 1

    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_EQ (state.getTakes().getTakeRatings (2), (std::vector<int>{ 0, 1 }));
    EXPECT_EQ (state.getTakes().getTakeRatings (1), (std::vector<int>{ 0, 0 }));
}

TEST_F (DeleteTrackTest, DeletingAnAudioTrackKeepsNotesButLowersHigherNumbers)
{
    state.getTracks().addMidiTrack ("Strings", "default_sine", true); // index 5
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::n, 90, nullptr);
    note.setProperty (IDs::c, 5, nullptr);
    state.tree.getChildWithName (IDs::NOTES).appendChild (note, nullptr);
    state.undoManager.clearUndoHistory();

    ASSERT_TRUE (state.getTracks().deleteTrack (4));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Delete Audio Track");
    // The note written for track 5 now reads 4. All five notes remain, as none of them carried the
    // deleted number 4.
    EXPECT_EQ (notePitchesOf (4), std::vector<int>{ 90 });
    EXPECT_EQ (state.getTracks().getTrack (4).getProperty (IDs::name).toString(), "Strings");
    EXPECT_EQ (state.tree.getChildWithName (IDs::NOTES).getNumChildren(), 5);
    expectEveryTrackKeepsItsOwn ({ 0, 1, 2, 3 });

    // The deleted track's chain goes with it, so the next audio track (which gets its id again)
    // starts without it; undo brings it back.
    EXPECT_TRUE (chainName ("audio_track_1").isEmpty());
    EXPECT_EQ (chainName ("master"), "master chain");
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_EQ (chainName ("audio_track_1"), "audio chain");
    ASSERT_TRUE (state.undoManager.redo());
    // No audio track is left after the redo, so ids start at 1 again and the new track would find
    // any chain still stored under audio_track_1.
    EXPECT_EQ ((int) state.getTracks().addAudioTrack ({}, false).getProperty (IDs::audioTrackId), 1);
    EXPECT_TRUE (chainName ("audio_track_1").isEmpty());
}

TEST_F (DeleteTrackTest, RefusedDeletesChangeNothing)
{
    EXPECT_FALSE (state.getTracks().deleteTrack (9));
    EXPECT_FALSE (state.undoManager.canUndo());

    Project::ProjectState single;
    // Deletes from the top down, because each deletion lowers the numbers above it; counting up
    // would run past the end.
    for (int i = 3; i > 0; --i)
        ASSERT_TRUE (single.getTracks().deleteTrack (i));
    EXPECT_FALSE (single.getTracks().deleteTrack (0)); // the last track stays
    EXPECT_EQ (single.getMixerNode().getNumChildren(), 1);
}
} // namespace
