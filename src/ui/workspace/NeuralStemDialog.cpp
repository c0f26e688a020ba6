/*
 * Lets the user set up one neural stem and hands the choices to its host as a request. Pickers
 * hold item IDs, which small functions translate to the text keys the conditioning rules
 * understand. A role change runs through the prompt, conditioning, bed follow, info text and mute
 * toggle in that order, because later steps read what earlier ones set. Changes made by the code
 * itself send no notification, so the onChange handlers stand for the user's own choices. The
 * request is built from the controls only when Generate or Ask Agent is clicked.
 */
#include "ui/workspace/NeuralStemDialog.h"

#include "ui/Palette.h"
#include "ui/workspace/NeuralStemConditioning.h"
#include "util/ThreadChecks.h"

namespace
{
// Runs in parallel with roleNames: entry i has item ID i + 1 in the picker. Reordering one array
// means reordering the other, and the count of 7 is repeated in the constructor and in roleKey().
constexpr const char* roleKeys[] = { "lead", "strings", "pad", "brass", "vocal_texture", "guitar", "solo" };
constexpr const char* roleNames[] = { "Lead", "Strings", "Pad", "Brass", "Vocal Texture", "Guitar", "Solo" };
// Must match the ID given to the Prompt Only item and the default branch of conditioningKey().
constexpr int promptOnlyId = 4;

juce::String conditioningKey (int id)
{
    switch (id)
    {
        case 1: return "drums_bass_only";
        case 2: return "rhythm_bed";
        case 3: return "full_mix";
        // Takes in ID 4 and also 0, which a ComboBox reports when nothing is selected.
        default: return "prompt_only";
    }
}

juce::String followKeyOf (int id)
{
    switch (id)
    {
        case 2: return "independent";
        case 3: return "tight";
        default: return "balanced";
    }
}

// The inverse of conditioningKey(); the two must change together, or a role's default mode would
// select the wrong item.
int conditioningIdOf (const juce::String& mode)
{
    return mode == "drums_bass_only" ? 1 : mode == "rhythm_bed" ? 2 : mode == "full_mix" ? 3 : promptOnlyId;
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

/** The leading digits of the trimmed text; 0 when there are none. */
int readNumber (const juce::TextEditor& editor)
{
    return editor.getText().trim().initialSectionContainingOnly ("0123456789").getIntValue();
}
} // namespace

// Fills the controls first and runs the refresh steps last, since those read the pickers. The bar
// range comes from the caller and is clamped before it is shown.
NeuralStemDialog::NeuralStemDialog (int startBar, int bars, const juce::String& songStyle, Describer describe,
                                    Matcher match)
    : style (songStyle), describer (std::move (describe)), matcher (std::move (match))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    styleLabel (roleLabel, "Stem Role");
    styleLabel (conditioningLabel, "Conditioning");
    styleLabel (bedFollowLabel, "Bed Follow");
    styleLabel (promptLabel, "Prompt");
    styleLabel (startBarLabel, "Start Bar");
    styleLabel (lengthLabel, "Length (Bars, max 32)");

    for (int i = 0; i < 7; ++i)
        roleChoice.addItem (roleNames[i], i + 1);

    // ID 2 is "strings", a melodic role, so the dialog opens in Prompt Only mode. Set before the
    // prompt is filled, because roleKey() reads this picker.
    roleChoice.setSelectedId (2, juce::dontSendNotification);

    // The IDs, not the order in the list, carry the meaning: Prompt Only is shown first but keeps
    // ID 4.
    conditioningChoice.addItem ("Prompt Only (Pure Target Instrument - Best Timbre)", 4);
    conditioningChoice.addItem ("Drums + Bass Only (Groove Lock)", 1);
    conditioningChoice.addItem ("All Other Tracks (Mutes Role - May Bleed Keys/Pads)", 2);
    conditioningChoice.addItem ("Full Current Mix (Heavy Remix - High Bleed)", 3);
    conditioningChoice.setSelectedId (promptOnlyId, juce::dontSendNotification);
    conditioningChoice.onChange = [this]
    {
        // From here on a role change leaves the mode alone. Selections made by applyRoleDefaults()
        // do not get here, as they send no notification.
        conditioningTouched = true;
        refreshBedFollow();
        refreshInfo();
    };
    roleChoice.onChange = [this] { roleChanged(); };

