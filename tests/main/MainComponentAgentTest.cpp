/*
 * Follows agent actions from a backend reply to the project, the undo history, the status line and
 * the audio engine, in a complete window whose backend is a fake OSC peer. Many tests send a reply
 * with replyCard, press the buttons of the card it produces and read what changed; others call the
 * window's batch and chat methods directly. The undo history is shared by the agent's batches and
 * the user's edits, so SetUp clears it last and a test finds only steps made after that. Replies
 * and their effects arrive through the message loop, which is why results are waited for with
 * runUntil.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/files/FilesArea.h"
#include "main/files/WavBounce.h"

#include "agent/AgentActionBatch.h"
#include "instruments/BuiltInSynthPresets.h"
#include "main/common/TrackEngineSync.h"
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/Track.h"
#include "support/FakeOscPeer.h"
#include "support/FileDialogAnswer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
namespace IDs = Project::IDs;

namespace
{
// Builds an action by hand in the form a reply's daw_actions entry has. The parameters are JSON
// text; "{}" gives an action whose required parameters are missing, which the skipped cases use.
AgentAction action (const juce::String& tool, const juce::String& paramsJson, const juce::String& summary = {})
{
    AgentAction a;
    a.toolName = tool;
    a.summary = summary;
    a.params = juce::JSON::parse (paramsJson);
    return a;
}

/** The whole window with a fake backend that answers pings and records what it is sent. */
class MainComponentAgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine gets its block size and sample rate before the window is built on it.
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine,
                                                  testsupport::standInBackend (temp.getFolder(), peer.getPort(), replyPort));
        window->setSize (1100, 700);
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); }));
        // Written straight into the tree without an undo manager, so it is no undoable step.
        // applyTempo follows to bring the rest into line, as later tests expect 90 from the
        // project, the app state and the engine alike.
        project().getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr).setProperty (IDs::bpm, 90, nullptr);
        window->getSongTimeline().applyTempo (90, false);
        Project::Track (project().getMixerNode().getChild (1)).setName ("Drums", nullptr);
        // Comes last, so that nothing done while setting up can be mistaken for an agent's or a
        // user's step.
        project().getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        // The window goes first, while the app state, engine and peer it was built with still
        // exist; messages it left behind are then handled before those go too.
        window.reset();
        testsupport::handlePostedMessages();
    }

    Project::ProjectState& project() { return appState.getProjectState(); }
    // Found by position, not by name: child 1 is the same track that the actions address as
    // "track": 1, even after a test renames it.
    juce::ValueTree drums() { return project().getMixerNode().getChild (1); }
    int projectBpm() { return juce::roundToInt (project().getGeneration().getBpm (0.0)); }

    /** The newest chat card once the reply has reached it. */
    PromptPanel::ChatMessageCard* replyCard (const juce::String& requestId, const juce::String& json)
    {
        // Counted before anything is sent, because the reply's card is recognised only by the list
        // growing past this number. If none comes in time the result is null, which callers assert
        // on.
        const int before = window->getPromptPanel()->getChatCards().size();
        // A turn is taken only for a chat this window sent.
        AgentChatRequest chat;
        chat.requestId = requestId;
        window->getBackend().getBridge()->sendAgentChat (chat);
        // Every "RID" in the text becomes the request id, so a reply must not contain those
        // capitals anywhere else.
        peer.send ("/agent/reply", json.replace ("RID", requestId));

        if (! runUntil ([&] { return window->getPromptPanel()->getChatCards().size() > before; }))
            return nullptr;

        auto* panel = window->getPromptPanel();
        return panel->getChatCards().getLast();
    }

    /** A click where the button is on the screen, its window put on the desktop first if need be. */
    static void click (juce::Button* button)
    {
        showWindowOf (*button);
        testsupport::UserInput::click (*button);
    }

    /** Two presses in quick succession, as an impatient hand gives them. */
    static void doubleClick (juce::Button* button)
    {
        showWindowOf (*button);
        testsupport::UserInput::doubleClick (*button);
    }

    static void showWindowOf (juce::Component& c)
    {
        // The top-level component may be a dialog instead of the main window, so it is looked up
        // from the button. It is shown only once; later clicks find it on the desktop already.
        if (auto& window = *c.getTopLevelComponent(); ! window.isOnDesktop())
            testsupport::UserInput::showOnDesktop (window);
    }

    // Keeps the order of the action buttons, so an index into this list is also the index of the
    // button with that label.
    static juce::StringArray labels (PromptPanel::ChatMessageCard& card)
    {
        juce::StringArray texts;

        for (auto* b : card.getActionButtons())
            texts.add (b->getButtonText());

        return texts;
    }

    // Members are built in this order and destroyed in reverse: the settings file lies in temp,
    // the peer is made with replyPort, and the window, which uses all of them, comes last.
    testsupport::TempFolder temp;
    int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer peer{ replyPort };
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST_F (MainComponentAgentTest, TheStatusLineSaysWhatABatchDid)
{
    AgentAction script = action ("sandbox_exec", R"({"script": "draw();", "title": "T"})");

    struct Case
    {
        std::vector<AgentAction> actions;
        const char* status;
    };
    // Each row pairs a batch with its whole status text. A script alone is dispatched and not
    // counted, but beside another action it counts, so preset and script make 2. With one good and
    // one bad action only the good one is mentioned; when both fail, the first failure alone is
    // given as the reason.
    const Case cases[] = {
        { { action ("set_bpm", R"({"bpm": 96})"), action ("set_track_mute", R"({"track": 1, "muted": true})"),
            action ("set_key", R"({"key": "F minor"})") },
          "Applied 3 DAW actions (Ctrl+Z to undo)" },
        { { action ("set_track_solo", R"({"track": 0, "solo": true})") }, "Applied 1 DAW action (Ctrl+Z to undo)" },
        { { script }, "Dispatched sandbox script -> T" },
        { { action ("set_mastering_preset", R"({"preset": "Warm"})"), script },
          "Applied 2 DAW actions (Ctrl+Z to undo) | Mastering: Warm | Sandbox: T" },
        { { action ("set_bpm", R"({"bpm": 100})"), action ("set_bpm", "{}") }, "Applied 1 DAW action (Ctrl+Z to undo)" },
        { { action ("set_bpm", "{}"), action ("set_key", "{}") }, "DAW actions skipped: set_bpm missing bpm" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // Set back for each row, because two rows expect the same text and an old status would
        // otherwise pass for a new one.
        window->setStatusText ("Ready");
        window->applyAgentActionBatch (c.actions, agentDawActionsUndoName);
        EXPECT_EQ (window->getStatusText(), c.status);
        // Takes the row's edits back, so that the next batch does not start from a project already
        // changed.
        undoLastAgentBatch (project().getUndoManager());
    }

    // The script went to the studio browser, which says it cannot run it here.
    EXPECT_EQ (window->getWorkspace()->getViewMode(), 5);
    EXPECT_EQ (window->getWorkspace()->getStudioBrowser()->getLastSandboxTitle(), "T");

    window->setStatusText ("Ready");
    window->applyAgentActionBatch ({}, agentDawActionsUndoName);
    EXPECT_EQ (window->getStatusText(), "Ready") << "an empty batch says nothing";
}

TEST_F (MainComponentAgentTest, AgentUndoTakesOnlyAnAgentBatchNeverTheUsersEdit)
{
    window->applyAgentActionBatch ({ action ("set_track_mute", R"({"track": 1, "muted": true})") }, agentDawActionsUndoName);
    ASSERT_TRUE (Project::Track (drums()).isMuted());

    auto& undo = project().getUndoManager();
    // Gives the rename an undo step of its own. Without a new transaction the change could join
    // the agent's step, and the two could no longer be told apart.
    undo.beginNewTransaction ("Rename Track");
    Project::Track (drums()).setName ("My Drums", &undo);

    // The agent's step lies directly beneath the rename, yet it is not reached for: the call
    // returns false and both edits stay.
    EXPECT_FALSE (window->undoAgentActions());
    EXPECT_EQ (window->getStatusText(), "Last edit is not an agent action - use Undo");
    EXPECT_EQ (Project::Track (drums()).getName(), "My Drums");
    EXPECT_TRUE (Project::Track (drums()).isMuted());

    // An ordinary undo removes the rename, which leaves the agent's step on top, and now the same
    // call succeeds.
    undo.undo();
    EXPECT_TRUE (window->undoAgentActions());
    EXPECT_EQ (window->getStatusText(), "Undid last Orvane Agent action");
    EXPECT_FALSE (Project::Track (drums()).isMuted());
}

TEST_F (MainComponentAgentTest, CtrlZOfAnAgentBatchBringsTheEngineBackWithTheProject)
{
    // Asks the engine itself, not the project, through the slot of the track's MIDI channel (1 if
    // the track has none set). A missing slot reads as not muted, so the muted state is asserted
    // before the undo is tried.
    const auto slotMuted = [this]
    {
        const int channel = drums().getProperty (IDs::midiChannel, 1);
        auto* slot = engine.getSlots().getTrackSlot (channel);
        return slot != nullptr && slot->isMuted();
    };

    // Tempo and mute go in as one batch and therefore one undo step: a single Ctrl+Z has to bring
    // back both.
    window->applyAgentActionBatch ({ action ("set_bpm", R"({"bpm": 96})"), action ("set_track_mute", R"({"track": 1, "muted": true})") },
                                   agentDawActionsUndoName);
    ASSERT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 96);
    ASSERT_TRUE (slotMuted());

    testsupport::UserInput::showOnDesktop (*window);
    // The click moves the focus before the shortcut is pressed; a focused text editor would take
    // Ctrl+Z as an undo of its own text.
    testsupport::clickTheEmptyCanvas (*window);
    testsupport::UserInput::press (*window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_TRUE (runUntil ([&] { return projectBpm() == 90; }));
    EXPECT_EQ (appState.getBpm(), 90);
    EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 90);
    EXPECT_FALSE (slotMuted());

    testsupport::UserInput::press (*window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (runUntil ([&] { return juce::roundToInt (engine.getTransport().getBpm()) == 96; })) << "a redo of the batch reaches the engine too";
    EXPECT_TRUE (slotMuted());
}

TEST_F (MainComponentAgentTest, AChatTurnCarriesWhatItsRequestLeftOpen)
{
    appState.setKey ("Am");
    // Only the message and the attached flag are set. Tempo, request id and the contents of the
    // session context are left for the window to fill in.
    AgentChatRequest request;
    request.message = "make it darker";
    request.sessionContext.attached = true;
    window->requestAgentChat (request);

    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/agent/chat") == 1; }));
    const auto sent = util::parseJson (peer.lastTextOf ("/agent/chat"));
    EXPECT_EQ ((int) sent["bpm"], appState.getBpm());
    // The request had no id, so these 32 characters were made on the way out.
    EXPECT_EQ (sent["request_id"].toString().length(), 32);
    const auto context = sent["session_context"];
    EXPECT_EQ ((int) context["bpm"], appState.getBpm());
    EXPECT_EQ (context["key"].toString(), "Am");
    // Index 1 is the track that SetUp named, which shows that the context describes the current
    // project.
    EXPECT_EQ (context["daw_state"]["tracks"][1]["name"].toString(), "Drums");
}

TEST_F (MainComponentAgentTest, AChatTempoOutsideTheRangeChangesOnlyTheGenre)
{
    // Tempo and genre are judged separately: 250 is dropped and 90 stays in the app state and the
    // engine, while the genre from the same call is taken.
    window->applyChatTempoAndGenre (250, "lofi");
    EXPECT_EQ (appState.getBpm(), 90);
    EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 90);
    EXPECT_EQ (appState.getGenre(), "lofi");

    // The other way round, an empty genre leaves "lofi" in place while the valid tempo goes
    // through.
    window->applyChatTempoAndGenre (120, {});
    EXPECT_EQ (appState.getBpm(), 120);
    EXPECT_EQ (juce::roundToInt (engine.getTransport().getBpm()), 120);
    EXPECT_EQ (appState.getGenre(), "lofi");
}

