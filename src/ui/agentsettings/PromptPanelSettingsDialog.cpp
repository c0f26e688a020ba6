/*
 * Opens the agent settings dialog, passes its user actions on and feeds it the answers. Actions
 * leave through callbacks on the content's link and reach the panel's listeners or its own request
 * methods; replies come back through the handle methods, which cache the JSON and show it if the
 * dialog is open. settingsDialog is an owning raw pointer that is null while no dialog is open, so
 * it is cleared before the window is deleted. The cache outlives the dialog, which lets a newly
 * built one start from the last known data.
 */
#include "ui/prompt/PromptPanel.h"

#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/window/OwnerWindow.h"
#include "ui/window/ToolWindowPlacement.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// The prompt panel's side of the agent settings dialog: opening it with everything wired, the
// reply caches it replays, and its deletion.

juce::String PromptPanel::agentSettingsProjectId() const
{
    // A POSIX path has no backslash, so the id is the file's name without its extension.
    return juce::File::isAbsolutePath (appState.currentFile) ? juce::File (appState.currentFile).getFileNameWithoutExtension()
                                                             : juce::String();
}

// Null while no dialog is open, and also from the moment a closing window is forgotten, even
// though the object lives on until its queued deletion. Don't hold the pointer across a return to
// the message loop, since closing the dialog ends the content's life.
AgentSettingsContent* PromptPanel::openSettingsContent() const
{
    return settingsDialog != nullptr ? &settingsDialog->getContent() : nullptr;
}

// Builds and wires a dialog only if none exists; a call while one is open replays the cache, asks
// for fresh data and raises the same window. With showFirstTab false, no tab is chosen here.
void PromptPanel::openAgentSettings (bool showFirstTab)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (settingsDialog == nullptr)
    {
        settingsDialog = new AgentSettingsDialogWindow();
        auto& link = settingsDialog->getContent().getLink();
        link.rpcClient = &rpcClient;

        juce::Component::SafePointer<PromptPanel> safeThis (this);
        settingsDialog->onClose = [safeThis]
        {
            // If either is null there is nothing left to release: the panel has gone, or the
            // window was already taken by an earlier close.
            if (safeThis == nullptr || safeThis->settingsDialog == nullptr)
                return;

            // The window is inside its own close handling: forget it now, delete it later.
            std::shared_ptr<AgentSettingsDialogWindow> doomed (safeThis->settingsDialog);
            safeThis->settingsDialog = nullptr;
            // callAsync stores its callback in a std::function, which needs copyable captures, so
            // the window travels in a shared_ptr; a unique_ptr capture would not compile.
            juce::MessageManager::callAsync ([doomed]() mutable { doomed.reset(); });
        };

        // The link callbacks capture this without the guard used in onClose, so the panel must
        // still exist whenever the content calls one.
        link.onSettingsUpdate = [this] (const juce::String& json)
        {
            // Listeners get an empty JSON object instead of an empty string.
            const auto text = json.isEmpty() ? juce::String ("{}") : json;
            listeners.call ([&text] (Listener& l) { l.agentSettingsUpdateRequested (text); });
        };
        link.onUsageReset = [this] (const juce::String& hostId)
        { listeners.call ([&hostId] (Listener& l) { l.agentUsageResetRequested (hostId); }); };
        link.onMemoryFeedback = [this] (const juce::String& json)
        { listeners.call ([&json] (Listener& l) { l.agentMemoryFeedbackSent (json); }); };
        link.onRefreshAll = [this] { refreshAgentSettingsData(); };
        link.onProviderProbe = [this] (const juce::String& id)
        { listeners.call ([&id] (Listener& l) { l.providerProbeRequested (id); }); };
        // Goes through requestProviderLogin and not straight to the listeners, so that clicks in
        // the dialog meet the sign-in throttle.
        link.onProviderLogin = [this] (const juce::String& id, const juce::String& method)
        { requestProviderLogin (id, method); };
        link.onProviderKeySet = [this] (const juce::String& id, const juce::String& key)
        { listeners.call ([&] (Listener& l) { l.providerKeySetRequested (id, key); }); };
        link.onProviderKeyDelete = [this] (const juce::String& id)
        { listeners.call ([&id] (Listener& l) { l.providerKeyDeleteRequested (id); }); };
        link.onRegistryRequest = [this] { listeners.call ([] (Listener& l) { l.registryRequested(); }); };
        link.onModelStatusRequest = [this] { refreshAgentSettingsModelStatus(); };
        updates.wireUpdateCallbacks (settingsDialog->getContent());
    }

    auto& content = settingsDialog->getContent();

    if (showFirstTab)
        content.showProvidersTab();

    // Pairs each cached reply with the content method that shows it. A new reply kind needs a row
    // here as well as its handler, or a reopened dialog won't show it until the next reply
    // arrives.
    const auto& cache = cachedSettingsReplies;
    const std::pair<const juce::String*, void (AgentSettingsContent::*) (const juce::String&)> replays[] = {
        { &cache.settings, &AgentSettingsContent::onAgentSettingsSnapshot },
        { &cache.usage, &AgentSettingsContent::onAgentSettingsUsage },
        { &cache.memories, &AgentSettingsContent::onAgentSettingsMemories },
        { &cache.registry, &AgentSettingsContent::onAgentSettingsRegistry },
        { &cache.probe, &AgentSettingsContent::onAgentSettingsProbeResult },
        { &cache.login, &AgentSettingsContent::onAgentSettingsLoginResult },
        { &cache.modelStatus, &AgentSettingsContent::onAgentSettingsRsiStatus },
    };

    // An empty string means there is nothing to replay. Probe and login results matter most here,
    // because the refresh below doesn't ask for them again.
    for (const auto& [text, method] : replays)
        if (text->isNotEmpty())
            (content.*method) (*text);

    // Fresh settings, usage, memories, registry and model status.
    refreshAgentSettingsData();
    content.startNeuralStemsProbe();

    // Only a hidden window is placed, so calling this with the dialog already on screen doesn't
    // move it from where the user put it.
    if (! settingsDialog->isVisible())
    {
        // Placed as every tool window is: centred over the window it was opened from.
        centreToolWindow (*settingsDialog, 680, 560, this);
        UI::setOwnerWindow (*settingsDialog, *this);
    }

    settingsDialog->setVisible (true);
    settingsDialog->toFront (true);
}

