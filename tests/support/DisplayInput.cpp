#include "support/DisplayInput.h"

#include "support/FrameworkXEvents.h"

#include "support/TestSupport.h"
#include "support/XWindowProbe.h"
#include "support/XlibConnection.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Xlib names an event type KeyPress, which hides the framework's class.
#undef KeyPress

namespace testsupport
{
// Loaded at run time like the framework does, so the tests need no X link libraries.
struct DisplayInput::Library : XlibConnection
{
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    int (*getWindowProperty) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**) = nullptr;
    int (*freeMemory) (void*) = nullptr;
    int (*flush) (Display*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    KeyCode (*keysymToKeycode) (Display*, KeySym) = nullptr;
    int (*fakeKeyEvent) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeButtonEvent) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeMotionEvent) (Display*, int, int, int, unsigned long) = nullptr;
    Bool (*translateCoordinates) (Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    KeySym (*keycodeToKeysym) (Display*, KeyCode, int) = nullptr;
    int (*autoRepeatOff) (Display*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;

    Library()
    {
        find (internAtom, "XInternAtom");
        find (getWindowProperty, "XGetWindowProperty");
        find (freeMemory, "XFree");
        find (flush, "XFlush");
        find (sync, "XSync");
        find (keysymToKeycode, "XKeysymToKeycode");
        find (translateCoordinates, "XTranslateCoordinates");
        find (keycodeToKeysym, "XKeycodeToKeysym");
        find (autoRepeatOff, "XAutoRepeatOff");
        find (queryTree, "XQueryTree");
        findTest (fakeKeyEvent, "XTestFakeKeyEvent");
        findTest (fakeButtonEvent, "XTestFakeButtonEvent");
        findTest (fakeMotionEvent, "XTestFakeMotionEvent");

        open (fakeKeyEvent != nullptr && fakeButtonEvent != nullptr && fakeMotionEvent != nullptr);

        // A key held while a loaded machine gets round to reading it must not repeat; the display
        // is the test's own, so its setting troubles no one else.
        if (display != nullptr && autoRepeatOff != nullptr && std::getenv ("ORVANE_ON_OWN_DISPLAY") != nullptr)
            autoRepeatOff (display);
    }

    void key (KeySym sym, bool down)
    {
        if (const auto code = keysymToKeycode (display, sym); code != 0)
            fakeKeyEvent (display, code, down ? True : False, 0);
    }

    /** The window on top at the place: a child of the root, a window manager's frame or a window
        without one; 0 when there is none or it cannot be asked. */
    Window topWindowAt (juce::Point<int> screenPosition)
    {
        Window child = 0;
        int atX = 0, atY = 0;
        const auto root = DefaultRootWindow (display);
        translateCoordinates (display, root, root, screenPosition.x, screenPosition.y, &atX, &atY, &child);
        return child;
    }

    /** The window's ancestor just below the root (its frame, if a window manager gave it one). */
    Window outermost (Window window)
    {
        for (;;)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (queryTree == nullptr || queryTree (display, window, &root, &parent, &children, &count) == 0)
                return window;

            if (children != nullptr)
                freeMemory (children);

            if (parent == 0 || parent == root)
                return window;

            window = parent;
        }
    }

    /** The innermost window at the place, the one the display gives a press there to (a window
        that takes no clicks passes it to its parent); 0 when it cannot be asked. */
    Window innermostWindowAt (juce::Point<int> screenPosition)
    {
        const auto root = DefaultRootWindow (display);
        Window window = root;

        for (;;)
        {
            Window child = 0;
            int atX = 0, atY = 0;

            if (translateCoordinates (display, root, window, screenPosition.x, screenPosition.y, &atX, &atY, &child) == 0
                || child == 0)
                return window == root ? 0 : window;

            window = child;
        }
    }

    /** True when the key's unshifted symbol is another (an upper-case letter, most marks). */
    bool needsShift (KeySym sym)
    {
        const auto code = keysymToKeycode (display, sym);
        return code != 0 && keycodeToKeysym != nullptr && keycodeToKeysym (display, code, 0) != sym
               && keycodeToKeysym (display, code, 1) == sym;
    }
};

