/*
 * Drives a whole MainComponent on a headless engine to check two things: the controls window and
 * the genre list. The first test opens, uses, closes and reopens the controls window inside an
 * inner scope. Once that scope has torn everything down, a second AppState reads the same settings
 * file to see what was kept. The second test launches a backend process, lets the window connect
 * to it and checks that the genre list it started with is exchanged.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/prompt/ControlsPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

TEST (MainComponentControls, TheToolsItemOpensOneControlsWindowOnTheApplicationsSettings)
{
    testsupport::TempFolder temp;
    const auto settingsFile = temp.getChildFile ("Orvane Audio/Orvane/settings.xml");
    {
        // Declared before the engine and the window, so it is destroyed after both; the inner
        // scope ends its life before the file is read again below.
        AppState appState (settingsFile);
        appState.addRecentFile (temp.getChildFile ("earlier.hxv"));
        // The x of 30 is what the last block expects back as "windowX".
        appState.saveWindowBounds ({ 30, 40, 1200, 760 });
        appState.flushSettings();

        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine);
        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window.setSize (1100, 700);
        testsupport::UserInput::showOnDesktop (window);

        // A reference to the bar's own callback, so each later call asks for the current state.
        // Item 6 must follow the window opened through controlsWindowId: false, true, then false
        // after closing.
        auto& isOpen = window.getTransportBar()->isToolWindowOpen;
        EXPECT_FALSE (isOpen (6));
        window.openToolWindow (MainComponent::controlsWindowId);
        auto* controls = window.getControlsWindow();
        ASSERT_NE (controls, nullptr);
        ASSERT_TRUE (runUntil ([&] { return controls->isShowing(); }));
        EXPECT_TRUE (isOpen (6));
        EXPECT_EQ (controls->getWidth(), 640);
        EXPECT_EQ (controls->getContentComponent()->getHeight(), 700) << "the close strip is above it";

        // The panel reports to the window: armed overrides come back as its label.
        auto* panel = controls->getControlsPanel();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getArmedOverridesText(), "Next overrides: (none)");
        // The synchronous notification lets the panel take in the scope before the button is
        // clicked. Scope 2 must arm Generate alone, so the Regenerate overrides stay without an
        // object.
        panel->getApplyNextScopeBox().setSelectedId (2, juce::sendNotificationSync);
        ASSERT_TRUE (testsupport::UserInput::clickWhenShown (panel->getApplyNextButton()));
        ASSERT_TRUE (runUntil ([&] { return window.getGeneration().getWorkflow().getNextGenerateOverrides().isObject(); }));
        EXPECT_EQ (window.getGeneration().getWorkflow().getNextGenerateOverrides()["duration_bars"].toString(), "8");
        EXPECT_FALSE (window.getGeneration().getWorkflow().getNextRegenerateOverrides().isObject());
        EXPECT_EQ (panel->getArmedOverridesText(), "Next overrides armed: Generate");

        panel->getOrchestralStageBox().setSelectedId (4, juce::sendNotificationSync);
        ASSERT_TRUE (testsupport::handlePostedMessages());

        // Closing hides; the next request shows the same window with its values.
        controls->closeButtonPressed();
        EXPECT_FALSE (isOpen (6));
        window.openToolWindow (MainComponent::controlsWindowId);
        // The same pointer proves that the window was kept, which is also why the panel pointer
        // taken earlier can still be read.
        EXPECT_EQ (window.getControlsWindow(), controls);
        EXPECT_TRUE (controls->isVisible());
        EXPECT_EQ (panel->getOrchestralStageBox().getText(), "Epic");
    }

    // After the run: the panel's choice and the application's own keys are all in the one file.
    AppState next (settingsFile);
    EXPECT_EQ (next.getSettingsFile().getValue ("orchestralStagePreset"), "Epic");
    EXPECT_EQ (next.getSettingsFile().getValue ("windowX"), "30");
    EXPECT_EQ (next.getRecentFiles().size(), 1);
    EXPECT_TRUE (next.getRecentFiles()[0].endsWith ("earlier.hxv"));
    // Passing an explicit path must keep the default location untouched, so a settings file found
    // there fails the test.
    EXPECT_FALSE (AppState::getDefaultSettingsFile().exists());
}

TEST (MainComponentControls, TheStandInsGenresReplaceTheBuiltInCatalogue)
{
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend (replyPort, { "--no-fluidsynth" });
    // The process has to be running before its OSC port is asked for and handed to the window.
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    auto* selector = window.getGenreSelector();
    EXPECT_EQ (selector->getGenreIds().size(), 30);

    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << backend.getLog();
    // Being connected does not promise that the genres have arrived, so the list gets a wait of
    // its own.
    ASSERT_TRUE (runUntil ([&] { return selector->getGenreIds().contains ("techno"); }));
    EXPECT_EQ (selector->getGenreIds()[0], "auto");
    EXPECT_EQ (selector->getCurrentGenreId(), "auto");
    EXPECT_EQ (selector->getGenreCombo().getNumItems(), selector->getGenreIds().size());
}