    bedFollowChoice.addItem ("Balanced (Recommended)", 1);
    bedFollowChoice.addItem ("Independent Timbre (Lowest Bleed)", 2);
    bedFollowChoice.addItem ("Tight Groove Lock", 3);
    bedFollowChoice.setTextWhenNothingSelected ("N/A in Prompt Only mode");
    bedFollowChoice.onChange = [this]
    {
        // ID 0 means the picker is blank in Prompt Only mode; storing it would lose the choice to
        // restore later.
        if (bedFollowChoice.getSelectedId() > 0)
            lastBedFollowId = bedFollowChoice.getSelectedId();

        refreshInfo();
    };

    infoLabel.setFont (juce::Font (10.5f));
    infoLabel.setJustificationType (juce::Justification::topLeft);
    // A scale of 1.0 keeps the label from squeezing long text sideways to make it fit.
    infoLabel.setMinimumHorizontalScale (1.0f);

    for (auto* box : { &roleChoice, &conditioningChoice, &bedFollowChoice })
        styleChoice (*box);

    promptEditor.setMultiLine (true, true);
    promptEditor.setReturnKeyStartsNewLine (true);
    promptEditor.setScrollbarsShown (true);
    promptEditor.setTextToShowWhenEmpty ("Describe the neural stem timbre, phrasing, and space...",
                                         Palette::colour (Palette::secondaryText).withAlpha (0.75f));
    promptEditor.setText (defaultNeuralStemPrompt (roleKey(), style), false);
    startBarEditor.setInputRestrictions (4, "0123456789");
    startBarEditor.setText (juce::String (juce::jmax (1, startBar)), false);
    lengthEditor.setInputRestrictions (3, "0123456789");
    // A selection of 40 bars is shown as 32 and one of 0 bars as 1. Typing can still leave other
    // values, so buildRequest() checks again.
    lengthEditor.setText (juce::String (juce::jlimit (1, 32, bars)), false);

    for (auto* editor : { &promptEditor, &startBarEditor, &lengthEditor })
        styleEditor (*editor);

    muteToggle.setColour (juce::ToggleButton::textColourId, Palette::colour (Palette::primaryText));
    muteToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff00d4aa));
    muteToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff686874));

    for (auto* button : { &settingsButton, &cancelButton, &askAgentButton })
    {
        button->setColour (juce::TextButton::buttonColourId, Palette::colour (Palette::trackBackground));
        button->setColour (juce::TextButton::textColourOffId, Palette::colour (Palette::primaryText));
    }

    generateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00997b));
    generateButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    // Each button tests its callback at the moment of the click, so the host may set it after
    // construction, and a button without one does nothing.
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

    // The list type is spelled out because pointers to different component classes have no common
    // type to deduce.
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &roleLabel, &roleChoice, &conditioningLabel, &conditioningChoice, &bedFollowLabel, &bedFollowChoice,
             &infoLabel, &promptLabel, &promptEditor, &startBarLabel, &startBarEditor, &lengthLabel, &lengthEditor, &muteToggle,
             &settingsButton, &cancelButton, &generateButton, &askAgentButton })
        addAndMakeVisible (child);

    // The mode must be set first: the bed follow picker depends on it, and the info text describes
    // both.
    applyRoleDefaults();
    refreshBedFollow();
    refreshInfo();
    refreshMuteToggle();
    setSize (488, 408);
}

juce::String NeuralStemDialog::roleKey() const
{
    const int id = roleChoice.getSelectedId();
    // The range check protects the array index; a blank picker counts as "strings", the same role
    // the dialog opens with.
    return id >= 1 && id <= 7 ? juce::String (roleKeys[id - 1]) : juce::String ("strings");
}

juce::String NeuralStemDialog::modeKey() const { return conditioningKey (conditioningChoice.getSelectedId()); }

