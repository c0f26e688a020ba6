#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/SlotTestRig.h"
#include "library/InstrumentCatalog.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"
#include "main/GenerationSummaryDialog.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/TakeMidiNotes.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackLaneContent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/prompt/GenreSelector.h"
#include "ui/prompt/ProgressOverlay.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

UI::TrackListComponent& trackList (MainComponent& window)
{
    return window.getWorkspace()->getArrangementView()->getTrackList();
}

/** The window at 1100x700 on the display, once the link to the stand-in is up. */
::testing::AssertionResult showConnected (testsupport::StandInWindow& rig)
{
    auto& window = *rig.window;
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);

    if (! runUntil ([&] { return window.isBackendConnected(); }, 30000))
        return ::testing::AssertionFailure() << "no backend link\n" << rig.backend.getLog();

    return ::testing::AssertionSuccess();
}

/** The connected window: a prompt in the composer and Generate clicked, until the song is in the project. */
::testing::AssertionResult generateSong (testsupport::StandInWindow& rig, const juce::String& prompt)
{
    auto& window = *rig.window;
    window.getGeneration().getWorkflow().setOutputFolder (rig.temp.getChildFile ("output"));

    if (auto shown = showConnected (rig); ! shown)
        return shown;

    auto& panel = *window.getPromptPanel();
    panel.getComposerEditor().setText (prompt, true);
    UserInput::click (panel.getGenerateButton());

    if (! runUntil ([&] { return panel.getStatusText() == "Status: Complete" && trackList (window).getNumTracks() > 2; }, 90000))
        return ::testing::AssertionFailure() << panel.getStatusText() << " " << panel.getStatusDetail() << "\n"
                                             << rig.backend.getLog();

    // With a sponsor card under the pointer the overlay stays on "Song Ready!" until it is dismissed.
    auto& overlay = *window.getProgressOverlay();
    if (overlay.isVisible())
        if (auto* view = testsupport::findButtonByText (overlay, "View Generated Song"))
            UserInput::click (*view);
    if (! runUntil ([&] { return ! overlay.isVisible(); }, 15000))
        return ::testing::AssertionFailure() << "the progress overlay stays over the window";

    // The summary of the song is read and closed.
    if (auto* summary = window.getGeneration().getSummaryDialog(); summary != nullptr && summary->isVisible())
        summary->closeButtonPressed();

    testsupport::handlePostedMessages();
    return ::testing::AssertionSuccess();
}

int trackNamed (const Project::ProjectState& project, const juce::String& name)
{
    for (int i = 0; project.getTracks().getTrack (i).isValid(); ++i)
        if (project.getTracks().getTrack (i)[IDs::name].toString() == name)
            return i;
    return -1;
}

/** The header of the project's track of that name, or nullptr. */
UI::TrackHeaderComponent* headerNamed (testsupport::StandInWindow& rig, const juce::String& name)
{
    const int index = trackNamed (rig.appState.getProjectState(), name);
    return index >= 0 ? trackList (*rig.window).getTrackHeader (index) : nullptr;
}

juce::String firstItemStartingWith (const juce::String& prefix)
{
    for (const auto& item : testsupport::shownMenuItems())
        if (item.startsWith (prefix))
            return item;
    return {};
}

/** Presses until a menu shows: a press that lands while the window is still settling (a song just
    in, the last menu still going away) opens none, and a user presses again. */
bool openMenuBy (const std::function<void()>& press)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        press();
        if (testsupport::waitForShownMenu (5000))
            return true;
    }
    return false;
}

void chooseTool (MainComponent& window, const juce::String& item)
{
    auto* tools = testsupport::findButtonByText (*window.getTransportBar(), "Tools");
    ASSERT_NE (tools, nullptr);
    ASSERT_TRUE (openMenuBy ([&] { UserInput::click (*tools); }));
    ASSERT_TRUE (testsupport::chooseShownMenuItem (item)) << testsupport::shownMenuItems().joinIntoString (", ");
    testsupport::dismissShownMenus();
}
} // namespace