TEST_F (MainComponentAgentTest, SettingsRepliesReachThePromptPanel)
{
    auto* panel = window->getPromptPanel();
    struct Case
    {
        const char* address;
        std::function<juce::String()> kept;
    };
    // Pairs each reply address with the one cached field it has to end up in.
    const Case cases[] = {
        { "/agent/settings_response", [panel] { return panel->getAgentSettings().getCachedReplies().settings; } },
        { "/agent/usage_response", [panel] { return panel->getAgentSettings().getCachedReplies().usage; } },
        { "/agent/memory_response", [panel] { return panel->getAgentSettings().getCachedReplies().memories; } },
        { "/agent/registry_response", [panel] { return panel->getAgentSettings().getCachedReplies().registry; } },
        { "/agent/provider/probe_response", [panel] { return panel->getAgentSettings().getCachedReplies().probe; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        // The payload names its own address, for example {"from": "/agent/usage_response"}, so a
        // reply kept in the wrong field would not satisfy the check.
        const juce::String json = R"({"from": ")" + juce::String (c.address) + R"("})";
        peer.send (c.address, json);
        EXPECT_TRUE (runUntil ([&] { return c.kept().contains (c.address); })) << c.kept();
    }

    // A provider cannot be chosen before the backend has listed it.
    EXPECT_FALSE (panel->selectProvider ("demo_acp"));
    peer.send ("/agent/providers_response",
               R"({"providers": [{"provider_id": "orvane_local", "display_name": "Orvane Local", "available": true},
                                 {"provider_id": "demo_acp", "display_name": "Demo", "auth_status": "auth_required"}]})");
    // The condition itself makes the choice: selectProvider is called again and again until the
    // list has arrived and it returns true. A provider that still needs a sign-in can be chosen as
    // well.
    EXPECT_TRUE (runUntil ([&] { return panel->selectProvider ("demo_acp"); }));
    EXPECT_EQ (panel->getSelectedProviderId(), "demo_acp");
}

