/*
 * Requests a vocal overdub through the prompt panel's callback and follows it through the window:
 * the immediate status text, the request the backend logged, and the result in the panel and the
 * project. One case has no recorded take, one has no reachable backend, and one has a take plus
 * two track actions to apply and undo. The two cases with a backend wait for the link before they
 * make the request, and read the log only after the panel has reported the result.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
// Returns the parameters of the latest overdub request by parsing the rest of its log line as
// JSON. For a line ending in vocal/orchestrate_overdub {"bpm": 240}, it parses {"bpm": 240}. Text
// that is not valid JSON gives a void var, which is why the first test checks isObject() before
// reading properties.
juce::var lastOverdubParams (const testsupport::HarmobackProcess& backend)
{
    const auto line = backend.getLog()
                          .fromLastOccurrenceOf ("vocal/orchestrate_overdub ", false, false)
                          .upToFirstOccurrenceOf ("\n", false, false);
    return juce::JSON::parse (line);
}
} // namespace

// The prompt panel's "Orchestrate Vocal Overdub" against the stand-in, in a project with no takes.
TEST (MainComponentVocal, AProjectWithoutTakesGetsAVocalReadyPocket)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& temp = standIn.temp;
    auto& backend = standIn.backend;
    auto& appState = standIn.appState;
    auto& window = *standIn.window;
    window.getGeneration().getWorkflow().setOutputFolder (temp.getFolder());
    auto& panel = *window.getPromptPanel();
    panel.getRpcClient().setEndpoint (backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 10000)) << backend.getLog();

    // Above the range on purpose: 300 here has to arrive in the request as 240, checked below.
    appState.setBpm (300);
    ASSERT_TRUE (panel.onVocalOverdubRequested != nullptr);
    panel.onVocalOverdubRequested();
    // Read straight after the call without waiting, so the progress text has to be set before the
    // callback returns.
    EXPECT_EQ (window.getStatusText(), "Orchestrating proactive vocal-ready pocket...");

    ASSERT_TRUE (runUntil ([&] { return panel.getStatusDetail() == "vocal_ready | 0 DAW actions applied"; }, 10000))
        << panel.getStatusDetail() << "\n" << backend.getLog();
    EXPECT_EQ (window.getStatusText(), "Offline stand-in: arrangement left as is; record a vocal take over it");

    const auto sent = lastOverdubParams (backend);
    ASSERT_TRUE (sent.isObject()) << backend.getLog();
    // With no take the path is left out altogether, not sent as an empty string.
    EXPECT_FALSE (sent.hasProperty ("wav_path"));
    EXPECT_EQ ((double) sent["bpm"], 240.0);
    EXPECT_EQ (juce::JSON::toString (sent["time_signature"], true), "[4, 4]");
    EXPECT_TRUE ((bool) sent["vocal_pocket"]);
    EXPECT_TRUE ((bool) sent["has_daw_state"]) << backend.getLog();
}

TEST (MainComponentVocal, AnUnreachableBackendIsAFailure)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    // Declared last because it works on the app state and the engine; locals are destroyed in
    // reverse, so the window goes before them.
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    auto& panel = *window.getPromptPanel();

    panel.onVocalOverdubRequested();
    ASSERT_TRUE (runUntil ([&] { return window.getStatusText().startsWith ("Vocal overdub failed: "); }))
        << window.getStatusText();
    // The window adds its prefix to the same error text that the panel shows, so the two have to
    // agree word for word.
    EXPECT_EQ (window.getStatusText(), "Vocal overdub failed: " + panel.getStatusDetail());
    EXPECT_EQ (panel.getStatusText(), "Status: Error");
}

// With a recorded take the backend arranges around it, and its DAW actions land as one undo step.
TEST (MainComponentVocal, ARecordedTakeIsSentAndTheActionsUndoAsOneStep)
{
    const auto actions = R"([{"tool_name": "set_track_mute", "params": {"track": 0, "muted": true}},
                             {"tool_name": "set_track_mute", "params": {"track": 1, "muted": true}}])";
    testsupport::StandInWindow standIn ({ "--no-fluidsynth", "--overdub-actions", actions });
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& temp = standIn.temp;
    auto& backend = standIn.backend;
    auto& appState = standIn.appState;
    auto& window = *standIn.window;
    window.getGeneration().getWorkflow().setOutputFolder (temp.getFolder());
    auto& panel = *window.getPromptPanel();
    panel.getRpcClient().setEndpoint (backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 10000)) << backend.getLog();

    auto& project = appState.getProjectState();
    const auto take = temp.getChildFile ("vox_take1.wav");
    // Four bytes are enough, as the test needs a file at this path and not playable audio.
    ASSERT_TRUE (take.replaceWithText ("RIFF"));
    const auto vox = project.getTracks().addAudioTrack ("Vox", false);
    // The clip ties the file to the Vox track, and its path is the one expected back as wav_path.
    project.getAudioClips().addAudioClip (vox.getProperty (Project::IDs::index), {}, "take 1", take.getFullPathName(), 0.0, 120.0, 0.0, 1.0, 0.0f,
                          0.0, 0.0, false, 0xff00ff00, true);

    panel.onVocalOverdubRequested();
    EXPECT_EQ (window.getStatusText(), "Orchestrating vocal overdub from recorded take...");
    ASSERT_TRUE (runUntil ([&] { return panel.getStatusDetail() == "recorded_take | 2 DAW actions applied"; }, 10000))
        << panel.getStatusDetail() << "\n" << backend.getLog();

    EXPECT_EQ (lastOverdubParams (backend)["wav_path"].toString(), take.getFullPathName());
    EXPECT_TRUE (window.getStatusText().startsWith ("Applied 2 DAW actions")) << window.getStatusText();
    // Fetched once and read again after the undo, so the same two tracks are compared before and
    // after.
    const auto first = project.getTracks().getTrack (0), second = project.getTracks().getTrack (1);
    EXPECT_TRUE ((bool) first.getProperty (Project::IDs::mute));
    EXPECT_TRUE ((bool) second.getProperty (Project::IDs::mute));

    // A single undo has to clear both mutes. Were each action a step of its own, this call would
    // take back only the last one and leave track 0 muted.
    project.getUndoManager().undo();
    EXPECT_FALSE ((bool) first.getProperty (Project::IDs::mute));
    EXPECT_FALSE ((bool) second.getProperty (Project::IDs::mute));
}
