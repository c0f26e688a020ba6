#include "main/MainComponent.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "support/DisplayInput.h"
#include "support/MagentaPageServer.h"
#include "support/RealWebViews.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/XWindowProbe.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/FXChainStrip.h"
#include "ui/prompt/ChatCards.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
constexpr unsigned long escapeKeysym = 0xff1b;
constexpr int browserView = 5;

/** The real window at 1100 x 700 with the application's look, offline, and the display's own input
    and screen. For tests on a display of their own: the screen is read back. */
struct ScreenWindow
{
    ScreenWindow()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
    }

    ~ScreenWindow()
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The screen area the open menus cover. */
    static juce::Rectangle<int> menusOnScreen()
    {
        juce::Rectangle<int> covered;

        for (auto* shown : UserInput::openMenuWindows())
            covered = covered.getUnion (shown->getScreenBounds());

        return covered;
    }

    /** The share of the area's pixels where the screen shows something other than what the window
        draws there itself. */
    double differenceFromWindow (juce::Rectangle<int> onScreen)
    {
        const auto area = onScreen.getIntersection (window->getScreenBounds());
        const auto screen = probe.grabScreen (area);
        const auto drawn = window->createComponentSnapshot (window->getLocalArea (nullptr, area), true, 1.0f);

        if (area.isEmpty() || ! screen.isValid() || screen.getBounds() != drawn.getBounds())
            return 1.0;

        int differing = 0;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto a = screen.getPixelAt (x, y), b = drawn.getPixelAt (x, y);

                if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                        + std::abs (a.getBlue() - b.getBlue()) > 24)
                    ++differing;
            }

        return differing / (double) (area.getWidth() * area.getHeight());
    }

    /** The share of the area's pixels the screen shows in the page's magenta. */
    double magentaShare (juce::Rectangle<int> area)
    {
        const auto screen = probe.grabScreen (area);

        if (area.isEmpty() || ! screen.isValid())
            return 0.0;

        int magenta = 0;

        for (int y = 0; y < screen.getHeight(); ++y)
            for (int x = 0; x < screen.getWidth(); ++x)
            {
                const auto c = screen.getPixelAt (x, y);
                magenta += testsupport::MagentaPageServer::isMagenta (c.getRed(), c.getGreen(), c.getBlue()) ? 1 : 0;
            }

        return magenta / (double) (screen.getWidth() * screen.getHeight());
    }

    void writeScreen (const juce::String& name)
    {
        const auto file = testsupport::testOutputFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (probe.grabScreen (window->getScreenBounds()), out);
    }

    /** Closes the open menu as `way` says: "escape", "click_elsewhere" or "choice" of the first item
        that starts with `choice`. */
    void closeMenu (const juce::String& way, const juce::String& choice)
    {
        if (way == "choice")
        {
            juce::Component* item = nullptr;

            for (const auto& text : testsupport::shownMenuItems())
                if (item == nullptr && text.startsWith (choice))
                    item = testsupport::findShownMenuItem (text);

            ASSERT_NE (item, nullptr) << testsupport::shownMenuItems().joinIntoString (" | ");
            display.click (*item);
        }
        else if (way == "escape")
        {
            display.pressKey (escapeKeysym);
        }
        else
        {
            // On the sidebar's empty chat, where a click does nothing else.
            display.clickAt (window->getPromptPanel()->getChatCards().getViewport().getScreenBounds().getCentre());
        }

        ASSERT_TRUE (runUntil ([] { return UserInput::openMenuWindows().empty(); }, 10000));
    }

    AppLookAndFeel look;
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput display;
    testsupport::XWindowProbe probe;
};

const char* const closingWays[] = { "click_elsewhere", "escape", "choice" };
} // namespace

