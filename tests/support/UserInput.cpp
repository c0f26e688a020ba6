#include "support/UserInput.h"

#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/WindowManagerFocus.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace testsupport
{
namespace
{
/** Input goes in through the display server (XTest) as a hand gives it: the pointer moves and
    clicks, keys go to the window that has the display's keyboard, and nothing asks for the focus on
    the application's behalf. The pointer and keyboard of a display are shared by every window on
    it, so a test that gives input runs on a display of its own (tests/support/own_display.sh);
    elsewhere its input would land in the windows of the tests beside it, so the test ends there
    (a test that went on without its clicks could wait for ever for what they do). */
void requireADisplayOfItsOwn()
{
    static const bool own = std::getenv ("ORVANE_ON_OWN_DISPLAY") != nullptr;

    if (! own)
        throw std::logic_error ("this test clicks or types, so it needs a display of its own: name its suite "
                                "in ORVANE_HAND_TESTS (cmake/OrvaneTests.cmake)");
}

juce::ModifierKeys keysHeldThroughThePress;

DisplayInput& hand()
{
    static DisplayInput input;
    return input;
}

/** A hand clicks a window once the display shows it, where the window manager (if any) put it. */
void waitUntilOnTheScreen (juce::Component& top) { hand().waitUntilOnTheScreen (top); }

/** A hand types once the window it types into looks active: a window that has not got the
    display's keyboard by then shows the application's fault. */
void waitUntilActive (juce::Component& anyInWindow)
{
    auto* top = anyInWindow.getTopLevelComponent();
    runUntil ([top] { return top->getPeer() == nullptr || top->getPeer()->isFocused(); }, 30000);
}

juce::Point<int> onScreen (juce::Component& target, juce::Point<int> local)
{
    auto& top = *target.getTopLevelComponent();

    if (top.getPeer() == nullptr)
        throw std::logic_error ("a hand clicks only what is on the screen: put the window on the desktop first");

    // The place in the window is taken before the wait, which may rebuild the target where it was.
    const auto inTop = top.getLocalPoint (&target, local);
    waitUntilOnTheScreen (top);
    const auto at = hand().screenPositionIn (top, inTop);

    // Off the window (a hand moving away from it) nothing of it can be covered.
    if (top.getLocalBounds().contains (inTop))
        hand().requireUncovered (top, at);

    return at;
}
} // namespace

bool UserInput::clickToFocus (juce::Component& field)
{
    // A hand clicks once and the field has the keyboard, or the application failed it.
    click (field);
    return runUntil ([&field] { return field.hasKeyboardFocus (false); }, 30000);
}

void UserInput::showOnDesktop (juce::Component& top)
{
    if (! top.isOnDesktop())
        top.addToDesktop (0);

    // As the application does with a window it opens.
    top.setVisible (true);
    top.toFront (true);

    // The display server maps the window a little later; until then it counts as not showing.
    runUntil ([&top] { return top.isShowing(); }, 30000);

    if (std::getenv ("ORVANE_ON_OWN_DISPLAY") == nullptr)
        return;

    waitUntilOnTheScreen (top);

    // A window manager answers the request with the focus, whose event would move the keyboard
    // focus once more if it came after the test's first click.
    if (displayHasWindowManager())
        runUntil ([&top] { return top.getPeer() == nullptr || top.getPeer()->isFocused(); }, 30000);

    pumpMessages (100);
}

void UserInput::click (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }

void UserInput::click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys held)
{
    requireADisplayOfItsOwn();
    hand().holdModifiers (held, true);
    hand().clickOn (target, [&target, local] { return onScreen (target, local); }, 1, 1);
    hand().holdModifiers (held, false);
}

bool UserInput::clickWhenShown (juce::Component& target)
{
    if (auto& top = *target.getTopLevelComponent(); ! top.isOnDesktop())
        showOnDesktop (top);

    juce::Component::SafePointer<juce::Component> safe (&target);

    if (! runUntil ([&safe] { return safe == nullptr || safe->isShowing(); }, 30000) || safe == nullptr)
        return false;

    click (target);
    return true;
}

void UserInput::doubleClick (juce::Component& target) { doubleClick (target, target.getLocalBounds().getCentre()); }

void UserInput::doubleClick (juce::Component& target, juce::Point<int> local)
{
    requireADisplayOfItsOwn();
    hand().clickOn (target, [&target, local] { return onScreen (target, local); }, 1, 2);
}

void UserInput::rightClick (juce::Component& target, juce::Point<int> local)
{
    requireADisplayOfItsOwn();
    hand().clickOn (target, [&target, local] { return onScreen (target, local); }, 3, 1);
}

void UserInput::wheel (juce::Component& target, int notches)
{
    requireADisplayOfItsOwn();
    hand().wheelAt (onScreen (target, target.getLocalBounds().getCentre()), notches);
}

void UserInput::drag (juce::Component& target, juce::Point<int> delta)
{
    drag (target, target.getLocalBounds().getCentre(), delta);
}

void UserInput::drag (juce::Component& target, juce::Point<int> from, juce::Point<int> delta, juce::ModifierKeys held)
{
    requireADisplayOfItsOwn();
    const auto at = onScreen (target, from);
    hand().holdModifiers (held, true);
    hand().dragFrom (at, delta);
    hand().holdModifiers (held, false);
}

void UserInput::pressButton (juce::Component& target, juce::Point<int> local, juce::ModifierKeys held)
{
    requireADisplayOfItsOwn();
    const auto at = onScreen (target, local);
    keysHeldThroughThePress = held;
    hand().holdModifiers (held, true);
    hand().buttonDown (at);
}

void UserInput::releaseButton (juce::Component& target, juce::Point<int> local)
{
    requireADisplayOfItsOwn();
    hand().buttonUp (onScreen (target, local));
    hand().holdModifiers (std::exchange (keysHeldThroughThePress, {}), false);
}

void UserInput::moveTo (juce::Component& target, juce::Point<int> local)
{
    requireADisplayOfItsOwn();
    hand().moveTo (onScreen (target, local));
}

std::vector<juce::Component*> UserInput::openMenuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            windows.push_back (c);
    return windows;
}

void UserInput::type (juce::Component& anyInWindow, const juce::String& text)
{
    requireADisplayOfItsOwn();
    waitUntilActive (anyInWindow);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        hand().press (juce::KeyPress ((int) *p, juce::ModifierKeys(), *p));
}

void UserInput::press (juce::Component& anyInWindow, const juce::KeyPress& key)
{
    requireADisplayOfItsOwn();
    waitUntilActive (anyInWindow);
    hand().press (key);
}
} // namespace testsupport