TEST_F (MainComponentAgentTest, TheReplyCardOffersOrAppliesItsActionsAsTheApprovalModeSays)
{
    const juce::String reply = R"({"request_id": "RID", "status": "ok", "reply_text": "Muting the drums.",
        "daw_actions": [{"tool_name": "set_track_mute", "summary": "Mute Drums", "params": {"track": 1, "muted": true}}]})";
    auto* panel = window->getPromptPanel();

    // One click: offered behind the button, with Undo beside it.
    panel->setAgencyMode (2, false);
    // The mode is set before the reply arrives, since the card's buttons are expected to follow
    // from it.
    auto* card = replyCard ("r2", reply);
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->getBodyText().contains ("[DAW Actions: Mute Drums]"));
    ASSERT_EQ (labels (*card), juce::StringArray ({ "Apply 1 DAW Action", "Undo" }));
    testsupport::writeSnapshot (*window, "MainComponent_agent_reply_one_click");
    // Showing the card changes nothing yet; the project is touched only by the click that follows.
    EXPECT_FALSE (Project::Track (drums()).isMuted());
    click (card->getActionButtons()[0]);
    EXPECT_TRUE (Project::Track (drums()).isMuted());
    EXPECT_EQ (window->getStatusText(), "Applied 1 DAW action (Ctrl+Z to undo)");

    // The one-click card then reads as applied, its first button inert: Undo takes the step back.
    ASSERT_EQ (labels (*card), juce::StringArray ({ "Applied (1)", "Undo" }));
    EXPECT_FALSE (card->getActionButtons()[0]->isEnabled());
    click (card->getActionButtons()[1]);
    EXPECT_FALSE (Project::Track (drums()).isMuted());
    EXPECT_EQ (window->getStatusText(), "Undid last Orvane Agent action");

    // Ask: applied after confirmation; the card then reads as applied, and its first button is inert.
    panel->setAgencyMode (1, false);
    card = replyCard ("r1", reply);
    ASSERT_NE (card, nullptr);
    // Unlike the one-click card, this one has no Undo until its batch has been applied.
    ASSERT_EQ (labels (*card), juce::StringArray ({ "Confirm & Apply (1)" }));
    click (card->getActionButtons()[0]);
    EXPECT_TRUE (Project::Track (drums()).isMuted());
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Applied (1)", "Undo" }));
    EXPECT_FALSE (card->getActionButtons()[0]->isEnabled());
    click (card->getActionButtons()[1]);
    EXPECT_FALSE (Project::Track (drums()).isMuted());

    // Auto: applied at once as its own kind of step.
    panel->setAgencyMode (3, false);
    card = replyCard ("r3", reply);
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (Project::Track (drums()).isMuted());
    // An automatic batch carries a different step name from a confirmed one, so the undo history
    // tells the two apart.
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), agentAutoDawActionsUndoName);
    EXPECT_TRUE (card->getBodyText().endsWith ("[Auto-applied 1 DAW action - Undo available]")) << card->getBodyText();
    // There is no apply button in this mode, so the undo button stands first, at index 0.
    EXPECT_EQ (labels (*card)[0], "Undo Auto");
    click (card->getActionButtons()[0]);
    EXPECT_FALSE (Project::Track (drums()).isMuted());
    // All three rounds were applied and taken back, and none has left a step behind.
    EXPECT_FALSE (project().getUndoManager().canUndo());
}

