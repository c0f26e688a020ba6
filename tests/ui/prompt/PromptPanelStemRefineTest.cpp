/*
 * Follows a request to refine one stem through the panel, offline and online. Offline the panel
 * answers with a drafted reply and sends no request; once connected it sends a chat turn, which a
 * listener keeps for inspection. The context of each online turn is stored under its request id,
 * and the last two tests check when an entry leaves that table: on a cancel, or when the table has
 * grown past its limit.
 */
#include "PromptPanelTestSupport.h"

#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/StemDirectives.h"

namespace
{
/** Keeps the whole request of every chat turn the panel asks for. */
struct RequestKeeper : PromptPanel::Listener
{
    void generateRequested (const juce::String&) override {}
    void cancelRequested() override {}
    void analyzeFileRequested (const juce::File&) override {}
    void analyzeUrlRequested (const juce::String&) override {}
    // Copied, so a test can still read the request after the panel's call has returned.
    void agentChatRequested (const AgentChatRequest& r) override { requests.push_back (r); }
    void agentCancelRequested (const juce::String& id) override { cancelled.add (id); }
    std::vector<AgentChatRequest> requests;
    juce::StringArray cancelled;
};

class PromptPanelStemRefineTest : public testsupport::PromptPanelTest
{
protected:
    void SetUp() override
    {
        PromptPanelTest::SetUp();
        panel->addListener (&keeper);
    }

    // Puts the panel on the online road; a test that skips this gets the offline draft.
    void connect() { appState.sendBackendConnectionChanged (true, nullptr); }

    // A context with gaps left on purpose: no bar count and no conditioning mode. The panel has to
    // fill them, which the offline test sees as 16 bars and "prompt_only".
    PromptPanel::StemRefineContext lead() const
    {
        PromptPanel::StemRefineContext c;
        c.role = "lead";
        c.startBar = 9;
        c.barCount = 0;
        c.key = "C";
        c.scale = "minor";
        c.bpm = 90;
        c.genre = "trap";
        return c;
    }

    RequestKeeper keeper;
};
} // namespace

TEST_F (PromptPanelStemRefineTest, OfflineTheDraftCarriesTheDirectives)
{
    const auto cardsBefore = panel->getChatCards().size();
    panel->requestStemRefine (lead());

    EXPECT_TRUE (keeper.requests.empty());
    ASSERT_TRUE (panel->getStemRefines().isPending());
    EXPECT_EQ (panel->getStemRefines().getPending().barCount, 16);
    EXPECT_EQ (panel->getStemRefines().getPending().conditioningMode, "prompt_only");

    // The user's card, then the drafted reply on the normal reply road.
    ASSERT_GE (panel->getChatCards().size(), cardsBefore + 2);
    bool sawUser = false, sawDraft = false;
    // Looks through the cards added since the request without fixing their places. The range in
    // the texts comes from the filled bar count: start 9 plus 16 bars ends at 9 + 16 - 1 = 24.
    for (int i = cardsBefore; i < panel->getChatCards().size(); ++i)
    {
        const auto body = panel->getChatCards().get (i)->getBodyText();
        sawUser = sawUser || body.startsWith ("Refine Neural lead (Bars 9-24): Brainstorm a musical stem fitting this arrangement");
        sawDraft = sawDraft || body.contains ("Prepared a targeted stem draft for Neural lead (Bars 9-24).");
    }
    EXPECT_TRUE (sawUser);
    EXPECT_TRUE (sawDraft);

    AgentChatRequest request;
    request.requestId = "r";
    const auto draft = PromptPanel::draftOfflineStemReply (request, panel->getStemRefines().getPending());
    EXPECT_EQ (draft.providerName, "Orvane Local (Offline)");
    EXPECT_EQ (draft.suggestedPrompt, "Expressive lead stem in C minor at 90 BPM, fitting trap arrangement");
    // The draft has to be readable by the parser used for replies, so the prompt is sent through
    // the text and back and compared with the suggested one.
    const auto d = parseStemDirectives (draft.replyText, true);
    EXPECT_EQ (d.prompt, draft.suggestedPrompt);
    EXPECT_EQ (d.mode, "prompt_only");
}

