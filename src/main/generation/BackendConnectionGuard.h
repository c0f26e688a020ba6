#pragma once

/*  The backend link as generation sees it.

    What it is for: knows whether the link is up, starts a reconnect (at most once a second) when an
    action needs the backend and it is not there, and passes a link change on once, however many
    roads it came by.
    What it must never do: wait for the link, or tell the same change twice.
    Thread: the message thread; the repaint after a change is posted and dropped once this is gone.
*/

#include "state/AppState.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

class OSCBridge;

class BackendConnectionGuard
{
public:
    /** What the guard needs of the window. Every operation has an empty default. */
    class Host
    {
    public:
        virtual ~Host() = default;

        virtual void repaintRequested() {}
        /** Replaces the bridge by a new one and starts its connection; the owner then calls setBridge. */
        virtual void reconnectBackend() {}
        /** Why no server is to be expected until the user acts (what is missing, or the command
            to start it by hand); empty while one is starting or restarting. */
        virtual juce::String backendNotComing() { return {}; }
        /** The link came up (with a bridge), or went down. */
        virtual void backendLinkUp() {}
        virtual void backendLinkDown() {}
    };

    /** onLinkUp runs after the host heard that the link came up with a bridge. */
    BackendConnectionGuard (AppState& appState, std::function<juce::int64()> now,
                            std::function<void (const juce::String&)> setStatus, std::function<void()> onLinkUp,
                            Host& host);

    void setBridge (OSCBridge* newBridge) noexcept { bridge = newBridge; }
    /** The AppState listener that heard a link change from the bridge itself and so is not told again. */
    void setConnectionNoticeSender (AppState::Listener* listener) noexcept { connectionNoticeSender = listener; }

    /** True when the link is up; otherwise starts a reconnect (at most once a second), shows the
        action as waiting and returns false. */
    bool ensureBackendConnected (const juce::String& actionName);
    void backendConnectionChanged (bool connected);
    bool isBackendConnected() const noexcept { return backendConnected; }

private:
    AppState& appState;
    std::function<juce::int64()> now;
    std::function<void (const juce::String&)> setStatus;
    std::function<void()> onLinkUp;
    Host& host;
    OSCBridge* bridge = nullptr;
    AppState::Listener* connectionNoticeSender = nullptr;
    bool backendConnected = false;
    bool inConnectionChange = false;
    juce::int64 lastReconnectAttemptMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BackendConnectionGuard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackendConnectionGuard)
};
