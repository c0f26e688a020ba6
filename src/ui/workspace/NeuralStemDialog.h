#pragma once

#include "ui/workspace/VisualizationPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "Generate Neural Stem" dialog's content: the stem's role, how it follows the song's audio,
    a prompt, the start bar and the length. Message thread only. */
class NeuralStemDialog : public juce::Component
{
public:
    using Describer = std::function<juce::String (const juce::String& role, const juce::String& mode,
                                                  const juce::String& bedFollow)>;
    using Matcher = std::function<juce::StringArray (const juce::String& role)>;

    /** style is the song's genre, for the default prompts; the describer and the matcher read the
        song for the info text and the mute toggle. */
    NeuralStemDialog (int startBar, int bars, const juce::String& style = {}, Describer describer = nullptr,
                      Matcher matcher = nullptr);

    std::function<void (const VisualizationPanel::NeuralStemUiRequest&)> onGenerate;
    /** "Ask Agent": the stem goes to the Producer Agent, which proposes a refined stem prompt. */
    std::function<void (const VisualizationPanel::NeuralStemUiRequest&)> onAskAgent;
    std::function<void()> onOpenSettings;
    std::function<void()> onCancel;

    /** The request the dialog's controls describe now. */
    VisualizationPanel::NeuralStemUiRequest buildRequest() const;

    juce::ComboBox& getRoleChoice() noexcept { return roleChoice; }
    juce::ComboBox& getConditioningChoice() noexcept { return conditioningChoice; }
    juce::ComboBox& getBedFollowChoice() noexcept { return bedFollowChoice; }
    juce::TextEditor& getPromptEditor() noexcept { return promptEditor; }
    juce::TextEditor& getStartBarEditor() noexcept { return startBarEditor; }
    juce::TextEditor& getLengthEditor() noexcept { return lengthEditor; }
    juce::ToggleButton& getMuteToggle() noexcept { return muteToggle; }
    juce::Label& getInfoLabel() noexcept { return infoLabel; }
    juce::Label& getBedFollowLabel() noexcept { return bedFollowLabel; }
    juce::TextButton& getGenerateButton() noexcept { return generateButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getSettingsButton() noexcept { return settingsButton; }
    juce::TextButton& getAskAgentButton() noexcept { return askAgentButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String roleKey() const;
    juce::String modeKey() const;
    juce::String bedFollowKey() const;
    void roleChanged();
    void applyRoleDefaults();
    void refreshBedFollow();
    void refreshInfo();
    void refreshMuteToggle();

    juce::String style;
    Describer describer;
    Matcher matcher;
    bool conditioningTouched = false;

    juce::Label roleLabel, conditioningLabel, bedFollowLabel, infoLabel, promptLabel, startBarLabel, lengthLabel;
    juce::ComboBox roleChoice, conditioningChoice, bedFollowChoice;
    juce::TextEditor promptEditor, startBarEditor, lengthEditor;
    juce::ToggleButton muteToggle;
    juce::TextButton settingsButton{ "Stem Settings..." }, cancelButton{ "Cancel" }, generateButton{ "Generate Stem" };
    juce::TextButton askAgentButton{ "Ask Agent" };
    int lastBedFollowId = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeuralStemDialog)
};