// While the picker is blank this reports the last real choice. After Tight and then Prompt Only it
// still gives "tight", which does no harm to the numbers, since the profile ignores bed follow in
// that mode.
juce::String NeuralStemDialog::bedFollowKey() const
{
    const int id = bedFollowChoice.getSelectedId();
    return followKeyOf (id > 0 ? id : lastBedFollowId);
}

void NeuralStemDialog::roleChanged()
{
    // A prompt the user wrote stays; an untouched default follows the role.
    if (isDefaultNeuralStemPrompt (promptEditor.getText(), style))
        promptEditor.setText (defaultNeuralStemPrompt (roleKey(), style), false);

    // Until the user picks a mode, each role brings its own: Pad switches to the rhythm bed, and
    // Brass goes back to Prompt Only.
    if (!conditioningTouched)
        applyRoleDefaults();

    refreshBedFollow();
    refreshInfo();
    refreshMuteToggle();
}

// Takes only the mode from the defaults. The bed follow choice stays as it is, and buildRequest()
// works out the levels afresh.
void NeuralStemDialog::applyRoleDefaults()
{
    const auto defaults = neuralStemRoleDefaults (roleKey(), bedFollowKey());
    conditioningChoice.setSelectedId (conditioningIdOf (defaults.conditioningMode), juce::dontSendNotification);
}

void NeuralStemDialog::refreshInfo()
{
    const auto mode = modeKey();
    // The host supplies the description through the describer; without one, the prompt-only text
    // is shown for every mode.
    const auto text = describer != nullptr ? describer (roleKey(), mode, bedFollowKey())
                                           : juce::String (VisualizationPanel::promptOnlyConditioningText);
    infoLabel.setText (text, juce::dontSendNotification);
    infoLabel.setTooltip (text);
    // The warmer colour marks the two modes whose picker entries warn of bleed.
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (mode == "rhythm_bed" || mode == "full_mix"
                                                                       ? 0xffffb74d
                                                                       : 0xffa6a6b2));
}

// Runs at construction and on role changes, not on mode changes, as the matching tracks depend on
// the role alone. A role with a match ticks the toggle again, even if the user had cleared it for
// the previous role.
void NeuralStemDialog::refreshMuteToggle()
{
    const auto names = matcher != nullptr ? matcher (roleKey()) : juce::StringArray();

    if (!names.isEmpty())
    {
        muteToggle.setButtonText ("Mute matching MIDI track when stem lands (" + names.joinIntoString (", ") + ")");
        muteToggle.setTooltip ("Mutes " + names.joinIntoString (", ")
                               + " and switches to Live Mix if Master WAV is active so the mute is audible; Ctrl+Z to "
                                 "undo.");
        muteToggle.setEnabled (true);
        muteToggle.setToggleState (true, juce::dontSendNotification);
    }
    else
    {
        muteToggle.setButtonText ("Mute matching MIDI track (no matching MIDI track in this song)");
        muteToggle.setTooltip ("No unmuted MIDI track in this song matches the selected stem role.");
        // Disabled as well as cleared, and buildRequest() checks both, so a request never asks for
        // a mute when there was nothing to match.
        muteToggle.setEnabled (false);
        muteToggle.setToggleState (false, juce::dontSendNotification);
    }
}

void NeuralStemDialog::refreshBedFollow()
{
    // Prompt Only sends no audio bed, so there is nothing to follow.
    if (modeKey() != "prompt_only")
    {
        bedFollowChoice.setEnabled (true);

        // Only a blank picker is refilled, so moving between two modes with a bed keeps the
        // current choice. The limits guarantee an ID that exists in the list.
        if (bedFollowChoice.getSelectedId() == 0)
            bedFollowChoice.setSelectedId (juce::jlimit (1, 3, lastBedFollowId), juce::dontSendNotification);

        bedFollowLabel.setAlpha (1.0f);
        return;
    }

    // Has to come before the picker is blanked below, or the choice would be gone. On a second
    // call in this mode the ID is already 0 and the remembered one stays.
    if (bedFollowChoice.getSelectedId() > 0)
        lastBedFollowId = bedFollowChoice.getSelectedId();

    bedFollowChoice.setSelectedId (0, juce::dontSendNotification);
    bedFollowChoice.setTextWhenNothingSelected ("N/A in Prompt Only mode");
    bedFollowChoice.setEnabled (false);
    bedFollowLabel.setAlpha (0.55f);
}

