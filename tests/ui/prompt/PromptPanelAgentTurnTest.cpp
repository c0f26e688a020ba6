/*
 * Plays both sides of an agent turn against a real prompt panel: messages go out through the
 * composer, and replies and stream events come in as JSON handed straight to the panel. A recorder
 * listens in place of the window and notes what the panel asks for, while a fake JSON-RPC server
 * collects the turn outcomes. The request id ties a turn together, deciding whether something that
 * arrives fills the live card, makes a new one or is dropped. Button clicks and outcomes take
 * effect later, so the tests wait with runUntil before they look.
 */
#include "agent/AgentActionBatch.h"
#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "backend/FakeJsonRpcServer.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/PromptPanelTestSupport.h"
#include "support/UserInput.h"
#include "util/Json.h"

using testsupport::runUntil;
using testsupport::UserInput;
using Card = PromptPanel::ChatMessageCard;

namespace
{
/** Everything an agent turn tells the window. */
struct TurnRecorder : testsupport::PromptPanelRecorder
{
    void agentChatRequested (const AgentChatRequest& request) override { requests.push_back (request); }
    void agentCancelRequested (const juce::String& id) override { cancelled.add (id); }
    AgentApplyOutcome agentActionsRequested (const std::vector<AgentAction>& actions, const juce::String& undoName) override
    {
        // Kept as count and undo name, such as "2 Orvane Agent DAW Actions", so that one
        // comparison covers both.
        applied.add (juce::String ((int) actions.size()) + " " + undoName);
        AgentApplyOutcome outcome;
        // Reports each action as applied, which is what lets a card turn to "Applied (2)".
        outcome.appliedCount = (int) actions.size();
        return outcome;
    }
    void agentUndoRequested() override { ++undos; }
    void tempoGenreChangeRequested (int bpm, const juce::String& genre) override
    {
        // The blank is added even without a genre, which is why some expected texts end in one, as
        // in "128 ".
        tempos.add (juce::String (bpm) + " " + genre);
    }
    void providerLoginRequested (const juce::String& id, const juce::String& method) override
    {
        logins.add (id + " " + method);
    }

    std::vector<AgentChatRequest> requests;
    // One text per call and in the order of the calls, so a call too many shows up in a comparison
    // of the whole list.
    juce::StringArray cancelled, applied, tempos, logins;
    int undos = 0;
};

// Adds the recorder and the fake feedback store to the panel fixture. The modes given to
// setAgencyMode in these tests are 1 for ask, 2 for one click and 3 for auto.
class AgentTurnTest : public testsupport::PromptPanelTest
{
protected:
    void SetUp() override
    {
        testsupport::PromptPanelTest::SetUp();
        panel->addListener (&turns);
        // Turn outcomes go to the backend's feedback store, here a fake one.
        panel->getRpcClient().setEndpoint (feedbackStore.getEndpoint());
        // Together with the endpoint above this sends the panel's calls to the fake server, where
        // getBodies can read them.
        panel->getRpcClient().networkEnabled = true;
    }

    /** The turn outcomes the backend was sent: "signal label provider genre". */
    juce::StringArray outcomes() const
    {
        juce::StringArray sent;

        for (const auto& body : feedbackStore.getBodies())
        {
            const auto request = util::parseJson (body);

            // The panel may send other calls over the same client; they are no outcomes and would
            // spoil the counts.
            if (request["method"].toString() != "rsi/record_feedback")
                continue;

            const auto p = request["params"];
            sent.add (p["signal_type"].toString() + " " + p["binary_label"].toString() + " "
                      + p["provider_tag"].toString() + " " + p["genre_id"].toString());
        }

        return sent;
    }

    /** The outcomes once at least `count` have arrived (the calls leave on threads of their own). */
    juce::StringArray outcomesOnceThere (int count) const
    {
        // A wait that runs out is not reported here. The caller gets what has arrived and has to
        // check the size itself.
        runUntil ([&] { return outcomes().size() >= count; }, 10000);
        return outcomes();
    }

    void connect (bool connected)
    {
        appState.sendBackendConnectionChanged (connected); // the panel hears it at once
    }

    void send (const juce::String& text)
    {
        // Sets the text without telling the editor's listeners, then sends by a direct call, so
        // the turn has begun when this returns.
        panel->getComposerEditor().setText (text, juce::dontSendNotification);
        panel->sendAgentMessage();
    }

    // The card added last, which after a send is the agent's and not the user's.
    Card* lastCard() const { return panel->getChatCards().getLast(); }

    // The button texts from first to last. A position in this list is also the index that click
    // takes.
    static juce::StringArray labels (const Card& card)
    {
        juce::StringArray texts;

        for (auto* b : card.getActionButtons())
            texts.add (b->getButtonText());

        return texts;
    }

    void reply (juce::String json, const juce::String& requestId)
    {
        // Puts the real id in place of RID. JSON that spells out its own id passes an empty one,
        // since there is nothing to replace.
        panel->handleAgentReply (AgentReply::fromJson (json.replace ("RID", requestId)));
    }

    void event (juce::String json, const juce::String& requestId)
    {
        panel->handleAgentStreamEvent (AgentStreamEvent::fromJson (json.replace ("RID", requestId)));
    }

    juce::String pendingId() const { return panel->getPendingRequestId(); }

    using testsupport::PromptPanelTest::click;
    // Presses a card's button by its index. The using line is needed because this overload would
    // otherwise hide the click inherited from the fixture.
    void click (Card& card, int button) { click (*card.getActionButtons()[button]); }

