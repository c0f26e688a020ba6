#pragma once

#include "backend/JsonRpcClient.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

/** The settings dialog's road to and from the backend, shared by every tab and card of the dialog.

    Outbound: the callbacks below, set by whoever opens the dialog, each turning one user action
    into one backend message. Inbound: the backend's replies, handed in as JSON text per kind and
    passed, parsed, to every handler registered for that kind in the order they were added; a reply
    that is not a JSON object reaches nobody. Message thread only. */
class AgentSettingsLink
{
public:
    enum class Reply
    {
        settings,
        usage,
        memories,
        registry,
        probe,
        login,
        rsiStatus
    };

    static constexpr const char* offlineText = "Backend offline - not sent";

    AgentSettingsLink() = default;

    //==============================================================================
    // Outbound, each empty until the opener sets it.
    std::function<void (const juce::String& json)> onSettingsUpdate;
    std::function<void (const juce::String& hostId)> onUsageReset;
    std::function<void (const juce::String& json)> onMemoryFeedback;
    std::function<void()> onRefreshAll;
    std::function<void (const juce::String& providerId)> onProviderProbe;
    std::function<void (const juce::String& providerId, const juce::String& methodId)> onProviderLogin;
    std::function<void (const juce::String& providerId, const juce::String& apiKey)> onProviderKeySet;
    std::function<void (const juce::String& providerId)> onProviderKeyDelete;
    std::function<void()> onRegistryRequest;
    std::function<void()> onModelStatusRequest;

    /** The prompt panel's JSON-RPC client; null until the opener sets it. Not owned. */
    AgentBridgeClient* rpcClient = nullptr;

    /** Where the dialog shows a status text (the providers tab's status line); set by the content. */
    std::function<void (const juce::String& text, bool isError)> onStatusMessage;

    /** True while the client is set, switched on (the backend is connected) and has an endpoint. */
    bool hasRoute() const;

    /** Sends {action: value} as one-line JSON through onSettingsUpdate. Without a route or a
        callback it shows the offline error instead and returns false, so no confirmation follows. */
    bool sendSettingsUpdate (const juce::String& action, const juce::var& value);
    /** The same guard for a memory feedback object and a usage reset. */
    bool sendMemoryFeedback (const juce::var& feedback);
    bool sendUsageReset (const juce::String& hostId);

    void showStatus (const juce::String& text, bool isError) const;

    //==============================================================================
    // Inbound
    using ReplyHandler = std::function<void (const juce::var& reply)>;

    /** Handlers live as long as the link; register them from components the link outlives. */
    void addReplyHandler (Reply kind, ReplyHandler handler);
    /** Parses the text and hands an object to the kind's handlers; false when it was dropped. */
    bool deliver (Reply kind, const juce::String& jsonText) const;

    /** One-line JSON as every settings message is written. */
    static juce::String toSingleLineJson (const juce::var& value);
    /** {key: value} with the one key. */
    static juce::var singleKeyObject (const juce::String& key, const juce::var& value);

private:
    bool routeOrReport (bool callbackSet) const;

    std::array<std::vector<ReplyHandler>, 7> handlers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentSettingsLink)
};
