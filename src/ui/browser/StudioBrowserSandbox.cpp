#include "ui/browser/StudioBrowserComponent.h"

#include "backend/JsonFields.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
constexpr const char* sandboxEventIds[] = { "orvane_sandbox", "sandbox_ready", "sandbox_ping",
                                            "ask_agent",      "midi_handoff",  "audio_handoff" };

juce::String trimmedText (const juce::var& object, const char* key)
{
    return object.getProperty (key, {}).toString().trim();
}

bool hasField (const juce::var& object, const char* key)
{
    auto* dynamic = object.getDynamicObject();
    return dynamic != nullptr && dynamic->hasProperty (key) && !dynamic->getProperty (key).isMethod();
}

// The page's ping number as a whole number; JUCE's own conversion of a double beyond int64 is
// undefined, so such a number (or one that is no number) reads as 0.
juce::int64 sequenceNumberOf (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    const auto d = jsonfields::toDouble (value);
    return std::isfinite (d) && std::abs (d) < 9.2e18 ? (juce::int64) d : 0;
}

// The page that may speak for the sandbox is served by the backend on this machine.
bool isLoopbackWebAddress (const juce::String& address)
{
    bool accepted = false;
    const auto normalised = normaliseBrowserAddress (address, accepted);

    if (!accepted)
        return false;

    const auto host = hostOfBrowserAddress (normalised);

    if (host == "[::1]" || host.startsWith ("[::1]:"))
        return true;

    const auto name = host.upToFirstOccurrenceOf (":", false, false);

    if (name == "localhost")
        return true;

    juce::StringArray parts;
    parts.addTokens (name, ".", {});
    return parts.size() == 4 && parts[0] == "127" && isLocalBrowserHost (name);
}
} // namespace

//==============================================================================
juce::String StudioBrowserComponent::sandboxShimScript()
{
    return R"JS((function () {
  if (window.__orvaneSandboxShimInstalled) return;
  window.__orvaneSandboxShimInstalled = true;
  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== "function") return;
  var original = webview.postMessage.bind(webview);
  webview.postMessage = function (message) {
    try {
      var m = typeof message === "string" ? JSON.parse(message) : message;
      if (m && typeof m === "object" && m.eventId === undefined && typeof m.type === "string") {
        return original(JSON.stringify({ eventId: m.type, payload: m }));
      }
    } catch (e) {}
    return original(typeof message === "string" ? message : JSON.stringify(message));
  };
})();)JS";
}

juce::String StudioBrowserComponent::outboxShimScript()
{
    return R"JS((function () {
  if (!Array.isArray(window.__orvaneOutbox)) window.__orvaneOutbox = [];
  window.__orvaneDrainOutbox = function () {
    var entries = window.__orvaneOutbox.splice(0, window.__orvaneOutbox.length);
    return JSON.stringify(entries);
  };
  window.__JUCE__ = window.__JUCE__ || {};
  window.__JUCE__.postMessage = function (raw) {
    try {
      var m = typeof raw === "string" ? JSON.parse(raw) : raw;
      if (m && m.eventId !== undefined) window.__orvaneOutbox.push({ eventId: String(m.eventId), payload: m.payload || {} });
      else if (m && m.type !== undefined) window.__orvaneOutbox.push({ eventId: String(m.type), payload: m });
    } catch (e) {}
  };
  if (!window.__JUCE__.backend) {
    var listeners = {};
    window.__JUCE__.backend = {
      addEventListener: function (id, fn) { (listeners[id] = listeners[id] || []).push(fn); return [id, listeners[id].length - 1]; },
      removeEventListener: function (pair) { if (listeners[pair[0]]) listeners[pair[0]][pair[1]] = null; },
      emitEvent: function (id, obj) { window.__orvaneOutbox.push({ eventId: id || "sandbox_ready", payload: obj || {} }); },
      emitByBackend: function (id, json) {
        var payload = json;
        try { payload = JSON.parse(json); } catch (e) {}
        (listeners[id] || []).forEach(function (fn) { try { if (fn) fn(payload); } catch (e) {} });
      }
    };
  }
  var bridge = window.OrvaneSandboxBridge;
  if (bridge) {
    if (typeof bridge.attachHostListeners === "function") bridge.attachHostListeners();
    if (typeof bridge.sendReady === "function") bridge.sendReady({ initial: true, transport: "eval_bridge", origin: window.location.origin });
  }
  return "ok";
})())JS";
}

void StudioBrowserComponent::report (const juce::String& text, bool isError)
{
    if (onStatusMessage)
        onStatusMessage (text, isError);
}

