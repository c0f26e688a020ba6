#include "state/AppState.h"
#include "app/HarmovexApplication.h"
#include "engine/AudioEngine.h"
#include "main/MainComponentTestSupport.h"

#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/XWindowProbe.h"

#include <gtest/gtest.h>

using MainWindow = HarmovexApplication::MainWindow;

// On a screen as small as the default window (its display is made 1100 x 700 for it), the window
// a first start opens, with the frame a window manager puts around it, lies on the work area:
// the title bar and the footer are on the screen.
TEST (MainWindowOnASmallScreen, TheFramedWindowFitsTheWorkAreaAtTheFirstStart)
{
    testsupport::XWindowProbe probe;
    ASSERT_TRUE (probe.isAvailable());
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto workArea = display->userArea;

    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    AppState appState (temp.getChildFile ("Orvane Audio/Orvane/settings.xml"));
    MainWindow window ("Orvane", appState, engine, testsupport::offlineBackend (temp.getFolder()));
    ASSERT_TRUE (testsupport::runUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }, 30000));
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    // A window manager frames the window after it is mapped; without one the window is its own
    // outermost window.
    if (testsupport::DisplayInput().hasWindowManager())
    {
        ASSERT_TRUE (testsupport::runUntil ([&]
        {
            return probe.parentOf (handle) != 0 && probe.outerBounds (handle).getHeight() > window.getHeight();
        }, 30000));
    }

    const auto outer = probe.outerBounds (handle);
    testsupport::writeSnapshot (window, "main-window-small-screen");
    EXPECT_TRUE (workArea.contains (outer)) << "work area " << workArea.toString() << ", window with frame "
                                            << outer.toString() << ", framed " << (probe.parentOf (handle) != 0)
                                            << ", window " << window.getBounds().toString();
    EXPECT_TRUE (workArea.contains (window.getScreenBounds())) << window.getScreenBounds().toString();
}
