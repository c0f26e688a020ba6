/*
 * Controls the local GPU stem server and mirrors its state in the card. Buttons and the idle combo
 * send calls whose replies pass through applyServerStatus, which turns the reported state into the
 * server label and decides whether polling starts, goes on or ends. While the server is starting,
 * a timer asks for its status until it settles or the poll limit is reached. Two counters,
 * pollGeneration and startGeneration, mark answers that were overtaken by a stop, so late replies
 * cannot bring back an old state.
 */
#include "ui/agentsettings/NeuralStemsCard.h"

#include "backend/JsonFields.h"
#include "ui/agentsettings/AgentSettingsLook.h"
#include "util/FileManagerLauncher.h"

#include <cmath>

namespace
{
const juce::Colour grey { 0xffa6a6b2 };
const juce::Colour amber { 0xffffc107 };
const juce::Colour green { 0xff4caf50 };
const juce::Colour teal { 0xff00d4aa };
const juce::Colour blue { 0xff2196f3 };

constexpr int pollIntervalMs = 1500;
// One poll per 1500 ms tick makes 120 polls last at least 180 seconds; slow answers stretch that,
// because ticks are skipped while a request is open.
constexpr int maxPolls = 120;
const char* const localEndpoint = "http://127.0.0.1:8790/";

// The status object of a reply (inside "result" and "server_status" when present) with its "health" fallback.
struct ServerStatus
{
    explicit ServerStatus (const juce::var& reply)
    {
        // Each wrapper is peeled off if present, so {"result": {"server_status": {"state":
        // "ready"}}} and {"state": "ready"} end up the same. The health object is looked up last,
        // inside the innermost status; without one it stays void and its lookups find nothing.
        status = reply;
        if (jsonfields::isObject (status) && jsonfields::isObject (status.getProperty ("result", {})))
            status = status.getProperty ("result", {});
        if (jsonfields::isObject (status) && jsonfields::isObject (status.getProperty ("server_status", {})))
            status = status.getProperty ("server_status", {});
        if (jsonfields::isObject (status) && jsonfields::isObject (status.getProperty ("health", {})))
            health = status.getProperty ("health", {});
    }

    bool isObject() const { return jsonfields::isObject (status); }

    // A property that is present but null still counts as held. text then gives an empty string,
    // flag false and number 0, not the fallback, which is for absent names.
    static bool holds (const juce::var& object, const char* name)
    {
        if (auto* o = object.getDynamicObject())
            return o->hasProperty (name) && ! o->getProperty (name).isMethod();
        return false;
    }

    // The status object takes precedence over health. The pointer leads into one of those objects,
    // so it must not be kept longer than this ServerStatus.
    const juce::var* find (const char* name) const
    {
        if (holds (status, name))
            return status.getDynamicObject()->getProperties().getVarPointer (name);
        if (holds (health, name))
            return health.getDynamicObject()->getProperties().getVarPointer (name);
        return nullptr;
    }

    bool has (const char* name) const { return find (name) != nullptr; }

    juce::String text (const char* name) const
    {
        const auto* v = find (name);
        return (v == nullptr || v->isVoid() || v->isUndefined()) ? juce::String() : v->toString().trim();
    }

    bool flag (const char* name, bool fallback) const
    {
        const auto* v = find (name);
        return v == nullptr ? fallback : static_cast<bool> (*v);
    }

    double number (const char* name, double fallback) const
    {
        const auto* v = find (name);
        return v == nullptr ? fallback : static_cast<double> (*v);
    }

    juce::String state() const
    {
        // Unlike find, this also moves on to health when the status has a state that is empty. It
        // may be called on a reply that is no object and then gives an empty string.
        const auto own = status.getProperty ("state", {}).toString().trim().toLowerCase();
        return own.isNotEmpty() ? own : health.getProperty ("state", {}).toString().trim().toLowerCase();
    }

    juce::var status, health;
};

juce::String replyText (const juce::var& object, const char* key)
{
    const auto& v = object.getProperty (key, {});
    return (v.isVoid() || v.isUndefined()) ? juce::String() : v.toString().trim();
}

bool replyFlag (const juce::var& object, const char* key, bool fallback)
{
    if (auto* o = object.getDynamicObject(); o != nullptr && o->hasProperty (key))
        return static_cast<bool> (o->getProperty (key));
    return fallback;
}

bool isStarting (const juce::String& state)
{
    return state == "starting" || state == "loading_weights";
}

long nearest (double value)
{
    return std::lround (value);
}

bool isUrlCharacter (juce::juce_wchar c)
{
    // The c < 128 test keeps out accented and other non-ASCII letters, which isLetterOrDigit
    // accepts. Spaces, double quotes and backslashes are not in the list and fail as well.
    return juce::CharacterFunctions::isLetterOrDigit (c) && c < 128
           ? true
           : juce::String ("-._~:/?#[]@!&'()*+,;=%").containsChar (c);
}
} // namespace

