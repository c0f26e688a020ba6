#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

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
    const juce::String& getTrackName() const noexcept { return trackName; }

    void setPoppedOut (bool shouldBe)
    {
        poppedOut = shouldBe;
        popOutButton.setButtonText (poppedOut ? "Dock" : "Pop Out");
    }
    bool isPoppedOut() const noexcept { return poppedOut; }
    void setCollapsed (bool shouldBe) { collapsed = shouldBe; }
    bool isCollapsed() const noexcept { return collapsed; }
    /** The basic layout shows the macros only; the tall studio layout every section. */
    void setLayoutForms (bool basic, bool tall);
    bool isBasicLayout() const noexcept { return basicLayout; }
    bool isTallLayout() const noexcept { return tallLayout; }

    /** Shows the default voice of a track: waveform item 1..4 and its seven values, clamped to
        their ranges (non-finite values take the defaults). Reports nothing. */
    void showBasicSynth (int track, const juce::String& name, int waveform, float attack, float decay, float sustain,
                         float release, float cutoff, float lfoRate, float lfoDepth);
    /** The default voice's parameter keys, in the order of the knobs. */
    static const std::array<const char*, 7>& getBasicParameterKeys();
    juce::ComboBox& getWaveformChoice() noexcept { return waveformChoice; }
    juce::Slider& getBasicKnob (int index) { return *basicKnobs[(size_t) juce::jlimit (0, 6, index)]; }

    /** The "preview" lamp beside the keyboard; on while a preview note sounds. */
    void setPreviewIndicator (bool on);
    bool isPreviewIndicatorOn() const noexcept { return previewIndicator; }

    /** Its "Pop Out" / "Dock" button: into a window of its own, or back into the workspace. */
    std::function<void (bool popOut)> onPopOutToggled;
    juce::TextButton& getPopOutButton() noexcept { return popOutButton; }
    /** Its layout form changed, so its owner must lay out again. */
    std::function<void (bool tall)> onLayoutChanged;
    /** The "Live Mix" button: play the song through the track instruments. */
    std::function<void()> onLiveMixRequested;
    std::function<void (int trackIndex, int note, bool triad, bool hold)> onPreviewNoteOn;
    std::function<void (int trackIndex)> onPreviewNoteOff;
    std::function<void (int trackIndex, int itemId)> onWaveformChanged;
    /** A default-voice value while its knob moves; Changed once the gesture ends. */
    std::function<void (int trackIndex, const juce::String& key, float value)> onDefaultParamChanging;
    std::function<void (int trackIndex, const juce::String& key, float value)> onDefaultParamChanged;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void basicKnobMoved (int index);
    void basicKnobReleased (int index);

    juce::ComboBox waveformChoice;
    juce::TextButton popOutButton{ "Pop Out" };
    std::array<std::unique_ptr<juce::Slider>, 7> basicKnobs;
    std::array<bool, 7> knobDragging{};
    bool updating = false;

    int trackIndex = -1;
    bool poppedOut = false, collapsed = false, basicLayout = false, tallLayout = false, waveformInTitleRow = false;
    bool previewIndicator = false;
    juce::String trackName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneSynthInspector)
};
} // namespace UI
