/*
 * Checks the track list's layout, rebuilding, track operations, selection and header pictures
 * against a live project tree. A typical test fills the mixer node with `setTracks`, hands the
 * state to the list with `setProjectState`, acts, and compares the headers, the tree and the
 * recorded listener calls. Actions that start in a header's menu or with the pointer may finish in
 * a later message and are mostly awaited with `runUntil`, while direct calls on the list are
 * checked at once. Undo is checked by copying the tree beforehand and comparing it after undoing.
 */
#include "app/AppLookAndFeel.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/PostedMessages.h"
#include "ui/arrangement/TrackListComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{
namespace IDs = Project::IDs;

// Writes each callback as one string, such as "moved:2,1", so a single array comparison covers
// which callbacks came, their arguments and their order across different kinds.
struct ListRecorder : UI::TrackListComponent::Listener
{
    void trackSelected (int index) override { calls.add ("selected:" + juce::String (index)); }
    void trackListChanged (int count) override { calls.add ("count:" + juce::String (count)); }
    void laneExpandToggled (int index, bool expanded) override
    {
        calls.add ("expand:" + juce::String (index) + (expanded ? ",1" : ",0"));
    }
    void instrumentSelected (int index, const juce::String& id) override
    {
        calls.add ("instrument:" + juce::String (index) + "," + id);
    }
    void trackMoved (int from, int to) override { calls.add ("moved:" + juce::String (from) + "," + juce::String (to)); }

    juce::StringArray calls;
};

class TrackListTest : public ::testing::Test
{
protected:
    // The look and feel is in place before the list and its headers are built. No project is set
    // yet, so a test that skips `setProjectState` works on the headers the list makes for itself.
    // The width of 240 is the one the row rectangles are later compared with.
    TrackListTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        list = std::make_unique<UI::TrackListComponent>();
        list->setBounds (0, 0, 240, 700);
        list->addListener (&recorder);
    }

    // The list is destroyed while its look and feel is still the default one; the default is then
    // reset before the `lookAndFeel` member goes away.
    ~TrackListTest() override
    {
        list.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Replaces the project's tracks by TRACK nodes of these kinds ("m" MIDI, "a" audio), indexed
        0.. in order unless indices are given, named after the index they were made with. */
    void setTracks (const juce::StringArray& kinds, std::vector<int> indices = {})
    {
        // Everything is written without an undo manager and the history is cleared at the end, so
        // a test's first undo step is its own. The tests hand the state to the list after this
        // call, which is when they expect headers for the new nodes.
        auto mixer = state.getMixerNode();
        mixer.removeAllChildren (nullptr);
        for (int i = 0; i < kinds.size(); ++i)
        {
            // Given indices replace the position: kinds m, m, m with 3, 1, 2 give nodes "made 3",
            // "made 1", "made 2" in that child order, which lets a test tell index order from
            // child order. There must be at least as many indices as kinds.
            const int index = indices.empty() ? i : indices[(size_t) i];
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::index, index, nullptr);
            track.setProperty (IDs::name, "made " + juce::String (index), nullptr);
            if (kinds[i] == "a")
            {
                track.setProperty (IDs::trackType, "audio", nullptr);
                // Counted from the position and starting at 1, whatever indices were given.
                track.setProperty (IDs::audioTrackId, i + 1, nullptr);
            }
            else
            {
                track.setProperty (IDs::trackType, "midi", nullptr);
                // The channel equals the index, except that index 9 gets 10, so no track made here
                // sits on channel 9. Tests that need a track there set it themselves.
                track.setProperty (IDs::midiChannel, index == 9 ? 10 : index, nullptr);
            }
            mixer.appendChild (track, nullptr);
        }
        state.undoManager.clearUndoHistory();
    }

    // Here `c` holds the index of the track the note belongs to, not its `midiChannel`;
    // `pitchesOf` filters on the same property. That is why moving a track has to rewrite its
    // notes. The write bypasses undo.
    void addNote (int track, int pitch)
    {
        juce::ValueTree note (IDs::NOTE);
        note.setProperty (IDs::n, pitch, nullptr);
        note.setProperty (IDs::c, track, nullptr);
        state.tree.getChildWithName (IDs::NOTES).appendChild (note, nullptr);
    }

    // Stored like a note, with the track index in `c`, but under MIDI_EVENTS. No helper reads
    // these back: a test notices them through a comparison of the whole tree.
    void addEvent (int track, int value)
    {
        juce::ValueTree event (IDs::MIDI_EVENT);
        event.setProperty (IDs::eventType, "cc", nullptr);
        event.setProperty (IDs::value, value, nullptr);
        event.setProperty (IDs::c, track, nullptr);
        state.tree.getChildWithName (IDs::MIDI_EVENTS).appendChild (event, nullptr);
    }

    // Pitches come in tree order, unsorted, so comparisons also check that notes keep their order.
    // A track without notes gives an empty vector.
    std::vector<int> pitchesOf (int track) const
    {
        std::vector<int> pitches;
        for (const auto& note : state.tree.getChildWithName (IDs::NOTES))
            if ((int) note.getProperty (IDs::c) == track)
                pitches.push_back (note.getProperty (IDs::n));
        return pitches;
    }

    juce::StringArray headerNames() const
    {
        juce::StringArray names;
        for (int i = 0; i < list->getNumTracks(); ++i)
            names.add (list->getTrackHeader (i)->trackName);
        return names;
    }

    AppLookAndFeel lookAndFeel;
    Project::ProjectState state;
    ListRecorder recorder;
    std::unique_ptr<UI::TrackListComponent> list;
};

