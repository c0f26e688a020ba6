/*
 * Runs the browser pane: a web mode with tabs, bookmarks, navigation and sampler or agent actions,
 * and a sandbox mode with a status line. The constructor wires the buttons but creates no page
 * view; until one is attached, a placeholder fills the page area. refreshModeControls turns the
 * current mode into colours, texts and visibility, while resized() assigns the places and also
 * hides tabs and bookmarks that do not fit. getHeaderHeight, resized() and paint() work from the
 * same row heights and must be changed together. Requests to the rest of the program leave through
 * optional callbacks.
 */
#include "ui/browser/StudioBrowserComponent.h"

#include "util/ThreadChecks.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff1e1e1e, panelColour = 0xff252526, dividerColour = 0xff3f3f46;
constexpr juce::uint32 controlColour = 0xff2d2d30, accentColour = 0xff007acc, textColour = 0xffe6e6ec;
constexpr juce::uint32 secondaryTextColour = 0xffa6a6b2;

void colourButton (juce::TextButton& button, juce::uint32 background, juce::uint32 text)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (background));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

// Channels scaled and truncated, as the close buttons darken their tab's colour.
juce::uint32 scaledColour (juce::uint32 argb, double factor)
{
    // Alpha is kept and each colour channel is scaled by itself: 0xff007acc times 0.8 becomes
    // 0xff0061a3, as 97.6 is cut to 97. The factor must stay between 0 and 1, or a channel would
    // spill into the next one.
    const auto channel = [&] (int shift) { return (juce::uint32) ((double) ((argb >> shift) & 0xff) * factor) << shift; };
    return (argb & 0xff000000) | channel (16) | channel (8) | channel (0);
}

int preferredButtonWidth (const juce::String& text, int minimum, int padding)
{
    // Rounded up so the text is not short of a fraction of a pixel. Text 61.2 wide with 26 padding
    // needs 88, so a minimum of 118 still decides.
    return juce::jmax (minimum, (int) std::ceil (juce::Font (13.0f).getStringWidthFloat (text)) + padding);
}

int sandboxButtonWidth (const juce::String& text)
{
    return preferredButtonWidth (text, text.contains ("[OK]") ? 116 : 74, 34);
}

// The wider of the two labels decides, so the button keeps its width when the pane is docked or
// floated.
int popOutWidth() { return juce::jmax (preferredButtonWidth ("Dock", 74, 24), preferredButtonWidth ("Pop Out", 74, 24)); }

// The mark buttons grow with the time they show once set ("In 1:23").
int actionGroupWidth (const juce::String& inText, const juce::String& outText)
{
    // Minimums and paddings here must equal those in layoutActionRow, or the buttons will not fit
    // the space resized() reserves. The final 28 covers the gaps between the buttons, which add up
    // to 19, and some room beside them.
    return preferredButtonWidth (inText, 34, 16) + preferredButtonWidth (outText, 40, 16)
           + preferredButtonWidth ("Send to Sampler", 118, 26) + preferredButtonWidth ("Analyze Ref", 94, 26)
           + preferredButtonWidth ("Attach URL", 92, 26) + preferredButtonWidth ("Ask Agent", 86, 26) + 28;
}

// A button in a row: 6 pixels shorter than the row and 3 below its top.
juce::Rectangle<int> buttonIn (juce::Rectangle<int> row, int x, int width)
{
    // Negative sizes become 0, so callers can pass the result of a subtraction when space has run
    // out. A 32 pixel row gives a button 26 high.
    return { x, row.getY() + 3, juce::jmax (0, width), juce::jmax (0, row.getHeight() - 6) };
}
} // namespace

