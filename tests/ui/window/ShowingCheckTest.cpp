#include "ui/window/ShowingCheck.h"

#include "support/TestSupport.h"
#include "support/WindowManagerFocus.h"
#include "ui/window/FakeIconifier.h"

#include <gtest/gtest.h>

namespace
{
struct Window
{
    Window()
    {
        top.setBounds (0, 0, 300, 200);
        middle.setBounds (top.getLocalBounds());
        leaf.setBounds (10, 10, 50, 50);
        top.addAndMakeVisible (middle);
        middle.addAndMakeVisible (leaf);
        top.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        top.setVisible (true);
    }

    ~Window() { top.removeFromDesktop(); }

    unsigned long handle() const { return (unsigned long) (juce::pointer_sized_uint) top.getPeer()->getNativeHandle(); }

    juce::Component top, middle, leaf;
};
} // namespace

TEST (ShowingCheck, VisibilityCountsAtOnceAndMinimisingAfterTheIntervalOrAtOnceWhenRestored)
{
    // The fake iconifier plays the window manager's part; with a real one running it has none.
    if (testsupport::displayHasWindowManager())
        GTEST_SKIP() << "a window manager runs on this display";

    FakeIconifier iconifier;
    ASSERT_TRUE (iconifier.isAvailable());
    Window window;
    ASSERT_TRUE (testsupport::runUntil ([&] { return iconifier.isMapped (window.handle()); }));

    UI::ShowingCheck slow (60 * 60 * 1000), everyCall (0);
    EXPECT_TRUE (slow.isShowing (window.leaf));
    EXPECT_TRUE (everyCall.isShowing (window.leaf));

    // A hidden parent is seen on the next call, however long the interval.
    window.middle.setVisible (false);
    EXPECT_FALSE (slow.isShowing (window.leaf));
    window.middle.setVisible (true);
    EXPECT_TRUE (slow.isShowing (window.leaf));

    // Minimised: the slow check keeps its answer until it asks again; the other sees it at once.
    iconifier.iconify (window.handle());
    ASSERT_TRUE (window.top.getPeer()->isMinimised());
    EXPECT_FALSE (window.leaf.isShowing());
    EXPECT_FALSE (everyCall.isShowing (window.leaf));
    EXPECT_TRUE (slow.isShowing (window.leaf));
    slow.forget();
    EXPECT_FALSE (slow.isShowing (window.leaf));

    // While minimised it asks on every call, so the restore is seen at once.
    iconifier.restore (window.handle());
    EXPECT_TRUE (slow.isShowing (window.leaf));
    EXPECT_TRUE (everyCall.isShowing (window.leaf));

    // A short interval sees the minimising once it has passed.
    UI::ShowingCheck brief (50);
    EXPECT_TRUE (brief.isShowing (window.leaf));
    iconifier.iconify (window.handle());
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! brief.isShowing (window.leaf); }));
    iconifier.restore (window.handle());
    EXPECT_TRUE (brief.isShowing (window.leaf));
}

TEST (ShowingCheck, AComponentMovedToAnotherWindowIsAskedAboutAtOnce)
{
    if (testsupport::displayHasWindowManager())
        GTEST_SKIP() << "a window manager runs on this display";

    FakeIconifier iconifier;
    ASSERT_TRUE (iconifier.isAvailable());
    Window first, second;
    ASSERT_TRUE (testsupport::runUntil ([&] { return iconifier.isMapped (second.handle()); }));
    iconifier.iconify (second.handle());

    UI::ShowingCheck check (60 * 60 * 1000);
    EXPECT_TRUE (check.isShowing (first.leaf));
    second.middle.addAndMakeVisible (first.leaf);
    EXPECT_FALSE (check.isShowing (first.leaf));

    // No window at all.
    juce::Component alone;
    alone.setVisible (true);
    EXPECT_FALSE (check.isShowing (alone));
}
