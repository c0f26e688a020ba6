#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/SyntheticAudioDevice.h"
#include "library/InstrumentCatalog.h"
#include "main/GenerationSummaryDialog.h"
#include "main/files/FilesArea.h"
#include "main/generation/GenerationFixtures.h"
#include "support/DisplayInput.h"
#include "support/ShownMenus.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TakeLanePanel.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/arrangement/TrackLaneContent.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/FXChainStrip.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/NoticeArea.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/FileManagerLauncher.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
constexpr int hangBoundMs = 30000;
constexpr int browserView = 5;

/** The real window at 1100 x 700 with the application's look, on the display; clicks and keys
    come through the display as a hand's do, and nothing asks for the focus on the app's behalf. */
struct DisplayWindow
{
    /** Without devices, the engine is started on a machine with no sound hardware. */
    explicit DisplayWindow (std::function<void (BackendLink::Settings&)> adjust = nullptr, bool withoutDevices = false)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        // A new user's catalogue: tests run before this one in the same process may have left pack
        // folders in the home folder's catalogue.
        hxv::getInstrumentCatalogFile().deleteFile();

        if (withoutDevices)
        {
            engine = std::make_unique<hxv::AudioEngine> ([this] (juce::AudioDeviceManager& manager)
            {
                manager.addAudioDeviceType (std::make_unique<testsupport::SyntheticAudioDeviceType> (
                    testsupport::SyntheticAudioDeviceType::Devices::none, probe));
            });
            EXPECT_NE (engine->initialise(), juce::String());
        }
        else
        {
            engine = std::make_unique<hxv::AudioEngine>();
            enginetest::prepareHeadless (*engine);
        }

        auto settings = testsupport::offlineBackend (temp.getFolder());

        if (adjust)
            adjust (settings);

        window = std::make_unique<MainComponent> (appState, *engine, settings);
        testsupport::showAtDefaultSizeOnTheDisplay (*window, 200);
    }

    ~DisplayWindow()
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Clicks the component through the display until it has taken the click (a window manager
        may still be placing a new window when the first one arrives). */
    void clickUntil (juce::Component& target, std::function<bool()> taken)
    {
        EXPECT_TRUE (runUntil ([&]
        {
            if (! taken())
                display.click (target);

            return runUntil (taken, 1500);
        }, hangBoundMs));
    }

    AppLookAndFeel look;
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    testsupport::SyntheticDeviceProbe probe;
    std::unique_ptr<hxv::AudioEngine> engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput display;
};
} // namespace

// Without the backend folder, a start that ended leaves no "Server starting..." behind, and
// Generate says why nothing comes instead of waiting for a server that never starts.
TEST (MainComponentTruthfulTexts, WithoutTheBackendNothingSaysItIsStartingOrWaitingMovingThePointer)
{
    // An interpreter that runs on and never answers, as one that finds some other package of
    // the backend's name may.
    testsupport::TempFolder shims;
    const auto silent = shims.getChildFile ("python3");
    ASSERT_TRUE (silent.replaceWithText ("#!/bin/sh\nexec sleep 300\n"));
    ASSERT_TRUE (silent.setExecutePermission (true));
    DisplayWindow fixture ([&silent] (BackendLink::Settings& s) { s.pythonPath = silent.getFullPathName(); });
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& window = *fixture.window;
    const juce::String missing ("no backend folder (harmoback/) beside the application");

    // The link waits a while for a started server's first answer before it stops calling it starting.
    ASSERT_TRUE (runUntil ([&] { return ! window.getBackend().isStarting(); }, 2 * hangBoundMs)) << window.getStatusText();
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText() != "Server starting..."; }, hangBoundMs));
    EXPECT_EQ (window.getStatusText(), "Server not found - " + missing);
    EXPECT_TRUE (window.getBackendStatusText().contains (missing)) << window.getBackendStatusText();

    auto& prompt = *window.getPromptPanel();
    auto& composer = prompt.getComposerEditor();
    fixture.clickUntil (composer, [&] { return composer.hasKeyboardFocus (true); });
    fixture.display.type ("lofi chill");
    ASSERT_TRUE (runUntil ([&] { return composer.getText() == "lofi chill"; }, hangBoundMs)) << composer.getText();

    // The composer says what the window's status line says, before and after Generate.
    const juce::String missingInShort ("no backend folder (harmoback/)");
    EXPECT_EQ (prompt.getStatusText(), "Status: Server not found");
    EXPECT_EQ (prompt.getStatusDetail(), missingInShort);
    fixture.appState.getProjectState().setDirty (false);
    fixture.appState.modified = false;
    const auto cardsBefore = prompt.getChatCards().size();

    fixture.clickUntil (prompt.getGenerateButton(), [&] { return window.getStatusText().startsWith ("Generate"); });
    EXPECT_EQ (window.getStatusText(), "Generate unavailable: no backend is running - " + missing);
    EXPECT_EQ (fixture.appState.isGenerating(), false);
    EXPECT_EQ (prompt.getStatusText(), "Status: Generate unavailable");
    EXPECT_EQ (prompt.getStatusDetail(), missingInShort);
    EXPECT_TRUE (testsupport::drawsWhole (prompt.getStatusDetailLabel())) << testsupport::drawnText (prompt.getStatusDetailLabel());

    // Nothing was made: the prompt stays in the box, no card went into the chat, the project is as it was.
    EXPECT_EQ (composer.getText(), "lofi chill");
    EXPECT_EQ (prompt.getChatCards().size(), cardsBefore);
    EXPECT_FALSE (fixture.appState.getProjectState().isDirty());
    EXPECT_FALSE (fixture.appState.modified);
    testsupport::writeSnapshot (window, "no-backend-generate-says-why");
}