// The layout computed by the list, the bounds of the real headers and the section headers must all
// agree, since the lanes are lined up with the same rows.
TEST_F (TrackListTest, RowsSitUnderTheirSectionHeaders)
{
    struct Row
    {
        int track, y, height;
    };
    struct Case
    {
        juce::String name;
        juce::StringArray kinds;
        int expand; // header to expand, -1 for none
        bool midiShown, audioShown;
        int audioY, total;
        std::vector<Row> rows;
    };
    // In the first case the MIDI section header takes 18, so the MIDI rows start at 18 and 110 and
    // end at 202. The audio section starts there, its row sits at 202 + 18 = 220, and the total is
    // 220 + 92 = 312. Rows are listed by section, so track 2 comes before track 1. In the last
    // case the expanded row is 216 high, which puts the next one at 110 + 216 = 326 and the end at
    // 418. An `audioY` of 0 is not compared when no audio section is shown.
    const std::vector<Case> cases {
        { "MIDI, audio, MIDI", { "m", "a", "m" }, -1, true, true, 202, 312, { { 0, 18, 92 }, { 2, 110, 92 }, { 1, 220, 92 } } },
        { "audio only", { "a", "a" }, -1, false, true, 0, 202, { { 0, 18, 92 }, { 1, 110, 92 } } },
        { "one of three expanded", { "m", "m", "m" }, 1, true, false, 0, 418, { { 0, 18, 92 }, { 1, 110, 216 }, { 2, 326, 92 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setTracks (c.kinds);
        list->setProjectState (&state);
        // The expansion goes through a real click, so the list has to be on the desktop and the
        // report is awaited. The awaited text names index 1, so a case that expands another header
        // needs that text changed too.
        if (c.expand >= 0)
        {
            recorder.calls.clear();
            testsupport::UserInput::showOnDesktop (*list);
            testsupport::UserInput::click (list->getTrackHeader (c.expand)->expandButton);
            ASSERT_TRUE (testsupport::runUntil ([this] { return recorder.calls.contains ("expand:1,1"); }));
        }

        const auto layout = list->computeRowLayout();
        EXPECT_EQ (layout.midiSectionShown, c.midiShown);
        EXPECT_EQ (layout.audioSectionShown, c.audioShown);
        if (c.audioShown)
        {
            EXPECT_EQ (layout.audioSectionY, c.audioY);
        }
        EXPECT_EQ (layout.totalHeight, c.total);
        // Stops the test on a wrong row count, because the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ (layout.rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            EXPECT_EQ (layout.rows[i].trackIndex, c.rows[i].track);
            EXPECT_EQ (layout.rows[i].y, c.rows[i].y);
            // The real headers are placed where the lanes will be.
            EXPECT_EQ (list->getTrackHeader (c.rows[i].track)->getBounds(),
                       juce::Rectangle<int> (0, c.rows[i].y, 240, c.rows[i].height));
        }
        EXPECT_EQ (list->getAudioSectionHeader().isVisible(), c.audioShown);
        EXPECT_EQ (list->getMidiSectionHeader().isVisible(), c.midiShown);
        if (c.audioShown)
        {
            EXPECT_EQ (list->getAudioSectionHeader().getY(), c.audioY);
        }
        // Collapses what the case expanded, so the next case and the snapshot start from rows of
        // the normal height.
        for (int i = 0; i < list->getNumTracks(); ++i)
            if (list->getTrackHeader (i)->expanded)
                list->getTrackHeader (i)->setExpanded (false);
    }

    setTracks ({ "m", "a", "m" });
    list->setProjectState (&state);
    testsupport::writeSnapshot (*list, "TrackListSections");
}

TEST_F (TrackListTest, RebuildListsTracksByIndexAndFillsAnEmptyProject)
{
    // The nodes are stored out of order and start at 1. The headers must follow the stored index,
    // not the child order, and be numbered 0, 1, 2 without the gap at the front.
    setTracks ({ "m", "m", "m" }, { 3, 1, 2 });
    list->setProjectState (&state);
    EXPECT_EQ (headerNames(), (juce::StringArray { "made 1", "made 2", "made 3" }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list->getTrackHeader (i)->trackIndex, i);

    // Attaching a project with no tracks makes the list write four nodes into it, so headers and
    // mixer children match again. The new count must be reported before anything else, so that
    // listeners know the tracks before one of them is selected.
    state.getMixerNode().removeAllChildren (nullptr);
    recorder.calls.clear();
    list->setProjectState (&state);
    EXPECT_EQ (list->getNumTracks(), 4);
    EXPECT_EQ (state.getMixerNode().getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ ((int) list->getTrackHeader (i)->trackTree.getProperty (IDs::index), i);
    EXPECT_EQ (recorder.calls[0], "count:4");
    EXPECT_TRUE (recorder.calls.contains ("selected:0"));
}

TEST_F (TrackListTest, TakeInfoAndCatalogueReachEveryHeader)
{
    list->setProjectState (&state);
    Project::TrackTakes takes;
    takes.takes.resize (3);
    for (int i = 0; i < 3; ++i)
    {
        takes.takes[(size_t) i].takeNumber = i + 1;
        takes.takes[(size_t) i].takeRating = i - 1;
    }
    takes.activeTakeNumber = 2;
    // The takes are put straight into the map under track index 1, so `refreshTakeInfo` is called
    // to bring them to the headers. Ratings of `i - 1` give -1, 0, 1, three different values in a
    // known order, which a header must show unchanged. Track 0 has no entry and must come out with
    // no takes.
    state.getTakes().getMap()[1] = takes;
    list->refreshTakeInfo();
    EXPECT_EQ (list->getTrackHeader (1)->takeCount, 3);
    EXPECT_EQ (list->getTrackHeader (1)->activeTake, 2);
    EXPECT_EQ (list->getTrackHeader (1)->takeStates, (std::vector<int> { -1, 0, 1 }));
    EXPECT_EQ (list->getTrackHeader (0)->takeCount, 0);

    list->setExpansionList ({ { "lib:warm_pad", "Warm Pad", "Pads", "Lib" } });
    const auto catalogue = list->getInstrumentCatalog();
    ASSERT_NE (catalogue, nullptr);
    // Compares pointers, not contents: every header has to share the list's one catalogue instead
    // of holding a copy.
    for (int i = 0; i < list->getNumTracks(); ++i)
        EXPECT_EQ (list->getTrackHeader (i)->instrumentCatalog, catalogue);

    // A choice in a placed header reaches the list's listeners with the track's index.
    const int entry = catalogue->indexById.at ("lib:warm_pad");
    recorder.calls.clear();
    // The menu result is 200000 plus the entry's position in the catalogue, and the catalogue that
    // position refers to is passed along. The choice must reach both the listeners and the track's
    // node.
    list->getTrackHeader (2)->handleCatalogMenuResult (200000 + entry, catalogue);
    EXPECT_EQ (recorder.calls, (juce::StringArray { "instrument:2,lib:warm_pad" }));
    EXPECT_EQ (state.getTracks().getTrack (2).getProperty (IDs::instrumentId).toString(), "lib:warm_pad");
}

TEST_F (TrackListTest, AddTrackMenuAddsThroughTheProjectInOneStep)
{
    struct Case
    {
        juce::String name;
        int item;
        juce::String trackName, instrument;
        bool audio, stereo;
        juce::String undoName;
        bool sendsPads;
    };
    // The names carry on from the four tracks present: the new MIDI track is the fifth, and the
    // new audio track the second audio one. The empty instrument of the audio case is not
    // compared, as that branch checks `stereoInput` instead.
    const std::vector<Case> cases {
        { "MIDI", 1, "Track 5", "default_sine", false, false, "Add MIDI Track", false },
        { "stereo audio", 3, "Audio 2", {}, true, true, "Add Audio Track", false },
        { "sample pads", 4, "Sample Pad Track", "mpc_pads", false, false, "Add MIDI Track", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setTracks ({ "m", "a", "m", "m" });
        list->setProjectState (&state);
        // A deep copy, taken after the project is attached, so anything the list writes while
        // attaching belongs to the state that undo must return to. A plain `ValueTree` assignment
        // would refer to the same node and change along with it.
        const auto before = state.tree.createCopy();
        recorder.calls.clear();

        list->handleAddTrackMenuResult (c.item);

        ASSERT_EQ (list->getNumTracks(), 5);
        const auto added = state.getTracks().getTrack (4);
        ASSERT_TRUE (added.isValid());
        EXPECT_EQ (added.getProperty (IDs::name).toString(), c.trackName);
        EXPECT_EQ (Project::isAudioTrack (added), c.audio);
        if (c.audio)
        {
            EXPECT_EQ ((bool) added.getProperty (IDs::stereoInput), c.stereo);
        }
        else
        {
            EXPECT_EQ (added.getProperty (IDs::instrumentId).toString(), c.instrument);
        }
        EXPECT_EQ (list->getSelectedIndex(), 4);
        EXPECT_TRUE (list->getTrackHeader (4)->selected);
        EXPECT_EQ (list->getTrackHeader (4)->trackName, c.trackName);
        // Compared with the flag in both directions: the pad track must announce its instrument,
        // and the other kinds must not announce that one.
        EXPECT_EQ (recorder.calls.contains ("instrument:4,mpc_pads"), c.sendsPads);
        EXPECT_EQ (state.undoManager.getUndoDescription(), c.undoName);

        // A single undo has to bring back the whole tree. If adding the track and setting its name
        // or instrument were separate steps, the comparison would fail.
        ASSERT_TRUE (state.undoManager.undo());
        EXPECT_TRUE (state.tree.isEquivalentTo (before));
    }

    // The button opens the menu for real.
    testsupport::UserInput::showOnDesktop (*list);
    testsupport::UserInput::click (list->getAddTrackButton());
    // `dismissAllActiveMenus` returns true when it found a menu to close, so polling it both
    // proves that the menu opened and removes it again.
    ASSERT_TRUE (testsupport::runUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
}

TEST_F (TrackListTest, DuplicateCopiesNotesOntoAFreeChannelAndUndoesInOneStep)
{
    setTracks ({ "m", "m", "m", "m" });
    auto bass = state.getTracks().getTrack (1);
    bass.setProperty (IDs::name, "Bass", nullptr);
    bass.setProperty (IDs::midiChannel, 3, nullptr);
    bass.setProperty (IDs::midiProgram, 33, nullptr);
    // The four tracks now use channels 0, 3, 2 and 8. The copy has to find one outside these, and
    // not 9 either.
    state.getTracks().getTrack (3).setProperty (IDs::midiChannel, 8, nullptr);
    addNote (1, 40);
    addNote (1, 43);
    // A note on another track, which must not be copied: only 40 and 43 belong to the source.
    addNote (2, 70);
    addEvent (1, 7);
    state.undoManager.clearUndoHistory();
    list->setProjectState (&state);
    list->getTrackHeader (1)->setTrackColour (juce::Colour (0xffe91e63));
    // Taken after the colour is set, so whatever that writes is part of the state undo must
    // restore.
    const auto before = state.tree.createCopy();

    // Asked from the header's own menu, as a user does it.
    list->getTrackHeader (1)->handleContextMenuResult (2);
    // The header's menu request is waited for rather than checked straight after the call; the
    // fifth header is the sign that the copy is there.
    ASSERT_TRUE (testsupport::runUntil ([this] { return list->getNumTracks() == 5; }));

    const auto copy = state.getTracks().getTrack (4);
    EXPECT_EQ (copy.getProperty (IDs::name).toString(), "Bass Copy");
    // The source has no id of its own: it plays, and so the copy names, its file's program.
    EXPECT_EQ (copy.getProperty (IDs::instrumentId).toString(), "gm_program:33");
    EXPECT_EQ ((int) copy.getProperty (IDs::midiProgram), 33);
    const int channel = copy.getProperty (IDs::midiChannel);
    EXPECT_NE (channel, 9);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE (channel, (int) state.getTracks().getTrack (i).getProperty (IDs::midiChannel));
    EXPECT_EQ (pitchesOf (4), (std::vector<int> { 40, 43 }));
    EXPECT_EQ (pitchesOf (1), (std::vector<int> { 40, 43 }));
    EXPECT_EQ (list->getSelectedIndex(), 4);
    EXPECT_EQ (list->getTrackHeader (4)->trackColour, juce::Colour (0xffe91e63));
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Add MIDI Track");

    // One undo takes the copy and everything copied into it back: no notes stay under index 4.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_TRUE (state.tree.isEquivalentTo (before));
    EXPECT_TRUE (pitchesOf (4).empty());
}

TEST_F (TrackListTest, DuplicatesKeepTheirKind)
{
    struct Case
    {
        juce::String name;
        int source;
        juce::String copyName;
        bool audio;
        juce::String instrument;
    };
    const std::vector<Case> cases {
        { "stereo audio", 1, "Vox Copy", true, {} },
        { "sample pads", 2, "Pads Copy", false, "mpc_pads" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setTracks ({ "m", "a", "m", "m" });
        auto vox = state.getTracks().getTrack (1);
        vox.setProperty (IDs::name, "Vox", nullptr);
        vox.setProperty (IDs::stereoInput, true, nullptr);
        // Gives the source a clip, so that the empty clip list expected of the copy means
        // something: duplicating an audio track does not bring its clips along.
        state.getAudioClips().addAudioClip (1, "clip1", "Take", "/nowhere/take.wav", 0.0, 120.0, 0.0, 4.0, 0.0f, 0.0, 0.0, false,
                            0xff2196f3, false);
        auto pads = state.getTracks().getTrack (2);
        pads.setProperty (IDs::name, "Pads", nullptr);
        pads.setProperty (IDs::instrumentId, "mpc_pads", nullptr);
        // Puts the source on channel 9, which the copy may not take over even though it keeps the
        // pad instrument.
        pads.setProperty (IDs::midiChannel, 9, nullptr);
        state.undoManager.clearUndoHistory();
        list->setProjectState (&state);

        // Called on the list directly, so the result is there on return and no waiting is needed.
        list->duplicateTrack (c.source);

        ASSERT_EQ (list->getNumTracks(), 5);
        const auto copy = state.getTracks().getTrack (4);
        EXPECT_EQ (copy.getProperty (IDs::name).toString(), c.copyName);
        EXPECT_EQ (Project::isAudioTrack (copy), c.audio);
        if (c.audio)
        {
            EXPECT_FALSE ((bool) copy.getProperty (IDs::stereoInput));
            EXPECT_EQ (copy.getChildWithName (IDs::AUDIO_CLIPS).getNumChildren(), 0);
        }
        else
        {
            EXPECT_EQ (copy.getProperty (IDs::instrumentId).toString(), c.instrument);
            EXPECT_NE ((int) copy.getProperty (IDs::midiChannel), 9);
        }
        EXPECT_EQ (list->getSelectedIndex(), 4);
    }
}

TEST_F (TrackListTest, MovingATrackMovesItInTheProject)
{
    setTracks ({ "m", "m", "m", "a" });
    state.getTracks().getTrack (0).setProperty (IDs::name, "Track 1", nullptr);
    state.getTracks().getTrack (1).setProperty (IDs::name, "Track 2", nullptr);
    state.getTracks().getTrack (2).setProperty (IDs::name, "Track 3", nullptr);
    state.getTracks().getTrack (3).setProperty (IDs::name, "Vox", nullptr);
    // Notes 60, 61 and 62 mark the tracks at 0, 1 and 2. After the moves they show which track
    // went where, which the headers' names can't do here.
    for (int i = 0; i < 3; ++i)
        addNote (i, 60 + i);
    state.undoManager.clearUndoHistory();
    list->setProjectState (&state);
    list->selectTrack (1);
    const auto before = state.tree.createCopy();
    recorder.calls.clear();

    // "Move Track Up" twice on the third track, from its own menu.
    list->getTrackHeader (2)->handleContextMenuResult (3);
    ASSERT_TRUE (testsupport::runUntil ([this] { return recorder.calls.contains ("moved:2,1"); }));
    list->getTrackHeader (1)->handleContextMenuResult (3);
    ASSERT_TRUE (testsupport::runUntil ([this] { return recorder.calls.contains ("moved:1,0"); }));

    // The names read the same as before although the tracks changed places: names of the form
    // "Track N" follow the position. A name such as "made 2" travels with its track, as the test
    // of deleting after a move relies on.
    EXPECT_EQ (headerNames(), (juce::StringArray { "Track 1", "Track 2", "Track 3", "Vox" }));
    EXPECT_EQ (list->getSelectedIndex(), 2); // the selected track was pushed down by the first move
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ ((int) list->getTrackHeader (i)->trackTree.getProperty (IDs::index), i);
        // `==` on two `ValueTree` objects asks whether they refer to the same node, so this proves
        // that the header is tied to the project's own node and not to an equal copy.
        EXPECT_EQ (state.getTracks().getTrack (i), list->getTrackHeader (i)->trackTree);
    }
    // Each track kept its notes and channel: the one first at 2 is now at 0.
    EXPECT_EQ (pitchesOf (0), (std::vector<int> { 62 }));
    EXPECT_EQ (pitchesOf (1), (std::vector<int> { 60 }));
    EXPECT_EQ (pitchesOf (2), (std::vector<int> { 61 }));
    // 2 is the channel `setTracks` gave this track at its old place, so the channel moved along
    // and was not assigned anew from the position.
    EXPECT_EQ ((int) state.getTracks().getTrack (0).getProperty (IDs::midiChannel), 2);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Move Track");

    // A move past the first place does nothing.
    recorder.calls.clear();
    list->getTrackHeader (0)->handleContextMenuResult (3);
    // Lets the messages already queued run, so that an empty recorder means that nothing happened
    // and not that it is still to come.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_TRUE (recorder.calls.isEmpty());

    // Two moves, two undo steps. The refused third move must not have added one, or the tree would
    // not be back at the start.
    ASSERT_TRUE (state.undoManager.undo());
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_TRUE (state.tree.isEquivalentTo (before));
}

TEST_F (TrackListTest, ClickingAndDraggingThePlacedHeaders)
{
    setTracks ({ "m", "m", "m", "m" });
    const juce::StringArray names { "Drums", "Bass", "Keys", "Lead" };
    for (int i = 0; i < 4; ++i)
        state.getTracks().getTrack (i).setProperty (IDs::name, names[i], nullptr);
    list->setProjectState (&state);
    testsupport::UserInput::showOnDesktop (*list);

    auto* keys = list->getTrackHeader (2);
    // A spot 6 pixels from the right edge and 4 from the bottom, where the click is expected to
    // select the track and not to work a control.
    testsupport::UserInput::click (*keys, { keys->getWidth() - 6, keys->getHeight() - 4 });
    EXPECT_EQ (list->getSelectedIndex(), 2);
    EXPECT_TRUE (keys->selected);

    // Dragging the first badge one row down moves the track in the project.
    auto* drums = list->getTrackHeader (0);
    // 60 pixels is less than a full row of 92 but more than half of one, so the drop has to count
    // as the next place without the pointer covering a whole row.
    testsupport::UserInput::drag (*drums, drums->badgeBounds.getCentre(), { 0, 60 });
    // Looks the header up by index on each try, as the header at a place can change during the
    // move.
    ASSERT_TRUE (testsupport::runUntil ([this] { return list->getTrackHeader (1)->trackName == "Drums"; }));
    EXPECT_EQ (headerNames(), (juce::StringArray { "Bass", "Drums", "Keys", "Lead" }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (state.getTracks().getTrack (i).getProperty (IDs::name).toString(), headerNames()[i]);
    testsupport::writeSnapshot (*list, "TrackListAfterDrag");
}

// A right-click on a header's volume or pan opens the header's menu: the value stays and no undo step comes.
TEST_F (TrackListTest, ARightClickOnAMixControlOpensTheHeadersMenuAndLeavesTheValue)
{
    setTracks ({ "m", "m" });
    list->setProjectState (&state);
    testsupport::UserInput::showOnDesktop (*list);
    auto& header = *list->getTrackHeader (0);

    // The casts give both pointers one type, which the braced list needs to be looped over.
    for (auto* slider : { (juce::Slider*) &header.volumeSlider, (juce::Slider*) &header.panSlider })
    {
        SCOPED_TRACE (slider == &header.volumeSlider ? "volume" : "pan");
        // A deep copy for comparison, as `ValueTree` objects otherwise share their node. It is
        // taken anew for each slider.
        const auto track = state.getTracks().getTrack (0).createCopy();
        const auto value = slider->getValue();
        // A point 2 pixels inside the slider's left edge at half its height, converted to the
        // header's coordinates because the click is aimed through the header.
        const auto local = header.getLocalPoint (slider, juce::Point<int> (2, slider->getHeight() / 2));

        testsupport::UserInput::rightClick (header, local);
        EXPECT_TRUE (testsupport::waitForShownMenu());
        EXPECT_TRUE (testsupport::shownMenuItems().contains ("Delete Track")) << testsupport::shownMenuItems().joinIntoString (", ");
        // Closes the menu before the next slider is tried, so that the second wait can't be
        // satisfied by the first menu.
        testsupport::dismissShownMenus();

        EXPECT_EQ (slider->getValue(), value);
        EXPECT_TRUE (state.getTracks().getTrack (0).isEquivalentTo (track));
        EXPECT_FALSE (state.undoManager.canUndo()) << state.undoManager.getUndoDescription();
    }
}

// After a move and a delete each header still shows its own track: the deleted track's colour and
// instrument go with it.
TEST_F (TrackListTest, ADeletedTracksHeaderGoesWithItAfterAMove)
{
    setTracks ({ "m", "m", "m" });
    const char* instruments[] = { "default_sine", "gm_program:33", "gm_program:4" };
    for (int i = 0; i < 3; ++i)
        state.getTracks().getTrack (i).setProperty (IDs::instrumentId, instruments[i], nullptr);
    list->setProjectState (&state);

    // Colours are remembered by name, not by place. The "made N" names are unique and travel with
    // their tracks, so they still find the right colour after the move.
    std::map<juce::String, juce::Colour> colourOf;
    for (int i = 0; i < 3; ++i)
        colourOf[list->getTrackHeader (i)->trackName] = list->getTrackHeader (i)->trackColour;

    list->moveTrack (2, 1); // "made 2" up
    ASSERT_EQ (headerNames(), (juce::StringArray { "made 0", "made 2", "made 1" }));
    // The order is now "made 0", "made 2", "made 1", and the middle one goes. If the list dropped
    // a header by its old place, the second remaining header would show the colour or instrument
    // of "made 2".
    list->deleteTrack (1);
    ASSERT_EQ (list->getNumTracks(), 2);

    for (int i = 0; i < 2; ++i)
    {
        const auto& header = *list->getTrackHeader (i);
        SCOPED_TRACE (header.trackName);
        EXPECT_NE (header.trackName, "made 2");
        EXPECT_EQ (header.trackColour, colourOf[header.trackName]);
        EXPECT_EQ (header.instrumentId, header.trackTree[IDs::instrumentId].toString());
    }
}

TEST_F (TrackListTest, SelectionFollowsAMove)
{
    struct Case
    {
        int from, to, expected;
    };
    // Track 1 is selected each time. Moving 0 to 3 closes the gap before it, so it slides to 0;
    // moving 3 to 0 pushes it to 2; 1 to 2 moves the selected track itself; 2 to 3 happens behind
    // it and changes nothing.
    for (const auto& c : std::vector<Case> { { 0, 3, 0 }, { 3, 0, 2 }, { 1, 2, 2 }, { 2, 3, 1 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        setTracks ({ "m", "m", "m", "m" });
        list->setProjectState (&state);
        list->selectTrack (1);
        recorder.calls.clear();
        list->moveTrack (c.from, c.to);
        EXPECT_EQ (list->getSelectedIndex(), c.expected);
        // The whole array is compared, so a move may report nothing but itself: no "selected:"
        // call comes even when the selected index changes.
        EXPECT_EQ (recorder.calls, (juce::StringArray { "moved:" + juce::String (c.from) + "," + juce::String (c.to) }));
    }
}

TEST_F (TrackListTest, DeletingFromTheTracksOwnMenuOutlivesTheCall)
{
    list->setProjectState (&state);
    ASSERT_EQ (list->getNumTracks(), 4);

    // The last header runs its own delete: the list must not destroy it inside that call.
    juce::Component::SafePointer<UI::TrackHeaderComponent> last (list->getTrackHeader (3));
    last->handleContextMenuResult (6);
    // Still alive right after the call, gone once the list has handled the request in a later
    // message.
    EXPECT_NE (last.getComponent(), nullptr);
    ASSERT_TRUE (testsupport::runUntil ([this] { return list->getNumTracks() == 3; }));
    EXPECT_EQ (last.getComponent(), nullptr);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Delete Track");
    EXPECT_EQ (list->getSelectedIndex(), 0);

    // Deletes from the end, 2 and then 1, so each index is still valid when its turn comes and one
    // track is left.
    for (int i = 2; i > 0; --i)
        list->deleteTrack (i);
    ASSERT_EQ (list->getNumTracks(), 1);
    list->getTrackHeader (0)->handleContextMenuResult (6); // the only track stays
    // The refusal can only be seen after the queued messages have run; checked earlier, the count
    // of 1 would prove nothing.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (list->getNumTracks(), 1);
    EXPECT_EQ (state.getMixerNode().getNumChildren(), 1);
}

TEST_F (TrackListTest, WithoutAProjectTheListKeepsItsOwnHeaders)
{
    EXPECT_EQ (headerNames(), (juce::StringArray { "Track 1", "Track 2", "Track 3", "Track 4" }));
    EXPECT_EQ (list->getTrackHeader (0)->trackColour, juce::Colour (0xff2196f3));
    list->setNumTracks (9);
    // Index 8 has the same colour as index 0, so the default colours have come round again by the
    // ninth track.
    EXPECT_EQ (list->getTrackHeader (8)->trackColour, juce::Colour (0xff2196f3));
    list->setNumTracks (4);

    recorder.calls.clear();
    list->selectTrack (3);
    list->deleteTrack (3);
    // The deleted track was both selected and last, so the selection falls back to the new last
    // one, 2. The exact call list below shows that this is reported through the count alone,
    // without a second "selected:".
    EXPECT_EQ (list->getSelectedIndex(), 2);
    EXPECT_EQ (recorder.calls, (juce::StringArray { "selected:3", "count:3" }));

    list->moveTrack (2, 0);
    EXPECT_EQ (headerNames(), (juce::StringArray { "Track 1", "Track 2", "Track 3" }));
    EXPECT_TRUE (list->addPadTrack ({}));
    EXPECT_EQ (list->getTrackHeader (3)->instrumentId, "mpc_pads");
    EXPECT_TRUE (recorder.calls.contains ("instrument:3,mpc_pads"));
}
} // namespace

namespace
{
/** The component drawn by `paint` over an opaque background, as the list shows it. */
juce::Image overBackground (juce::Component& component, const std::function<void (juce::Graphics&)>& paint)
{
    // The image is created without being cleared, which is fine because the fill covers every
    // pixel before anything is drawn. With an opaque background, see-through parts of a header
    // compare as the colours a user would see.
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), false);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1e1e));
    paint (g);
    return image;
}

/** The headers whose picture no longer shows what they would paint now: a change that missed its
    repaint. A picture brought up to date in parts may differ from a whole paint by a level or two
    where antialiased edges meet the parts' borders; a stale one differs by far more. Each picture
    is drawn whole again afterwards, so one missed repaint is reported by the change that missed it. */
juce::StringArray headersShowingStalePictures (UI::TrackListComponent& list)
{
    juce::StringArray stale;
    for (int i = 0; i < list.getNumTracks(); ++i)
    {
        auto& header = *list.getTrackHeader (i);
        auto* picture = header.getCachedComponentImage();
        // A header without a cached picture is reported as an entry of its own, so a test fails
        // instead of passing with nothing to compare.
        if (picture == nullptr)
        {
            stale.add ("header " + juce::String (i) + " keeps no picture");
            continue;
        }
        // As the window draws it: from its picture, where the marked parts are painted again first.
        const auto shown = overBackground (header, [picture] (juce::Graphics& g) { picture->paint (g); });
        // Paints the header and its children directly, bypassing the header's own cached picture,
        // to show what it should look like now.
        const auto painted = overBackground (header, [&header] (juce::Graphics& g) { header.paintEntireComponent (g, true); });

        // Grows to enclose every differing pixel, to show where the picture is stale. Differences
        // at (10, 5) and (14, 9) give x 10, y 5 and a size of 5 by 5.
        juce::Rectangle<int> differing;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y), b = painted.getPixelAt (x, y);
                // The limit holds for each colour channel on its own: a difference of 2 passes, 3
                // counts as stale.
                if (std::abs (a.getRed() - b.getRed()) > 2 || std::abs (a.getGreen() - b.getGreen()) > 2
                    || std::abs (a.getBlue() - b.getBlue()) > 2)
                    differing = differing.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : differing.getUnion ({ x, y, 1, 1 });
            }
        if (! differing.isEmpty())
            stale.add ("header " + juce::String (i) + " differs within " + differing.toString());

        picture->invalidateAll();
        // The returned image is thrown away; the call is made for its effect of filling the
        // picture anew. The function therefore changes the headers' cached state, and a second
        // call in a row starts from fresh pictures.
        overBackground (header, [picture] (juce::Graphics& g) { picture->paint (g); });
    }
    return stale;
}
} // namespace

TEST_F (TrackListTest, EveryChangeAHeaderShowsRepaintsItsPicture)
{
    setTracks ({ "m", "m", "a" });
    list->setProjectState (&state);
    // Gives the header three take chips, so that the later hover step has a chip 1 to point at.
    list->getTrackHeader (0)->setTakeInfo (3, 1, { 0, 0, 0 });
    testsupport::UserInput::showOnDesktop (*list);
    // Checks the starting state and also leaves every picture freshly drawn, so a difference found
    // later comes from a change in the table.
    ASSERT_EQ (headersShowingStalePictures (*list).joinIntoString ("; "), juce::String());

    auto& midi = *list->getTrackHeader (0);
    auto& audio = *list->getTrackHeader (2);
    // The centre is in the coordinates of the button's parent, which fits clicks aimed at the
    // header as long as the button is its direct child.
    const auto centreOf = [] (juce::Component& c) { return c.getBoundsInParent().getCentre(); };
    float levelBefore = 0.0f;
    // The steps run in this order on the same headers and build on each other: the falling meter
    // needs the level raised before it, and hovering the button must end the hover of the take
    // chip. `make` performs the change and `arrived` tells when the header shows it. The `before`
    // value of the volume step is captured when the table is built, ahead of all steps, so no
    // earlier step may alter that volume.
    const struct
    {
        const char* change;
        std::function<void()> make;
        std::function<bool()> arrived;
    } changes[] = {
        { "meter", [&] { midi.setMeterLevels (0.7f, 0.9f); }, [&] { return midi.meterLevel > 0.5f; } },
        { "meter falling",
          [&]
          {
              // The level is read just before it is told to fall, and any drop below it counts as
              // arrived; the meter need not have reached zero.
              levelBefore = midi.meterLevel;
              midi.setMeterLevels (0.0f, 0.0f);
          },
          [&] { return midi.meterLevel < levelBefore; } },
        { "name in the project",
          [&] { state.getTracks().getTrack (0).setProperty (IDs::name, "Renamed", nullptr); },
          [&] { return midi.trackName == "Renamed"; } },
        { "colour",
          [&] { midi.setTrackColour (juce::Colour (0xffe67e22)); },
          [&] { return midi.trackColour == juce::Colour (0xffe67e22); } },
        { "mute clicked",
          [&] { testsupport::UserInput::click (midi, centreOf (midi.muteButton)); },
          [&] { return midi.muted; } },
        { "solo clicked",
          [&] { testsupport::UserInput::click (midi, centreOf (midi.soloButton)); },
          [&] { return midi.soloed; } },
        { "mute in the project",
          [&] { state.getTracks().getTrack (1).setProperty (IDs::mute, true, nullptr); },
          [&] { return list->getTrackHeader (1)->muted; } },
        { "record arm",
          [&] { list->setRecordTargetTrack (0, true, false); },
          [&] { return midi.recordArmed; } },
        { "audio arm clicked",
          [&] { testsupport::UserInput::click (audio, centreOf (audio.recordButton)); },
          [&] { return audio.audioArmed; } },
        { "instrument",
          [&] { state.getTracks().getTrack (1).setProperty (IDs::instrumentId, "mpc_pads", nullptr); },
          [&] { return list->getTrackHeader (1)->instrumentId == "mpc_pads"; } },
        { "instrument set by the list",
          [&] { list->getTrackHeader (1)->setInstrumentById ("default_sine"); },
          [&] { return list->getTrackHeader (1)->instrumentId == "default_sine"; } },
        { "pads set by the list",
          [&] { list->getTrackHeader (1)->setInstrumentById ("mpc_pads"); },
          [&] { return list->getTrackHeader (1)->instrumentId == "mpc_pads"; } },
        { "selection clicked",
          [&] {
              testsupport::UserInput::click (audio, { audio.getWidth() - 6, audio.getHeight() - 4 });
          },
          [&] { return list->getSelectedIndex() == 2; } },
        { "take chip hovered",
          [&] { testsupport::UserInput::moveTo (midi, midi.takeChipBounds[1].getCentre()); },
          [&] { return midi.hoveredTakeChip == 1; } },
        { "button hovered",
          [&] { testsupport::UserInput::moveTo (midi, centreOf (midi.soloButton)); },
          [&] { return midi.soloButton.isOver() && midi.hoveredTakeChip == -1; } },
        { "pointer gone",
          [&] {
              // 400 pixels beyond the header's right edge, so the pointer is over neither the
              // header nor its children, which `isMouseOver (true)` includes.
              testsupport::UserInput::moveTo (midi, { midi.getWidth() + 400, 10 });
          },
          [&] { return !midi.soloButton.isOver() && !midi.isMouseOver (true); } },
        { "takes",
          [&] {
              midi.setTakeInfo (3, 2, { 1, 0, -1 });
          },
          [&] { return midi.activeTake == 2; } },
        { "faders dimmed", [&] { list->setMasterReferenceMode (true); }, [&] { return midi.fadersDimmed; } },
        { "volume in the project",
          [&] { state.getTracks().getTrack (0).setProperty (IDs::volume, 0.3f, nullptr); },
          [&, before = midi.volumeSlider.getValue()] { return midi.volumeSlider.getValue() != before; } },
        { "height", [&] { list->setAllExpanded (true); }, [&] { return midi.expanded; } },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.change);
        c.make();
        // The picture is looked at once the header shows the change: looking sooner would find
        // the old state in both the picture and the painting.
        ASSERT_TRUE (testsupport::runUntil (c.arrived));
        // An expectation and not an assertion, so the remaining changes are still tried after a
        // failure. They start clean, because the check has redrawn every picture.
        EXPECT_EQ (headersShowingStalePictures (*list).joinIntoString ("; "), juce::String());
    }
    // Confirms at the end that the earlier changes were still in force while the later ones ran.
    EXPECT_EQ (midi.trackName, "Renamed");
    EXPECT_TRUE (midi.muted);
    EXPECT_TRUE (audio.audioArmed);
    EXPECT_EQ (list->getSelectedIndex(), 2);
    testsupport::writeSnapshot (*list, "TrackListHeaderPictures");
}

TEST_F (TrackListTest, HeadersWithoutATrackNodeRepaintTheirMeterWhenMutedOrArmed)
{
    // Without a project no node answers the click, so the header itself repaints what it changed.
    list->setNumTracks (2);
    list->getTrackHeader (1)->setIsAudioTrack (true);
    testsupport::UserInput::showOnDesktop (*list);
    // Raises the levels first, so the meters have something to show and a change to them is
    // visible in the picture.
    for (int i = 0; i < 2; ++i)
        list->getTrackHeader (i)->setMeterLevels (0.8f, 0.9f);
    ASSERT_EQ (headersShowingStalePictures (*list).joinIntoString ("; "), juce::String());

    auto& midi = *list->getTrackHeader (0);
    auto& audio = *list->getTrackHeader (1);
    // An audio track's meter shows while it is armed or monitored, even muted: monitoring off.
    testsupport::UserInput::showOnDesktop (*list);
    // Two clicks bring the monitor mode to 0. This is awaited, as with monitoring on the audio
    // meter would stay visible through the mute step.
    for (int i = 0; i < 2; ++i)
        testsupport::UserInput::click (audio.inputMonitorButton);
    ASSERT_TRUE (testsupport::runUntil ([&audio] { return audio.monitorMode == 0; }));
    // `arrived` is a reference to the header's own flag, so the wait sees it change. A plain
    // `bool` would keep the value from when the table was built and the wait would not end in
    // success. The order matters for the audio header: it is muted first and then armed, which
    // makes its meter show again despite the mute.
    const struct
    {
        const char* change;
        juce::Component& header;
        juce::Button& button;
        const bool& arrived;
    } clicks[] = { { "mute", midi, midi.muteButton, midi.muted },
                   { "audio mute", audio, audio.muteButton, audio.muted },
                   { "audio arm", audio, audio.recordButton, audio.audioArmed } };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.change);
        // Aimed at the header at the button's centre, so the click has to find its way to the
        // button as a user's would.
        testsupport::UserInput::click (c.header, c.button.getBoundsInParent().getCentre());
        ASSERT_TRUE (testsupport::runUntil ([&c] { return c.arrived; }));
        EXPECT_EQ (headersShowingStalePictures (*list).joinIntoString ("; "), juce::String());
    }
    EXPECT_TRUE (midi.muted);
    EXPECT_TRUE (audio.audioArmed);
}