// A reply's +3 dB is applied once however often its button is pressed, confirmed or one-click, and a
// save keeps the agent's step for the card's Undo.
TEST_F (MainComponentAgentTest, ABatchAppliesOnceInEveryModeHoweverOftenItsButtonIsPressed)
{
    const juce::String reply = R"({"request_id": "RID", "status": "ok", "reply_text": "Louder drums.",
        "daw_actions": [{"tool_name": "set_track_volume", "summary": "Drums +3 dB", "params": {"track": 1, "delta_db": 3}}]})";
    // Volume is stored as a gain and compared in decibels: 1.0 is 0 dB, and +3 dB is a gain of
    // about 1.41. Applied twice, the reply would read 6 dB, well outside the tolerance of 0.05.
    const auto volume = [this] { return juce::Decibels::gainToDecibels ((float) (double) drums()[IDs::volume]); };
    auto* panel = window->getPromptPanel();
    // The window's parameters and the project's agree, so a save has nothing of them to record.
    appState.setBpm (90);

    // afterTwoPresses is the level in decibels expected after a double click; undoButton is the
    // index of Undo on the card once the batch is applied.
    struct Case
    {
        int mode;
        const char* offered;
        float afterTwoPresses;
        int undoButton;
    };

    for (const auto& c : { Case { 1, "Confirm & Apply (1)", 3.0f, 1 }, Case { 2, "Apply 1 DAW Action", 3.0f, 1 } })
    {
        SCOPED_TRACE (c.offered);
        panel->setAgencyMode (c.mode, false);
        // Back to 0 dB without an undo step, and the history is emptied, so the second mode starts
        // exactly as the first did.
        drums().setProperty (IDs::volume, 1.0, nullptr);
        project().getUndoManager().clearUndoHistory();
        auto* card = replyCard ("once" + juce::String (c.mode), reply);
        ASSERT_NE (card, nullptr);
        // Becomes null if the panel deletes the card. The plain pointer is not used after the
        // save; this one is checked first.
        juce::Component::SafePointer<PromptPanel::ChatMessageCard> safeCard (card);
        ASSERT_EQ (labels (*card)[0], c.offered);

        auto* apply = card->getActionButtons()[0];
        doubleClick (apply);
        ASSERT_TRUE (runUntil ([&] { return std::abs (volume() - c.afterTwoPresses) < 0.05f; })) << volume();
        // A second apply would have been posted before this.
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_NEAR (volume(), c.afterTwoPresses, 0.05f);

        bool saved = false;
        window->saveProject (true, false, [&saved] (bool ok) { saved = ok; });
        // The dialog is answered after saveProject has returned; the result comes later through
        // the callback, so the flag is waited for.
        ASSERT_TRUE (testsupport::answerFileDialog (temp.getChildFile ("once" + juce::String (c.mode) + ".hxv")));
        ASSERT_TRUE (runUntil ([&] { return saved; }));
        ASSERT_TRUE (testsupport::handlePostedMessages());
        ASSERT_NE (safeCard, nullptr);
        // A save is no edit: the agent's step is still what the card's Undo takes back.
        EXPECT_EQ (project().getUndoManager().getUndoDescription(), agentDawActionsUndoName);

        // Presses Undo for as long as the volume is raised and a step remains. With one step, 3 dB
        // goes to 0 dB in a single press and the history is then empty.
        while (volume() > 0.05f && project().getUndoManager().canUndo())
            click (safeCard->getActionButtons()[c.undoButton]);

        EXPECT_NEAR (volume(), 0.0f, 0.05f);
        EXPECT_FALSE (project().getUndoManager().canUndo());
    }
    testsupport::writeSnapshot (*window, "MainComponent_agent_applied_once");
}

