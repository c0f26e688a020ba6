/*
 * Shows a tool window at its final size and routes its keys and its closing. present hands over to
 * the static presentWindow, which works on any DocumentWindow and keeps the placed-before state in
 * the caller's flag. A key goes to onKeyPressed first, then Escape closes, and the rest reach one
 * shortcut handler that all tool windows share. Closing hides the window without deleting it, so
 * it can be presented again.
 */
#include "ui/window/FloatingToolWindow.h"

#include "ui/window/DarkTitleBar.h"
#include "ui/window/DisplayFocus.h"
#include "ui/window/ManagedPlacement.h"
#include "ui/window/OwnerWindow.h"
#include "ui/window/ToolWindowPlacement.h"
#include "util/ThreadChecks.h"

FloatingToolWindow::FloatingToolWindow (const juce::String& title, juce::Colour background, juce::Component* content)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, false)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    addCloseControl (*this, closeControl, [this] { closeButtonPressed(); });

    if (content != nullptr)
    {
        content->setVisible (true);
        // False keeps the window from taking the content's size; present sets the size.
        setContentNonOwned (content, false);
    }
}

juce::BorderSize<int> FloatingToolWindow::getContentComponentBorder()
{
    auto border = juce::DocumentWindow::getContentComponentBorder();
    border.setTop (border.getTop() + closeStripHeight);
    return border;
}

void FloatingToolWindow::resized()
{
    juce::DocumentWindow::resized();
    placeCloseControl (*this, closeControl);
}

void FloatingToolWindow::addCloseControl (juce::DocumentWindow& window, juce::TextButton& control, std::function<void()> close)
{
    control.setTooltip ("Close this window (Esc)");
    control.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a3a3a));
    control.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
    control.onClick = std::move (close);
    // Qualified because ResizableWindow has a debug version of this call that asserts on children
    // added directly rather than as content.
    window.Component::addAndMakeVisible (control);
}

void FloatingToolWindow::placeCloseControl (juce::DocumentWindow& window, juce::Button& control)
{
    // The base class's border, not the override's: that one already includes the strip and would
    // put the control one strip too low. With a base top of 4, the strip starts at 4 and the
    // control at 7, 20 high.
    const auto strip = window.getLocalBounds()
                           .withTrimmedTop (window.juce::DocumentWindow::getContentComponentBorder().getTop())
                           .withHeight (closeStripHeight);
    control.setBounds (strip.getRight() - 64, strip.getY() + 3, 60, closeStripHeight - 6);
    control.toFront (false);
}

FloatingToolWindow::~FloatingToolWindow()
{
    // Emptied first, so these cannot reach the creator while the members are taken down.
    onKeyStateChanged = nullptr;
    onKeyPressed = nullptr;
    onCloseButtonPressed = nullptr;
}

void FloatingToolWindow::present (int width, int height, juce::Component* reference)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (auto* content = getContentComponent())
        content->setVisible (true);

    presentWindow (*this, hasBeenPositioned, width, height, reference);
}

void FloatingToolWindow::presentWindow (juce::DocumentWindow& window, bool& hasBeenPositioned, int width,
                                        int height, juce::Component* reference)
{
    if (auto* peer = window.getPeer(); peer != nullptr && peer->isMinimised())
        peer->setMinimised (false);

    if (! hasBeenPositioned)
    {
        // A content height of 400 is passed on as 426, making room for the strip.
        centreToolWindow (window, width, height + closeStripHeight, reference);
        hasBeenPositioned = true;
    }
    else
    {
        // Later calls ignore width and height, so a size the user chose is not reset.
        keepToolWindowOnScreen (window, reference);
    }

    // A window goes on the desktop only once it has its size. Made there at another size, the
    // window manager may frame it with the size it was made with, after the resize asked for.
    if (! window.isOnDesktop())
        window.addToDesktop();

    // Stays above the window it was opened from when the user clicks there.
    if (reference != nullptr && ! window.isVisible())
        UI::setOwnerWindow (window, *reference);

    // After addToDesktop, because askToKeepPlace needs the native window, and before setVisible,
    // because its hints must be there when the window is mapped.
    if (! window.isVisible())
        UI::askToKeepPlace (window);

    window.setVisible (true);
    applyDarkTitleBar (window);
    // Called directly because showing a window whose bounds have not changed triggers no layout.
    window.resized();
    window.toFront (true);
    window.grabKeyboardFocus();
}

namespace
{
struct ApplicationShortcuts
{
    // Only compared as an identity, never dereferenced.
    const void* owner = nullptr;
    std::function<bool (const juce::KeyPress&)> handler;
};

ApplicationShortcuts& applicationShortcuts()
{
    static ApplicationShortcuts shortcuts;
    return shortcuts;
}
} // namespace

void FloatingToolWindow::setApplicationShortcuts (const void* owner, std::function<bool (const juce::KeyPress&)> handler)
{
    // There is one slot: a second call replaces the first owner and its handler.
    applicationShortcuts() = { owner, std::move (handler) };
}

void FloatingToolWindow::clearApplicationShortcuts (const void* owner)
{
    // An owner that has since been replaced must not remove its successor's handler.
    if (applicationShortcuts().owner == owner)
        applicationShortcuts() = {};
}

bool FloatingToolWindow::applicationShortcut (const juce::KeyPress& key)
{
    // A copy: the handler may close the application's window, and with it the shortcuts.
    const auto handler = applicationShortcuts().handler;
    return handler != nullptr && handler (key);
}

bool FloatingToolWindow::leaveTextField (const juce::KeyPress& key)
{
    if (applicationShortcut (key))
        return true;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();

    // True even if nothing had the focus, so the key counts as used.
    return true;
}

bool FloatingToolWindow::keyPressed (const juce::KeyPress& key)
{
    if (onKeyPressed && onKeyPressed (key))
        return true;

    if (key == juce::KeyPress::escapeKey)
    {
        closeButtonPressed();
        return true;
    }

    return applicationShortcut (key);
}

bool FloatingToolWindow::keyStateChanged (bool isKeyDown)
{
    return onKeyStateChanged ? onKeyStateChanged (isKeyDown) : false;
}

void FloatingToolWindow::closeButtonPressed()
{
    // Hidden before the callback runs, so the creator finds the window already invisible.
    UI::hideGivingKeyboardBack (*this);

    if (onCloseButtonPressed)
        onCloseButtonPressed();
}
