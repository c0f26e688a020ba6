#include "ui/window/ToolWindowPlacement.h"

#include <gtest/gtest.h>

TEST (ToolWindowPlacement, SizesAreClampedToTheUsableAreaAndCentred)
{
    const juce::Rectangle<int> display (0, 0, 1280, 720);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> reference;
        int width, height;
        bool nativeTitleBar;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { "too big", {}, 2000, 2000, false, { 14, 14, 1252, 692 } },
        { "too big with a title bar", {}, 2000, 2000, true, { 16, 42, 1248, 662 } },
        { "too small grows to the minimum", {}, 200, 100, false, { 500, 270, 280, 180 } },
        { "centred on the reference", { 100, 100, 400, 300 }, 300, 200, false, { 150, 150, 300, 200 } },
        // A reference at the screen's edge would push the window off; it stays inside instead.
        { "kept inside", { 1200, 600, 80, 80 }, 400, 300, false, { 866, 406, 400, 300 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (toolWindowBounds (display, c.reference, c.width, c.height, c.nativeTitleBar), c.expected);
    }

    // A tiny display still leaves 320 by 220 to work with.
    EXPECT_EQ (toolWindowBounds ({ 0, 0, 200, 100 }, {}, 1000, 1000, false).getWidth(), 320);
}

TEST (ToolWindowPlacement, CentresARealWindowOnItsDisplay)
{
    juce::DocumentWindow window ("Tool", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    centreToolWindow (window, 5000, 5000, nullptr);

    const auto area = displayUserAreaFor (&window);
    EXPECT_TRUE (area.contains (window.getBounds())) << window.getBounds().toString();
    EXPECT_EQ (window.getWidth(), area.getWidth() - 28);

    // With no component there is still an area: the main display's.
    EXPECT_FALSE (displayUserAreaFor (nullptr).isEmpty());
}

TEST (ToolWindowPlacement, AWindowShownBeforeComesBackInsideTheRoom)
{
    const juce::Rectangle<int> display (0, 0, 1280, 720);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> current;
        bool nativeTitleBar;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { "already inside", { 100, 100, 400, 300 }, false, { 100, 100, 400, 300 } },
        { "half off the right edge", { 1100, 200, 400, 300 }, false, { 866, 200, 400, 300 } },
        { "larger than the screen", { -50, -50, 3000, 2000 }, false, { 14, 14, 1252, 692 } },
        { "too small grows", { 100, 100, 100, 50 }, false, { 100, 100, 280, 180 } },
        // the title bar never slides under the top edge
        { "native title bar", { 100, 0, 400, 300 }, true, { 100, 42, 400, 300 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (boundsKeptOnScreen (display, c.current, c.nativeTitleBar), c.expected);
    }

    // A tiny display still allows 320 by 220; the corner stays inside the room.
    const auto tiny = boundsKeptOnScreen ({ 0, 0, 300, 200 }, { 500, 500, 400, 400 }, false);
    EXPECT_EQ (tiny, juce::Rectangle<int> (14, 14, 320, 220));
}

TEST (ToolWindowPlacement, AWindowNeverShownIsCentredAt600By480)
{
    juce::DocumentWindow window ("Tool", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    window.setBounds (0, 0, 0, 0);
    keepToolWindowOnScreen (window, nullptr);
    EXPECT_EQ (window.getWidth(), 600);
    EXPECT_EQ (window.getHeight(), 480);
    EXPECT_EQ (window.getBounds().getCentre(), displayUserAreaFor (&window).reduced (14).getCentre());

    // shown again after a move off screen, it comes back at its own size
    window.setBounds (5000, 5000, 600, 480);
    keepToolWindowOnScreen (window, nullptr);
    EXPECT_TRUE (displayUserAreaFor (&window).contains (window.getBounds()));
    EXPECT_EQ (window.getWidth(), 600);
}
