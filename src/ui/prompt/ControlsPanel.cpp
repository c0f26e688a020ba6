/*
 * Shows a form of generation settings and turns it into a JSON-like object for the panel's
 * listeners. The apply buttons call buildControlsJson and pass its result on, the clear buttons
 * pass on a request, and setNextOverridesState brings the armed state back for display. The stage
 * and planner choices are also stored in the settings file on each change and loaded at the end of
 * the constructor; the other fields start from fixed defaults. resized and paint work out the same
 * card positions separately and must be changed together.
 */
#include "ui/prompt/ControlsPanel.h"

#include "state/AppState.h"
#include "ui/Palette.h"
#include "util/LeadingInteger.h"
#include "util/ThreadChecks.h"
#include "ui/window/PaintedText.h"

namespace
{
// The panel's keys in "settings.xml"; the rest of the file belongs to AppState.
constexpr const char* plannerModeKey = "neuralPlannerMode";
// This key holds the box's display text, such as "Concert", while the planner key holds the words
// on, off or auto.
constexpr const char* stagePresetKey = "orchestralStagePreset";

constexpr juce::uint32 hintGrey = 0xff808080;
constexpr juce::uint32 focusedOutline = 0xff4fc3f7;
constexpr juce::uint32 thumbBlue = 0xff1e90ff;
// The colour is kept as a raw ARGB number so that setNextOverridesState can choose between it and
// a Palette value in one expression.
constexpr juce::uint32 armedAmber = 0xffffc107;

void styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, Palette::colour (Palette::fieldBackground));
    box.setColour (juce::ComboBox::outlineColourId, Palette::colour (Palette::fieldOutline));
    box.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (focusedOutline));
    box.setColour (juce::ComboBox::textColourId, Palette::colour (Palette::primaryText));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (thumbBlue));
}

// The range is set before the value because a slider forces its value into the range it has at
// that moment. The value is set silently, so styling triggers no change callback.
void styleSlider (juce::Slider& slider, double minimum, double maximum, double step, double value)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 18);
    slider.setRange (minimum, maximum, step);
    slider.setValue (value, juce::dontSendNotification);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumbBlue));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xbf007acc));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1a1a1f));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, Palette::colour (Palette::fieldBackground));
    slider.setColour (juce::Slider::textBoxOutlineColourId, Palette::colour (Palette::fieldOutline));
    slider.setColour (juce::Slider::textBoxTextColourId, Palette::colour (Palette::primaryText));
}

// The hint is drawn only while the editor is empty and is not part of its text, so an untouched
// field reads as empty in buildControlsJson.
void styleEditor (juce::TextEditor& editor, const juce::String& hint)
{
    editor.setTextToShowWhenEmpty (hint, juce::Colour (hintGrey));
    editor.setColour (juce::TextEditor::backgroundColourId, Palette::colour (Palette::fieldBackground));
    editor.setColour (juce::TextEditor::outlineColourId, Palette::colour (Palette::fieldOutline));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (focusedOutline));
    editor.setColour (juce::TextEditor::textColourId, Palette::colour (Palette::primaryText));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x59007acc));
}

void styleActionButton (juce::TextButton& button, juce::Colour base)
{
    button.setColour (juce::TextButton::buttonColourId, base);
    button.setColour (juce::TextButton::buttonOnColourId, base.brighter (0.12f));
    button.setColour (juce::TextButton::textColourOffId, Palette::colour (Palette::primaryText));
    button.setColour (juce::TextButton::textColourOnId, Palette::colour (Palette::primaryText));
}

void styleLabel (juce::Label& label, const juce::String& text, float height, bool bold, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (juce::Justification::centredLeft);
}

// Ids count up from 1 because a ComboBox uses 0 for no selection. Other methods test these ids by
// number, for example planner id 2 as "on", so moving or inserting an item changes what those
// tests mean.
void addItems (juce::ComboBox& box, std::initializer_list<const char*> items)
{
    int id = 1;

    for (const auto* item : items)
        box.addItem (item, id++);
}