// Master Glue puts its chain on the master bus, which playback and the export both go through,
// and the status line says just that.
TEST (MainComponentTruthfulTexts, MasterGlueSaysTheChainIsOnTheMasterBusMovingThePointer)
{
    DisplayWindow fixture;
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& window = *fixture.window;
    window.openToolWindow (MainComponent::masteringWindowId);
    auto* panel = window.getMasteringPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (runUntil ([&] { return panel->isShowing(); }, hangBoundMs));

    fixture.clickUntil (panel->getGlueButton(), [&] { return ! window.getFxChainPanel()->getChain ("master").isEmpty(); });
    juce::StringArray names;

    for (const auto& unit : window.getFxChainPanel()->getChain ("master"))
        names.add (unit.displayName.isNotEmpty() ? unit.displayName : unit.type);

    EXPECT_EQ (window.getStatusText(), "Master Glue is on the master bus (" + names.joinIntoString (", ")
                                           + "): playback and export go through it");
    EXPECT_FALSE (window.getStatusText().contains ("dry")) << window.getStatusText();
}

// The roll's status names the track it edits, also after its track selector picked another.
TEST (MainComponentTruthfulTexts, TheRollsStatusFollowsTheTrackItEditsMovingThePointer)
{
    DisplayWindow fixture;
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& window = *fixture.window;
    const auto song = testsupport::writeMidiSong (fixture.temp.getChildFile ("song.mid"),
                                                  { { "Bass", 0, 33 }, { "Keys", 1, 0 } }, 8, 120.0);
    window.getTransportBar()->handleOpenDialogResult (song);
    auto& workspace = *window.getWorkspace();
    ASSERT_TRUE (runUntil ([&] { return workspace.getArrangementView()->getLaneComponent (1) != nullptr; }, hangBoundMs));

    workspace.getArrangementView()->getLaneComponent (1)->onClipOpenRequested (1, 0.0, 4.0);
    ASSERT_EQ (workspace.getStatusText(), "Editing Track 2");
    auto& roll = *workspace.getPianoRoll();
    auto& selector = roll.getTrackSelector();

    struct Pick
    {
        const char* itemContaining;
        const char* status;
    };
    const Pick picks[] = { { "Bass", "Editing Track 1" }, { "Keys", "Editing Track 2" },
                           { "All Tracks", "Editing All Tracks (Overlay)" } };

    for (const auto& pick : picks)
    {
        SCOPED_TRACE (pick.itemContaining);
        ASSERT_TRUE (runUntil ([&] { return selector.isShowing(); }, hangBoundMs));
        fixture.clickUntil (selector, [] { return ! testsupport::shownMenuItems().isEmpty(); });

        juce::Component* item = nullptr;

        for (const auto& text : testsupport::shownMenuItems())
            if (item == nullptr && text.contains (pick.itemContaining))
                item = testsupport::findShownMenuItem (text);

        ASSERT_NE (item, nullptr) << testsupport::shownMenuItems().joinIntoString (" | ");
        fixture.display.click (*item);
        ASSERT_TRUE (runUntil ([] { return testsupport::shownMenuItems().isEmpty(); }, hangBoundMs));
        EXPECT_TRUE (runUntil ([&] { return workspace.getStatusText() == pick.status; }, hangBoundMs))
            << workspace.getStatusText();
    }
}

