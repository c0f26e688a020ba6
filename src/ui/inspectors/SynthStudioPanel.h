#pragma once

#include "instruments/BuiltInSynthParams.h"
#include "ui/inspectors/SynthUserPresets.h"
#include "ui/window/SliderUndoSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace UI
{
/** The studio layout of the synth inspector for a built-in synthesiser preset: the preset
    choice, eight macros with their AI baseline, the user's presets, and (DEEP) every deep
    parameter and the six drum voices. Each control reports while it moves and once more when
    the gesture ends. Message thread only. */
class SynthStudioPanel : public juce::Component
{
public:
    static constexpr int macroCount = 8;

    explicit SynthStudioPanel (SynthUserPresets presetStore = SynthUserPresets());
    ~SynthStudioPanel() override;

    void show (int track, const juce::String& instrumentId, const std::array<float, 8>& macros,
               const std::array<float, 8>& presetDefaults, bool modified);
    void setAiMacroBaseline (const std::array<float, 8>& values, bool valid, const juce::String& source);
    void setDeepParamValues (const std::map<juce::String, float>& values);
    void setDrumVoice (int voice, int model, float tuneSemi, float decayScale, float snapAmt, float toneOffset,
                       float levelDb, float pan);

    /** The DEEP section: deep parameters and drum voices below the macros. */
    void setDeepOpen (bool open);
    bool isDeepOpen() const noexcept { return deepOpen; }

    const juce::String& getInstrumentId() const noexcept { return instrumentId; }
    bool isModified() const noexcept { return modified; }
    bool hasAiBaseline() const noexcept { return aiBaselineValid; }
    std::array<float, 8> getMacroValues() const;
    hxv::DrumVoiceSettings getDrumVoice (int voice) const;
    SynthUserPresets& getPresetStore() noexcept { return presetStore; }

    juce::Slider& getMacroKnob (int index) { return *macroKnobs[(size_t) juce::jlimit (0, macroCount - 1, index)]; }
    juce::Slider* getDeepKnob (const juce::String& name);
    juce::ComboBox& getPresetChoice() noexcept { return presetChoice; }
    juce::ComboBox& getUserPresetChoice() noexcept { return userPresetChoice; }
    juce::ComboBox& getDrumVoiceChoice() noexcept { return drumVoiceChoice; }
    juce::ComboBox& getDrumModelChoice() noexcept { return drumModelChoice; }
    juce::Slider& getDrumKnob (int field) { return *drumKnobs[(size_t) juce::jlimit (0, 5, field)]; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getDeepButton() noexcept { return deepButton; }
    /** Inside DEEP: the deep parameters, or the drum voices. */
    void showDrumPage (bool drums);
    bool isDrumPageShown() const noexcept { return drumPage; }
    juce::TextButton& getDrumPageButton() noexcept { return drumsTab; }
    /** Stores the macros as a user preset of that name; false with `error` set when it cannot. */
    bool saveUserPreset (const juce::String& name, juce::String* error = nullptr);
    /** Reads the user preset file again into the choice of user presets. */
    void refreshUserPresets();

    std::function<void (int macro, float value)> onMacroChanging, onMacroChanged;
    /** Before the first value of a gesture on a macro knob (a drag, a wheel turn, a reset, a key):
        its undo step opens here, and the values that follow join it. */
    std::function<void (int macro)> onMacroGestureStarted;
    std::function<void()> onMacrosReset;
    std::function<void (const juce::String& presetId)> onPresetChosen;
    /** The default voice chosen in the preset list: the track leaves the studio layout. */
    std::function<void (const juce::String& instrumentId)> onInstrumentChosen;
    std::function<void (const juce::String& baseId, std::array<float, 8> macros, const juce::String& userPresetId)>
        onUserPresetLoaded;
    std::function<void (const juce::String& name, float value)> onDeepParamChanging, onDeepParamChanged;
    std::function<void (int voice, const hxv::DrumVoiceSettings& settings)> onDrumVoiceChanging, onDrumVoiceChanged;
    /** Before the first value of a gesture on a deep knob, a drum knob or the drum model: its undo
        step opens here, as for the macros. */
    std::function<void()> onDeepParamGestureStarted, onDrumVoiceGestureStarted;
    std::function<void (bool deepOpen)> onDeepToggled;

    /** Height the layout wants: the macro rows, plus the DEEP rows when open. */
    int getPreferredHeight() const noexcept { return deepOpen ? 154 : 78; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void macroMoved (int index, bool committed);
    void deepMoved (int index, bool committed);
    void drumMoved (bool committed);
    void showDrumVoice (int voice);
    void presetChoiceChanged();
    void userPresetChoiceChanged();
    void askForPresetName();
    std::unique_ptr<juce::Slider> makeKnob (const juce::String& name, double low, double high, double fallback);

    SynthUserPresets presetStore;
    juce::Array<SynthUserPreset> userPresets;
    juce::String lastPresetError;

    juce::ComboBox presetChoice, userPresetChoice, drumVoiceChoice, drumModelChoice;
    juce::TextButton resetButton { "Reset" }, saveButton { "Save" }, deepButton { "DEEP" };
    juce::TextButton paramsTab { "Params" }, drumsTab { "Drums" };
    juce::Label modelLabel, sourceLabel;
    std::array<std::unique_ptr<juce::Slider>, 8> macroKnobs;
    std::array<bool, 8> macroDragging {};
    std::array<std::unique_ptr<SliderUndoSteps>, 8> macroSteps; // after the knobs: they go first
    std::array<std::unique_ptr<juce::Slider>, hxv::builtInSynthParamCount> deepKnobs;
    std::array<bool, hxv::builtInSynthParamCount> deepDragging {};
    std::array<std::unique_ptr<SliderUndoSteps>, hxv::builtInSynthParamCount> deepSteps; // after the knobs
    juce::Component deepStrip;
    juce::Viewport deepViewport;
    std::array<std::unique_ptr<juce::Slider>, 6> drumKnobs; // tune, decay, snap, tone, level, pan
    std::array<std::unique_ptr<SliderUndoSteps>, 6> drumSteps; // after the knobs
    bool drumDragging = false;
    std::array<hxv::DrumVoiceSettings, hxv::builtInSynthDrumVoiceCount> drumVoices {};
    std::unique_ptr<juce::AlertWindow> nameDialog;

    int track = -1;
    juce::String instrumentId, macroSource;
    std::array<float, 8> defaults {}, aiBaseline {};
    bool aiBaselineValid = false, modified = false, deepOpen = false, drumPage = false, updating = false;
    void updateDeepVisibility();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthStudioPanel)
};
} // namespace UI