StudioBrowserComponent::StudioBrowserComponent()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto root = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Orvane").getChildFile ("WebKit");
    // Web pages and the sandbox get separate profile folders under one root.
    webProfileFolder = root.getChildFile ("Web");
    sandboxProfileFolder = root.getChildFile ("Sandbox");

    setDefaultBookmarks();
    // One tab exists from the start, so activeTab has an entry to point to.
    tabs.push_back ({ browserTabTitle (currentWebAddress, {}), currentWebAddress });
    activeTab = 0;

    // A button pair is made for each possible tab and stays hidden until needed. The callbacks
    // hold the slot number, which works because refreshTabButtons shows tab i in slot i.
    for (int i = 0; i < maxTabs; ++i)
    {
        auto& tab = tabButtons[(size_t) i];
        auto& close = closeButtons[(size_t) i];
        colourButton (tab, controlColour, secondaryTextColour);
        close.setButtonText ("x");
        close.setTooltip ("Close tab");
        tab.onClick = [this, i] { selectTab (i); };
        close.onClick = [this, i] { closeTab (i); };
        addChildComponent (tab);
        addChildComponent (close);
    }

    webButton.setTooltip ("Studio Web Browser (isolated profile, bookmarks & DAW bridges)");
    webButton.onClick = [this] { setSandboxMode (false); };
    addAndMakeVisible (webButton);
    sandboxButton.setTooltip ("COOP/COEP Isolated Wasm Linux Sandbox (unkernel-ready)");
    sandboxButton.onClick = [this] { setSandboxMode (true); };
    addAndMakeVisible (sandboxButton);

    const std::pair<juce::TextButton*, const char*> navigation[] = { { &backButton, "Back" }, { &forwardButton, "Forward" }, { &reloadButton, "Reload" } };

    for (auto [button, tooltip] : navigation)
    {
        button->setTooltip (tooltip);
        colourButton (*button, controlColour, textColour);
        addAndMakeVisible (*button);
    }

    // Another load starts: what the last one failed with no longer describes the page.
    const auto forgetLoadError = [this]
    {
        // Errors that do not begin with webLoadErrorLead concern something other than a page load
        // and are kept.
        if (lastError.startsWith (webLoadErrorLead))
            lastError.clear();
    };
    backButton.onClick = [this, forgetLoadError]
    {
        forgetLoadError();

        // The view is looked up at the time of the click, because the mode can change and either
        // view may be missing; without one the press does nothing more.
        if (auto* view = isSandboxMode() ? sandboxView.get() : browserView.get())
            view->goBack();
    };
    forwardButton.onClick = [this, forgetLoadError]
    {
        forgetLoadError();

        if (auto* view = isSandboxMode() ? sandboxView.get() : browserView.get())
            view->goForward();
    };
    reloadButton.onClick = [this, forgetLoadError]
    {
        forgetLoadError();

        if (auto* view = isSandboxMode() ? sandboxView.get() : browserView.get())
            view->refresh();
        else if (attached)
            attachWebView(); // the page process had stopped: start a new one
    };

    addressField.setTextToShowWhenEmpty ("Enter a web address (youtube.com, splice.com, freesound.org)", juce::Colour (0xff686874));
    addressField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff3c3c3c));
    addressField.setColour (juce::TextEditor::textColourId, juce::Colour (textColour));
    addressField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff5a5a5a));
    addressField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (accentColour));
    addressField.setFont (juce::Font (12.0f));
    addressField.setMultiLine (false);
    addressField.setText (currentWebAddress, juce::dontSendNotification);
    addressField.onReturnKey = [this] { navigateFromAddressField(); };
    addAndMakeVisible (addressField);

    goButton.setTooltip ("Navigate to URL");
    colourButton (goButton, controlColour, textColour);
    goButton.onClick = [this] { navigateFromAddressField(); };
    addAndMakeVisible (goButton);

    popOutButton.setTooltip ("Pop out Studio Browser into a resizable floating window (preserves live page URL)");
    colourButton (popOutButton, 0x3d007acc, textColour);
    // The pane only asks to be moved; setFloating later adapts the button to what happened.
    popOutButton.onClick = [this]
    {
        if (onPopOutRequested)
            onPopOutRequested();
    };
    addAndMakeVisible (popOutButton);

    sandboxStatus.setFont (juce::Font (11.5f, juce::Font::bold));
    sandboxStatus.setColour (juce::Label::textColourId, juce::Colour (0xff9b59b6));
    sandboxStatus.setJustificationType (juce::Justification::centredLeft);
    sandboxStatus.setMinimumHorizontalScale (0.75f);
    addChildComponent (sandboxStatus);

    inButton.setTooltip ("Mark section Start (In) from live video playback time (Shift-click or right-click to clear)");
    outButton.setTooltip ("Mark section End (Out) from live video playback time (Shift-click or right-click to clear)");
    // Listening to the mark buttons lets this component's own mouse handler see right-clicks on
    // them.
    inButton.addMouseListener (this, false);
    outButton.addMouseListener (this, false);
    inButton.onClick = [this]
    {
        if (inButton.wasPopupClick())
            return; // mouseDown already cleared the mark

        // The flag and the time are reset together, so no old time is left behind a cleared mark.
        if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
        {
            hasIn = false;
            inTime = 0.0;
            updateMarkButtons (true);
            return;
        }

        // Marking is handed over as an action, to run once the media has been probed, and not
        // directly in the click.
        probeMediaThen ([this] { markIn(); });
    };
    outButton.onClick = [this]
    {
        // As with the In button, a right-click has been dealt with by mouseDown; going on would
        // set the mark just cleared.
        if (outButton.wasPopupClick())
            return;

        if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
        {
            hasOut = false;
            outTime = 0.0;
            updateMarkButtons (true);
            return;
        }

        probeMediaThen ([this] { markOut(); });
    };
    addAndMakeVisible (inButton);
    addAndMakeVisible (outButton);

    sendButton.setTooltip ("Send current URL & live timestamp (or In/Out marks) to 16-Pad Live Sampler");
    colourButton (sendButton, 0xff303036, textColour);
    sendButton.onClick = [this] { probeMediaThen ([this] { sendToSampler(); }); };
    addAndMakeVisible (sendButton);

    analyzeButton.setTooltip ("Analyze BPM, key, and musical hints from current URL into Chat");
    colourButton (analyzeButton, 0xff303036, textColour);
    analyzeButton.onClick = [this]
    {
        // Read at the click, so the address is that of the current mode and page. An empty address
        // or an unset callback makes the button do nothing.
        const auto address = currentAddress();

        if (address.isNotEmpty() && onAnalyzeReference)
            onAnalyzeReference (address);
    };
    addAndMakeVisible (analyzeButton);

    attachButton.setTooltip ("Attach active browser URL to Producer Agent Session Context chip");
    attachButton.setClickingTogglesState (true);
    // Set without notification, so no attach callback is fired while the component is still being
    // built.
    attachButton.setToggleState (true, juce::dontSendNotification);
    // With toggling on click enabled, the button has already switched when this runs, so
    // getToggleState gives the new state.
    attachButton.onClick = [this] { setAttachUrlEnabled (attachButton.getToggleState()); };
    addAndMakeVisible (attachButton);

    askAgentButton.setTooltip ("Prefill Producer Agent composer with current page reference");
    colourButton (askAgentButton, 0x52007acc, textColour);
    askAgentButton.onClick = [this]
    {
        const auto address = currentAddress();

        if (address.isNotEmpty() && onAskAgent)
            onAskAgent (address, {});
    };
    addAndMakeVisible (askAgentButton);

    placeholder.setText ("Studio Browser is lazy-loaded. Click Browser tab or Pop Out to initialize the WebKitGTK web view.",
                         juce::dontSendNotification);
    placeholder.setFont (juce::Font (13.0f));
    placeholder.setColour (juce::Label::textColourId, juce::Colour (secondaryTextColour));
    placeholder.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (placeholder);

    // These calls come last because they touch nearly all controls configured above.
    // rebuildBookmarkButtons alone already runs refreshModeControls and resized().
    rebuildBookmarkButtons();
    mediaKey = mediaKeyForAddress (currentWebAddress);
    updateMarkButtons (false);
    refreshTabButtons();
    refreshModeControls();
    refreshAttachButton();
    updateSandboxStatusLabel();
}