// The browser's Ask Agent adds the page to what the user had typed in the composer.
TEST (MainComponentTruthfulTexts, AskAgentKeepsTheComposersTextMovingThePointer)
{
    DisplayWindow fixture;
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& window = *fixture.window;
    auto& composer = window.getPromptPanel()->getComposerEditor();
    fixture.clickUntil (composer, [&] { return composer.hasKeyboardFocus (true); });
    fixture.display.type ("warm pads");
    ASSERT_TRUE (runUntil ([&] { return composer.getText() == "warm pads"; }, hangBoundMs)) << composer.getText();

    auto& workspace = *window.getWorkspace();
    workspace.setViewMode (browserView);
    auto* browser = workspace.getStudioBrowser();
    ASSERT_NE (browser, nullptr);
    ASSERT_TRUE (browser->openUrl ("freesound.org/people/nobody"));
    ASSERT_TRUE (runUntil ([&] { return browser->getAskAgentButton().isShowing(); }, hangBoundMs));

    fixture.clickUntil (browser->getAskAgentButton(), [&] { return composer.getText().contains ("freesound"); });
    const auto separator = composer.isMultiLine() ? "\n" : " ";
    EXPECT_EQ (composer.getText(), juce::String ("warm pads") + separator + "https://freesound.org/people/nobody");
}

// Dead controls: the library's Scan with no folder is disabled and says why; Expansion Packs'
// Refresh with no pack folder says there is nothing to refresh.
TEST (MainComponentTruthfulTexts, LibraryButtonsWithNothingToDoSayWhyMovingThePointer)
{
    DisplayWindow fixture;
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& window = *fixture.window;

    window.openToolWindow (MainComponent::instrumentLibraryWindowId);
    auto& library = *window.getInstrumentBrowser();
    ASSERT_TRUE (runUntil ([&] { return library.isShowing() && ! library.isScanning(); }, hangBoundMs));
    auto& scan = library.getScanButton();
    EXPECT_FALSE (scan.isEnabled());
    EXPECT_TRUE (scan.getTooltip().contains ("Add Folder")) << scan.getTooltip();
    testsupport::writeSnapshot (*library.getTopLevelComponent(), "instrument-library-no-folder-scan");

    window.openToolWindow (MainComponent::expansionPacksWindowId);
    auto& packs = *window.getExpansionBrowser();
    ASSERT_TRUE (runUntil ([&] { return packs.isShowing(); }, hangBoundMs));
    const juce::String nothing ("No pack folders to refresh yet - import a pack or scan a folder first.");
    fixture.clickUntil (packs.getRefreshButton(), [&] { return packs.getStatusText() == nothing; });
    EXPECT_EQ (packs.getStatusText(), nothing);
}

// In an empty project without an audio device, Rec says it has no device and leaves Play as it
// found it: as live as at start, and a click on it still answers that there is nothing to play.
TEST (MainComponentTruthfulTexts, RecWithoutADeviceLeavesPlayAsItWasMovingThePointer)
{
    DisplayWindow fixture (nullptr, true);
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& transport = *fixture.window->getTransportBar();
    auto& play = transport.playButton;
    const bool enabledAtStart = play.isEnabled();
    const auto tooltipAtStart = play.getTooltip();
    EXPECT_TRUE (enabledAtStart);

    const auto record = transport.recordButton.onClick;
    bool pressed = false;
    transport.recordButton.onClick = [&pressed, record]
    {
        pressed = true;
        record();
    };
    fixture.clickUntil (transport.recordButton, [&] { return pressed; });
    transport.recordButton.onClick = record;
    EXPECT_EQ (transport.getStatusText(), "No device can record - open Audio Settings");
    EXPECT_EQ (transport.recordButton.getButtonText(), "Rec");
    EXPECT_EQ (play.isEnabled(), enabledAtStart);
    EXPECT_EQ (play.getTooltip(), tooltipAtStart);
    testsupport::writeSnapshot (*fixture.window, "empty-project-rec-without-device");

    // The window's timers have run since: Play still takes a click, and answers as at start.
    const juce::String nothingToPlay ("No audio or MIDI loaded - generate or load a file first");
    fixture.clickUntil (play, [&] { return transport.getStatusTooltip().startsWith (nothingToPlay); });
    EXPECT_TRUE (transport.getStatusTooltip().startsWith (nothingToPlay)) << transport.getStatusTooltip();
    EXPECT_EQ (play.isEnabled(), enabledAtStart);
}