//==============================================================================
juce::String NeuralStemsCard::formatCountdown (double seconds)
{
    // Rounding comes before the split, so 59.6 gives "1m 00s" and not "60s"; 125.4 gives "2m 05s",
    // and negative input gives "0s".
    const long s = juce::jmax (0L, nearest (seconds));
    const long m = s / 60;
    const long r = s - 60 * m;

    if (m == 0)
        return juce::String (r) + "s";

    return juce::String (m) + "m " + juce::String (r).paddedLeft ('0', 2) + "s";
}

juce::String NeuralStemsCard::stoppedText() const
{
    return localInstallDetected ? "Stopped (Local GPU detected)" : "Stopped";
}

void NeuralStemsCard::showServerState (const juce::String& text, juce::Colour colour)
{
    serverStateLabel.setText (text, juce::dontSendNotification);
    serverStateLabel.setColour (juce::Label::textColourId, colour);
    serverStateLabel.repaint();
}

// Brings label, idle choice, polling and enable button in line with one reply. It returns true
// only when this reply completed a pending start and was announced here, so that the caller need
// not probe again. Something that is no object changes nothing.
bool NeuralStemsCard::applyServerStatus (const juce::var& reply)
{
    const ServerStatus s (reply);

    if (! s.isObject())
        return false;

    // Most replies carry only some of these values; an absent one leaves what is already known.
    if (s.has ("local_install_detected"))
        localInstallDetected = s.flag ("local_install_detected", localInstallDetected);

    if (s.has ("idle_offload_seconds"))
    {
        const auto seconds = nearest (s.number ("idle_offload_seconds", 420.0));
        // 0 stands for "never offload", and anything that rounds below 1 becomes 0. The upper
        // bound keeps the cast to int in range.
        idleOffloadSeconds = seconds < 1 ? 0 : (int) juce::jmin<long> (seconds, std::numeric_limits<int>::max());
        showIdleChoice (idleOffloadSeconds);
    }

    const auto state = s.state();
    const bool warm = s.flag ("warm", false);
    // Without an explicit flag, running is inferred from the state: "ready" gives true, while
    // "stopped", "error" or no state gives false.
    const bool running = s.flag ("running", state.isNotEmpty() && state != "stopped" && state != "error");
    // -1 marks "not reported", which lets the second name be tried.
    double vram = s.number ("vram_mb", -1.0);
    if (vram < 0.0)
        vram = s.number ("vram_allocated_mb", 0.0);
    const double remaining = s.number ("idle_remaining_seconds", -1.0);
    auto detail = s.text ("stage_detail");
    if (detail.isEmpty())
        detail = s.text ("detail");
    const double progress = s.number ("progress", -1.0);

    // A reply with none of these says nothing about the server, such as one holding just a
    // configuration, and the label must then stay as it is.
    const bool informative = state.isNotEmpty() || s.has ("warm") || s.has ("running") || s.has ("vram_mb")
                             || s.has ("vram_allocated_mb") || s.has ("idle_remaining_seconds")
                             || s.has ("local_install_detected");

    if (informative)
    {
        const auto vramText = [vram] { return " | " + juce::String (nearest (vram)) + " MB VRAM"; };

        if (isStarting (state))
        {
            juce::String text ("Starting...");
            // Progress is a fraction: 0.42 shows as "(42%)". Zero or anything outside the range is
            // treated as unknown and left out.
            if (progress > 0.0 && progress <= 1.0)
                text << " (" << juce::String (nearest (progress * 100.0)) << "%)";
            if (detail.isNotEmpty())
                text << " - " << detail;
            showServerState (text, amber);
        }
        else if (state == "error")
        {
            auto why = s.text ("error");
            if (why.isEmpty())
                why = detail;
            showServerState (why.isNotEmpty() ? "Error: " + why : juce::String ("Error"), amber);
        }
        else if (state == "offloaded")
        {
            showServerState ("Offloaded (0 MB VRAM)", teal);
        }
        else if (state == "ready" || state == "generating" || (running && warm))
        {
            juce::String text (state == "generating" ? "Warm (Generating)" : "Warm");
            // Small amounts that would round to "0 MB" are left out. With 7340.2 MB and 400
            // seconds remaining the label reads "Warm | 7340 MB VRAM | offload in 6m 40s".
            if (vram > 0.5)
                text << vramText();
            if (idleOffloadSeconds == 0)
                text << " | offload Never";
            else if (remaining >= 0.0)
                text << " | offload in " << formatCountdown (remaining);
            showServerState (text, green);
        }
        else if (state == "idle_cold" || state == "cold" || running)
        {
            showServerState ("Cold" + (vram > 0.5 ? vramText() : juce::String (" (0 MB VRAM)")), blue);
        }
        else
        {
            showServerState (stoppedText(), grey);
        }
    }

    bool announced = false;

    if (state.isNotEmpty() || s.has ("running") || s.has ("warm"))
    {
        const bool starting = isStarting (state);
        // A state not listed here whose running flag is true is neither starting nor settled, so
        // polling carries on unchanged.
        const bool settled = state == "ready" || state == "generating" || state == "offloaded" || state == "idle_cold"
                             || state == "cold" || state == "stopped" || state == "error" || (! running && ! starting);
        // Worked out now because the settled branch clears startPending. The other settled states
        // end the wait without an announcement.
        const bool announce = startPending && (state == "ready" || (state.isEmpty() && running && warm));

        if (starting)
        {
            // Also set when something other than this card's Start button started the server, so
            // its readiness is announced too.
            startPending = true;

            if (pollCount > maxPolls - 1)
            {
                stopPolling();
            }
            else
            {
                // The count restarts only for a new run. Repeated "starting" replies within one
                // run keep adding up, otherwise the limit would not be reached.
                if (! polling)
                    pollCount = 0;
                polling = true;
                startPollingTimer();
            }
        }
        else if (settled)
        {
            polling = startPending = statusRequestInFlight = false;
            pollCount = 0;
            // A poll answer still on its way now carries an old generation and is ignored.
            ++pollGeneration;
            stopTimer();

            if (announce)
            {
                tabLine ("Local GPU Stem Server: " + serverStateLabel.getText(), green);
                announced = true;
            }
        }
    }

    // The install flag may have changed above. This goes before the reveal below, as the button's
    // row changes the card's height.
    refreshEnableButton();

    if (host.isHighlightActive != nullptr && host.isHighlightActive() && host.revealNeuralStemsSection != nullptr)
        host.revealNeuralStemsSection();

    // The server has just become ready, so the stem status line is refreshed too. startPending is
    // already cleared, which keeps the probe's own server status from announcing the same start
    // again.
    if (announced)
        probe (false);

    return announced;
}

