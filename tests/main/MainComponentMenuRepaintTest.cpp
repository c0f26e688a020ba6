#include "main/MainComponent.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "support/DisplayInput.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/XWindowProbe.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
constexpr unsigned long escapeKeysym = 0xff1b;

/** The share of the area's pixels where the screen shows something other than what the window
    draws there itself. */
double screenDifference (MainComponent& window, testsupport::XWindowProbe& probe, juce::Rectangle<int> onScreen)
{
    const auto area = onScreen.getIntersection (window.getScreenBounds());
    const auto screen = probe.grabScreen (area);
    const auto drawn = window.createComponentSnapshot (window.getLocalArea (nullptr, area), true, 1.0f);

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

void writeScreen (MainComponent& window, testsupport::XWindowProbe& probe, const juce::String& name)
{
    const auto file = testsupport::testOutputFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (probe.grabScreen (window.getScreenBounds()), out);
}
} // namespace

// Where the Tools menu and the FX add menu covered the window, the display shows the window again
// once the menu has closed, whichever way it closed: a click elsewhere, Escape or a choice. The
// clicks and keys come through the display server, and the screen is read back from it.
TEST (MainComponentMenuRepaint, TheWindowIsOnTheScreenAgainWhereAClosedMenuWasMovingThePointer)
{
    AppLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        testsupport::TempFolder temp;
        AppState appState { temp.getChildFile ("settings.xml") };
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine);
        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window.setSize (1100, 700);
        UserInput::showOnDesktop (window);
        testsupport::DisplayInput display;
        testsupport::XWindowProbe probe;
        ASSERT_TRUE (display.isAvailable());
        ASSERT_TRUE (probe.isAvailable());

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
        };
        const char* const ways[] = { "click_elsewhere", "escape", "choice" };

        for (const auto& menu : menus)
        {
            for (const juce::String way : ways)
            {
                const auto name = juce::String ("MainComponentMenuRepaint_") + menu.name + "_" + way;
                SCOPED_TRACE (name.toStdString());
                display.click (menu.button());
                ASSERT_TRUE (testsupport::waitForShownMenu());
                ASSERT_TRUE (runUntil ([] { return ! UserInput::openMenuWindows().empty(); }));

                juce::Rectangle<int> covered;

                for (auto* shown : UserInput::openMenuWindows())
                    covered = covered.getUnion (shown->getScreenBounds());

                // The reading tells a menu from the window: while it shows, the screen differs there.
                ASSERT_TRUE (runUntil ([&] { return screenDifference (window, probe, covered) > 0.2; }));
                writeScreen (window, probe, name + "_open");

                if (way == "choice")
                {
                    juce::Component* item = nullptr;

                    for (const auto& text : testsupport::shownMenuItems())
                        if (item == nullptr && text.startsWith (menu.choice))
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
                    display.clickAt (window.getWorkspace()->getScreenPosition() + juce::Point<int> (300, 200));
                }

                ASSERT_TRUE (runUntil ([] { return UserInput::openMenuWindows().empty(); }, 10000));
                double difference = 1.0;
                runUntil ([&] { return (difference = screenDifference (window, probe, covered)) < 0.01; }, 5000);
                writeScreen (window, probe, name + "_closed");
                EXPECT_LT (difference, 0.01) << "of " << covered.toString() << " still shows something else";
                testsupport::dismissShownMenus();
            }
        }
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
