// gtest first: the X headers' macros would break it.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/PopupsOnTop.h"
#include "ui/window/OwnerWindow.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/WindowManagerFocus.h"

#include <algorithm>
#include <vector>

using testsupport::runUntil;

namespace
{
::Window handleOf (juce::Component& c) { return (::Window) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle(); }

::Display* display()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

/** The root's children, bottom to top. */
std::vector<::Window> stack()
{
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (x->xQueryTree (display(), x->xDefaultRootWindow (display()), &root, &parent, &children, &count) == 0 || children == nullptr)
        return {};

    std::vector<::Window> order (children, children + count);
    x->xFree (children);
    return order;
}

::Window outermost (::Window window) { return (::Window) PopupsOnTop::outermostOf (window); }

bool isAbove (juce::Component& upper, juce::Component& lower)
{
    const auto order = stack();
    const auto place = [&order] (::Window w) { return std::find (order.begin(), order.end(), w) - order.begin(); };
    return place (outermost (handleOf (upper))) > place (outermost (handleOf (lower)));
}

/** Raises the window as a late manager does: straight away where there is none, through the
    manager (the framework's own request) where there is one. */
void raiseOver (juce::Component& window)
{
    auto* x = juce::X11Symbols::getInstance();
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        x->xMapRaised (display(), outermost (handleOf (window)));
        x->xSync (display(), False);
    }
    window.getPeer()->toFront (false);
}
} // namespace

// A menu mapped while the manager had yet to raise the window it belongs to ends up under that
// window; it is raised again, and a popup nothing covers is left alone.
TEST (MainWindowPopupsOnTop, AMenuTheWindowWasRaisedOverComesBackOnTop)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    juce::Component window ("window");
    window.setSize (400, 300);
    testsupport::UserInput::showOnDesktop (window);
    ASSERT_NE (window.getPeer(), nullptr);
    ASSERT_NE (display(), nullptr);

    juce::Component popup ("popup");
    popup.setOpaque (true);
    popup.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    popup.setBounds (window.getScreenBounds().withSizeKeepingCentre (120, 80));
    popup.setVisible (true);
    ASSERT_TRUE (runUntil ([&] { return popup.isShowing() && isAbove (popup, window); }, 30000));
    EXPECT_FALSE (PopupsOnTop::raiseCovered()) << "nothing covers it";

    // Asked straight away, before any message: raised at once.
    raiseOver (window);
    if (isAbove (window, popup))
    {
        EXPECT_TRUE (PopupsOnTop::raiseCovered());
        EXPECT_TRUE (isAbove (popup, window));
    }

    // And by the timer, however late the manager raises the window.
    PopupsOnTop watching;
    raiseOver (window);
    EXPECT_TRUE (runUntil ([&] { return isAbove (popup, window) && ! PopupsOnTop::raiseCovered(); }, 30000));
}

// A tool window and the dialog it opened, each belonging to the window it came from: raised over
// them late, the main window ends under both again, the dialog on top; a window of ours that
// belongs to none is left under it.
TEST (MainWindowPopupsOnTop, WindowsTheRaisedWindowOwnsComeBackAboveItInTheirOrder)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    using testsupport::UserInput;
    juce::Component window ("window"), tool ("tool"), dialog ("dialog"), other ("other");
    window.setSize (500, 400);
    UserInput::showOnDesktop (window);
    ASSERT_NE (window.getPeer(), nullptr);
    ASSERT_NE (display(), nullptr);

    const auto showOwned = [] (juce::Component& owned, const juce::Component& owner, int width, int height)
    {
        owned.setSize (width, height);
        owned.addToDesktop (0);
        UI::setOwnerWindow (owned, owner);
        UserInput::showOnDesktop (owned);
    };
    showOwned (tool, window, 300, 200);
    showOwned (dialog, tool, 200, 120);
    other.setSize (160, 100);
    UserInput::showOnDesktop (other);
    const auto inOrder = [&] { return isAbove (dialog, tool) && isAbove (tool, window); };
    ASSERT_TRUE (runUntil (inOrder, 30000));

    // Asked straight away: where no manager keeps them above it, raised at once.
    raiseOver (window);
    ASSERT_TRUE (runUntil ([&] { return isAbove (window, other); }, 30000));
    if (! testsupport::displayHasWindowManager() && isAbove (window, tool))
    {
        EXPECT_TRUE (PopupsOnTop::raiseCovered());
    }
    EXPECT_TRUE (runUntil (inOrder, 30000));
    EXPECT_FALSE (PopupsOnTop::raiseCovered()) << "the window that belongs to none was raised";
    EXPECT_TRUE (isAbove (window, other));

    // And by the timer, however late the window is raised.
    PopupsOnTop watching;
    raiseOver (window);
    EXPECT_TRUE (runUntil ([&] { return inOrder() && ! PopupsOnTop::raiseCovered(); }, 30000));
}
