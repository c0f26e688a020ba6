#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"

#include "engine/AudioEngine.h"
#include "main/GenerationSummaryDialog.h"
#include "project/Identifiers.h"
#include "project/Track.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementView.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

// The whole window with the real stand-in backend: a prompt from the prompt panel becomes a song.
TEST (MainComponentGeneration, GenerateFromThePromptPanelLoadsTheSong)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& temp = standIn.temp;
    auto& backend = standIn.backend;
    auto& appState = standIn.appState;
    auto& engine = standIn.engine;
    auto& window = *standIn.window;
    window.getGeneration().setOutputFolder (temp.getChildFile ("output"));
    temp.getChildFile ("output").createDirectory();
    window.getGeneration().setTaskPollEndpoint (backend.getEndpoint());

    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 10000)) << backend.getLog();
    EXPECT_EQ (window.getStatusText(), "Ready");

    window.getPromptPanel()->generateFromPrompt ("lofi 85 BPM chill");
    ASSERT_TRUE (appState.isGenerating());
    ASSERT_TRUE (runUntil ([&] { return window.getGenerationSummaryDialog() != nullptr; }, 60000)) << backend.getLog();

    EXPECT_TRUE (window.getStatusText().startsWith ("Loaded backend mastered reference: ")) << window.getStatusText();
    EXPECT_FALSE (appState.isGenerating());
    EXPECT_EQ (window.getGeneration().getGenerationState(), 3);
    EXPECT_EQ (appState.getBpm(), 85);
    EXPECT_TRUE (engine.isAudioFileLoaded());

    testsupport::pumpMessages (200);
    auto* arrangement = window.getWorkspace()->getArrangementView();
    ASSERT_NE (arrangement, nullptr);
    EXPECT_GE (arrangement->getTrackCount(), 3);
    EXPECT_TRUE (arrangement->getTrackNames().contains ("Bass")) << arrangement->getTrackNames().joinIntoString (", ");

    const auto log = temp.getChildFile ("output/juce_generate.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("| prompt=lofi 85 BPM chill\r\n"));

    testsupport::writeSnapshot (window, "main_component_generated_song");
}
