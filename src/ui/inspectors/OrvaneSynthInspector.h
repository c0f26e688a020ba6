#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The built-in synthesiser's parameter inspector of the selected track, docked under the
    workspace's view. Message thread only. */
class OrvaneSynthInspector : public juce::Component
{
public:
    OrvaneSynthInspector();

    void setTrack (int trackIndex, const juce::String& trackName);
    int getTrackIndex() const noexcept { return trackIndex; }

    void setPoppedOut (bool shouldBe) { poppedOut = shouldBe; }
    bool isPoppedOut() const noexcept { return poppedOut; }
    void setCollapsed (bool shouldBe) { collapsed = shouldBe; }
    bool isCollapsed() const noexcept { return collapsed; }
    /** The basic layout shows the macros only; the tall studio layout every section. */
    void setLayoutForms (bool basic, bool tall)
    {
        basicLayout = basic;
        tallLayout = tall;
    }
    bool isBasicLayout() const noexcept { return basicLayout; }
    bool isTallLayout() const noexcept { return tallLayout; }

    void paint (juce::Graphics&) override;

private:
    int trackIndex = -1;
    bool poppedOut = false, collapsed = false, basicLayout = false, tallLayout = false;
    juce::String trackName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneSynthInspector)
};
} // namespace UI
