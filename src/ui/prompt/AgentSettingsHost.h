#pragma once

/*  The prompt panel's side of the agent settings dialog.

    What it owns: the one dialog while it is open (opened with everything wired, deleted on close),
    the backend's last reply of each kind, replayed into a dialog that opens later, and the time of
    each provider's last Sign In, which holds a second click back for three seconds.

    Threads: the message thread only; a model status reply comes back there and is dropped once
    this is gone.
*/

#include "backend/JsonRpcClient.h"
#include "ui/prompt/PromptPanel.h"

#include <functional>
#include <map>

class PromptPanel::AgentSettingsHost
{
public:
    /** What the host reaches of the panel. */
    struct Links
    {
        AppState& appState;
        AgentBridgeClient& rpc;
        juce::ListenerList<Listener>& listeners;
        UpdateChecks& updates;
        /** The component the dialog is centred over and owned by. */
        juce::Component& owner;
        /** The chat's status line. */
        std::function<void (const juce::String& status, const juce::String& detail)> setStatus;
    };

    /** The backend's replies for the agent settings, kept as received for the settings dialog. */
    struct Replies
    {
        juce::String settings, usage, memories, registry, probe, login, modelStatus;
    };

    explicit AgentSettingsHost (Links links);
    ~AgentSettingsHost();

    /** Opens the one dialog (or brings the open one back), replays the cached replies into it and
        asks the backend for fresh ones. */
    void open (bool showFirstTab);
    /** The dialog on its providers page with the neural-stems section in view. */
    void openProviderSetup();
    /** Deletes the dialog; replies arriving later are only cached. */
    void close();
    AgentSettingsDialogWindow* getDialog() const noexcept { return dialog; }
    /** The open dialog's content, or null. */
    AgentSettingsContent* getOpenContent() const;

    void refreshData();
    void refreshModelStatus();
    /** A status text in the open dialog; nothing while none is open. */
    void showStatus (const juce::String& text, bool isError);

    void handleSettings (const juce::String& json);
    void handleUsage (const juce::String& json);
    void handleMemories (const juce::String& json);
    void handleRegistry (const juce::String& json);
    void handleProbeResult (const juce::String& json);
    void handleLoginResult (const juce::String& json);
    const Replies& getCachedReplies() const noexcept { return cached; }

    /** Every Sign In, from a chat card or the settings' providers page: one per provider every
        three seconds, and the chat's status says what happened. False when it was held back. */
    bool requestProviderLogin (const juce::String& providerId, const juce::String& methodId);
    /** The clock the Sign In interval is measured on; a test may hold it still or step it. */
    std::function<juce::int64()> clockMs = [] { return juce::Time::currentTimeMillis(); };

    /** The open project's id for the agent: its file name without the extension, or empty. */
    juce::String getProjectId() const;

private:
    Links links;
    Replies cached;
    AgentSettingsDialogWindow* dialog = nullptr; // owned; deleted by close
    // By provider key, trimmed and lower-case. A reply does not reset it: a backend that answers at
    // once must not let a second click through.
    std::map<juce::String, juce::int64> lastSignInMs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AgentSettingsHost)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentSettingsHost)
};