    testsupport::FakeJsonRpcServer feedbackStore;
    TurnRecorder turns;
};

// A reply with two actions and a prompt, so that a card has something both to apply and to
// generate. The prompt names 96 bpm as well, which lets a test see whether the tempo is also set
// outside the actions.
const char* const twoActions = R"({"request_id": "RID", "status": "ok", "reply_text": "Two changes.",
    "suggested_prompt": "lofi groove at 96 bpm",
    "daw_actions": [{"tool_name": "set_bpm", "summary": "Set tempo to 96 BPM", "params": {"bpm": 96}},
                    {"tool_name": "set_track_mute", "summary": "Mute Drums", "params": {"track": 1, "muted": true}}]})";
} // namespace

TEST_F (AgentTurnTest, OfflineTheAgentAnswersWithAPromptDraftThatTheNextMessageExtends)
{
    send ("a");
    ASSERT_EQ (panel->getChatCards().size(), 3) << "starter, You, reply";
    EXPECT_TRUE (turns.requests.empty()) << "nothing leaves the panel while offline";

    auto* card = lastCard();
    EXPECT_EQ (card->getHeaderText(), "Orvane Local (Offline)");
    EXPECT_EQ (card->getBodyText(), "Backend is currently offline. Prepared your prompt draft below - start or "
                                    "reconnect the server, then click Generate This.");
    EXPECT_EQ (card->getDetailText(), "a");
    // The labels belong to the mode. The same draft in ask mode, further down, offers "Confirm &
    // Generate" instead.
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Generate This", "Edit Prompt" }));
    EXPECT_FALSE (panel->isAgentTurnBusy());
    EXPECT_EQ (panel->getAskButton().getButtonText(), "Ask Agent");

    send ("b");
    // While offline, each message is joined to the draft so far with a comma, so "a" and "b" make
    // "a, b".
    EXPECT_EQ (lastCard()->getDetailText(), "a, b");
    EXPECT_EQ (panel->getRefineBasePrompt(), "a, b");

    panel->setAgencyMode (1, false);
    send ("c");
    EXPECT_EQ (lastCard()->getHeaderText(), "Orvane Local (Offline) [Ask]");
    EXPECT_EQ (labels (*lastCard()), juce::StringArray ({ "Confirm & Generate", "Edit Prompt" }));

    // Every message and reply is in the thread.
    const auto stored = appState.getProjectState().getAgentChat().getAgentMessages (panel->getActiveThreadId());
    // Three messages and their three replies. The starter card is on screen but is not part of the
    // thread.
    ASSERT_EQ (stored.size(), 6u);
    EXPECT_EQ (stored[4].body, "c");
    EXPECT_EQ (stored[5].suggestedPrompt, "a, b, c");

    // Edit Prompt hands the draft back to the composer.
    click (*lastCard(), 1);
    // The click is handled later, so the composer is polled rather than read at once.
    EXPECT_TRUE (runUntil ([&] { return panel->getComposerText() == "a, b, c"; })) << panel->getComposerText();
}

TEST_F (AgentTurnTest, AConnectedSendShowsALiveCardAndSendsTheWholeTurn)
{
    connect (true);
    send ("   ");
    EXPECT_TRUE (turns.requests.empty()) << "a blank message starts nothing";

    send ("  make it warmer  ");
    ASSERT_EQ (turns.requests.size(), 1u);
    const auto& request = turns.requests.front();
    // The id is 32 small hexadecimal digits, checked here by length and on the next line by its
    // characters.
    EXPECT_EQ (request.requestId.length(), 32);
    EXPECT_TRUE (request.requestId.containsOnly ("0123456789abcdef")) << request.requestId;
    // The blanks around the typed text are gone.
    EXPECT_EQ (request.message, "make it warmer");

    const auto json = util::parseJson (request.toJson());
    EXPECT_EQ ((int) json["schema_version"], 1);
    EXPECT_TRUE ((bool) json["stream"]);
    EXPECT_EQ (json["mode"].toString(), "chat");
    EXPECT_FALSE (json.hasProperty ("project_id")) << "a project without a file has no id";
    const auto* history = json["history"].getArray();
    ASSERT_NE (history, nullptr);
    ASSERT_FALSE (history->isEmpty());
    // The message just sent is already the last element of the history that goes with it.
    EXPECT_TRUE (juce::JSON::toString (history->getLast()).contains ("make it warmer"));

    // Kept as a pointer because the reply must finish this same card and not put another in its
    // place.
    auto* card = lastCard();
    EXPECT_EQ (card->getBodyText(), "Connecting to Orvane Local...");
    EXPECT_TRUE (card->isStreamingTurn());
    // During a turn the ask button becomes the stop button, in text and colour. Both are checked
    // again after the reply.
    EXPECT_EQ (panel->getAskButton().getButtonText(), "Stop");
    EXPECT_EQ (panel->getAskButton().findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xFFF44336).withAlpha ((juce::uint8) 199));
    testsupport::writeSnapshot (*panel, "agent_turn_connecting");

    // The reply finishes that card; its prompt makes the next message a refine turn.
    reply (R"({"request_id": "RID", "reply_text": "Try this.", "suggested_prompt": "warm [memory: x] keys"})",
           request.requestId);
    EXPECT_FALSE (card->isStreamingTurn());
    // The memory tag is cut out of the prompt, and the blanks on its two sides become one: "warm
    // keys".
    EXPECT_EQ (card->getDetailText(), "warm keys");
    EXPECT_EQ (panel->getAskButton().getButtonText(), "Ask Agent");
    EXPECT_EQ (panel->getAskButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF2D2D30));

    send ("and slower");
    ASSERT_EQ (turns.requests.size(), 2u);
    // The first send went out as "chat". The prompt suggested by the reply is now the one to
    // refine, and it travels along as activePrompt.
    EXPECT_EQ (turns.requests[1].mode, "refine");
    EXPECT_EQ (turns.requests[1].activePrompt, "warm keys");
}