StudioBrowserComponent::~StudioBrowserComponent()
{
    // The timer and the mouse listeners are stopped first, and the page views are then destroyed
    // here in the body, while the other members still exist.
    stopTimer();
    inButton.removeMouseListener (this);
    outButton.removeMouseListener (this);
    sandboxView.reset();
    browserView.reset();
}

juce::String StudioBrowserComponent::currentAddress() const
{
    // The sandbox has its own address. Until a page has been recorded in currentSandboxAddress,
    // the configured sandboxAddress stands in.
    if (isSandboxMode())
        return currentSandboxAddress.isNotEmpty() ? currentSandboxAddress : sandboxAddress;

    return currentWebAddress;
}

//==============================================================================
void StudioBrowserComponent::setDefaultBookmarks()
{
    // A list from the server replaces the built-in one as a whole; the two are not merged. The
    // buttons are not touched here, so rebuildBookmarkButtons has to follow any change of the
    // list.
    if (!serverBookmarks.empty())
    {
        bookmarks = serverBookmarks;
        return;
    }

    bookmarks = { { "YouTube", BrowserSites::videoStartPage },
                  { "Splice", BrowserSites::spliceSoundsPage },
                  { "Freesound", BrowserSites::freesoundStartPage },
                  { "Orvane Docs", docsAddress.isNotEmpty() ? docsAddress : juce::String (BrowserSites::localDocsPage) } };
}

