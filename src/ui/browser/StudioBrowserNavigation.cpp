/*
 * Keeps the current address, the tab list, the address field and the web views in step. Addresses
 * from the user or the app pass acceptAddress, while those the page reports arrive through
 * handlePageUrl, which records them without loading again. All tabs share one browserView, so
 * changing tab loads that tab's address into it. Views are built only while the component is
 * attached, and creationDeferred marks a build that waits for a window. releaseWebViews returns
 * everything to the state before the first build.
 */
#include "ui/browser/StudioBrowserComponent.h"

#include "util/ThreadChecks.h"

#include <sys/stat.h>

// An empty result means refused. Acceptance clears lastError, which also lifts the block that
// sendToSampler applies after a failed load.
juce::String StudioBrowserComponent::acceptAddress (const juce::String& text)
{
    bool accepted = false;
    const auto normalised = normaliseBrowserAddress (text, accepted);

    if (accepted)
    {
        lastError.clear();
        return normalised;
    }

    // Only the first 80 characters are quoted, so a very long input can't flood the status
    // message.
    lastError = "Blocked unsafe or invalid URL: " + text.trim().substring (0, 80);

    if (onStatusMessage)
        onStatusMessage (lastError, true);

    return {};
}

bool StudioBrowserComponent::addressFieldHasFocus() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == &addressField || addressField.isParentOf (focused));
}

void StudioBrowserComponent::showInAddressField (const juce::String& text)
{
    // Skips equal text, and sends no notification, so that syncing the field is not taken for
    // typing.
    if (addressField.getText() != text)
        addressField.setText (text, juce::dontSendNotification);
}

void StudioBrowserComponent::loadCurrentAddressInView()
{
    // Nothing is lost by returning here: the address is already in currentWebAddress, and
    // createBrowserView loads it once a view is built.
    if (!attached || creationDeferred)
        return;

    createBrowserView();

    if (browserView != nullptr && currentWebAddress.isNotEmpty())
        browserView->goToURL (currentWebAddress);
}

// Opens the address in a tab of its own, or goes to the tab that already has it. Returns false
// only when the address is refused.
bool StudioBrowserComponent::openUrl (const juce::String& address, const juce::String& title)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto normalised = acceptAddress (address);

    if (normalised.isEmpty())
        return false;

    if (tabs.empty())
    {
        // The page shown so far becomes the first tab, so opening another one doesn't lose it.
        tabs.push_back ({ browserTabTitle (currentWebAddress, {}), currentWebAddress });
        activeTab = 0;
    }
    else
    {
        activeTab = juce::jlimit (0, (int) tabs.size() - 1, activeTab);

        // Stored first, so that the search below compares against the page the active tab is on
        // now.
        if (currentWebAddress.isNotEmpty())
            tabs[(size_t) activeTab].url = currentWebAddress;
    }

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        // An address that is already open is selected, not duplicated; its title changes only if a
        // new one was given.
        if (tabs[i].url == normalised)
        {
            if (title.trim().isNotEmpty())
                tabs[i].title = browserTabTitle (normalised, title);

            selectTab ((int) i);
            return true;
        }
    }

    if ((int) tabs.size() >= maxTabs)
    {
        // The first tab is never dropped for room.
        tabs.erase (tabs.begin() + 1);

        if (activeTab > 1)
            --activeTab;
    }

    tabs.push_back ({ browserTabTitle (normalised, title), normalised });
    activeTab = (int) tabs.size() - 1;
    mode = 0;

    // No relayout is asked for, because resized is called below anyway.
    checkMediaKey (normalised, false);
    currentWebAddress = normalised;
    showInAddressField (currentWebAddress);

    loadCurrentAddressInView();

    refreshTabButtons();
    refreshModeControls();
    updateBridgeTimer();
    reportAttachedUrl();
    resized();
    repaint();
    return true;
}

// Loads the tab's address even when that tab is already the active one, and always returns to web
// mode.
void StudioBrowserComponent::selectTab (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!juce::isPositiveAndBelow (index, (int) tabs.size()))
        return;

    activeTab = index;
    mode = 0;
    const auto url = tabs[(size_t) index].url;
    checkMediaKey (url, false);
    // Must be worked out before currentWebAddress is overwritten; an address that stays the same
    // is not reported again.
    const bool changed = url != currentWebAddress;
    currentWebAddress = url;
    showInAddressField (currentWebAddress);

    loadCurrentAddressInView();

    refreshTabButtons();
    refreshModeControls();
    updateBridgeTimer();

    if (changed)
        reportAttachedUrl();

    resized();
    repaint();
}