TEST_F (AgentTurnTest, StopEndsTheTurnAndNothingOfItThatArrivesLaterChangesTheChat)
{
    connect (true);
    // In auto mode a reply's actions are applied without a click, so a late reply that slipped
    // through would show in turns.applied.
    panel->setAgencyMode (3, false);
    send ("set tempo to 96 bpm and mute drums");
    // Read before the stop, because the cancelled turn is no longer the pending one afterwards.
    const auto first = pendingId();
    auto* card = lastCard();

    click (panel->getAskButton());
    EXPECT_TRUE (runUntil ([&] { return ! turns.cancelled.isEmpty(); }));
    EXPECT_EQ (turns.cancelled, juce::StringArray (first));
    // No text had arrived yet, so the connecting line is replaced. A card that already has text
    // keeps it, as the second turn below shows.
    EXPECT_EQ (card->getBodyText(), "Turn cancelled. [Cancelled]");
    EXPECT_FALSE (card->isStreamingTurn());
    EXPECT_FALSE (panel->isAgentTurnBusy());
    EXPECT_EQ (panel->getAskButton().getButtonText(), "Ask Agent");

    // Late text and a late reply with actions, in auto mode: all dropped.
    const int cards = panel->getChatCards().size();
    // Both late arrivals carry the id of the cancelled turn, which is how the panel knows them.
    event (R"({"request_id": "RID", "kind": "text", "delta": "late"})", first);
    reply (twoActions, first);
    EXPECT_EQ (panel->getChatCards().size(), cards);
    EXPECT_EQ (card->getBodyText(), "Turn cancelled. [Cancelled]");
    EXPECT_TRUE (turns.applied.isEmpty());
    EXPECT_TRUE (turns.tempos.isEmpty());

    // With streamed text the card keeps it; a new message first cancels the running turn.
    send ("second");
    const auto second = pendingId();
    auto* secondCard = lastCard();
    event (R"({"request_id": "RID", "kind": "text", "delta": "Half an answer"})", second);
    // The first text that arrives takes the place of the connecting line.
    EXPECT_EQ (secondCard->getBodyText(), "Half an answer");
    send ("third");
    EXPECT_EQ (secondCard->getBodyText(), "Half an answer\n[Cancelled]");
    // Sending "third" cancelled "second" without a press on Stop, and each turn was reported once.
    EXPECT_EQ (turns.cancelled, juce::StringArray (first, second));
    EXPECT_TRUE (lastCard()->getBodyText().startsWith ("Connecting to "));
    // The card on screen and the pending turn must carry the same id, or later events would not
    // find their card.
    EXPECT_EQ (lastCard()->getRequestId(), pendingId());
    // The first call ends the third turn and the second finds none, so the two together are false.
    EXPECT_FALSE (panel->cancelAgentTurn() && panel->cancelAgentTurn()) << "a second cancel finds no turn";
}

TEST_F (AgentTurnTest, TheCancelledListKeepsSixteenTurns)
{
    // 17 ids go into a list of 16, which pushes out "turn0", the oldest.
    for (int i = 0; i < 17; ++i)
        panel->getAgentTurn().rememberCancelled ("turn" + juce::String (i));

    panel->getAgentTurn().rememberCancelled ("turn5"); // again: moved to the end, not doubled
    EXPECT_FALSE (panel->getAgentTurn().isCancelled ("turn0"));
    // Had "turn5" been added a second time, the list would have been one too long and "turn1"
    // would have dropped out.
    EXPECT_TRUE (panel->getAgentTurn().isCancelled ("turn1"));
    EXPECT_TRUE (panel->getAgentTurn().isCancelled ("turn16"));
    // An empty id never counts as cancelled. Replies without a turn carry one, and the panel still
    // has to show them.
    EXPECT_FALSE (panel->getAgentTurn().isCancelled (""));

    // The forgotten turn's late reply is shown as a card of its own.
    const int cards = panel->getChatCards().size();
    reply (R"({"request_id": "RID", "reply_text": "Late but shown."})", "turn0");
    EXPECT_EQ (panel->getChatCards().size(), cards + 1);
    // "turn1" is still remembered, so its reply adds no card.
    reply (R"({"request_id": "RID", "reply_text": "Dropped."})", "turn1");
    EXPECT_EQ (panel->getChatCards().size(), cards + 1);
}

