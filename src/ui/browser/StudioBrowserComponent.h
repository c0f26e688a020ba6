#pragma once

#include "ui/browser/BrowserAddress.h"
#include "ui/browser/WebKitView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The studio browser: web pages in up to eight tabs that share one web view, and the backend's
    sandbox page in a second view. Web views are made only once the owner attaches the browser,
    and made again after every move between the workspace and its floating window; tabs,
    addresses and marks live on here. Message thread only. */
class StudioBrowserComponent : public juce::Component, private juce::Timer
{
public:
    /** What Send to Sampler hands over: the page and the section of its media to grab. */
    struct SamplerCaptureSelection
    {
        juce::String url;
        double startSeconds = 0.0;
        double lengthSeconds = 30.0;
        double durationSeconds = 0.0;
    };

    struct BrowserTab
    {
        juce::String title, url;
    };

    struct BrowserBookmark
    {
        juce::String label, url;
    };

    struct MediaPageState
    {
        bool hasMedia = false;
        double currentTime = 0.0, duration = 0.0;
    };

    /** A web view with its own profile and the address filter on every navigation. */
    class IsolatedWebView : public WebKitView
    {
    public:
        using WebKitView::WebKitView;
        ~IsolatedWebView() override = default;

        bool pageAboutToLoad (const juce::String& newUrl) override;
        void pageFinishedLoading (const juce::String& url) override;
        bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
        void newWindowAttemptingToLoad (const juce::String& url) override;
        void webViewProcessEnded (const juce::String& reason) override;

        void setAllowedOrigin (const juce::String& origin) { allowedOrigin = origin.trim().toLowerCase(); }

        std::function<void (const juce::String&)> onUrlChanged, onPageLoaded, onLoadError, onProcessEnded;
        bool originLocked = false;
        juce::String allowedOrigin;

    private:
        bool isAllowed (const juce::String& normalised) const;
    };

    StudioBrowserComponent();
    ~StudioBrowserComponent() override;

    bool openUrl (const juce::String& address, const juce::String& title = {});
    bool navigateTo (const juce::String& text);
    void navigateFromAddressField();
    void selectTab (int index);
    void closeTab (int index);
    void setSandboxMode (bool sandbox);
    bool isSandboxMode() const noexcept { return mode == 1; }

    void attachWebView();
    void ensureWebView();
    void releaseWebViews();
    bool isWebViewAttached() const noexcept { return attached; }
    void setFloating (bool shouldFloat);
    bool isFloating() const noexcept { return floating; }

    juce::String currentAddress() const;
    const juce::String& getCurrentUrl() const noexcept { return currentWebAddress; }
    void setAttachUrlEnabled (bool on);
    void reportAttachedUrl();
    void refreshModeControls();
    /** Back and Forward are live only where the page view's history has a page to go to. */
    void refreshHistoryButtons();
    int getHeaderHeight (int width) const;

    const std::vector<BrowserTab>& getTabs() const noexcept { return tabs; }
    int getActiveTab() const noexcept { return activeTab; }
    const std::vector<BrowserBookmark>& getBookmarks() const noexcept { return bookmarks; }
    const juce::String& getLastError() const noexcept { return lastError; }
    IsolatedWebView* getBrowserView() const noexcept { return browserView.get(); }
    IsolatedWebView* getSandboxView() const noexcept { return sandboxView.get(); }
    juce::String getPlaceholderText() const { return placeholder.getText(); }
    bool isPlaceholderShowing() const { return placeholder.isVisible(); }

    // Media marks and Send to Sampler.
    void probeMediaThen (std::function<void()> continuation);
    void applyMediaProbeResult (const juce::String& text);
    double currentMediaTime() const;
    void markIn();
    void markOut();
    /** Clears both the in and the out mark when either is set. */
    void clearMarks (bool relayout);
    SamplerCaptureSelection getSamplerCaptureSelection() const;
    void sendToSampler();
    const MediaPageState& getMediaState() const noexcept { return mediaState; }
    bool hasInMark() const noexcept { return hasIn; }
    bool hasOutMark() const noexcept { return hasOut; }
    double getInTime() const noexcept { return inTime; }
    static juce::String formatMediaTime (double seconds);
    static juce::String mediaProbeScript();

