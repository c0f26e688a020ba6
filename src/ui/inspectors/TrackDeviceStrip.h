#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The selected track's row of effect devices, docked at the bottom of the workspace.
    Message thread only. */
class TrackDeviceStrip : public juce::Component
{
public:
    TrackDeviceStrip() = default;

    void setCollapsed (bool shouldBe);
    bool isCollapsed() const noexcept { return collapsed; }
    void setExpanded (bool shouldBe);
    bool isExpanded() const noexcept { return expanded; }
    /** The tall form sits beside a tall inspector. */
    void setTallForm (bool shouldBe);
    bool isTallForm() const noexcept { return tallForm; }
    void setDockedAboveInspector (bool shouldBe);
    bool isDockedAboveInspector() const noexcept { return dockedAboveInspector; }

    void paint (juce::Graphics&) override;

private:
    void changed();

    bool collapsed = false, expanded = false, tallForm = false, dockedAboveInspector = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackDeviceStrip)
};
} // namespace UI
