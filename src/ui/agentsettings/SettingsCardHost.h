#pragma once

#include "agent/AgentSettingsLink.h"
#include "backend/JsonRpcClient.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

/** What the cards of the providers page and the other tabs need of the dialog around them, shared by
    every page of one dialog. The pages read it at each use, so a client set after they were built is seen. */
struct SettingsCardHost
{
    /** The providers page's status line. */
    std::function<void (const juce::String& text, juce::Colour colour)> setStatusText;
    /** The dialog's senders: "/agent/settings/update", "/agent/memory/feedback", "/agent/usage/reset". */
    std::function<void (const juce::String& json)> onSettingsUpdate;
    std::function<void (const juce::String& json)> onMemoryFeedback;
    std::function<void (const juce::String& hostId)> onUsageReset;
    /** Asks again for the settings, usage, memories, registry and model status. */
    std::function<void()> onRefreshAll;
    /** The prompt panel's own "rsi/model_status" call. */
    std::function<void()> onModelStatusRequest;
    /** True while the providers page pins the neural-stems section in view. */
    std::function<bool()> isHighlightActive;
    /** Scrolls the providers page so that the neural-stems section shows. */
    std::function<void()> revealNeuralStemsSection;
    /** Whether the opener set the settings sender; without it the page's updates go nowhere. */
    std::function<bool()> updateSenderSet;

    /** The JSON-RPC client, or where to find it when the dialog's opener sets it later. */
    JsonRpcClient* rpcClient = nullptr;
    std::function<JsonRpcClient*()> clientSource;

    JsonRpcClient* client() const { return clientSource != nullptr ? clientSource() : rpcClient; }

    void showStatus (const juce::String& text, juce::Colour colour) const
    {
        if (setStatusText != nullptr)
            setStatusText (text, colour);
    }

    /** True when a settings update can leave now: the sender is set and the backend link is up. */
    bool canSendUpdates() const
    {
        const bool senderSet = updateSenderSet != nullptr ? updateSenderSet() : onSettingsUpdate != nullptr;
        auto* c = client();
        return senderSet && onSettingsUpdate != nullptr && c != nullptr && c->networkEnabled;
    }
};

using SettingsCardHostPtr = std::shared_ptr<SettingsCardHost>;

/** Shown instead of a confirmation when an update could not leave. */
inline const char* const settingsNotSentText = AgentSettingsLink::offlineText;
