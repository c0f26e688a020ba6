#include "support/UserInput.h"

#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/WindowManagerFocus.h"
#include "support/XWindowProbe.h"

#include <cstdlib>

namespace testsupport
{
namespace
{
juce::int64 eventTime = 0;
bool pointerFollows = false;

/** On a display of its own (tests/support/own_display.sh), input goes in through the display as a
    hand gives it: the pointer moves and clicks, keys go to the window that has the display's
    keyboard, and nothing asks for the focus on the application's behalf. On a display shared with
    tests beside it, the pointer and keyboard are theirs too, so input goes in through the peer. */
bool throughTheDisplay()
{
    static const bool own = std::getenv ("ORVANE_ON_OWN_DISPLAY") != nullptr;
    return own;
}

DisplayInput& hand()
{
    static DisplayInput input;
    return input;
}

/** A hand clicks a window once the display shows it, where the window manager (if any) put it. */
void waitUntilOnTheScreen (juce::Component& top)
{
    static XWindowProbe probe;
    auto* peer = top.getPeer();

    if (peer == nullptr || ! probe.isAvailable())
        return;

    const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
    runUntil ([&] { return probe.mapState (window) == XWindowProbe::MapState::viewable; }, 10000);

    // A window manager may still move a window it has just framed (it centres a dialog on its
    // owner): the hand aims once the window stays where it is.
    auto last = hand().screenPositionIn (top, {});
    runUntil ([&]
              {
                  pumpMessages (100);
                  const auto now = hand().screenPositionIn (top, {});
                  const bool still = now == last;
                  last = now;
                  return still;
              },
              5000);
}

/** A hand types once the window it types into looks active: a window that has not got the
    display's keyboard by then shows the application's fault. */
void waitUntilActive (juce::Component& anyInWindow)
{
    auto* top = anyInWindow.getTopLevelComponent();
    runUntil ([top] { return top->getPeer() == nullptr || top->getPeer()->isFocused(); }, 5000);
}

juce::Point<int> onScreen (juce::Component& target, juce::Point<int> local)
{
    auto& top = *target.getTopLevelComponent();
    waitUntilOnTheScreen (top);
    return hand().screenPositionIn (top, top.getLocalPoint (&target, local));
}

juce::int64 nextEventTime()
{
    // Times move on by a little each event, as a real hand's would.
    eventTime = juce::jmax (eventTime + 20, juce::Time::currentTimeMillis());
    return eventTime;
}

juce::ComponentPeer& peerOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    jassert (peer != nullptr);
    return *peer;
}

/** Windows of tests running beside this one may take the display's focus. A user works in a
    window that has it, and getting it back returns the keyboard focus to where it was. */
bool holdsFocus (juce::Component& top)
{
    auto* peer = top.getPeer();

    // The window has the display's focus, and the framework has heard so: its focus event,
    // which arrives a moment later, moves the keyboard focus once more.
    return peer != nullptr && peer->isFocused() && (top.hasKeyboardFocus (true) || ! top.getWantsKeyboardFocus());
}

/** What a user's press does to the window it lands in: the framework brings the window to the
    front and asks for the focus with its own request; a window manager, where there is one, gives
    the clicked window the focus. Nothing else asks the display on the application's behalf. */
void pressReachesWindow (juce::Component& anyInWindow)
{
    auto& top = *anyInWindow.getTopLevelComponent();

    if (throughTheDisplay() || top.getPeer() == nullptr || holdsFocus (top))
        return;

    top.toFront (true);

    if (auto* peer = top.getPeer(); peer != nullptr && displayHasWindowManager())
        windowManagerFocusesOnClick (peer->getNativeHandle());

    runUntil ([&top] { return holdsFocus (top); }, 2000);
    pumpMessages (50);
}

juce::Point<float> inPeer (juce::Component& target, juce::Point<int> local)
{
    auto* top = target.getTopLevelComponent();
    return top->getLocalPoint (&target, local).toFloat();
}

/** A press may close the window it lands in (a click outside a call-out box dismisses it), so the
    events after it go to that window only while it still exists. */
struct PointerInWindow
{
    PointerInWindow (juce::Component& c, juce::Point<float> where)
        : target (&c), window (c.getTopLevelComponent()), position (where)
    {
    }

    void send (bool down)
    {
        auto* peer = window != nullptr ? window->getPeer() : nullptr;

        if (peer == nullptr)
            return;

        const auto mods = down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::noModifiers;

        if (pointerFollows)
            juce::Desktop::setMousePosition (peer->localToGlobal (position).roundToInt());

        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                nextEventTime());
    }

    juce::Component::SafePointer<juce::Component> target, window;
    juce::Point<float> position;
};
} // namespace

void UserInput::focusWindow (juce::Component& anyInWindow) { pressReachesWindow (anyInWindow); }

