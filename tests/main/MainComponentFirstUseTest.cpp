#include "main/MainComponent.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/EngineMidiRefresh.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"
#include "main/GenerationSummaryDialog.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "support/FileDialogAnswer.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/WindowManagerFocus.h"
#include "support/XWindowProbe.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/prompt/ProgressOverlay.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::pumpMessages;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

/** The real window at 1100x700 on the display, with a project of two MIDI tracks that play one
    after the other: "Bass" in the first two seconds, "Keys" in the next two. */
class MainComponentFirstUseOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enginetest::prepareHeadless (engine, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);

        auto& project = appState.getProjectState();
        project.newProject();
        ASSERT_TRUE (runUntil ([&] { return trackList().getNumTracks() == numProjectTracks(); }));

        // The window's first two tracks, renamed, play; the other two stay empty.
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (project.getTracks().getTrack (i).isValid());
            project.getTracks().getTrack (i).setProperty (IDs::name, i == 0 ? "Bass" : "Keys", nullptr);
        }
        appState.setBpm (120);

        for (int beat = 0; beat < 4; ++beat)
        {
            project.getNotes().addNote (48, beat, 0.9, 110, indexOf ("Bass"));
            project.getNotes().addNote (72, 4.0 + beat, 0.9, 110, indexOf ("Keys"));
        }

        project.getUndoManager().clearUndoHistory();
        window->refreshEngineMidiIfPending();
        window->syncTracksToEngine();
        // The exports play what the engine holds: the notes handed over and the instruments landed.
        ASSERT_TRUE (runUntil ([&]
                               {
                                   auto& refresh = window->getMidiRefresh();
                                   return ! refresh.isPending() && ! refresh.isPosted() && engine.getPlayback().isMidiSequenceLoaded()
                                          && ! window->getInstruments().trackInstrumentsLoading()
                                          && hasHeader ("Bass") && hasHeader ("Keys");
                               }));
    }

    void TearDown() override { window = nullptr; }

    Project::ProjectState& project() { return appState.getProjectState(); }
    UI::TrackListComponent& trackList() { return window->getWorkspace()->getArrangementView()->getTrackList(); }

    int numProjectTracks()
    {
        int n = 0;
        while (project().getTracks().getTrack (n).isValid())
            ++n;
        return n;
    }

    UI::TrackHeaderComponent* findHeader (const juce::String& name)
    {
        for (int i = 0; i < trackList().getNumTracks(); ++i)
            if (auto* h = trackList().getTrackHeader (i); h != nullptr && h->trackName == name)
                return h;
        return nullptr;
    }

    bool hasHeader (const juce::String& name) { return findHeader (name) != nullptr; }

    int indexOf (const juce::String& name)
    {
        for (int i = 0; project().getTracks().getTrack (i).isValid(); ++i)
            if (project().getTracks().getTrack (i)[IDs::name].toString() == name)
                return i;
        return -1;
    }

    UI::TrackHeaderComponent& header (const juce::String& name)
    {
        if (auto* h = findHeader (name))
            return *h;
        ADD_FAILURE() << "no header " << name;
        return *trackList().getTrackHeader (0);
    }

    /** Save/Export, "Export Live Mix WAV...", the file typed into the save dialog; the bounce read back. */
    juce::AudioBuffer<float> exportLiveMix (const juce::String& name)
    {
        auto* transport = window->getTransportBar();
        const auto target = temp.getChildFile (name + ".wav");
        EXPECT_TRUE (testsupport::chooseFromMenuOf (transport->saveButton, "Export Live Mix WAV..."))
            << testsupport::shownMenuItems().joinIntoString (", ");
        EXPECT_TRUE (testsupport::answerFileDialog (target));
        EXPECT_TRUE (runUntil ([&] { return window->getStatusText().startsWith ("Exported 24-bit Live Mix WAV"); }, 60000))
            << window->getStatusText();

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
        juce::AudioBuffer<float> audio;

        if (reader == nullptr)
        {
            ADD_FAILURE() << "no WAV at " << target.getFullPathName();
            return audio;
        }

        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return audio;
    }

    /** Levels in dB of the bass's and the keys' stretch of an export, per channel. */
    struct Levels
    {
        float bassLeft, bassRight, keysLeft, keysRight;
    };

    static Levels levelsOf (const juce::AudioBuffer<float>& audio)
    {
        const auto db = [&audio] (int channel, double from, double to)
        {
            const int start = (int) (from * 44100.0), end = juce::jmin (audio.getNumSamples(), (int) (to * 44100.0));
            double sum = 0.0;
            for (int i = start; i < end; ++i)
                sum += audio.getSample (channel, i) * audio.getSample (channel, i);
            return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / juce::jmax (1, end - start)), -120.0f);
        };

        if (audio.getNumChannels() < 2)
            return { -120.0f, -120.0f, -120.0f, -120.0f };

        return { db (0, 0.1, 1.7), db (1, 0.1, 1.7), db (0, 2.3, 3.7), db (1, 2.3, 3.7) };
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

