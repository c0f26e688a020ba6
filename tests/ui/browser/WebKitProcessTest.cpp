#include "ui/browser/WebKitProcess.h"

#include "support/RealWebViews.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/FrameworkXEvents.h"
#include "support/XWindowProbe.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using MapState = testsupport::XWindowProbe::MapState;

// The framework's embedding queues a call that holds the raw embedded window each time the page's
// window changes size. A view that goes while one waits leaves its window to go after that call.
TEST (WebKitProcessLifetime, AViewThatGoesWhileItsPagesResizeWaitsDeletesItsWindowOnlyAfterIt)
{
    if (! testsupport::RealWebViews::available())
        GTEST_SKIP() << "no orvane-webview or no display";

    testsupport::RealWebViews real;
    testsupport::XWindowProbe x;
    ASSERT_TRUE (x.isAvailable());

    auto view = std::make_unique<WebKitView> (WebKitView::Options {});
    view->setSize (480, 320);
    testsupport::UserInput::showOnDesktop (*view);

    unsigned long host = 0, page = 0;
    ASSERT_TRUE (runUntil ([&]
    {
        const auto processes = testsupport::RealWebViews::processes();
        host = processes.empty() ? 0 : processes.front()->getHostWindow();
        const auto inside = host != 0 ? x.childrenOf (host) : std::vector<unsigned long> {};
        page = inside.empty() ? 0 : inside.front();
        return page != 0;
    }, 60000));

    ASSERT_TRUE (testsupport::deliverEmbeddedWindowResize (page));
    view.reset();
    EXPECT_NE (x.mapState (host), MapState::missing) << "the window went before the call queued for it";

    // What was queued runs in order: the embedding's call on a window that still exists, then the
    // window's deletion.
    bool queuedRan = false;
    juce::MessageManager::callAsync ([&queuedRan] { queuedRan = true; });
    ASSERT_TRUE (runUntil ([&] { return queuedRan; }, 10000));
    EXPECT_EQ (x.mapState (host), MapState::missing);
}