// Reads the controls without changing them, so it can run for the agent and again for Generate.
// Empty or out-of-range entries are replaced in the request, while the fields keep showing what
// was typed.
VisualizationPanel::NeuralStemUiRequest NeuralStemDialog::buildRequest() const
{
    VisualizationPanel::NeuralStemUiRequest request;
    request.role = roleKey();
    request.prompt = promptEditor.getText().trim();

    if (request.prompt.isEmpty())
        request.prompt = defaultNeuralStemPrompt (request.role, style);

    request.startBar = juce::jmax (1, readNumber (startBarEditor));
    const int bars = readNumber (lengthEditor);
    // An empty field reads as 0 and gives 8 bars; 50 gives 32.
    request.bars = bars <= 0 ? 8 : juce::jmin (32, bars);
    request.conditioningMode = modeKey();
    request.bedFollow = bedFollowKey();
    // Worked out from the final keys, so levels and mode always agree. Strings on the rhythm bed
    // with balanced follow give 0.22, capped from 0.25, and guidance 13.5.
    const auto profile = computeNeuralStemBedProfile (request.role, request.bedFollow, request.conditioningMode);
    request.conditioningMixLevel = profile.conditioningMixLevel;
    request.guidanceScale = profile.guidanceScale;
    request.muteMatchingMidiTrack = muteToggle.isEnabled() && muteToggle.getToggleState();
    return request;
}

void NeuralStemDialog::paint (juce::Graphics& g) { g.fillAll (Palette::colour (Palette::panelBackground)); }

// Cuts rows off the top of the area in display order, so moving a line moves the control. At 488
// by 408 the inner area is 460 by 384; the rows down to the toggle take 304 and the buttons 28,
// which leaves 52 spare.
void NeuralStemDialog::resized()
{
    auto area = getLocalBounds().reduced (14, 12);
    // Captures the area by reference, so each call uses up 24 pixels of height and the next row
    // starts below it.
    const auto choiceRow = [&area] (juce::Label& label, juce::Component& control)
    {
        auto row = area.removeFromTop (24);
        label.setBounds (row.removeFromLeft (88));
        row.removeFromLeft (8);
        control.setBounds (row);
    };

    choiceRow (roleLabel, roleChoice);
    area.removeFromTop (8);
    choiceRow (conditioningLabel, conditioningChoice);
    area.removeFromTop (8);
    choiceRow (bedFollowLabel, bedFollowChoice);
    area.removeFromTop (6);
    infoLabel.setBounds (area.removeFromTop (42));
    area.removeFromTop (8);
    promptLabel.setBounds (area.removeFromTop (18));
    area.removeFromTop (4);
    promptEditor.setBounds (area.removeFromTop (68));
    area.removeFromTop (10);

    auto bars = area.removeFromTop (24);
    startBarLabel.setBounds (bars.removeFromLeft (64));
    bars.removeFromLeft (6);
    startBarEditor.setBounds (bars.removeFromLeft (68));
    bars.removeFromLeft (14);
    lengthLabel.setBounds (bars.removeFromLeft (148));
    bars.removeFromLeft (6);
    lengthEditor.setBounds (bars.removeFromLeft (68));
    area.removeFromTop (10);
    muteToggle.setBounds (area.removeFromTop (26));

    // Taken from the bottom, so spare height collects above the buttons. They need 216 on the left
    // and 208 on the right of the 460 available; a wider button eats into the remaining 36.
    auto buttons = area.removeFromBottom (28);
    settingsButton.setBounds (buttons.removeFromLeft (120));
    generateButton.setBounds (buttons.removeFromRight (122));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (78));
    buttons.removeFromLeft (6);
    askAgentButton.setBounds (buttons.removeFromLeft (90));
}
