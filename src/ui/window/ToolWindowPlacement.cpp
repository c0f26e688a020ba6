/*
 * Works out where tool windows and dialogs go on a display, then puts them there. Two pure
 * functions do the arithmetic: one centres a wanted size over a reference, the other shifts
 * existing bounds only as far as needed to fit. The two window functions find the work area from
 * the owner, or from the window itself, then hand the result to setBounds and last to
 * UI::keepPlaceOnceShown. Both calculations use the same margins, so a centred window stays put
 * when it is checked again against the same area and title bar.
 */
#include "ui/window/ToolWindowPlacement.h"

#include "ui/window/DesktopWorkArea.h"
#include "ui/window/ManagedPlacement.h"

namespace
{
juce::Rectangle<int> topLevelScreenBounds (const juce::Component* component)
{
    // An empty rectangle stands for "no window", so callers test isEmpty() and need no null check
    // of their own.
    if (component == nullptr)
        return {};

    const auto* top = component->getTopLevelComponent();
    return top != nullptr ? top->getScreenBounds() : juce::Rectangle<int>();
}
} // namespace

juce::Rectangle<int> displayUserAreaFor (const juce::Component* component)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto screen = topLevelScreenBounds (component);

    // A component with no size yet has no display to look up, and the lookup itself may find none;
    // both cases fall through to the main display.
    if (!screen.isEmpty())
        if (const auto* display = displays.getDisplayForRect (screen))
            return desktopWorkArea (*display);

    if (const auto* primary = displays.getPrimaryDisplay())
        return desktopWorkArea (*primary);

    return { 0, 0, 1280, 720 };
}

juce::Rectangle<int> toolWindowBounds (juce::Rectangle<int> area,
                                       juce::Rectangle<int> referenceBounds,
                                       int wantedWidth,
                                       int wantedHeight,
                                       bool nativeTitleBar)
{
    // A native title bar sits outside the window's own bounds, so it needs room above and around.
    const int usableWidth = juce::jmax (320, area.getWidth() - (nativeTitleBar ? 4 + 28 : 28));
    // With a native title bar an area 1080 high leaves 1080 - 58 = 1022, from 42 down to 1064. The
    // floor of 220 keeps the upper limit above the 180 used below, as jlimit needs, however small
    // the area is.
    const int usableHeight = juce::jmax (220, area.getHeight() - (nativeTitleBar ? 30 + 28 : 28));
    const int left = area.getX() + (nativeTitleBar ? 16 : 14);
    const int top = area.getY() + (nativeTitleBar ? 42 : 14);
    const juce::Rectangle<int> usable (left, top, usableWidth, usableHeight);

    const int width = juce::jlimit (280, usableWidth, wantedWidth);
    const int height = juce::jlimit (180, usableHeight, wantedHeight);
    const auto centre = referenceBounds.isEmpty() ? usable.getCentre() : referenceBounds.getCentre();

    auto bounds = juce::Rectangle<int> (width, height).withCentre (centre);
    // With a usable span of 16 to 1904, a 600 wide window centred on 1800 would start at 1500 and
    // is pulled back to 1304.
    bounds.setX (juce::jmax (usable.getX(), juce::jmin (bounds.getX(), usable.getRight() - width)));
    bounds.setY (juce::jmax (usable.getY(), juce::jmin (bounds.getY(), usable.getBottom() - height)));
    return bounds;
}

void centreToolWindow (juce::TopLevelWindow& window,
                       int wantedWidth,
                       int wantedHeight,
                       juce::Component* reference)
{
    // With no reference the window's own display is used, and the empty reference bounds make
    // toolWindowBounds centre on the usable area.
    const auto area = displayUserAreaFor (reference != nullptr ? reference : &window);
    const auto bounds = toolWindowBounds (area,
                                          topLevelScreenBounds (reference),
                                          wantedWidth,
                                          wantedHeight,
                                          window.isUsingNativeTitleBar());
    window.setBounds (bounds);
    UI::keepPlaceOnceShown (window);
}

juce::Rectangle<int> boundsKeptOnScreen (juce::Rectangle<int> area, juce::Rectangle<int> current, bool nativeTitleBar)
{
    const int side = nativeTitleBar ? 16 : 14;
    const int topMargin = nativeTitleBar ? 42 : 14;
    const juce::Rectangle<int> room (area.getX() + side, area.getY() + topMargin, area.getWidth() - 2 * side,
                                     area.getHeight() - topMargin - side);

    const int largestWidth = juce::jmax (320, room.getWidth());
    const int largestHeight = juce::jmax (220, room.getHeight());
    const int width = juce::jlimit (280, largestWidth, current.getWidth());
    const int height = juce::jlimit (180, largestHeight, current.getHeight());

    int x = juce::jmax (current.getX(), room.getX());
    int y = juce::jmax (current.getY(), room.getY());

    // A 600 wide window at 1700 in a room from 16 to 1904 would end at 2300, so it moves to 1304.
    // Its width was limited first, so this cannot push it past the left margin.
    if (x + width > room.getX() + largestWidth)
        x = room.getX() + largestWidth - width;

    if (y + height > room.getY() + largestHeight)
        y = room.getY() + largestHeight - height;

    return { juce::jmax (x, room.getX()), juce::jmax (y, room.getY()), width, height };
}

void keepToolWindowOnScreen (juce::DocumentWindow& window, juce::Component* owner)
{
    if (window.getWidth() <= 0 || window.getHeight() <= 0)
    {
        centreToolWindow (window, 600, 480, owner);
        return;
    }

    const auto area = displayUserAreaFor (owner != nullptr ? owner : &window);
    // A window showing inside another component has no system title bar around it, so it gets the
    // smaller margins whatever its setting says.
    const bool nativeTitleBar = window.isUsingNativeTitleBar() && (window.isOnDesktop() || ! window.isShowing());
    window.setBounds (boundsKeptOnScreen (area, window.getBounds(), nativeTitleBar));
    UI::keepPlaceOnceShown (window);
}