TEST_F (AgentTurnTest, StreamEventsFillTheLiveCardAndABackendTurnIsAdopted)
{
    connect (true);
    // The events that follow spell out their ids, so the helper gets an empty one. Counts are
    // compared with this number, as the starter card is already there.
    const int cards = panel->getChatCards().size();

    // A bare end marker creates nothing.
    event (R"({"request_id": "B1", "kind": "text", "delta": "", "done": true})", {});
    EXPECT_EQ (panel->getChatCards().size(), cards);

    // A turn the backend started is adopted: its card shows the raw provider id until the reply.
    event (R"({"request_id": "B1", "provider_id": "demo_acp", "kind": "tool_call",
               "tool_activity": {"tool_call_id": "t1", "title": "Read", "status": "in_progress"}})", {});
    // The first event with real content makes the card, although the panel sent no message.
    ASSERT_EQ (panel->getChatCards().size(), cards + 1);
    auto* card = lastCard();
    EXPECT_EQ (card->getHeaderText(), "demo_acp");
    // From here on B1 is the pending turn, just as if the user had started it.
    EXPECT_EQ (pendingId(), "B1");
    EXPECT_TRUE (panel->isAgentTurnBusy());

    event (R"({"request_id": "B1", "kind": "tool_update",
               "tool_activity": {"tool_call_id": "t1", "title": "Read", "status": "completed"}})", {});
    // The update has the same tool_call_id, so it changes the entry in place and does not add a
    // second.
    ASSERT_EQ (card->getToolActivities().size(), 1u);
    EXPECT_EQ (card->getToolActivities()[0].status, "completed");

    // Other turns and other threads do not reach it.
    event (R"({"request_id": "OTHER", "kind": "text", "delta": "x"})", {});
    event (R"({"request_id": "B2", "thread_id": "thread_elsewhere", "kind": "text", "delta": "x"})", {});
    // One event names another turn, the other another thread. Neither may write into B1's card or
    // open a new one.
    EXPECT_EQ (panel->getChatCards().size(), cards + 1);

    event (R"({"request_id": "B1", "kind": "text", "delta": "Hello [memory: likes"})", {});
    event (R"({"request_id": "B1", "kind": "text", "delta": " jazz] world"})", {});
    // The memory tag is split over two pieces, "Hello [memory: likes" and " jazz] world". It can
    // be removed only from the joined text, since neither piece holds a whole tag.
    EXPECT_EQ (card->getBodyText(), "Hello world");
    event (R"({"request_id": "B1", "kind": "usage", "usage": {"input_tokens": 3, "output_tokens": 4, "total_tokens": 7}})", {});
    EXPECT_TRUE (card->getUsageLine().isNotEmpty());

    // Done ends the busy state but keeps the pending turn for its reply.
    event (R"({"request_id": "B1", "kind": "text", "delta": "", "done": true})", {});
    // The button is free again, but the id has to stay so that the reply can find the card.
    EXPECT_FALSE (panel->isAgentTurnBusy());
    EXPECT_EQ (pendingId(), "B1");
    EXPECT_EQ (panel->getAskButton().getButtonText(), "Ask Agent");

    reply (R"({"request_id": "B1", "provider_id": "demo_acp", "reply_text": "Hello world"})", {});
    EXPECT_EQ (pendingId(), "");
    EXPECT_FALSE (card->isStreamingTurn());
    // The reply filled the streamed card; had the turn been forgotten at "done", there would be
    // one more.
    EXPECT_EQ (panel->getChatCards().size(), cards + 1);
}

