/*
 * Connects one settings dialog to the backend. Requests leave through the panel's listeners, or
 * directly over RPC for the model status; replies come back through the handle methods, which
 * cache them and pass them to an open dialog. Opening replays that cache and then requests fresh
 * data, so known values show before new answers arrive. The dialog pointer is the state these
 * paths share, and null means closed.
 */
#include "ui/prompt/AgentSettingsHost.h"

#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/window/OwnerWindow.h"
#include "ui/window/ToolWindowPlacement.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

PromptPanel::AgentSettingsHost::AgentSettingsHost (Links linksToUse) : links (std::move (linksToUse)) {}

PromptPanel::AgentSettingsHost::~AgentSettingsHost()
{
    close();
}

// An empty or relative path gives an empty id; "/music/Song.ext" gives "Song". The test comes
// first because juce::File expects an absolute path.
juce::String PromptPanel::AgentSettingsHost::getProjectId() const
{
    // A POSIX path has no backslash, so the id is the file's name without its extension.
    return juce::File::isAbsolutePath (links.appState.currentFile) ? juce::File (links.appState.currentFile).getFileNameWithoutExtension()
                                                             : juce::String();
}

AgentSettingsContent* PromptPanel::AgentSettingsHost::getOpenContent() const
{
    return dialog != nullptr ? &dialog->getContent() : nullptr;
}

void PromptPanel::AgentSettingsHost::open (bool showFirstTab)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Callbacks are wired only when the window is created; a dialog that is already open keeps its
    // wiring and skips to the replay.
    if (dialog == nullptr)
    {
        dialog = new AgentSettingsDialogWindow();
        auto& link = dialog->getContent().getLink();
        link.rpcClient = &links.rpc;

        // The close callback belongs to the window, not to this host, so it holds a weak reference
        // that turns null if the host goes first.
        juce::WeakReference<AgentSettingsHost> safeThis (this);
        dialog->onClose = [safeThis]
        {
            // A null dialog means the window was already given up, so a repeated close cannot
            // delete it twice.
            if (safeThis == nullptr || safeThis->dialog == nullptr)
                return;

            // The window is inside its own close handling: forget it now, delete it later.
            std::shared_ptr<AgentSettingsDialogWindow> doomed (safeThis->dialog);
            // Cleared before the delayed deletion, so a reply arriving in between is only cached
            // and a new open() builds a new window.
            safeThis->dialog = nullptr;
            // callAsync takes a std::function, whose captures must be copyable; that is why the
            // window is held by a shared_ptr and not a unique_ptr.
            juce::MessageManager::callAsync ([doomed]() mutable { doomed.reset(); });
        };

        link.onSettingsUpdate = [this] (const juce::String& json)
        {
            // Listeners get an empty JSON object in place of empty text.
            const auto text = json.isEmpty() ? juce::String ("{}") : json;
            links.listeners.call ([&text] (Listener& l) { l.agentSettingsUpdateRequested (text); });
        };
        link.onUsageReset = [this] (const juce::String& hostId)
        { links.listeners.call ([&hostId] (Listener& l) { l.agentUsageResetRequested (hostId); }); };
        link.onMemoryFeedback = [this] (const juce::String& json)
        { links.listeners.call ([&json] (Listener& l) { l.agentMemoryFeedbackSent (json); }); };
        link.onRefreshAll = [this] { refreshData(); };
        link.onProviderProbe = [this] (const juce::String& id)
        { links.listeners.call ([&id] (Listener& l) { l.providerProbeRequested (id); }); };
        link.onProviderLogin = [this] (const juce::String& id, const juce::String& method)
        { requestProviderLogin (id, method); };
        link.onProviderKeySet = [this] (const juce::String& id, const juce::String& key)
        { links.listeners.call ([&] (Listener& l) { l.providerKeySetRequested (id, key); }); };
        link.onProviderKeyDelete = [this] (const juce::String& id)
        { links.listeners.call ([&id] (Listener& l) { l.providerKeyDeleteRequested (id); }); };
        link.onRegistryRequest = [this] { links.listeners.call ([] (Listener& l) { l.registryRequested(); }); };
        link.onModelStatusRequest = [this] { refreshModelStatus(); };
        links.updates.wireUpdateCallbacks (dialog->getContent());
    }

    auto& content = dialog->getContent();

    if (showFirstTab)
        content.showProvidersTab();

    const auto& cache = cached;
    // Pairs each cached text with the content method that takes it, in replay order. A new kind of
    // reply needs a row here to show in a dialog opened after it arrived. Empty texts are skipped,
    // so a kind not yet answered is not fed to its method.
    const std::pair<const juce::String*, void (AgentSettingsContent::*) (const juce::String&)> replays[] = {
        { &cache.settings, &AgentSettingsContent::onAgentSettingsSnapshot },
        { &cache.usage, &AgentSettingsContent::onAgentSettingsUsage },
        { &cache.memories, &AgentSettingsContent::onAgentSettingsMemories },
        { &cache.registry, &AgentSettingsContent::onAgentSettingsRegistry },
        { &cache.probe, &AgentSettingsContent::onAgentSettingsProbeResult },
        { &cache.login, &AgentSettingsContent::onAgentSettingsLoginResult },
        { &cache.modelStatus, &AgentSettingsContent::onAgentSettingsRsiStatus },
    };

    for (const auto& [text, method] : replays)
        if (text->isNotEmpty())
            (content.*method) (*text);

    // Fresh settings, usage, memories, registry and model status.
    refreshData();
    content.startNeuralStemsProbe();

    // Only a hidden window is placed, so calling open() again brings a visible one forward where
    // the user left it.
    if (! dialog->isVisible())
    {
        // Placed as every tool window is: centred over the window it was opened from.
        centreToolWindow (*dialog, 680, 560, &links.owner);
        UI::setOwnerWindow (*dialog, links.owner);
    }

    dialog->setVisible (true);
    dialog->toFront (true);
}