void StudioBrowserComponent::closeTab (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The last remaining tab can't be closed.
    if (tabs.size() < 2 || !juce::isPositiveAndBelow (index, (int) tabs.size()))
        return;

    const bool wasActive = index == activeTab;
    tabs.erase (tabs.begin() + index);

    // Keeps activeTab on the same page. With tabs A, B, C and C active at 2, closing A moves it to
    // 1, still C. Closing C itself leaves 2 out of range, so it becomes 1, which is B.
    if (index < activeTab)
        --activeTab;
    else if (activeTab >= (int) tabs.size())
        activeTab = (int) tabs.size() - 1;

    // The index now points at a neighbour whose page is not loaded yet; selectTab loads it.
    if (wasActive)
    {
        selectTab (activeTab);
        return;
    }

    refreshTabButtons();
    refreshModeControls();
    resized();
    repaint();
}

// Changes the address of the active tab, where openUrl would add a tab.
bool StudioBrowserComponent::navigateTo (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto normalised = acceptAddress (text);

    if (normalised.isEmpty())
        return false;
    checkMediaKey (normalised, true);
    currentWebAddress = normalised;
    updateActiveTab (normalised);

    if (!isSandboxMode())
        showInAddressField (currentWebAddress);

    loadCurrentAddressInView();

    reportAttachedUrl();
    return true;
}

void StudioBrowserComponent::navigateFromAddressField()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Read first: switching modes rewrites the field.
    const auto typed = addressField.getText();

    // Web mode is entered even if navigateTo then refuses the text.
    if (isSandboxMode())
        setSandboxMode (false);

    navigateTo (typed);
}

void StudioBrowserComponent::updateActiveTab (const juce::String& address)
{
    if (tabs.empty())
    {
        tabs.push_back ({ browserTabTitle (address, {}), address });
        activeTab = 0;
    }
    else
    {
        activeTab = juce::jlimit (0, (int) tabs.size() - 1, activeTab);
        auto& tab = tabs[(size_t) activeTab];
        // The old host has to be read before tab.url is replaced. A title given to openUrl thus
        // survives moves within one host: going from one page to another on the same host keeps
        // it, a new host replaces it.
        const auto oldHost = hostOfBrowserAddress (tab.url);
        const auto newHost = hostOfBrowserAddress (address);
        tab.url = address;

        if (tab.title.isEmpty() || (newHost.isNotEmpty() && newHost != oldHost))
            tab.title = browserTabTitle (address, {});
    }

    if (tabs.size() >= 2)
        refreshTabButtons();
}

// Called for the view's own page changes and for each probe that returns an address. It never
// calls goToURL, which would reload the page that just reported itself. Unlike acceptAddress, it
// drops an unusable address silently and leaves lastError alone.
void StudioBrowserComponent::handlePageUrl (const juce::String& address)
{
    bool accepted = false;
    const auto normalised = normaliseBrowserAddress (address, accepted);

    if (!accepted || normalised.isEmpty())
        return;

    checkMediaKey (normalised, true);
    refreshHistoryButtons();
    const bool changed = normalised != currentWebAddress;
    currentWebAddress = normalised;
    updateActiveTab (normalised);

    // The field is left alone while it has the focus, or a report from the page would overwrite
    // what the user is typing.
    if (!isSandboxMode() && !addressFieldHasFocus())
        showInAddressField (currentWebAddress);

    if (changed)
        reportAttachedUrl();
}

void StudioBrowserComponent::handleWebLoadError (const juce::String& error)
{
    // sendToSampler recognises a failed page by this lead, so the text must keep starting with it.
    lastError = webLoadErrorLead + error;

    if (onStatusMessage)
        onStatusMessage (lastError, true);
}