// The highlight has to come after openAgentSettings, which creates the content if needed and
// switches it to the providers tab.
void PromptPanel::openProviderSetup()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    openAgentSettings (true);

    if (settingsDialog != nullptr)
        settingsDialog->getContent().highlightProvidersSection();
}

// Sends out requests only; the answers arrive separately through the handle methods, or through
// the RPC callback for the model status. It works without an open dialog too, and then just renews
// the cache.
void PromptPanel::refreshAgentSettingsData()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Empty when the current file isn't an absolute path, and the memory request is still sent
    // with that empty id. Only the last extension is dropped: "/music/Demo.v2.txt" gives
    // "Demo.v2".
    const auto projectId = agentSettingsProjectId();
    listeners.call ([] (Listener& l) { l.agentSettingsRequested(); });
    listeners.call ([] (Listener& l) { l.agentUsageRequested(); });
    listeners.call ([&projectId] (Listener& l) { l.agentMemoryRequested (projectId); });
    listeners.call ([] (Listener& l) { l.registryRequested(); });
    refreshAgentSettingsModelStatus();
}

// Unlike the other requests, this one calls rpcClient directly and handles the reply in its own
// callback, so no listener takes part.
void PromptPanel::refreshAgentSettingsModelStatus()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<PromptPanel> safeThis (this);
    rpcClient.getModelStatus ({},
                              [safeThis] (const JsonRpcResponse& response)
                              {
                                  // The panel may be deleted before the response arrives. A failed
                                  // response or a result that isn't an object is dropped, which
                                  // leaves the last good status in the cache and on screen.
                                  if (safeThis == nullptr || ! response.ok || response.result.getDynamicObject() == nullptr)
                                      return;

                                  const auto text = util::toJson (response.result, true);
                                  safeThis->cachedSettingsReplies.modelStatus = text;

                                  if (safeThis->settingsDialog != nullptr)
                                      safeThis->settingsDialog->getContent().onAgentSettingsRsiStatus (text);
                              });
}

// The message is lost if no dialog is open; it isn't cached or replayed later.
void PromptPanel::showAgentSettingsStatus (const juce::String& text, bool isError)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (settingsDialog != nullptr)
        settingsDialog->getContent().showStatusMessage (text, isError);
}

