#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"

#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "main/GenerationSummaryDialog.h"
#include "main/generation/GenerationFixtures.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/Track.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/prompt/ProgressOverlay.h"
#include "ui/prompt/PromptHistoryStore.h"
#include "ui/prompt/PromptPanel.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <cmath>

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
    window.getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    temp.getChildFile ("output").createDirectory();
    window.getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());

    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << backend.getLog();
    EXPECT_EQ (window.getStatusText(), "Ready");

    window.getPromptPanel()->generateFromPrompt ("lofi 85 BPM chill");
    ASSERT_TRUE (appState.isGenerating());
    ASSERT_TRUE (runUntil ([&] { return window.getGeneration().getSummaryDialog() != nullptr; }, 60000)) << backend.getLog();

    EXPECT_TRUE (window.getStatusText().startsWith ("Loaded backend mastered reference: ")) << window.getStatusText();
    EXPECT_FALSE (appState.isGenerating());
    EXPECT_EQ (window.getGeneration().getWorkflow().getGenerationState(), GenerationState::completed);
    EXPECT_EQ (appState.getBpm(), 85);
    EXPECT_TRUE (engine.getPlayback().isAudioFileLoaded());

    auto* arrangement = window.getWorkspace()->getArrangementView();
    ASSERT_NE (arrangement, nullptr);
    EXPECT_TRUE (runUntil ([&] { return arrangement->getTrackCount() >= 3 && arrangement->getTrackNames().contains ("Bass"); }));
    EXPECT_GE (arrangement->getTrackCount(), 3);
    EXPECT_TRUE (arrangement->getTrackNames().contains ("Bass")) << arrangement->getTrackNames().joinIntoString (", ");

    const auto log = temp.getChildFile ("output/juce_generate.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("| prompt=lofi 85 BPM chill\r\n"));

    testsupport::writeSnapshot (window, "main_component_generated_song");
}