TEST_F (AgentTurnTest, TheHeaderNamesTheProviderThatReallyAnswered)
{
    struct Case
    {
        const char* label;
        // A piece of JSON put as it stands into the reply below, so it must be whole fields
        // without a comma at the end.
        const char* fields;
        int mode;
        const char* header;
    };
    // The header tells who answered when that is not the provider asked. The comparison ignores
    // case, so "ORVANE_LOCAL" is no fallback from "orvane_local". A model id in brackets comes
    // before the mode, and one-click mode adds no mark.
    const Case cases[] = {
        { "fallback without an actual provider", R"("provider_id": "demo_acp", "provider_name": "Demo", "fallback_used": true)", 2,
          "Demo [Fallback -> Handled by Orvane Local]" },
        { "same provider in other letters", R"("provider_id": "orvane_local", "actual_provider_id": "ORVANE_LOCAL", "provider_name": "Local")", 2,
          "Local" },
        { "the fallback model", R"("provider_id": "x", "provider_name": "X", "usage": {"model_id": "orvane_local_fallback"})", 2,
          "X [Fallback -> Handled by Orvane Local]" },
        { "sign-in needed, answered locally", R"("provider_id": "demo_acp", "provider_name": "Demo", "status": "auth_required", "fallback_used": true)", 2,
          "Demo [Auth Required -> Handled by Orvane Local]" },
        { "key needed", R"("provider_id": "demo_byok", "provider_name": "Byok", "status": "missing_key")", 3,
          "Byok [BYOK Key Needed]" },
        { "model and auto mode", R"("provider_id": "orvane_local", "provider_name": "Local", "actual_model_id": "planner")", 3,
          "Local (planner) [Auto]" },
        { "no name at all", R"("provider_id": "")", 1, "Orvane Local [Ask]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        panel->setAgencyMode (c.mode, false);
        // With an empty id the reply belongs to no turn, so each case gets a card of its own.
        reply (juce::String (R"({"request_id": "", "reply_text": "Hi.", )") + c.fields + "}", {});
        EXPECT_EQ (lastCard()->getHeaderText(), c.header);
    }

    // A fallback switches the provider box to the provider that answered.
    EXPECT_EQ (panel->getSelectedProviderId(), "orvane_local");
}

TEST_F (AgentTurnTest, TheApprovalModeDecidesWhatIsAppliedAndWhatIsOffered)
{
    // One click: offered, with Undo beside it and the prompt after.
    panel->setAgencyMode (2, false);
    // No turn was started, so the reply makes its own card and the test needs no connection.
    reply (twoActions, "one");
    auto* card = lastCard();
    // The body lists each action by its summary.
    EXPECT_TRUE (card->getBodyText().endsWith ("[DAW Actions: Set tempo to 96 BPM | Mute Drums]")) << card->getBodyText();
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Apply 2 DAW Actions", "Undo", "Generate This" }));
    // In one-click mode nothing may be applied before the button is pressed.
    EXPECT_TRUE (turns.applied.isEmpty());
    click (*card, 0);
    EXPECT_TRUE (runUntil ([&] { return ! turns.applied.isEmpty(); }));
    EXPECT_EQ (turns.applied, juce::StringArray ("2 Orvane Agent DAW Actions"));
    const auto sent = outcomesOnceThere (1);
    ASSERT_EQ (sent.size(), 1);
    // The outcome reads signal, label, provider: "kept" with label 1 says that the user took the
    // actions.
    EXPECT_TRUE (sent[0].startsWith ("kept 1 orvane_local")) << sent[0];
    testsupport::writeSnapshot (*panel, "agent_turn_one_click");

    // Auto: applied at once as the auto step.
    panel->setAgencyMode (3, false);
    reply (twoActions, "auto");
    card = lastCard();
    EXPECT_TRUE (card->getBodyText().endsWith ("\n[Auto-applied 2 DAW actions - Undo available]")) << card->getBodyText();
    // The first button now takes the step back, because there is nothing left to apply.
    EXPECT_EQ (labels (*card)[0], "Undo Auto");
    // Auto steps have an undo name of their own, which sets them apart from the ones the user
    // clicked.
    EXPECT_EQ (turns.applied[1], "2 Orvane Agent Auto DAW Actions");
    EXPECT_TRUE (turns.tempos.isEmpty()) << "with actions applied, the tempo is not set on its own";

    // Ask: confirmed, then shown as applied with an inert first button.
    panel->setAgencyMode (1, false);
    reply (twoActions, "ask");
    card = lastCard();
    // Ask mode offers no Undo until something has been applied.
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Confirm & Apply (2)", "Confirm & Generate", "Edit Prompt" }));
    click (*card, 0);
    // Three, because the one-click and the auto part have each left an entry in the same list.
    ASSERT_TRUE (runUntil ([&] { return turns.applied.size() == 3; }));
    EXPECT_EQ (turns.applied[2], "2 Orvane Agent DAW Actions");
    // The same card is relabelled in place: "Edit Prompt" makes room for Undo, and the prompt can
    // still be generated.
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Applied (2)", "Undo", "Confirm & Generate" }));
    // The button stays as a label only, and the click below shows that it does nothing.
    EXPECT_FALSE (card->getActionButtons()[0]->isEnabled());
    click (*card, 0); // the hand's click has been read when this returns
    EXPECT_EQ (turns.applied.size(), 3) << "an applied card applies nothing again";
    testsupport::writeSnapshot (*panel, "agent_turn_ask_applied");
}

TEST_F (AgentTurnTest, TempoBarsAndNegativePromptFollowTheModeAndTheirRanges)
{
    struct Case
    {
        // 1 asks, 2 is one click, 3 is auto.
        int mode;
        int bpm, bars;
        const char* status;
        const char* tempos;    // tempo changes sent
        // 8 is the value set before each case, so it stands for a suggestion that was refused or
        // left alone.
        int barsAfter;         // 8 unchanged
        juce::StringArray buttons;
        // Whether the body ends with the note about auto-applied parameters, which is expected in
        // auto mode alone.
        bool note;
    };
    // 256 bars are taken and 257 are not. One click takes over the bars but offers the tempo as a
    // button, ask mode changes neither, and auto needs no "Set 96 BPM" because the tempo has been
    // sent. A needed sign-in changes the buttons but not what is applied.
    const Case cases[] = {
        { 3, 96, 16, "ok", "96 lofi", 16, { "Generate This", "Edit Prompt", "Undo Auto" }, true },
        { 3, 240, 256, "ok", "240 lofi", 256, { "Generate This", "Edit Prompt", "Undo Auto" }, true },
        { 3, 241, 257, "ok", "241 lofi", 8, { "Generate This", "Edit Prompt", "Undo Auto" }, true }, // the genre alone
        { 2, 40, 4, "ok", "", 4, { "Generate This", "Edit Prompt", "Set 40 BPM" }, false },
        { 1, 96, 16, "ok", "", 8, { "Confirm & Generate", "Edit Prompt", "Set 96 BPM" }, false },
        { 3, 96, 16, "auth_required", "96 lofi", 16, { "Sign In", "Open Settings", "Generate This" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.bpm) + " " + c.status);
        // Each case starts from the same state; bars or a tempo left from the one before could
        // make a refused value look accepted.
        turns.tempos.clear();
        appState.setBars (8);
        // The bar count is held both in the app state and in the panel's options, so both go back
        // to 8.
        panel->getOptions().setBarsValue (8);
        panel->getExclude().getEditor().clear();
        panel->setAgencyMode (c.mode, false);
        reply ("{\"request_id\": \"\", \"reply_text\": \"Ok.\", \"suggested_prompt\": \"p\", \"suggested_genre\": \"lofi\","
               " \"suggested_negative_prompt\": \"no vocals\", \"status\": \"" + juce::String (c.status) + "\","
               " \"suggested_bpm\": " + juce::String (c.bpm) + ", \"suggested_bars\": " + juce::String (c.bars) + "}", {});
        EXPECT_EQ (turns.tempos.joinIntoString ("|"), c.tempos);
        EXPECT_EQ (appState.getBars(), c.barsAfter);
        // Ask mode leaves the exclude field empty; the other two modes fill it without a click.
        EXPECT_EQ (panel->getExclude().getText(), c.mode == 1 ? "" : "no vocals");
        EXPECT_EQ (labels (*lastCard()), c.buttons);
        EXPECT_EQ (lastCard()->getBodyText().endsWith ("\n[Auto-applied project parameters - Undo available]"), c.note);
    }

    // What is stored carries a generate card and a tempo card made from the suggestions.
    const auto stored = appState.getProjectState().getAgentChat().getAgentMessages (panel->getActiveThreadId());
    // The last message stored comes from the last case, hence 16 bars and 96 bpm.
    const auto& cards = stored.back().actionCards;
    // The reply itself brought no cards. These two were made from its loose suggestions, so the
    // buttons can be built again when the thread is restored.
    ASSERT_EQ (cards.size(), 2u);
    EXPECT_EQ (cards[0].actionId, "persisted_gen");
    EXPECT_EQ (cards[0].prompt, "p");
    EXPECT_EQ (cards[0].bars, 16);
    EXPECT_EQ (cards[1].actionId, "persisted_bpm");
    EXPECT_EQ (cards[1].label, "Set 96 BPM");
}

TEST_F (AgentTurnTest, UndoTakesBackOnlyAnAgentStepAndReportsIt)
{
    panel->setAgencyMode (2, false);
    reply (twoActions, "u1");
    // Index 1 is "Undo" on a one-click card with actions. The pointer is used for three clicks, so
    // the card has to stay.
    auto* undoButton = lastCard()->getActionButtons()[1];
    auto& undo = appState.getProjectState().getUndoManager();

    // The user's own edit came last: nothing is undone and no outcome is sent.
    undo.beginNewTransaction ("Rename track");
    // A real change through the undo manager, since the name of the latest step is what decides
    // whether Undo may act.
    appState.getProjectState().getTree().setProperty ("probe", 1, &undo);
    click (*undoButton); // the hand's click has been read when this returns
    EXPECT_EQ (turns.undos, 0);

    // Now the latest step bears the name of the agent's actions, and the same button goes ahead.
    undo.beginNewTransaction (agentDawActionsUndoName);
    appState.getProjectState().getTree().setProperty ("probe", 2, &undo);
    click (*undoButton);
    EXPECT_TRUE (runUntil ([&] { return turns.undos == 1; }));
    // Only the second click sent an outcome.
    const auto sent = outcomesOnceThere (1);
    // Every call sent so far has reached the store, a first outcome included had there been one.
    ASSERT_TRUE (JsonRpcClient::waitForCallsInFlight (30000));
    ASSERT_EQ (outcomes().size(), 1) << outcomes().joinIntoString ("\n");
    // Label -1 is the opposite of the 1 sent when actions are kept.
    EXPECT_TRUE (sent[0].startsWith ("undone -1 ")) << sent[0];

    // A tempo change is taken back only by the Undo Auto of auto-applied parameters.
    undo.beginNewTransaction (agentParametersUndoName);
    appState.getProjectState().getTree().setProperty ("probe", 3, &undo);
    click (*undoButton);
    // Still 1: the Undo of an action card does not reach a step that changed parameters.
    EXPECT_EQ (turns.undos, 1);

    panel->setAgencyMode (3, false);
    // A suggested tempo without actions is applied at once in auto mode, which gives a card whose
    // first button is "Undo Auto".
    reply (R"({"request_id": "", "reply_text": "Faster.", "suggested_bpm": 120})", {});
    click (*lastCard(), 0);
    // This button does accept a step named agentParametersUndoName, the one opened above.
    EXPECT_TRUE (runUntil ([&] { return turns.undos == 2; }));
    EXPECT_EQ (labels (*lastCard()), juce::StringArray ({ "Undo Auto" }));
}

TEST_F (AgentTurnTest, AReplyForAThreadNotShownIsOnlyStoredThere)
{
    connect (true);
    send ("hello");
    const auto running = pendingId();
    // Counted with the live card already there, so the number must not change to the end of the
    // test.
    const int cards = panel->getChatCards().size();
    auto& project = appState.getProjectState();
    const auto other = project.getAgentChat().createAgentThread ("Other", "orvane_local", AgentApprovalMode::Auto);
    // Makes the panel's own thread the active one again, so that the new one is in the project but
    // not on screen.
    project.getAgentChat().setActiveAgentThreadId (panel->getActiveThreadId());

    // Auto mode makes this strict: a reply taken for the shown thread would apply its actions at
    // once.
    panel->setAgencyMode (3, false);
    // Slips the other thread's id in before the status field, the one place in the reply where
    // "status" occurs.
    auto json = juce::String (twoActions).replace ("\"status\"", "\"thread_id\": \"" + other + "\", \"status\"");
    reply (json, "elsewhere");
    EXPECT_EQ (panel->getChatCards().size(), cards);
    EXPECT_TRUE (turns.applied.isEmpty());
    EXPECT_EQ (project.getAgentChat().getAgentMessages (other).size(), 1u);
    // The busy state hangs on the request id, and "elsewhere" is not the running one.
    EXPECT_TRUE (panel->isAgentTurnBusy()) << "another turn's reply leaves the running one alone";

    // The running turn's own reply still finds its live card, so it is shown there, ends the busy
    // state and is stored in the thread it names.
    auto* live = panel->getChatCards().findLiveAgentCard (running);
    // Asserted, because the pointer is used below to see that this card was finished.
    ASSERT_NE (live, nullptr);
    // The same JSON as before except for the request id, so that alone explains the different
    // outcome.
    reply (json, running);
    EXPECT_FALSE (panel->isAgentTurnBusy());
    EXPECT_EQ (panel->getAskButton().getButtonText(), "Ask Agent");
    EXPECT_EQ (panel->getChatCards().size(), cards);
    EXPECT_FALSE (live->isStreamingTurn());
    // This time the actions are applied, because the reply has a live card on screen.
    EXPECT_EQ (turns.applied.size(), 1);
    // One message from each of the two replies.
    EXPECT_EQ (project.getAgentChat().getAgentMessages (other).size(), 2u);
}

TEST_F (AgentTurnTest, AStemRefineReplyProposesTheStemOncePerPress)
{
    connect (true);
    PromptPanel::StemRefineContext context;
    context.stemName = "Neural Bass";
    context.role = "bass";
    context.startBar = 5;
    // Eight bars from bar 5 end at 5 + 8 - 1 = 12, which the card shows as "Bars 5-12".
    context.barCount = 8;
    juce::StringArray handed;
    // The callbacks put all they are given into one text. They write to a local list, so they may
    // not run after this test has ended.
    panel->onRefineStemInPlace = [&handed] (const PromptPanel::StemRefineContext& c, const juce::String& prompt,
                                            const juce::String& mode) { handed.add ("replace " + c.stemName + " " + prompt + " " + mode); };
    panel->onNewStem = [&handed] (const PromptPanel::StemRefineContext& c, const juce::String& prompt,
                                  const juce::String& mode) { handed.add ("new " + c.stemName + " " + prompt + " " + mode); };

    // Sends a turn of its own, without the composer. The marker at the start of the message tells
    // such a request from a chat message.
    panel->requestStemRefine (context);
    ASSERT_EQ (turns.requests.size(), 1u);
    EXPECT_TRUE (turns.requests[0].message.startsWith ("[STEM REFINE REQUEST]"));

    // The prompt and the mode stand on two lines of the reply text. The reply also carries an
    // action, to show that it is not carried out.
    reply (R"({"request_id": "RID", "provider_name": "Local", "reply_text": "STEM_PROMPT: round bass\nSTEM_MODE: drums_bass_only",
               "daw_actions": [{"tool_name": "set_bpm", "params": {"bpm": 99}}]})", turns.requests[0].requestId);
    auto* card = lastCard();
    EXPECT_EQ (card->getHeaderText(), "Local [Stem Proposal]");
    // The card shows a sentence built from the context and the mode, not the raw STEM lines.
    EXPECT_EQ (card->getBodyText(), "Proposed stem for Neural Bass (Bars 5-12, mode: drums_bass_only).");
    EXPECT_EQ (labels (*card), juce::StringArray ({ "Replace Stem", "New Stem Track", "Edit Prompt" }));
    EXPECT_TRUE (turns.applied.isEmpty()) << "a stem proposal applies no actions";

    // "Replace Stem" is pressed twice and "New Stem Track" once, yet two calls are expected: a
    // second press of the same button hands over nothing, while the other button still works.
    click (*card, 0);
    click (*card, 0);
    click (*card, 1);
    EXPECT_TRUE (runUntil ([&] { return handed.size() >= 2; }));
    // Comparing the whole list also catches a third call.
    EXPECT_EQ (handed, juce::StringArray ("replace Neural Bass round bass drums_bass_only",
                                          "new Neural Bass round bass drums_bass_only"));
}