TEST_F (MainComponentAgentTest, AFailedTurnWithoutTextShowsAnErrorAndAppliesNothing)
{
    // Auto is the mode that applies actions without a click, so an untouched project here shows
    // that the failed status held the batch back.
    window->getPromptPanel()->setAgencyMode (3, false);
    auto* card = replyCard ("f1", R"({"request_id": "RID", "status": "error", "reply_text": "",
        "daw_actions": [{"tool_name": "set_track_mute", "params": {"track": 1, "muted": true}}]})");
    ASSERT_NE (card, nullptr);
    // The reply text is empty, so the card makes its own message with the reply's status in the
    // brackets.
    EXPECT_EQ (card->getBodyText(), "Agent turn failed (error): no reply from backend");
    EXPECT_TRUE (labels (*card).isEmpty());
    EXPECT_FALSE (Project::Track (drums()).isMuted());
    // Not even an empty undo step may be left by a batch that was not applied.
    EXPECT_FALSE (project().getUndoManager().canUndo());
}

TEST_F (MainComponentAgentTest, SignInIsAskedOncePerProviderWithinThreeSeconds)
{
    const juce::String reply = R"({"request_id": "RID", "status": "auth_required", "provider_id": "PROVIDER",
        "reply_text": "Sign in first.", "auth_methods": [{"id": "browser_login"}]})";

    // Spaces and capitals differ from the second reply's "demo_acp" on purpose: both spellings
    // have to count as one provider for the limit.
    auto* first = replyCard ("s1", reply.replace ("PROVIDER", " Demo_ACP "));
    ASSERT_NE (first, nullptr);
    ASSERT_EQ (labels (*first)[0], "Sign In");
    auto* second = replyCard ("s2", reply.replace ("PROVIDER", "demo_acp"));
    ASSERT_NE (second, nullptr);

    // The clock stands still while the clicks go in, however slowly a busy machine delivers them.
    auto nowMs = std::make_shared<juce::int64> (1000000);
    // The lambda shares ownership of the time value, because the panel keeps the clock until
    // TearDown, after this test's own variables are gone.
    window->getPromptPanel()->getAgentSettings().clockMs = [nowMs] { return *nowMs; };
    // Two presses on one card and one on another: the limit belongs to the provider, not to the
    // card or button.
    click (first->getActionButtons()[0]);
    click (first->getActionButtons()[0]);
    click (second->getActionButtons()[0]);
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/agent/provider/login") >= 1; }));
    // The clicks' handlers have run, and a ping sent after them has reached the peer: no second login came.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    // Pings have been sent since the window connected, so the new one is recognised by the count
    // rising above its present value.
    const int pings = peer.countOf ("/ping");
    ASSERT_NE (window->getOscBridge(), nullptr);
    ASSERT_TRUE (window->getOscBridge()->sendPing());
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/ping") > pings; }));
    EXPECT_EQ (peer.countOf ("/agent/provider/login"), 1);
    EXPECT_EQ (util::parseJson (peer.lastTextOf ("/agent/provider/login"))["method_id"].toString(), "browser_login");

    // Three seconds on, the same provider's Sign In goes again.
    *nowMs += 3000;
    // The clock now reads 1003000, exactly 3000 ms after the first login, and that is already
    // enough for a second one.
    click (second->getActionButtons()[0]);
    EXPECT_TRUE (runUntil ([&] { return peer.countOf ("/agent/provider/login") == 2; }));
}