// Where the Tools menu and the FX add menus (the device strip's and the FX chain drawer's) covered
// the window, the display shows the window again once the menu has closed, whichever way it closed.
// The clicks and keys come through the display server, and the screen is read back from it.
TEST (MainComponentMenuRepaint, TheWindowIsOnTheScreenAgainWhereAClosedMenuWasMovingThePointer)
{
    ScreenWindow fixture;
    auto& window = *fixture.window;
    ASSERT_TRUE (fixture.display.isAvailable());
    ASSERT_TRUE (fixture.probe.isAvailable());

    struct Menu
    {
        const char* name;
        std::function<juce::Component&()> button;
        const char* choice;
    };
    const Menu menus[] = {
        { "tools", [&]() -> juce::Component& { return window.getTransportBar()->toolsButton; }, "Mixer" },
        { "fx_add", [&]() -> juce::Component& { return window.getWorkspace()->getDeviceStrip()->getAddButton(); },
          "CLIP" },
        { "fx_chain_add",
          [&]() -> juce::Component&
          {
              if (! window.isToolPanelShowing (MainComponent::fxChainDock))
              {
                  EXPECT_TRUE (testsupport::chooseFromMenuOf (window.getTransportBar()->toolsButton, "FX Chain"));
              }

              return window.getFxChainPanel()->getChainStrip().getAddButton();
          },
          "EQ" },
    };

    for (const auto& menu : menus)
    {
        for (const juce::String way : closingWays)
        {
            const auto name = juce::String ("MainComponentMenuRepaint_") + menu.name + "_" + way;
            SCOPED_TRACE (name.toStdString());
            auto& button = menu.button();
            ASSERT_TRUE (runUntil ([&] { return button.isShowing(); }));
            fixture.display.click (button);
            ASSERT_TRUE (testsupport::waitForShownMenu());
            ASSERT_TRUE (runUntil ([] { return ! UserInput::openMenuWindows().empty(); }));
            const auto covered = ScreenWindow::menusOnScreen();

            // The reading tells the menu from the window: while it shows, the screen differs there.
            ASSERT_TRUE (runUntil ([&] { return fixture.differenceFromWindow (covered) > 0.2; }));
            fixture.writeScreen (name + "_open");

            fixture.closeMenu (way, menu.choice);
            double difference = 1.0;
            runUntil ([&] { return (difference = fixture.differenceFromWindow (covered)) < 0.01; });
            fixture.writeScreen (name + "_closed");
            EXPECT_LT (difference, 0.01) << "of " << covered.toString() << " still shows something else";
            testsupport::dismissShownMenus();
        }
    }
}

// The studio browser's page is a window of another process inside ours: where the Tools menu
// covered it, the page shows again once the menu has closed.
TEST (MainComponentMenuRepaint, TheBrowserPageIsOnTheScreenAgainWhereAClosedMenuWasMovingThePointer)
{
    if (! testsupport::RealWebViews::available())
        GTEST_SKIP() << "no web-view host program or no display";

    const testsupport::RealWebViews real;
    testsupport::MagentaPageServer server;
    ScreenWindow fixture;
    auto& window = *fixture.window;
    auto* workspace = window.getWorkspace();
    auto* browser = workspace->getStudioBrowser();
    ASSERT_TRUE (browser->openUrl (server.address()));
    fixture.display.click (workspace->getViewTab (browserView));
    ASSERT_TRUE (runUntil ([&] {
        const auto title = testsupport::RealWebViews::evaluate (browser->getBrowserView(), "document.title");
        return title.toString() == "Magenta";
    }, 60000));

    const auto page = browser->getBrowserView()->getScreenBounds();
    ASSERT_TRUE (runUntil ([&] { return fixture.magentaShare (page) > 0.99; }, 30000));

    for (const juce::String way : { "click_elsewhere", "escape" })
    {
        const auto name = "MainComponentMenuRepaint_browser_page_" + way;
        SCOPED_TRACE (name.toStdString());
        fixture.display.click (window.getTransportBar()->toolsButton);
        ASSERT_TRUE (testsupport::waitForShownMenu());
        ASSERT_TRUE (runUntil ([] { return ! UserInput::openMenuWindows().empty(); }));
        const auto underMenu = ScreenWindow::menusOnScreen().getIntersection (page);
        ASSERT_FALSE (underMenu.isEmpty()) << "the menu covers part of the page";
        ASSERT_TRUE (runUntil ([&] { return fixture.magentaShare (underMenu) < 0.5; }));
        fixture.writeScreen (name + "_open");

        fixture.closeMenu (way, {});
        EXPECT_TRUE (runUntil ([&] { return fixture.magentaShare (underMenu) > 0.99; }))
            << fixture.magentaShare (underMenu) << " of " << underMenu.toString() << " shows the page";
        fixture.writeScreen (name + "_closed");
    }
}