TEST_F (AgentTurnTest, ClearingTheConversationAbandonsTheTurnAndShowsTheStarter)
{
    connect (true);
    send ("hello");
    const auto running = pendingId();
    auto* card = lastCard();
    // Remembered because abandoning, unlike a stop, must not write a cancelled note into the card.
    const auto bodyBefore = card->getBodyText();
    panel->abandonAgentTurn();
    // The backend is still told to cancel, even though the card does not change.
    EXPECT_EQ (turns.cancelled, juce::StringArray (running));
    EXPECT_EQ (card->getBodyText(), bodyBefore) << "abandoning leaves the card alone";

    send ("again");
    panel->clearAgentConversation();
    // One from abandoning the first turn and one from clearing while the second was running.
    EXPECT_EQ (turns.cancelled.size(), 2);
    ASSERT_EQ (panel->getChatCards().size(), 1);
    // Role 3 is the starter card.
    EXPECT_EQ (panel->getChatCards().get (0)->getRole(), 3);
    // The stored messages are gone too, so a rebuild would not bring the conversation back.
    EXPECT_TRUE (appState.getProjectState().getAgentChat().getAgentMessages (panel->getActiveThreadId()).empty());
    EXPECT_EQ (panel->getRefineBasePrompt(), "");
    EXPECT_EQ (panel->getAskButton().getButtonText(), "Ask Agent");
}