TEST_F (MainComponentAgentTest, SignInGoesToTheProviderChosenForTheTurnWhateverTheReplyNames)
{
    auto* panel = window->getPromptPanel();
    peer.send ("/agent/providers_response",
               R"({"providers": [{"provider_id": "orvane_local", "display_name": "Orvane Local", "available": true},
                                 {"provider_id": "demo_acp", "display_name": "Demo", "auth_status": "auth_required"}]})");
    ASSERT_TRUE (runUntil ([&] { return panel->selectProvider ("demo_acp"); }));

    panel->getComposerEditor().setText ("make it darker");
    // Sent from the panel itself, unlike in replyCard, so that the turn is tied to the provider
    // chosen there.
    panel->sendAgentMessage();
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/agent/chat") == 1; }));
    const auto sent = util::parseJson (peer.lastTextOf ("/agent/chat"));
    EXPECT_EQ (sent["provider_id"].toString(), "demo_acp");

    // The backend fell back to its local planner and names that one.
    peer.send ("/agent/reply", R"({"request_id": ")" + sent["request_id"].toString()
                                   + R"(", "status": "auth_required", "provider_id": "orvane_local",)"
                                     R"( "fallback_used": true, "reply_text": "Sign in first.",)"
                                     R"( "auth_methods": [{"id": "browser_login"}]})");
    // Waits for the button and not merely for one more card, so that a card added by sending the
    // message is not taken for the reply.
    ASSERT_TRUE (runUntil ([&]
                           {
                               auto* last = panel->getChatCards().size() > 0 ? panel->getChatCards().getLast()
                                                                         : nullptr;
                               return last != nullptr && labels (*last).contains ("Sign In");
                           }));

    auto* card = panel->getChatCards().getLast();
    click (card->getActionButtons()[labels (*card).indexOf ("Sign In")]);
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/agent/provider/login") == 1; }));
    // The reply named orvane_local, but the login goes to demo_acp, the provider the user had
    // chosen for the turn.
    EXPECT_EQ (util::parseJson (peer.lastTextOf ("/agent/provider/login"))["provider_id"].toString(), "demo_acp");
}

TEST_F (MainComponentAgentTest, APartlyRefusedAutoBatchCountsWhatAppliedAndListsTheRefusals)
{
    window->getPromptPanel()->setAgencyMode (3, false);
    project().getUndoManager().clearUndoHistory();

    // An empty firstButton means that no "Undo Auto" may be offered.
    struct Case
    {
        const char* name;
        const char* actions;
        const char* tail;
        const char* firstButton;
    };
    // Track 1 exists, while 98 and 99 do not. The first row therefore applies one action and lists
    // one refusal; the second applies none and lists both in the order they were sent.
    const Case cases[] = {
        { "one of two refused",
          R"([{"tool_name": "set_track_mute", "summary": "Mute Drums", "params": {"track": 1, "muted": true}},
              {"tool_name": "set_track_mute", "summary": "Mute track 99", "params": {"track": 99, "muted": true}}])",
          "\n[Auto-applied 1 DAW action - Undo available]\n[Refused: set_track_mute: track not found (99)]", "Undo Auto" },
        { "all refused",
          R"([{"tool_name": "set_track_solo", "summary": "Solo track 98", "params": {"track": 98, "solo": true}},
              {"tool_name": "set_track_mute", "summary": "Mute track 99", "params": {"track": 99, "muted": true}}])",
          "\n[No DAW actions applied]\n[Refused: set_track_solo: track not found (98)]"
          "\n[Refused: set_track_mute: track not found (99)]",
          "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String json = R"({"request_id": "RID", "status": "ok", "reply_text": "Changes.", "daw_actions": )"
                                  + juce::String (c.actions) + "}";
        // The row's position in the table gives each reply an id of its own: part0, then part1.
        auto* card = replyCard (juce::String ("part") + juce::String (&c - cases), json);
        ASSERT_NE (card, nullptr);
        // The reply's own text comes first and the report is appended, so only the end of the body
        // is compared.
        EXPECT_TRUE (card->getBodyText().endsWith (c.tail)) << card->getBodyText();
        EXPECT_EQ (labels (*card).contains ("Undo Auto"), juce::String (c.firstButton).isNotEmpty())
            << labels (*card).joinIntoString (" | ") << ": only what applied can be undone";
    }

    // The mute comes from the first row and is still there, as the second row had nothing to apply
    // and nothing to undo.
    EXPECT_TRUE (Project::Track (drums()).isMuted()) << "the action that passed applied";
    testsupport::writeSnapshot (*window, "MainComponent_agent_partly_refused");
}

