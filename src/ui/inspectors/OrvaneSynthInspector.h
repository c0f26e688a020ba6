#pragma once

#include "ui/inspectors/SynthStudioPanel.h"
#include "ui/window/ShowingCheck.h"
#include "ui/window/SliderUndoSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace UI
{
/** The built-in synthesiser's parameter inspector of the selected track, docked under the
    workspace's view. Message thread only. */
class OrvaneSynthInspector : public juce::Component, private juce::Timer
{
public:
    explicit OrvaneSynthInspector (SynthUserPresets presetStore = SynthUserPresets());
    ~OrvaneSynthInspector() override;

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
    /** The basic layout is the default voice's; otherwise the studio layout of a preset. */
    void setLayoutForms (bool basic);
    bool isBasicLayout() const noexcept { return basicLayout; }
    /** The studio layout with its DEEP section open. */
    bool isTallLayout() const noexcept { return ! basicLayout && studio.isDeepOpen(); }

    /** Shows a built-in preset track: its eight macros against the preset's own values. */
    void showStudioSynth (int track, const juce::String& name, const juce::String& instrumentId,
                          const std::array<float, 8>& macros, const std::array<float, 8>& presetDefaults, bool modified);
    void setAiMacroBaseline (const std::array<float, 8>& values, bool valid, const juce::String& source);
    void setDeepParamValues (const std::map<juce::String, float>& values);
    void setDrumVoice (int voice, int model, float tuneSemi, float decayScale, float snapAmt, float toneOffset,
                       float levelDb, float pan);
    SynthStudioPanel& getStudioPanel() noexcept { return studio; }

    /** Fills a buffer with the track's latest output for the scope; false when there is none. */
    using ScopeSampleSource = std::function<bool (float* destination, int count)>;
    void setScopeSampleSource (ScopeSampleSource source);
    /** Whether the song plays through the track instruments, so edits are heard. */
    void setLiveMixActiveQuery (std::function<bool()> query);
    /** Recolours after the preview state changed. */
    void refreshAccentColours();

    /** Shows the default voice of a track: waveform item 1..4 and its seven values, clamped to
        their ranges (non-finite values take the defaults). Reports nothing. */
    void showBasicSynth (int track, const juce::String& name, int waveform, float attack, float decay, float sustain,
                         float release, float cutoff, float lfoRate, float lfoDepth);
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
    /** Before the first value of a gesture on a default-voice knob: its undo step opens here. */
    std::function<void (int trackIndex)> onDefaultParamGestureStarted;
    std::function<void (int macro, float value)> onMacroChanging, onMacroChanged;
    /** A gesture on a macro knob begins, before its first value (see SynthStudioPanel). */
    std::function<void (int macro)> onMacroGestureStarted;
    std::function<void()> onMacrosReset;
    std::function<void (const juce::String& presetId)> onPresetChosen;
    std::function<void (const juce::String& baseId, std::array<float, 8> macros, const juce::String& userPresetId)>
        onUserPresetLoaded;
    std::function<void (int trackIndex, const juce::String& instrumentId)> onInstrumentChosen;
    std::function<void (int trackIndex, const juce::String& name, float value)> onDeepParamChanging, onDeepParamChanged;
    std::function<void (int trackIndex, int voice, int model, float tuneSemi, float decayScale, float snapAmt,
                        float toneOffset, float levelDb, float pan)>
        onDrumVoiceChanging, onDrumVoiceChanged;
    /** A gesture on a deep knob, or on a drum voice, begins before its first value. */
    std::function<void (int trackIndex)> onDeepParamGestureStarted, onDrumVoiceGestureStarted;
    /** A computer key played a short note on the track's instrument. */
    std::function<void (int trackIndex, int note)> onNoteAudition;
    /** The DEEP section opened or closed, so a window holding it must change its height. */
    std::function<void()> onPreferredHeightChanged;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback() override;
    ShowingCheck shownOnTick;
    void installStudioCallbacks();
    void updateLiveMixButton();
    juce::Rectangle<int> scopeBounds() const;
    void basicKnobMoved (int index);
    void basicKnobReleased (int index);

    juce::ComboBox waveformChoice;
    juce::TextButton popOutButton{ "Pop Out" }, liveMixButton{ "Live Mix" }, previewButton{ "Play" };
    juce::ToggleButton triadToggle{ "Triad" };
    SynthStudioPanel studio;
    ScopeSampleSource scopeSource;
    std::function<bool()> liveMixActive;
    std::array<float, 512> scope{};
    bool scopeHasSignal = false;
    std::array<std::unique_ptr<juce::Slider>, 7> basicKnobs;
    std::array<bool, 7> knobDragging{};
    std::array<std::unique_ptr<SliderUndoSteps>, 7> basicSteps; // after the knobs: they go first
    bool updating = false;

    int trackIndex = -1;
    juce::String titleText() const;

    bool poppedOut = false, collapsed = false, basicLayout = false, waveformInTitleRow = false;
    bool previewIndicator = false;
    juce::String trackName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneSynthInspector)
};
} // namespace UI