void StudioBrowserComponent::rebuildBookmarkButtons()
{
    for (auto& button : bookmarkButtons)
        removeChildComponent (button.get());

    bookmarkButtons.clear();

    for (const auto& bookmark : bookmarks)
    {
        auto button = std::make_unique<juce::TextButton> (bookmark.label);
        button->setTooltip (bookmark.url);
        colourButton (*button, controlColour, secondaryTextColour);
        // The address is captured by value, so the button does not depend on the bookmarks vector
        // staying as it is.
        button->onClick = [this, url = bookmark.url]
        {
            // Bookmarks are web pages, so the web mode has to be active before navigating.
            if (isSandboxMode())
                setSandboxMode (false);

            navigateTo (url);
        };
        addChildComponent (*button);
        bookmarkButtons.push_back (std::move (button));
    }

    // New buttons have empty bounds and are therefore kept hidden by this call; resized() then
    // gives them a place and shows those that fit.
    refreshModeControls();
    resized();
}

void StudioBrowserComponent::refreshTabButtons()
{
    // A single tab needs no strip. The same condition decides the strip's height in
    // getHeaderHeight, resized() and paint().
    const bool strip = !isSandboxMode() && tabs.size() >= 2;
    const auto shown = juce::jmin ((int) tabs.size(), maxTabs);

    for (int i = 0; i < maxTabs; ++i)
    {
        auto& tab = tabButtons[(size_t) i];
        auto& close = closeButtons[(size_t) i];
        const bool visible = strip && i < shown;
        tab.setVisible (visible);
        close.setVisible (visible);

        if (!visible)
            continue;

        const auto& entry = tabs[(size_t) i];
        // A tab whose page has not supplied a title yet is named after its address.
        auto title = entry.title.isNotEmpty() ? entry.title : browserTabTitle (entry.url, {});

        // Longer titles are cut to 21 characters plus three dots, which makes 24 again. The
        // tooltip below keeps the full title.
        if (title.length() > 24)
            title = title.substring (0, 21) + "...";

        if (tab.getButtonText() != title)
            tab.setButtonText (title);

        tab.setTooltip (entry.title.isNotEmpty() ? entry.title + " - " + entry.url : entry.url);
        const bool active = i == activeTab;
        colourButton (tab, active ? 0xd9007acc : controlColour, active ? 0xffffffff : secondaryTextColour);
        colourButton (close, active ? scaledColour (accentColour, 0.8) : scaledColour (controlColour, 1.0 / 1.12),
                      active ? 0xffffffff : secondaryTextColour);
    }
}