constexpr float silent = -55.0f, heard = -40.0f;


// Each header control is heard in the exported Live Mix at once, and Ctrl+Z takes back exactly it.
TEST_F (MainComponentFirstUseOnItsOwnDisplay, HeaderMixControlsReachTheExportAndUndoOneStepEach)
{
    const auto before = levelsOf (exportLiveMix ("before"));
    ASSERT_GT (before.bassLeft, heard);
    ASSERT_GT (before.keysLeft, heard);

    struct Case
    {
        const char* what;
        std::function<void (UI::TrackHeaderComponent&)> act;
        std::function<void (const Levels&)> check;
        juce::String undoName;
    };

    const Case cases[] = {
        { "mute", [] (UI::TrackHeaderComponent& h) { UserInput::click (h.muteButton); },
          [] (const Levels& l) { EXPECT_LT (l.bassLeft, silent); EXPECT_GT (l.keysLeft, heard); }, "Toggle Mute" },
        { "solo", [] (UI::TrackHeaderComponent& h) { UserInput::click (h.soloButton); },
          [] (const Levels& l) { EXPECT_GT (l.bassLeft, heard); EXPECT_LT (l.keysLeft, silent); }, "Toggle Solo" },
        { "fader down", [] (UI::TrackHeaderComponent& h)
          { UserInput::drag (h.volumeSlider, { h.volumeSlider.getWidth() - 4, h.volumeSlider.getHeight() / 2 }, { -400, 0 }); },
          [] (const Levels& l) { EXPECT_LT (l.bassLeft, silent); EXPECT_GT (l.keysLeft, heard); }, {} },
        { "pan hard left", [] (UI::TrackHeaderComponent& h) { UserInput::drag (h.panSlider, { -200, 200 }); },
          [] (const Levels& l)
          {
              EXPECT_LT (l.bassRight, l.bassLeft - 20.0f);
              EXPECT_NEAR (l.keysRight, l.keysLeft, 1.0f);
          }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& bass = header ("Bass");
        c.act (bass);
        ASSERT_TRUE (runUntil ([&] { return project().getUndoManager().canUndo(); }, 30000));
        if (c.undoName.isNotEmpty())
        {
            EXPECT_EQ (project().getUndoManager().getUndoDescription(), c.undoName);
        }

        c.check (levelsOf (exportLiveMix (juce::String (c.what).replace (" ", "_"))));

        // One Ctrl+Z takes back this edit and nothing older: the export sounds as before again.
        // The export's file dialog had the keyboard; a click on the empty canvas gives it back.
        testsupport::clickTheEmptyCanvas (*window);
        UserInput::press (*window, { 'z', juce::ModifierKeys::ctrlModifier, 0 });
        EXPECT_TRUE (runUntil ([&] { return ! project().getUndoManager().canUndo(); }, 30000));
        EXPECT_FALSE (bass.muted);
        EXPECT_FALSE (bass.soloed);
        const auto after = levelsOf (exportLiveMix (juce::String (c.what).replace (" ", "_") + "_undone"));
        EXPECT_NEAR (after.bassLeft, before.bassLeft, 1.0f);
        EXPECT_NEAR (after.bassRight, before.bassRight, 1.0f);
        EXPECT_NEAR (after.keysLeft, before.keysLeft, 1.0f);
    }
    testsupport::writeSnapshot (*window, "FirstUse_header");
}
} // namespace