namespace
{
// How long the framework may take to read an event the display has sent it. On a loaded machine
// the test process can go many seconds without running (17 s seen with four busy loops a core):
// a hand that went on before its press was read would release at once, and the click would come
// after the test had looked.
constexpr int readWithinMs = 180000;
// How long another window may lie over a place the hand is to press (a window placed late, a tooltip).
constexpr int uncoveredWithinMs = 30000;

/** True when the place is in one of the application's windows, whose events reach the framework. */
bool applicationWindowAt (juce::Point<int> screenPosition)
{
    return juce::Desktop::getInstance().findComponentAt (screenPosition) != nullptr;
}

/** True when the keyboard's events reach one of the application's windows: one has the display's
    focus, or, with the focus following the pointer, the pointer is over one. */
bool keysReachTheApplication()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (juce::ComponentPeer::getPeer (i)->isFocused())
            return true;

    return applicationWindowAt (juce::Desktop::getMousePosition());
}

/** The framework's name of the key an X symbol stands for, as it asks whether that key is down. */
int frameworkKeyCode (KeySym sym)
{
    constexpr int extendedKey = 0x10000000;
    return sym >= 0xff00 ? (int) (sym & 0xff) | extendedKey : (int) sym;
}
} // namespace

DisplayInput::DisplayInput() : x (std::make_unique<Library>()) {}

DisplayInput::~DisplayInput() = default;

bool DisplayInput::isAvailable() const noexcept { return x->display != nullptr; }

bool DisplayInput::hasWindowManager() const
{
    if (! isAvailable())
        return false;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto check = x->internAtom (x->display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found = x->getWindowProperty (x->display, DefaultRootWindow (x->display), check, 0, 1, False,
                                             AnyPropertyType, &type, &format, &count, &after, &data)
                           == Success
                       && count == 1;

    if (data != nullptr)
        x->freeMemory (data);

    return found;
}

juce::ComponentPeer* DisplayInput::applicationPeerAt (juce::Point<int> screenPosition)
{
    if (x->translateCoordinates == nullptr)
    {
        auto* c = juce::Desktop::getInstance().findComponentAt (screenPosition);
        return c != nullptr ? c->getPeer() : nullptr;
    }

    const auto window = (void*) (juce::pointer_sized_uint) x->innermostWindowAt (screenPosition);

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer->getNativeHandle() == window)
            return peer;

    return nullptr;
}

bool DisplayInput::pressReachesTheApplication (juce::Point<int> screenPosition)
{
    // The display gives the press to the window there, or to its parent when it takes no clicks (a
    // tooltip, whose parent is the root): only one of the application's that takes clicks reads it.
    auto* peer = applicationPeerAt (screenPosition);
    return peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresMouseClicks) == 0;
}

void DisplayInput::button (unsigned int button, bool down)
{
    // A release goes to the window that had the press, wherever the pointer is by then.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const bool read = down ? pressReachesTheApplication (pointer) : mouse.getCurrentModifiers().isAnyMouseButtonDown();
    x->fakeButtonEvent (x->display, button, down ? True : False, 0);
    x->sync (x->display, False);

    // The framework's own idea of the button, from the events it has read, says the press reached it.
    if (read && ! runUntil ([mouse, down] { return mouse.getCurrentModifiers().isAnyMouseButtonDown() == down; }, readWithinMs))
        throw std::runtime_error ((juce::String ("the application did not read the ") + (down ? "press" : "release")
                                   + " at (" + pointer.toString() + ") that the display gave its window")
                                      .toStdString());
}

void DisplayInput::movePointer (juce::Point<int> screenPosition)
{
    x->fakeMotionEvent (x->display, -1, screenPosition.x, screenPosition.y, 0);
    x->sync (x->display, False);
    pointer = screenPosition;

    // A hand's next step (a press, a look at a drag) follows the move it has seen: once the
    // display has answered, the events of the move wait on the framework's connection.
    runUntil (frameworkHasReadTheDisplay, readWithinMs);
}

