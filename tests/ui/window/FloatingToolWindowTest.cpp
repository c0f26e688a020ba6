#include "ui/window/FloatingToolWindow.h"

#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/WindowManagerFocus.h"
#include "support/XWindowProbe.h"
#include "ui/window/ToolWindowPlacement.h"

#include "ui/window/FakeIconifier.h"

#include <gtest/gtest.h>

namespace
{
struct Content : juce::Component
{
    void resized() override { ++layouts; }
    int layouts = 0;
};

class FloatingToolWindowTest : public ::testing::Test
{
protected:
    Content content;
    FloatingToolWindow window{ "Tool", juce::Colour (0xff1e1e1e), &content };
};
} // namespace

TEST_F (FloatingToolWindowTest, TheFirstPresentationCentresLaterOnesKeepTheUsersPlace)
{
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());

    // A request below the minimum grows to 280 by 180.
    window.present (200, 100, nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return window.isShowing(); }));
    EXPECT_EQ (window.getWidth(), 280);
    EXPECT_EQ (window.getHeight(), 180);
    EXPECT_TRUE (content.isVisible());
    EXPECT_GT (content.layouts, 0);

    // The user moves and resizes it; shown again it stays.
    window.setBounds (100, 120, 500, 400);
    window.present (200, 100, nullptr);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (100, 120, 500, 400));

    // Moved half off screen and closed, it comes back inside the display at its own size.
    const auto area = displayUserAreaFor (&window);
    window.setBounds (area.getRight() - 250, area.getBottom() - 200, 500, 400);
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    window.present (200, 100, nullptr);
    EXPECT_TRUE (area.contains (window.getBounds())) << window.getBounds().toString();
    EXPECT_EQ (window.getWidth(), 500);
    EXPECT_EQ (window.getHeight(), 400);
    EXPECT_TRUE (window.isVisible());
}

TEST_F (FloatingToolWindowTest, KeysAndTheCloseButtonGoToTheCallbacksWhenSet)
{
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    // A unit test of the window's own key handling: which keys it leaves to the application.
    EXPECT_FALSE (window.keyPressed (space));
    EXPECT_FALSE (window.keyStateChanged (true));

    juce::StringArray calls;
    window.onKeyPressed = [&] (const juce::KeyPress& key)
    {
        calls.add ("key " + juce::String (key.getKeyCode()));
        return true;
    };
    window.onKeyStateChanged = [&] (bool down)
    {
        calls.add (down ? "down" : "up");
        return true;
    };
    window.onCloseButtonPressed = [&] { calls.add (window.isVisible() ? "closed while visible" : "closed"); };

    // Space typed into the window once a click has given it the keyboard: the key goes down, is
    // pressed and comes up, each through its callback.
    window.present (400, 300, nullptr);
    testsupport::UserInput::click (content);
    testsupport::UserInput::press (content, space);
    ASSERT_TRUE (testsupport::runUntil ([&] { return calls.contains ("up"); }, 30000)) << calls.joinIntoString (", ");
    window.closeButtonPressed();
    EXPECT_EQ (calls, juce::StringArray ("down", "key 32", "up", "closed"));
}

TEST_F (FloatingToolWindowTest, AMinimisedWindowIsRestored)
{
    FakeIconifier display;
    ASSERT_TRUE (display.isAvailable());

    window.present (400, 300, nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return window.getPeer() != nullptr; }));
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    ASSERT_TRUE (testsupport::runUntil ([&] { return display.isViewable (handle); }, 10000));

    // A window manager iconifies the window when asked (as its minimise button does) and says so in
    // the window's WM_STATE; without one the fake iconifier plays its part.
    const bool managed = testsupport::displayHasWindowManager();
    SCOPED_TRACE (managed ? "with a window manager" : "without a window manager");

    if (managed)
        window.getPeer()->setMinimised (true);
    else
        display.iconify (handle);

    ASSERT_TRUE (testsupport::runUntil ([&] { return window.isMinimised() && ! display.isViewable (handle); }, 10000));

    // Presenting maps it again; the component itself never stopped being visible, so only the
    // restore does that. Only a window manager writes the window's state back to normal.
    window.present (400, 300, nullptr);
    EXPECT_TRUE (testsupport::runUntil ([&] { return display.isViewable (handle) && ! (managed && window.isMinimised()); }, 10000));
    EXPECT_TRUE (window.isVisible());
}