// Applied by the card's own button, in the Ask and 1-Click modes: the card's state counts what
// applied, lists each refusal with its reason, and offers Undo only when something applied.
TEST_F (MainComponentAgentTest, APartlyRefusedBatchAppliedFromTheCardCountsWhatAppliedAndListsTheRefusals)
{
    // tail is the report expected at the end of the body after the click, and appliedLabel is what
    // the first button then reads.
    struct Case
    {
        int mode;
        const char* name;
        const char* actions;
        const char* tail;
        const char* appliedLabel;
        bool undoOffered;
    };
    // The same refusals as in Auto, but a card applied by hand shows its count on the button, so a
    // partly applied batch adds only the refusal line. With nothing applied the button reads
    // "Applied (0)" and there is no Undo.
    const Case cases[] = {
        { 1, "ask, one of two refused",
          R"([{"tool_name": "set_track_mute", "summary": "Mute Drums", "params": {"track": 1, "muted": true}},
              {"tool_name": "set_track_mute", "summary": "Mute track 99", "params": {"track": 99, "muted": true}}])",
          "\n[Refused: set_track_mute: track not found (99)]", "Applied (1)", true },
        { 2, "1-click, one of two refused",
          R"([{"tool_name": "set_track_solo", "summary": "Solo Drums", "params": {"track": 1, "solo": true}},
              {"tool_name": "set_track_mute", "summary": "Mute track 99", "params": {"track": 99, "muted": true}}])",
          "\n[Refused: set_track_mute: track not found (99)]", "Applied (1)", true },
        { 2, "1-click, all refused",
          R"([{"tool_name": "set_track_solo", "summary": "Solo track 98", "params": {"track": 98, "solo": true}},
              {"tool_name": "set_track_mute", "summary": "Mute track 99", "params": {"track": 99, "muted": true}}])",
          "\n[No DAW actions applied]\n[Refused: set_track_solo: track not found (98)]"
          "\n[Refused: set_track_mute: track not found (99)]",
          "Applied (0)", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Has to come before the reply, because the row's mode decides which apply button its card
        // is given.
        window->getPromptPanel()->setAgencyMode (c.mode, false);
        const juce::String json = R"({"request_id": "RID", "status": "ok", "reply_text": "Changes.", "daw_actions": )"
                                  + juce::String (c.actions) + "}";
        auto* card = replyCard (juce::String ("click") + juce::String (&c - cases), json);
        ASSERT_NE (card, nullptr);
        EXPECT_FALSE (card->getBodyText().contains ("[Refused")) << "nothing is refused before it is tried";

        click (card->getActionButtons()[0]);
        EXPECT_TRUE (card->getBodyText().endsWith (c.tail)) << card->getBodyText();
        EXPECT_EQ (labels (*card)[0], c.appliedLabel) << labels (*card).joinIntoString (" | ");
        // The label is compared as a whole, so "Undo Auto" would not count as "Undo".
        EXPECT_EQ (labels (*card).contains ("Undo"), c.undoOffered) << labels (*card).joinIntoString (" | ");

        // The stored reply keeps what the card says, for the card a restart brings back.
        const auto stored = project().getAgentChat().getAgentMessages (project().getAgentChat().getActiveAgentThreadId());
        ASSERT_FALSE (stored.empty());
        EXPECT_TRUE (stored.back().body.endsWith (c.tail)) << stored.back().body;
        // True in the last row too, where both actions were refused: the flag records that the
        // batch was tried, not that something changed.
        EXPECT_TRUE (stored.back().actionsApplied);
    }

    // The mute was left by the first row and the solo by the second; the third changed neither.
    EXPECT_TRUE (Project::Track (drums()).isMuted());
    EXPECT_TRUE (Project::Track (drums()).isSoloed());
    testsupport::writeSnapshot (*window, "MainComponent_agent_click_partly_refused");
}

