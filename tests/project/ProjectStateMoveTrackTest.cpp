/*
 * Checks that moving a track carries along everything that refers to the track by number, and that
 * refused moves leave no trace. The fixture stamps every item with its track's starting number, so
 * after a move the stamp tells whose item it was, while the index or bus tells who owns it now.
 * The order is checked after the move, the undo and the redo, in the project tree and in the take
 * map kept beside it.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "project/TrackTreeLookups.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
// Four MIDI tracks 0..3 and an audio track 4. Every MIDI track owns a note, an event, a chain
// "track_N", an instrument entry, a take set and a stored clip, all marked with the track's original
// number; tracks 0 and 1 have no stored channel, so the channel they play on follows their place.
class MoveTrackTest : public ::testing::Test
{
protected:
    MoveTrackTest()
    {
        state.getTracks().addAudioTrack ("Vox", false);
        auto notes = state.tree.getChildWithName (IDs::NOTES);
        auto events = state.tree.getChildWithName (IDs::MIDI_EVENTS);
        auto chains = state.tree.getChildWithName (IDs::FX_CHAINS);

        for (int i = 0; i < 4; ++i)
        {
            auto track = state.getTracks().getTrack (i);
            // Gives Track 1, Track 2, Lead 2 and Lead 3: two numbered names that a move must
            // renumber and two that must travel unchanged.
            track.setProperty (IDs::name, i < 2 ? "Track " + juce::String (i + 1) : "Lead " + juce::String (i), nullptr);
            if (i < 2)
                track.removeProperty (IDs::midiChannel, nullptr);
            else
                track.setProperty (IDs::midiChannel, 10 + i, nullptr);
            track.setProperty (IDs::instrumentId, "instrument " + juce::String (i), nullptr);

            juce::ValueTree note (IDs::NOTE);
            note.setProperty (IDs::n, 60 + i, nullptr);
            note.setProperty (IDs::c, i, nullptr);
            notes.appendChild (note, nullptr);

            juce::ValueTree event (IDs::MIDI_EVENT);
            event.setProperty (IDs::value, i, nullptr);
            event.setProperty (IDs::c, i, nullptr);
            events.appendChild (event, nullptr);

            juce::ValueTree bus (IDs::FX_BUS);
            bus.setProperty (IDs::bus, Project::makeTrackId (i), nullptr);
            bus.setProperty (IDs::displayName, "chain of " + juce::String (i), nullptr);
            chains.appendChild (bus, nullptr);

            state.getInstruments().changeInstrument (i, "entry of " + juce::String (i), {});

            Project::TrackTakes takes;
            takes.baseName = "takes of " + juce::String (i);
            takes.takes.resize (1);
            // This map is not part of state.tree, so comparing trees can't show a take set left
            // behind; expectOrder has to ask for it.
            state.getTakes().getMap()[i] = takes;
        }

        // Read after the loop, because the loop removes or sets the stored channels.
        channelsBefore = state.getMidiFiles().buildTrackChannelMap();
        // With an empty history, canUndo and the undo description speak for the move alone.
        state.undoManager.clearUndoHistory();
    }

    // The track now at each index must own everything of the original given for it.
    void expectOrder (const std::vector<int>& originals)
    {
        for (int index = 0; index < (int) originals.size(); ++index)
        {
            const int original = originals[(size_t) index];
            SCOPED_TRACE ("index " + juce::String (index) + " holds " + juce::String (original));
            const auto track = state.getTracks().getTrack (index);
            ASSERT_TRUE (track.isValid());
            EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), "instrument " + juce::String (original));
            EXPECT_EQ (chainName (Project::makeTrackId (index)), "chain of " + juce::String (original));
            EXPECT_EQ (entryName (index), "entry of " + juce::String (original));
            EXPECT_EQ (state.getTakes().getTakeBaseName (index), "takes of " + juce::String (original));
            // Comparing whole lists also catches a lost note or one left over from another track.
            EXPECT_EQ (childrenOf (IDs::NOTES, index, IDs::n), std::vector<int> { 60 + original });
            EXPECT_EQ (childrenOf (IDs::MIDI_EVENTS, index, IDs::value), std::vector<int> { original });
            // A moved track keeps the channel it played on, even with none stored: after 0 to 3,
            // index 3 must answer with the old channel of track 0.
            EXPECT_EQ (state.getMidiFiles().buildTrackChannelMap().at (index), channelsBefore.at (original));
            // Original 0 at index 3 is called Track 4, while original 2 stays Lead 2 wherever it
            // lands.
            EXPECT_EQ (track.getProperty (IDs::name).toString(),
                       original < 2 ? "Track " + juce::String (index + 1) : "Lead " + juce::String (original));
        }
        EXPECT_EQ (state.getTracks().getTrack (4).getProperty (IDs::name).toString(), "Vox");
    }

    juce::String chainName (const juce::String& bus) const
    {
        return projecttest::chainName (state.tree, bus);
    }

    juce::String entryName (int index) const
    {
        return projecttest::instrumentEntryName (state.tree, index);
    }

    std::vector<int> childrenOf (const juce::Identifier& parent, int track, const juce::Identifier& property) const
    {
        return projecttest::valuesOnTrack (state.tree, parent, track, property);
    }

    Project::ProjectState state;
    Project::TrackChannelMap channelsBefore;
};

TEST_F (MoveTrackTest, EveryTrackTakesItsOwnThingsToItsNewPlace)
{
    struct Case
    {
        int from, to;
        // The original number of the track expected at each index.
        std::vector<int> order;
    };
    // From 0 to 3, tracks 1, 2 and 3 each step down one index and 0 takes the last place; 3 to 0
    // is the reverse, and 1 to 2 swaps neighbours.
    for (const auto& c : std::vector<Case> { { 0, 3, { 1, 2, 3, 0 } }, { 3, 0, { 3, 0, 1, 2 } }, { 1, 2, { 0, 2, 1, 3 } } })
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        // A deep copy is needed: a plain ValueTree copy shares its data with the project and would
        // change along with it.
        const auto before = state.tree.createCopy();
        ASSERT_TRUE (state.getTracks().moveTrack (c.from, c.to));
        EXPECT_EQ (state.undoManager.getUndoDescription(), "Move Track");
        expectOrder (c.order);

        ASSERT_TRUE (state.undoManager.undo());
        EXPECT_TRUE (state.tree.isEquivalentTo (before));
        expectOrder ({ 0, 1, 2, 3 });
        ASSERT_TRUE (state.undoManager.redo());
        expectOrder (c.order);
        // The cases share one fixture, so the starting order must be back before the next one.
        ASSERT_TRUE (state.undoManager.undo());
    }
}

TEST_F (MoveTrackTest, RefusedMovesChangeNothing)
{
    const auto before = state.tree.createCopy();
    // Same place, a target past the end and a negative source.
    EXPECT_FALSE (state.getTracks().moveTrack (2, 2));
    EXPECT_FALSE (state.getTracks().moveTrack (1, 9));
    EXPECT_FALSE (state.getTracks().moveTrack (-1, 0));
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_TRUE (state.tree.isEquivalentTo (before));
}
} // namespace