void DisplayInput::key (unsigned long keysym, bool down)
{
    const auto sym = (KeySym) keysym;

    if (x->keysymToKeycode (x->display, sym) == 0)
        return;

    const bool read = keysReachTheApplication();
    x->key (sym, down);
    x->sync (x->display, False);

    // The framework keeps which keys are down from the events it has read, and handles a key's press
    // before it reads the next event. A key the display gave another window (a release after the press
    // closed the focused window, before the manager passed the focus on) it never reads: once it has
    // handled all the display sent it, the hand goes on.
    if (read)
        runUntil (
            [down, code = frameworkKeyCode (sym)] {
                return juce::KeyPress::isKeyCurrentlyDown (code) == down
                       || frameworkHasHandledAllTheDisplaySent();
            },
            readWithinMs);
}

void DisplayInput::settle()
{
    x->sync (x->display, False);
    // The framework reads the display's events on the message thread.
    pumpMessages (60);
}

// Where the display put the window, not where the framework last heard it is: a window manager
// may have moved it (framed it, centred a dialog on its owner) a moment ago.
void DisplayInput::click (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }

void DisplayInput::clickAt (juce::Point<int> screenPosition) { clickAt (screenPosition, 1, 1); }

void DisplayInput::clickAt (juce::Point<int> screenPosition, unsigned int button, int clicks)
{
    if (! isAvailable())
        return;

    restAt (screenPosition);

    if (clicks > 1)
        clickInQuickSuccession (button, clicks);
    else
        for (int i = 0; i < clicks; ++i)
        {
            this->button (button, true);
            this->button (button, false);
        }

    settle();
}

void DisplayInput::clickOn (juce::Component& target, const std::function<juce::Point<int>()>& aim, unsigned int button,
                            int clicks)
{
    if (! isAvailable())
        return;

    juce::Component::SafePointer<juce::Component> safe (&target), top (target.getTopLevelComponent());
    auto at = aim();

    // A manager may still move a window it has just shown (a dialog placed again once it shows),
    // and the framework may take seconds to hear of it on a loaded machine: the hand presses once
    // the window stayed where it was while the hand came to rest on the place.
    for (int tries = 0; tries < 10 && safe != nullptr && top != nullptr && top->getPeer() != nullptr; ++tries)
    {
        const auto origin = screenPositionIn (*top, {});
        restAt (at);

        if (safe == nullptr || top == nullptr || top->getPeer() == nullptr || screenPositionIn (*top, {}) == origin)
            break;

        at = aim();
    }

    clickAt (at, button, clicks);
}

void DisplayInput::restAt (juce::Point<int> screenPosition)
{
    // A hand rests on the place a moment before it presses (menus follow the pointer on a timer),
    // unless it rests there already.
    const bool moved = screenPosition != pointer;
    movePointer (screenPosition);

    if (moved)
        pumpMessages (300);

    // A tooltip left from the last rest takes no clicks: a press on it would go to the root
    // window. It goes once the framework sees the pointer moved on.
    runUntil ([this, screenPosition]
              {
                  auto* peer = applicationPeerAt (screenPosition);
                  return peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresMouseClicks) == 0;
              },
              uncoveredWithinMs);
}

void DisplayInput::tapAt (juce::Point<int> screenPosition)
{
    if (! isAvailable())
        return;

    restAt (screenPosition);

    if (! pressReachesTheApplication (screenPosition))
        throw std::runtime_error (
            ("a tap at (" + screenPosition.toString() + ") would reach no window of ours").toStdString());

    x->fakeButtonEvent (x->display, 1, True, 0);
    x->fakeButtonEvent (x->display, 1, False, 0);
    x->sync (x->display, False);
    runUntil (frameworkHasReadTheDisplay, readWithinMs);
    settle();
}

void DisplayInput::wheelAt (juce::Point<int> screenPosition, int notches)
{
    if (! isAvailable())
        return;

    restAt (screenPosition);

    // The display gives a notch as a click of button 4 (away) or 5 (towards); no button stays down,
    // so the caller waits for what the turn moves.
    for (int i = 0; i < std::abs (notches); ++i)
    {
        x->fakeButtonEvent (x->display, notches > 0 ? 5 : 4, True, 0);
        x->fakeButtonEvent (x->display, notches > 0 ? 5 : 4, False, 0);
    }

    settle();
}