// Generate or Ask Agent with nothing typed says what to type, in whole, at the default size and on
// a full-HD screen; Return in the empty composer answers as the mode's own button does.
TEST (MainComponentTruthfulTexts, TheEmptyComposerHintIsDrawnWholeAtBothSizesMovingThePointer)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component& (PromptPanel&)> press;
        bool withReturn;
        juce::String status;
    };
    const Case cases[] = {
        { "generate", [] (PromptPanel& p) -> juce::Component& { return p.getGenerateButton(); }, false, "Type a song idea first" },
        { "ask-agent", [] (PromptPanel& p) -> juce::Component& { return p.getAskButton(); }, false, "Type a request first" },
        { "return-in-chat", [] (PromptPanel& p) -> juce::Component& { return p.getComposerEditor(); }, true, "Type a request first" },
    };

    for (const auto size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (size.toString() + " " + c.name);
            DisplayWindow fixture;
            ASSERT_TRUE (fixture.display.isAvailable());
            auto& window = *fixture.window;
            window.setSize (size.x, size.y);
            auto& prompt = *window.getPromptPanel();
            auto& target = c.press (prompt);
            ASSERT_TRUE (runUntil ([&] { return target.isShowing(); }, hangBoundMs));
            ASSERT_EQ (prompt.getComposerEditor().getText(), "");

            const auto said = [&] { return prompt.getStatusText().contains (c.status); };

            if (c.withReturn)
            {
                fixture.clickUntil (target, [&] { return target.hasKeyboardFocus (true); });
                fixture.display.press (juce::KeyPress (juce::KeyPress::returnKey));
                EXPECT_TRUE (runUntil (said, hangBoundMs)) << prompt.getStatusText();
            }
            else
            {
                fixture.clickUntil (target, said);
            }

            auto& status = prompt.getStatusLabel();
            EXPECT_EQ (status.getText(), "Status: " + c.status);
            EXPECT_TRUE (testsupport::drawsWhole (status)) << testsupport::drawnText (status) << " in " << status.getWidth();
            auto& hint = prompt.getStatusDetailLabel();
            EXPECT_TRUE (hint.getText().startsWith ("e.g.")) << hint.getText();
            EXPECT_TRUE (testsupport::drawsWhole (hint)) << testsupport::drawnText (hint) << " in " << hint.getWidth();
            EXPECT_TRUE (prompt.getComposerEditor().hasKeyboardFocus (true));
            testsupport::writeSnapshot (window, "empty-composer-" + juce::String (c.name) + "-" + juce::String (size.x));
        }
    }
}

