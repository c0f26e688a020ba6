#include "ui/window/FloatingToolWindow.h"

#include "ui/window/DarkTitleBar.h"
#include "ui/window/ToolWindowPlacement.h"

FloatingToolWindow::FloatingToolWindow (const juce::String& title, juce::Colour background, juce::Component* content)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);

    if (content != nullptr)
    {
        content->setVisible (true);
        setContentNonOwned (content, false);
    }
}

FloatingToolWindow::~FloatingToolWindow()
{
    onKeyStateChanged = nullptr;
    onKeyPressed = nullptr;
    onCloseButtonPressed = nullptr;
}

void FloatingToolWindow::present (int width, int height, juce::Component* reference)
{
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
        centreToolWindow (window, width, height, reference);
        hasBeenPositioned = true;
    }
    else
    {
        keepToolWindowOnScreen (window, reference);
    }

    window.setVisible (true);
    applyDarkTitleBar (window);
    window.resized();
    window.toFront (true);
    window.grabKeyboardFocus();
}

namespace
{
struct ApplicationShortcuts
{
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
    applicationShortcuts() = { owner, std::move (handler) };
}

void FloatingToolWindow::clearApplicationShortcuts (const void* owner)
{
    if (applicationShortcuts().owner == owner)
        applicationShortcuts() = {};
}

bool FloatingToolWindow::applicationShortcut (const juce::KeyPress& key)
{
    // A copy: the handler may close the application's window, and with it the shortcuts.
    const auto handler = applicationShortcuts().handler;
    return handler != nullptr && handler (key);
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
    setVisible (false);

    if (onCloseButtonPressed)
        onCloseButtonPressed();
}
