#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/GenerationSummaryDialog.h"
#include "main/generation/GenerationFixtures.h"
#include "project/Identifiers.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/OwnerWindow.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

// Work the user has not saved is never replaced without the "Unsaved Changes" question, and its
// Cancel leaves everything as it was. The answers are clicked through the display, as a hand does.

using testsupport::alertButton;
using testsupport::runUntil;
using testsupport::shownAlert;

namespace
{
juce::StringArray midiTrackNames (Project::ProjectState& project)
{
    juce::StringArray names;

    for (const auto& node : project.getMixerNode())
        if (node.hasType (Project::IDs::TRACK))
            names.add (node[Project::IDs::name].toString());

    return names;
}

/** Waits for the box, checks its three choices, saves a picture of it and clicks `answer`. */
void answerUnsavedChanges (const juce::String& answer, const juce::String& snapshot)
{
    ASSERT_TRUE (runUntil ([] { return shownAlert() != nullptr; }, 30000)) << "no question was asked";
    auto* alert = shownAlert();
    EXPECT_EQ (alert->getName(), "Unsaved Changes");
    // Owned by the main window, so a window manager keeps it above that window.
    EXPECT_NE (UI::ownerWindowOf (*alert), 0u) << "the box belongs to no window";
    testsupport::writeSnapshot (*alert, snapshot);

    auto* button = alertButton (*alert, answer);
    ASSERT_NE (button, nullptr);
    ASSERT_NE (alertButton (*alert, "Don't Save"), nullptr);
    ASSERT_NE (alertButton (*alert, "Cancel"), nullptr);
    // A box shorter than its buttons would drop the click on them.
    EXPECT_GE (alert->getHeight(), button->getBottom()) << "the box holds its buttons";
    // The hand aims once the box is on the screen where the window manager put it.
    juce::Component::SafePointer<juce::Component> answered (alert);
    testsupport::UserInput::click (*button);
    ASSERT_TRUE (runUntil ([&] { return answered == nullptr || ! answered->isShowing(); }, 30000))
        << "the box is still shown after the click on " << answer;
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (shownAlert(), nullptr) << "asked again: " << (shownAlert() != nullptr ? shownAlert()->getName() : juce::String());
}

/** Opens the song through the Open dialog's answer and waits until its tracks are the project's and
    the open's own notices are handled (they mark the project clean). */
void openSong (MainComponent& window, Project::ProjectState& project, const juce::File& midi, const juce::StringArray& parts)
{
    window.getTransportBar()->handleOpenDialogResult (midi);
    ASSERT_TRUE (runUntil ([&] { return midiTrackNames (project) == parts; }, 30000)) << midiTrackNames (project).joinIntoString (", ");
    ASSERT_TRUE (testsupport::handlePostedMessages());
}
/** Closes the summary a generation leaves on top of the window with its own Close button. */
void closeGenerationSummary (MainComponent& window)
{
    auto* summary = window.getGeneration().getSummaryDialog();
    ASSERT_NE (summary, nullptr);
    ASSERT_TRUE (runUntil ([&] { return summary->isShowing(); }, 30000));
    auto* close = testsupport::findButtonByText (*summary, "Close");
    ASSERT_NE (close, nullptr);
    testsupport::UserInput::click (*close);
    ASSERT_TRUE (runUntil ([&] { auto* s = window.getGeneration().getSummaryDialog(); return s == nullptr || ! s->isShowing(); },
                           30000));
}

enum class Route
{
    openDialog,
    filesPanel,
    drop
};

/** The real window over a fresh home, shown on the display as a new user's. */
struct UnsavedWorkWindow
{
    UnsavedWorkWindow()
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        testsupport::UserInput::showOnDesktop (*window);
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

/** Opens the file as a user does by the route: the Open dialog's answer, a drop on the window, or a
    double-click on its row in the Files panel over the studio folder that holds it. */
void openBy (Route route, MainComponent& window, const juce::File& file)
{
    switch (route)
    {
        case Route::openDialog: window.getTransportBar()->handleOpenDialogResult (file); break;
        case Route::drop: window.filesDropped ({ file.getFullPathName() }, 10, 10); break;
        case Route::filesPanel:
        {
            auto& workspace = *window.getWorkspace();
            workspace.setStudioFolder (file.getParentDirectory());
            testsupport::UserInput::click (workspace.getViewTab (4));
            auto& files = *workspace.getFilesPanel();
            int row = -1;
            ASSERT_TRUE (runUntil ([&]
            {
                if (! files.isShowing() || files.isScanRunning())
                    return false;

                for (int i = 0; i < files.getNumVisibleEntries() && row < 0; ++i)
                    if (files.getVisibleEntry (i).file == file)
                        row = i;

                return row >= 0;
            }, 30000)) << "the Files panel lists " << file.getFileName();
            auto& list = files.getFileList();
            testsupport::UserInput::doubleClick (list, list.getRowPosition (row, true).getCentre());
            break;
        }
    }
}
} // namespace

TEST (MainComponentUnsavedWork, OpeningAProjectOverUnsavedEditsAsksFirstMovingThePointer)
{
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    AppLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    const struct
    {
        const char* name;
        Route route;
        const char* answer;
        bool opens, editSaved;
    } cases[] = {
        { "Open dialog, Cancel", Route::openDialog, "Cancel", false, false },
        { "files panel, Don't Save", Route::filesPanel, "Don't Save", true, false },
        { "drop, Save", Route::drop, "Save", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UnsavedWorkWindow rig;
        auto& temp = rig.temp;
        auto& appState = rig.appState;
        auto& window = *rig.window;
        auto& project = appState.getProjectState();

        // The other project: a song of three parts, saved.
        ASSERT_NO_FATAL_FAILURE (openSong (window, project, testsupport::writeMidiSong (temp.getChildFile ("other.mid"),
                                                                               { { "Lead", 0, 81 }, { "Pad", 1, 89 }, { "Bass", 2, 33 } },
                                                                               2, 100.0),
                                           { "Lead", "Pad", "Bass" }));
        const auto other = temp.getChildFile ("other.hxv");
        ASSERT_TRUE (appState.saveProject (other));
        ASSERT_TRUE (testsupport::handlePostedMessages());

        // The user's project: a song of two parts, saved, then edited.
        // The open marks the project clean once its own notices are handled; the edit comes after.
        ASSERT_NO_FATAL_FAILURE (openSong (window, project, testsupport::writeMidiSong (temp.getChildFile ("mine.mid"),
                                                                               { { "Bass", 0, 33 }, { "Drums", 9, 0 } }, 2, 100.0),
                                           { "Bass", "Drums" }));
        const auto mine = temp.getChildFile ("mine.hxv");
        ASSERT_TRUE (appState.saveProject (mine));
        project.getTracks().addMidiTrack ("My New Part", {}, false);
        ASSERT_TRUE (appState.hasUnsavedChanges());
        const auto edited = midiTrackNames (project);

        ASSERT_NO_FATAL_FAILURE (openBy (c.route, window, other));

        // Nothing is replaced while the question is open.
        ASSERT_NO_FATAL_FAILURE (answerUnsavedChanges (c.answer,
                                                       "unsaved_changes_before_opening"));

        if (c.opens)
        {
            ASSERT_TRUE (runUntil ([&] { return appState.currentFile == other.getFullPathName() && midiTrackNames (project).size() == 3; },
                                   30000));
        }

        if (c.opens)
        {
            EXPECT_EQ (appState.currentFile, other.getFullPathName());
            EXPECT_EQ (midiTrackNames (project), juce::StringArray ({ "Lead", "Pad", "Bass" }));
        }
        else
        {
            EXPECT_EQ (appState.currentFile, mine.getFullPathName());
            EXPECT_EQ (midiTrackNames (project), edited);
            EXPECT_TRUE (appState.hasUnsavedChanges());
        }

        EXPECT_EQ (mine.loadFileAsString().contains ("My New Part"), c.editSaved);
        testsupport::writeSnapshot (window, "unsaved_changes_after_answer");
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// A MIDI song replaces the tracks too, so it asks first from every road, and the Files panel no
// longer plays it before the window has decided: Cancel leaves the project, the engine and the
// editors as they were.
TEST (MainComponentUnsavedWork, OpeningAMidiSongOverUnsavedEditsAsksBeforeAnythingLoadsMovingThePointer)
{
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    AppLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    const struct
    {
        const char* name;
        Route route;
        const char* answer;
        bool opens;
    } cases[] = {
        { "files panel, Cancel", Route::filesPanel, "Cancel", false },
        { "files panel, Don't Save", Route::filesPanel, "Don't Save", true },
        { "Open dialog, Cancel", Route::openDialog, "Cancel", false },
        { "drop, Cancel", Route::drop, "Cancel", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UnsavedWorkWindow rig;
        auto& temp = rig.temp;
        auto& appState = rig.appState;
        auto& engine = rig.engine;
        auto& window = *rig.window;
        auto& project = appState.getProjectState();

        const auto studio = temp.getChildFile ("studio");
        ASSERT_TRUE (studio.createDirectory());
        const auto song = testsupport::writeMidiSong (studio.getChildFile ("song.mid"),
                                                      { { "Lead", 0, 81 }, { "Pad", 1, 89 }, { "Bass", 2, 33 } }, 2, 100.0);

        // The user's project: a song of two parts, saved, then edited.
        const auto mineMidi = testsupport::writeMidiSong (temp.getChildFile ("mine.mid"),
                                                          { { "Bass", 0, 33 }, { "Drums", 9, 0 } }, 2, 100.0);
        ASSERT_NO_FATAL_FAILURE (openSong (window, project, mineMidi, { "Bass", "Drums" }));
        const auto mine = temp.getChildFile ("mine.hxv");
        ASSERT_TRUE (appState.saveProject (mine));
        project.getTracks().addMidiTrack ("My New Part", {}, false);
        ASSERT_TRUE (appState.hasUnsavedChanges());
        const auto edited = midiTrackNames (project);
        const auto channelsBefore = engine.getMidiPlayer().getActiveChannelMask (0.0, 1000.0);
        const auto midiPathBefore = appState.getMidiPath();

        ASSERT_NO_FATAL_FAILURE (openBy (c.route, window, song));

        // Nothing is loaded while the question is open.
        ASSERT_TRUE (runUntil ([] { return shownAlert() != nullptr; }, 30000)) << "no question was asked";
        EXPECT_EQ (midiTrackNames (project), edited);
        EXPECT_EQ (engine.getMidiPlayer().getActiveChannelMask (0.0, 1000.0), channelsBefore);
        ASSERT_NO_FATAL_FAILURE (answerUnsavedChanges (c.answer, "unsaved_changes_before_opening_midi"));

        if (c.opens)
        {
            ASSERT_TRUE (runUntil ([&] { return appState.getMidiPath() == song.getFullPathName() && midiTrackNames (project).size() == 3; },
                                   30000));
        }

        if (c.opens)
        {
            EXPECT_EQ (appState.getMidiPath(), song.getFullPathName());
            EXPECT_EQ (midiTrackNames (project), juce::StringArray ({ "Lead", "Pad", "Bass" }));
            EXPECT_NE (engine.getMidiPlayer().getActiveChannelMask (0.0, 1000.0), channelsBefore);
        }
        else
        {
            EXPECT_EQ (appState.getMidiPath(), midiPathBefore);
            EXPECT_EQ (midiTrackNames (project), edited);
            EXPECT_EQ (engine.getMidiPlayer().getActiveChannelMask (0.0, 1000.0), channelsBefore);
            EXPECT_TRUE (appState.hasUnsavedChanges());
            EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 100);
        }

        testsupport::writeSnapshot (window, "unsaved_changes_after_midi_answer");
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// A new song is imported, which nothing can undo, so Generate over unsaved edits asks first; the new
// song's tracks then carry none of the old song's chains that were kept by track position, and the
// new song is not tied to the project file the user chose not to save.
TEST (MainComponentUnsavedWork, ANewSongOverUnsavedEditsAsksAndLeavesNoOldChainsMovingThePointer)
{
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    auto& appState = standIn.appState;
    ASSERT_TRUE (standIn.prepare (window, standIn.temp.getChildFile ("output"))) << standIn.backend.getLog();
    testsupport::UserInput::showOnDesktop (window);
    auto& panel = *window.getPromptPanel();
    auto& project = appState.getProjectState();

    panel.generateFromPrompt ("lofi chill beat 85 bpm");
    ASSERT_TRUE (runUntil ([&] { return window.getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << standIn.backend.getLog();
    ASSERT_TRUE (runUntil ([&] { return ! appState.isGenerating(); }, 60000));
    ASSERT_TRUE (testsupport::handlePostedMessages());
    const auto saved = standIn.temp.getChildFile ("e12.hxv");
    ASSERT_TRUE (appState.saveProject (saved));
    const auto savedText = saved.loadFileAsString();

    // The user's own chain on the first track of the first song.
    const juce::String chain = R"([{"id": "eq_1", "type": "eq", "enabled": true, "parameters": {}}])";
    project.getFxChains().setFxChainFromJson ("track_0", chain);
    window.getFxChainPanel()->reloadChainsFromProject();
    ASSERT_FALSE (window.getFxChainPanel()->getChain ("track_0").isEmpty());
    ASSERT_TRUE (appState.hasUnsavedChanges());
    const auto firstSong = midiTrackNames (project);
    const int chatCards = panel.getChatCards().size();

    panel.generateFromPrompt ("dark trap 140 bpm");
    ASSERT_NO_FATAL_FAILURE (answerUnsavedChanges ("Cancel",
                                                   "unsaved_changes_before_new_song"));
    EXPECT_FALSE (appState.isGenerating());
    EXPECT_EQ (midiTrackNames (project), firstSong);
    EXPECT_EQ (panel.getChatCards().size(), chatCards) << "the Generate left no card in the chat";
    EXPECT_NE (project.getFxChains().getTrackIndexFxChainJson (0), "[]");

    panel.generateFromPrompt ("dark trap 140 bpm");
    ASSERT_NO_FATAL_FAILURE (answerUnsavedChanges ("Don't Save",
                                                   "unsaved_changes_before_new_song"));
    ASSERT_TRUE (runUntil ([&] { return ! appState.isGenerating() && appState.getBpm() == 140; }, 60000))
        << standIn.backend.getLog();
    ASSERT_TRUE (testsupport::handlePostedMessages());

    EXPECT_EQ (project.getFxChains().getTrackIndexFxChainJson (0), "[]");
    EXPECT_TRUE (window.getFxChainPanel()->getChain ("track_0").isEmpty());

    // The new song is not the project the user chose not to save: Ctrl+S asks for a name, and the
    // old file keeps the old song.
    auto& saveButton = window.getTransportBar()->saveButton;
    EXPECT_TRUE (runUntil ([&] { return saveButton.getButtonText().startsWith ("Save As"); }, 30000))
        << saveButton.getButtonText();
    testsupport::writeSnapshot (window, "unsaved_changes_new_song");
    ASSERT_NO_FATAL_FAILURE (closeGenerationSummary (window));
    testsupport::UserInput::press (window, juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0));
    const auto fileDialog = []
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
                return box;

        return static_cast<juce::FileChooserDialogBox*> (nullptr);
    };
    ASSERT_TRUE (runUntil ([&] { return fileDialog() != nullptr; }, 30000)) << window.getStatusText();
    auto* cancel = testsupport::findButtonByText (*fileDialog(), "Cancel");
    ASSERT_NE (cancel, nullptr);
    testsupport::UserInput::click (*cancel);
    ASSERT_TRUE (runUntil ([&] { return fileDialog() == nullptr; }, 30000));
    EXPECT_EQ (saved.loadFileAsString(), savedText);
    standIn.close();
}

// The arrangement's Regenerate replaces the song through an import too: over a track the user added
// by hand it asks first, its Cancel keeps the track, and Don't Save regenerates.
TEST (MainComponentUnsavedWork, RegenerateOverAHandAddedTrackAsksFirstMovingThePointer)
{
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    auto& appState = standIn.appState;
    ASSERT_TRUE (standIn.prepare (window, standIn.temp.getChildFile ("output"))) << standIn.backend.getLog();
    testsupport::UserInput::showOnDesktop (window);
    auto& project = appState.getProjectState();

    window.getPromptPanel()->generateFromPrompt ("lofi chill beat 85 bpm");
    ASSERT_TRUE (runUntil ([&] { return window.getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << standIn.backend.getLog();
    ASSERT_NO_FATAL_FAILURE (closeGenerationSummary (window));
    ASSERT_TRUE (runUntil ([&] { return ! appState.isGenerating(); }, 60000));

    auto& workspace = *window.getWorkspace();
    testsupport::UserInput::click (workspace.getViewTab (0));
    auto& arrangement = *workspace.getArrangementView();
    ASSERT_TRUE (runUntil ([&] { return arrangement.isShowing(); }, 30000));

    // The user adds a MIDI track from the track list's menu.
    const auto song = midiTrackNames (project);
    auto& addTrack = arrangement.getTrackList().getAddTrackButton();
    testsupport::UserInput::click (addTrack);
    ASSERT_TRUE (testsupport::waitForShownMenu());
    auto* item = testsupport::findShownMenuItem ("+ MIDI Track");
    ASSERT_NE (item, nullptr) << testsupport::shownMenuItems().joinIntoString (", ");
    testsupport::UserInput::click (*item);
    ASSERT_TRUE (runUntil ([&] { return midiTrackNames (project).size() == song.size() + 1; }, 30000));
    const auto edited = midiTrackNames (project);
    const auto songMidi = appState.getMidiPath();
    ASSERT_TRUE (appState.hasUnsavedChanges());

    testsupport::UserInput::click (arrangement.getRegenerateButton());
    ASSERT_NO_FATAL_FAILURE (answerUnsavedChanges ("Cancel", "unsaved_changes_before_regenerating"));
    EXPECT_FALSE (appState.isGenerating()) << "Cancel sent no request";
    EXPECT_EQ (midiTrackNames (project), edited);
    EXPECT_EQ (appState.getMidiPath(), songMidi);
    EXPECT_TRUE (appState.hasUnsavedChanges());

    testsupport::UserInput::click (arrangement.getRegenerateButton());
    ASSERT_NO_FATAL_FAILURE (answerUnsavedChanges ("Don't Save", "unsaved_changes_before_regenerating"));
    ASSERT_TRUE (runUntil ([&] { return ! appState.isGenerating() && appState.getMidiPath() != songMidi; }, 60000))
        << standIn.backend.getLog();
    EXPECT_EQ (midiTrackNames (project).size(), song.size());
    testsupport::writeSnapshot (window, "unsaved_changes_regenerated");
    standIn.close();
}
