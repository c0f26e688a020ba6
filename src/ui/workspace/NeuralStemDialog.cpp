#include "ui/workspace/NeuralStemDialog.h"

#include "ui/Palette.h"

namespace
{
constexpr const char* roleKeys[] = { "lead", "strings", "pad", "brass", "vocal_texture", "guitar", "solo" };
constexpr const char* roleNames[] = { "Lead", "Strings", "Pad", "Brass", "Vocal Texture", "Guitar", "Solo" };
constexpr int promptOnlyId = 4;

juce::String conditioningKey (int id)
{
    switch (id)
    {
        case 1: return "drums_bass_only";
        case 2: return "rhythm_bed";
        case 3: return "full_mix";
        default: return "prompt_only";
    }
}

juce::String bedFollowKey (int id)
{
    switch (id)
    {
        case 2: return "independent";
        case 3: return "tight";
        default: return "balanced";
    }
}

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (11.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, Palette::colour (Palette::primaryText));
}

void styleChoice (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff3c3c3c));
    box.setColour (juce::ComboBox::textColourId, Palette::colour (Palette::primaryText));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff5a5a5a));
}

void styleEditor (juce::TextEditor& editor)
{
    editor.setFont (juce::Font (12.0f));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff3c3c3c));
    editor.setColour (juce::TextEditor::textColourId, Palette::colour (Palette::primaryText));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff5a5a5a));
}

int readNumber (const juce::TextEditor& editor, int fallback)
{
    const auto text = editor.getText().trim();
    return text.containsOnly ("0123456789") && text.isNotEmpty() ? text.getIntValue() : fallback;
}
} // namespace

NeuralStemDialog::NeuralStemDialog (int startBar, int bars)
{
    styleLabel (roleLabel, "Stem Role");
    styleLabel (conditioningLabel, "Conditioning");
    styleLabel (bedFollowLabel, "Bed Follow");
    styleLabel (promptLabel, "Prompt");
    styleLabel (startBarLabel, "Start Bar");
    styleLabel (lengthLabel, "Length (Bars, max 32)");

    for (int i = 0; i < 7; ++i)
        roleChoice.addItem (roleNames[i], i + 1);

    roleChoice.setSelectedId (2, juce::dontSendNotification);

    conditioningChoice.addItem ("Prompt Only (Pure Target Instrument - Best Timbre)", 4);
    conditioningChoice.addItem ("Drums + Bass Only (Groove Lock)", 1);
    conditioningChoice.addItem ("All Other Tracks (Mutes Role - May Bleed Keys/Pads)", 2);
    conditioningChoice.addItem ("Full Current Mix (Heavy Remix - High Bleed)", 3);
    conditioningChoice.setSelectedId (promptOnlyId, juce::dontSendNotification);
    conditioningChoice.onChange = [this] { refreshBedFollow(); };

    bedFollowChoice.addItem ("Balanced (Recommended)", 1);
    bedFollowChoice.addItem ("Independent Timbre (Lowest Bleed)", 2);
    bedFollowChoice.addItem ("Tight Groove Lock", 3);
    bedFollowChoice.setTextWhenNothingSelected ("N/A in Prompt Only mode");
    bedFollowChoice.onChange = [this]
    {
        if (bedFollowChoice.getSelectedId() > 0)
            lastBedFollowId = bedFollowChoice.getSelectedId();
    };

    for (auto* box : { &roleChoice, &conditioningChoice, &bedFollowChoice })
        styleChoice (*box);

    promptEditor.setMultiLine (true, true);
    promptEditor.setReturnKeyStartsNewLine (true);
    promptEditor.setScrollbarsShown (true);
    promptEditor.setTextToShowWhenEmpty ("Describe the neural stem timbre, phrasing, and space...",
                                         Palette::colour (Palette::secondaryText).withAlpha (0.75f));
    startBarEditor.setInputRestrictions (4, "0123456789");
    startBarEditor.setText (juce::String (juce::jmax (1, startBar)), false);
    lengthEditor.setInputRestrictions (3, "0123456789");
    lengthEditor.setText (juce::String (juce::jlimit (1, 32, bars)), false);

    for (auto* editor : { &promptEditor, &startBarEditor, &lengthEditor })
        styleEditor (*editor);

    muteToggle.setToggleState (true, juce::dontSendNotification);
    muteToggle.setColour (juce::ToggleButton::textColourId, Palette::colour (Palette::primaryText));
    muteToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff00d4aa));
    muteToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff686874));

    for (auto* button : { &settingsButton, &cancelButton, &askAgentButton })
    {
        button->setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::trackBackground));
        button->setColour (juce::TextButton::textColourOffId, Palette::colour (Palette::primaryText));
    }

    generateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00d4aa).darker (0.38f));
    generateButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    settingsButton.onClick = [this]
    {
        if (onOpenSettings != nullptr)
            onOpenSettings();
    };
    cancelButton.onClick = [this]
    {
        if (onCancel != nullptr)
            onCancel();
    };
    generateButton.onClick = [this]
    {
        if (onGenerate != nullptr)
            onGenerate (buildRequest());
    };
    askAgentButton.setTooltip ("Send this stem to the Producer Agent for a refined stem prompt");
    askAgentButton.onClick = [this]
    {
        if (onAskAgent != nullptr)
            onAskAgent (buildRequest());
    };

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &roleLabel, &roleChoice, &conditioningLabel, &conditioningChoice, &bedFollowLabel, &bedFollowChoice,
             &promptLabel, &promptEditor, &startBarLabel, &startBarEditor, &lengthLabel, &lengthEditor, &muteToggle,
             &settingsButton, &cancelButton, &generateButton, &askAgentButton })
        addAndMakeVisible (child);

    refreshBedFollow();
    setSize (488, 408);
}

