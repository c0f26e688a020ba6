/*
 * Decides whether an action may use the backend now, and spreads the news when the link changes.
 * The check asks the bridge itself, while backendConnected just records the change reported last.
 * Time comes from the injected clock and everything visible goes through the host and the status
 * callback.
 */
#include "main/generation/BackendConnectionGuard.h"

#include "backend/OSCBridge.h"

namespace
{
constexpr int reconnectSpacingMs = 1000;
} // namespace

BackendConnectionGuard::BackendConnectionGuard (AppState& state, std::function<juce::int64()> clock,
                                                std::function<void (const juce::String&)> statusSetter,
                                                std::function<void()> linkUpStep, Host& owner)
    : appState (state),
      now (std::move (clock)),
      setStatus (std::move (statusSetter)),
      onLinkUp (std::move (linkUpStep)),
      host (owner)
{
}

bool BackendConnectionGuard::ensureBackendConnected (const juce::String& actionName)
{
    // Up means Connected, Generating or a cancel on its way.
    if (bridge != nullptr && bridge->isConnected())
        return true;

    const auto t = now();

    // The comparison is strict: after an attempt at 5000 ms, a call at 6000 is held back and one
    // at 6001 goes through.
    if (t - lastReconnectAttemptMs > reconnectSpacingMs)
    {
        // Stamped before the host is called, so a nested request during the reconnect finds the
        // spacing already running.
        lastReconnectAttemptMs = t;
        host.reconnectBackend();
        host.repaintRequested();
    }

    // Waiting is only true while a server is on its way.
    if (const auto why = host.backendNotComing(); why.isNotEmpty())
        setStatus (actionName + " unavailable: no backend is running - " + why);
    else
        setStatus (actionName + " (waiting for server connection...)");

    // Still false when a reconnect has just begun: the action is not queued, so the caller has to
    // ask again.
    return false;
}

void BackendConnectionGuard::backendConnectionChanged (bool connected)
{
    // The owner hears this from the bridge and from AppState alike.
    if (inConnectionChange)
        return;

    // The setter restores the flag on leaving, so the calls dropped are those nested inside the
    // notices below.
    const juce::ScopedValueSetter<bool> guard (inConnectionChange, true);

    // Stored before any notice goes out, so a listener that asks isBackendConnected gets the new
    // state.
    backendConnected = connected;
    setStatus (connected ? "Ready" : "Server not running");
    appState.sendBackendConnectionChanged (connected, connectionNoticeSender);

    // A link reported up while no bridge is set changes the status and reaches the AppState
    // listeners, but runs neither link-up step.
    if (connected && bridge != nullptr)
    {
        host.backendLinkUp();
        onLinkUp();
    }
    else if (! connected)
    {
        host.backendLinkDown();
    }

    juce::MessageManager::callAsync ([weak = juce::WeakReference<BackendConnectionGuard> (this)]
                                     {
                                         if (auto* self = weak.get())
                                             self->host.repaintRequested();
                                     });
}
