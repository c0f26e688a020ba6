#include "app/IdleWindowPaint.h"
#include "ui/window/ManagedPlacement.h"

#include "support/DisplayInput.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
juce::uint32 now() { return juce::Time::getMillisecondCounter(); }

struct PaintedButton final : juce::TextButton
{
    PaintedButton() : juce::TextButton ("Tools") {}

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        lastPaint = now();
        juce::TextButton::paintButton (g, over, down);
    }

    juce::uint32 lastPaint = 0;
};

/** A titled window as the main window is, with a button that opens a menu when clicked. */
struct WindowWithAMenuButton final : juce::DocumentWindow
{
    WindowWithAMenuButton()
        : juce::DocumentWindow ("Resting", juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        button.onClick = [this]
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Instruments");
            menu.addItem (2, "Mixer");
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                                [this] (int result) { results.add (result); });
        };
        content.addAndMakeVisible (button);
        button.setBounds (120, 80, 90, 28);
        content.setSize (420, 260);
        setContentNonOwned (&content, true);
        setTopLeftPosition (240, 200);
    }

    void closeButtonPressed() override {}

    juce::Component content;
    PaintedButton button;
    juce::Array<int> results;
};
} // namespace

// After 3 s without a paint the framework frees a window's image and, at the next paint, sends the
// window's bounds again; the manager's answer closed the menu a tap had just opened (press and
// release read together, so the menu opened before that paint). Each tap here opens the menu, and
// it stays open until the hand closes it.
TEST (IdleWindowPaint, ATapOnAButtonOfAWindowThatRestedOpensItsMenuOnItsOwnDisplay)
{
    testsupport::DisplayInput hand;

    if (! hand.isAvailable())
        GTEST_SKIP() << "no display to tap through";

    IdleWindowPaint idlePaint;
    WindowWithAMenuButton window;
    // Shown as the application shows its titled windows: a loaded manager that read the place hint
    // late put it elsewhere, and the framework sent it back at the paint after a rest, under the tap.
    UI::keepPlaceOnceShown (window);
    UI::askToKeepPlace (window);
    window.setVisible (true);
    hand.waitUntilOnTheScreen (window);
    const auto at = hand.screenPositionIn (
        window,
        window.getLocalPoint (&window.button, window.button.getLocalBounds().getCentre()));

    for (int tap = 0; tap < 3; ++tap)
    {
        SCOPED_TRACE ("tap " + std::to_string (tap + 1));
        hand.moveTo (at);

        // The rest is what the case is about: longer than the framework keeps an image unused.
        ASSERT_TRUE (runUntil ([&] { return now() > window.button.lastPaint + 3500; }, 60000));
        hand.tapAt (at);

        ASSERT_TRUE (testsupport::waitForShownMenu()) << "the tap opened no menu";
        EXPECT_FALSE (runUntil ([&] { return window.results.size() > tap; }, 2000))
            << "the menu closed by itself with " << window.results.getLast();
        EXPECT_EQ (testsupport::shownMenuItems(), juce::StringArray ({ "Instruments", "Mixer" }));

        testsupport::dismissShownMenus();
        ASSERT_TRUE (runUntil ([&] { return window.results.size() == tap + 1; }));
    }
}
