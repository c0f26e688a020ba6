#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/window/SliderUndoSteps.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace UI
{
/** The inspector of the selected audio stem: its clip gain, trim, filters, pan, mute, solo,
    phase, looplet, audition, stem loop, quick chop and the pop-out into the stem studio. Docked
    under the workspace's view or popped out. It reports every edit through its callbacks with its
    track and clip index and writes nothing itself. Message thread only. */
class AudioStemInspector : public juce::Component
{
public:
    /** What the workspace shows of one stem clip; setState clamps it. */
    struct StemViewState
    {
        int trackIndex = -1;
        int audioTrackId = -1;
        int clipIndex = -1;
        juce::String trackName;
        juce::String clipLabel;
        bool neuralStem = false;
        float clipGainDb = 0.0f;
        float gainTrimDb = 0.0f;
        float highPassHz = 0.0f;
        float lowPassHz = 20000.0f;
        float pan = 0.0f;
        bool mute = false, solo = false, phaseInvert = false;
        float fadeInSeconds = 0.0f, fadeOutSeconds = 0.0f;
        bool loopEnabled = false;
        float loopStart = 0.0f, loopEnd = 1.0f;
        bool reverse = false;
        float loudnessDb = -120.0f;
        float peakDb = -120.0f;
        int fxCount = 0;
    };

    /** The quick-chop choices: mode 0 "Equal 16", 1 "Transient", 2 "1/4 Bar", 3 "1/2 Bar", 4 "1 Bar". */
    struct StemChopUiOptions
    {
        int mode = 0;
        bool rangeByLooplet = false;
        int chokeGroup = 0;
        bool oneShot = false;
        bool bakeGainAndReverse = false;
        bool zeroCrossingSnap = false;
    };

    AudioStemInspector();
    ~AudioStemInspector() override;

    /** Shows a stem; a rate that is not positive counts as 44100. */
    void setState (const StemViewState& state, std::shared_ptr<const juce::AudioBuffer<float>> audio,
                   double sampleRate);
    const StemViewState& getState() const noexcept { return state; }
    int getTrackIndex() const noexcept { return state.trackIndex; }
    int getClipIndex() const noexcept { return state.clipIndex; }
    int getAudioTrackId() const noexcept { return state.audioTrackId; }

    void refreshButtonStates();
    void setAuditioning (bool on);
    bool isAuditioning() const noexcept { return auditioning; }
    void setStemPlaying (bool on);
    bool isStemPlaying() const noexcept { return stemPlaying; }
    void setPoppedOut (bool shouldBe);
    bool isPoppedOut() const noexcept { return poppedOut; }
    /** Forced off while in piano-roll mode or popped out. */
    void setCollapsed (bool shouldBe);
    bool isCollapsed() const noexcept { return collapsed; }
    void setExpanded (bool shouldBe) { expanded = shouldBe; }
    bool isExpanded() const noexcept { return expanded; }
    /** Shown over the piano roll for a MIDI track rather than docked under the arrangement. */
    void setPianoRollMode (bool shouldBe);
    bool isPianoRollMode() const noexcept { return pianoRollMode; }
    void setFxCount (int count);

    /** Slice marks on the waveform as start and end fractions of the clip. */
    void setChopPreviewMarkers (const std::vector<std::pair<float, float>>& markers);
    void clearChopPreviewMarkers();
    const std::vector<std::pair<float, float>>& getChopPreviewMarkers() const noexcept { return chopMarkers; }
    int getClickedSlice() const noexcept { return clickedSlice; }
    StemChopUiOptions getChopOptions() const;
    /** Opens or closes the quick-chop row; opening asks for a preview. */
    void setQuickChopOpen (bool open);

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

    /** The waveform's area, where slice marks are drawn and clicked. */
    juce::Rectangle<int> getWaveformArea() const noexcept { return waveformArea; }

    juce::TextButton& getAuditionButton() noexcept { return auditionButton; }
    juce::ToggleButton& getLoopStemToggle() noexcept { return loopStemToggle; }
    juce::TextButton& getPopOutButton() noexcept { return popOutButton; }
    juce::TextButton& getCollapseButton() noexcept { return collapseButton; }
    juce::TextButton& getNormalizeButton() noexcept { return normalizeButton; }
    juce::TextButton& getFxButton() noexcept { return fxButton; }
    juce::TextButton& getQuickChopButton() noexcept { return quickChopButton; }
    juce::TextButton& getChopToPadsButton() noexcept { return chopToPadsButton; }
    juce::TextButton& getOpenChopEditorButton() noexcept { return openChopEditorButton; }
    juce::ComboBox& getChopModeChoice() noexcept { return chopModeChoice; }
    juce::ToggleButton& getBakeToggle() noexcept { return bakeToggle; }
    juce::Slider& getClipGainSlider() noexcept { return clipGainSlider; }
    juce::Slider& getTrimSlider() noexcept { return trimSlider; }
    juce::Slider& getHighPassSlider() noexcept { return highPassSlider; }
    juce::Slider& getLowPassSlider() noexcept { return lowPassSlider; }
    juce::Slider& getPanSlider() noexcept { return panSlider; }
    juce::ToggleButton& getMuteToggle() noexcept { return muteToggle; }
    juce::ToggleButton& getSoloToggle() noexcept { return soloToggle; }
    juce::ToggleButton& getPhaseToggle() noexcept { return phaseToggle; }
    juce::ToggleButton& getLoopletToggle() noexcept { return loopletToggle; }
    juce::Slider& getLoopletStartSlider() noexcept { return loopStartSlider; }
    juce::Slider& getLoopletEndSlider() noexcept { return loopEndSlider; }

    /** A gesture on one of the mix sliders (a drag, a reset, a wheel turn or a typed value) begins,
        before its first change: the owner opens the one undo step its changes join. `control` is
        the slider's label ("Clip Gain", "Trim", "High-Pass", "Low-Pass", "Pan"). */
    std::function<void (int track, const juce::String& control)> onMixGestureStarted;
    // Each change of a mix slider, as it moves.
    std::function<void (int track, int clip, float gainDb)> onClipGainChanged;
    std::function<void (int track, int clip)> onAutoNormalize;
    std::function<void (int track, float db)> onTrimChanged;
    std::function<void (int track, float highPassHz, float lowPassHz)> onFiltersChanged;
    std::function<void (int track, float pan)> onPanChanged;
    std::function<void (int track, bool)> onMuteChanged;
    std::function<void (int track, bool)> onSoloChanged;
    std::function<void (int track, bool)> onPhaseInvertChanged;
    std::function<void (int track, int clip, bool loopOn, float startFraction, float endFraction, bool reverse)>
        onLoopletChanged;
    std::function<void (int track)> onFxButton;
    std::function<void()> onArrangeRequested;
    std::function<void()> onCollapseChanged;
    std::function<void (bool popOut)> onPopOutToggled;
    std::function<void (int track, int clip, bool on)> onAuditionToggled;
    std::function<void (int track, int clip, bool on)> onLoopStemToggled;
    std::function<void (int track, int clip)> onRefineRequested;
    std::function<void (int track, int clip, const StemChopUiOptions&)> onChopToPads;
    std::function<void (int track, int clip, const StemChopUiOptions&)> onOpenInChopEditor;
    std::function<void (int track, int clip, const StemChopUiOptions&)> onChopPreviewRequested;
    std::function<void (int slice)> onChopSliceClicked;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void buildControls();
    void mixGestureStarted (const juce::String& control);
    void pushStateToControls();
    void sendLooplet();
    void requestChopPreview();
    void rebuildPeaks();
    void drawWaveform (juce::Graphics& g, juce::Rectangle<int> area);

    StemViewState state;
    std::shared_ptr<const juce::AudioBuffer<float>> clipAudio;
    double clipRate = 44100.0;
    std::vector<float> peaks;
    std::vector<std::pair<float, float>> chopMarkers;
    int clickedSlice = -1;
    bool quickChopOpen = false;

    std::array<std::array<float, 2>, 2> meters{};
    double playhead = 0.0, clipStart = 0.0, clipDuration = 0.0;
    int waveformRebuilds = 0;
    float peakDb = -120.0f;
    bool poppedOut = false, collapsed = false, expanded = false, pianoRollMode = false;
    bool auditioning = false, stemPlaying = false;
    bool pushing = false;
    juce::Rectangle<int> waveformArea, headerArea;

    juce::TextButton auditionButton{ "> Aud" }, popOutButton{ "^" }, collapseButton{ "v" };
    juce::ToggleButton loopStemToggle{ "Loop Stem" };
    juce::TextButton normalizeButton{ "NORM -16" }, fxButton{ "FX (0)" }, arrangeButton{ "Arrange" };
    juce::TextButton refineButton{ "Refine" }, quickChopButton{ "Quick Chop" };
    juce::TextButton chopToPadsButton{ "Chop -> 16 Pads" }, openChopEditorButton{ "Open in Chop Editor..." };
    juce::ComboBox chopModeChoice, chopRangeChoice;
    juce::ToggleButton chokeToggle{ "Choke G1" }, oneShotToggle{ "1-Shot" }, bakeToggle{ "Bake Gain/Rev" },
        snapToggle{ "Z-Snap" };
    juce::Slider clipGainSlider, trimSlider, highPassSlider, lowPassSlider, panSlider;
    juce::Label clipGainLabel, trimLabel, highPassLabel, lowPassLabel, panLabel;
    juce::ToggleButton muteToggle{ "M" }, soloToggle{ "S" }, phaseToggle{ "Phase" };
    juce::ToggleButton loopletToggle{ "Looplet" }, reverseToggle{ "Rev" };
    juce::Slider loopStartSlider, loopEndSlider;
    SliderUndoSteps clipGainSteps{ clipGainSlider, [this] { mixGestureStarted ("Clip Gain"); } };
    SliderUndoSteps trimSteps{ trimSlider, [this] { mixGestureStarted ("Trim"); } };
    SliderUndoSteps highPassSteps{ highPassSlider, [this] { mixGestureStarted ("High-Pass"); } };
    SliderUndoSteps lowPassSteps{ lowPassSlider, [this] { mixGestureStarted ("Low-Pass"); } };
    SliderUndoSteps panSteps{ panSlider, [this] { mixGestureStarted ("Pan"); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStemInspector)
};
} // namespace UI
