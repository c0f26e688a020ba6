#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

/** A web view on WebKitGTK. The page runs in the orvane-webview program, whose window is embedded
    here; this component only speaks to it. Message thread only. Subclasses decide navigations in
    pageAboutToLoad, which the program waits for before a top-frame navigation goes ahead. */
class WebKitView : public juce::Component
{
public:
    struct Options
    {
        juce::File dataFolder; // cookies, storage and cache; none keeps nothing
        juce::Colour background { 0xff1e1e1e };
        juce::StringArray userScripts; // run in the top frame at document start, in order
        bool nativeIntegration = false; // pages may post messages to the host
        /** Carried by every post of the top frame's bridge; a post without it is dropped. Made
            fresh for each view when left empty. */
        juce::String messageToken;
    };

    using EvaluationCallback = std::function<void (bool ok, const juce::var& result)>;
    using EventListener = std::function<void (const juce::var& payload)>;

    /** What drives the page: the WebKitGTK program, or a test's stand-in. */
    class Backend
    {
    public:
        virtual ~Backend() = default;
        virtual void load (const juce::String& url) = 0;
        virtual void goBack() = 0;
        virtual void goForward() = 0;
        virtual void reload() = 0;
        virtual void evaluate (int requestId, const juce::String& script) = 0;
        virtual void answerNavigation (juce::int64 navigationId, bool allow) = 0;
        /** The embedded window, when there is one; the view keeps it at its own bounds. */
        virtual juce::Component* getEmbeddedComponent() { return nullptr; }
    };

    using BackendFactory = std::function<std::unique_ptr<Backend> (WebKitView&, const Options&)>;
    /** Tests put a stand-in here; an empty factory restores the WebKitGTK program. */
    static void setBackendFactory (BackendFactory factory);

    /** The orvane-webview program: beside the executable, else the one of the build tree. */
    static juce::String locateProgram();

    static constexpr const char* startFailureText = "WebKitGTK web view could not be started";

    explicit WebKitView (const Options& options);
    ~WebKitView() override;

    void goToURL (const juce::String& url);
    void goBack();
    void goForward();
    void refresh();

    void evaluateJavascript (const juce::String& script, EvaluationCallback callback = nullptr);
    /** Hands the page an event through window.__JUCE__.backend, only while this view is on screen. */
    void emitEventIfBrowserIsVisible (const juce::String& eventId, const juce::var& payload);
    void addEventListener (const juce::String& eventId, EventListener listener);

    /** As of the last finished page: none before one has finished. */
    bool canGoBack() const noexcept { return historyBack; }
    bool canGoForward() const noexcept { return historyForward; }

    virtual bool pageAboutToLoad (const juce::String& newUrl);
    virtual void pageFinishedLoading (const juce::String& url);
    /** Returning false keeps WebKit's own error page away (it never shows here). */
    virtual bool pageLoadHadNetworkError (const juce::String& errorInfo);
    virtual void newWindowAttemptingToLoad (const juce::String& url);
    /** The page program could not start or stopped; the page is gone until the view is made again. */
    virtual void webViewProcessEnded (const juce::String& reason);

    // Reports from the backend, on the message thread.
    void handleNavigationRequest (juce::int64 navigationId, const juce::String& url);
    /** canGoBack and canGoForward: whether the view's history has a page before and after this one. */
    void handlePageFinished (const juce::String& url, bool canGoBack = false, bool canGoForward = false);
    void handleLoadFailed (const juce::String& error);
    void handleNewWindowRequest (const juce::String& url);
    void handleEvaluationResult (int requestId, bool ok, const juce::var& result);
    /** A page message: JSON text {"eventId", "payload"}; only registered ids reach a listener. */
    void handlePageMessage (const juce::String& text);
    void handleProcessEnded (const juce::String& reason);

    void resized() override;
    void paint (juce::Graphics&) override;

    /** The bootstrap script that gives a page window.__JUCE__.backend; added first when native
        integration is on. Only the top frame runs it, so only it knows the token. */
    static juce::String bootstrapScript (const juce::String& token);

private:
    Options options;
    std::unique_ptr<Backend> backend;
    std::map<int, EvaluationCallback> pendingEvaluations;
    std::map<juce::String, EventListener> eventListeners;
    int nextEvaluationId = 1;
    juce::String lastRequestedUrl;
    bool historyBack = false, historyForward = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebKitView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebKitView)
};