// What a user opens by hand shows its texts whole at the default size and on a full-HD screen: the
// stem inspector beside the arrangement, the Files view's buttons, a notice that holds a long path
// to copy (no file manager answered), and the takes' and the FX chain's drawers.
TEST (MainComponentTruthfulTexts, WhatTheUserOpensShowsItsTextsWholeAtBothSizesMovingThePointer)
{
    util::ScopedFileManagerRunner nobodyAnswers ([] (const juce::StringArray&) { return false; });
    constexpr int filesView = 4;

    for (const auto size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        const auto sizeName = juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (sizeName);
        DisplayWindow fixture;
        ASSERT_TRUE (fixture.display.isAvailable());
        auto& window = *fixture.window;
        window.setSize (size.x, size.y);
        auto& workspace = *window.getWorkspace();

        // One MIDI track above the stem, so the stem's header is in sight without scrolling.
        auto& project = fixture.appState.getProjectState();

        while (project.getTracks().deleteTrack (1))
        {
        }

        const auto stem = arrangementtest::writeWav (fixture.temp.getChildFile ("stem.wav"), 4.0, 2);
        ASSERT_TRUE (window.importAudioFileAsTrack (stem, false, false));
        ASSERT_TRUE (runUntil ([&] { return ! window.getFiles().isAudioTrackImportRunning(); }, hangBoundMs));
        auto& arrangement = *workspace.getArrangementView();
        const int stemTrack = arrangement.getTrackCount() - 1;
        auto* header = arrangement.getTrackList().getTrackHeader (stemTrack);
        ASSERT_NE (header, nullptr);
        ASSERT_TRUE (runUntil ([&] { return header->isShowing(); }, hangBoundMs));

        // The stem inspector, docked beside the arrangement once its track's header is clicked.
        auto& inspector = *workspace.getStemInspector();
        EXPECT_TRUE (runUntil ([&]
        {
            if (! inspector.isShowing())
                fixture.display.click (*header, { 8, 8 });

            return runUntil ([&] { return inspector.isShowing(); }, 1500);
        }, hangBoundMs));
        testsupport::handlePostedMessages();
        testsupport::writeSnapshot (window, "texts-whole-stem-inspector-" + sizeName);
        EXPECT_EQ (testsupport::cutTexts (inspector).joinIntoString ("\n"), "");

        // The Files view.
        auto& files = *workspace.getFilesPanel();
        fixture.clickUntil (workspace.getViewTab (filesView), [&] { return files.isShowing(); });
        testsupport::handlePostedMessages();
        testsupport::writeSnapshot (window, "texts-whole-files-" + sizeName);
        EXPECT_EQ (testsupport::cutTexts (files).joinIntoString ("\n"), "");

        // Reveal Folder with no file manager to answer leaves the path to copy, whole.
        auto folder = fixture.temp.getFolder();

        for (const auto* part : { "a-folder-for-every-song-of-this-session-kept-apart-from-the-rest",
                                  "renders-of-the-second-verse-and-the-chorus-after-the-bridge",
                                  "the-takes-that-made-it-into-the-comp-and-the-ones-that-almost-did" })
            folder = folder.getChildFile (part);

        const auto song = folder.getChildFile ("song.wav");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (song.replaceWithText ("RIFF"));
        GenerationSummary summary;
        summary.audioPath = song.getFullPathName();
        window.getGeneration().showGenerationSummary (summary);
        auto* dialog = window.getGeneration().getSummaryDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (runUntil ([&] { return dialog->isShowing(); }, hangBoundMs));
        auto* reveal = testsupport::findButtonByText (*dialog, "Reveal Folder");
        ASSERT_NE (reveal, nullptr);
        auto& notices = *window.getNoticeArea();
        const auto notice = "No file manager answered - copy it from here: " + song.getFullPathName();
        const auto summaryClosed = [&]
        {
            auto* shown = window.getGeneration().getSummaryDialog();
            return shown == nullptr || ! shown->isShowing();
        };
        fixture.clickUntil (*reveal, summaryClosed);
        ASSERT_TRUE (runUntil ([&] { return notices.isShowing() && notices.getShownNotice() == notice; }, hangBoundMs))
            << notices.getNotices().joinIntoString ("\n");
        testsupport::handlePostedMessages();
        testsupport::writeSnapshot (window, "texts-whole-notice-" + sizeName);
        EXPECT_EQ (testsupport::cutTexts (notices).joinIntoString ("\n"), "");
        EXPECT_TRUE (window.getLocalBounds().contains (notices.getBounds())) << notices.getBounds().toString();

        // The drawers the Tools menu opens under the workspace: the takes' hint beside their
        // buttons, and what an empty chain says.
        testsupport::addKeysTakes (project, 0);
        auto& takes = *window.getTakeLanePanel();
        auto& chain = *window.getFxChainPanel();
        struct Drawer
        {
            const char* item;
            juce::Component* panel;
            juce::Label* hint;
        };
        const Drawer drawers[] = { { "Takes", &takes, &takes.getStatusPill().getTextLine() },
                                   { "FX Chain", &chain, &chain.getChainStrip().getEmptyHint() } };

        for (const auto& drawer : drawers)
        {
            SCOPED_TRACE (drawer.item);
            auto& tools = window.getTransportBar()->toolsButton;
            fixture.clickUntil (tools, [] { return ! testsupport::shownMenuItems().isEmpty(); });
            auto* entry = testsupport::findShownMenuItem (drawer.item);
            ASSERT_NE (entry, nullptr) << testsupport::shownMenuItems().joinIntoString (" | ");
            fixture.display.click (*entry);
            ASSERT_TRUE (runUntil ([&] { return drawer.panel->isShowing(); }, hangBoundMs));
            testsupport::handlePostedMessages();
            testsupport::writeSnapshot (window, "texts-whole-" + juce::String (drawer.item).toLowerCase().replaceCharacter (' ', '-')
                                                    + "-" + sizeName);
            EXPECT_EQ (testsupport::cutTexts (*drawer.panel).joinIntoString ("\n"), "");
            EXPECT_TRUE (testsupport::drawsWhole (*drawer.hint)) << drawer.hint->getText();
        }
    }
}