    // Sandbox page: configuration, scripts, recording pause and the page's messages.
    /** The backend's browser configuration; false (and nothing changed) unless it is a JSON object. */
    bool applyBrowserInfo (const juce::String& json);
    /** Sends the agent's script to the sandbox page, or queues it; false when it is rejected. */
    bool runSandboxScript (const juce::String& title, const juce::String& script, int timeoutSeconds);
    void runQueuedSandboxScript();
    void setRecordingActive (bool recording);
    /** Every page message, whichever way it came. */
    void handleSandboxEvent (const juce::String& eventId, const juce::var& payload);
    /** The page's drained outbox, a JSON array of {"eventId", "payload"}: each entry is handled in turn. */
    void handleDrainResult (const juce::String& text);
    void sendSandboxHostCommand (const juce::String& command, const juce::var& payload);
    void probeSandboxBridge();

    const juce::String& getLastSandboxTitle() const noexcept { return lastSandboxTitle; }
    const juce::String& getSandboxAddress() const noexcept { return sandboxAddress; }
    const juce::String& getSandboxOrigin() const noexcept { return sandboxOrigin; }
    const juce::String& getSandboxFolder() const noexcept { return sandboxFolder; }
    int getSchemaVersion() const noexcept { return schemaVersion; }
    bool isBridgeConnected() const noexcept { return bridgeConnected; }
    bool isOutboxInstalled() const noexcept { return outboxInstalled; }
    bool isPausedForRecording() const noexcept { return pausedForRecording; }
    int getPingCount() const noexcept { return pingCount; }
    const juce::var& getLastReply() const noexcept { return lastReply; }
    const juce::var& getLastHostCommand() const noexcept { return lastHostCommand; }
    const juce::File& getLastHandoffFile() const noexcept { return lastHandoffFile; }

    /** The checks a hand-off file must pass; the canonical file, or an empty one with the reason. */
    static juce::File verifySandboxHandoffFile (const juce::File& sandboxFolder, const juce::String& path,
                                                const juce::String& kind, juce::String* error);
    static bool checkHandoffFileContents (const juce::File& file, const juce::String& kind, juce::String* error);
    static bool canonicalHandoffPath (const juce::File& file, juce::File& canonical);
    static bool isAllowedHandoffExtension (const juce::String& kind, const juce::String& extension);

    static juce::String sandboxShimScript();
    static juce::String outboxShimScript();
    static constexpr const char* probeExpression =
        "JSON.stringify({hasJuce: !!(window.__JUCE__ && window.__JUCE__.backend), "
        "hasWebview: !!(window.chrome && window.chrome.webview && typeof window.chrome.webview.postMessage === 'function'), "
        "coi: !!window.crossOriginIsolated})";
    static constexpr const char* drainExpression = "window.__orvaneDrainOutbox ? window.__orvaneDrainOutbox() : '[]'";
    static constexpr int drainIntervalMs = 150;
    static constexpr int maxScriptLength = 4000;

    std::function<void()> onPopOutRequested;
    std::function<void (const SamplerCaptureSelection&)> onSendToSampler;
    std::function<void (const juce::String& address)> onAnalyzeReference;
    std::function<void (bool attached, const juce::String& address)> onAttachedUrlChanged;
    std::function<void (const juce::String& address, const juce::String& question)> onAskAgent;
    std::function<void (const juce::String& text, bool isError)> onStatusMessage;
    /** The sandbox page handed over a verified MIDI or WAV file. */
    std::function<void (const juce::File&)> onSandboxMidiHandoff, onSandboxAudioHandoff;
    std::function<void (const juce::String& eventId, const juce::var& payload)> onSandboxEvent;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** Children a test presses, as a user would. */
    juce::TextButton& getTabButton (int index) { return tabButtons[(size_t) index]; }
    juce::TextButton& getCloseButton (int index) { return closeButtons[(size_t) index]; }
    juce::TextButton& getWebButton() { return webButton; }
    juce::TextButton& getSandboxButton() { return sandboxButton; }
    juce::TextButton& getBackButton() { return backButton; }
    juce::TextButton& getForwardButton() { return forwardButton; }
    juce::TextButton& getReloadButton() { return reloadButton; }
    juce::TextEditor& getAddressField() { return addressField; }
    juce::TextButton& getPopOutButton() { return popOutButton; }
    juce::TextButton& getInButton() { return inButton; }
    juce::TextButton& getOutButton() { return outButton; }
    juce::TextButton& getSendToSamplerButton() { return sendButton; }
    juce::TextButton& getAnalyzeButton() { return analyzeButton; }
    juce::TextButton& getAttachButton() { return attachButton; }
    juce::TextButton& getAskAgentButton() { return askAgentButton; }
    juce::Label& getSandboxStatusLabel() { return sandboxStatus; }
    juce::TextButton* getBookmarkButton (int index) const
    {
        return juce::isPositiveAndBelow (index, (int) bookmarkButtons.size()) ? bookmarkButtons[(size_t) index].get() : nullptr;
    }

