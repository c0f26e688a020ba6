#include "main/StandInWindow.h"
#include "support/MagentaPageServer.h"
#include "support/RealWebViews.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/XWindowProbe.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/window/FakeIconifier.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/Subprocess.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using MapState = testsupport::XWindowProbe::MapState;
using testsupport::MagentaPageServer;

namespace
{
juce::String statesUp (testsupport::XWindowProbe& x, unsigned long window)
{
    juce::StringArray states;

    for (; window != 0; window = x.parentOf (window))
        states.add (juce::String::toHexString ((juce::int64) window) + ":" + juce::String ((int) x.mapState (window)));

    return states.joinIntoString (" ");
}

/** Every embedded window whose view does not show is off the screen, and every one whose view
    shows is on it; the text names each that is not. */
juce::String mapMismatches (testsupport::XWindowProbe& x)
{
    juce::StringArray wrong;

    for (auto* process : testsupport::RealWebViews::processes())
    {
        const auto host = process->getHostWindow();

        if (host == 0)
        {
            wrong.add ("a web view is not ready");
            continue;
        }

        const bool shows = process->getEmbeddedComponent()->isShowing();
        std::vector<unsigned long> windows { host };

        for (auto child : x.childrenOf (host))
            windows.push_back (child);

        for (auto window : windows)
            if ((x.mapState (window) == MapState::viewable) != shows)
                wrong.add (juce::String::toHexString ((juce::int64) window) + (window == host ? " (host)" : "")
                           + (shows ? " hidden" : " on the screen") + " while its view "
                           + (shows ? "shows" : "is hidden") + ", states up to the root " + statesUp (x, window));
    }

    return wrong.joinIntoString ("; ");
}

int viewableWebViews (testsupport::XWindowProbe& x)
{
    int count = 0;

    for (auto* process : testsupport::RealWebViews::processes())
        count += x.mapState (process->getHostWindow()) == MapState::viewable ? 1 : 0;

    return count;
}

/** Grabs the whole screen into the file and returns the share of magenta pixels in it. */
double magentaShareOfScreen (const juce::File& shot)
{
    util::Subprocess grab;

    if (! grab.start ({ { "import", "-window", "root", shot.getFullPathName() } }) || ! grab.waitForExit (30000))
        return -1.0;

    const auto image = juce::ImageFileFormat::loadFrom (shot);

    if (! image.isValid())
        return -1.0;

    int magenta = 0, total = 0;

    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4, ++total)
        {
            const auto c = image.getPixelAt (x, y);
            magenta += MagentaPageServer::isMagenta (c.getRed(), c.getGreen(), c.getBlue()) ? 1 : 0;
        }

    return total > 0 ? (double) magenta / total : -1.0;
}
} // namespace