namespace
{
// A right-click on a lane, on the empty canvas and on a header opens their menus, and each
// choice acts on the project.
TEST_F (MainComponentFirstUseOnItsOwnDisplay, RightClicksOpenTheTrackMenusAndTheirChoicesAct)
{
    auto& arrangement = *window->getWorkspace()->getArrangementView();
    const int bass = indexOf ("Bass");
    auto* lane = arrangement.getLaneComponent (bass);
    ASSERT_NE (lane, nullptr);
    ASSERT_TRUE (lane->isShowing());

    // The lane, right of its clip, where the viewport shows it.
    auto& viewport = arrangement.getLanesViewport();
    const auto laneCentre = viewport.getLocalPoint (lane, lane->getLocalBounds().getCentre());
    UserInput::rightClick (*lane, lane->getLocalPoint (&viewport, juce::Point<int> (viewport.getMaximumVisibleWidth() - 30,
                                                                                     laneCentre.y)));
    ASSERT_TRUE (testsupport::waitForShownMenu());
    const auto laneItems = testsupport::shownMenuItems();
    testsupport::writeSnapshotWithMenus (*window, "FirstUse_track_menu");
    for (const auto* item : { "Focus: Bass", "Expand Inline Piano Roll", "Open in Full Piano Roll", "Duplicate Track",
                              "Delete Track", "Zoom to Fit" })
        EXPECT_TRUE (laneItems.contains (item)) << item << " in " << laneItems.joinIntoString (", ");
    EXPECT_TRUE (laneItems.joinIntoString ("|").contains ("Regenerate Track (Bars ")) << laneItems.joinIntoString (", ");
    EXPECT_TRUE (laneItems.joinIntoString ("|").contains ("Regenerate All Tracks (Bars "));
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("Focus: Bass"));
    EXPECT_TRUE (runUntil ([&] { return arrangement.getFocusedTrack() == bass; }));

    // The empty canvas below the lanes leads out of the focus view.
    auto& canvas = arrangement.getLanesCanvas();
    const auto below = canvas.getLocalPoint (&viewport, juce::Point<int> (200, viewport.getMaximumVisibleHeight() - 6));
    UserInput::rightClick (canvas, below);
    ASSERT_TRUE (testsupport::waitForShownMenu());
    EXPECT_TRUE (testsupport::shownMenuItems().contains ("Exit Focus View")) << testsupport::shownMenuItems().joinIntoString (", ");
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("Exit Focus View"));
    EXPECT_TRUE (runUntil ([&] { return arrangement.getFocusedTrack() == -1; }));
    // The lane that was focused is a lane of clips again, as its header says.
    EXPECT_FALSE (lane->isExpanded());
    testsupport::writeSnapshot (*window, "FirstUse_focus_exited");

    // The header's own menu duplicates the track as one undo step.
    const int before = trackList().getNumTracks();
    auto& h = header ("Bass");
    UserInput::rightClick (h, { h.getWidth() / 2, h.getHeight() - 8 });
    ASSERT_TRUE (testsupport::waitForShownMenu());
    testsupport::writeSnapshotWithMenus (*window, "FirstUse_header_menu");
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("Duplicate Track")) << testsupport::shownMenuItems().joinIntoString (", ");
    EXPECT_TRUE (runUntil ([&] { return trackList().getNumTracks() == before + 1; }));
    testsupport::dismissShownMenus();

    // A right-click on the header's name opens the same menu.
    juce::Component* name = nullptr;
    for (auto* child : h.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "Bass")
            name = label;
    ASSERT_NE (name, nullptr);
    UserInput::rightClick (h, name->getBounds().getCentre());
    ASSERT_TRUE (testsupport::waitForShownMenu());
    EXPECT_TRUE (testsupport::shownMenuItems().contains ("Duplicate Track")) << testsupport::shownMenuItems().joinIntoString (", ");
    testsupport::dismissShownMenus();
}

/** The stand-in's window at 1100x700 on the display, once the link is up: the prompt typed into
    the composer key by key and Generate clicked. */
::testing::AssertionResult typeAndGenerate (testsupport::StandInWindow& rig, const juce::String& prompt)
{
    auto& window = *rig.window;
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);

    if (! runUntil ([&] { return window.isBackendConnected(); }, 20000))
        return ::testing::AssertionFailure() << "no backend link\n" << rig.backend.getLog();

    auto& panel = *window.getPromptPanel();
    if (! UserInput::clickToFocus (panel.getComposerEditor()))
        return ::testing::AssertionFailure() << "the composer never took the keyboard focus";
    UserInput::type (window, prompt);
    UserInput::click (panel.getGenerateButton());
    return ::testing::AssertionSuccess();
}

