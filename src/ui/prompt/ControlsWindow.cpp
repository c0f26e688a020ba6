/*
 * Wraps the generation controls in a window whose content scrolls once it gets too low. The window
 * owns a host, the host's viewport owns the panel, and getControlsPanel() walks down that chain to
 * reach it. The close control and Escape both end in closeButtonPressed(), which hides the window
 * without deleting it, so present() can bring back the same panel.
 */
#include "ui/prompt/ControlsWindow.h"

#include "ui/Palette.h"
#include "ui/prompt/ControlsPanel.h"
#include "ui/window/DisplayFocus.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/window/ToolWindowPlacement.h"
#include "util/ThreadChecks.h"

ControlsWindow::ScrollableHost::ScrollableHost (juce::Component* contentToShow) : content (contentToShow)
{
    viewport.setViewedComponent (content, true);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

void ControlsWindow::ScrollableHost::resized()
{
    viewport.setBounds (getLocalBounds());

    // A host 700 pixels high still gives the panel 710, so the viewport has 10 pixels to scroll.
    // The scroll bar's thickness comes off the width to keep the bar from covering the controls.
    if (content != nullptr)
        content->setBounds (0, 0, juce::jmax (520, getWidth() - viewport.getScrollBarThickness()),
                            juce::jmax (710, getHeight()));
}

//==============================================================================
ControlsWindow::ControlsWindow (AppState& appState)
    : juce::DocumentWindow ("Generation Controls", Palette::colour (Palette::windowBackground),
                            juce::DocumentWindow::allButtons, false),
      fieldEscape (*this, FloatingToolWindow::leaveTextField)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    FloatingToolWindow::addCloseControl (*this, closeControl, [this] { closeButtonPressed(); });

    auto* host = new ScrollableHost (new ControlsPanel (appState));
    host->setBounds (getX(), getY(), defaultWidth, defaultHeight);
    // Fits the window to the host's size, so the host must have its bounds before this call.
    setContentOwned (host, true);
    centreToolWindow (*this, defaultWidth, defaultHeight + FloatingToolWindow::closeStripHeight, nullptr);
}

juce::BorderSize<int> ControlsWindow::getContentComponentBorder()
{
    // The taller top border pushes the content down, leaving a free strip for the close control
    // that resized() places.
    auto border = juce::DocumentWindow::getContentComponentBorder();
    border.setTop (border.getTop() + FloatingToolWindow::closeStripHeight);
    return border;
}

void ControlsWindow::resized()
{
    juce::DocumentWindow::resized();
    FloatingToolWindow::placeCloseControl (*this, closeControl);
}

ControlsPanel* ControlsWindow::getControlsPanel() const
{
    if (auto* host = dynamic_cast<ScrollableHost*> (getContentComponent()))
        return dynamic_cast<ControlsPanel*> (host->getViewport().getViewedComponent());

    return nullptr;
}

void ControlsWindow::present (juce::Component* reference)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    FloatingToolWindow::presentWindow (*this, hasBeenPositioned, defaultWidth, defaultHeight, reference);
}

void ControlsWindow::closeButtonPressed() { UI::hideGivingKeyboardBack (*this); }

bool ControlsWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        closeButtonPressed();
        return true;
    }

    return FloatingToolWindow::applicationShortcut (key);
}