//==============================================================================
bool StudioBrowserComponent::applyBrowserInfo (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto info = util::parseJson (json);

    if (info.getDynamicObject() == nullptr)
        return false;

    auto newSandboxAddress = trimmedText (info, "sandbox_url");
    auto newOrigin = trimmedText (info, "sandbox_origin");

    // A datagram on the loopback port decides which page may hand files into the project, so only
    // a page on this machine may be that page.
    if ((newSandboxAddress.isNotEmpty() && !isLoopbackWebAddress (newSandboxAddress))
        || (newOrigin.isNotEmpty() && !isLoopbackWebAddress (newOrigin)))
    {
        juce::Logger::writeToLog ("Studio browser: ignored a sandbox address that is not on this machine: "
                                  + newSandboxAddress + " " + newOrigin);
        newSandboxAddress.clear();
        newOrigin.clear();
    }

    if (newSandboxAddress.isNotEmpty())
        newSandboxAddress = normaliseBrowserAddress (newSandboxAddress);

    if (newOrigin.isEmpty() && newSandboxAddress.isNotEmpty())
        newOrigin = originOfBrowserAddress (newSandboxAddress);

    std::vector<BrowserBookmark> newBookmarks;

    if (auto* list = info.getProperty ("bookmarks", {}).getArray())
    {
        for (const auto& element : *list)
        {
            if (element.getDynamicObject() == nullptr)
                continue;

            const auto label = trimmedText (element, "label");
            bool accepted = false;
            const auto url = normaliseBrowserAddress (trimmedText (element, "url"), accepted);

            if (label.isNotEmpty() && accepted)
                newBookmarks.push_back ({ label, url });
        }
    }

    schemaVersion = juce::jmax (1, static_cast<int> (info.getProperty ("schema_version", 0)));
    docsAddress = trimmedText (info, "docs_url");
    sandboxAddress = newSandboxAddress;
    sandboxOrigin = newOrigin;
    sandboxFolder = trimmedText (info, "sandbox_dir");
    unkernelInstalled = static_cast<bool> (info.getProperty ("unkernel_installed", false));
    coopCoepEnabled = static_cast<bool> (info.getProperty ("coop_coep_enabled", false));
    serverBookmarks = std::move (newBookmarks);
    setDefaultBookmarks();

    if (sandboxAddress.isNotEmpty())
        currentSandboxAddress = sandboxAddress;

    rebuildBookmarkButtons();
    updateSandboxStatusLabel();

    if (sandboxView != nullptr && sandboxAddress.isNotEmpty())
    {
        sandboxView->setAllowedOrigin (sandboxOrigin);
        sandboxView->goToURL (sandboxAddress);
    }

    return true;
}

void StudioBrowserComponent::createSandboxView()
{
    if (sandboxViewCreated)
        return;

    sandboxViewCreated = true;
    reloadTried = outboxInstalled = drainInFlight = false;

    if (currentSandboxAddress.isEmpty() && sandboxAddress.isNotEmpty())
        currentSandboxAddress = sandboxAddress;

    makePrivateFolder (sandboxProfileFolder);
    WebKitView::Options options;
    options.dataFolder = sandboxProfileFolder;
    options.background = juce::Colour (0xff1e1e1e);
    options.nativeIntegration = true;
    options.userScripts.add (sandboxShimScript());
    sandboxView = std::make_unique<IsolatedWebView> (options);
    sandboxView->originLocked = true;

    if (sandboxOrigin.isNotEmpty())
        sandboxView->setAllowedOrigin (sandboxOrigin);

    juce::WeakReference<StudioBrowserComponent> weak (this);

    for (const auto* id : sandboxEventIds)
    {
        sandboxView->addEventListener (id, [weak, eventId = juce::String (id)] (const juce::var& payload)
        {
            if (weak != nullptr)
                weak->handleSandboxEvent (eventId, payload);
        });
    }

    sandboxView->onUrlChanged = [weak] (const juce::String& url)
    {
        if (weak != nullptr)
            weak->sandboxAddressChanged (url);
    };
    sandboxView->onPageLoaded = [weak] (const juce::String&)
    {
        if (weak != nullptr)
            weak->probeSandboxBridge();
    };
    sandboxView->onLoadError = [weak] (const juce::String& error)
    {
        if (weak != nullptr)
            weak->sandboxLoadFailed (error);
    };
    sandboxView->onProcessEnded = [weak] (const juce::String& reason)
    {
        if (weak != nullptr)
            weak->handleViewProcessEnded (reason);
    };
    addAndMakeVisible (*sandboxView);

    if (currentSandboxAddress.isNotEmpty())
        sandboxView->goToURL (currentSandboxAddress);
}