// With no output folder chosen, a generated song lands in the user's music folder under "Orvane",
// never beside the program.
TEST (MainComponentFirstUseStandInOnItsOwnDisplay, ASongIsWrittenToTheUsersOwnFolder)
{
    testsupport::TempFolder home;
    home.getChildFile ("Music").createDirectory();
    home.getChildFile (".config").createDirectory();
    home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    const testsupport::ScopedHome scoped (home.getFolder());

    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (typeAndGenerate (rig, "bright pop 120 bpm"));
    auto& panel = *rig.window->getPromptPanel();
    ASSERT_TRUE (runUntil ([&] { return panel.getStatusText() == "Status: Complete"; }, 60000))
        << panel.getStatusText() << " " << panel.getStatusDetail() << "\n" << rig.backend.getLog();

    const auto songs = home.getChildFile ("Music/Orvane");
    EXPECT_EQ (songs.findChildFiles (juce::File::findFiles, true, "*.mid").size(), 1) << songs.getFullPathName();
    const auto programFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    EXPECT_FALSE (programFolder.getParentDirectory().getChildFile ("output").isDirectory());
    EXPECT_FALSE (programFolder.getChildFile ("output").isDirectory());
}

// Controls whose flows this build does not have are disabled and say so; the menus offer their
// entries disabled, and what is built still opens.
TEST_F (MainComponentFirstUseOnItsOwnDisplay, ControlsWithoutTheirFlowsAreDisabledAndSaySo)
{
    auto& panel = *window->getPromptPanel();

    // The agent settings dialog and the prompt history menu are built: their buttons are live.
    for (const auto* text : { "Settings", "History" })
    {
        SCOPED_TRACE (text);
        auto* button = testsupport::findButtonByText (panel, text);
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (button->isEnabled());
        EXPECT_FALSE (button->getTooltip().contains ("not available yet")) << button->getTooltip();
    }

    struct MenuCase
    {
        const char* what;
        std::function<void()> open;
        juce::StringArray disabled;
        juce::String choice; // an enabled entry that is chosen, or empty
    };

    auto& transport = *window->getTransportBar();
    const MenuCase menus[] = {
        // Every tool window opens now, so Tools has nothing disabled.
        { "Tools", [&] { UserInput::click (transport.toolsButton); }, {}, "Mixer" },
    };

    for (const auto& m : menus)
    {
        SCOPED_TRACE (m.what);
        m.open();
        ASSERT_TRUE (testsupport::waitForShownMenu());
        const auto items = testsupport::shownMenuItems();
        testsupport::writeSnapshotWithMenus (*window, juce::String ("FirstUse_menu_") + m.what);

        for (const auto& entry : m.disabled)
        {
            EXPECT_TRUE (items.contains (entry)) << entry << " in " << items.joinIntoString (", ");
            EXPECT_FALSE (testsupport::chooseShownMenuItem (entry)) << entry;
        }

        if (m.choice.isNotEmpty())
        {
            EXPECT_TRUE (testsupport::chooseShownMenuItem (m.choice));
        }

        testsupport::dismissShownMenus();
    }

    EXPECT_TRUE (window->isToolPanelShowing (MainComponent::mixerDock));

    // Takes, the same menu's choice, docks the take panel in the mixer's place.
    EXPECT_TRUE (testsupport::chooseFromMenuOf (transport.toolsButton, "Takes"));
    EXPECT_TRUE (runUntil ([&] { return window->isToolPanelShowing (MainComponent::takeLanesDock); }));
    testsupport::writeSnapshot (*window, "FirstUse_take_panel");
}

// Words typed after the generation summary closes go back into the composer, never into the
// window's single-key shortcuts ("l" Loop, "r" Record).
TEST_F (MainComponentFirstUseOnItsOwnDisplay, TypingAfterTheSummaryClosesGoesBackIntoTheComposer)
{
    auto& panel = *window->getPromptPanel();
    auto& transport = *window->getTransportBar();
    ASSERT_TRUE (UserInput::clickToFocus (panel.getComposerEditor()));
    UserInput::type (*window, "lofi");
    ASSERT_EQ (panel.getComposerText(), "lofi");

    window->getGeneration().showGenerationSummary ({});
    auto* summary = window->getGeneration().getSummaryDialog();
    ASSERT_NE (summary, nullptr);
    ASSERT_TRUE (runUntil ([&] { return summary->isShowing(); }));
    // The user clicks once the summary is on the screen, where the window manager put it.
    testsupport::XWindowProbe probe;
    const auto summaryWindow = (unsigned long) (juce::pointer_sized_uint) summary->getPeer()->getNativeHandle();
    ASSERT_TRUE (runUntil ([&] { return probe.mapState (summaryWindow) == testsupport::XWindowProbe::MapState::viewable; }));
    // A window manager answers the new window with the focus: a click before that is not the one it takes.
    if (testsupport::displayHasWindowManager())
    {
        ASSERT_TRUE (runUntil ([&] { return summary->getPeer() != nullptr && summary->getPeer()->isFocused(); }));
    }
    auto* close = testsupport::findButtonByText (*summary, "Close");
    ASSERT_NE (close, nullptr);
    ASSERT_TRUE (UserInput::clickWhenShown (*close));
    ASSERT_TRUE (runUntil ([&] { return ! summary->isVisible(); }));
    EXPECT_TRUE (runUntil ([&] { return panel.getComposerEditor().hasKeyboardFocus (false); }));

    UserInput::type (*window, " rl");
    EXPECT_EQ (panel.getComposerText(), "lofi rl");
    EXPECT_FALSE (transport.loopButton.getToggleState());
    EXPECT_FALSE (transport.recordButton.getToggleState());
    EXPECT_FALSE (engine.getPlayback().isRecordingAudio());
}


