/*
 * Shows genre-pack proposals as chat cards and carries the user's decision to the backend.
 * showGenrePackProposal reuses or adds a card, and setProposalOnCard fills it and binds its three
 * buttons. Those buttons, like approveProposal, rejectProposal and rollbackProposal, end in
 * decideProposal, which sends the call, marks the card and tells the listeners. The proposalCards
 * list pairs a card with the proposal it last showed, so a proposal that comes again updates its
 * card instead of adding a second one.
 */
#include "ui/prompt/PromptPanel.h"

#include "ui/prompt/ChatMessageCard.h"
#include "util/ThreadChecks.h"

// Genre-pack proposals in the chat: the user approves and promotes, rejects or rolls back each one.

namespace
{
// One row per choice. The method is both the name given to the listeners and the key by which
// decideProposal finds the row; verb goes into the failure text, and done takes the genre id at
// its end, hence the trailing spaces.
struct Decision
{
    const char* method;
    const char* status;
    const char* verb;
    const char* done;
};
// The order matters: rows 0, 1 and 2 are used by index for the primary, secondary and tertiary
// buttons and by the approve, reject and rollback methods.
const Decision decisions[] = {
    { "rsi/approve_proposal", "approved", "Promote", "Promoted " },
    { "rsi/reject_proposal", "rejected", "Reject", "Rejected proposal for " },
    { "rsi/rollback_pack", "rolled_back", "Rollback", "Rolled back " },
};
} // namespace

// Returns the status title and detail. The title "GenrePack" also serves as the success mark that
// decideProposal tests, so the two must change together. For example, a reply that arrived but
// holds ok = false and message "version gone" gives, for the verb "Promote", "Error" and "Promote
// failed: version gone".
std::pair<juce::String, juce::String> PromptPanel::describeProposalDecision (const juce::String& verb,
                                                                             const juce::String& doneText,
                                                                             const JsonRpcResponse& response)
{
    // A result that says it failed is a failure too, whatever the transport said.
    const auto* result = response.result.getDynamicObject();
    // Only an explicit false ok counts as a refusal. A result that is no object, or has no ok
    // property, leaves the verdict to response.ok.
    const bool refused = result != nullptr && result->hasProperty ("ok") && ! (bool) result->getProperty ("ok");

    if (response.ok && ! refused)
        return { "GenrePack", doneText };

    // When the call itself went through, the reason lies in the result; otherwise it is the error
    // message of the response.
    auto reason = response.ok ? response.result.getProperty ("message", {}).toString().trim()
                              : response.errorMessage.trim();

    if (reason.isEmpty())
        reason = "no reply from backend";

    return { "Error", verb + " failed: " + reason };
}

PromptPanel::ChatMessageCard* PromptPanel::findProposalCard (const juce::String& proposalId) const
{
    // Proposals without an id must not match one another, so each of them gets a card of its own.
    if (proposalId.isEmpty())
        return nullptr;

    // Goes from the newest card back and skips entries whose card has been deleted, since their
    // pointers have become null.
    for (auto it = proposalCards.rbegin(); it != proposalCards.rend(); ++it)
        if (it->first != nullptr && it->second.proposalId == proposalId)
            return it->first.getComponent();

    return nullptr;
}

void PromptPanel::showGenrePackProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* card = findProposalCard (proposal.proposalId);

    // The pair is stored before setProposalOnCard runs, so the loop there finds the new entry as
    // it would an old one.
    if (card == nullptr)
    {
        card = chatCards.add (new ChatMessageCard (4, {}, {}, {}, {}, {}, {}));
        juce::Component::SafePointer<PromptPanel> safeThis (this);
        card->onLayoutChanged = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->layoutChatCards (false, nullptr);
        };
        chatContent.addAndMakeVisible (card);
        proposalCards.emplace_back (card, proposal);
    }

    setProposalOnCard (*card, proposal);
    layoutChatCards (true, nullptr);
}

void PromptPanel::setProposalOnCard (ChatMessageCard& card, const GenrePackProposal& proposal)
{
    // The stored proposal follows the card, so it holds the latest status and not the one the card
    // began with.
    for (auto& entry : proposalCards)
        if (entry.first == &card)
            entry.second = proposal;

    // The card shows the title, evidence, changes and the review buttons the status allows.
    card.setGenrePackProposal (proposal);

    juce::Component::SafePointer<PromptPanel> safeThis (this);
    juce::Component::SafePointer<ChatMessageCard> safeCard (&card);
    // Each handler takes its own copy of the proposal, so the buttons must be bound again whenever
    // the proposal changes. The card pointer turns null if the card goes first, and decideProposal
    // accepts a null card.
    const auto decide = [safeThis, safeCard, proposal] (int which)
    {
        return [safeThis, safeCard, proposal, which]
        {
            if (safeThis != nullptr)
                safeThis->decideProposal (proposal, decisions[which].method, decisions[which].status, safeCard.getComponent());
        };
    };
    card.onPrimaryAction = decide (0);
    card.onSecondaryAction = decide (1);
    card.onTertiaryAction = decide (2);
}

void PromptPanel::approveProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    decideProposal (proposal, decisions[0].method, decisions[0].status, findProposalCard (proposal.proposalId));
}

void PromptPanel::rejectProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    decideProposal (proposal, decisions[1].method, decisions[1].status, findProposalCard (proposal.proposalId));
}

void PromptPanel::rollbackProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    decideProposal (proposal, decisions[2].method, decisions[2].status, findProposalCard (proposal.proposalId));
}

void PromptPanel::decideProposal (const GenrePackProposal& proposal, const juce::String& method,
                                  const juce::String& newStatus, ChatMessageCard* card)
{
    const Decision* decision = &decisions[0];

    for (const auto& d : decisions)
        if (method == d.method)
            decision = &d;

    auto copy = proposal;
    juce::Component::SafePointer<PromptPanel> safeThis (this);
    // A rejection leaves the installed packs as they were, so only approval and rollback lead to
    // onGenrePacksChanged, and then only after a successful reply.
    const bool reloadsPacks = method != "rsi/reject_proposal";
    const juce::String verb (decision->verb), done (decision->done + proposal.genreId);

    // The reply can come after the panel has gone. The handler holds just a weak pointer and its
    // own copies of the texts, and does nothing once the pointer is null.
    const auto onReply = [safeThis, verb, done, reloadsPacks] (const JsonRpcResponse& response)
    {
        if (safeThis == nullptr)
            return;

        const auto [title, detail] = describeProposalDecision (verb, done, response);
        safeThis->setStatus (title, detail);

        if (title == "GenrePack" && reloadsPacks && safeThis->onGenrePacksChanged)
            safeThis->onGenrePacksChanged();
    };

    // Approval and rejection name the proposal by its id, while a rollback names the genre and the
    // version the proposal was based on.
    if (method == "rsi/approve_proposal")
        rpcClient.approveProposal (proposal.proposalId, onReply);
    else if (method == "rsi/reject_proposal")
        rpcClient.rejectProposal (proposal.proposalId, "Rejected in Agent Rail", onReply);
    else
        rpcClient.rollbackGenrePack (proposal.genreId, proposal.baseVersion, onReply);

    // The card shows the decision at once; the reply only writes the status line.
    copy.status = newStatus;

    // Without a card the decision is still sent and the listeners are still told; only the redraw
    // is left out.
    if (card != nullptr)
    {
        setProposalOnCard (*card, copy);
        layoutChatCards (false, nullptr);
    }

    const auto id = proposal.proposalId, genre = proposal.genreId;
    listeners.call ([&] (Listener& l) { l.genrePackProposalResolved (method, id, genre); });
}