    static constexpr int maxTabs = 8;
    static constexpr int probeIntervalMs = 600;

private:
    /** A mark button: a right-click clears its mark and is not also a click. */
    class MarkButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void clicked (const juce::ModifierKeys& modifiers) override;
        /** The framework reports a right-button release as a click too; that one only cleared. */
        bool wasPopupClick() const noexcept { return popupClick; }

    private:
        bool popupClick = false;
    };

    void timerCallback() override;
    void createBrowserView();
    void createSandboxView();
    void updateSandboxStatusLabel();
    void sandboxAddressChanged (const juce::String& address);
    void sandboxLoadFailed (const juce::String& error);
    void deliverToPage (const juce::var& object, bool isReply);
    void drainOutbox();
    void handleHandoff (const juce::String& eventId, const juce::var& payload);
    void recordCapabilities (const juce::var& payload);
    void afterReadyOrPing();
    void report (const juce::String& text, bool isError);
    void sendRunScript (const juce::String& title, const juce::String& script, int timeoutSeconds);
    void updateBridgeTimer();
    void probeTick();
    /** The tab view goes to the current web address, once the browser is attached. */
    void loadCurrentAddressInView();
    void handlePageUrl (const juce::String& address);
    void handleWebLoadError (const juce::String& error);
    void handleViewProcessEnded (const juce::String& reason);
    void updateActiveTab (const juce::String& address);
    void refreshTabButtons();
    void refreshAttachButton();
    void setDefaultBookmarks();
    void rebuildBookmarkButtons();
    void checkMediaKey (const juce::String& address, bool relayout);
    void updateMarkButtons (bool relayout);
    void showInAddressField (const juce::String& text);
    bool addressFieldHasFocus() const;
    /** The normalised address; empty, with the rejection reported, for one the filter refuses. */
    juce::String acceptAddress (const juce::String& text);
    void layoutActionRow (juce::Rectangle<int> row, bool rightAligned);
    std::unique_ptr<IsolatedWebView> makeView (const juce::File& profile, bool nativeIntegration);
    static void makePrivateFolder (const juce::File& folder);

    int mode = 0;
    bool attached = false, browserViewCreated = false, sandboxViewCreated = false, creationDeferred = false;
    bool floating = false, attachUrl = true;
    juce::String currentWebAddress { BrowserSites::videoStartPage };
    juce::String lastError;
    inline static const juce::String webLoadErrorLead { "Web load error: " };
    std::vector<BrowserTab> tabs;
    int activeTab = 0;
    std::vector<BrowserBookmark> bookmarks;
    juce::File webProfileFolder, sandboxProfileFolder;
    std::unique_ptr<IsolatedWebView> browserView, sandboxView;

    MediaPageState mediaState;
    juce::String mediaKey;
    bool hasIn = false, hasOut = false;
    double inTime = 0.0, outTime = 0.0;
    bool probeInFlight = false;

    // Browser configuration from the backend.
    int schemaVersion = 1;
    juce::String docsAddress, sandboxAddress, sandboxOrigin, sandboxFolder;
    bool unkernelInstalled = false, coopCoepEnabled = false;
    std::vector<BrowserBookmark> serverBookmarks;

    // Sandbox page and bridge.
    juce::String currentSandboxAddress, lastSandboxTitle;
    bool bridgeConnected = false, crossOriginIsolated = false, sharedArrayBuffer = false, jspi = false;
    int pingCount = 0, hostCommandCounter = 0;
    juce::var lastReply, lastHostCommand;
    bool outboxInstalled = false, drainInFlight = false, reloadTried = false;
    bool pausedForRecording = false;
    bool queuedScript = false;
    juce::String queuedTitle, queuedScriptText;
    int queuedTimeout = 15;
    juce::File lastHandoffFile;

    std::array<juce::TextButton, maxTabs> tabButtons, closeButtons;
    juce::TextButton webButton { "Web" }, sandboxButton { "Sandbox" };
    juce::TextButton backButton { "<" }, forwardButton { ">" }, reloadButton { "R" };
    juce::TextEditor addressField;
    juce::TextButton goButton { "Go" }, popOutButton { "Pop Out" };
    juce::Label sandboxStatus;
    MarkButton inButton { "In" }, outButton { "Out" };
    juce::TextButton sendButton { "Send to Sampler" }, analyzeButton { "Analyze Ref" };
    juce::TextButton attachButton { "Attach URL" }, askAgentButton { "Ask Agent" };
    juce::Label placeholder;
    std::vector<std::unique_ptr<juce::TextButton>> bookmarkButtons;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StudioBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioBrowserComponent)
};