void StudioBrowserComponent::sandboxAddressChanged (const juce::String& address)
{
    currentSandboxAddress = address;

    if (isSandboxMode() && !addressFieldHasFocus())
        showInAddressField (address);

    reportAttachedUrl();
}

void StudioBrowserComponent::sandboxLoadFailed (const juce::String& error)
{
    lastError = "Sandbox load error: " + error;
    updateSandboxStatusLabel();
    report (lastError, true);
}

//==============================================================================
void StudioBrowserComponent::recordCapabilities (const juce::var& payload)
{
    if (hasField (payload, "crossOriginIsolated"))
        crossOriginIsolated = static_cast<bool> (payload.getProperty ("crossOriginIsolated", false));
    else if (hasField (payload, "cross_origin_isolated"))
        crossOriginIsolated = static_cast<bool> (payload.getProperty ("cross_origin_isolated", false));

    if (hasField (payload, "sharedArrayBuffer"))
        sharedArrayBuffer = static_cast<bool> (payload.getProperty ("sharedArrayBuffer", false));
    else if (hasField (payload, "shared_array_buffer"))
        sharedArrayBuffer = static_cast<bool> (payload.getProperty ("shared_array_buffer", false));

    if (hasField (payload, "jspi"))
        jspi = static_cast<bool> (payload.getProperty ("jspi", false));
}

void StudioBrowserComponent::afterReadyOrPing()
{
    if (pausedForRecording)
    {
        auto* payload = new juce::DynamicObject();
        payload->setProperty ("recording", true);
        sendSandboxHostCommand ("pause_for_recording", juce::var (payload));
        return;
    }

    runQueuedSandboxScript();
}

void StudioBrowserComponent::handleSandboxEvent (const juce::String& rawId, const juce::var& payload)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto id = rawId.trim().toLowerCase();
    const bool isObject = payload.getDynamicObject() != nullptr;

    // Only the page of the sandbox's own origin speaks for it.
    if (sandboxOrigin.isNotEmpty() && originOfBrowserAddress (currentSandboxAddress) != sandboxOrigin)
        return;

    if (id == "orvane_sandbox" && isObject)
    {
        id = trimmedText (payload, "type").toLowerCase();

        if (id.isEmpty())
            id = "sandbox_ready";
    }

    const bool isPing = id == "sandbox_ping" || (isObject && static_cast<bool> (payload.getProperty ("ping", false)));

    if (id == "sandbox_ready" || id == "sandbox_ping")
    {
        bridgeConnected = true;

        if (isObject)
            recordCapabilities (payload);

        if (!isPing)
        {
            refreshModeControls();
            updateSandboxStatusLabel();
            resized();
            report ("Sandbox WebKitGTK bridge connected", false);
            afterReadyOrPing();
            return;
        }

        ++pingCount;
        auto* pong = new juce::DynamicObject();
        pong->setProperty ("type", "pong");
        pong->setProperty ("seq", hasField (payload, "seq") ? juce::var (sequenceNumberOf (payload.getProperty ("seq", 0)))
                                                             : juce::var (pingCount));
        pong->setProperty ("nonce", hasField (payload, "nonce") ? payload.getProperty ("nonce", {}).toString()
                                                                : "orvane-pong-" + juce::String (pingCount));
        pong->setProperty ("status", "connected");
        pong->setProperty ("host", "Orvane");
        pong->setProperty ("origin", sandboxOrigin);
        pong->setProperty ("coopCoep", coopCoepEnabled || crossOriginIsolated);
        pong->setProperty ("pingCount", pingCount);
        pong->setProperty ("message", "pong (Orvane JUCE WebKitGTK host, ping #" + juce::String (pingCount) + ")");
        lastReply = juce::var (pong);
        deliverToPage (lastReply, true);
        refreshModeControls();
        updateSandboxStatusLabel();
        resized();
        report ("Sandbox bridge ping #" + juce::String (pingCount) + " -> pong", false);
        afterReadyOrPing();
        return;
    }

    if (id == "ask_agent")
    {
        juce::String question;

        for (const auto* key : { "text", "prompt", "message" })
            if (question.isEmpty() && isObject)
                question = trimmedText (payload, key);

        if (onAskAgent)
            onAskAgent (currentAddress(), question);

        return;
    }

    if (id == "audio_handoff" || id == "midi_handoff")
        handleHandoff (id, payload);
}