void NeuralStemsCard::startPollingTimer()
{
    // Starting a running timer would restart its interval, so a stream of status replies could
    // keep pushing the next tick back.
    if (! isTimerRunning())
        startTimer (pollIntervalMs);
}

// Clearing the in-flight flag lets a new run poll at once, while the new generation discards the
// old run's answer. startPending is left alone; callers that give up on a start clear it
// themselves.
void NeuralStemsCard::stopPolling()
{
    polling = statusRequestInFlight = false;
    pollCount = 0;
    ++pollGeneration;
    stopTimer();
}

void NeuralStemsCard::visibilityChanged()
{
    if (! isVisible())
        stopPolling();
}

void NeuralStemsCard::timerCallback()
{
    // At most one poll is open at a time, so slow answers do not pile up.
    if (! polling || statusRequestInFlight)
        return;

    // isShowing also covers a hidden parent or window, which visibilityChanged on the card itself
    // does not report.
    if (! isShowing() || pollCount >= maxPolls)
    {
        stopPolling();
        return;
    }

    ++pollCount;
    // Set before the call because an offline bridge answers at once, and onPollReply must find the
    // flag set to clear it.
    statusRequestInFlight = true;
    const int generation = pollGeneration;
    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/server_status", settingsObject ({ { "schema_version", 1 } }),
               [self, generation] (bool ok, const juce::var& result, const juce::String&)
               {
                   if (auto* card = self.get())
                       card->onPollReply (generation, ok, result);
               });
}

