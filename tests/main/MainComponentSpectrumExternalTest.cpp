/*
 * Drives the real window on the display from master bus to external input and back. A tone is
 * playing in the test's sound server before the window is built. The test then clicks External,
 * waits first for the status text and then for a signal in the analyser, and clicks again to check
 * that source, text and toggle are reset.
 */
#include "main/MainComponent.h"
#include "main/StandInWindow.h"

#include "engine/AudioEngine.h"
#include "support/SoundServer.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

// The Spectrum tab's External button analyses what another application plays, through a sound
// server of the test's own, and gives the view back to the master bus when pressed again.
TEST (MainComponentSpectrum, ExternalAnalysesWhatTheComputerPlays)
{
    // Declared first and so destroyed last: the sound server is still there while the window and
    // engine are torn down.
    testsupport::SoundServer server;
    ASSERT_TRUE (server.isReady()) << server.failure();
    ASSERT_NE (server.playTone (1000.0, 60.0), 0);

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);

    auto& workspace = *window.getWorkspace();
    workspace.setViewMode (3);
    auto* spectrum = workspace.getSpectrumView();
    ASSERT_TRUE (runUntil ([&] { return spectrum->getExternalButton().isShowing(); }, 10000));
    UserInput::click (spectrum->getExternalButton());
    EXPECT_EQ (spectrum->getAnalysisSource(), 1);
    // The rate in this text is 48 kHz although the engine was prepared at 44100, so it is not the
    // engine's own rate.
    ASSERT_TRUE (runUntil ([&] { return spectrum->getSourceStatusText() == "External: System Audio (48 kHz)"; }, 30000))
        << spectrum->getSourceStatusText();
    ASSERT_TRUE (runUntil ([&] { return spectrum->getAnalyser().hasSignal(); }, 30000));
    testsupport::writeSnapshot (window, "spectrum-external-1100x700");

    UserInput::click (spectrum->getExternalButton());
    EXPECT_EQ (spectrum->getAnalysisSource(), 0);
    EXPECT_EQ (spectrum->getSourceStatusText(), "");
    EXPECT_FALSE (spectrum->getExternalButton().getToggleState());
}
