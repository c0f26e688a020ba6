#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/Track.h"
#include "main/GenerationSummaryDialog.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "backend/JsonRpcClient.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
/** The whole window against the real stand-in backend on free ports. */
class MainComponentStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (backend.start()) << backend.getLog();
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (
            appState,
            engine,
            testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    }

    /** The window on the display as the application shows it, for a test that clicks or types. */
    void show()
    {
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
    }

    /** Closes the generation summary with its Close button, as the user does before going on. */
    void closeSummary()
    {
        auto* summary = window->getGeneration().getSummaryDialog();
        ASSERT_NE (summary, nullptr);
        auto* close = testsupport::findButtonByText (*summary, "Close");
        ASSERT_NE (close, nullptr);
        UserInput::click (*close);
        ASSERT_TRUE (runUntil ([&] { return ! summary->isVisible(); }));
    }

    void TearDown() override
    {
        window.reset();
        testsupport::handlePostedMessages();
    }

    testsupport::TempFolder temp;
    int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend{ replyPort, { "--no-fluidsynth" } };
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST_F (MainComponentStandInTest, StartsTheLinkAndSaysSoAtEachStep)
{
    // The launcher has not answered yet: nothing of the message loop has run.
    EXPECT_EQ (window->getStatusText(), "Server starting...");
    EXPECT_FALSE (window->isBackendConnected());
    // While it starts, the strip says only that: no hint to start it by hand.
    EXPECT_EQ (window->getBackendStatusText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8b Server starting...")));

    juce::StringArray seen;
    ASSERT_TRUE (runUntil (
        [&]
        {
            seen.addIfNotAlreadyThere (window->getStatusText());
            return window->isBackendConnected();
        }))
        << backend.getLog();

    // The launcher adopted the running stand-in and the first pong brought the link up; when the
    // pong came first, the launcher's later answer leaves the newer text alone.
    const juce::StringArray launcherFirst { "Server starting...", "Server ready", "Ready" };
    const juce::StringArray linkFirst { "Server starting...", "Ready" };
    EXPECT_TRUE (seen == launcherFirst || seen == linkFirst) << seen.joinIntoString (" | ");
    ASSERT_TRUE (runUntil ([&] { return window->getBackend().getLaunchAnswersHeard() == 1; })) << backend.getLog();
    EXPECT_EQ (window->getStatusText(), "Ready");
    EXPECT_EQ (window->getBackendStatusText(),
               juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f Server Connected")));
    EXPECT_EQ (window->getPromptPanel()->getStatusDetail(), "Connected to backend");
    EXPECT_TRUE (appState.backendConnected);
    EXPECT_FALSE (appState.hasUnsavedChanges());
}

TEST_F (MainComponentStandInTest, AStatusSetMeanwhileOutlivesTheLaunchersAnswer)
{
    window->setStatusText ("Loading project...");
    ASSERT_TRUE (runUntil ([&] { return window->getBackend().getLaunchAnswersHeard() == 1; })) << backend.getLog();
    EXPECT_NE (window->getStatusText(), "Server ready");
}

TEST_F (MainComponentStandInTest, ASongLoadsAndTheWindowShowsEveryPanel)
{
    window->getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    temp.getChildFile ("output").createDirectory();
    window->getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << backend.getLog();

    show();
    testsupport::writeSnapshot (*window, "MainComponent_1100x700_empty");

    window->getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window->getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << backend.getLog();
    ASSERT_TRUE (testsupport::handlePostedMessages());

    auto* arrangement = window->getWorkspace()->getArrangementView();
    EXPECT_GE (arrangement->getTrackCount(), 3);

    // Keys work on the loaded song, once the summary is closed and a click on the empty canvas has
    // taken the keyboard from the composer.
    ASSERT_NO_FATAL_FAILURE (closeSummary());
    testsupport::clickTheEmptyCanvas (*window);
    UserInput::press (*window, juce::KeyPress ('c'));
    EXPECT_TRUE (runUntil ([&] { return window->getStatusText() == "Metronome Click ON"; })) << window->getStatusText();
    UserInput::press (*window, juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_TRUE (runUntil ([&] { return window->getStatusText() == "Skip forward 4 bars"; })) << window->getStatusText();

    for (const auto& size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        window->setSize (size.x, size.y);
        ASSERT_TRUE (testsupport::handlePostedMessages());

        // Every panel sits inside the window, and none covers another.
        const juce::Component* panels[] = { window->getTransportBar(),
                                            window->getGenreSelector(),
                                            window->getPromptPanel(),
                                            window->getSidebarHandle(),
                                            window->getWorkspace() };

        for (const auto* panel : panels)
        {
            EXPECT_TRUE (panel->isVisible());
            EXPECT_TRUE (window->getLocalBounds().contains (panel->getBounds()));

            for (const auto* other : panels)
            {
                if (other != panel)
                {
                    EXPECT_FALSE (panel->getBounds().intersects (other->getBounds()));
                }
            }
        }

        testsupport::writeSnapshot (*window,
                                    "MainComponent_" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}

TEST_F (MainComponentStandInTest, ClosingTheWindowShutsTheBackendDown)
{
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << backend.getLog();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    window.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    // "/shutdown", then the half second for it to leave; the stand-in was adopted, not started.
    EXPECT_GE (took, 480.0);
    EXPECT_LT (took, 30000.0);
    EXPECT_TRUE (runUntil ([&] { return !backend.isRunning(); })) << backend.getLog();
    EXPECT_TRUE (backend.getLog().contains ("/shutdown")) << backend.getLog();
}

TEST (MainComponentAdoptingABackend, NeverSaysTheServerIsReadyBeforeTheLinkIsUp)
{
    // Something of this user holds the backend port but does not answer yet.
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer silent (replyPort);
    silent.answerPings = false;

    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), silent.getPort(), replyPort));

    // The launcher adopts the port at once; the window keeps asking for a pong meanwhile.
    juce::StringArray seen;
    EXPECT_TRUE (runUntil (
        [&]
        {
            seen.addIfNotAlreadyThere (window.getStatusText());
            return silent.countOf ("/ping") >= 3;
        },
        20000));
    EXPECT_FALSE (window.isBackendConnected());
    EXPECT_FALSE (seen.contains ("Server ready")) << seen.joinIntoString (" | ");
    EXPECT_EQ (window.getStatusText(), "Server starting...");
}

TEST (MainComponentWithoutPython, SaysHowToStartTheBackendByHand)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));

    EXPECT_EQ (window.getStatusText(), "Server starting...");
    EXPECT_TRUE (runUntil ([&] { return window.getStatusText() != "Server starting..."; }));
    // This window's folder has no backend folder, so no command would work.
    EXPECT_EQ (window.getStatusText(), "Server not found - no backend folder (harmoback/) beside the application");

    // No audio device under a virtual display: the window runs and the status line says so.
    EXPECT_EQ (window.getTransportBar()->getStatusText(), "No audio device - playback is silent");

    // Quitting with the link down sends nothing and does not wait.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    window.getBackend().shutdown();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 30000.0);
}

