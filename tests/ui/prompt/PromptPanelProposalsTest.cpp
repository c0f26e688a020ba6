/*
 * Checks how the answer to a proposal decision turns into a title and a detail text, first from a
 * table of replies and then on a live card. The second test clicks the card's first button with
 * the network off and waits for the card's status to change. A listener notes what the panel
 * reports about the decision. One click therefore has to produce an approved card and an error in
 * the status line together.
 */
#include "ui/prompt/PromptPanelTestSupport.h"

#include "backend/JsonRpcClient.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/GenrePackProposals.h"

using testsupport::PromptPanelTest;

TEST (PromptPanelProposalDecision, AFailedReplyIsAnErrorEvenWithoutAReason)
{
    struct Case
    {
        const char* label;
        bool ok;
        const char* result;
        const char* error;
        const char* title;
        const char* detail;
    };
    // Two flags decide a row: the transport's ok and an "ok" inside the result. A result without
    // its own "ok" counts as success, as in the second row. An empty reason falls back to the
    // fixed "no reply from backend" text.
    const Case cases[] = {
        { "promoted", true, R"({"ok": true})", "", "GenrePack", "Promoted lofi" },
        { "a result without a verdict", true, R"({"genre_id": "lofi"})", "", "GenrePack", "Promoted lofi" },
        { "transport error", false, "null", "boom", "Error", "Promote failed: boom" },
        { "error without text", false, "null", "", "Error", "Promote failed: no reply from backend" },
        { "refused with a reason", true, R"({"ok": false, "message": "No proposal p1"})", "", "Error",
          "Promote failed: No proposal p1" },
        { "refused without a reason", true, R"({"ok": false})", "", "Error", "Promote failed: no reply from backend" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        JsonRpcResponse response;
        response.ok = c.ok;
        response.result = juce::JSON::parse (c.result);
        response.errorMessage = c.error;
        const auto [title, detail] = PromptPanel::GenrePackProposals::describeProposalDecision ("Promote", "Promoted lofi", response);
        EXPECT_EQ (title, c.title);
        EXPECT_EQ (detail, c.detail);
    }
}

namespace
{
struct ResolvedRecorder : PromptPanel::Listener
{
    void generateRequested (const juce::String&) override {}
    void cancelRequested() override {}
    void analyzeFileRequested (const juce::File&) override {}
    void analyzeUrlRequested (const juce::String&) override {}
    // Method and id are joined into one string, so a single comparison checks both values as well
    // as how often and in what order decisions were reported.
    void genrePackProposalResolved (const juce::String& method, const juce::String& id, const juce::String&) override
    {
        resolved.add (method + " " + id);
    }

    juce::StringArray resolved;
};
} // namespace

TEST_F (PromptPanelTest, AProposalCardShowsTheDecisionAtOnceAndKeepsOnlyRollbackAfterIt)
{
    // Set before the click, since the error status checked at the end depends on the call failing.
    panel->getRpcClient().networkEnabled = false;
    ResolvedRecorder resolved;
    panel->addListener (&resolved);

    GenrePackProposal proposal;
    proposal.proposalId = "p1";
    proposal.genreId = "lofi";
    proposal.summary = "Warmer keys";
    panel->getProposals().showGenrePackProposal (proposal);
    panel->getProposals().showGenrePackProposal (proposal);

    auto* card = panel->getProposals().findProposalCard ("p1");
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (panel->getChatCards().getLast(), card);
    EXPECT_EQ (panel->getChatCards().get (panel->getChatCards().size() - 2)->getRole(), 3) << "the same id updates one card";

    auto buttons = card->getActionButtons();
    ASSERT_EQ (buttons.size(), 3);
    EXPECT_TRUE (buttons[0]->isEnabled());
    click (*buttons[0]);
    // The decision is awaited here, not read straight after the click.
    EXPECT_TRUE (testsupport::runUntil ([&] { return card->getProposal().status == "approved"; }));

    EXPECT_EQ (card->getProposal().status, "approved");
    EXPECT_EQ (card->getBodyText(), "0 signals | Status: approved\nWarmer keys");
    EXPECT_EQ (card->getHeaderText(), "GenrePack Proposal: lofi");
    // Fetched again so the checks use the buttons the card has after the decision.
    buttons = card->getActionButtons();
    EXPECT_FALSE (buttons[0]->isEnabled());
    EXPECT_FALSE (buttons[1]->isEnabled());
    EXPECT_TRUE (buttons[2]->isEnabled());
    EXPECT_EQ (resolved.resolved, juce::StringArray ("rsi/approve_proposal p1"));
    EXPECT_EQ (panel->getStatusText(), "Status: Error") << "the call could not go out, and says so";

    // The recorder is local to this test and dies before the fixture's panel, which would
    // otherwise keep a dangling listener.
    panel->removeListener (&resolved);
}
