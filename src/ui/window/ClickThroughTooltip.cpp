// The framework's display connection is only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/window/ClickThroughTooltip.h"

namespace
{
// From the shape extension's protocol, which the framework loads but does not wrap.
constexpr int shapeInput = 2, shapeSet = 0, unsorted = 0;
using CombineRectangles = void (*) (::Display*, ::Window, int, int, int, XRectangle*, int, int, int);

CombineRectangles combineRectangles()
{
    static juce::DynamicLibrary library ("libXext.so.6");
    static auto* function = (CombineRectangles) library.getFunction ("XShapeCombineRectangles");
    return function;
}
} // namespace

namespace UI
{
void ClickThroughTooltip::parentHierarchyChanged()
{
    juce::TooltipWindow::parentHierarchyChanged();
    auto* peer = getPeer();
    clicksPassThrough = false;

    if (peer == nullptr)
        return;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* combine = combineRectangles();

    if (display == nullptr || combine == nullptr)
        return;

    // An empty input region: every press and release on the tip belongs to what lies under it.
    combine (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), shapeInput, 0, 0, nullptr, 0,
             shapeSet, unsorted);
    juce::X11Symbols::getInstance()->xFlush (display);
    clicksPassThrough = true;
}
} // namespace UI