void NeuralStemsCard::onPollReply (int generation, bool ok, const juce::var& result)
{
    if (generation != pollGeneration)
        return;

    statusRequestInFlight = false;

    // A failed poll is passed over and the next tick tries again; it still counts towards the
    // limit.
    if (ok && jsonfields::isObject (result))
        applyServerStatus (result);

    // polling is tested again because applyServerStatus may have ended the run already.
    if (polling && pollCount >= maxPolls)
        stopPolling();
}

void NeuralStemsCard::requestServerStatus()
{
    // A single request outside the polling run: it uses no poll count or generation, and a failure
    // stays silent.
    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/server_status", settingsObject ({ { "schema_version", 1 } }),
               [self] (bool ok, const juce::var& result, const juce::String&)
               {
                   if (auto* card = self.get(); card != nullptr && ok && jsonfields::isObject (result))
                       card->applyServerStatus (result);
               });
}

//==============================================================================
void NeuralStemsCard::startLocalServer()
{
    showServerState ("Starting...", amber);
    // Only stopLocalServer advances startGeneration, so pressing Stop while this call is open
    // makes its answer count as outdated.
    const int generation = startGeneration;
    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/start_local", settingsObject ({ { "schema_version", 1 }, { "preload", true } }),
               [self, generation] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onStartReply (generation, ok, result, error);
               });
}

void NeuralStemsCard::onStartReply (int generation, bool ok, const juce::var& result, const juce::String& error)
{
    if (generation != startGeneration)
        return;

    const auto fail = [this] (const juce::String& text)
    {
        startPending = false;
        stopPolling();
        const auto message = text.isNotEmpty() ? text : juce::String ("Unable to start local GPU server");
        showServerState ("Stopped (" + message + ")", amber);
        tabLine ("Start GPU error: " + message, amber);
    };

    if (! ok || ! jsonfields::isObject (result))
    {
        fail (error.trim());
        return;
    }

    auto errorText = replyText (result, "error");
    if (errorText.isEmpty())
        errorText = replyText (result, "detail");

    // A missing "ok" counts as success; only an explicit false refuses the start.
    if (! replyFlag (result, "ok", true))
    {
        fail (errorText);
        return;
    }

    // If an earlier start was pending and this reply says "ready", applyServerStatus has already
    // sent its probe, and the flag prevents a second one below.
    const bool announced = applyServerStatus (result);
    const auto state = ServerStatus (result).state();

    // With neither a state nor a running flag the server is presumed to be on its way up.
    // applyServerStatus does not start polling for such a reply, so it is done here, with a fresh
    // count of polls.
    if (isStarting (state) || (state.isEmpty() && replyFlag (result, "running", true)))
    {
        startPending = true;
        pollCount = 0;
        polling = true;
        startPollingTimer();
        tabLine ("Local GPU Stem Server: " + serverStateLabel.getText(), amber);
    }
    else if (state != "error")
    {
        tabLine ("Local GPU Stem Server: " + serverStateLabel.getText(), green);
        if (! announced)
            probe (false);
    }
    else
    {
        startPending = false;
        stopPolling();
        tabLine ("Start GPU error: " + (errorText.isNotEmpty() ? errorText : serverStateLabel.getText()), amber);
    }
}

void NeuralStemsCard::offloadVram()
{
    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/offload_vram", settingsObject ({ { "schema_version", 1 } }),
               [self] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onOffloadReply (ok, result, error);
               });
}

void NeuralStemsCard::onOffloadReply (bool ok, const juce::var& result, const juce::String& error)
{
    if (! ok || ! jsonfields::isObject (result))
    {
        tabLine ("Free VRAM error: " + (error.trim().isNotEmpty() ? error.trim() : juce::String ("Offload failed")),
                 amber);
        return;
    }

    const auto health = jsonfields::isObject (result.getProperty ("health", {})) ? result.getProperty ("health", {}) : juce::var();
    const bool replyOk = replyFlag (result, "ok", true);
    // Each default builds on the one before: busy falls back to the health object, and offloaded
    // to "ok and not busy". So {"ok": true} counts as offloaded, while {"ok": true, "health":
    // {"busy": true}} leads to the warning.
    const bool busy = replyFlag (result, "busy", replyFlag (health, "busy", false));
    const bool offloaded = replyFlag (result, "offloaded", replyOk && ! busy);

    applyServerStatus (result);

    if (replyOk && offloaded && ! busy)
    {
        tabLine ("GPU VRAM offloaded (0 MB VRAM).", teal);
        return;
    }

    juce::String message;
    // The first non-empty text wins, the reply's own before those of its health object.
    for (const auto& [object, key] : { std::pair<juce::var, const char*> { result, "error" }, { result, "detail" },
                                       { health, "error" }, { health, "detail" } })
        if (message.isEmpty())
            message = replyText (object, key);

    if (busy)
    {
        // A message that already says "busy" is shown as it came; another is wrapped, so "loading
        // weights" becomes "GPU server is currently busy (loading weights)."
        if (message.isEmpty())
            message = "GPU server is currently busy (loading weights or generating); wait or click Stop.";
        else if (! message.contains ("busy"))
            message = "GPU server is currently busy (" + message + ").";
    }
    else if (message.isEmpty())
    {
        message = "GPU VRAM was not offloaded.";
    }

    tabLine ("Free VRAM warning: " + message, amber);
}

