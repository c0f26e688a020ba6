#include "support/DisplayInput.h"

#include "support/TestSupport.h"
#include "support/XWindowProbe.h"
#include "support/XlibConnection.h"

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
        findTest (fakeKeyEvent, "XTestFakeKeyEvent");
        findTest (fakeButtonEvent, "XTestFakeButtonEvent");
        findTest (fakeMotionEvent, "XTestFakeMotionEvent");

        open (fakeKeyEvent != nullptr && fakeButtonEvent != nullptr && fakeMotionEvent != nullptr);
    }

    void key (KeySym sym, bool down)
    {
        if (const auto code = keysymToKeycode (display, sym); code != 0)
            fakeKeyEvent (display, code, down ? True : False, 0);
    }

    /** True when the key's unshifted symbol is another (an upper-case letter, most marks). */
    bool needsShift (KeySym sym)
    {
        const auto code = keysymToKeycode (display, sym);
        return code != 0 && keycodeToKeysym != nullptr && keycodeToKeysym (display, code, 0) != sym
               && keycodeToKeysym (display, code, 1) == sym;
    }
};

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

    // A hand rests on the place a moment before it presses (menus follow the pointer on a timer),
    // unless it rests there already.
    x->fakeMotionEvent (x->display, -1, screenPosition.x, screenPosition.y, 0);
    x->sync (x->display, False);

    if (screenPosition != pointer)
        pumpMessages (300);

    pointer = screenPosition;

    for (int i = 0; i < clicks; ++i)
    {
        x->fakeButtonEvent (x->display, button, True, 0);
        x->sync (x->display, False);
        pumpMessages (20);
        x->fakeButtonEvent (x->display, button, False, 0);
        x->sync (x->display, False);
        pumpMessages (20);
    }

    settle();
}

void DisplayInput::dragFrom (juce::Point<int> screenPosition, juce::Point<int> delta)
{
    if (! isAvailable())
        return;

    x->fakeMotionEvent (x->display, -1, screenPosition.x, screenPosition.y, 0);
    x->sync (x->display, False);
    pumpMessages (100);
    x->fakeButtonEvent (x->display, 1, True, 0);
    x->sync (x->display, False);
    pumpMessages (30);

    constexpr int steps = 8;

    for (int i = 1; i <= steps; ++i)
    {
        const auto at = screenPosition + delta * i / steps;
        x->fakeMotionEvent (x->display, -1, at.x, at.y, 0);
        x->sync (x->display, False);
        pumpMessages (30);
    }

    x->fakeButtonEvent (x->display, 1, False, 0);
    pointer = screenPosition + delta;
    settle();
}

void DisplayInput::drag (juce::Point<int> from, juce::Point<int> to)
{
    if (! isAvailable())
        return;

    x->fakeMotionEvent (x->display, -1, from.x, from.y, 0);
    x->sync (x->display, False);
    pumpMessages (300);
    x->fakeButtonEvent (x->display, 1, True, 0);
    x->sync (x->display, False);
    pumpMessages (40);

    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i)
    {
        const auto p = from + (to - from) * i / steps;
        x->fakeMotionEvent (x->display, -1, p.x, p.y, 0);
        x->sync (x->display, False);
        pumpMessages (30);
    }

    x->fakeButtonEvent (x->display, 1, False, 0);
    pointer = to;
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

    sendKey (key);
    settle();
}

void DisplayInput::sendKey (const juce::KeyPress& key)
{
    if (! isAvailable())
        return;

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

    const bool shift = mods.isShiftDown() || x->needsShift (sym);
    const KeySym held[] { mods.isCtrlDown() ? (KeySym) XK_Control_L : 0, shift ? (KeySym) XK_Shift_L : 0,
                          mods.isAltDown() ? (KeySym) XK_Alt_L : 0 };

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

    x->fakeMotionEvent (x->display, -1, screenPosition.x, screenPosition.y, 0);
    x->sync (x->display, False);

    if (screenPosition != pointer)
        pumpMessages (100);

    pointer = screenPosition;
    x->fakeButtonEvent (x->display, button, True, 0);
    settle();
}