// An applied card comes back counting what applied of it, through the project and the threads
// file; a card stored before the count was kept shows all of its actions.
TEST_F (AgentTurnTest, ARestoredAppliedCardCountsWhatApplied)
{
    auto& project = appState.getProjectState();
    const auto thread = panel->getActiveThreadId();
    // Makes an agent message whose actions have already been applied. A count of -1 stands for a
    // message stored without one.
    const auto applied = [] (int actions, int appliedCount)
    {
        Project::AgentChatMessage m;
        m.role = "agent";
        m.title = "Orvane Agent";
        m.body = "muted";
        AgentAction mute;
        mute.toolName = "set_track_mute";
        mute.params = util::parseJson (R"({"track": 1, "muted": true})");
        // The same action repeated, as only the number matters here.
        m.dawActions.assign ((size_t) actions, mute);
        m.actionsApplied = true;
        m.actionsAppliedCount = appliedCount;
        return m;
    };
    // Two of three applied, so the label must say 2 and not the number of actions.
    project.getAgentChat().appendAgentMessage (thread, applied (3, 2));
    project.getAgentChat().appendAgentMessage (thread, applied (3, -1));

    // Run once for each way back, so the project and the threads file are held to the same labels.
    const auto check = [&] (const char* road)
    {
        SCOPED_TRACE (road);
        panel->rebuildThreadCards (thread);
        ASSERT_EQ (panel->getChatCards().size(), 2);
        EXPECT_EQ (labels (*panel->getChatCards().get (0)), juce::StringArray ({ "Applied (2)", "Undo" }));
        EXPECT_EQ (labels (*panel->getChatCards().get (1)), juce::StringArray ({ "Applied (3)", "Undo" }));
    };
    check ("the project");

    // Taken while the messages are still there; after the clearing only this text holds them.
    const auto json = panel->getThreadsFile().toJson();
    // Empties the thread first, so that the cards checked next can only come from the loaded text.
    project.getAgentChat().clearAgentThread (thread);
    ASSERT_TRUE (panel->getThreadsFile().load (json, true));
    check ("the threads file");
}