// The stand-in drops its OSC genre list here, so only the packs of the JSON-RPC list can reach the
// selector; a pack from it is chosen from the selector's own menu.
TEST (MainComponentSongTracksStandIn, TheGenrePacksOfTheJsonRpcListReachTheSelectorOnItsOwnDisplay)
{
    testsupport::StandInWindow rig ({ "--no-fluidsynth", "--drop", "/genres_loaded" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& window = *rig.window;
    window.getPromptPanel()->getRpcClient().setEndpoint (rig.backend.getEndpoint());
    auto* selector = window.getGenreSelector();
    ASSERT_TRUE (selector->getGenreIds().contains ("amapiano")); // built in, unknown to the stand-in
    ASSERT_TRUE (showConnected (rig));
    ASSERT_TRUE (runUntil ([&] { return ! selector->getGenreIds().contains ("amapiano"); }, 30000)) << rig.backend.getLog();
    EXPECT_TRUE (selector->getGenreIds().contains ("techno"));
    EXPECT_EQ (selector->getGenreIds()[0], "auto");
    EXPECT_EQ (selector->getCurrentGenreId(), "auto");

    ASSERT_TRUE (openMenuBy ([&] { UserInput::click (selector->getGenreCombo()); }));
    testsupport::writeSnapshotWithMenus (window, "SongTracks_genre_packs_1100x700");
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("Techno")) << testsupport::shownMenuItems().joinIntoString (", ");
    testsupport::dismissShownMenus();
    EXPECT_TRUE (runUntil ([&] { return selector->getCurrentGenreId() == "techno"; }));
    EXPECT_EQ (window.getStatusText(), "Genre: Techno");
}

// The chain editor docked beside the workspace holds the device strip folded while it shows, and
// gives the strip back as the user left it.
TEST (MainComponentSongTracksStandIn, TheDockedChainEditorHoldsTheDeviceStripFoldedOnItsOwnDisplay)
{
    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (showConnected (rig));
    auto& window = *rig.window;
    auto* strip = window.getWorkspace()->getDeviceStrip();
    ASSERT_NE (strip, nullptr);
    ASSERT_FALSE (strip->isCollapsed());

    for (const bool foldedBefore : { false, true })
    {
        SCOPED_TRACE (foldedBefore ? "folded by the user first" : "open");

        if (foldedBefore != strip->isCollapsed())
            UserInput::click (strip->getCollapseButton());
        ASSERT_EQ (strip->isCollapsed(), foldedBefore);

        chooseTool (window, "FX Chain");
        ASSERT_TRUE (runUntil ([&] { return window.isToolPanelShowing (MainComponent::fxChainDock); }));
        EXPECT_TRUE (strip->isCollapsed());
        testsupport::writeSnapshot (window, foldedBefore ? "SongTracks_chain_docked_folded" : "SongTracks_chain_docked");

        // The same tool again folds the drawer away.
        chooseTool (window, "FX Chain");
        ASSERT_TRUE (runUntil ([&] { return ! window.isToolPanelShowing (MainComponent::fxChainDock); }));
        EXPECT_EQ (strip->isCollapsed(), foldedBefore);
    }
    testsupport::writeSnapshot (window, "SongTracks_chain_closed");
}

// A generated song's tracks on the General MIDI font show their programs by name, and the picker
// offers the expansion packs the window indexed beside the loaded catalogue.
TEST (MainComponentSongTracksStandIn, TheHeadersNameTheirSoundsAndThePickerOffersTheExpansionsOnItsOwnDisplay)
{
    testsupport::StandInWindow rig;
    const auto packs = rig.temp.getChildFile ("Expansions");
    const auto pack = packs.getChildFile ("Velvet Keys");
    ASSERT_TRUE (pack.createDirectory());
    slottest::writeSineWav (pack.getChildFile ("velvet c3.wav"), 130.8, 0.5);
    ASSERT_TRUE (pack.getChildFile ("Velvet Rhodes.xpm").replaceWithText (
        "<MPCVObject><Program type=\"Keygroup\"><ProgramName>Velvet Rhodes</ProgramName><Instruments><Instrument>"
        "<LowNote>0</LowNote><HighNote>127</HighNote><Layers><Layer><SampleName>velvet c3</SampleName>"
        "<RootNote>48</RootNote></Layer></Layers></Instrument></Instruments></Program></MPCVObject>"));
    rig.appState.setLastInstrumentPath (packs.getFullPathName());
    // Each start of the window here indexes the pack afresh.
    const auto catalogueFile = hxv::getInstrumentCatalogFile();
    catalogueFile.deleteFile();
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (generateSong (rig, "bright pop 120 bpm"));

    auto& window = *rig.window;
    auto& project = rig.appState.getProjectState();
    const int bass = trackNamed (project, "Bass");
    auto* header = headerNamed (rig, "Bass");
    ASSERT_NE (header, nullptr);

    // Every header names its sound; none shows an id or a path.
    for (int i = 0; i < trackList (window).getNumTracks(); ++i)
    {
        auto* h = trackList (window).getTrackHeader (i);
        ASSERT_NE (h, nullptr);
        const auto shown = h->instrumentCombo.getText();
        SCOPED_TRACE (h->trackName + ": " + h->instrumentId);
        EXPECT_FALSE (shown.containsChar (':') || shown.containsChar ('/')) << shown;
        EXPECT_EQ (shown, h->getInstrumentDisplayText());
    }
    ASSERT_TRUE (header->instrumentId.startsWith ("sf2:")) << header->instrumentId;
    EXPECT_EQ (header->getInstrumentDisplayText(),
               project.getTracks().getTrack (bass)[IDs::midiInstrumentName].toString() + " (GM)");

    // The expansion's preset is in the picker's catalogue, filed under its type and pack.
    const juce::String presetId ("xpm:Velvet Keys/Velvet Rhodes.xpm");
    ASSERT_TRUE (runUntil ([&] { return header->findCatalogIndex (presetId) >= 0; }, 30000));
    const int presetItem = 200000 + header->findCatalogIndex (presetId);

    ASSERT_TRUE (openMenuBy ([&] { UserInput::click (header->instrumentCombo); }));
    testsupport::writeSnapshotWithMenus (window, "SongTracks_picker_1100x700");
    EXPECT_TRUE (firstItemStartingWith ("Instruments (").isNotEmpty()) << testsupport::shownMenuItems().joinIntoString (", ");
    testsupport::dismissShownMenus();

    juce::String presetText;
    for (juce::PopupMenu::MenuItemIterator it (*header->instrumentCombo.getRootMenu(), true); it.next();)
        if (it.getItem().itemID == presetItem)
            presetText = it.getItem().text;
    EXPECT_EQ (presetText, "Velvet Rhodes");

    // Chosen, it plays on the track and the header names it.
    header->instrumentCombo.setSelectedId (presetItem, juce::sendNotificationSync);
    EXPECT_TRUE (runUntil (
        [&] { return project.getTracks().getTrack (bass)[IDs::instrumentId].toString() == presetId; }))
        << project.getTracks().getTrack (bass)[IDs::instrumentId].toString();
    const int slot = getTrackMidiChannel (project, bass);
    EXPECT_TRUE (runUntil ([&] { return rig.engine.getInstruments().getTrackInstrumentId (slot) == presetId; }, 15000))
        << rig.engine.getInstruments().getTrackInstrumentId (slot);
    EXPECT_EQ (header->getInstrumentDisplayText(), "Velvet Rhodes");
    testsupport::writeSnapshot (window, "SongTracks_expansion_chosen_1100x700");
    rig.window = nullptr;
    catalogueFile.deleteFile();
}

// The track menu's Regenerate Track reaches the backend by the track's place, so that of two tracks
// with one name only the one the user pointed at changes.
TEST (MainComponentSongTracksStandIn, RegeneratingOneOfTwoTracksOfOneNameChangesOnlyThatTrack)
{
    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (generateSong (rig, "bright pop 120 bpm"));
    auto& window = *rig.window;
    auto& project = rig.appState.getProjectState();
    const int bass = trackNamed (project, "Bass"), keys = trackNamed (project, "Keys");
    ASSERT_GE (bass, 0);
    ASSERT_GT (keys, bass);

    // The user names the keys track like the bass.
    project.getTracks().getTrack (keys).setProperty (IDs::name, "Bass", &project.getUndoManager());
    ASSERT_TRUE (runUntil ([&] { return trackList (window).getTrackHeader (keys)->trackName == "Bass"; }));
    const auto bassNotes = project.getTakes().snapshotTrackNotes (bass).toXmlString();
    const auto keysNotes = project.getTakes().snapshotTrackNotes (keys).toXmlString();
    const auto firstSong = rig.appState.getMidiPath();

    auto& arrangement = *window.getWorkspace()->getArrangementView();
    auto* lane = arrangement.getLaneComponent (keys);
    ASSERT_NE (lane, nullptr);
    auto& viewport = arrangement.getLanesViewport();
    const auto laneCentre = viewport.getLocalPoint (lane, lane->getLocalBounds().getCentre());
    const auto at = lane->getLocalPoint (&viewport, juce::Point<int> (viewport.getMaximumVisibleWidth() - 30, laneCentre.y));
    ASSERT_TRUE (openMenuBy ([&] { UserInput::rightClick (*lane, at); }));
    const auto item = firstItemStartingWith ("Regenerate Track (");
    ASSERT_TRUE (item.isNotEmpty()) << testsupport::shownMenuItems().joinIntoString (", ");
    ASSERT_TRUE (testsupport::chooseShownMenuItem (item));
    testsupport::dismissShownMenus();

    // The rename is an edit the regeneration would replace, so it asks first.
    ASSERT_TRUE (runUntil ([] { return testsupport::shownAlert() != nullptr; }, 30000)) << "no question was asked";
    auto* dontSave = testsupport::alertButton (*testsupport::shownAlert(), "Don't Save");
    ASSERT_NE (dontSave, nullptr);
    UserInput::click (*dontSave);

    ASSERT_TRUE (runUntil ([&] { return rig.appState.getMidiPath() != firstSong && ! rig.appState.isGenerating(); }, 90000))
        << window.getStatusText() << "\n" << rig.backend.getLog();
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (window, "SongTracks_regenerated_track");

    EXPECT_EQ (project.getTakes().snapshotTrackNotes (bass).toXmlString(), bassNotes);
    EXPECT_NE (project.getTakes().snapshotTrackNotes (keys).toXmlString(), keysNotes);
}

// After a generation of three takes the headers of the tracks that got takes show their chips, and
// a chip puts that take's notes into the track, which the engine then plays.
TEST (MainComponentSongTracksStandIn, TheChipsOfAMultiTakeGenerationSwitchWhatPlays)
{
    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    rig.window->getPromptPanel()->getTakesControls().getBox().setSelectedId (3, juce::sendNotificationSync);
    ASSERT_TRUE (generateSong (rig, "bright pop 120 bpm"));
    auto* header = headerNamed (rig, "Bass");
    ASSERT_NE (header, nullptr);
    auto& project = rig.appState.getProjectState();
    const int bass = trackNamed (project, "Bass");
    auto& window = *rig.window;

    ASSERT_TRUE (runUntil ([&] { return header->takeCount == 3 && header->takeChipBounds.size() == 3; }, 15000))
        << header->takeCount;
    EXPECT_EQ (header->activeTake, 1);
    EXPECT_EQ (headerNamed (rig, "Drums")->takeCount, 0); // the stand-in rolls no drum takes
    testsupport::writeSnapshot (window, "SongTracks_take_chips_1100x700");

    // The takes drawer opens by itself when the takes arrive and covers the lower headers at this
    // size: the user folds it with the Takes button to reach the Bass header's chips.
    if (auto* overlay = window.getProgressOverlay(); overlay->isSongReady())
        UserInput::click (overlay->getActionButton());
    ASSERT_TRUE (runUntil ([&] { return ! window.getProgressOverlay()->isVisible(); }));
    if (window.getTakeLanePanel()->isShowing())
        UserInput::click (window.getWorkspace()->getTakesButton());
    ASSERT_TRUE (runUntil ([&] { return ! window.getTakeLanePanel()->isShowing(); }));
    ASSERT_TRUE (testsupport::handlePostedMessages());

    std::vector<Project::TakeNote> second;
    const auto takeFile = rig.temp.getChildFile ("output").findChildFiles (juce::File::findFiles, true, "*_bass_take2.mid");
    ASSERT_EQ (takeFile.size(), 1);
    ASSERT_TRUE (Project::readTakeMidiNotes (takeFile[0], second));
    const auto before = project.getTakes().snapshotTrackNotes (bass);
    const int eventsBefore = rig.engine.getMidiPlayer().getNumEvents();

    UserInput::click (*header, header->takeChipBounds[1].getCentre());
    ASSERT_TRUE (runUntil ([&] { return project.getTakes().getActiveTakeNumber (bass) == 2; }));
    EXPECT_TRUE (runUntil ([&] { return header->activeTake == 2; }));
    const auto after = project.getTakes().snapshotTrackNotes (bass);
    EXPECT_FALSE (after.isEquivalentTo (before));
    EXPECT_EQ (after.getNumChildren(), (int) second.size());
    // What plays: the track instruments, on a sequence with the second take (its note pairs differ
    // from the first one's for this prompt).
    EXPECT_TRUE (runUntil ([&] { return rig.engine.getPlayback().isMidiSequenceMode(); })) << window.getStatusText();
    EXPECT_TRUE (runUntil ([&] { return rig.engine.getMidiPlayer().getNumEvents() != eventsBefore; }, 15000));
    testsupport::writeSnapshot (window, "SongTracks_take_two_1100x700");

    // The first chip brings the first take back.
    UserInput::click (*header, header->takeChipBounds[0].getCentre());
    ASSERT_TRUE (runUntil ([&] { return project.getTakes().getActiveTakeNumber (bass) == 1; }));
    EXPECT_EQ (project.getTakes().snapshotTrackNotes (bass).getNumChildren(), before.getNumChildren());
}
