#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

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

    /** Two meter pairs (each two fields) fed from the track's meters on the owner's timer. */
    void setMeterPair (int pair, float first, float second);
    float getMeterValue (int pair, int field) const noexcept
    {
        return meters[(size_t) juce::jlimit (0, 1, pair)][(size_t) juce::jlimit (0, 1, field)];
    }
    /** The playhead against the shown clip, in seconds; true when the clip's length changed by
        more than a millisecond, so the waveform displays were rebuilt. */
    bool setPlayhead (double position, double clipStart, double clipDuration);
    double getPlayhead() const noexcept { return playhead; }
    double getClipDuration() const noexcept { return clipDuration; }
    int getWaveformRebuildCount() const noexcept { return waveformRebuilds; }
    void setPeakDb (float db) { peakDb = db; }
    float getPeakDb() const noexcept { return peakDb; }

    void paint (juce::Graphics&) override;

private:
    std::array<std::array<float, 2>, 2> meters{};
    double playhead = 0.0, clipStart = 0.0, clipDuration = 0.0;
    int waveformRebuilds = 0;
    float peakDb = -120.0f;
    int audioTrackId = -1;
    bool poppedOut = false, collapsed = false, expanded = false, pianoRollMode = false;
    juce::String clipId, title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStemInspector)
};
} // namespace UI
