/*
 * Checks that the main window with its frame, and a tool window opened over it, stay clear of a
 * panel that takes a strip off the screen. The test puts up such a panel through its own Xlib
 * connection, waits until the root window holds the reduced work area, and only then opens the
 * windows. Whether a window manager is running decides who writes that work area, and whether
 * there is a frame to wait for. The panel has to outlive the windows, since its destructor gives
 * the strip back.
 */
#include "state/AppState.h"
#include "app/HarmovexApplication.h"
#include "engine/AudioEngine.h"
#include "main/MainComponentTestSupport.h"
#include "ui/window/ToolWindowPlacement.h"

#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/XWindowProbe.h"

#include <gtest/gtest.h>

// Last: Xlib's macros clash with the framework's and the test framework's names.
#include "support/XlibConnection.h"

#include <X11/Xatom.h>

using MainWindow = HarmovexApplication::MainWindow;

namespace
{
/** A desktop panel along the bottom of the screen: a dock window that reserves its strip, as a
    taskbar does. Without a window manager nobody turns struts into a work area, so the panel
    writes the root's _NET_WORKAREA itself, as a manager would. */
class DesktopPanel
{
public:
    DesktopPanel (int height, bool writeWorkAreaItself)
    {
        // Each find fills in one of the function pointers below, and a single failure makes the
        // whole argument false. The constructor goes on only with an open display, so later code
        // may call the pointers without checking them one by one.
        x.open (x.find (createWindow, "XCreateSimpleWindow") && x.find (destroyWindow, "XDestroyWindow")
                && x.find (mapWindow, "XMapWindow") && x.find (internAtom, "XInternAtom")
                && x.find (changeProperty, "XChangeProperty") && x.find (deleteProperty, "XDeleteProperty")
                && x.find (getProperty, "XGetWindowProperty") && x.find (freeData, "XFree")
                && x.find (sync, "XSync") && x.find (rootOf, "XDefaultRootWindow")
                && x.find (screenWidth, "XDisplayWidth") && x.find (screenHeight, "XDisplayHeight"));

        if (x.display == nullptr)
            return;

        const auto root = rootOf (x.display);
        const long width = screenWidth (x.display, 0), screen = screenHeight (x.display, 0);
        // Placed against the bottom edge: with a height of 300 on a screen 1080 high, the strip
        // starts at y = 780 and the work area is 780 high.
        window = createWindow (x.display, root, 0, (int) (screen - height), (unsigned) width, (unsigned) height, 0, 0, 0x303030);

        // The type and the struts are set before the window is mapped, so a manager finds a dock
        // with a reserved strip when it first handles it.
        const auto type = internAtom (x.display, "_NET_WM_WINDOW_TYPE", False);
        Atom dock = internAtom (x.display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        changeProperty (x.display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*> (&dock), 1);

        // The order is left, right, top and bottom, followed by a start and an end for each edge.
        // Only the bottom is reserved, over its full width: the last pair runs from 0 to width -
        // 1. Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
        long strut[12] = { 0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1 };
        changeProperty (x.display, window, internAtom (x.display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*> (strut), 12);
        // The older form of the hint has only the four edge widths, so it is given just the first
        // four values of the same array.
        changeProperty (x.display, window, internAtom (x.display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*> (strut), 4);
        mapWindow (x.display, window);

        if (writeWorkAreaItself)
        {
            long area[4] = { 0, 0, width, screen - height };
            changeProperty (x.display, root, internAtom (x.display, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*> (area), 4);
            // Remembered so that the destructor removes the property only where this panel wrote
            // it; one kept by a window manager is left alone.
            wroteWorkArea = true;
        }

        // Waits until the server has handled the requests, which would otherwise sit in the
        // connection's buffer.
        sync (x.display, False);
        expected = { 0, 0, (int) width, (int) (screen - height) };
    }

    // The connection is a member, so it is still open while this body runs. The sync makes sure
    // that the strip is gone before the next test looks at the screen.
    ~DesktopPanel()
    {
        if (x.display == nullptr)
            return;

        if (wroteWorkArea)
            deleteProperty (x.display, rootOf (x.display), internAtom (x.display, "_NET_WORKAREA", False));

        destroyWindow (x.display, window);
        sync (x.display, False);
    }

    bool isAvailable() const { return x.display != nullptr && window != 0; }

    /** The work area with the panel's strip taken off. */
    juce::Rectangle<int> expectedWorkArea() const { return expected; }

    /** The work area the root window holds now, as any client reads it. */
    juce::Rectangle<int> rootWorkArea()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        juce::Rectangle<int> area;
        sync (x.display, False);

        // Reads four values from the start of the property. It holds four for each virtual
        // desktop, so this is the area of the first one.
        if (getProperty (x.display, rootOf (x.display), internAtom (x.display, "_NET_WORKAREA", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data != nullptr && count >= 4)
        {
            const auto* v = reinterpret_cast<const long*> (data);
            area = { (int) v[0], (int) v[1], (int) v[2], (int) v[3] };
        }

        // Xlib allocates the data, and it has to be released even when the values were not usable.
        if (data != nullptr)
            freeData (data);

        return area;
    }

private:
    testsupport::XlibConnection x;
    Window window = 0;
    bool wroteWorkArea = false;
    juce::Rectangle<int> expected;
    Window (*createWindow) (Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long) = nullptr;
    int (*destroyWindow) (Display*, Window) = nullptr;
    int (*mapWindow) (Display*, Window) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    int (*changeProperty) (Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    int (*deleteProperty) (Display*, Window, Atom) = nullptr;
    int (*getProperty) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                        unsigned char**) = nullptr;
    int (*freeData) (void*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    Window (*rootOf) (Display*) = nullptr;
    int (*screenWidth) (Display*, int) = nullptr;
    int (*screenHeight) (Display*, int) = nullptr;
};
} // namespace

// With a tall panel along the bottom of the screen, the main window a first start opens, frame
// and all, and a tool window opened over it, stay off the panel: the window manager's work area
// bounds them, not the whole screen.
TEST (MainWindowUnderADesktopPanel, TheWindowAndAToolWindowStayInTheWorkArea)
{
    // Found out before the panel is made, because the panel must write the work area itself only
    // when there is no manager to do so.
    const bool managed = testsupport::DisplayInput().hasWindowManager();
    DesktopPanel panel (300, ! managed);
    ASSERT_TRUE (panel.isAvailable());
    const auto workArea = panel.expectedWorkArea();
    // A manager reacts to the panel in its own time. The main window chooses its place when it is
    // created, so opening it before the area has changed would test the full screen instead.
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.rootWorkArea() == workArea; }, 30000))
        << "the root's work area is " << panel.rootWorkArea().toString();

    testsupport::XWindowProbe probe;
    ASSERT_TRUE (probe.isAvailable());
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    AppState appState (temp.getChildFile ("Orvane Audio/Orvane/settings.xml"));
    MainWindow window ("Orvane", appState, engine, testsupport::offlineBackend (temp.getFolder()));
    ASSERT_TRUE (testsupport::runUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }, 30000));
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    if (managed)
    {
        // The frame is put on after the window appears. Once the outer bounds are higher than the
        // window, they include the title bar, and the check below covers the frame too.
        ASSERT_TRUE (testsupport::runUntil ([&]
        {
            return probe.parentOf (handle) != 0 && probe.outerBounds (handle).getHeight() > window.getHeight();
        }, 30000));
    }

    const auto outer = probe.outerBounds (handle);
    testsupport::writeSnapshot (window, "main-window-under-a-desktop-panel");
    EXPECT_TRUE (workArea.contains (outer)) << "work area " << workArea.toString() << ", window with frame "
                                            << outer.toString() << ", window " << window.getBounds().toString();
    EXPECT_EQ (displayUserAreaFor (&window), workArea);

    juce::DocumentWindow tool ("Tool", juce::Colours::darkgrey, juce::DocumentWindow::closeButton);
    tool.setUsingNativeTitleBar (true);
    // The height asked for is meant to be too much for a common screen: of 1080 pixels the panel
    // leaves 780, so a window 1000 high passes only if it is made lower.
    centreToolWindow (tool, 900, 1000, &window);
    EXPECT_TRUE (workArea.contains (tool.getBounds())) << tool.getBounds().toString();
}
