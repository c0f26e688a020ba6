#include "app/StrandedXEvents.h"

#include "support/FrameworkXEvents.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
struct ClosableWindow final : juce::Component
{
    void userTriedToCloseWindow() override { ++closeRequests; }
    int closeRequests = 0;
};

unsigned long nativeWindowOf (juce::Component& c)
{
    return (unsigned long) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle();
}
} // namespace

// A close request that a waiting X request read into Xlib's queue wakes nothing by itself; it is
// handed to the window all the same, at once when asked and by the timer otherwise.
TEST (StrandedXEvents, ACloseRequestLeftInXlibsQueueReachesTheWindow)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    ClosableWindow window;
    window.setSize (200, 120);
    testsupport::UserInput::showOnDesktop (window);
    ASSERT_NE (window.getPeer(), nullptr);

    ASSERT_TRUE (testsupport::strandCloseRequest (nativeWindowOf (window)));
    EXPECT_EQ (window.closeRequests, 0);
    EXPECT_TRUE (StrandedXEvents::handOver());
    EXPECT_EQ (window.closeRequests, 1);
    EXPECT_FALSE (StrandedXEvents::handOver()) << "nothing is left waiting";

    ASSERT_TRUE (testsupport::strandCloseRequest (nativeWindowOf (window)));
    StrandedXEvents running;
    EXPECT_TRUE (runUntil ([&] { return window.closeRequests == 2; }, 10000));
}