bool UserInput::clickToFocus (juce::Component& field)
{
    const auto focused = [&field] { return field.hasKeyboardFocus (false); };

    // A hand clicks once and the field has the keyboard, or the application failed it.
    if (throughTheDisplay())
    {
        click (field);
        return runUntil (focused, 30000);
    }

    // Windows of tests beside this one can take the display's focus at any moment: on a loaded
    // machine it can take many clicks, so the bound is on the time, not the number of clicks.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 30000.0;

    do
    {
        pressReachesWindow (field);
        // The display's focus-in reaches the window a little later and would take the keyboard
        // focus back from the field after the click: wait until it has come.
        runUntil ([&field] { return field.getTopLevelComponent()->hasKeyboardFocus (true); }, 5000);
        pumpMessages (100);
        click (field);

        // A focus-in handled after the click gives the keyboard back to what held it when the window
        // last lost the display's focus, so the field must still hold it a moment later. A click that
        // did not keep it is lost, as a user's would be: click again at once, before a window beside
        // this one takes the display's focus once more.
        if (runUntil (focused, 1000))
        {
            pumpMessages (200);

            if (focused())
                return true;
        }
    } while (juce::Time::getMillisecondCounterHiRes() < end);

    return false;
}

void UserInput::showOnDesktop (juce::Component& top)
{
    if (! top.isOnDesktop())
        top.addToDesktop (0);

    top.setVisible (true);
    top.toFront (true);

    // The display server maps the window a little later; until then it counts as not showing.
    // Its focus arrives later still, and would move the keyboard focus once more when it does.
    runUntil ([&top] { return top.isShowing(); }, 3000);
    pumpMessages (600);
}

void UserInput::mouse (juce::Component& target, juce::Point<int> local, bool down)
{
    mouseAt (target, inPeer (target, local), down);
}

void UserInput::mouseAt (juce::Component& target, juce::Point<float> position, bool down, juce::ModifierKeys held)
{
    if (throughTheDisplay())
    {
        auto& top = *target.getTopLevelComponent();
        waitUntilOnTheScreen (top);
        const auto at = hand().screenPositionIn (top, position.roundToInt());

        if (down)
            hand().clickAt (at, held.isRightButtonDown() ? 3u : 1u, 1);
        else
            hand().moveTo (at);

        return;
    }

    const auto mods = down ? held : juce::ModifierKeys::noModifiers;

    if (pointerFollows)
        juce::Desktop::setMousePosition (peerOf (target).localToGlobal (position).roundToInt());

    peerOf (target).handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                      position,
                                      mods,
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation,
                                      nextEventTime());
}

void UserInput::setPointerFollows (bool shouldFollow) noexcept { pointerFollows = shouldFollow; }

void UserInput::click (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }

void UserInput::click (juce::Component& target, juce::Point<int> local)
{
    if (throughTheDisplay())
    {
        hand().clickAt (onScreen (target, local), 1, 1);
        return;
    }

    pressReachesWindow (target);
    PointerInWindow pointer (target, inPeer (target, local));
    pointer.send (false); // the pointer arrives first
    pointer.send (true);
    pointer.send (false);
    pumpMessages (30);

}

void UserInput::doubleClick (juce::Component& target) { doubleClick (target, target.getLocalBounds().getCentre()); }

void UserInput::rightClick (juce::Component& target, juce::Point<int> local)
{
    if (throughTheDisplay())
    {
        hand().clickAt (onScreen (target, local), 3, 1);
        return;
    }

    pressReachesWindow (target);
    const auto at = inPeer (target, local);
    mouseAt (target, at, false);
    mouseAt (target, at, true, juce::ModifierKeys::rightButtonModifier);
    mouseAt (target, at, false);
    pumpMessages (30);
}

void UserInput::doubleClick (juce::Component& target, juce::Point<int> centre)
{
    if (throughTheDisplay())
    {
        hand().clickAt (onScreen (target, centre), 1, 2);
        return;
    }

    PointerInWindow pointer (target, inPeer (target, centre));
    pointer.send (false);

    for (int i = 0; i < 2; ++i)
    {
        pointer.send (true);
        pointer.send (false);
    }

    pumpMessages (30);
}

void UserInput::drag (juce::Component& target, juce::Point<int> delta)
{
    drag (target, target.getLocalBounds().getCentre(), delta);
}

void UserInput::moveTo (juce::Component& target, juce::Point<int> local)
{
    mouse (target, local, false);
    pumpMessages (10);
}

void UserInput::drag (juce::Component& target, juce::Point<int> from, juce::Point<int> delta)
{
    if (throughTheDisplay())
    {
        hand().dragFrom (onScreen (target, from), delta);
        return;
    }

    // The path is fixed in the window: the target may move under the pointer while it is dragged.
    const auto start = inPeer (target, from);
    mouseAt (target, start, false);
    mouseAt (target, start, true);

    constexpr int steps = 8;

    for (int i = 1; i <= steps; ++i)
        mouseAt (target, start + (delta * i / steps).toFloat(), true);

    mouseAt (target, start + delta.toFloat(), false);
    pumpMessages (30);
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
    if (throughTheDisplay())
    {
        waitUntilActive (anyInWindow);

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            hand().press (juce::KeyPress ((int) *p, juce::ModifierKeys(), *p));

        return;
    }

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        press (anyInWindow, juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }
}

void UserInput::press (juce::Component& anyInWindow, const juce::KeyPress& key)
{
    if (throughTheDisplay())
    {
        waitUntilActive (anyInWindow);
        hand().press (key);
        return;
    }

    // Keys go to whatever the display's focus left them with: nothing asks for it first.
    auto& peer = peerOf (*anyInWindow.getTopLevelComponent());
    peer.handleKeyUpOrDown (true);
    peer.handleKeyPress (key);
    peer.handleKeyUpOrDown (false);
    pumpMessages (5);
}
} // namespace testsupport
