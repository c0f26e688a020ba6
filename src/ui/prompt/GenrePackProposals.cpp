/*
 * Keeps a list pairing each proposal card with the proposal it shows, and turns the card's buttons
 * into backend requests. Showing a proposal finds or adds its card, then stores the data and
 * installs the handlers. A decision, from a button or a public method, goes through
 * decideProposal, which sends the request, updates the card and reports that it was sent. The
 * reply arrives later and reaches only the status line. Callbacks hold weak references, because
 * this object or a card may be gone by then.
 */
#include "ui/prompt/GenrePackProposals.h"

#include "ui/prompt/ChatMessageCard.h"
#include "util/ThreadChecks.h"

namespace
{
struct Decision
{
    // The request name, which decideProposal also uses to look the row up.
    const char* method;
    const char* status;
    const char* verb;
    // Ends in a space because the genre id is appended: "Promoted " with "trap" reads "Promoted
    // trap".
    const char* done;
};
// The order is fixed: rows 0, 1 and 2 are addressed by index from the card's primary, secondary
// and tertiary actions and from the approve, reject and rollback methods.
const Decision decisions[] = {
    { "rsi/approve_proposal", "approved", "Promote", "Promoted " },
    { "rsi/reject_proposal", "rejected", "Reject", "Rejected proposal for " },
    { "rsi/rollback_pack", "rolled_back", "Rollback", "Rolled back " },
};
} // namespace

PromptPanel::GenrePackProposals::GenrePackProposals (Links l) : links (std::move (l))
{
}

std::pair<juce::String, juce::String> PromptPanel::GenrePackProposals::describeProposalDecision (const juce::String& verb,
                                                                             const juce::String& doneText,
                                                                             const JsonRpcResponse& response)
{
    // A result that says it failed is a failure too, whatever the transport said.
    const auto* result = response.result.getDynamicObject();
    // Only an "ok" that is present and false counts as a refusal; a result without that key is a
    // success.
    const bool refused = result != nullptr && result->hasProperty ("ok") && ! (bool) result->getProperty ("ok");

    if (response.ok && ! refused)
        return { "GenrePack", doneText };

    // The reason comes from whichever side failed. A delivered reply of {ok: false, message:
    // "locked"} with the verb "Promote" gives "Promote failed: locked"; a failed call uses its
    // error message.
    auto reason = response.ok ? response.result.getProperty ("message", {}).toString().trim()
                              : response.errorMessage.trim();

    if (reason.isEmpty())
        reason = "no reply from backend";

    return { "Error", verb + " failed: " + reason };
}

PromptPanel::ChatMessageCard* PromptPanel::GenrePackProposals::findProposalCard (const juce::String& proposalId) const
{
    // Proposals without an id never match one another, so each gets a card of its own.
    if (proposalId.isEmpty())
        return nullptr;

    // Searches from the newest entry back. An entry whose card has been deleted holds a null
    // pointer and is passed over.
    for (auto it = proposalCards.rbegin(); it != proposalCards.rend(); ++it)
        if (it->first != nullptr && it->second.proposalId == proposalId)
            return it->first.getComponent();

    return nullptr;
}

void PromptPanel::GenrePackProposals::showGenrePackProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* card = findProposalCard (proposal.proposalId);

    if (card == nullptr)
    {
        card = &links.addCard();
        // The entry must exist before setProposalOnCard runs, since that method updates only cards
        // already in the list.
        proposalCards.emplace_back (card, proposal);
    }

    setProposalOnCard (*card, proposal);
    links.layoutCards (true);
}

void PromptPanel::GenrePackProposals::setProposalOnCard (ChatMessageCard& card, const GenrePackProposal& proposal)
{
    for (auto& entry : proposalCards)
        if (entry.first == &card)
            entry.second = proposal;

    // The card shows the title, evidence, changes and the review buttons the status allows.
    card.setGenrePackProposal (proposal);

    juce::WeakReference<GenrePackProposals> safeThis (this);
    juce::Component::SafePointer<ChatMessageCard> safeCard (&card);
    // Builds the handler for one row of the decision table. Handlers are installed again on every
    // update, so a click sends the proposal as last shown, status included.
    const auto decide = [safeThis, safeCard, proposal] (int which)
    {
        return [safeThis, safeCard, proposal, which]
        {
            if (auto* self = safeThis.get())
                self->decideProposal (proposal, decisions[which].method, decisions[which].status, safeCard.getComponent());
        };
    };
    card.onPrimaryAction = decide (0);
    card.onSecondaryAction = decide (1);
    card.onTertiaryAction = decide (2);
}

void PromptPanel::GenrePackProposals::approveProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    decideProposal (proposal, decisions[0].method, decisions[0].status, findProposalCard (proposal.proposalId));
}

void PromptPanel::GenrePackProposals::rejectProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    decideProposal (proposal, decisions[1].method, decisions[1].status, findProposalCard (proposal.proposalId));
}

void PromptPanel::GenrePackProposals::rollbackProposal (const GenrePackProposal& proposal)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    decideProposal (proposal, decisions[2].method, decisions[2].status, findProposalCard (proposal.proposalId));
}

void PromptPanel::GenrePackProposals::decideProposal (const GenrePackProposal& proposal, const juce::String& method,
                                  const juce::String& newStatus, ChatMessageCard* card)
{
    const Decision* decision = &decisions[0];

    for (const auto& d : decisions)
        if (method == d.method)
            decision = &d;

    auto copy = proposal;
    juce::WeakReference<GenrePackProposals> safeThis (this);
    // Approving and rolling back change the installed packs; rejecting does not.
    const bool reloadsPacks = method != "rsi/reject_proposal";
    const juce::String verb (decision->verb), done (decision->done + proposal.genreId);

    const auto onReply = [safeThis, verb, done, reloadsPacks] (const JsonRpcResponse& response)
    {
        auto* self = safeThis.get();

        if (self == nullptr)
            return;

        const auto [title, detail] = describeProposalDecision (verb, done, response);
        // The title doubles as the success flag, so packs are reported as changed only after a
        // decision that went through.
        self->links.showDecision (title, detail, title == "GenrePack" && reloadsPacks);
    };

    if (method == "rsi/approve_proposal")
        links.rpc.approveProposal (proposal.proposalId, onReply);
    else if (method == "rsi/reject_proposal")
        links.rpc.rejectProposal (proposal.proposalId, "Rejected in Agent Rail", onReply);
    else
        links.rpc.rollbackGenrePack (proposal.genreId, proposal.baseVersion, onReply);

    // The card shows the decision at once; the reply only writes the status line.
    copy.status = newStatus;

    // The card is null when the proposal has none in the chat; the request and the notice below
    // still go out.
    if (card != nullptr)
    {
        setProposalOnCard (*card, copy);
        links.layoutCards (false);
    }

    links.resolved (method, proposal.proposalId, proposal.genreId);
}

void PromptPanel::GenrePackProposals::listRsiProposals (const juce::String& genre, const juce::String& status)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    links.rpc.listProposals (genre, status,
                             [weak = juce::WeakReference<GenrePackProposals> (this)] (const JsonRpcResponse& response)
                             {
                                 auto* self = weak.get();

                                 if (self == nullptr || ! response.ok)
                                     return;

                                 // A proposal already on a card is refreshed in place, so listing
                                 // twice adds no duplicates for proposals with ids. A failed reply
                                 // or one without the array shows nothing.
                                 if (const auto* proposals = response.result["proposals"].getArray())
                                     for (const auto& item : *proposals)
                                         self->showGenrePackProposal (GenrePackProposal::fromVar (item));
                             });
}
