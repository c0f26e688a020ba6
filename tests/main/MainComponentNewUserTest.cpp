#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"

#include "engine/AudioEngine.h"
#include "main/GenerationSummaryDialog.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::pumpMessages;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{

float rmsDb (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += audio.getSample (c, i) * audio.getSample (c, i);

    const auto rms = std::sqrt (sum / juce::jmax (1, audio.getNumChannels() * audio.getNumSamples()));
    return juce::Decibels::gainToDecibels ((float) rms, -120.0f);
}

/** Half a second of what the engine plays, pulled block by block as a device would. */
juce::AudioBuffer<float> listen (hxv::AudioEngine& engine)
{
    constexpr int block = 512, blocks = 44;
    juce::AudioBuffer<float> heard (2, block * blocks), buffer (2, block);

    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        juce::AudioSourceChannelInfo info (&buffer, 0, block);
        engine.getNextAudioBlock (info);

        for (int c = 0; c < 2; ++c)
            heard.copyFrom (c, i * block, buffer, c, 0, block);

        juce::Thread::sleep (2);
    }

    return heard;
}
/** Reads the panel's status line after the panel has handled each of the generation's notices.
    It listens before the window does: listeners are called newest first, so it hears each notice
    after the panel, and it posts its reading behind the panel's posted start and finish. */
struct StatusTrail : AppState::Listener
{
    explicit StatusTrail (AppState& s) : state (s) { state.addListener (this); }
    ~StatusTrail() override { state.removeListener (this); }

    void readNow()
    {
        if (panel != nullptr)
            lines.add (panel->getStatusText() + " | " + panel->getStatusDetail());
    }

    void readPosted()
    {
        juce::MessageManager::callAsync ([this, alive = std::weak_ptr<int> (token)]
                                         {
                                             if (! alive.expired())
                                                 readNow();
                                         });
    }

    void generationStarted() override { readPosted(); }
    void progressChanged (const GenerationProgressInfo&) override { readNow(); }
    void generationCompleted (const juce::String&) override { readPosted(); }
    void generationFailed (const juce::String&) override { readNow(); }
    // A link that drops and comes back shows "Ready" over the finished status, rightly.
    void backendConnectionChanged (bool) override { ++linkChanges; }

    bool finished() const
    {
        for (const auto& line : lines)
            if (line.startsWith ("Status: Complete") || line.startsWith ("Status: Error"))
                return true;

        return false;
    }

    AppState& state;
    PromptPanel* panel = nullptr;
    juce::StringArray lines;
    int linkChanges = 0;
    std::shared_ptr<int> token = std::make_shared<int> (0);
};
} // namespace