void DisplayInput::buttonUp (juce::Point<int> screenPosition, unsigned int button)
{
    if (! isAvailable())
        return;

    if (screenPosition != pointer)
    {
        x->fakeMotionEvent (x->display, -1, screenPosition.x, screenPosition.y, 0);
        x->sync (x->display, False);
        pumpMessages (30);
    }

    pointer = screenPosition;
    x->fakeButtonEvent (x->display, button, False, 0);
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

    x->fakeMotionEvent (x->display, -1, screenPosition.x, screenPosition.y, 0);
    pointer = screenPosition;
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

    if (stillWindow == peer->getNativeHandle() && screenPositionIn (topLevel, {}) == stillAt
        && probe.mapState (window) == XWindowProbe::MapState::viewable)
        return;

    runUntil ([&] { return probe.mapState (window) == XWindowProbe::MapState::viewable; }, 30000);

    auto last = screenPositionIn (topLevel, {});
    runUntil ([&]
              {
                  pumpMessages (100);
                  const auto now = screenPositionIn (topLevel, {});
                  const bool still = now == last;
                  last = now;
                  return still;
              },
              30000);

    stillWindow = peer->getNativeHandle();
    stillAt = last;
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
    return { x0 + juce::roundToInt (inTop.x * scale), y0 + juce::roundToInt (inTop.y * scale) };
}

void DisplayInput::click (juce::Component& target, juce::Point<int> local)
{
    if (isAvailable())
        clickAt (onScreen (target, local));
}

void DisplayInput::rightClick (juce::Component& target, juce::Point<int> local)
{
    if (! isAvailable())
        return;

    moveTo (onScreen (target, local));
    pumpMessages (300);
    x->fakeButtonEvent (x->display, 3, True, 0);
    x->sync (x->display, False);
    pumpMessages (20);
    x->fakeButtonEvent (x->display, 3, False, 0);
    settle();
}

void DisplayInput::doubleClick (juce::Component& target, juce::Point<int> local)
{
    if (! isAvailable())
        return;

    moveTo (onScreen (target, local));
    pumpMessages (300);

    // Both clicks well inside the framework's double-click interval.
    for (int i = 0; i < 2; ++i)
    {
        x->fakeButtonEvent (x->display, 1, True, 0);
        x->sync (x->display, False);
        pumpMessages (10);
        x->fakeButtonEvent (x->display, 1, False, 0);
        x->sync (x->display, False);
        pumpMessages (10);
    }

    settle();
}

void DisplayInput::drag (juce::Component& target, juce::Point<int> local, juce::Point<int> delta)
{
    if (! isAvailable())
        return;

    const auto from = onScreen (target, local);
    moveTo (from);
    pumpMessages (300);
    x->fakeButtonEvent (x->display, 1, True, 0);
    x->sync (x->display, False);
    pumpMessages (30);

    constexpr int steps = 12;

    for (int i = 1; i <= steps; ++i)
    {
        moveTo (from + juce::Point<int> (delta.x * i / steps, delta.y * i / steps));
        pumpMessages (15);
    }

    pumpMessages (30);
    x->fakeButtonEvent (x->display, 1, False, 0);
    settle();
}

void DisplayInput::pressKey (unsigned long keysym, bool withControl, bool withShift)
{
    if (! isAvailable())
        return;

    if (withControl)
        x->key (XK_Control_L, true);

    if (withShift)
        x->key (XK_Shift_L, true);

    x->key ((KeySym) keysym, true);
    x->key ((KeySym) keysym, false);

    if (withShift)
        x->key (XK_Shift_L, false);

    if (withControl)
        x->key (XK_Control_L, false);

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
