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

    void setPoppedOut (bool shouldBe) { poppedOut = shouldBe; }
    bool isPoppedOut() const noexcept { return poppedOut; }
    void setCollapsed (bool shouldBe) { collapsed = shouldBe; }
    bool isCollapsed() const noexcept { return collapsed; }
    void setExpanded (bool shouldBe) { expanded = shouldBe; }
    bool isExpanded() const noexcept { return expanded; }
    /** Shown over the piano roll for a MIDI track rather than docked under the arrangement. */
    void setPianoRollMode (bool shouldBe) { pianoRollMode = shouldBe; }
    bool isPianoRollMode() const noexcept { return pianoRollMode; }

    void paint (juce::Graphics&) override;

private:
    int audioTrackId = -1;
    bool poppedOut = false, collapsed = false, expanded = false, pianoRollMode = false;
    juce::String clipId, title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStemInspector)
};
} // namespace UI