// A new user's first song: type a prompt, press Generate, watch the status, hear the tracks.
TEST (MainComponentNewUserOnItsOwnDisplay, TypesAPromptPressesGenerateAndHearsTheSong)
{
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend (replyPort, { "--no-fluidsynth", "--delay", "2" });
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    StatusTrail trail (appState);
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    const auto output = temp.getChildFile ("output");
    output.createDirectory();
    window.getGeneration().getWorkflow().setOutputFolder (output);
    window.getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);

    auto& panel = *window.getPromptPanel();
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); })) << backend.getLog();
    EXPECT_TRUE (runUntil ([&] { return panel.getStatusText() == "Status: Ready" && panel.getStatusDetail() == "Connected to backend"; }));

    // 1. What a new user first sees.
    EXPECT_EQ (panel.getStatusText(), "Status: Ready");
    EXPECT_EQ (panel.getStatusDetail(), "Connected to backend");
    EXPECT_EQ (panel.getGenerateButton().getButtonText(), "Generate");
    EXPECT_EQ (panel.getComposerEditor().getTextToShowWhenEmpty(), "Describe your track or ask the Producer Agent...");
    testsupport::writeSnapshot (window, "NewUser_1_empty");

    // 2. A click into the composer, then the prompt key by key.
    // A click that met the display's late focus-in is lost, as a user's would be, and made again.
    ASSERT_TRUE (UserInput::clickToFocus (panel.getComposerEditor()));
    UserInput::type (window, "lofi chill beat 85 bpm");
    EXPECT_EQ (panel.getComposerText(), "lofi chill beat 85 bpm");
    testsupport::writeSnapshot (window, "NewUser_2_typing");

    // 3. Generate, and the status line while the backend works.
    trail.panel = &panel;
    UserInput::click (panel.getGenerateButton());
    EXPECT_TRUE (appState.isGenerating());

    bool generatingShot = false;
    const bool done = runUntil (
        [&]
        {
            if (! generatingShot && panel.getStatusDetail().contains ("%"))
            {
                generatingShot = true;
                EXPECT_FALSE (panel.getGenerateButton().isVisible());
                EXPECT_TRUE (panel.getCancelButton().isVisible());
                EXPECT_FALSE (panel.getComposerEditor().isEnabled());
                testsupport::writeSnapshot (window, "NewUser_3_generating");
            }

            // The trail, not the line as it is now: a later notice may already have replaced it.
            return trail.finished();
        },
        120000);
    ASSERT_TRUE (done) << trail.lines.joinIntoString ("\n") << "\n" << backend.getLog();
    const int linkChangesAtEnd = trail.linkChanges;
    // The song has landed: its tempo, its tracks and the chat's closing card.
    EXPECT_TRUE (runUntil ([&]
                           {
                               auto* a = window.getWorkspace()->getArrangementView();
                               const int n = panel.getChatCards().size();
                               return appState.getBpm() == 85 && a != nullptr && a->getTrackCount() >= 3 && n > 0
                                      && panel.getChatCards().get (n - 1)->getHeaderText().startsWith ("Generation Complete");
                           }));

    // The status moved through what the backend reported, in order, and ended with the saved song.
    const auto& lines = trail.lines;
    const auto text = lines.joinIntoString ("\n");
    ASSERT_GE (lines.size(), 5) << text;
    EXPECT_EQ (lines[0], "Status: Generating | Waiting for backend...") << text;
    EXPECT_EQ (lines[1], "Status: Active | Planning arrangement") << text;
    EXPECT_TRUE (lines[2].startsWith ("Status: Generating | planning (20%) - Composed ")) << text;
    EXPECT_TRUE (lines.contains ("Status: Generating | rendering (65%) - Rendering audio")) << text;
    EXPECT_TRUE (lines.contains ("Status: Generating | mastering (90%) - Mastering to -1 dBFS")) << text;
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("Status: Complete | Saved: lofi_")) << text;
    EXPECT_TRUE (generatingShot) << text;
    if (trail.linkChanges == linkChangesAtEnd)
    {
        // The bridge leaving its generating state tells the link's state again, which may come
        // while the song lands.
        const auto detail = panel.getStatusDetail();
        EXPECT_TRUE (detail.startsWith ("Saved: lofi_") || detail == "Connected to backend") << detail;
    }

    // 4. The song is in: the prompt reached the backend as typed, the tracks are there, the chat says so.
    const auto reports = output.findChildFiles (juce::File::findFiles, true, "*_render_report.json");
    ASSERT_EQ (reports.size(), 1);
    const auto report = util::parseJson (reports[0].loadFileAsString());
    EXPECT_EQ (report["prompt"].toString(), "lofi chill beat 85 bpm");
    EXPECT_EQ ((int) report["bpm"], 85);
    EXPECT_EQ (appState.getBpm(), 85);

    auto* arrangement = window.getWorkspace()->getArrangementView();
    ASSERT_NE (arrangement, nullptr);
    EXPECT_GE (arrangement->getTrackCount(), 3);

    juce::StringArray cards;

    for (int i = 0; i < panel.getChatCards().size(); ++i)
        cards.add (panel.getChatCards().get (i)->getHeaderText() + ": " + panel.getChatCards().get (i)->getBodyText());

    EXPECT_TRUE (cards.contains ("You: Generate: lofi chill beat 85 bpm")) << cards.joinIntoString ("\n");
    EXPECT_TRUE (cards[cards.size() - 1].startsWith ("Generation Complete (Orvane Music Engine): Saved: "))
        << cards.joinIntoString ("\n");
    EXPECT_TRUE (panel.getComposerText().isEmpty());
    EXPECT_TRUE (panel.getGenerateButton().isVisible());

    // 5. Play, and the song sounds.
    if (auto* summary = window.getGeneration().getSummaryDialog())
        summary->setVisible (false);

    auto* play = testsupport::findButtonByText (*window.getTransportBar(), "Play");
    ASSERT_NE (play, nullptr);
    UserInput::click (*play);
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::playing);
    const auto heard = listen (engine);
    EXPECT_GT (rmsDb (heard), -50.0f);
    EXPECT_GT (engine.getPlayback().getCurrentPosition(), 0.3);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (window, "NewUser_4_done");
    engine.getPlayback().stop();
}

// What the panel chose (length, planner, the composed sentence) travels in the generate request.
TEST (MainComponentNewUser, ThePanelsChoicesReachTheGenerateRequest)
{
    testsupport::FakePeerWindow rig;
    auto& window = rig.window;
    auto& peer = rig.peer;
    window.getGeneration().getWorkflow().setOutputFolder (rig.temp.getFolder());
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }));

    auto& panel = *window.getPromptPanel();
    panel.getDurationControls().getBox().setSelectedId (1120, juce::sendNotificationSync);
    ASSERT_TRUE (panel.selectProvider ("gemini_cli"));
    panel.generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/generate") == 1; }));

    const auto request = util::parseJson (peer.lastTextOf ("/generate"));
    EXPECT_EQ (request["prompt"].toString(), panel.getOptions().composeAutoPrompt());
    EXPECT_TRUE (request["prompt"].toString().startsWith ("2 minute ")) << request["prompt"].toString();
    EXPECT_EQ (request["planner_provider"].toString(), "gemini");
    EXPECT_EQ (request["planner_provider_label"].toString(), "Gemini ACP");
    EXPECT_EQ ((double) request["duration_seconds"], 120.0);
    EXPECT_TRUE ((bool) request["explicit_duration"]);
    EXPECT_FALSE ((bool) request["vocal_pocket"]);
}