TEST_F (MainComponentStandInTest, TypedAgentRequestsChangeTheProjectAsOneStepThatCtrlZTakesBack)
{
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << backend.getLog();
    show();
    auto& project = appState.getProjectState();
    auto drums = project.getMixerNode().getChild (1);
    Project::Track (drums).setName ("Drums", nullptr);
    window->getSongTimeline().applyTempo (90, false);
    project.getTree().getOrCreateChildWithName (Project::IDs::GENERATION, nullptr).setProperty (Project::IDs::bpm, 90, nullptr);

    auto* panel = window->getPromptPanel();
    juce::TextButton* ask = nullptr;

    for (auto* child : panel->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Ask Agent")
            ask = button;

    ASSERT_NE (ask, nullptr);

    struct Case
    {
        const char* typed;
        std::function<bool()> changed;
    };
    const Case cases[] = {
        { "set the tempo to 96",
          [&] { return juce::roundToInt (project.getGeneration().getBpm (0.0)) == 96; } },
        { "mute the drums", [&] { return Project::Track (drums).isMuted(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        project.getUndoManager().clearUndoHistory();
        ASSERT_TRUE (runUntil ([&] { return ask->getButtonText() == "Ask Agent"; }));
        panel->getComposerEditor().setText (c.typed, juce::dontSendNotification);
        const int cardsBefore = panel->getChatCards().size();
        UserInput::click (*ask);

        // One-click mode: the reply offers its action on its card, and the click applies it.
        juce::TextButton* apply = nullptr;
        ASSERT_TRUE (runUntil (
            [&]
            {
                if (panel->getChatCards().size() <= cardsBefore)
                    return false;

                auto* card = panel->getChatCards().getLast();

                for (auto* b : card->getActionButtons())
                    if (b->getButtonText() == "Apply 1 DAW Action")
                        apply = b;

                return apply != nullptr;
            }))
            << backend.getLog();
        EXPECT_FALSE (c.changed());
        UserInput::click (*apply);

        ASSERT_TRUE (runUntil (c.changed));
        EXPECT_EQ (window->getStatusText(), "Applied 1 DAW action (Ctrl+Z to undo)");

        UserInput::press (*window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
        EXPECT_TRUE (runUntil ([&] { return ! c.changed(); }));
        EXPECT_FALSE (project.getUndoManager().canUndo()) << "the agent's batch was one step";
        EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 90) << "the engine follows the undo";
    }

    EXPECT_EQ (juce::roundToInt (project.getGeneration().getBpm (0.0)), 90);
    EXPECT_FALSE (Project::Track (drums).isMuted());
}

TEST_F (MainComponentStandInTest, OnConnectTheBackendIsAskedForTheAgentSettingsThenTheGenres)
{
    // The genre packs go over JSON-RPC; point the window's client at the stand-in.
    JsonRpcClient rpc (backend.getEndpoint());
    window->getGeneration().getWorkflow().getGenreLists().setJsonRpcClient (&rpc);
    const juce::ScopeGuard detach { [this] { window->getGeneration().getWorkflow().getGenreLists().setJsonRpcClient (nullptr); } };
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << backend.getLog();

    const juce::StringArray expected { "osc /agent/providers", "osc /agent/settings/get", "osc /agent/usage/get",
                                       "osc /agent/memory/get", "osc /agent/registry/get", "osc /agent/browser/info",
                                       "osc /genres", "rpc genre/list_packs" };
    juce::StringArray seen;
    ASSERT_TRUE (runUntil (
        [&]
        {
            seen.clear();

            for (const auto& line : juce::StringArray::fromLines (backend.getLog()))
                for (const auto& wanted : expected)
                    if (line.contains ("] " + wanted))
                        seen.addIfNotAlreadyThere (wanted);

            return seen.size() == expected.size();
        }))
        << backend.getLog();
    EXPECT_EQ (seen, expected);

    // The replies reach the prompt panel's settings store and its provider list.
    const auto& replies = window->getPromptPanel()->getAgentSettings().getCachedReplies();
    EXPECT_TRUE (runUntil ([&] { return replies.settings.isNotEmpty() && replies.usage.isNotEmpty() && replies.memories.isNotEmpty(); }));
    EXPECT_TRUE (replies.settings.contains ("provider_instances"));
    EXPECT_TRUE (replies.usage.contains ("totals"));
    EXPECT_TRUE (replies.memories.contains ("memories"));
}

// A new song starts with nothing to undo, so the first Ctrl+Z after the user's first edit takes
// back exactly that edit and leaves no older step below it.
TEST_F (MainComponentStandInTest, ANewSongLeavesNothingToUndoBelowTheUsersFirstEdit)
{
    window->getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    temp.getChildFile ("output").createDirectory();
    window->getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << backend.getLog();
    show();

    window->getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window->getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << backend.getLog();
    ASSERT_TRUE (testsupport::handlePostedMessages());

    auto& undo = appState.getProjectState().getUndoManager();
    EXPECT_FALSE (undo.canUndo()) << undo.getUndoDescriptions().joinIntoString (" | ");
    ASSERT_NO_FATAL_FAILURE (closeSummary());

    auto& header = *window->getWorkspace()->getArrangementView()->getTrackList().getTrackHeader (0);
    UserInput::click (header.muteButton);
    ASSERT_TRUE (runUntil ([&] { return undo.canUndo(); }));
    UserInput::press (*window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_TRUE (runUntil ([&] { return ! undo.canUndo(); })) << undo.getUndoDescriptions().joinIntoString (" | ");
}
