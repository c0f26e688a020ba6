#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AppState;

/** The form of the "Generation Controls" window: creative settings for the backend's planner,
    handed over as standing defaults or as overrides for the next request. The planner mode and
    the orchestral stage are kept in the application's settings, through `AppState`'s one copy of
    the settings file. Message thread only. */
class ControlsPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void applyGlobalControls (const juce::var& controls) = 0;
        /** An empty list means every key. */
        virtual void clearGlobalControls (const juce::StringArray& keys) = 0;
        /** scope 0 both Generate and Regenerate, 1 Generate only, 2 Regenerate only. */
        virtual void armNextRequestControls (const juce::var& controls, int scope) = 0;
        virtual void clearNextRequestControls() = 0;
    };

    explicit ControlsPanel (AppState& appState);
    ~ControlsPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The controls as the backend takes them; keys at their "(auto)" or empty choice are left out. */
    juce::var buildControlsJson() const;

    /** Shows which next-request overrides are armed. */
    void setNextOverridesState (bool generateArmed, bool regenerateArmed);
    juce::String getArmedOverridesText() const { return nextOverridesLabel.getText(); }
    juce::Colour getArmedOverridesColour() const { return nextOverridesLabel.findColour (juce::Label::textColourId); }
    juce::String getStageInfoText() const { return stageInfoLabel.getText(); }
    juce::String getPlannerInfoText() const { return plannerInfoLabel.getText(); }

    // The controls, for the window and for tests.
    juce::ComboBox& getTensionArcBox() noexcept { return tensionArcBox; }
    juce::Slider& getTensionIntensitySlider() noexcept { return tensionIntensitySlider; }
    juce::ComboBox& getMotifModeBox() noexcept { return motifModeBox; }
    juce::Slider& getNumMotifsSlider() noexcept { return numMotifsSlider; }
    juce::TextEditor& getPresetEditor() noexcept { return presetEditor; }
    juce::TextEditor& getStylePresetEditor() noexcept { return stylePresetEditor; }
    juce::ComboBox& getOrchestralStageBox() noexcept { return orchestralStageBox; }
    juce::ComboBox& getPlannerBox() noexcept { return plannerBox; }
    juce::TextEditor& getSeedEditor() noexcept { return seedEditor; }
    juce::Slider& getDurationSlider() noexcept { return durationSlider; }
    juce::ComboBox& getApplyNextScopeBox() noexcept { return applyNextScopeBox; }
    juce::TextButton& getApplyGlobalButton() noexcept { return applyGlobalButton; }
    juce::TextButton& getClearGlobalButton() noexcept { return clearGlobalButton; }
    juce::TextButton& getApplyNextButton() noexcept { return applyNextButton; }
    juce::TextButton& getClearNextButton() noexcept { return clearNextButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void loadPlannerMode();
    void savePlannerMode();
    void refreshPlannerInfo();
    void loadStagePreset();
    void saveStagePreset();
    void refreshStageInfo();
    void layoutFieldRow (juce::Label& label, juce::Component& control, juce::Rectangle<int>& area, int gap);

    AppState& appState;
    juce::ListenerList<Listener> listeners;
    juce::Label titleLabel;
    juce::Label tensionArcLabel, tensionIntensityLabel, motifModeLabel, numMotifsLabel, presetLabel,
        stylePresetLabel, productionPresetLabel, orchestralStageLabel, plannerLabel, seedLabel, durationLabel;
    juce::ComboBox tensionArcBox;
    juce::Slider tensionIntensitySlider;
    juce::ComboBox motifModeBox;
    juce::Slider numMotifsSlider;
    juce::TextEditor presetEditor, stylePresetEditor, productionPresetEditor;
    juce::ComboBox orchestralStageBox;
    juce::Label stageInfoLabel;
    juce::ComboBox plannerBox;
    juce::Label plannerInfoLabel;
    juce::TextEditor seedEditor;
    juce::Slider durationSlider;
    juce::TextButton applyGlobalButton{ "Apply Global Defaults" }, clearGlobalButton{ "Clear Global Defaults" };
    juce::Label applyNextScopeLabel;
    juce::ComboBox applyNextScopeBox;
    juce::Label nextOverridesLabel;
    juce::TextButton applyNextButton{ "Apply to Next Request" }, clearNextButton{ "Clear Next Request" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsPanel)
};
