/*
 * Checks where the main window opens and what it stores about its place. The rules for choosing
 * the bounds are a static function of rectangles, so tables cover them without opening a window or
 * depending on the real screen. The fixture's cases open real windows on a settings file in a
 * temporary folder, and follow saved bounds into the window and a move back into the settings.
 */
#include "state/AppState.h"
#include "app/HarmovexApplication.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using MainWindow = HarmovexApplication::MainWindow;

namespace
{
// Two displays side by side, the second starting where the first ends at x = 1920. The default of
// 1100 x 700 is centred in the first: (1920 - 1100) / 2 = 410 and (1040 - 700) / 2 = 170.
const juce::Rectangle<int> mainArea (0, 0, 1920, 1040);
const juce::Rectangle<int> secondArea (1920, 0, 1280, 1024);
const juce::Rectangle<int> centred (410, 170, 1100, 700);
} // namespace

TEST (MainWindowTest, RestoreRules)
{
    struct Case
    {
        const char* name;
        // displayArea is the work area of the display that goes with the saved bounds; an empty
        // one stands for a display that has none.
        juce::Rectangle<int> saved, displayArea, expected;
    };

    // Saved bounds within 8 pixels of the work area in both directions count as filling it and
    // give the default: 1920 - 1912 = 8 and 1040 - 1032 = 8. One pixel less in either direction,
    // 1911 or 1031, and they are kept. Sizes are brought within the limits with the corner left
    // alone, and a window partly off the screen stays where it was.
    const Case cases[] = {
        { "nothing saved", {}, mainArea, centred },
        { "width 0", { 100, 100, 0, 600 }, mainArea, centred },
        { "height 0", { 100, 100, 1000, 0 }, mainArea, centred },
        { "ordinary window", { 200, 150, 1200, 800 }, mainArea, { 200, 150, 1200, 800 } },
        { "on the second display", { 2000, 100, 1000, 700 }, secondArea, { 2000, 100, 1000, 700 } },
        { "off every screen", { 5000, 5000, 1000, 600 }, mainArea, centred },
        { "display without a work area", { 100, 100, 1000, 600 }, {}, centred },
        { "whole work area", mainArea, mainArea, centred },
        { "within 8 pixels both ways", { 4, 4, 1912, 1032 }, mainArea, centred },
        { "9 narrower", { 4, 4, 1911, 1032 }, mainArea, { 4, 4, 1911, 1032 } },
        { "9 lower", { 4, 4, 1912, 1031 }, mainArea, { 4, 4, 1912, 1031 } },
        { "below the limits", { 100, 100, 400, 300 }, mainArea, { 100, 100, 900, 550 } },
        { "wider than the limit", { 0, 0, 5000, 600 }, mainArea, { 0, 0, 4096, 600 } },
        { "partly off screen", { -300, -50, 1000, 600 }, mainArea, { -300, -50, 1000, 600 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MainWindow::chooseInitialBounds (c.saved, c.displayArea, mainArea), c.expected);
    }
}

// The order of the members matters: the settings path is made from the folder, and the engine,
// declared last, is destroyed before the folder is removed.
class MainWindowWithStateTest : public ::testing::Test
{
protected:
    testsupport::TempFolder temp;
    juce::File settingsFile = temp.getChildFile ("Orvane Audio/Orvane/settings.xml");
    hxv::AudioEngine engine;
};

TEST_F (MainWindowWithStateTest, OpensAtSavedBoundsAndSavesMoves)
{
    AppState appState (settingsFile);
    // Saved before the window is made, because the window takes its place from the settings as it
    // is constructed.
    appState.saveWindowBounds ({ 120, 90, 1000, 640 });

    auto window = std::make_unique<MainWindow> ("Orvane", appState, engine, testsupport::offlineBackend (temp.getFolder()));
    EXPECT_EQ (window->getName(), "Orvane");
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (120, 90, 1000, 640));
    EXPECT_NE (window->getMainComponent(), nullptr);
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());

    window->setBounds (130, 100, 1010, 650);
    auto& settings = appState.getSettingsFile();
    // Under a manager the frame's corner is kept: a start asks for the place before it has a frame.
    const auto known = window->getPeer()->getFrameSizeIfPresent();
    // The stored corner is the frame's, the stored size the content's. With a frame of 1 pixel on
    // the left and 30 on top, 130, 100 is stored as 129, 70; with no frame known the border is
    // zero and the corner is stored as it is.
    const auto frame = known ? *known : juce::BorderSize<int>();
    EXPECT_EQ (settings.getIntValue ("windowX"), 130 - frame.getLeft());
    EXPECT_EQ (settings.getIntValue ("windowY"), 100 - frame.getTop());
    EXPECT_EQ (settings.getIntValue ("windowWidth"), 1010);
    EXPECT_EQ (settings.getIntValue ("windowHeight"), 650);

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 900);
    EXPECT_EQ (limits->getMinimumHeight(), 550);
    EXPECT_EQ (limits->getMaximumWidth(), 4096);
    EXPECT_EQ (limits->getMaximumHeight(), 4096);

    testsupport::writeSnapshot (*window, "MainWindow");

    // The posted bring-to-front finds the window gone and does nothing.
    window.reset();
    ASSERT_TRUE (testsupport::handlePostedMessages());
}

TEST_F (MainWindowWithStateTest, NoSettingsGiveTheCentredDefault)
{
    AppState appState (settingsFile);
    MainWindow window ("Orvane", appState, engine, testsupport::offlineBackend (temp.getFolder()));

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (window.getWidth(), 1100);
    EXPECT_EQ (window.getHeight(), 700);
    EXPECT_EQ (window.getBounds().getCentre().x, area.getCentreX());
    testsupport::handlePostedMessages();
}

// A work area too small for the default window and a frame gets a window that leaves room for the
// frame on it; one with room to spare gets the default centred.
TEST (MainWindowTest, TheDefaultWindowLeavesRoomForItsFrameOnASmallWorkArea)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> workArea, expected;
    };
    // The default leaves 8 pixels at each side and 32 above and below: 1100 - 16 = 1084 and 700 -
    // 64 = 636. Each direction is limited on its own, so the wide but low area keeps the full
    // width, centred at 410. At 1280 x 800 the default fits within 1264 x 736 and is centred at
    // 90, 50.
    const Case cases[] = {
        { "1100 x 700 screen", { 0, 0, 1100, 700 }, { 8, 32, 1084, 636 } },
        { "a panel on top", { 0, 30, 1100, 670 }, { 8, 62, 1084, 606 } },
        { "wide but low", { 0, 0, 1920, 700 }, { 410, 32, 1100, 636 } },
        { "room to spare", { 0, 0, 1280, 800 }, { 90, 50, 1100, 700 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MainWindow::chooseInitialBounds ({}, c.workArea, c.workArea), c.expected);
    }
}