// A window the display holds before it is presented may be framed by a window manager at the size
// it was made with, after the resize to its own size was asked for: it came up 128 by 128. It goes
// on the display only at its size, and comes up at that size, with a window manager or without.
TEST_F (FloatingToolWindowTest, ItGoesOnTheDisplayOnlyAtItsOwnSize)
{
    FakeIconifier display;
    ASSERT_TRUE (display.isAvailable());
    EXPECT_EQ (window.getPeer(), nullptr) << "on the display before it was presented";

    window.present (1120, 720, nullptr);
    ASSERT_NE (window.getPeer(), nullptr);
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    ASSERT_TRUE (testsupport::runUntil ([&] { return display.isViewable (handle); }, 10000));
    testsupport::pumpMessages (300);
    const juce::Rectangle<int> size (1120, 720 + FloatingToolWindow::closeStripHeight);
    EXPECT_EQ (display.sizeOf (handle), size);
    EXPECT_EQ (window.getBounds().withZeroOrigin(), size);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, FloatingToolWindow::closeStripHeight, 1120, 720));
}

// The window's own close control sits in a strip above the content, which keeps the size it was
// presented at, and a click on it closes the window as the title bar's button does.
TEST_F (FloatingToolWindowTest, ItsOwnCloseControlClosesItAndCoversNoContent)
{
    bool closed = false;
    window.onCloseButtonPressed = [&] { closed = true; };
    window.present (400, 300, nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return window.isShowing(); }));
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, FloatingToolWindow::closeStripHeight, 400, 300));
    auto& close = window.getCloseControl();
    EXPECT_TRUE (close.isShowing());
    EXPECT_LE (close.getBottom(), content.getY());
    EXPECT_EQ (close.getRight(), window.getWidth() - 4);

    // Resized once the manager has shown it: the framework, hearing late of the window at the size
    // the manager showed it at, would lay it out at that size again and at its next paint ask the
    // display for that size, undoing the resize.
    testsupport::DisplayInput().waitUntilOnTheScreen (window);
    window.setSize (600, 500);
    EXPECT_EQ (close.getRight(), 596) << "it follows the window's right edge";

    // A window manager may apply the resize a while later; until then the control's new place lies
    // outside the window on the screen. Meanwhile the framework may hear of the window at its old
    // size (a move the manager made before) and lay it out at that size for a while: the display and
    // the window both at the new size say the resize is done.
    FakeIconifier display;
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    const juce::Rectangle<int> resized (600, 500);
    ASSERT_TRUE (testsupport::runUntil ([&] { return display.sizeOf (handle) == resized && window.getBounds().withZeroOrigin() == resized; },
                                        30000))
        << display.sizeOf (handle).toString() << ", " << window.getBounds().toString();

    testsupport::UserInput::click (close);
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! window.isVisible(); }));
    EXPECT_TRUE (closed);
}

// A window manager places a window by its own rule when it does not hear where the window asks to
// go: the framework stops saying so once it hears the window moved, so a manager that reads it late
// (on a loaded machine), or a window closed and shown again, went to the manager's choice. The
// window shows where it was put, and shown again where the user left it.
TEST_F (FloatingToolWindowTest, ItShowsWhereItWasPutAndShownAgainWhereTheUserLeftIt)
{
    testsupport::DisplayInput hand;
    testsupport::XWindowProbe probe;
    ASSERT_TRUE (probe.isAvailable());
    const bool managed = hand.hasWindowManager();
    SCOPED_TRACE (managed ? "with a window manager" : "without a window manager");

    window.present (400, 300, nullptr);
    const auto centred = window.getPosition();
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    // A manager may hang the window from its frame's corner at the place, and the framework, when it
    // paints a window again after a while, may move it by the frame's inset once more.
    const auto shownAt = [&] (juce::Point<int> place)
    {
        const auto at = hand.screenPositionIn (window, {});
        const auto inset = at - probe.outerBounds (handle).getPosition();
        return at == place || at == place + inset || at == place - inset;
    };
    hand.waitUntilOnTheScreen (window);
    EXPECT_TRUE (testsupport::runUntil ([&] { return shownAt (centred); }, 30000))
        << hand.screenPositionIn (window, {}).toString() << " put at " << centred.toString();

    // Moved elsewhere while it shows (as the user moves it, whose drag on the manager's title bar
    // the framework hears of the same way: the window's new place).
    const auto before = hand.screenPositionIn (window, {});
    const juce::Point<int> by (-300, -200);
    window.setTopLeftPosition (window.getPosition() + by);
    ASSERT_TRUE (testsupport::runUntil (
        [&]
        {
            const auto at = hand.screenPositionIn (window, {});
            return at != before && window.getScreenPosition() == at;
        }, 30000))
        << hand.screenPositionIn (window, {}).toString();
    const auto moved = hand.screenPositionIn (window, {});

    window.closeButtonPressed();
    ASSERT_TRUE (testsupport::runUntil ([&] { return probe.mapState (handle) != testsupport::XWindowProbe::MapState::viewable; }, 30000));

    window.present (400, 300, nullptr);
    hand.waitUntilOnTheScreen (window);
    EXPECT_TRUE (testsupport::runUntil ([&] { return shownAt (moved); }, 30000))
        << hand.screenPositionIn (window, {}).toString() << " left at " << moved.toString();
}
