#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

    /** The "preview" lamp beside the keyboard; on while a preview note sounds. */
    void setPreviewIndicator (bool on);
    bool isPreviewIndicatorOn() const noexcept { return previewIndicator; }

    /** Its layout form changed, so its owner must lay out again. */
    std::function<void (bool tall)> onLayoutChanged;
    /** The "Live Mix" button: play the song through the track instruments. */
    std::function<void()> onLiveMixRequested;
    std::function<void (int trackIndex, int note, bool triad, bool hold)> onPreviewNoteOn;
    std::function<void (int trackIndex)> onPreviewNoteOff;

    void paint (juce::Graphics&) override;

private:
    int trackIndex = -1;
    bool poppedOut = false, collapsed = false, basicLayout = false, tallLayout = false;
    bool previewIndicator = false;
    juce::String trackName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneSynthInspector)
};
} // namespace UI