TEST_F (AgentTurnTest, AStoredThreadComesBackWithCardsWhoseButtonsWorkAgain)
{
    auto& project = appState.getProjectState();
    const auto thread = panel->getActiveThreadId();
    // Builds an agent message with that many mute actions and the given cards. Both kinds end up
    // as buttons on a single chat card.
    const auto agent = [] (const juce::String& title, int actions, std::vector<AgentActionCard> cards)
    {
        Project::AgentChatMessage m;
        m.role = "agent";
        m.title = title;
        m.body = "body of " + title;
        m.actionCards = std::move (cards);

        AgentAction mute;
        mute.toolName = "set_track_mute";
        mute.params = util::parseJson (R"({"track": 1, "muted": true})");
        m.dawActions.assign ((size_t) actions, mute);

        return m;
    };
    // The label is left empty, so the button texts expected below have to be made from the type
    // and the tempo.
    const auto card = [] (const char* type, int bpm, const juce::String& prompt = {})
    {
        AgentActionCard c;
        c.actionType = type;
        c.label = {};
        c.bpm = bpm;
        c.prompt = prompt;
        return c;
    };

    Project::AgentChatMessage user;
    user.role = "user";
    user.body = "hi";
    Project::AgentChatMessage note;
    note.role = "system";
    note.body = "a note";
    // The order fixes the card indices used below: user 0, note 1, "one" 2, "three" 3, "tempo" 4,
    // "too fast" 5, the untitled one 6 and "tempo card" 7.
    project.getAgentChat().appendAgentMessage (thread, user);
    project.getAgentChat().appendAgentMessage (thread, note);
    project.getAgentChat().appendAgentMessage (thread, agent ("one", 1, {}));
    project.getAgentChat().appendAgentMessage (thread, agent ("three", 3, { card ("generate", 0, "a prompt") }));
    project.getAgentChat().appendAgentMessage (thread, agent ("tempo", 0, { card ("set_bpm", 128) }));
    // 300 bpm is out of range, so this card must come back without a button.
    project.getAgentChat().appendAgentMessage (thread, agent ("too fast", 0, { card ("set_bpm", 300) }));
    project.getAgentChat().appendAgentMessage (thread, agent ("", 0, { card ("generate", 95, "gen") }));
    project.getAgentChat().appendAgentMessage (thread, agent ("tempo card", 0, { card ("generate", 0, "slow jam"), card ("set_bpm", 72) }));

    // The labels expected in one mode for the agent cards at 2 to 6. The last card is looked at on
    // its own further down.
    struct Expect
    {
        int mode;
        juce::StringArray one, three, tempo, tooFast, untitled;
    };
    // Ask mode comes second on purpose for what follows: the clicks after the loop work on the
    // cards it leaves.
    const Expect modes[] = {
        { 2, { "Apply 1 DAW Action", "Undo" }, { "Apply 3 DAW Actions", "Undo", "Generate This" }, { "Set 128 BPM" }, {},
          { "Generate This", "Edit Prompt", "Set 95 BPM" } },
        { 1, { "Confirm & Apply (1)" }, { "Confirm & Apply (3)", "Confirm & Generate" }, { "Set 128 BPM" }, {},
          { "Confirm & Generate", "Edit Prompt", "Set 95 BPM" } },
    };

    for (const auto& e : modes)
    {
        SCOPED_TRACE (e.mode);
        panel->setAgencyMode (e.mode, false);
        // Buttons are made for the mode in force at the time, so the cards are rebuilt after the
        // mode is set.
        panel->rebuildThreadCards (thread);
        // One card per stored message and no starter, since the thread is not empty.
        ASSERT_EQ (panel->getChatCards().size(), 8);
        EXPECT_EQ (panel->getChatCards().get (0)->getRole(), 0);
        EXPECT_EQ (panel->getChatCards().get (1)->getHeaderText(), "Orvane");
        EXPECT_EQ (labels (*panel->getChatCards().get (2)), e.one);
        EXPECT_EQ (labels (*panel->getChatCards().get (3)), e.three);
        EXPECT_EQ (labels (*panel->getChatCards().get (4)), e.tempo);
        EXPECT_EQ (labels (*panel->getChatCards().get (5)), e.tooFast);
        // A message stored without a title gets this name instead.
        EXPECT_EQ (panel->getChatCards().get (6)->getHeaderText(), "Orvane Agent");
        EXPECT_EQ (labels (*panel->getChatCards().get (6)), e.untitled);
    }

    // Confirmed, a restored card turns applied; its tempo button sets the stored tempo.
    auto* three = panel->getChatCards().get (3);
    // Applies the three stored actions, which shows that they came back with their content and not
    // just as a label.
    click (*three, 0);
    click (*panel->getChatCards().get (4), 0);
    // Two clicks on two cards, so both results are waited for before either is compared.
    EXPECT_TRUE (runUntil ([&] { return ! turns.applied.isEmpty() && ! turns.tempos.isEmpty(); }));
    EXPECT_EQ (turns.applied, juce::StringArray ("3 Orvane Agent DAW Actions"));
    // Changed in place like a card from a live reply, without another rebuild.
    EXPECT_EQ (labels (*three), juce::StringArray ({ "Applied (3)", "Undo", "Confirm & Generate" }));
    EXPECT_EQ (turns.tempos, juce::StringArray ("128 "));
    // Each of the two clicks sent an outcome to the backend.
    EXPECT_EQ (outcomesOnceThere (2).size(), 2);

    // Without a tempo of its own, the generate button takes the stored tempo card's.
    auto* tempoCard = panel->getChatCards().get (7);
    // Two stored cards make one row of buttons, and the tempo of the second gives the last button
    // its text.
    EXPECT_EQ (labels (*tempoCard), juce::StringArray ({ "Confirm & Generate", "Edit Prompt", "Set 72 BPM" }));
    // Presses generate, not the tempo button, yet 72 must be sent: its own card holds a bpm of 0,
    // so the other card's is used.
    click (*tempoCard, 0);
    EXPECT_TRUE (runUntil ([&] { return turns.tempos.size() == 2; }));
    EXPECT_EQ (turns.tempos, juce::StringArray ({ "128 ", "72 " }));
    // Eight messages were stored at the start, and the generation adds the ninth.
    EXPECT_EQ (project.getAgentChat().getAgentMessages (thread).size(), 9u) << "rebuilding wrote nothing back; the generation added its card";

    // A thread without messages shows the starter card.
    project.getAgentChat().clearAgentThread (thread);
    // The clearing touched the stored messages; the chat is brought in line by this rebuild.
    panel->rebuildThreadCards (thread);
    ASSERT_EQ (panel->getChatCards().size(), 1);
    EXPECT_EQ (panel->getChatCards().get (0)->getRole(), 3);
}