void StudioBrowserComponent::refreshHistoryButtons()
{
    // Only browserView is asked, since the navigation buttons are hidden in sandbox mode.
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Only the page view knows its history; a press with nothing there would do nothing.
    const bool back = browserView != nullptr && browserView->canGoBack();
    const bool forward = browserView != nullptr && browserView->canGoForward();
    backButton.setEnabled (back);
    backButton.setTooltip (back ? "Back" : "Back - no earlier page in this view's history");
    forwardButton.setEnabled (forward);
    forwardButton.setTooltip (forward ? "Forward" : "Forward - no later page to go forward to");
}

void StudioBrowserComponent::refreshModeControls()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool web = !isSandboxMode();
    colourButton (webButton, web ? accentColour : controlColour, web ? 0xffffffff : secondaryTextColour);

    // Both are required: an isolation flag without a connected bridge does not earn the [OK] mark.
    const bool isolated = bridgeConnected && crossOriginIsolated;
    const juce::String sandboxText = isolated ? "Sandbox [OK]" : "Sandbox";

    if (isolated)
        colourButton (sandboxButton, web ? 0x3d2ecc71 : 0xff229a55, web ? 0xff57d68d : 0xffffffff);
    else
        colourButton (sandboxButton, web ? controlColour : 0xff9b59b6, web ? secondaryTextColour : 0xffffffff);
    // Compared before the text is set. The mark changes the button's width, so the toolbar needs a
    // new layout at the end, whereas a change of colour does not.
    const bool sandboxTextChanged = sandboxButton.getButtonText() != sandboxText;
    sandboxButton.setButtonText (sandboxText);

    for (auto* c : { (juce::Component*) &backButton, (juce::Component*) &forwardButton, (juce::Component*) &reloadButton,
                     (juce::Component*) &addressField, (juce::Component*) &goButton })
        c->setVisible (web);

    goButton.setEnabled (web);
    addressField.setReadOnly (!web);
    refreshHistoryButtons();

    // While the user is typing, the field is left alone so a refresh does not wipe the input.
    if (!addressFieldHasFocus())
        addressField.setText (currentAddress(), juce::dontSendNotification);

    // Empty bounds mean resized() found no room for the bookmark, so it must not be shown again
    // here.
    for (auto& button : bookmarkButtons)
        button->setVisible (web && !button->getBounds().isEmpty());

    for (auto* c : { (juce::Component*) &inButton, (juce::Component*) &outButton, (juce::Component*) &sendButton,
                     (juce::Component*) &analyzeButton, (juce::Component*) &attachButton, (juce::Component*) &askAgentButton })
        c->setVisible (web);

    sandboxStatus.setVisible (!web);
    refreshTabButtons();

    // A view is shown when the pane is attached and its mode is active, so at most one of the two
    // is visible.
    if (browserView != nullptr)
        browserView->setVisible (attached && web);

    if (sandboxView != nullptr)
        sandboxView->setVisible (attached && !web);

    const bool viewExists = web ? browserView != nullptr : sandboxView != nullptr;
    // Covers both cases without a page: the pane is not attached, or the view of the current mode
    // does not exist.
    placeholder.setVisible (!(attached && viewExists));

    // Skipped while the component has no size. resized() does not call back into this method, so
    // the two cannot loop.
    if (sandboxTextChanged && !getBounds().isEmpty())
        resized();
}

void StudioBrowserComponent::setAttachUrlEnabled (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Stored before the callback runs, so a handler that asks for the state sees the new one. The
    // toggle is set without notification, which keeps its onClick from calling this method again.
    attachUrl = on;
    attachButton.setToggleState (on, juce::dontSendNotification);
    refreshAttachButton();

    // Switching off is reported too, with an empty address, so the receiver can drop the one it
    // had.
    if (onAttachedUrlChanged)
        onAttachedUrlChanged (on, on ? currentAddress() : juce::String());
}

