#pragma once

/*  Where the prompt panel's agent turn stands.

    What it owns: the running turn's request id and whether it still runs (the send button reads
    "Stop" while it does), the last turn sent with the provider chosen for it, the last 16
    cancelled ids, whose late events and replies are dropped, and the suggested prompt the next
    message refines. The turn's cards belong to the chat.

    Threads: the message thread only.
*/

#include <juce_core/juce_core.h>

class AgentTurnState
{
public:
    AgentTurnState() = default;

    /** A turn sent to the backend runs; its card's Sign In goes to the provider chosen for it. */
    void send (const juce::String& requestId, const juce::String& providerId);
    /** A turn not sent from the composer runs (a stem refine, or one the backend started itself). */
    void adopt (const juce::String& requestId);
    /** The running turn ended. */
    void finish();
    /** The turn's stream is done; its reply still follows, and until then a new message may be sent. */
    void streamEnded() noexcept { running = false; }

    bool isBusy() const noexcept { return running; }
    /** A running turn a cancel can end. */
    bool canCancel() const noexcept { return running && requestId.isNotEmpty(); }
    const juce::String& getRequestId() const noexcept { return requestId; }
    /** The provider a reply's Sign In goes to: the one chosen for the turn, unless that was the
        local planner, which needs none; then the one the reply names. */
    juce::String signInProviderFor (const juce::String& replyRequestId, const juce::String& replyProviderId) const;

    bool isCancelled (const juce::String& requestId) const;
    /** Keeps the last 16 cancelled ids. */
    void rememberCancelled (const juce::String& requestId);

    /** The suggested prompt the next message refines; empty for a plain chat turn. */
    const juce::String& getRefineBase() const noexcept { return refineBase; }
    void setRefineBase (const juce::String& prompt) { refineBase = prompt; }

private:
    juce::String requestId;
    bool running = false;
    juce::String sentRequestId, sentProviderId;
    juce::StringArray cancelledRequestIds;
    juce::String refineBase;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentTurnState)
};
