/*
 * Connects one web page to the application through a replaceable backend. Calls such as goToURL
 * and evaluateJavascript pass through to the backend, and its reports come back through the handle
 * methods, which update the view's state and then call a virtual hook or a stored callback.
 * Evaluations are matched to their answers by number in pendingEvaluations. With native
 * integration on, the constructor puts the bootstrap script and its token into the options before
 * the backend is made, and handlePageMessage later checks that same token. The backend may be
 * null, so it is tested before each use.
 */
#include "ui/browser/WebKitView.h"

#include "ui/browser/WebKitProcess.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

namespace
{
// The factory sits in a function-local static, so it is constructed on first use and can be set
// from any other static initialiser. It starts empty, which the constructor takes as the choice of
// WebKitProcess.
WebKitView::BackendFactory& backendFactory()
{
    static WebKitView::BackendFactory factory;
    return factory;
}

// 128 bits from the system's random source: a page must not be able to guess it.
juce::String makeMessageToken()
{
    juce::uint8 bytes[16] = {};
    juce::FileInputStream random (juce::File ("/dev/urandom"));

    // A short read counts as a failure too: the fallback then overwrites all 16 bytes, so the
    // token never mixes a partial read with zeros.
    if (!random.openedOk() || random.read (bytes, (int) sizeof (bytes)) != (int) sizeof (bytes))
        for (auto& b : bytes)
            b = (juce::uint8) juce::Random::getSystemRandom().nextInt (256);

    // Group size 0 leaves out the spaces, so 16 bytes become 32 hex digits.
    return juce::String::toHexString (bytes, (int) sizeof (bytes), 0);
}

// The copy beside the running executable wins over the build tree's path, which exists only when
// the macro is defined at compile time. An empty string means neither file was found, and the
// constructor hands it to WebKitProcess as it is.
juce::String locateProgramPath()
{
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("orvane-webview");

    if (beside.existsAsFile())
        return beside.getFullPathName();

#ifdef ORVANE_WEBVIEW_BUILD_PATH
    const juce::File built (ORVANE_WEBVIEW_BUILD_PATH);

    if (built.existsAsFile())
        return built.getFullPathName();
#endif

    return {};
}
} // namespace

juce::String WebKitView::locateProgram() { return locateProgramPath(); }

void WebKitView::setBackendFactory (BackendFactory factory) { backendFactory() = std::move (factory); }

// Builds one self-calling expression: the function text is followed by the token as a JSON string
// literal in the call's parentheses. The script returns early when a backend is already there, so
// a second run in the same document keeps the listeners. Both emitEvent and the
// window.chrome.webview.postMessage form end in post(), which adds the token and sends one JSON
// string, the form that handlePageMessage parses.
juce::String WebKitView::bootstrapScript (const juce::String& token)
{
    // The token lives only in this closure; frames and scripts that post to the handler directly
    // do not have it.
    return "(function (token) {" R"JS(
  if (window.__JUCE__ && window.__JUCE__.backend) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane;
  var listeners = {};
  function post(eventId, payload) {
    if (!handler) return;
    handler.postMessage(JSON.stringify({ token: token, eventId: String(eventId), payload: payload === undefined ? null : payload }));
  }
  var backend = {
    emitEvent: function (eventId, payload) { post(eventId, payload); },
    addEventListener: function (eventId, fn) {
      (listeners[eventId] = listeners[eventId] || []).push(fn);
      return [eventId, fn];
    },
    removeEventListener: function (pair) {
      var list = listeners[pair[0]] || [];
      var i = list.indexOf(pair[1]);
      if (i >= 0) list.splice(i, 1);
    },
    emitByBackend: function (eventId, payloadText) {
      var payload = payloadText;
      try { payload = JSON.parse(payloadText); } catch (e) {}
      (listeners[eventId] || []).slice().forEach(function (fn) { try { fn(payload); } catch (e) {} });
    }
  };
  window.__JUCE__ = { backend: backend };
  window.chrome = window.chrome || {};
  window.chrome.webview = window.chrome.webview || {};
  window.chrome.webview.postMessage = function (message) {
    var m = message;
    if (typeof m === "string") { try { m = JSON.parse(m); } catch (e) { return; } }
    if (m && typeof m === "object" && typeof m.eventId === "string") post(m.eventId, m.payload);
  };
}))JS" "(" + util::toJson (juce::var (token)) + ");";
}

WebKitView::WebKitView (const Options& opts) : options (opts)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (options.nativeIntegration)
    {
        // A token supplied by the caller is kept. The result is written back into the view's own
        // options, because handlePageMessage compares against that copy.
        if (options.messageToken.isEmpty())
            options.messageToken = makeMessageToken();

        // Index 0 puts the bridge ahead of the caller's scripts, so they can already use
        // window.__JUCE__.backend when they run.
        options.userScripts.insert (0, bootstrapScript (options.messageToken));
    }

    if (backendFactory())
        backend = backendFactory() (*this, options);
    else
        backend = std::make_unique<WebKitProcess> (*this, options, locateProgram());

    if (auto* embedded = backend != nullptr ? backend->getEmbeddedComponent() : nullptr)
        addAndMakeVisible (embedded);
}