TEST_F (PromptPanelStemRefineTest, OnlineTheTurnGoesOutInRefineMode)
{
    connect();
    panel->getComposerEditor().setText ("  brighter, more staccato  ", juce::dontSendNotification);
    auto c = lead();
    // A label as a user would read it; the message must carry the id "drums_bass_only" in its
    // place.
    c.conditioningMode = "Drums + Bass";
    c.barCount = 8;
    panel->requestStemRefine (c);

    ASSERT_EQ (keeper.requests.size(), 1u);
    const auto r = keeper.requests[0];
    EXPECT_EQ (r.mode, "refine");
    EXPECT_TRUE (r.message.startsWith ("[STEM REFINE REQUEST]"));
    EXPECT_TRUE (r.message.contains ("Producer Direction: brighter, more staccato"));
    EXPECT_TRUE (r.message.contains ("Current Conditioning Mode: drums_bass_only"));
    EXPECT_EQ (r.bars, 8);
    EXPECT_EQ (r.bpm, 90);
    // Eight bars of four beats are 32 beats, which at 90 BPM last about 21.33 seconds.
    EXPECT_DOUBLE_EQ (r.durationSeconds, 8 * 4 * 60.0 / 90);
    EXPECT_TRUE (r.explicitDuration);
    EXPECT_TRUE (r.stream);
    // The typed text has moved into the request as its direction, trimmed, so the composer is left
    // empty.
    EXPECT_TRUE (panel->getComposerText().isEmpty());
    ASSERT_NE (panel->getStemRefines().find (r.requestId), nullptr);
    EXPECT_EQ (panel->getStemRefines().find (r.requestId)->direction, "brighter, more staccato");

    // The last card stands for the running turn and is tied to it by the request id.
    auto* live = panel->getChatCards().getLast();
    EXPECT_EQ (live->getRequestId(), r.requestId);
    EXPECT_EQ (live->getBodyText(), "Brainstorming Neural lead with Orvane Local...");

    // A second request cancels the running turn first, and its context goes with it.
    panel->requestStemRefine (lead());
    EXPECT_EQ (keeper.cancelled, juce::StringArray ({ r.requestId }));
    EXPECT_EQ (panel->getStemRefines().find (r.requestId), nullptr);
    ASSERT_EQ (keeper.requests.size(), 2u);
}

TEST_F (PromptPanelStemRefineTest, TheContextTableIsEmptiedOnlyPastThirtyTwo)
{
    connect();
    // Each turn has streamed to its end, so the next request does not cancel it (a cancel takes
    // its context out of the table).
    const auto requestAndFinishStreaming = [this]
    {
        panel->requestStemRefine (lead());
        AgentStreamEvent done;
        // Read after the request was made, so that it names the new turn and not the one before.
        done.requestId = panel->getPendingRequestId();
        done.kind = "text";
        done.delta = "...";
        done.done = true;
        panel->handleAgentStreamEvent (done);
    };

    for (int i = 0; i < 33; ++i)
        requestAndFinishStreaming();

    ASSERT_EQ (keeper.requests.size(), 33u);
    // The 33rd found 32 and kept them all.
    for (const auto& r : keeper.requests)
        EXPECT_NE (panel->getStemRefines().find (r.requestId), nullptr);

    // The 34th request finds 33 entries, which is past the limit. The table is emptied before the
    // new context goes in, so the first id is gone while the newest can still be found.
    requestAndFinishStreaming();
    EXPECT_EQ (panel->getStemRefines().find (keeper.requests.front().requestId), nullptr);
    EXPECT_NE (panel->getStemRefines().find (keeper.requests.back().requestId), nullptr);
}