void DisplayInput::clickInQuickSuccession (unsigned int button, int clicks)
{
    // The clicks well inside the framework's double-click interval, which it measures by the
    // display's times of the presses: they go in one request, which the display spaces a hand's
    // few milliseconds apart however long this process waits for the processor (presses sent one
    // by one were seconds apart on a loaded machine, two single clicks); then the hand waits until
    // the framework has read them.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const bool read = applicationWindowAt (pointer);
    const auto lastPress = mouse.getLastMouseDownTime();
    constexpr unsigned long apartMs = 10;

    for (int i = 0; i < clicks; ++i)
    {
        x->fakeButtonEvent (x->display, button, True, i == 0 ? 0 : apartMs);
        x->fakeButtonEvent (x->display, button, False, apartMs);
    }

    x->sync (x->display, False);

    if (read)
        runUntil ([&]
                  {
                      return mouse.getLastMouseDownTime() != lastPress && mouse.getNumberOfMultipleClicks() >= clicks
                             && ! mouse.getCurrentModifiers().isAnyMouseButtonDown();
                  },
                  readWithinMs);
}

void DisplayInput::dragFrom (juce::Point<int> screenPosition, juce::Point<int> delta)
{
    if (! isAvailable())
        return;

    movePointer (screenPosition);
    pumpMessages (100);
    button (1, true);

    constexpr int steps = 8;

    for (int i = 1; i <= steps; ++i)
    {
        movePointer (screenPosition + delta * i / steps);
        pumpMessages (30);
    }

    button (1, false);
    settle();
}

void DisplayInput::drag (juce::Point<int> from, juce::Point<int> to)
{
    if (! isAvailable())
        return;

    movePointer (from);
    pumpMessages (300);
    button (1, true);

    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i)
    {
        movePointer (from + (to - from) * i / steps);
        pumpMessages (30);
    }

    button (1, false);
    settle();
}

juce::Point<int> DisplayInput::screenPositionIn (juce::Component& topLevel, juce::Point<int> local)
{
    auto* peer = topLevel.getPeer();

    if (! isAvailable() || peer == nullptr || x->translateCoordinates == nullptr)
        return topLevel.localPointToGlobal (local);

    int x0 = 0, y0 = 0;
    Window child = 0;
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    x->translateCoordinates (x->display, window, DefaultRootWindow (x->display), 0, 0, &x0, &y0, &child);
    const auto scale = peer->getPlatformScaleFactor();
    return { x0 + juce::roundToInt (local.x * scale), y0 + juce::roundToInt (local.y * scale) };
}

void DisplayInput::press (const juce::KeyPress& key)
{
    if (! isAvailable())
        return;

    const auto [sym, control, shift, alt] = symbolsOf (key);
    pressKey (sym, control, shift, alt);
}

DisplayInput::KeyWithModifiers DisplayInput::symbolsOf (const juce::KeyPress& key)
{
    // The framework names a key beyond Latin-1 by the low byte of its X symbol and a flag, and
    // Return, Escape, Backspace and Tab by that low byte alone.
    constexpr int extendedKey = 0x10000000;
    const auto code = key.getKeyCode();
    const bool control = (code & extendedKey) != 0 || code < 0x20 || code == 0x7f;
    auto sym = (KeySym) (control ? (0xff00 | (code & 0xff)) : code);

    const auto mods = key.getModifiers();

    // The framework names a letter pressed with Control or Alt by its capital; the key itself is
    // the small one.
    if (sym >= 'A' && sym <= 'Z' && ! mods.isShiftDown() && (mods.isCtrlDown() || mods.isAltDown()))
        sym = sym - 'A' + 'a';

    return { (unsigned long) sym, mods.isCtrlDown(), mods.isShiftDown() || x->needsShift (sym), mods.isAltDown() };
}

void DisplayInput::sendKey (const juce::KeyPress& key)
{
    if (! isAvailable())
        return;

    const auto [sym, control, shift, alt] = symbolsOf (key);
    const KeySym held[] { control ? (KeySym) XK_Control_L : 0, shift ? (KeySym) XK_Shift_L : 0,
                          alt ? (KeySym) XK_Alt_L : 0 };

    for (auto h : held)
        if (h != 0)
            x->key (h, true);

    x->key (sym, true);
    x->key (sym, false);

    for (auto h : held)
        if (h != 0)
            x->key (h, false);

    x->flush (x->display);
}

