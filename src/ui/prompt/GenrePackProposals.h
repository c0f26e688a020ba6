#pragma once

/*  Genre-pack proposals in the agent chat: the user approves and promotes, rejects or rolls back
    each one.

    What it owns: which chat card shows which proposal (the cards themselves belong to the chat),
    and the decisions' requests to the backend.

    Threads: the message thread only; a decision's reply comes back there and is dropped once this
    is gone.
*/

#include "backend/GenrePackProposal.h"
#include "backend/JsonRpcClient.h"
#include "ui/prompt/PromptPanel.h"

#include <functional>
#include <utility>
#include <vector>

class PromptPanel::GenrePackProposals
{
public:
    /** What the proposals reach of the panel. */
    struct Links
    {
        AgentBridgeClient& rpc;
        /** A new proposal card at the end of the chat, which owns it. */
        std::function<ChatMessageCard&()> addCard;
        /** The chat's cards laid out again, scrolled to the bottom or not. */
        std::function<void (bool scrollToBottom)> layoutCards;
        /** A decision's reply for the status line; `packsChanged` when the installed packs did. */
        std::function<void (const juce::String& title, const juce::String& detail, bool packsChanged)> showDecision;
        /** A decision was sent (its method, the proposal and its genre). */
        std::function<void (const juce::String&, const juce::String&, const juce::String&)> resolved;
    };

    explicit GenrePackProposals (Links links);

    /** A proposal card with Approve & Promote, Reject and Rollback; a proposal already shown is updated in place. */
    void showGenrePackProposal (const GenrePackProposal& proposal);
    /** Asks the backend for the proposals of a genre (all when empty) in a status, and shows each. */
    void listRsiProposals (const juce::String& genreId, const juce::String& status);
    ChatMessageCard* findProposalCard (const juce::String& proposalId) const;
    void approveProposal (const GenrePackProposal& proposal);
    void rejectProposal (const GenrePackProposal& proposal);
    /** A proposal card's third action: rolls an applied genre pack back. */
    void rollbackProposal (const GenrePackProposal& proposal);
    /** The status line after a decision's reply: ("GenrePack", what was done), or ("Error", verb +
        " failed: " + the reason), also when the backend failed without saying why. */
    static std::pair<juce::String, juce::String> describeProposalDecision (const juce::String& verb,
                                                                           const juce::String& doneText,
                                                                           const JsonRpcResponse& response);

private:
    void setProposalOnCard (ChatMessageCard& card, const GenrePackProposal& proposal);
    void decideProposal (const GenrePackProposal& proposal, const juce::String& method, const juce::String& newStatus,
                         ChatMessageCard* card);

    Links links;
    std::vector<std::pair<juce::Component::SafePointer<ChatMessageCard>, GenrePackProposal>> proposalCards;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GenrePackProposals)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenrePackProposals)
};
