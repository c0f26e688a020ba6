/*
 * Exercises the take commands on a project whose Keys track holds three takes: rating them,
 * exporting the comped MIDI, starting a master render while offline, and switching the active take
 * from the header or the panel. The panel gets its rows from a JSON payload built from the
 * project, and its commands write back to the project, so the tests compare the two. Results are
 * also read from the status text and the panel's pill. A last test covers the matching of take
 * track names to MIDI tracks without a window.
 */
#include "main/MainComponent.h"
#include "main/takes/TakesArea.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "main/takes/TakeTrackNames.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/ShownMenus.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TakeLanePanel.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/window/NoticeArea.h"
#include "util/ReplacementFile.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::UserInput;

/** The real window with a Keys track of three project takes and the take lanes docked. */
class MainComponentTakeExportsTest : public ::testing::Test
{
protected:
    // The order is deliberate: the project needs its track before takes can be added to it, and
    // the payload for the panel is built from those takes. The window comes before all of this, so
    // the arrangement's take info is refreshed by hand.
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        project().newProject();
        project().getTracks().addMidiTrack ("Keys", {}, false);

        testsupport::addKeysTakes (project(), 0);

        UserInput::showOnDesktop (*window);
        window->getTakeLanePanel()->setTakes (juce::JSON::parse (project().getTakes().buildTakesPayload()));
        window->getWorkspace()->getArrangementView()->refreshTakeInfo(); // as the takes notice does
        window->openToolWindow (MainComponent::takeLanesDock);
        // Messages queued while the window was set up are delivered here, so that each test starts
        // from a settled layout.
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    Project::ProjectState& project() { return appState.getProjectState(); }
    TakeLanePanel& panel() { return *window->getTakeLanePanel(); }