void DisplayInput::buttonDown (juce::Point<int> screenPosition, unsigned int button)
{
    if (! isAvailable())
        return;

    if (screenPosition != pointer)
    {
        movePointer (screenPosition);
        pumpMessages (100);
    }

    this->button (button, true);
    settle();
}

void DisplayInput::buttonUp (juce::Point<int> screenPosition, unsigned int button)
{
    if (! isAvailable())
        return;

    if (screenPosition != pointer)
    {
        movePointer (screenPosition);
        pumpMessages (30);
    }

    this->button (button, false);
    settle();
}

void DisplayInput::holdModifiers (juce::ModifierKeys modifiers, bool down)
{
    if (! isAvailable())
        return;

    const std::pair<bool, KeySym> keys[] { { modifiers.isShiftDown(), XK_Shift_L },
                                           { modifiers.isCtrlDown(), XK_Control_L },
                                           { modifiers.isAltDown(), XK_Alt_L } };

    for (const auto& [held, sym] : keys)
        if (held)
            x->key (sym, down);

    settle();
}

void DisplayInput::moveTo (juce::Point<int> screenPosition)
{
    if (! isAvailable())
        return;

    movePointer (screenPosition);
    settle();
}

void DisplayInput::clickInWindow (juce::Component& topLevel, juce::Point<int> local)
{
    if (isAvailable() && topLevel.getPeer() != nullptr)
        clickAt (screenPositionIn (topLevel, local));
}

void DisplayInput::waitUntilOnTheScreen (juce::Component& topLevel)
{
    static XWindowProbe probe;
    auto* peer = topLevel.getPeer();

    if (! isAvailable() || peer == nullptr || ! probe.isAvailable())
        return;

    const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

    // Placed means the display has the window where the framework thinks it is: a loaded manager
    // can put a window by its own rule after it is mapped, and the framework may send it back later.
    const auto placedAsTheFrameworkThinks = [&]
    {
        const auto scale = peer->getPlatformScaleFactor();
        const auto thought = topLevel.getScreenPosition();
        return screenPositionIn (topLevel, {})
            == juce::Point<int> { juce::roundToInt (thought.x * scale), juce::roundToInt (thought.y * scale) };
    };

    if (stillWindow == peer->getNativeHandle() && screenPositionIn (topLevel, {}) == stillAt
        && probe.mapState (window) == XWindowProbe::MapState::viewable && placedAsTheFrameworkThinks())
        return;

    runUntil ([&] { return probe.mapState (window) == XWindowProbe::MapState::viewable; }, 30000);

    auto last = screenPositionIn (topLevel, {});
    runUntil ([&]
              {
                  pumpMessages (100);
                  const auto now = screenPositionIn (topLevel, {});
                  const bool still = now == last;
                  last = now;
                  return still && placedAsTheFrameworkThinks();
              },
              30000);

    stillWindow = peer->getNativeHandle();
    stillAt = last;
}

bool DisplayInput::waitUntilUncovered (juce::Component& topLevel, juce::Point<int> screenPosition)
{
    auto* peer = topLevel.getPeer();

    if (! isAvailable() || peer == nullptr || x->translateCoordinates == nullptr)
        return true;

    // Another window (one the manager raised, or placed late) may lie over the place for a while. A
    // tooltip left by the pointer's last rest goes as the hand moves on.
    const auto window = x->outermost ((Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    return runUntil ([&]
                     {
                         const auto top = x->topWindowAt (screenPosition);
                         return top == window || dynamic_cast<juce::TooltipWindow*> (applicationWindowFor (top)) != nullptr;
                     },
                     uncoveredWithinMs);
}

juce::Component* DisplayInput::applicationWindowFor (unsigned long outermostWindow)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getPeer() != nullptr
            && x->outermost ((Window) (juce::pointer_sized_uint) c->getPeer()->getNativeHandle()) == outermostWindow)
            return c;

    return nullptr;
}