// Deletes the dialog before returning, where onClose defers it. It must therefore not be called
// from within the dialog's own callbacks, which would go on running in a destroyed object. Without
// a dialog it does nothing.
void PromptPanel::closeAgentSettings()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The window is destroyed when doomed leaves scope, after settingsDialog is cleared, so code
    // run by its destructor already finds no dialog.
    std::unique_ptr<AgentSettingsDialogWindow> doomed (settingsDialog);
    settingsDialog = nullptr;
}

//==============================================================================
// Each reply replaces the cached one and, while the dialog is open, goes to it too.

namespace
{
using ReplyMethod = void (AgentSettingsContent::*) (const juce::String&);

// An empty reply also overwrites the cached one: an open dialog still receives it, but the next
// opening skips it in the replay.
void keepAndForward (juce::String& cached, const juce::String& json, AgentSettingsDialogWindow* dialog, ReplyMethod method)
{
    cached = json;

    if (dialog != nullptr)
        (dialog->getContent().*method) (json);
}
} // namespace

void PromptPanel::handleAgentSettings (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cachedSettingsReplies.settings, json, settingsDialog, &AgentSettingsContent::onAgentSettingsSnapshot);
}

void PromptPanel::handleAgentUsage (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cachedSettingsReplies.usage, json, settingsDialog, &AgentSettingsContent::onAgentSettingsUsage);
}

void PromptPanel::handleAgentMemories (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cachedSettingsReplies.memories, json, settingsDialog, &AgentSettingsContent::onAgentSettingsMemories);
}

void PromptPanel::handleProviderRegistry (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cachedSettingsReplies.registry, json, settingsDialog, &AgentSettingsContent::onAgentSettingsRegistry);
}

void PromptPanel::handleProviderProbeResult (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cachedSettingsReplies.probe, json, settingsDialog, &AgentSettingsContent::onAgentSettingsProbeResult);
}

// Besides caching and forwarding the reply, reports it in the panel's own status, so the result is
// visible with the dialog closed.
void PromptPanel::handleProviderLoginResult (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The three-second throttle on Sign In holds whatever the backend answers and when.
    keepAndForward (cachedSettingsReplies.login, json, settingsDialog, &AgentSettingsContent::onAgentSettingsLoginResult);

    const auto reply = util::parseJson (json);
    const auto provider = reply.getProperty ("provider_id", {}).toString();
    const auto status = reply.getProperty ("status", {}).toString();
    auto text = reply.getProperty ("message", {}).toString();

    // Falls back from message to status to a fixed text. A reply with only status "ok" shows "ok",
    // and an empty object shows "no answer" under "Sign In: provider".
    if (text.isEmpty())
        text = status.isNotEmpty() ? status : juce::String ("no answer");

    setStatus ("Sign In: " + (provider.isNotEmpty() ? provider : juce::String ("provider")), text);
}

// Returns true if the request went to the listeners, false if it was throttled.
bool PromptPanel::requestProviderLogin (const juce::String& providerId, const juce::String& methodId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    constexpr juce::int64 signInIntervalMs = 3000;
    // Only the throttle uses this normalised key, so "OpenAI " and "openai" share one timer;
    // listeners receive the id as given.
    const auto key = providerId.trim().toLowerCase();
    const auto now = juce::Time::currentTimeMillis();

    // A refused click doesn't restart the interval. After a sign-in sent at 10000 ms, a click at
    // 12999 is refused and one at 13000 goes through.
    if (const auto last = lastSignInMs.find (key); last != lastSignInMs.end() && now - last->second < signInIntervalMs)
    {
        const juce::String waiting ("Sign In was sent moments ago; try again in a few seconds");
        setStatus ("Sign In: " + providerId, waiting);

        // The page's row waits for an answer to its click; this one is the answer.
        if (settingsDialog != nullptr)
        {
            // Has the fields of a backend reply but skips the cache, so a later replay shows the
            // last real result and not this one. The juce::var below takes over the object's
            // reference-counted ownership.
            auto* answer = new juce::DynamicObject();
            answer->setProperty ("provider_id", providerId);
            answer->setProperty ("status", "waiting");
            answer->setProperty ("message", waiting);
            settingsDialog->getContent().onAgentSettingsLoginResult (util::toJson (juce::var (answer), false));
        }

        return false;
    }

    lastSignInMs[key] = now;
    // Set before the listeners run, so that a result delivered during the call isn't overwritten
    // by "Signing in...".
    setStatus ("Sign In: " + providerId, "Signing in...");
    listeners.call ([&] (Listener& l) { l.providerLoginRequested (providerId, methodId); });
    return true;
}