void StudioBrowserComponent::reportAttachedUrl()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto address = currentAddress();

    // Reports a change of page while attaching is on. Unlike setAttachUrlEnabled, it stays silent
    // when there is no address.
    if (attachUrl && address.isNotEmpty() && onAttachedUrlChanged)
        onAttachedUrlChanged (true, address);
}

void StudioBrowserComponent::refreshAttachButton()
{
    attachButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d2d30));
    attachButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x474caf50));
    attachButton.setColour (juce::TextButton::textColourOffId, juce::Colour (secondaryTextColour));
    attachButton.setColour (juce::TextButton::textColourOnId, juce::Colour (textColour));
}

void StudioBrowserComponent::setFloating (bool shouldFloat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Records the state and adapts the label; moving the component between windows is not done
    // here.
    floating = shouldFloat;
    popOutButton.setButtonText (floating ? "Dock" : "Pop Out");
    popOutButton.setTooltip (floating ? "Dock Studio Browser back into the main workspace tab"
                                      : "Pop out Studio Browser into a resizable floating window (preserves live page URL)");
    resized();
    repaint();
}

//==============================================================================
int StudioBrowserComponent::getHeaderHeight (int width) const
{
    // The sandbox has just the toolbar row.
    if (isSandboxMode())
        return 32;

    int bookmarksWidth = 0;

    for (const auto& bookmark : bookmarks)
        bookmarksWidth += preferredButtonWidth (bookmark.label, 64, 24) + 4;

    // The same comparison as in resized(): if actions and bookmarks do not fit side by side, the
    // header needs one more row.
    const bool narrow = width < actionGroupWidth (inButton.getButtonText(), outButton.getButtonText()) + 24 + bookmarksWidth;
    // 62 is the toolbar's 32 plus 30 for the action row. Two tabs in a narrow pane give 62 + 28 +
    // 30 = 120.
    return 62 + (tabs.size() >= 2 ? 28 : 0) + (narrow ? 30 : 0);
}

// Places the action buttons in one row, shrinking them when the space ends. Aligned right it works
// backwards from the last button, so the In button is the first to lose width; aligned left the
// last button is.
void StudioBrowserComponent::layoutActionRow (juce::Rectangle<int> row, bool rightAligned)
{
    juce::TextButton* order[] = { &inButton, &outButton, &sendButton, &analyzeButton, &attachButton, &askAgentButton };
    const int widths[] = { preferredButtonWidth (inButton.getButtonText(), 34, 16),
                           preferredButtonWidth (outButton.getButtonText(), 40, 16),
                           preferredButtonWidth ("Send to Sampler", 118, 26), preferredButtonWidth ("Analyze Ref", 94, 26),
                           preferredButtonWidth ("Attach URL", 92, 26), preferredButtonWidth ("Ask Agent", 86, 26) };
    const int gapsAfter[] = { 3, 4, 4, 4, 4, 0 };

    if (rightAligned)
    {
        int x = row.getRight();

        for (int i = 5; i >= 0; --i)
        {
            const auto width = juce::jmin (widths[i], juce::jmax (0, x - row.getX()));
            order[i]->setBounds (buttonIn (row, x - width, width));
            // gapsAfter[i - 1] is the gap between button i - 1 and button i, so both directions
            // produce the same spacing.
            x -= width + (i > 0 ? gapsAfter[i - 1] : 0);
        }

        return;
    }

    int x = row.getX();

    for (int i = 0; i < 6; ++i)
    {
        const auto width = juce::jmin (widths[i], juce::jmax (0, row.getRight() - x));
        order[i]->setBounds (buttonIn (row, x, width));
        x += width + gapsAfter[i];
    }
}