// The embedded page and the sandbox page are on the screen only while their view shows: switching
// workspace views, choosing web or sandbox, popping the browser out and docking it, and minimising
// the window each take the native windows off the screen or put them back. What the screen shows is
// grabbed, so no other test's window may be on the display.
TEST (EmbeddedWebViewWindow, EachPageIsOnTheScreenOnlyWhileItsViewShowsOnItsOwnDisplay)
{
    if (! testsupport::RealWebViews::available())
        GTEST_SKIP() << "no web-view host program or no display";

    testsupport::XWindowProbe x;
    ASSERT_TRUE (x.isAvailable());
    const testsupport::RealWebViews real;
    MagentaPageServer server;

    testsupport::StandInWindow stand;
    ASSERT_TRUE (stand.start()) << stand.backend.getLog();
    auto& window = *stand.window;
    window.setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (window);
    auto* workspace = window.getWorkspace();
    auto* browser = workspace->getStudioBrowser();

    // The sandbox page's address comes from the stand-in once the link is up.
    ASSERT_TRUE (runUntil ([&] { return browser->getSandboxAddress().isNotEmpty(); }, 60000));
    ASSERT_TRUE (browser->openUrl (server.address()));
    testsupport::UserInput::click (workspace->getViewTab (5));
    ASSERT_TRUE (runUntil ([&] {
        return testsupport::RealWebViews::evaluate (browser->getBrowserView(), "document.title").toString() == "Magenta";
    }, 60000));

    testsupport::UserInput::click (browser->getSandboxButton());
    ASSERT_NE (browser->getSandboxView(), nullptr);
    ASSERT_TRUE (runUntil ([&] { return testsupport::RealWebViews::processes().size() == 2 && ! mapMismatches (x).contains ("not ready"); }, 60000))
        << mapMismatches (x);
    // Web or sandbox: only the chosen page is on the screen.
    ASSERT_TRUE (runUntil ([&] { return mapMismatches (x).isEmpty(); })) << mapMismatches (x);
    EXPECT_EQ (viewableWebViews (x), 1);
    testsupport::UserInput::click (browser->getWebButton());
    ASSERT_TRUE (runUntil ([&] { return mapMismatches (x).isEmpty(); })) << mapMismatches (x);
    EXPECT_EQ (viewableWebViews (x), 1);

    const struct
    {
        const char* name;
        int tab;
    } steps[] = { { "Browser", 5 }, { "Arrange", 0 }, { "Piano Roll", 1 }, { "Files", 4 }, { "Browser", 5 } };

    for (const auto& size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        window.setSize (size.x, size.y);
        testsupport::pumpMessages (100);
        const auto sizeName = juce::String (size.x) + "x" + juce::String (size.y);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (sizeName + " " + step.name);
            testsupport::UserInput::click (workspace->getViewTab (step.tab));
            EXPECT_TRUE (runUntil ([&] { return mapMismatches (x).isEmpty(); })) << mapMismatches (x);
            EXPECT_EQ (viewableWebViews (x), step.tab == 5 ? 1 : 0);

            if (step.tab == 0 || step.tab == 5)
            {
                // What the display shows: the page while the browser is chosen, none of it over Arrange.
                // The page, or the workspace under it, may paint late on a loaded machine.
                const auto shot = testsupport::testOutputFolder().getChildFile (
                    "embedded_webview_" + juce::String (step.name) + "_" + sizeName + ".png");
                double share = -1.0;
                runUntil ([&]
                          {
                              share = magentaShareOfScreen (shot);
                              return step.tab == 5 ? share > 0.05 : share >= 0.0 && share < 0.001;
                          });
                ASSERT_GE (share, 0.0) << "the screen could not be grabbed";

                if (step.tab == 5)
                    EXPECT_GT (share, 0.05);
                else
                    EXPECT_LT (share, 0.001);
            }
        }
    }

    // Popped out, the page shows in its own window whatever the workspace shows; docked again, it
    // follows the workspace.
    window.setSize (1100, 700);
    testsupport::UserInput::click (browser->getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return window.getStudioBrowserWindow() != nullptr && browser->isFloating(); }));
    ASSERT_TRUE (runUntil ([&] { return ! testsupport::RealWebViews::processes().empty() && mapMismatches (x).isEmpty(); }, 60000))
        << mapMismatches (x);
    EXPECT_EQ (viewableWebViews (x), 1);
    // The popped-out window opens over the main window; the user moves it aside to reach the tabs.
    {
        auto* popped = window.getStudioBrowserWindow();
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        popped->setTopLeftPosition (screen.getRight() - popped->getWidth(), screen.getBottom() - popped->getHeight());
        ASSERT_TRUE (runUntil ([&] { return ! popped->getScreenBounds().intersects (workspace->getViewTab (0).getScreenBounds()); }))
            << "the popped-out browser still lies over the view tabs";
    }
    testsupport::UserInput::click (workspace->getViewTab (0));
    EXPECT_TRUE (runUntil ([&] { return mapMismatches (x).isEmpty(); })) << mapMismatches (x);
    EXPECT_EQ (viewableWebViews (x), 1);

    // Docking brings the Browser view forward with the page; Arrange then hides it.
    testsupport::UserInput::click (browser->getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return ! browser->isFloating(); }));
    ASSERT_TRUE (runUntil ([&] { return ! testsupport::RealWebViews::processes().empty() && mapMismatches (x).isEmpty()
                                        && viewableWebViews (x) == 1; }, 60000))
        << mapMismatches (x);
    testsupport::UserInput::click (workspace->getViewTab (0));
    EXPECT_TRUE (runUntil ([&] { return mapMismatches (x).isEmpty(); })) << mapMismatches (x);
    EXPECT_EQ (viewableWebViews (x), 0);

    testsupport::UserInput::click (workspace->getViewTab (5));
    ASSERT_TRUE (runUntil ([&] { return mapMismatches (x).isEmpty() && viewableWebViews (x) == 1; }))
        << mapMismatches (x);

    // Minimised, the window shows no page; the web view's own host window is taken off too.
    FakeIconifier iconifier;
    ASSERT_TRUE (iconifier.isAvailable());
    iconifier.iconify ((unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
    // The manager marks the window iconic when it gets round to the request.
    ASSERT_TRUE (runUntil ([&] { return window.getPeer()->isMinimised(); }));
    EXPECT_TRUE (runUntil ([&] {
        for (auto* process : testsupport::RealWebViews::processes())
            if (x.mapState (process->getHostWindow()) != MapState::unmapped)
                return false;

        return true;
    }));

    browser->releaseWebViews();
    stand.close();
}