void StudioBrowserComponent::sendSandboxHostCommand (const juce::String& command, const juce::var& payload)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto name = command.trim().toLowerCase();

    if (name.isEmpty())
        return;

    auto* object = new juce::DynamicObject();

    if (auto* source = payload.getDynamicObject())
        for (const auto& property : source->getProperties())
            object->setProperty (property.name, property.value);

    ++hostCommandCounter;
    object->setProperty ("command", name);
    object->setProperty ("nonce", "orvane-cmd-" + juce::String (hostCommandCounter));
    lastHostCommand = juce::var (object);

    if (sandboxView != nullptr)
        deliverToPage (lastHostCommand, false);
}

void StudioBrowserComponent::deliverToPage (const juce::var& object, bool isReply)
{
    if (sandboxView == nullptr)
        return;

    sandboxView->emitEventIfBrowserIsVisible (isReply ? "orvane_sandbox_reply" : "orvane_sandbox_command", object);

    // The same object again as a literal from the JSON writer, so no text in it can end the call.
    const juce::String member = isReply ? "onHostReply" : "onHostCommand";
    sandboxView->evaluateJavascript ("(function (o) { var b = window.OrvaneSandboxBridge; if (b && typeof b." + member
                                     + " === 'function') b." + member + "(o); })(" + util::toJson (object) + ");");
}

void StudioBrowserComponent::probeSandboxBridge()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (sandboxView == nullptr)
        return;

    juce::WeakReference<StudioBrowserComponent> weak (this);
    auto* view = sandboxView.get();
    sandboxView->evaluateJavascript (probeExpression, [weak, view] (bool ok, const juce::var& result)
    {
        if (weak == nullptr || weak->sandboxView.get() != view)
            return;

        bool hasJuce = false, hasWebview = false;
        const auto parsed = ok && result.isString() ? util::parseJson (result.toString()) : juce::var();

        if (parsed.getDynamicObject() != nullptr)
        {
            hasJuce = static_cast<bool> (parsed.getProperty ("hasJuce", false));
            hasWebview = static_cast<bool> (parsed.getProperty ("hasWebview", false));
        }

        if (!hasJuce && hasWebview && !weak->reloadTried)
        {
            weak->reloadTried = true;
            view->refresh();
            return;
        }

        if (hasJuce && hasWebview)
            return;

        weak->outboxInstalled = true;
        view->evaluateJavascript (outboxShimScript());
        weak->updateBridgeTimer();
    });
}

//==============================================================================
void StudioBrowserComponent::updateBridgeTimer()
{
    const bool showing = attached && isShowing();
    int interval = 0;

    if (showing && isSandboxMode() && sandboxView != nullptr && outboxInstalled)
        interval = drainIntervalMs;
    else if (showing && !isSandboxMode() && browserView != nullptr)
        interval = probeIntervalMs;

    if (interval == 0)
    {
        stopTimer();
        probeInFlight = drainInFlight = false;
        return;
    }

    if (!isTimerRunning() || getTimerInterval() != interval)
        startTimer (interval);
}

void StudioBrowserComponent::timerCallback()
{
    if (!attached || !isShowing())
    {
        stopTimer();
        probeInFlight = drainInFlight = false;
        return;
    }

    if (isSandboxMode())
    {
        if (sandboxView == nullptr || !outboxInstalled)
        {
            stopTimer();
            return;
        }

        drainOutbox();
        return;
    }

    probeTick();
}

void StudioBrowserComponent::drainOutbox()
{
    if (drainInFlight)
        return;

    drainInFlight = true;
    juce::WeakReference<StudioBrowserComponent> weak (this);
    sandboxView->evaluateJavascript (drainExpression, [weak] (bool ok, const juce::var& result)
    {
        if (weak == nullptr)
            return;

        weak->drainInFlight = false;

        if (ok && result.isString())
            weak->handleDrainResult (result.toString());
    });
}

void StudioBrowserComponent::handleDrainResult (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto entries = util::parseJson (text);

    if (auto* list = entries.getArray())
    {
        for (const auto& entry : juce::Array<juce::var> (*list))
        {
            if (entry.getDynamicObject() == nullptr)
                continue;

            const auto id = entry.getProperty ("eventId", {}).toString();

            if (id.isNotEmpty())
                handleSandboxEvent (id, entry.getProperty ("payload", {}));
        }
    }
}