// In a full-height card the title takes 18 pixels from 6 below the top, and the dividing line lies
// at 6 + 18 + 3 = 27. That stays above the first control, which resized places 34 below the card's
// top.
void drawSectionCard (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title)
{
    const auto card = r.toFloat();
    g.setColour (juce::Colour (0x8a303036));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (juce::Colour (0xff34343a));
    g.drawRoundedRectangle (card, 6.0f, 1.0f);

    if (title.isEmpty())
        return;

    // In a card lower than 30 pixels the title shrinks with it, down to 0 at a height of 12 or
    // less.
    const int titleHeight = juce::jmax (0, juce::jmin (18, r.getHeight() - 12));
    g.setColour (juce::Colour (thumbBlue));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    UI::PaintedText::draw (g, title, r.getX() + 12, r.getY() + 6, r.getWidth() - 24, titleHeight, juce::Justification::centredLeft);

    // The line is 10 pixels shorter at each end, so a card of 20 or less has no room for it.
    if (r.getWidth() > 20)
    {
        g.setColour (juce::Colour (0xcc34343a));
        g.fillRect (r.getX() + 10, r.getY() + 6 + titleHeight + 3, r.getWidth() - 20, 1);
    }
}

/** Takes up to `height` from the top of what is left. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    // The request is held between 0 and the height left, so a panel that is too small gives its
    // last controls empty bounds instead of overlapping ones.
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), height));
}
} // namespace

ControlsPanel::ControlsPanel (AppState& state) : appState (state)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto secondary = Palette::secondaryText;

    styleLabel (titleLabel, "Generation Controls | Global + Next", 18.0f, true, Palette::primaryText);
    addAndMakeVisible (titleLabel);

    const std::pair<juce::Label*, const char*> fieldLabels[] = {
        { &tensionArcLabel, "Tension Arc Shape" },   { &tensionIntensityLabel, "Tension Intensity" },
        { &motifModeLabel, "Motif Mode" },           { &numMotifsLabel, "Num Motifs" },
        { &presetLabel, "Preset" },                  { &stylePresetLabel, "Style Preset" },
        { &productionPresetLabel, "Production Preset" }, { &orchestralStageLabel, "Orchestral Stage" },
        { &plannerLabel, "Orvane Neural Planner" },  { &seedLabel, "Seed" },
        { &durationLabel, "Duration (Bars)" },       { &applyNextScopeLabel, "Apply Next To" },
    };

    for (const auto& [label, text] : fieldLabels)
    {
        styleLabel (*label, text, 13.0f, false, secondary);
        addAndMakeVisible (*label);
    }

    // In this box, the motif box and the stage box the first item means no choice, and
    // buildControlsJson leaves the key out for it.
    addItems (tensionArcBox, { "(auto)", "rising", "falling", "arch", "valley", "flat" });
    addItems (motifModeBox, { "(auto)", "on", "off" });
    addItems (orchestralStageBox, { "Auto", "Chamber", "Concert", "Epic" });
    addItems (plannerBox, { "Auto (Gemma 4 if local)", "Gemma 4 Neural", "Deterministic" });
    addItems (applyNextScopeBox, { "Both (Generate + Regenerate)", "Generate only", "Regenerate only" });

    // The starting value 0 also stands for "not set" when the controls are collected.
    styleSlider (tensionIntensitySlider, 0.0, 1.0, 0.01, 0.0);
    styleSlider (numMotifsSlider, 1.0, 3.0, 1.0, 1.0);
    styleSlider (durationSlider, 1.0, 128.0, 1.0, 8.0);
    styleEditor (presetEditor, "(optional)");
    styleEditor (stylePresetEditor, "(optional)");
    styleEditor (productionPresetEditor, "(optional)");
    styleEditor (seedEditor, "(optional integer)");

    orchestralStageBox.setTooltip ("Override the cinematic/classical orchestral stage preset for the next generation. "
                                   "Auto preserves prompt keyword behavior.");
    plannerBox.setTooltip ("Choose whether generation uses the local Orvane Gemma 4 GGUF planner (with automatic "
                           "deterministic fallback if offline) or deterministic planning only.");

    // The handlers are in place before the first change arrives, so each runs once after
    // construction and stores the choice that was loaded.
    orchestralStageBox.onChange = [this]
    {
        saveStagePreset();
        refreshStageInfo();
    };
    plannerBox.onChange = [this]
    {
        savePlannerMode();
        refreshPlannerInfo();
    };

    for (auto* box : { &tensionArcBox, &motifModeBox, &orchestralStageBox, &plannerBox, &applyNextScopeBox })
    {
        styleBox (*box);
        // The change must be asynchronous. A synchronous one would run the save handlers here with
        // the first item selected and overwrite the stored stage and planner before the load calls
        // below have read them.
        box->setSelectedId (1, juce::sendNotificationAsync);
    }

    // The element type is spelled out because the controls belong to different classes, from which
    // the list could not deduce a common one.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &tensionArcBox, &tensionIntensitySlider, &motifModeBox, &numMotifsSlider, &presetEditor,
             &stylePresetEditor, &productionPresetEditor, &orchestralStageBox, &plannerBox, &seedEditor,
             &durationSlider, &applyNextScopeBox })
        addAndMakeVisible (c);

    styleLabel (stageInfoLabel, {}, 10.0f, false, secondary);
    styleLabel (plannerInfoLabel, {}, 10.0f, false, secondary);
    styleLabel (nextOverridesLabel, "Next overrides: (none)", 11.0f, true, secondary);
    addAndMakeVisible (stageInfoLabel);
    addAndMakeVisible (plannerInfoLabel);
    addAndMakeVisible (nextOverridesLabel);

    styleActionButton (applyGlobalButton, juce::Colour (0xff005a9e));
    styleActionButton (clearGlobalButton, Palette::colour (Palette::buttonFace));
    styleActionButton (applyNextButton, juce::Colour (0xffe67e22).darker (0.1f));
    styleActionButton (clearNextButton, Palette::colour (Palette::buttonFace));
    // Nothing is armed yet, so there is nothing to clear; setNextOverridesState enables the button
    // later.
    clearNextButton.setEnabled (false);

    applyGlobalButton.onClick = [this]
    {
        // The controls are collected once, before the call, so that all listeners get the same
        // object. A var shares its DynamicObject when copied, so a listener that altered it would
        // alter it for the others.
        const auto controls = buildControlsJson();
        listeners.call ([&controls] (Listener& l) { l.applyGlobalControls (controls); });
    };
    clearGlobalButton.onClick = [this]
    { listeners.call ([] (Listener& l) { l.clearGlobalControls (juce::StringArray()); }); };
    applyNextButton.onClick = [this]
    {
        const int id = applyNextScopeBox.getSelectedId();
        // The scope is one less than the item id: 0 for both, 1 for generate, 2 for regenerate. No
        // selection also gives 0.
        const int scope = id == 2 ? 1 : id == 3 ? 2 : 0;
        const auto controls = buildControlsJson();
        listeners.call ([&controls, scope] (Listener& l) { l.armNextRequestControls (controls, scope); });
    };
    clearNextButton.onClick = [this] { listeners.call ([] (Listener& l) { l.clearNextRequestControls(); }); };

    for (auto* b : { &applyGlobalButton, &clearGlobalButton, &applyNextButton, &clearNextButton })
        addAndMakeVisible (*b);

    // Loading selects silently, so the handlers do not run at this point and the description lines
    // have to be refreshed by hand.
    loadStagePreset();
    refreshStageInfo();
    loadPlannerMode();
    refreshPlannerInfo();
}

ControlsPanel::~ControlsPanel() = default;

//==============================================================================
juce::var ControlsPanel::buildControlsJson() const
{
    // The var takes shared ownership of the object, so it must not be deleted here. Fields at
    // their neutral value leave their key out, while num_motifs, neural_planner and duration_bars
    // are always written. An untouched form with the planner on auto yields just those three: 1,
    // "auto" and 8.
    auto* o = new juce::DynamicObject();
    juce::var controls (o);

    // Id 1 is "(auto)" and 0 is no selection; both leave the key out, so the receiver can tell a
    // choice from a default.
    if (tensionArcBox.getSelectedId() > 1)
        o->setProperty ("tension_arc_shape", tensionArcBox.getText());

    if (tensionIntensitySlider.getValue() > 0.0)
        o->setProperty ("tension_intensity", tensionIntensitySlider.getValue());

    if (motifModeBox.getSelectedId() > 1)
        o->setProperty ("motif_mode", motifModeBox.getText());

    o->setProperty ("num_motifs", (int) numMotifsSlider.getValue());

    const std::pair<const char*, const juce::TextEditor*> presets[] = { { "preset", &presetEditor },
                                                                        { "style_preset", &stylePresetEditor },
                                                                        { "production_preset", &productionPresetEditor } };

    // Spaces around the text are dropped, and a field holding nothing but spaces counts as empty.
    for (const auto& [key, editor] : presets)
        if (const auto text = editor->getText().trim(); text.isNotEmpty())
            o->setProperty (key, text);

    // The display text is lowered to the form that is sent, so "Concert" becomes "concert". An
    // item added to the box is not sent until its name is added to this test as well.
    if (orchestralStageBox.getSelectedId() > 1)
        if (const auto stage = orchestralStageBox.getText().trim().toLowerCase();
            stage == "chamber" || stage == "concert" || stage == "epic")
            o->setProperty ("orchestral_stage_preset", stage);

    const int planner = plannerBox.getSelectedId();
    // Unlike the other boxes, the automatic choice is sent as a word of its own, and no selection
    // is treated the same way.
    o->setProperty ("neural_planner", planner == 2 ? "on" : planner == 3 ? "off" : "auto");

    if (const auto seedText = seedEditor.getText().trim(); seedText.isNotEmpty())
    {
        bool hasDigits = false;
        const int seed = util::parseLeadingInteger (seedText, &hasDigits);

        // Text without digits gives no seed. Zero is taken as a seed only when the trimmed text is
        // exactly "0"; a zero result from other text leaves the key out.
        if (hasDigits && (seed != 0 || seedText == "0"))
            o->setProperty ("seed", seed);
    }

    // The slider moves in whole steps from 1 to 128, so the cast loses no fraction.
    o->setProperty ("duration_bars", (int) durationSlider.getValue());
    return controls;
}

// Only updates the display: the armed state is not kept here, so the caller must pass both flags
// each time. With true and false the label reads "Next overrides armed: Generate" in amber and the
// clear button is enabled; with two false flags it returns to the grey "(none)" text.
void ControlsPanel::setNextOverridesState (bool generateArmed, bool regenerateArmed)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const juce::String text = generateArmed && regenerateArmed ? "Next overrides armed: Generate + Regenerate"
                              : generateArmed                  ? "Next overrides armed: Generate"
                              : regenerateArmed                ? "Next overrides armed: Regenerate"
                                                               : "Next overrides: (none)";
    const bool armed = generateArmed || regenerateArmed;
    nextOverridesLabel.setText (text, juce::dontSendNotification);
    nextOverridesLabel.setColour (juce::Label::textColourId,
                                  juce::Colour (armed ? armedAmber : Palette::secondaryText));
    clearNextButton.setEnabled (armed);
    repaint();
}

//==============================================================================
void ControlsPanel::loadPlannerMode()
{
    // A missing key reads as auto. Case and surrounding spaces do not matter, and an unknown word
    // also falls back to item 1.
    const auto mode = appState.getSettingsFile().getValue (plannerModeKey, "auto").trim().toLowerCase();
    plannerBox.setSelectedId (mode == "on" ? 2 : mode == "off" ? 3 : 1, juce::dontSendNotification);
}

void ControlsPanel::savePlannerMode()
{
    // The ids are turned into words, so the stored value does not depend on the item's label.
    // loadPlannerMode holds the reverse mapping and has to match.
    const int id = plannerBox.getSelectedId();
    auto& settings = appState.getSettingsFile();
    settings.setValue (plannerModeKey, id == 2 ? "on" : id == 3 ? "off" : "auto");
    // Writing straight away keeps the choice from existing in memory alone until some later save.
    settings.saveIfNeeded();
}

void ControlsPanel::refreshPlannerInfo()
{
    const int id = plannerBox.getSelectedId();
    // The text follows the selected id, so this has to run after each change of the box, silent
    // ones included.
    plannerInfoLabel.setText (id == 2   ? "Planner: Gemma 4 Neural | local GGUF / endpoint (fallback if offline)"
                              : id == 3 ? "Planner: Deterministic | fast rule-based arrangement (no LLM)"
                                        : "Planner: Auto | uses local Gemma 4 when present, else deterministic",
                              juce::dontSendNotification);
}

void ControlsPanel::loadStagePreset()
{
    // The text stored by saveStagePreset is compared in lower case, so "Concert" selects item 3.
    // Anything unknown selects Auto.
    const auto stage = appState.getSettingsFile().getValue (stagePresetKey, "Auto").trim().toLowerCase();
    orchestralStageBox.setSelectedId (stage == "chamber" ? 2 : stage == "concert" ? 3 : stage == "epic" ? 4 : 1,
                                      juce::dontSendNotification);
}

void ControlsPanel::saveStagePreset()
{
    auto& settings = appState.getSettingsFile();
    // The visible item text is what gets stored. Renaming an item therefore affects
    // loadStagePreset, refreshStageInfo and buildControlsJson, which all compare against these
    // names.
    settings.setValue (stagePresetKey, orchestralStageBox.getText());
    settings.saveIfNeeded();
}

void ControlsPanel::refreshStageInfo()
{
    const auto stage = orchestralStageBox.getText().trim().toLowerCase();
    stageInfoLabel.setText (stage == "chamber"   ? "Stage: Chamber | narrower, intimate seating; softer beds"
                            : stage == "concert" ? "Stage: Concert | balanced seating baseline"
                            : stage == "epic"    ? "Stage: Epic | wider L/R seating; stronger support/lead separation"
                                                 : "Stage: Auto | prompt keywords choose chamber/concert/epic",
                            juce::dontSendNotification);
}

//==============================================================================
void ControlsPanel::layoutFieldRow (juce::Label& label, juce::Component& control, juce::Rectangle<int>& area, int gap)
{
    // Each removal shrinks the rectangle it is called on, so the control gets what the label
    // leaves. A row 310 wide gives the label 136 pixels and the control 174. The gap is taken from
    // area last, which leaves it ready for the next row.
    auto row = takeTop (area, 26);
    label.setBounds (row.removeFromLeft ((int) (row.getWidth() * 0.44)));
    control.setBounds (row);
    takeTop (area, gap);
}

void ControlsPanel::resized()
{
    // A margin of 18 pixels surrounds the content on each side. The title's 30 and the 8 below it
    // make up the 38 that paint sets aside before the first card.
    const int width = juce::jmax (0, getWidth() - 36);
    auto area = juce::Rectangle<int> (18, 18, width, juce::jmax (0, getHeight() - 36));
    titleLabel.setBounds (takeTop (area, 30));
    takeTop (area, 8);

    const auto innerOf = [width] (juce::Rectangle<int> card)
    {
        // Thirty pixels are kept for the card title, then 4 above and 4 below the controls. The x
        // of 30 is the 18-pixel margin plus 12 inside the card, which the width - 24 mirrors on
        // the right.
        const int header = juce::jmin (30, card.getHeight());
        return juce::Rectangle<int> (30, card.getY() + header + 4, juce::jmax (0, width - 24),
                                     juce::jmax (0, card.getHeight() - header - 8));
    };

    // Eleven rows and two description lines share the 400 pixels inside the full first card; with
    // 8-pixel gaps the last row would be cut to 4 pixels, so its gaps are 6.
    auto first = innerOf (takeTop (area, 438));
    constexpr int firstGap = 6;
    const std::pair<juce::Label*, juce::Component*> upperRows[] = {
        { &tensionArcLabel, &tensionArcBox },           { &tensionIntensityLabel, &tensionIntensitySlider },
        { &motifModeLabel, &motifModeBox },             { &numMotifsLabel, &numMotifsSlider },
        { &presetLabel, &presetEditor },                { &stylePresetLabel, &stylePresetEditor },
        { &productionPresetLabel, &productionPresetEditor }, { &orchestralStageLabel, &orchestralStageBox },
    };

    for (const auto& [label, control] : upperRows)
        layoutFieldRow (*label, *control, first, firstGap);

    stageInfoLabel.setBounds (takeTop (first, 20));
    takeTop (first, firstGap);
    layoutFieldRow (plannerLabel, plannerBox, first, firstGap);
    plannerInfoLabel.setBounds (takeTop (first, 20));
    takeTop (first, firstGap);
    layoutFieldRow (seedLabel, seedEditor, first, firstGap);
    layoutFieldRow (durationLabel, durationSlider, first, firstGap);

    takeTop (area, 14);
    // A full second card leaves 180 - 38 = 142 pixels inside. The row, the status line, both
    // button rows and the gaps between them use 136.
    auto second = innerOf (takeTop (area, 180));
    layoutFieldRow (applyNextScopeLabel, applyNextScopeBox, second, 8);
    nextOverridesLabel.setBounds (takeTop (second, 20));
    takeTop (second, 10);

    const auto buttonRow = [&second] (juce::TextButton& left, juce::TextButton& right)
    {
        auto row = takeTop (second, 32);
        const int inner = row.getWidth();
        // The 8-pixel gap is split between the halves: a row 310 wide gives 151, 8 and 151. With
        // an odd width the right button gets the extra pixel.
        const int leftWidth = juce::jmax (0, juce::jmin (inner, inner / 2 - 4));
        left.setBounds (row.removeFromLeft (leftWidth));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
        right.setBounds (row);
    };

    buttonRow (applyGlobalButton, clearGlobalButton);
    takeTop (second, 8);
    buttonRow (applyNextButton, clearNextButton);
}

void ControlsPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (Palette::colour (Palette::windowBackground));

    const auto panel = juce::Rectangle<int> (8, 8, juce::jmax (0, w - 16), juce::jmax (0, h - 16)).toFloat();
    g.setColour (Palette::colour (Palette::panelBackground));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (juce::Colour (0xff34343a));
    g.drawRoundedRectangle (panel, 8.0f, 1.0f);

    // The same steps as in resized: 38 for the title, 438, a gap of 14, then 180. With the margins
    // of 36 the full layout needs a panel 706 high.
    const int height = juce::jmax (0, h - 36);
    const int title = juce::jmin (38, height);
    // Each part takes what the earlier ones leave. At a panel height of 400 there are 364 to
    // share, so the first card is cut to 326 and the gap and second card become 0.
    const int card1 = juce::jmin (438, height - title);
    const int gap = juce::jmin (14, height - title - card1);
    const int card2 = juce::jmin (180, height - title - card1 - gap);
    const int cardWidth = juce::jmax (0, w - 36);
    drawSectionCard (g, { 18, 18 + title, cardWidth, card1 }, "CREATIVE INTENT & PRESETS");
    drawSectionCard (g, { 18, 18 + title + card1 + gap, cardWidth, card2 }, "OVERRIDE SCOPE & ACTIONS");
}