// A lofi song sets the lofi send reverb and the project keeps it; the history gives the song's own
// tempo; a cancelled generation after it is no error and leaves the project the first song's.
TEST (MainComponentGeneration, TheSongInTheProjectKeepsItsReverbTempoAndPromptThroughACancel)
{
    // Each generation stretched well past the time a hand takes to reach Cancel on a loaded machine;
    // a cancelled one still sends its song at once, as one already on its way.
    testsupport::StandInWindow standIn ({ "--no-fluidsynth", "--delay", "20", "--finish-cancelled" });
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    auto& appState = standIn.appState;
    auto& engine = standIn.engine;
    ASSERT_TRUE (standIn.prepare (window, standIn.temp.getChildFile ("output"))) << standIn.backend.getLog();
    testsupport::UserInput::showOnDesktop (window);
    ASSERT_EQ (appState.getBpm(), 90) << "the tempo the app has before the song";

    auto& panel = *window.getPromptPanel();
    const juce::String prompt ("lofi chill beat 85 bpm");
    panel.generateFromPrompt (prompt);
    ASSERT_TRUE (runUntil ([&] { return window.getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << standIn.backend.getLog();
    ASSERT_TRUE (runUntil ([&] { return appState.getBpm() == 85; })) << appState.getBpm();
    ASSERT_TRUE (testsupport::handlePostedMessages());

    // The lofi room, not the generic one: the genre is the song's, read before the mix is set.
    EXPECT_NEAR (engine.getSends().getSendReverbRoomSize(), 0.58f, 1.0e-6f);
    EXPECT_NEAR (engine.getSends().getSendReverbDamping(), 0.48f, 1.0e-6f);
    auto& project = appState.getProjectState();
    EXPECT_NEAR ((float) (double) project.getMixerNode()[Project::IDs::sendReverbRoomSize], 0.58f, 1.0e-6f);
    EXPECT_NEAR ((float) (double) project.getMixerNode()[Project::IDs::sendReverbDamping], 0.48f, 1.0e-6f);

    int historyTempo = 0;
    for (const auto& entry : panel.getPromptHistory().getStoredEntries())
        if (entry.prompt == prompt)
            historyTempo = entry.bpm;
    EXPECT_EQ (historyTempo, 85) << "the song's tempo, not the app's before it";

    const auto songMidi = appState.getMidiPath();
    const auto file = standIn.temp.getChildFile ("songs/lofi.hxv");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (appState.saveProject (file));

    // The first song's summary lies over the window: the user closes it first.
    if (auto* summary = window.getGeneration().getSummaryDialog(); summary != nullptr && summary->isShowing())
    {
        auto* close = testsupport::findButtonByText (*summary, "Close");
        ASSERT_NE (close, nullptr);
        testsupport::UserInput::click (*close);
        ASSERT_TRUE (runUntil ([&] { auto* s = window.getGeneration().getSummaryDialog(); return s == nullptr || ! s->isShowing(); },
                               30000));
    }

    // Another generation, cancelled at once from the Cancel of the progress overlay that lies over
    // the window meanwhile.
    auto& bridge = *window.getOscBridge();
    const auto resultsHeard = bridge.getHeardCount ("/complete");
    const auto resultsDropped = bridge.getDroppedResultCount();
    panel.generateFromPrompt ("dark trap 140 bpm");
    ASSERT_TRUE (appState.isGenerating());
    auto& action = window.getProgressOverlay()->getActionButton();
    ASSERT_TRUE (runUntil ([&] { return action.isShowing() && action.getButtonText() == "Cancel"; }, 30000));
    testsupport::clickShown (window, &action);
    EXPECT_TRUE (runUntil ([&] { return ! appState.isGenerating() && panel.getStatusText() == "Status: Cancelled"
                                        && window.getGeneration().getWorkflow().getStatusText() == "Generation cancelled"; }));
    EXPECT_FALSE (appState.isGenerating());
    auto* overlay = window.getProgressOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_NE (overlay->getTitleLabel().getText(), "Generation Error");
    EXPECT_FALSE (overlay->isVisible() && overlay->getState() == ProgressOverlay::OverlayState::error);
    EXPECT_EQ (panel.getStatusText(), "Status: Cancelled");
    EXPECT_EQ (window.getGeneration().getWorkflow().getStatusText(), "Generation cancelled");

    // The backend's notices for the cancelled request that were already on their way.
    const auto cancelledId = window.getGeneration().getWorkflow().getPendingRequestId();
    window.getGeneration().getWorkflow().generationAcknowledged (cancelledId, "late-task");
    window.getGeneration().getWorkflow().generationProgressReceived (0.6f, "rendering", "Rendering audio");
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_FALSE (appState.isGenerating());
    EXPECT_EQ (panel.getStatusText(), "Status: Cancelled");
    EXPECT_EQ (window.getGeneration().getWorkflow().getStatusText(), "Generation cancelled");

    // The late song of the cancelled request is heard and dropped; the project is still the first song.
    ASSERT_TRUE (runUntil ([&] { return bridge.getHeardCount ("/complete") > resultsHeard; }, 60000)) << standIn.backend.getLog();
    EXPECT_EQ (bridge.getDroppedResultCount(), resultsDropped + 1);
    EXPECT_EQ (appState.getPrompt(), prompt);
    EXPECT_EQ (appState.getBpm(), 85);
    EXPECT_EQ (appState.getMidiPath(), songMidi);
    ASSERT_TRUE (appState.saveProject (file));
    juce::String readError;
    const auto saved = Project::ProjectFile::readProjectFile (file, readError);
    EXPECT_EQ (saved.getChildWithName (Project::IDs::GENERATION)[Project::IDs::prompt].toString(), prompt);
    EXPECT_EQ ((int) saved.getChildWithName (Project::IDs::GENERATION)[Project::IDs::bpm], 85);

    // Opened in a fresh application, the project plays the song's reverb, not the engine's default.
    standIn.close();
    AppState reopenedState (standIn.temp.getChildFile ("settings-2.xml"));
    hxv::AudioEngine reopenedEngine;
    reopenedEngine.prepareToPlay (512, 44100.0);
    MainComponent reopened (reopenedState, reopenedEngine, testsupport::offlineBackend (standIn.temp.getChildFile ("2")));
    reopened.setSize (1100, 700);
    ASSERT_TRUE (reopenedState.loadProject (file));
    EXPECT_TRUE (runUntil ([&] { return std::abs (reopenedEngine.getSends().getSendReverbRoomSize() - 0.58f) < 1.0e-6f
                                        && std::abs (reopenedEngine.getSends().getSendReverbDamping() - 0.48f) < 1.0e-6f; }));
    EXPECT_NEAR (reopenedEngine.getSends().getSendReverbRoomSize(), 0.58f, 1.0e-6f);
    EXPECT_NEAR (reopenedEngine.getSends().getSendReverbDamping(), 0.48f, 1.0e-6f);
}

// The link is lost while a song is being made, the window makes a new bridge when the user next
// needs the backend, and the song that the backend sends after that still lands.
TEST (MainComponentGeneration, ASongSentAfterTheLinkWasLostAndMadeAgainLands)
{
    testsupport::FakePeerWindow rig;
    auto& window = rig.window;
    auto& peer = rig.peer;
    auto& workflow = window.getGeneration().getWorkflow();
    workflow.setOutputFolder (rig.temp.getFolder());
    workflow.setTaskPollEndpoint ("http://127.0.0.1:" + juce::String (testsupport::freeUdpPort()));
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }));

    auto* first = window.getBackend().getBridge();
    ASSERT_NE (first, nullptr);
    OSCBridge::Timings quick;
    quick.tickMs = 50;
    quick.silenceTimeoutMs = 1500;
    first->setTimings (quick);

    window.getPromptPanel()->generateFromPrompt ("lofi 85 BPM chill");
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/generate") == 1; }));
    const auto requestId = util::parseJson (peer.lastTextOf ("/generate"))["request_id"].toString();
    ASSERT_TRUE (requestId.isNotEmpty());
    ASSERT_TRUE (peer.send ("/status", R"({"status": "generation_started", "request_id": ")" + requestId + R"("})"));
    ASSERT_TRUE (runUntil ([&] { return workflow.getGenerationState() == GenerationState::acknowledged; }));

    // The backend goes quiet while it renders: the link is taken for lost.
    peer.answerPings = false;
    ASSERT_TRUE (runUntil ([&] { return ! window.isBackendConnected(); }, 30000)) << window.getStatusText();

    // The next request for the backend makes the bridge again, and it connects.
    peer.answerPings = true;
    EXPECT_FALSE (workflow.getConnection().ensureBackendConnected ("Request instruments"));
    ASSERT_NE (window.getBackend().getBridge(), first);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 30000)) << window.getStatusText();

    const auto song = testsupport::writeMidiSong (rig.temp.getChildFile ("late.mid"), { { "Bass", 0, 33 }, { "Drums", 9, 0 } }, 2, 85.0);
    auto result = std::make_unique<juce::DynamicObject>();
    result->setProperty ("request_id", requestId);
    result->setProperty ("success", true);
    result->setProperty ("midi_path", song.getFullPathName());
    ASSERT_TRUE (peer.send ("/complete", util::toJson (juce::var (result.release()), true)));
    EXPECT_TRUE (runUntil ([&] { return rig.appState.getMidiPath() == song.getFullPathName(); }, 30000)) << window.getStatusText();
    EXPECT_TRUE (runUntil ([&] { return rig.appState.getProjectState().getTree().getChildWithName (Project::IDs::NOTES).getNumChildren() > 0; }));

    while (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);

    testsupport::handlePostedMessages();
}