WebKitView::~WebKitView()
{
    // Callbacks still waiting for a page answer are dropped with the view.
    pendingEvaluations.clear();
    // Reset by hand because members are destroyed in reverse order: left alone, the backend would
    // outlive the two maps declared after it while still holding a reference to this view.
    backend.reset();
}

void WebKitView::goToURL (const juce::String& url)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    lastRequestedUrl = url;

    if (backend != nullptr)
        backend->load (url);
}

void WebKitView::goBack()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (backend != nullptr)
        backend->goBack();
}

void WebKitView::goForward()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (backend != nullptr)
        backend->goForward();
}

void WebKitView::refresh()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (backend != nullptr)
        backend->reload();
}

// The callback is stored before the backend is called, so even an answer given during that call
// finds it. Without a callback no entry is made, and handleEvaluationResult ignores the answer.
void WebKitView::evaluateJavascript (const juce::String& script, EvaluationCallback callback)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto id = nextEvaluationId++;

    if (callback != nullptr)
        pendingEvaluations[id] = std::move (callback);

    if (backend != nullptr)
        backend->evaluate (id, script);
}

void WebKitView::emitEventIfBrowserIsVisible (const juce::String& eventId, const juce::var& payload)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An event for a view that is not showing is dropped, not queued for later.
    if (!isShowing())
        return;

    // Both texts go in as JSON string literals, so nothing in them can end the call early.
    const auto payloadText = util::toJson (payload);
    // The payload is encoded twice. An object {"a":1} first becomes that text, then the literal
    // "{\"a\":1}" in the script, and emitByBackend parses it back into an object. The leading test
    // makes the script do nothing on a page that lacks the bridge.
    evaluateJavascript ("window.__JUCE__ && window.__JUCE__.backend.emitByBackend("
                        + util::toJson (juce::var (eventId)) + ", "
                        + util::toJson (juce::var (payloadText)) + ");");
}

void WebKitView::addEventListener (const juce::String& eventId, EventListener listener)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // One listener per event id: adding another under the same id replaces the first.
    eventListeners[eventId] = std::move (listener);
}

bool WebKitView::pageAboutToLoad (const juce::String&) { return true; }
void WebKitView::pageFinishedLoading (const juce::String&) {}
bool WebKitView::pageLoadHadNetworkError (const juce::String&) { return false; }
void WebKitView::newWindowAttemptingToLoad (const juce::String&) {}
void WebKitView::webViewProcessEnded (const juce::String&) {}

// The answer is given before this method returns, so an override of pageAboutToLoad must decide at
// once. The id goes back unchanged, since it is what tells the backend which waiting navigation is
// meant.
void WebKitView::handleNavigationRequest (juce::int64 navigationId, const juce::String& url)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool allow = pageAboutToLoad (url);

    if (backend != nullptr)
        backend->answerNavigation (navigationId, allow);
}

void WebKitView::handlePageFinished (const juce::String& url, bool canGoBack, bool canGoForward)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Stored before the hook runs, so an override of pageFinishedLoading already reads the new
    // values from canGoBack and canGoForward.
    historyBack = canGoBack;
    historyForward = canGoForward;
    pageFinishedLoading (url);
}

void WebKitView::handleLoadFailed (const juce::String& error) { pageLoadHadNetworkError (error); }

void WebKitView::handleNewWindowRequest (const juce::String& url) { newWindowAttemptingToLoad (url); }

void WebKitView::handleEvaluationResult (int requestId, bool ok, const juce::var& result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto found = pendingEvaluations.find (requestId);

    // An unknown id is normal: the evaluation had no callback, or handleProcessEnded has already
    // answered it.
    if (found == pendingEvaluations.end())
        return;

    // The entry is taken out before the call, so the callback runs once and may start another
    // evaluation without touching an entry in use.
    auto callback = std::move (found->second);
    pendingEvaluations.erase (found);
    callback (ok, result);
}

void WebKitView::handlePageMessage (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto message = util::parseJson (text);

    // Text that does not parse to an object, or whose token differs, ends here without an answer
    // to the page.
    if (!options.nativeIntegration || message.getDynamicObject() == nullptr
        || message.getProperty ("token", {}).toString() != options.messageToken)
        return;

    const auto eventId = message.getProperty ("eventId", {}).toString();
    const auto found = eventListeners.find (eventId);

    if (eventId.isNotEmpty() && found != eventListeners.end() && found->second != nullptr)
        found->second (message.getProperty ("payload", {}));
}

void WebKitView::handleProcessEnded (const juce::String& reason)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Nothing will answer the waiting evaluations any more.
    auto waiting = std::move (pendingEvaluations);
    // A moved-from map has no guaranteed content, hence the clear. Callbacks that start new
    // evaluations add to this map and not to the one being walked.
    pendingEvaluations.clear();

    for (auto& entry : waiting)
        if (entry.second != nullptr)
            entry.second (false, {});

    webViewProcessEnded (reason);
}

// The constructor adds the embedded component without giving it bounds; its size comes from here.
void WebKitView::resized()
{
    if (auto* embedded = backend != nullptr ? backend->getEmbeddedComponent() : nullptr)
        embedded->setBounds (getLocalBounds());
}

void WebKitView::paint (juce::Graphics& g) { g.fillAll (options.background); }