void NeuralStemDialog::refreshBedFollow()
{
    // Prompt Only sends no audio bed, so there is nothing to follow.
    const bool promptOnly = conditioningChoice.getSelectedId() == promptOnlyId;
    bedFollowChoice.setEnabled (!promptOnly);

    if (promptOnly)
        bedFollowChoice.setSelectedId (0, juce::dontSendNotification);
    else
        bedFollowChoice.setSelectedId (lastBedFollowId, juce::dontSendNotification);
}

VisualizationPanel::NeuralStemUiRequest NeuralStemDialog::buildRequest() const
{
    VisualizationPanel::NeuralStemUiRequest request;
    request.role = roleKeys[juce::jlimit (1, 7, roleChoice.getSelectedId()) - 1];
    request.prompt = promptEditor.getText().trim();
    request.startBar = juce::jmax (1, readNumber (startBarEditor, 1));
    request.bars = juce::jlimit (1, 32, readNumber (lengthEditor, 8));
    request.conditioningMode = conditioningKey (conditioningChoice.getSelectedId());
    request.muteMatchingMidiTrack = muteToggle.getToggleState();
    request.bedFollow = bedFollowKey (bedFollowChoice.getSelectedId() > 0 ? bedFollowChoice.getSelectedId()
                                                                          : lastBedFollowId);
    return request;
}

void NeuralStemDialog::paint (juce::Graphics& g) { g.fillAll (Palette::colour (Palette::panelBackground)); }

void NeuralStemDialog::resized()
{
    auto area = getLocalBounds().reduced (14);
    const auto row = [&area] (juce::Label& label, juce::Component& control, int height)
    {
        label.setBounds (area.removeFromTop (18));
        control.setBounds (area.removeFromTop (height));
        area.removeFromTop (6);
    };

    row (roleLabel, roleChoice, 24);
    row (conditioningLabel, conditioningChoice, 24);
    row (bedFollowLabel, bedFollowChoice, 24);
    row (promptLabel, promptEditor, 70);

    auto numbers = area.removeFromTop (42);
    auto left = numbers.removeFromLeft (numbers.getWidth() / 2 - 6);
    numbers.removeFromLeft (12);
    startBarLabel.setBounds (left.removeFromTop (18));
    startBarEditor.setBounds (left.removeFromTop (24));
    lengthLabel.setBounds (numbers.removeFromTop (18));
    lengthEditor.setBounds (numbers.removeFromTop (24));
    area.removeFromTop (6);
    muteToggle.setBounds (area.removeFromTop (24));

    auto buttons = area.removeFromBottom (30);
    generateButton.setBounds (buttons.removeFromRight (130));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (90));
    settingsButton.setBounds (buttons.removeFromLeft (120));
    buttons.removeFromLeft (6);
    askAgentButton.setBounds (buttons.removeFromLeft (90));
}
