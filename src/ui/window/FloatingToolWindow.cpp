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

bool FloatingToolWindow::keyPressed (const juce::KeyPress& key) { return onKeyPressed ? onKeyPressed (key) : false; }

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