void StudioBrowserComponent::setSandboxMode (bool sandbox)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    mode = sandbox ? 1 : 0;

    // When detached or deferred only the mode is stored; attachWebView or ensureWebView later
    // builds the view that fits it.
    if (attached && !creationDeferred)
    {
        if (sandbox)
            createSandboxView();
        else
            createBrowserView();
    }

    refreshModeControls();
    updateBridgeTimer();
    reportAttachedUrl();
    resized();
    repaint();
}

//==============================================================================
void StudioBrowserComponent::makePrivateFolder (const juce::File& folder)
{
    // Site logins live here: only this user may read them, also when the folders were made before.
    folder.createDirectory();

    // The parent's mode is changed as well, so the folder passed in must sit in a parent that no
    // other user needs to enter.
    for (const auto& f : { folder.getParentDirectory(), folder })
        chmod (f.getFullPathName().toRawUTF8(), 0700);
}

std::unique_ptr<StudioBrowserComponent::IsolatedWebView> StudioBrowserComponent::makeView (const juce::File& profile,
                                                                                             bool nativeIntegration)
{
    // The folder is made and restricted before the view that stores its data there is built.
    makePrivateFolder (profile);
    WebKitView::Options options;
    options.dataFolder = profile;
    options.background = juce::Colour (0xff1e1e1e);
    options.nativeIntegration = nativeIntegration;
    return std::make_unique<IsolatedWebView> (options);
}

void StudioBrowserComponent::createBrowserView()
{
    if (browserViewCreated)
        return;

    // Set before the view is built, so a nested call returns at once instead of making a second
    // one.
    browserViewCreated = true;
    browserView = makeView (webProfileFolder, false);
    // The callbacks hold a weak reference, so a late call from the view does nothing once this
    // component has gone.
    juce::WeakReference<StudioBrowserComponent> weak (this);
    browserView->onUrlChanged = [weak] (const juce::String& url)
    {
        if (weak != nullptr)
            weak->handlePageUrl (url);
    };
    browserView->onLoadError = [weak] (const juce::String& error)
    {
        if (weak != nullptr)
            weak->handleWebLoadError (error);
    };
    browserView->onProcessEnded = [weak] (const juce::String& reason)
    {
        if (weak != nullptr)
            weak->handleViewProcessEnded (reason);
    };
    // Added hidden; addChildComponent does not make it visible.
    addChildComponent (*browserView);

    if (currentWebAddress.isNotEmpty())
        browserView->goToURL (currentWebAddress);
}

void StudioBrowserComponent::handleViewProcessEnded (const juce::String& reason)
{
    // The page is gone but the app is not: say so, and let Reload (or the next attach) make a new
    // view. The view that reports it is still on the stack, so it goes after this call returns.
    lastError = (isSandboxMode() ? "Sandbox load error: " : "Web load error: ") + reason;

    if (onStatusMessage)
        onStatusMessage (lastError, true);

    juce::WeakReference<StudioBrowserComponent> weak (this);
    juce::MessageManager::callAsync ([weak, reason]
    {
        if (weak == nullptr)
            return;

        const bool wasAttached = weak->attached;
        weak->releaseWebViews();
        // releaseWebViews defers creation while attached, and the next visibility change would
        // then rebuild the view by itself. Clearing the flag leaves the restart to the user.
        weak->creationDeferred = false;
        weak->attached = wasAttached;
        // Has to follow releaseWebViews, which writes its own text here.
        weak->placeholder.setText (reason + ". Press R to reload.", juce::dontSendNotification);
        weak->refreshModeControls();
    });
}

// Builds the view for the current mode at once, without the window check that ensureWebView makes.
void StudioBrowserComponent::attachWebView()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    attached = true;
    creationDeferred = false;

    if (isSandboxMode())
        createSandboxView();
    else
        createBrowserView();

    refreshModeControls();
    updateBridgeTimer();
    reportAttachedUrl();
    resized();
    repaint();
}