void NeuralStemsCard::stopLocalServer()
{
    polling = startPending = false;
    // Together with the new poll generation from stopPolling, this keeps start and poll answers
    // still on their way from replacing "Stopping...".
    ++startGeneration;
    stopPolling();
    showServerState ("Stopping...", amber);

    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/stop_local", settingsObject ({ { "schema_version", 1 } }),
               [self] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onStopReply (ok, result, error);
               });
}

void NeuralStemsCard::onStopReply (bool ok, const juce::var& result, const juce::String& error)
{
    // The label text itself tells whether another reply has updated the server state since Stop
    // was pressed; a newer state is not overwritten.
    const bool stillStopping = serverStateLabel.getText() == "Stopping...";

    if (! ok || ! jsonfields::isObject (result))
    {
        const auto message = error.trim().isNotEmpty() ? error.trim() : juce::String ("Stop failed");
        if (stillStopping)
            showServerState ("Stop error: " + message, amber);
        tabLine ("Stop GPU error: " + message, amber);
        return;
    }

    const bool replyOk = replyFlag (result, "ok", true);
    const bool stopped = replyFlag (result, "stopped", replyOk);
    auto errorText = replyText (result, "error");
    if (errorText.isEmpty())
        errorText = replyText (result, "detail");

    applyServerStatus (result);
    // Read again, since applyServerStatus may just have shown the actual state. The generic text
    // is for replies that carried none.
    const bool stillShowsStopping = serverStateLabel.getText() == "Stopping...";

    if (replyOk && stopped)
    {
        if (stillShowsStopping)
            showServerState (stoppedText(), grey);
        tabLine ("Local GPU Stem Server stopped.", grey);
        return;
    }

    const auto message = errorText.isNotEmpty() ? errorText : juce::String ("Local GPU Stem Server did not stop cleanly.");
    if (stillShowsStopping)
        showServerState ("Stop warning: " + message, amber);
    tabLine ("Stop GPU warning: " + message, amber);
}

//==============================================================================
void NeuralStemsCard::onIdleComboChanged()
{
    if (suppressIdleChange)
        return;

    const int id = idleCombo.getSelectedId();
    setIdlePolicy (id == 2 ? 900 : id == 3 ? 1800 : id == 4 ? 0 : 420);
}

void NeuralStemsCard::showIdleChoice (int seconds)
{
    // Maps any duration to one of the four entries: below 700 shows "7 min", 700 to 1499 "15 min",
    // 1500 and above "30 min". A policy of 1000 seconds therefore appears as "15 min" while
    // idleOffloadSeconds keeps 1000.
    const int id = seconds == 0 ? 4 : seconds >= 1500 ? 3 : seconds < 700 ? 1 : 2;
    const juce::ScopedValueSetter<bool> quiet (suppressIdleChange, true);
    idleCombo.setSelectedId (id, juce::dontSendNotification);
}

void NeuralStemsCard::setIdlePolicy (int seconds)
{
    const int s = juce::jmax (0, seconds);
    // Shown at once without waiting for the answer; a duration in the reply then replaces it
    // through applyServerStatus.
    idleOffloadSeconds = s;
    showIdleChoice (s);

    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/set_idle_policy", settingsObject ({ { "schema_version", 1 }, { "idle_offload_seconds", s } }),
               [self, s] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onIdlePolicyReply (s, ok, result, error);
               });
}