// An Auto change on top of an applied Ask reply, taken back with Ctrl+Z, plays as the song did
// before it: the engine follows the project back, notes and all.
TEST_F (MainComponentAgentTest, AnAutoChangeUndoneAfterAnAskReplyPlaysAsBefore)
{
    // Six rising notes, 48 to 53, starting at 0, 0.75 and so on up to 3.75, give the track
    // something to play in each export.
    for (int step = 0; step < 6; ++step)
        project().getNotes().addNote (48 + step, step * 0.75, 0.5, 100, 1);

    // A synth of the engine's own on the track, as a generated song has.
    drums().setProperty (IDs::instrumentId, hxv::getAnalogSynthPresets()[0].id, nullptr);
    // The notes and the instrument were written directly into the project, so the engine has to be
    // brought up to date by hand before anything is rendered.
    syncMidiTracksToEngine (project(), engine, {});
    project().getUndoManager().clearUndoHistory();
    ASSERT_TRUE (testsupport::handlePostedMessages());

    // The first sample where two renders of equal length differ, or -1.
    const auto firstDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Samples must be equal exactly, with no tolerance. Channels are searched one after
        // another, so the index belongs to the first channel that differs. Only the common length
        // is compared; callers have to check the lengths themselves.
        for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
                if (a.getSample (channel, i) != b.getSample (channel, i))
                    return i;

        return -1;
    };

    const auto exportLiveMix = [this] (const juce::String& name)
    {
        // Changes still waiting in the message queue must reach the engine before the mix is
        // rendered.
        EXPECT_TRUE (testsupport::handlePostedMessages());
        const auto file = temp.getChildFile (name + ".wav");
        window->getFiles().bounceTargetChosen (WavBounce::Kind::liveMix, file);
        // Either outcome ends the wait, so a failed export is reported at once and not after the
        // full 60 seconds.
        EXPECT_TRUE (runUntil ([&] { return window->getStatusText().startsWith ("Exported")
                                            || window->getStatusText().startsWith ("Failed"); },
                               60000));
        // A lambda that returns a value cannot use googletest's ASSERT macros, so failures are
        // recorded with EXPECT and the audio is returned all the same.
        EXPECT_TRUE (window->getStatusText().startsWith ("Exported")) << window->getStatusText();
        return testsupport::readAudioFile (file);
    };

    auto* panel = window->getPromptPanel();
    panel->setAgencyMode (1, false);
    auto* card = replyCard ("ask", R"({"request_id": "RID", "status": "ok", "reply_text": "Softer drums.",
        "daw_actions": [{"tool_name": "set_track_volume", "summary": "Drums down", "params": {"track": 1, "volume": 0.5}},
                        {"tool_name": "set_bpm", "summary": "Slower", "params": {"bpm": 84}}]})");
    ASSERT_NE (card, nullptr);
    click (card->getActionButtons()[0]);
    ASSERT_EQ (project().getUndoManager().getUndoDescription(), agentDawActionsUndoName);

    // What plays; the chat's own records grow with every reply.
    const auto song = [this]
    {
        juce::String text;

        // Tempo, mixer, notes and effects are compared as XML, which makes any changed property
        // show.
        for (const auto& type : { IDs::GENERATION, IDs::MIXER, IDs::NOTES, IDs::FX_CHAINS })
            text << project().getTree().getChildWithName (type).toXmlString();

        return text;
    };
    // Both the text and the sound are taken after the Ask batch, at 84 BPM with the drums at 0.5.
    // This is the state to return to, not the song from before the Ask reply.
    const auto tree = song();
    const auto before = exportLiveMix ("before");
    ASSERT_GT (before.getNumSamples(), 0);

    panel->setAgencyMode (3, false);
    ASSERT_NE (replyCard ("auto", R"({"request_id": "RID", "status": "ok", "reply_text": "Up a fourth, lighter.",
        "daw_actions": [{"tool_name": "transpose_track_notes", "summary": "Up", "params": {"track": 1, "semitones": 5}},
                        {"tool_name": "scale_track_velocity", "summary": "Lighter", "params": {"track": 1, "factor": 0.5}},
                        {"tool_name": "set_bpm", "summary": "Faster", "params": {"bpm": 97}}]})"),
               nullptr);
    ASSERT_EQ (project().getUndoManager().getUndoDescription(), agentAutoDawActionsUndoName);
    const auto changed = exportLiveMix ("changed");
    // The change counts as heard if the length or any sample differs; going from 84 to 97 BPM may
    // already alter the length.
    EXPECT_FALSE (changed.getNumSamples() == before.getNumSamples()
                  && firstDifference (changed, before) < 0)
        << "the Auto change is heard";

    testsupport::UserInput::showOnDesktop (*window);
    testsupport::clickTheEmptyCanvas (*window);
    // One press takes back transposition, velocity and tempo together, as they are a single step,
    // and leaves the Ask batch beneath it applied.
    testsupport::UserInput::press (*window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_TRUE (runUntil ([&] { return song() == tree; }));

    const auto undone = exportLiveMix ("undone");
    // Asserted first, because firstDifference would not notice a render that is merely longer or
    // shorter.
    ASSERT_EQ (undone.getNumSamples(), before.getNumSamples());
    EXPECT_EQ (firstDifference (undone, before), -1) << "the first sample that differs";
}