    // Declared before the state, engine and window that depend on it, so the folder is removed
    // last.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

TEST_F (MainComponentTakeExportsTest, RatingsAreStoredBySignAndReportedOnThePill)
{
    ASSERT_EQ (panel().getLanes().size(), 1u);
    auto& second = *panel().getLanes()[0]->getItems()[1];

    struct Case
    {
        // A reference into the panel's row, so the table relies on the row surviving each click.
        juce::TextButton& button;
        int stored; // on take 2
        juce::String pill;
    };
    // The cases build on each other and can't be reordered. Like stores 1, dislike then turns it
    // straight to -1, and a second dislike takes the rating back to 0.
    const Case cases[] = { { second.getLikeButton(), 1, "Liked Keys Take 2" },
                           { second.getDislikeButton(), -1, "Disliked Keys Take 2" },
                           { second.getDislikeButton(), 0, "Cleared rating for Keys Take 2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pill);
        UserInput::click (c.button);
        EXPECT_EQ (panel().getStatusPill().getText(), c.pill);
        // Ratings are indexed from 0, so entry 1 belongs to Take 2.
        EXPECT_EQ (project().getTakes().getTakeRatings (0)[1], c.stored);
    }

    // A take name without a number is rated with the backend only.
    panel().setTakes (juce::JSON::parse (R"({"tracks": {"Keys": [{"take_id": "main", "track": "Keys"},
                                                                 {"take_id": "alt", "track": "Keys"}]}})"));
    // The panel has new rows after setTakes, so the references taken above are no longer used and
    // the lanes are fetched again.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    UserInput::click (panel().getLanes()[0]->getItems()[0]->getLikeButton());
    EXPECT_EQ (panel().getStatusPill().getText(), "Liked Keys main");
    // The loop above ended with a cleared rating, so three zeros prove that liking "main" stored
    // nothing in the project.
    EXPECT_EQ (project().getTakes().getTakeRatings (0), (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ (project().getUndoManager().getNumActionsInCurrentTransaction(), 0) << "ratings are outside the undo history";

    struct Sent { int rating; const char* word; };
    // The size of a rating doesn't matter, just its sign: 5 is sent as "like" and -3 as "dislike".
    for (const auto& s : { Sent { 5, "like" }, Sent { -3, "dislike" }, Sent { 0, "clear" } })
    {
        const auto params = window->getTakes().buildTakePreferenceParams ("Keys", "Keys take 2", s.rating);
        EXPECT_EQ (params["rating"].toString(), s.word);
        EXPECT_EQ (params["track"].toString(), "Keys");
        EXPECT_EQ (params["take_id"].toString(), "Keys take 2");
        EXPECT_EQ (params.getProperty ("session_id", {}).toString(), window->getPromptPanel()->getActiveThreadId())
            << "without a project file the agent thread names the session";
    }

    // The project file comes first, by its name without folder and last extension, so
    // "demo.take.hxv" gives "demo.take". Without a path the thread is used, and with neither the
    // name is empty.
    struct Session { juce::String path, thread, name; };
    for (const auto& s : { Session { "/songs/demo.take.hxv", "t1", "demo.take" }, Session { {}, "t1", "t1" },
                           Session { {}, {}, {} } })
        EXPECT_EQ (TakesArea::takeSessionName (s.path, s.thread), s.name);
}

TEST_F (MainComponentTakeExportsTest, TheCompedMidiIsWrittenAsTypeOneAndCommitsTheComp)
{
    struct Case
    {
        juce::String chosen, written;
        bool ok;
    };
    // A path below a plain file can't be created, which makes the third export fail without
    // depending on permissions.
    temp.getChildFile ("blocker").replaceWithText ("a file where a folder would be");
    // A name without an extension gets ".mid", while a chosen ".midi" is kept.
    const Case cases[] = { { "comp", "comp.mid", true },
                           { "comp.midi", "comp.midi", true },
                           { "blocker/comp.mid", "comp.mid", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        window->getTakes().compMidiFileChosen (temp.getChildFile (c.chosen));
        // The expected file sits beside the chosen one and differs in name where an extension was
        // added.
        const auto file = temp.getChildFile (c.chosen).getSiblingFile (c.written);

        if (c.ok)
        {
            EXPECT_EQ (window->getStatusText(), "Exported comped MIDI: " + c.written);
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            // The header chunk of a MIDI file takes 14 bytes: four for the id, four for its length
            // and two each for format, track count and time division. Anything beyond that is
            // track data.
            ASSERT_GT (bytes.getSize(), 14u);
            EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 4), "MThd");
            // The format is a big-endian number in bytes 8 and 9, so the low byte holds the type.
            EXPECT_EQ ((int) static_cast<const unsigned char*> (bytes.getData())[9], 1) << "type 1";
        }
        else
        {
            EXPECT_EQ (window->getStatusText(), "Failed to export comped MIDI: " + c.written);
            // The notice that stays says why and where.
            const auto notices = window->getNoticeArea()->getNotices();
            ASSERT_FALSE (notices.isEmpty());
            // The newest notice is the last in the list.
            EXPECT_EQ (notices[notices.size() - 1], util::failedWriteText ("export", file));
            EXPECT_TRUE (notices[notices.size() - 1].contains (file.getParentDirectory().getFullPathName()));
            EXPECT_FALSE (notices[notices.size() - 1].endsWith ("the write did not complete"))
                << "the system's reason is given";
        }
        // Success and failure alike must show the same text in the window and on the panel.
        EXPECT_EQ (panel().getStatusPill().getText(), window->getStatusText());
    }
}

TEST_F (MainComponentTakeExportsTest, PanelCommandsReportWhatTheyDid)
{
    auto* saveComp = testsupport::findButtonByText (panel(), "Save Comp...");
    ASSERT_NE (saveComp, nullptr);
    // The entry stays in the menu while offline, and choosing it must end in an explanation and
    // not in a file chooser.
    ASSERT_TRUE (testsupport::chooseFromMenuOf (*saveComp, "Export Master WAV (Backend Rendered)..."))
        << testsupport::shownMenuItems().joinIntoString (", ");
    EXPECT_EQ (panel().getStatusPill().getText(), "Backend unavailable: Export Master WAV needs the server connection.");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "no chooser opens while offline";
    // A refused export must not leave a render marked as pending.
    EXPECT_FALSE (window->getTakes().isCompRenderPending());

    window->getTakeLanePanel()->setTakes (juce::JSON::parse (project().getTakes().buildTakesPayload()));
    testsupport::writeSnapshot (*window, "MainComponentTakeExports_panel_1100x700");
    window->setSize (1920, 1080);
    // The new size is given time to settle through the queued messages before the second picture
    // is taken.
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponentTakeExports_panel_1920x1080");
}

TEST_F (MainComponentTakeExportsTest, HeaderChipsResetAndFavouritesChangeWhatTheProjectPlays)
{
    // The index is looked up by name, as the position of Keys depends on which tracks a new
    // project contains.
    const int keys = project().getTakes().findTrackIndexForTakeFile ("Keys");
    ASSERT_GE (keys, 0);
    auto& header = *window->getWorkspace()->getArrangementView()->getTrackList().getTrackHeader (keys);
    // The chip bounds may not be filled in yet when the header is first fetched, and the click
    // below indexes into them.
    ASSERT_TRUE (testsupport::runUntil ([&] { return header.takeChipBounds.size() == 3u; }))
        << "the header shows a chip per take, not " << header.takeChipBounds.size();

    // Tells which take the project plays: take 1 starts with 61, take 2 with 62 and take 3 with
    // 63. It gives -1 if nothing belongs to the track.
    auto firstNote = [this, keys]
    {
        for (const auto& note : project().getTree().getChildWithName (IDs::NOTES))
            if ((int) note.getProperty (IDs::c, -1) == keys)
                return (int) note.getProperty (IDs::n, -1);
        return -1;
    };

    UserInput::click (header, header.takeChipBounds[2].getCentre());
    EXPECT_EQ (project().getTakes().getActiveTakeNumber (keys), 3);
    EXPECT_EQ (firstNote(), 63) << "the project plays take 3";
    EXPECT_EQ (window->getStatusText(), "Live Mix comp: Keys -> Take 3");
    // Choosing a take in the header must also move the active mark in the panel's lane, or the two
    // views would disagree.
    EXPECT_EQ (panel().getLanes()[0]->getActiveTakeName(), panel().getLanes()[0]->getItems()[2]->getTakeId());
    testsupport::writeSnapshot (*window, "MainComponentTakeExports_chip_take3_1100x700");

    UserInput::click (panel().getResetButton());
    EXPECT_EQ (project().getTakes().getActiveTakeNumber (keys), 1);
    // Back to the note of take 1, so the reset changed the notes and not just the active number.
    EXPECT_EQ (firstNote(), 61);
    EXPECT_EQ (window->getStatusText(), "Comp reset to Take 1 across all tracks");

    // A liked take is what Pick Favorites plays.
    UserInput::click (panel().getLanes()[0]->getItems()[1]->getLikeButton());
    EXPECT_EQ (project().getTakes().getTakeRatings (keys)[1], 1);
    UserInput::click (panel().getPickFavoritesButton());
    // The like on Take 2 decides the pick, although Take 1 was active after the reset.
    EXPECT_EQ (project().getTakes().getActiveTakeNumber (keys), 2);
    EXPECT_EQ (firstNote(), 62);
    EXPECT_TRUE (window->getStatusText().startsWith ("Playing favored mix (")) << window->getStatusText();
}

TEST (TakeTrackNames, TakeTrackNamesFindTheirMidiTrack)
{
    struct Case
    {
        std::vector<const char*> tracks;
        juce::String name;
        int index;
    };
    // A match by name wins: "lead" finds "Lead Synth (lead)" at 2. With no such name, the role
    // word falls back to a fixed place, 3 for "lead" and 1 for "808", provided a track exists
    // there. Text after a colon is ignored, so "Bass: take 3" finds "Bass".
    const Case cases[] = {
        { { "Drums", "Bass", "Lead Synth (lead)" }, "lead", 2 },
        { { "Drums", "Keys", "Pad", "Strings" }, "lead", 3 },
        { { "Drums", "Keys", "Pad", "Strings" }, "808", 1 },
        { { "Drums", "Keys" }, "lead", -1 },          // the role word's place holds no track
        { { "Drums", "Keys" }, "melody: take 2", -1 },
        { { "Drums", "Bass" }, "Bass: take 3", 1 },
        { { "Drums", "Bass" }, "  ", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Project::ProjectState project;
        project.newProject();
        // With the mixer emptied, index 0 is the first name in the case's list.
        project.getMixerNode().removeAllChildren (nullptr); // no placeholder tracks
        for (const auto* name : c.tracks)
            project.getTracks().addMidiTrack (name, {}, false);
        EXPECT_EQ (findTrackIndexByName (project, c.name), c.index);
    }

    // Outer spaces, the tags in brackets and the part from the colon on are dropped, and the rest
    // is lower-cased.
    EXPECT_EQ (normaliseTrackRoleName ("  Lead Synth [A] (lead): 2 "), "lead synth");
    // A colon in first place doesn't cut the name, which would otherwise end up empty.
    EXPECT_EQ (normaliseTrackRoleName (":x"), ":x");
}
} // namespace