void StudioBrowserComponent::ensureWebView()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A detached component has nothing to wait for, so a pending build is cancelled.
    if (!attached)
    {
        creationDeferred = false;
        return;
    }

    auto* top = getTopLevelComponent();
    const bool onWindow = getPeer() != nullptr || (top != nullptr && top->getPeer() != nullptr);

    if (isVisible() && isShowing() && onWindow)
    {
        creationDeferred = false;

        if (isSandboxMode())
            createSandboxView();
        else
            createBrowserView();

        refreshModeControls();
        updateBridgeTimer();
        resized();
        repaint();
        return;
    }

    // visibilityChanged and parentHierarchyChanged look at this flag and try again.
    creationDeferred = true;

    if (isShowing())
    {
        juce::WeakReference<StudioBrowserComponent> weak (this);
        juce::MessageManager::callAsync ([weak]
        {
            // Tested again because the state may have changed while the call was queued.
            if (weak != nullptr && weak->creationDeferred && weak->isShowing())
                weak->ensureWebView();
        });
    }
}

void StudioBrowserComponent::visibilityChanged()
{
    if (creationDeferred && attached && isVisible())
        ensureWebView();

    updateBridgeTimer();
}

void StudioBrowserComponent::parentHierarchyChanged()
{
    if (creationDeferred && attached && isVisible())
        ensureWebView();

    updateBridgeTimer();
}

void StudioBrowserComponent::releaseWebViews()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    stopTimer();
    // Replies from the views removed below may never arrive, and a flag left set would block later
    // probes.
    probeInFlight = false;
    drainInFlight = reloadTried = outboxInstalled = false;
    bridgeConnected = false;

    // The views leave the component before they are destroyed.
    for (auto* view : { browserView.get(), sandboxView.get() })
        if (view != nullptr)
            removeChildComponent (view);

    sandboxView.reset();
    browserView.reset();
    // Without this the create calls would return early and no view would ever be built again.
    browserViewCreated = sandboxViewCreated = false;
    refreshHistoryButtons();
    // While attached, the next visibility or parent change builds a new view; when detached, none
    // is awaited.
    creationDeferred = attached;
    placeholder.setText ("Reconnecting Studio Browser to window...", juce::dontSendNotification);
    placeholder.setVisible (true);
    repaint();
}

//==============================================================================
bool StudioBrowserComponent::IsolatedWebView::isAllowed (const juce::String& normalised) const
{
    // The origin is compared only when the lock is on and an allowed origin is set; otherwise
    // every normalised address passes.
    return !(originLocked && allowedOrigin.isNotEmpty() && originOfBrowserAddress (normalised) != allowedOrigin);
}

bool StudioBrowserComponent::IsolatedWebView::pageAboutToLoad (const juce::String& newUrl)
{
    const auto trimmed = newUrl.trim();

    // Blank pages pass before normalising and are not reported, so they don't replace the current
    // address.
    if (trimmed.isEmpty() || trimmed.equalsIgnoreCase ("about:blank"))
        return true;

    bool accepted = false;
    const auto normalised = normaliseBrowserAddress (trimmed, accepted);

    if (!accepted || !isAllowed (normalised))
        return false;

    // Reported before the page has loaded; pageFinishedLoading reports again with the address it
    // ended on.
    if (onUrlChanged)
        onUrlChanged (normalised);

    return true;
}

void StudioBrowserComponent::IsolatedWebView::pageFinishedLoading (const juce::String& url)
{
    bool accepted = false;
    const auto normalised = normaliseBrowserAddress (url, accepted);

    if (!accepted)
        return;

    // The address goes out first, so that the handler of onPageLoaded finds it already up to date.
    if (onUrlChanged)
        onUrlChanged (normalised);

    if (onPageLoaded)
        onPageLoaded (normalised);
}

bool StudioBrowserComponent::IsolatedWebView::pageLoadHadNetworkError (const juce::String& errorInfo)
{
    if (onLoadError)
        onLoadError (errorInfo);

    return false;
}

void StudioBrowserComponent::IsolatedWebView::newWindowAttemptingToLoad (const juce::String& url)
{
    // No page opens a window of its own: an accepted address loads here instead.
    bool accepted = false;
    const auto normalised = normaliseBrowserAddress (url, accepted);

    // The origin lock holds here too, so a locked view can't be led elsewhere by a new window.
    if (accepted && isAllowed (normalised))
        goToURL (normalised);
}

void StudioBrowserComponent::IsolatedWebView::webViewProcessEnded (const juce::String& reason)
{
    // The receiver must not destroy this view inside the call, which is why handleViewProcessEnded
    // posts the release for later.
    if (onProcessEnded)
        onProcessEnded (reason);
}
