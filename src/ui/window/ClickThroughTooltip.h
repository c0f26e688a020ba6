#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The framework's tooltip on X11 asks for no button events, so the display hands a press on it
    to the root window and the click is lost. This one gives its window an empty input region: the
    press goes to the window beneath, whose click then hides the tip as any click does.
    Each tip shown gets a new window, which is given that region as it goes on the desktop. */
class ClickThroughTooltip : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    /** True when the display hands presses on the shown tip to the window beneath. */
    bool passesClicksThrough() const noexcept { return clicksPassThrough; }

private:
    void parentHierarchyChanged() override;

    bool clicksPassThrough = false;
};
} // namespace UI