void StudioBrowserComponent::resized()
{
    const int w = getWidth();
    auto area = getLocalBounds();
    const bool web = !isSandboxMode();

    if (web && tabs.size() >= 2)
    {
        auto row = area.removeFromTop (juce::jmin (area.getHeight(), 28));
        const int n = juce::jmin ((int) tabs.size(), maxTabs);
        // n slots share the width less a 6 pixel margin on each side and n - 1 gaps of 4. At a
        // width of 400 with three tabs that is 380 / 3 = 126 each; at 800 it would be 260 and is
        // held at 180.
        const int slot = juce::jlimit (64, 180, juce::jmax (w - 12 - 4 * n + 4, 0) / juce::jmax (n, 1));
        int x = 6;
        const int right = w - 6;

        for (int i = 0; i < maxTabs; ++i)
        {
            auto& tab = tabButtons[(size_t) i];
            auto& close = closeButtons[(size_t) i];

            // With less than 48 pixels left, a tab is hidden. x no longer moves then, so the tabs
            // after it are hidden as well.
            if (i >= n || right - x < 48)
            {
                tab.setBounds ({});
                close.setBounds ({});
                tab.setVisible (false);
                close.setVisible (false);
                continue;
            }

            // The last tab that fits may be narrower than the others, so it does not run past the
            // right margin.
            const int slotWidth = juce::jmin (slot, right - x);
            const int closeWidth = juce::jmin (slotWidth, 20);
            tab.setBounds (buttonIn (row, x, slotWidth - closeWidth));
            close.setBounds (buttonIn (row, x + slotWidth - closeWidth, closeWidth));
            x += slotWidth;

            if (i + 1 < n && right - x > 4)
                x += 4;
        }
    }
    else
    {
        for (int i = 0; i < maxTabs; ++i)
        {
            tabButtons[(size_t) i].setBounds ({});
            closeButtons[(size_t) i].setBounds ({});
        }
    }

    auto toolbar = area.removeFromTop (juce::jmin (area.getHeight(), 32));
    int x = 6;
    const int webWidth = preferredButtonWidth ("Web", 48, 22);
    webButton.setBounds (buttonIn (toolbar, x, webWidth));
    x += webWidth + 3;
    // Measured from the text refreshModeControls has set, which is why that method asks for a new
    // layout when the text changes.
    const int sandboxWidth = sandboxButtonWidth (sandboxButton.getButtonText());
    sandboxButton.setBounds (buttonIn (toolbar, x, sandboxWidth));
    x += sandboxWidth + 8;
    const int popWidth = popOutWidth();
    // Sits at the right edge, but in a narrow pane it stops at the sandbox button and shrinks
    // instead of covering it.
    const int popX = juce::jmax (x, w - 6 - popWidth);
    popOutButton.setBounds (buttonIn (toolbar, popX, juce::jmin (popWidth, juce::jmax (0, w - 6 - popX))));

    if (web)
    {
        for (auto* button : { &backButton, &forwardButton, &reloadButton })
        {
            // The navigation buttons lose width as they reach the pop-out button, down to nothing.
            button->setBounds (buttonIn (toolbar, x, juce::jmin (28, juce::jmax (0, popX - x))));
            x += 28 + 2;
        }

        x += 6;
        const int goWidth = preferredButtonWidth ("Go", 38, 20);
        // Go is placed from the right and the address field fills the space before it; if none is
        // left, buttonIn reduces the field to width 0.
        const int goX = juce::jmax (x, popX - 4 - goWidth);
        goButton.setBounds (buttonIn (toolbar, goX, juce::jmin (goWidth, juce::jmax (0, popX - 4 - goX))));
        addressField.setBounds (buttonIn (toolbar, x, goX - 4 - x));
        sandboxStatus.setBounds ({});

        int bookmarksWidth = 0;

        for (const auto& bookmark : bookmarks)
            bookmarksWidth += preferredButtonWidth (bookmark.label, 64, 24) + 4;

        const int actions = actionGroupWidth (inButton.getButtonText(), outButton.getButtonText());
        // Must stay equal to the test in getHeaderHeight, or paint() would draw a header of
        // another height than the one laid out here.
        const bool narrow = w < actions + 24 + bookmarksWidth;
        auto actionRow = area.removeFromTop (juce::jmin (area.getHeight(), 30));
        juce::Rectangle<int> bookmarkSpan;

        if (narrow)
        {
            // In a narrow pane the bookmarks take the first row to themselves and the actions move
            // to a second.
            bookmarkSpan = actionRow.withX (6).withRight (w - 6);
            auto second = area.removeFromTop (juce::jmin (area.getHeight(), 30));
            layoutActionRow (second.withX (6).withRight (w - 6), false);
        }
        else
        {
            // With actions at 500 and a pane 800 wide, the span is 492 and runs from 302 to 794.
            // The bookmarks then get 6 to 294, which leaves 8 pixels between the groups.
            const int span = juce::jmin (w - 12, actions - 8);
            layoutActionRow (actionRow.withX (w - 6 - span).withWidth (span), true);
            bookmarkSpan = actionRow.withX (6).withRight (juce::jmax (6, w - 6 - span - 8));
        }

        int bx = bookmarkSpan.getX();

        for (size_t i = 0; i < bookmarkButtons.size(); ++i)
        {
            auto& button = *bookmarkButtons[i];
            // bookmarks and bookmarkButtons are read by the same index, so both must have the same
            // length and order.
            const int width = preferredButtonWidth (bookmarks[i].label, 64, 24);

            // The loop goes on after a bookmark that does not fit, so a shorter one further along
            // can still use the space.
            if (bx + width > bookmarkSpan.getRight())
            {
                button.setBounds ({});
                button.setVisible (false);
                continue;
            }

            button.setBounds (buttonIn (bookmarkSpan, bx, width));
            button.setVisible (true);
            bx += width + 4;
        }
    }
    else
    {
        sandboxStatus.setBounds (buttonIn (toolbar, x, popX - 8 - x));

        for (auto* c : { (juce::Component*) &backButton, (juce::Component*) &forwardButton, (juce::Component*) &reloadButton,
                         (juce::Component*) &addressField, (juce::Component*) &goButton, (juce::Component*) &inButton,
                         (juce::Component*) &outButton, (juce::Component*) &sendButton, (juce::Component*) &analyzeButton,
                         (juce::Component*) &attachButton, (juce::Component*) &askAgentButton })
            c->setBounds ({});

        // Empty bounds also keep these buttons hidden in refreshModeControls until the web layout
        // gives them a place.
        for (auto& button : bookmarkButtons)
            button->setBounds ({});
    }

    placeholder.setBounds (area.reduced (16));

    // Both views get the whole area below the header; which one is seen is decided in
    // refreshModeControls.
    for (auto* view : { browserView.get(), sandboxView.get() })
        if (view != nullptr)
            view->setBounds (0, area.getY(), w, area.getHeight());
}

void StudioBrowserComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int header = getHeaderHeight (w);
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (panelColour));
    // Limited to the component's height, as the pane can be lower than its header.
    g.fillRect (0, 0, w, juce::jmin (getHeight(), header));
    g.setColour (juce::Colour (dividerColour));
    const bool strip = !isSandboxMode() && tabs.size() >= 2;
    const int t = strip ? 28 : 0;

    if (strip)
        g.fillRect (0, 28, w, 1);

    // Lines below the toolbar and below the first action row, moved down by the tab strip. With
    // one tab and a narrow header of 92, lines are drawn at 32 and 62; in the sandbox, with a
    // header of 32, neither is.
    for (auto y : { t + 32, t + 62 })
        if (y < header)
            g.fillRect (0, y, w, 1);

    // The header's last pixel row is its lower border in both modes.
    g.fillRect (0, header - 1, w, 1);
}
