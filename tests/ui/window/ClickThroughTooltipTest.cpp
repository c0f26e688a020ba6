#include <gtest/gtest.h>

// The framework's display connection is only declared with its X headers, whose macros the test
// framework's headers must not see.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/window/ClickThroughTooltip.h"

#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

using testsupport::runUntil;

// A press where a tip still shows is the user's click on what lies under the tip, and the tip goes.
// The tip comes up under the resting pointer and the press follows before the application has read
// anything since, as on a busy machine.
TEST (ClickThroughTooltip, APressOnAShownTipClicksTheButtonUnderItAndHidesTheTip)
{
    testsupport::DisplayInput hand;

    if (! hand.isAvailable())
        GTEST_SKIP() << "no display to press through";

    juce::Component window;
    juce::TextButton button ("Under the tip");
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    window.setSize (480, 320);
    window.addAndMakeVisible (button);
    testsupport::UserInput::showOnDesktop (window);

    UI::ClickThroughTooltip tip (nullptr, 700);
    const auto at = window.localPointToGlobal (juce::Point<int> (40, 40));
    const auto text = "A tip long enough to cover the button";
    tip.displayTip (at, text);
    ASSERT_TRUE (runUntil ([&] { return tip.isShowing() && tip.passesClicksThrough(); }));
    const auto covered = tip.getScreenBounds();
    tip.hideTip();

    // The button lies under the middle of where the tip shows; the pointer rests there.
    const auto under = window.getLocalArea (nullptr, covered);
    button.setBounds (under.expanded (20, 10).getIntersection (window.getLocalBounds()));
    ASSERT_TRUE (button.getBounds().contains (under.getCentre())) << under.toString();
    hand.moveTo (covered.getCentre());
    ASSERT_TRUE (runUntil ([&] { return button.isMouseOver(); }));

    tip.displayTip (at, text);
    ASSERT_EQ (tip.getScreenBounds(), covered);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    juce::X11Symbols::getInstance()->xSync (display, False);

    hand.buttonDown (covered.getCentre());
    hand.buttonUp (covered.getCentre());
    EXPECT_TRUE (runUntil ([&] { return clicks == 1; }));
    EXPECT_TRUE (runUntil ([&] { return ! tip.isShowing(); }));
    EXPECT_EQ (clicks, 1);
    window.removeFromDesktop();
}
