#include "ui/window/DesktopWorkArea.h"
#include "ui/window/DisplayFocus.h"
#include "ui/window/ManagedPlacement.h"
#include "ui/window/OwnerWindow.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

// After the test framework's headers, which use names Xlib takes for macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace
{
std::atomic<int> displaysOpened { 0 };

::Window handleOf (juce::Component& window)
{
    return (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
}
} // namespace

// Counts the display connections this process opens by name. The framework's own goes through the
// library it loads itself, so it is not counted.
extern "C" Display* XOpenDisplay (const char* name)
{
    using Open = Display* (*) (const char*);
    static const auto real = reinterpret_cast<Open> (::dlsym (RTLD_NEXT, "XOpenDisplay"));
    ++displaysOpened;
    return real != nullptr ? real (name) : nullptr;
}

// Each connection is a set-up with the server on the message thread and one more client for the
// manager to see: a focus ask, a place hint or a look at the work area uses the framework's.
TEST (DisplayConnection, FocusAsksPlaceHintsAndTheWorkAreaOpenNoConnectionOfTheirOwn)
{
    juce::DocumentWindow owner ("Owner", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    juce::DocumentWindow tool ("Tool", juce::Colours::grey, juce::DocumentWindow::closeButton, false);
    owner.setBounds (120, 110, 500, 400);
    owner.addToDesktop();
    tool.setBounds (260, 230, 300, 200);
    tool.addToDesktop();
    UI::setOwnerWindow (tool, owner);

    const int before = displaysOpened;
    UI::askToKeepPlace (owner);
    owner.setVisible (true);
    UI::askToKeepPlace (tool);
    tool.setVisible (true);

    for (int i = 0; i < 10; ++i)
        UI::askDisplayForFocus (*tool.getPeer());

    ASSERT_TRUE (testsupport::runUntil ([&] { return tool.getPeer()->isFocused(); }));
    const auto workArea = windowManagerWorkArea();
    UI::hideGivingKeyboardBack (tool);
    EXPECT_TRUE (testsupport::runUntil ([&] { return owner.getPeer()->isFocused(); }));
    EXPECT_EQ (displaysOpened - before, 0);

    if (const char* manager = std::getenv ("ORVANE_WINDOW_MANAGER"); manager != nullptr && juce::String (manager) != "none")
    {
        EXPECT_FALSE (workArea.isEmpty());
    }

    // The place hint reached the display all the same.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XSizeHints hints {};
    long supplied = 0;
    ASSERT_NE (XGetWMNormalHints (display, handleOf (owner), &hints, &supplied), 0);
    EXPECT_EQ (hints.flags & (USPosition | USSize), USPosition | USSize);
    EXPECT_EQ (hints.width, owner.getPeer()->getBounds().getWidth());
    XCloseDisplay (display);
}