//==============================================================================
void StudioBrowserComponent::sendRunScript (const juce::String& title, const juce::String& script, int timeoutSeconds)
{
    auto* payload = new juce::DynamicObject();
    payload->setProperty ("title", title);
    payload->setProperty ("script", script);
    payload->setProperty ("timeout_s", juce::jlimit (1, 30, timeoutSeconds));
    payload->setProperty ("network", "offline");
    sendSandboxHostCommand ("run_script", juce::var (payload));
}

bool StudioBrowserComponent::runSandboxScript (const juce::String& title, const juce::String& script, int timeoutSeconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (script.trim().isEmpty())
    {
        lastError = "Rejected empty sandbox script";
        report (lastError, true);
        return false;
    }

    if (script.length() > maxScriptLength)
    {
        lastError = "Rejected sandbox script exceeding 4000 char limit";
        report (lastError, true);
        return false;
    }

    const auto timeout = juce::jlimit (1, 30, timeoutSeconds);
    auto name = title.trim().substring (0, 120);

    if (name.isEmpty())
        name = "Sandbox Script";

    lastSandboxTitle = name;
    lastError.clear();
    mode = 1;

    if (!attached)
    {
        attachWebView();
    }
    else
    {
        if (!creationDeferred)
            createSandboxView();

        refreshModeControls();
        updateBridgeTimer();
        reportAttachedUrl();
        resized();
        repaint();
    }

    if (pausedForRecording || !bridgeConnected)
    {
        queuedScript = true;
        queuedTitle = name;
        queuedScriptText = script;
        queuedTimeout = timeout;
        updateSandboxStatusLabel();
        report ((pausedForRecording ? "Sandbox script queued until audio recording stops: " : "Sandbox booting - queued script: ") + name,
                false);
        return true;
    }

    queuedScript = false;
    queuedTitle.clear();
    queuedScriptText.clear();
    queuedTimeout = 15;
    sendRunScript (name, script, timeout);
    updateSandboxStatusLabel();
    report ("Running sandbox script: " + name, false);
    return true;
}

void StudioBrowserComponent::runQueuedSandboxScript()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!queuedScript || !bridgeConnected || pausedForRecording)
        return;

    const auto title = queuedTitle;
    const auto script = queuedScriptText;
    const auto timeout = queuedTimeout;
    queuedScript = false;
    queuedTitle.clear();
    queuedScriptText.clear();
    queuedTimeout = 15;
    sendRunScript (title, script, timeout);
    updateSandboxStatusLabel();
    report ("Running queued sandbox script: " + title, false);
}

void StudioBrowserComponent::setRecordingActive (bool recording)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (recording == pausedForRecording)
        return;

    pausedForRecording = recording;
    const bool pageKnows = sandboxViewCreated || bridgeConnected;

    if (pageKnows)
    {
        auto* payload = new juce::DynamicObject();
        payload->setProperty ("recording", recording);
        sendSandboxHostCommand ("pause_for_recording", juce::var (payload));
    }

    updateSandboxStatusLabel();
    repaint();

    if (pageKnows)
        report (recording ? "Sandbox paused during active audio recording" : "Sandbox resumed after audio recording", false);

    if (!recording && bridgeConnected && queuedScript)
        runQueuedSandboxScript();
}

void StudioBrowserComponent::updateSandboxStatusLabel()
{
    if (pausedForRecording)
    {
        sandboxStatus.setColour (juce::Label::textColourId, juce::Colour (0xffffc107));
        sandboxStatus.setText ("Sandbox paused during active audio recording", juce::dontSendNotification);
        sandboxStatus.setTooltip (sandboxStatus.getText());
        return;
    }

    juce::String text = (coopCoepEnabled || crossOriginIsolated) ? "COOP/COEP Isolated Origin" : "Sandbox Origin (waiting for server)";
    text << " | " << (unkernelInstalled ? "unkernel-installed" : "unkernel-ready");

    if (bridgeConnected)
    {
        text << (pingCount == 0 ? juce::String (" | Bridge: Connected") : " | Bridge: Pong #" + juce::String (pingCount));

        if (sharedArrayBuffer)
            text << " | SAB";

        if (jspi)
            text << " | JSPI";
    }

    if (queuedScript)
        text << " | Queued: " << queuedTitle;

    if (sandboxOrigin.isNotEmpty())
        text << " | " << sandboxOrigin;

    sandboxStatus.setColour (juce::Label::textColourId, juce::Colour (0xff9b59b6));
    sandboxStatus.setText (text, juce::dontSendNotification);
    sandboxStatus.setTooltip (text);
}