// At 1100x700 the header of an audio track and the piano roll's header show their labels whole.
TEST_F (MainComponentFirstUseOnItsOwnDisplay, ButtonLabelsFitAtTheSmallWindowSize)
{
    project().getTracks().addAudioTrack ("Vocal", false);
    ASSERT_TRUE (runUntil ([&] { return hasHeader ("Vocal"); }));
    auto& vocal = header ("Vocal");
    trackList().getViewport().setViewPosition (0, vocal.getBoundsInParent().getY());
    ASSERT_TRUE (runUntil ([&] { return vocal.importAudioButton.isShowing(); }));
    EXPECT_EQ (testsupport::cutButtonTexts (vocal).joinIntoString (", "), "");
    testsupport::writeSnapshot (*window, "FirstUse_audio_header");

    auto* workspace = window->getWorkspace();
    UserInput::click (*testsupport::findButtonByText (*workspace, "Piano Roll"));
    auto* roll = workspace->getPianoRoll();
    ASSERT_NE (roll, nullptr);
    ASSERT_TRUE (runUntil ([&] { return roll->isShowing(); }));
    EXPECT_EQ (testsupport::cutButtonTexts (*roll).joinIntoString (", "), "");
    testsupport::writeSnapshot (*window, "FirstUse_piano_roll");
}

// Cancel shows the cancel's own status; the link stays up meanwhile, so "Ready" never covers it.
TEST (MainComponentFirstUseStandInOnItsOwnDisplay, CancellingAGenerationShowsTheCancelNotAReconnect)
{
    // Stretched well past the time a hand takes to reach Cancel on a loaded machine.
    testsupport::StandInWindow rig ({ "--no-fluidsynth", "--delay", "60" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& window = *rig.window;
    const auto output = rig.temp.getChildFile ("output");
    output.createDirectory();
    window.getGeneration().getWorkflow().setOutputFolder (output);
    ASSERT_TRUE (typeAndGenerate (rig, "slow ambient pad"));
    auto& panel = *window.getPromptPanel();
    ASSERT_TRUE (runUntil ([&] { return rig.appState.isGenerating() && panel.getCancelButton().isShowing(); }, 20000));

    // The progress overlay lies over the window meanwhile: its Cancel is the one a hand reaches.
    auto& action = window.getProgressOverlay()->getActionButton();
    ASSERT_TRUE (runUntil ([&] { return action.isShowing() && action.getButtonText() == "Cancel"; }, 30000));
    ASSERT_TRUE (testsupport::UserInput::clickWhenShown (action));
    juce::StringArray seen;
    const auto read = [&]
    {
        const auto line = panel.getStatusText() + " | " + panel.getStatusDetail();
        if (! seen.contains (line))
            seen.add (line);
    };

    // Until the backend has confirmed the cancel, and a while after.
    ASSERT_TRUE (runUntil ([&] { read(); return ! rig.appState.isGenerating() && window.getOscBridge() != nullptr
                                               && window.getOscBridge()->getConnectionState() == OSCBridge::Connected; },
                           30000))
        << seen.joinIntoString ("\n");
    runUntil ([&] { read(); return false; });

    EXPECT_EQ (panel.getStatusText(), "Status: Cancelled") << seen.joinIntoString ("\n");
    EXPECT_EQ (panel.getStatusDetail(), "Generation cancelled");
    for (const auto& line : seen)
        EXPECT_FALSE (line.contains ("Error")) << "a cancel is no failure: " << seen.joinIntoString ("\n");
    EXPECT_TRUE (window.isBackendConnected());
    for (const auto& line : seen)
        EXPECT_FALSE (line.contains ("Ready") || line.contains ("Offline")) << seen.joinIntoString ("\n");
    testsupport::writeSnapshot (window, "FirstUse_cancelled");
}
} // namespace