void DisplayInput::requireUncovered (juce::Component& topLevel, juce::Point<int> screenPosition)
{
    // A click there would land in the other window: the test fails here, saying which.
    if (waitUntilUncovered (topLevel, screenPosition))
        return;

    juce::String over ("a window of another program");

    if (auto* c = applicationWindowFor (x->topWindowAt (screenPosition)))
    {
        // Where the framework holds it and the frame it knows of: a place the placement never
        // asks for tells who moved it.
        over = juce::String ("\"") + c->getName() + "\" (" + typeid (*c).name() + ", at "
               + c->getScreenBounds().toString() + ")";

        if (auto* peer = c->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                over << " framed by " << frame->getTop() << " " << frame->getLeft() << " " << frame->getBottom()
                     << " " << frame->getRight();
    }

    throw std::runtime_error ((over + " lies over (" + screenPosition.toString() + ") of \"" + topLevel.getName()
                               + "\", where the hand would press").toStdString());
}

juce::Point<int> DisplayInput::onScreen (juce::Component& target, juce::Point<int> local)
{
    // The place in the window is taken first: what the hand waits through may rebuild the target
    // (a row built again by a reply) where it was.
    juce::Component::SafePointer<juce::Component> top (target.getTopLevelComponent());
    const auto inTop = top->getLocalPoint (&target, local);
    const auto fallback = target.localPointToGlobal (local);
    waitUntilOnTheScreen (*top);

    if (top == nullptr)
        return fallback;

    auto* peer = top->getPeer();

    if (peer == nullptr || x->translateCoordinates == nullptr)
        return fallback;

    int x0 = 0, y0 = 0;
    Window child = 0;
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    x->translateCoordinates (x->display, window, DefaultRootWindow (x->display), 0, 0, &x0, &y0, &child);
    const auto scale = peer->getPlatformScaleFactor();
    const juce::Point<int> at { x0 + juce::roundToInt (inTop.x * scale), y0 + juce::roundToInt (inTop.y * scale) };
    // Off the window (a hand moving away from it) nothing of it can be covered.
    if (top->getLocalBounds().contains (inTop))
        requireUncovered (*top, at);

    return at;
}

void DisplayInput::click (juce::Component& target, juce::Point<int> local)
{
    clickOn (target, [this, &target, local] { return onScreen (target, local); }, 1, 1);
}

void DisplayInput::rightClick (juce::Component& target, juce::Point<int> local)
{
    if (! isAvailable())
        return;

    moveTo (onScreen (target, local));
    pumpMessages (300);
    button (3, true);
    button (3, false);
    settle();
}

void DisplayInput::doubleClick (juce::Component& target, juce::Point<int> local)
{
    if (! isAvailable())
        return;

    moveTo (onScreen (target, local));
    pumpMessages (300);
    clickInQuickSuccession (1, 2);
    settle();
}

void DisplayInput::drag (juce::Component& target, juce::Point<int> local, juce::Point<int> delta)
{
    if (! isAvailable())
        return;

    const auto from = onScreen (target, local);
    moveTo (from);
    pumpMessages (300);
    button (1, true);

    constexpr int steps = 12;

    for (int i = 1; i <= steps; ++i)
    {
        moveTo (from + juce::Point<int> (delta.x * i / steps, delta.y * i / steps));
        pumpMessages (15);
    }

    pumpMessages (30);
    button (1, false);
    settle();
}

void DisplayInput::pressKey (unsigned long keysym, bool withControl, bool withShift, bool withAlt)
{
    if (! isAvailable())
        return;

    const std::pair<bool, KeySym> held[] { { withControl, XK_Control_L }, { withShift, XK_Shift_L }, { withAlt, XK_Alt_L } };

    for (const auto& [down, sym] : held)
        if (down)
            x->key (sym, true);

    key (keysym, true);
    key (keysym, false);

    for (const auto& [down, sym] : held)
        if (down)
            x->key (sym, false);

    settle();
}

void DisplayInput::type (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == ' ')
            pressKey (XK_space);
        else if (c == '-')
            pressKey (XK_minus);
        else if (c == '.')
            pressKey (XK_period);
        else if (c == ',')
            pressKey (XK_comma);
        else
            pressKey ((unsigned long) juce::CharacterFunctions::toLowerCase (c));
    }
}
} // namespace testsupport