void PromptPanel::AgentSettingsHost::openProviderSetup()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // This must come first: it creates the content if needed and shows the providers tab before
    // the section is highlighted.
    open (true);

    if (dialog != nullptr)
        dialog->getContent().highlightProvidersSection();
}

// Only sends requests and waits for nothing. Four go to the listeners, with replies delivered
// later through the handle methods; the model status takes its own RPC route.
void PromptPanel::AgentSettingsHost::refreshData()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Taken once, before the calls. With no absolute project path the memory request carries an
    // empty id.
    const auto projectId = getProjectId();
    links.listeners.call ([] (Listener& l) { l.agentSettingsRequested(); });
    links.listeners.call ([] (Listener& l) { l.agentUsageRequested(); });
    links.listeners.call ([&projectId] (Listener& l) { l.agentMemoryRequested (projectId); });
    links.listeners.call ([] (Listener& l) { l.registryRequested(); });
    refreshModelStatus();
}

void PromptPanel::AgentSettingsHost::refreshModelStatus()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::WeakReference<AgentSettingsHost> safeThis (this);
    links.rpc.getModelStatus ({},
                              [safeThis] (const JsonRpcResponse& response)
                              {
                                  // A failed answer, or one that is not an object, leaves the
                                  // previous status cached, so a later dialog still gets the last
                                  // usable one.
                                  if (safeThis == nullptr || ! response.ok || response.result.getDynamicObject() == nullptr)
                                      return;

                                  const auto text = util::toJson (response.result, true);
                                  // Cached before the dialog test, so an answer that comes while
                                  // the dialog is closed is replayed at the next open().
                                  safeThis->cached.modelStatus = text;

                                  if (safeThis->dialog != nullptr)
                                      safeThis->dialog->getContent().onAgentSettingsRsiStatus (text);
                              });
}

void PromptPanel::AgentSettingsHost::showStatus (const juce::String& text, bool isError)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (dialog != nullptr)
        dialog->getContent().showStatusMessage (text, isError);
}

void PromptPanel::AgentSettingsHost::close()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The local owner deletes the window at the end of the scope, after the member is null, so
    // code run by the deletion finds no dialog. With nothing open this does nothing, so close()
    // may be called repeatedly.
    std::unique_ptr<AgentSettingsDialogWindow> doomed (dialog);
    dialog = nullptr;
}

