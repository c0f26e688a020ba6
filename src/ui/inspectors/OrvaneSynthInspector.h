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

    void paint (juce::Graphics&) override;

private:
    int trackIndex = -1;
    juce::String trackName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneSynthInspector)
};
} // namespace UI