void NeuralStemsCard::onIdlePolicyReply (int seconds, bool ok, const juce::var& result, const juce::String& error)
{
    if (ok && jsonfields::isObject (result))
    {
        applyServerStatus (result);
        // Names the requested duration in whole minutes, so 900 gives "15 min" and 0 gives
        // "Never".
        tabLine ("VRAM idle offload set to "
                     + (seconds > 0 ? juce::String (seconds / 60) + " min" : juce::String ("Never")) + ".",
                 green);
    }
    else if (error.trim().isNotEmpty())
    {
        tabLine ("Idle policy error: " + error.trim(), amber);
    }
}

void NeuralStemsCard::extendWarmth()
{
    juce::WeakReference<NeuralStemsCard> self (this);
    // Uses the same method as setIdlePolicy but sends extend_seconds, so the idle choice stays as
    // it is unless the reply reports another.
    callStems ("stems/set_idle_policy", settingsObject ({ { "schema_version", 1 }, { "extend_seconds", 600 } }),
               [self] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onExtendReply (ok, result, error);
               });
}

void NeuralStemsCard::onExtendReply (bool ok, const juce::var& result, const juce::String& error)
{
    if (ok && jsonfields::isObject (result))
    {
        applyServerStatus (result);
        tabLine ("Extended GPU VRAM warmth by +" + juce::String (600 / 60) + " min.", green);
    }
    else if (error.trim().isNotEmpty())
    {
        tabLine ("Extend idle error: " + error.trim(), amber);
    }
}

//==============================================================================
void NeuralStemsCard::enableAndStartLocalGpu()
{
    selectBackendMode ("local_gpu_http");

    // Only blank fields get defaults; an endpoint or model the user typed is kept and sent.
    if (endpointEditor.getText().trim().isEmpty())
        endpointEditor.setText (localEndpoint, juce::dontSendNotification);
    if (modelEditor.getText().trim().isEmpty())
        modelEditor.setText ("ace-step-v1", juce::dontSendNotification);

    configDirty = false;
    // The mode is no longer "disabled", so this hides the button and a second click cannot start
    // the sequence again.
    refreshEnableButton();

    const auto backend = backendMode();
    const auto endpoint = endpointEditor.getText().trim();
    const auto model = modelIdOrDefault();

    showStatus ("Enabling Local GPU...", grey);
    showServerState ("Starting...", amber);

    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/configure",
               settingsObject ({ { "schema_version", 1 },
                                 { "backend", backend },
                                 { "endpoint_url", endpoint },
                                 { "model_id", model } }),
               [self] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onEnableReply (ok, result, error);
               });
}

void NeuralStemsCard::onEnableReply (bool ok, const juce::var& result, const juce::String& error)
{
    if (ok && jsonfields::isObject (result))
    {
        // The start follows only after the configuration was accepted. Any server state applied
        // here may replace "Starting...", which startLocalServer then writes again.
        applyProbeResult (result, false);
        startLocalServer();
        return;
    }

    startPending = false;
    stopPolling();
    const auto message = error.trim().isNotEmpty() ? error.trim() : juce::String ("Enable failed");
    showStatus ("Unavailable: " + message, amber);
    showServerState ("Stopped (" + message + ")", amber);
    tabLine ("Enable Local GPU error: " + message, amber);
}

void NeuralStemsCard::refreshEnableButton()
{
    // Looks at the combo's present choice, whether saved or not.
    const bool wanted = localInstallDetected && backendMode() == "disabled";

    // Status replies come here repeatedly, so an unchanged button must not trigger a new layout
    // each time.
    if (wanted == enableLocalButton.isVisible())
        return;

    // Visibility has to change first, because resized and getPageHeight both read it. The callback
    // comes last, when the card's new height (314 with the button, 282 without) can be asked for.
    enableLocalButton.setVisible (wanted);
    resized();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

//==============================================================================
juce::String NeuralStemsCard::statusPageUrl (const juce::String& endpointText)
{
    const auto text = endpointText.trim();
    // The comparison is case-sensitive, and the scheme must be written out: "localhost:8790" has
    // none and so gives the default page.
    const bool hasScheme = text.startsWith ("http://") || text.startsWith ("https://");
    bool plainUrl = text.isNotEmpty();

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        plainUrl = plainUrl && isUrlCharacter (*p);

    // Anything else opens the local server's page, so no odd text reaches the browser launcher.
    return hasScheme && plainUrl ? text : juce::String ("http://127.0.0.1:8790");
}

void NeuralStemsCard::openStatusPage()
{
    // Uses the endpoint as it stands in the editor, even if it has not been saved.
    util::openUrlInBrowser (statusPageUrl (endpointEditor.getText()));
}