//==============================================================================
// Each reply replaces the cached one and, while the dialog is open, goes to it too.

namespace
{
using ReplyMethod = void (AgentSettingsContent::*) (const juce::String&);

// Stores the text unparsed, then calls the given content method. An empty reply also replaces the
// old one and reaches an open dialog, but open() will not replay it.
void keepAndForward (juce::String& kept, const juce::String& json, AgentSettingsDialogWindow* dialog, ReplyMethod method)
{
    kept = json;

    if (dialog != nullptr)
        (dialog->getContent().*method) (json);
}
} // namespace

void PromptPanel::AgentSettingsHost::handleSettings (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cached.settings, json, dialog, &AgentSettingsContent::onAgentSettingsSnapshot);
}

void PromptPanel::AgentSettingsHost::handleUsage (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cached.usage, json, dialog, &AgentSettingsContent::onAgentSettingsUsage);
}

void PromptPanel::AgentSettingsHost::handleMemories (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cached.memories, json, dialog, &AgentSettingsContent::onAgentSettingsMemories);
}

void PromptPanel::AgentSettingsHost::handleRegistry (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cached.registry, json, dialog, &AgentSettingsContent::onAgentSettingsRegistry);
}

void PromptPanel::AgentSettingsHost::handleProbeResult (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    keepAndForward (cached.probe, json, dialog, &AgentSettingsContent::onAgentSettingsProbeResult);
}

void PromptPanel::AgentSettingsHost::handleLoginResult (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The three-second throttle on Sign In holds whatever the backend answers and when.
    keepAndForward (cached.login, json, dialog, &AgentSettingsContent::onAgentSettingsLoginResult);

    // The reply is parsed only for the chat's status line; the cache and the dialog have the raw
    // text already. A value that is not an object yields empty strings, which ends as "Sign In:
    // provider" with "no answer".
    const auto reply = util::parseJson (json);
    const auto provider = reply.getProperty ("provider_id", {}).toString();
    const auto status = reply.getProperty ("status", {}).toString();
    auto text = reply.getProperty ("message", {}).toString();

    // The message wins over the status: a reply holding only the status "ok" shows "ok".
    if (text.isEmpty())
        text = status.isNotEmpty() ? status : juce::String ("no answer");

    links.setStatus ("Sign In: " + (provider.isNotEmpty() ? provider : juce::String ("provider")), text);
}

bool PromptPanel::AgentSettingsHost::requestProviderLogin (const juce::String& providerId, const juce::String& methodId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    constexpr juce::int64 signInIntervalMs = 3000;
    // Trimmed and lower-cased, so " Acme" and "acme" share one interval.
    const auto key = providerId.trim().toLowerCase();
    const auto now = clockMs();

    // A held-back click does not renew the interval. After a Sign In at 1000 ms, a click at 3999
    // is refused (2999 < 3000) and one at 4000 goes through.
    if (const auto last = lastSignInMs.find (key); last != lastSignInMs.end() && now - last->second < signInIntervalMs)
    {
        const juce::String waiting ("Sign In was sent moments ago; try again in a few seconds");
        links.setStatus ("Sign In: " + providerId, waiting);

        // The page's row waits for an answer to its click; this one is the answer.
        if (dialog != nullptr)
        {
            auto* answer = new juce::DynamicObject();
            answer->setProperty ("provider_id", providerId);
            answer->setProperty ("status", "waiting");
            answer->setProperty ("message", waiting);
            // Goes straight to the page and not into the cached login reply, so a later dialog
            // does not replay this passing message. The var takes over the new object's reference
            // count and frees it.
            dialog->getContent().onAgentSettingsLoginResult (util::toJson (juce::var (answer), false));
        }

        return false;
    }

    // Recorded before the listeners run, so a second request made during their calls is already
    // held back.
    lastSignInMs[key] = now;
    links.setStatus ("Sign In: " + providerId, "Signing in...");
    links.listeners.call ([&] (Listener& l) { l.providerLoginRequested (providerId, methodId); });
    return true;
}
