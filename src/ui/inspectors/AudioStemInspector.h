#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The inspector of the selected audio stem: its clip, levels and quick chop. Docked under the
    workspace's view or popped out into the stem studio. Message thread only. */
class AudioStemInspector : public juce::Component
{
public:
    AudioStemInspector() = default;

    void setClip (int audioTrackId, const juce::String& clipId, const juce::String& title);
    int getAudioTrackId() const noexcept { return audioTrackId; }

    void paint (juce::Graphics&) override;

private:
    int audioTrackId = -1;
    juce::String clipId, title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStemInspector)
};
} // namespace UI
