/*
 * Follows the running turn by its id, and apart from it remembers the last turn sent, so that a
 * reply arriving after finish() can still be matched to the provider chosen for it. Cancelled ids
 * wait in a list ordered from oldest to newest.
 */
#include "ui/prompt/AgentTurnState.h"

#include "util/ThreadChecks.h"

namespace
{
constexpr int cancelledTurnsKept = 16;
} // namespace

void AgentTurnState::send (const juce::String& id, const juce::String& providerId)
{
    requestId = id;
    sentRequestId = id;
    sentProviderId = providerId;
    running = true;
}

void AgentTurnState::adopt (const juce::String& id)
{
    requestId = id;
    running = true;
}

void AgentTurnState::finish()
{
    running = false;
    requestId.clear();
}

juce::String AgentTurnState::signInProviderFor (const juce::String& replyRequestId, const juce::String& replyProviderId) const
{
    const bool chosenNeedsSignIn = replyRequestId.isNotEmpty() && replyRequestId == sentRequestId
                                   && sentProviderId.isNotEmpty() && ! sentProviderId.equalsIgnoreCase ("orvane_local");
    return chosenNeedsSignIn ? sentProviderId : replyProviderId;
}

bool AgentTurnState::isCancelled (const juce::String& id) const
{
    return id.isNotEmpty() && cancelledRequestIds.contains (id);
}

void AgentTurnState::rememberCancelled (const juce::String& id)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (id.isEmpty())
        return;

    // Removing the id first moves a repeated one to the newest end, so it takes one place and is
    // dropped last.
    cancelledRequestIds.removeString (id);
    cancelledRequestIds.add (id);

    while (cancelledRequestIds.size() > cancelledTurnsKept)
        cancelledRequestIds.remove (0);
}
