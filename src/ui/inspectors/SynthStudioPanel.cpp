/*
 * Shows a synth's macros, its full parameter list and its drum voices as knobs, and reports the
 * user's moves through callbacks. The owner pushes state in with show(), setDeepParamValues() and
 * setDrumVoice(), which set the knobs without notification, so nothing echoes back. A drag sends a
 * "changing" callback per step and a "changed" one at its end, and the dragging flags keep pushed
 * values off a held knob. Drum settings live in drumVoices, while the drum knobs show just the
 * selected voice. Call show() before saving a preset, as it stores the instrument id that is
 * saved.
 */
#include "ui/inspectors/SynthStudioPanel.h"

#include "instruments/BuiltInSynthPresets.h"
#include "ui/Palette.h"
#include "ui/window/BoxShowing.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <utility>

namespace UI
{
namespace
{
const char* const macroLabels[8] = { "TONE", "RES", "DRIVE", "ATK", "REL", "GLIDE", "BREATH", "SPACE" };
const char* const drumVoiceLabels[6] = { "Kick", "Snare", "Clap", "Hat", "Tom", "Cym" };
const char* const drumKnobLabels[6] = { "TUNE", "DECAY", "SNAP", "TONE", "LEVEL", "PAN" };

// A ComboBox uses id 0 for "nothing selected", so item ids start at 1. Preset rows start at 100 to
// stay clear of the default voice: row 3 becomes id 103.
constexpr int defaultVoiceItem = 1;
constexpr int firstPresetItem = 100;
constexpr int firstUserPresetItem = 1;
// The pan knob turns on to 1.2. Positions above this threshold mean automatic, and the short
// stretch from 1.0 to here still counts as hard right.
constexpr float panAutoThreshold = 1.05f;

// Snap and pan carry "as the kit" / "automatic" in values outside their ranges.
float snapFromSlider (double v) { return v < 0.0 ? -1.0f : (float) v; }
// A position of 1.2 is stored as 2.0 (automatic), 1.03 as 1.0 and -0.4 as it is.
float panFromSlider (double v) { return v > panAutoThreshold ? 2.0f : (float) juce::jlimit (-1.0, 1.0, v); }
// The stored -1 is shown at -0.1, the knob's lower end. In the other direction any negative
// position, such as -0.04, becomes -1 again, so the round trip keeps the meaning.
double snapToSlider (float v) { return v < 0.0f ? -0.1 : (double) v; }
// The stored 2.0 is shown at 1.2, which lies above panAutoThreshold and so reads back as
// automatic.
double panToSlider (float v) { return v > 1.5f ? 1.2 : (double) v; }

// The choices are read in the compact panel's small type, as its buttons are.
const juce::Identifier fontSizeProperty ("fontSize");
constexpr double choiceFontSize = 12.5;

/** The width the box needs to show `text` whole: the text in the box's font and the room its
    look-and-feel keeps around the text. */
int choiceWidthFor (juce::ComboBox& box, const juce::String& text)
{
    juce::Label probe;
    auto& look = box.getLookAndFeel();
    look.positionComboBoxText (box, probe);
    const auto area = look.getLabelBorderSize (probe).subtractedFrom (probe.getLocalBounds());
    return (int) std::ceil (probe.getFont().getStringWidthFloat (text)) + box.getWidth() - area.getWidth() + 2;
}

int choiceWidthFor (juce::ComboBox& box)
{
    const auto text = box.getText();
    // With nothing selected the box shows its placeholder, so that is the text that must fit.
    return choiceWidthFor (box, text.isNotEmpty() ? text : box.getTextWhenNothingSelected());
}

int labelWidthFor (juce::Label& label)
{
    // An empty label asks for no width at all, not even its border, which lets resized() give the
    // space to its neighbours.
    if (label.getText().isEmpty())
        return 0;

    const auto border = label.getBorderSize();
    return (int) std::ceil (label.getFont().getStringWidthFloat (label.getText())) + border.getLeftAndRight() + 2;
}

juce::String sourceText (const juce::String& source)
{
    // Case and outer spaces are ignored. An unknown source gives an empty text, and
    // labelWidthFor() then folds the label away.
    const auto s = source.trim().toLowerCase();
    if (s == "ai")
        return "AI";
    if (s == "ai+user")
        return "AI+User";
    if (s == "user")
        return "User";
    return {};
}
} // namespace

SynthStudioPanel::SynthStudioPanel (SynthUserPresets store) : presetStore (std::move (store))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto* box : { &presetChoice, &userPresetChoice, &drumVoiceChoice, &drumModelChoice })
        box->getProperties().set (fontSizeProperty, choiceFontSize);

    presetChoice.setTooltip ("Built-in synth preset of this track, or the plain default voice.");
    presetChoice.onChange = [this] { presetChoiceChanged(); };
    addAndMakeVisible (presetChoice);

    userPresetChoice.setTextWhenNothingSelected ("User Presets");
    userPresetChoice.setTextWhenNoChoicesAvailable ("No user presets");
    userPresetChoice.setTooltip ("Load macros you saved earlier.");
    userPresetChoice.onChange = [this] { userPresetChoiceChanged(); };
    addAndMakeVisible (userPresetChoice);

    saveButton.setTooltip ("Save these macros as a preset of your own.");
    saveButton.onClick = [this] { askForPresetName(); };
    addAndMakeVisible (saveButton);

    resetButton.setTooltip ("Set the eight macros back to the preset's values.");
    resetButton.onClick = [this]
    {
        if (onMacrosReset != nullptr)
            onMacrosReset();
    };
    addAndMakeVisible (resetButton);

    deepButton.setClickingTogglesState (true);
    deepButton.setTooltip ("Show every synth parameter and the six drum voices.");
    // The button has already flipped its state when onClick runs, so this reads the new state.
    deepButton.onClick = [this] { setDeepOpen (deepButton.getToggleState()); };
    addAndMakeVisible (deepButton);

    for (auto* label : { &modelLabel, &sourceLabel })
    {
        label->setFont (juce::Font (11.0f, juce::Font::bold));
        label->setMinimumHorizontalScale (1.0f);
        label->setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
        addAndMakeVisible (*label);
    }
    sourceLabel.setTooltip ("Who set the macros: the AI's suggestion, your own edits, or both.");

    for (int i = 0; i < macroCount; ++i)
    {
        auto knob = makeKnob (macroLabels[i], 0.0, 1.0, 0.5);
        // While the flag is set, value changes go out as uncommitted steps, and the end of the
        // drag commits once. A change that comes without a drag is committed at once, because no
        // drag end would follow it.
        knob->onDragStart = [this, i] { macroDragging[(size_t) i] = true; };
        knob->onValueChange = [this, i] { macroMoved (i, ! macroDragging[(size_t) i]); };
        knob->onDragEnd = [this, i]
        {
            // The flag is cleared before the commit, so a show() made from inside the callback can
            // set this knob again. A drag end without a matching start is ignored.
            if (std::exchange (macroDragging[(size_t) i], false))
                macroMoved (i, true);
        };
        addAndMakeVisible (*knob);
        // The helper gets a reference to the slider itself. Moving the unique_ptr into the array
        // afterwards leaves the slider at the same address, so the reference stays valid.
        macroSteps[(size_t) i] = std::make_unique<SliderUndoSteps> (*knob, [this, i]
        {
            if (! updating && onMacroGestureStarted != nullptr)
                onMacroGestureStarted (i);
        });
        macroKnobs[(size_t) i] = std::move (knob);
    }

    for (int i = 0; i < hxv::builtInSynthParamCount; ++i)
    {
        const auto range = hxv::synthParamRange (i);
        auto knob = makeKnob (hxv::deepParamName (i), range.low, range.high, range.low);
        // Replaces the continuous range from makeKnob(): an interval of 1 makes switches and
        // whole-number parameters land on whole steps, while 0 leaves the others continuous.
        knob->setRange (range.low, range.high, range.isSwitch || range.wholeNumber ? 1.0 : 0.0);
        knob->onDragStart = [this, i] { deepDragging[(size_t) i] = true; };
        knob->onValueChange = [this, i] { deepMoved (i, ! deepDragging[(size_t) i]); };
        knob->onDragEnd = [this, i]
        {
            if (std::exchange (deepDragging[(size_t) i], false))
                deepMoved (i, true);
        };
        deepStrip.addAndMakeVisible (*knob);
        deepSteps[(size_t) i] = std::make_unique<SliderUndoSteps> (*knob, [this]
        {
            if (! updating && onDeepParamGestureStarted != nullptr)
                onDeepParamGestureStarted();
        });
        deepKnobs[(size_t) i] = std::move (knob);
    }
    // The strip is a member of this panel, so the viewport is told not to delete it.
    deepViewport.setViewedComponent (&deepStrip, false);
    deepViewport.setScrollBarsShown (false, true);
    deepViewport.setScrollBarThickness (6);
    addChildComponent (deepViewport);

    for (auto* tab : { &paramsTab, &drumsTab })
    {
        // The shared group id makes the tabs exclusive: switching one on switches the other off,
        // which showDrumPage() relies on when it sets just one of them.
        tab->setRadioGroupId (4711);
        tab->setClickingTogglesState (true);
        tab->setConnectedEdges (tab == &paramsTab ? juce::Button::ConnectedOnRight : juce::Button::ConnectedOnLeft);
        addChildComponent (*tab);
    }
    paramsTab.setToggleState (true, juce::dontSendNotification);
    paramsTab.setTooltip ("Every parameter of the synth voice.");
    drumsTab.setTooltip ("The six drum voices of a drum preset.");
    paramsTab.onClick = [this] { showDrumPage (false); };
    drumsTab.onClick = [this] { showDrumPage (true); };

    // Item ids are the voice index plus one, so each reader of the selection subtracts one;
    // "nothing selected" then turns into -1 and fails the range checks.
    for (int i = 0; i < hxv::builtInSynthDrumVoiceCount; ++i)
        drumVoiceChoice.addItem (drumVoiceLabels[i], i + 1);
    drumVoiceChoice.setSelectedId (1, juce::dontSendNotification);
    drumVoiceChoice.setTooltip ("Drum voice to shape.");
    drumVoiceChoice.onChange = [this] { showDrumVoice (drumVoiceChoice.getSelectedId() - 1); };
    addChildComponent (drumVoiceChoice);

    // Item ids are the stored model plus two: -1 (the kit's own model) is id 1, and 2 is id 4.
    // showDrumVoice() and drumMoved() convert with the same offset.
    drumModelChoice.addItem ("Kit Model", 1);
    drumModelChoice.addItem ("Electronic", 2);
    drumModelChoice.addItem ("Acoustic", 3);
    drumModelChoice.addItem ("FM", 4);
    drumModelChoice.setTooltip ("Sound model of this drum voice.");
    drumModelChoice.onChange = [this]
    {
        // A choice has no drag, so its gesture start and its commit follow each other here. The
        // start goes first, while drumVoices still holds the old model.
        if (! updating && onDrumVoiceGestureStarted != nullptr)
            onDrumVoiceGestureStarted();
        drumMoved (true);
    };
    addChildComponent (drumModelChoice);

    // Each row holds the low end, the high end and the double-click value. Snap reaches down to
    // -0.1 and pan up to 1.2 to make room for "Kit" and "Auto", which are also their reset values.
    const double drumRanges[6][3] = { { -12, 12, 0 }, { 0.25, 4, 1 }, { -0.1, 1, -0.1 },
                                      { -1, 1, 0 },   { -12, 6, 0 },  { -1, 1.2, 1.2 } };
    for (int i = 0; i < 6; ++i)
    {
        auto knob = makeKnob (drumKnobLabels[i], drumRanges[i][0], drumRanges[i][1], drumRanges[i][2]);
        // Puts a decay scale of 1 at the middle of the travel, so shortening (0.25 to 1) and
        // lengthening (1 to 4) get half the turn each.
        if (i == 1)
            knob->setSkewFactorFromMidPoint (1.0);
        // Uses the same limit as snapFromSlider(), so the text says "Kit" exactly where the stored
        // value becomes -1.
        if (i == 2)
            knob->textFromValueFunction = [] (double v) { return v < 0.0 ? juce::String ("Kit") : juce::String (v, 2); };
        if (i == 5)
            knob->textFromValueFunction = [] (double v)
            { return v > panAutoThreshold ? juce::String ("Auto") : juce::String (v, 2); };
        // One flag serves the six drum knobs: while any of them is held, setDrumVoice() leaves the
        // whole set on screen alone.
        knob->onDragStart = [this] { drumDragging = true; };
        knob->onValueChange = [this] { drumMoved (! drumDragging); };
        knob->onDragEnd = [this]
        {
            if (std::exchange (drumDragging, false))
                drumMoved (true);
        };
        addChildComponent (*knob);
        drumSteps[(size_t) i] = std::make_unique<SliderUndoSteps> (*knob, [this]
        {
            if (! updating && onDrumVoiceGestureStarted != nullptr)
                onDrumVoiceGestureStarted();
        });
        drumKnobs[(size_t) i] = std::move (knob);
    }

    refreshUserPresets();
}

SynthStudioPanel::~SynthStudioPanel()
{
    // Takes the strip out while both members still exist, so neither is destroyed while attached
    // to the other.
    deepViewport.setViewedComponent (nullptr, false);
}

// Builds a rotary knob without a text box; its name serves as the label that the paint methods
// draw beside it. The caller may narrow the range afterwards and must add the knob to a parent
// itself.
std::unique_ptr<juce::Slider> SynthStudioPanel::makeKnob (const juce::String& name, double low, double high, double fallback)
{
    auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob->setName (name);
    knob->setRange (low, high, 0.0);
    knob->setDoubleClickReturnValue (true, fallback);
    knob->setPopupDisplayEnabled (true, true, nullptr);
    // Wide ranges show whole numbers: a span of 100 or more gets no decimals, while -12 to 12 gets
    // two.
    knob->setNumDecimalPlacesToDisplay (high - low >= 100.0 ? 0 : 2);
    knob->setTooltip (name + " (double-click to reset)");
    knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffffb74d));
    return knob;
}

// Rebuilds the preset list and the macro knobs for one track. The values are taken as a full set,
// and a macro that the user is dragging keeps its position.
void SynthStudioPanel::show (int trackIndex, const juce::String& id, const std::array<float, 8>& macros,
                             const std::array<float, 8>& presetDefaults, bool isModified)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    track = trackIndex;
    instrumentId = id;
    defaults = presetDefaults;
    modified = isModified;

    presetChoice.clear (juce::dontSendNotification);
    presetChoice.addItem ("Default Voice (Sine)", defaultVoiceItem);
    const auto addGroup = [this] (const juce::String& heading, const juce::Array<hxv::BuiltInSynthPresetInfo>& presets)
    {
        presetChoice.addSectionHeading (heading);
        // The id comes from the preset's row in the whole table, not from its place in this group,
        // so presetChoiceChanged() can get back to the preset by subtracting the offset.
        for (const auto& preset : presets)
            presetChoice.addItem (preset.name, firstPresetItem + hxv::findBuiltInSynthPresetIndex (preset.id));
    };
    addGroup ("Analog", hxv::getAnalogSynthPresets());
    addGroup ("Studio", hxv::getStudioSynthPresets());
    const int row = hxv::findBuiltInSynthPresetIndex (id);
    // An instrument without a row in the preset table is still named: its raw id is shown as text.
    if (row >= 0)
        presetChoice.setSelectedId (firstPresetItem + row, juce::dontSendNotification);
    else
        presetChoice.setText (id, juce::dontSendNotification);

    const auto model = row >= 0 ? hxv::synthModelName (hxv::presetModelOf (id)) : juce::String ("Synth");
    modelLabel.setText (model + (modified ? " *" : ""), juce::dontSendNotification);
    modelLabel.setTooltip (modified ? "Macros differ from the preset." : "Macros as the preset sets them.");

    for (size_t i = 0; i < 8; ++i)
    {
        // Double-click returns to the value of the current preset, so this has to be renewed with
        // every show() and replaces the 0.5 given at construction.
        macroKnobs[i]->setDoubleClickReturnValue (true, defaults[i]);
        if (! macroDragging[i])
            macroKnobs[i]->setValue (juce::jlimit (0.0f, 1.0f, macros[i]), juce::dontSendNotification);
    }
    // The list names no track's preset, so any entry can be chosen again for this one.
    userPresetChoice.setSelectedId (0, juce::dontSendNotification);
    resized(); // the row gives the choices the widths of their new texts
    repaint();
}

void SynthStudioPanel::setAiMacroBaseline (const std::array<float, 8>& values, bool valid, const juce::String& source)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    aiBaseline = values;
    aiBaselineValid = valid;
    macroSource = source.trim();
    sourceLabel.setText (sourceText (macroSource), juce::dontSendNotification);
    // The source text sets the width of its label, and with it the room for the choices beside it.
    resized();
    repaint();
}

void SynthStudioPanel::setDeepParamValues (const std::map<juce::String, float>& values)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    // The map may be partial: parameters it doesn't name keep their knob values, and names that
    // don't parse are skipped.
    for (const auto& [name, value] : values)
    {
        const auto [found, index] = hxv::parseSynthParamId (name);
        if (found && ! deepDragging[(size_t) index])
            deepKnobs[(size_t) index]->setValue (hxv::clampSynthParamValue (index, value), juce::dontSendNotification);
    }
}

void SynthStudioPanel::setDrumVoice (int voice, int model, float tuneSemi, float decayScale, float snapAmt,
                                     float toneOffset, float levelDb, float pan)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An unknown voice is dropped before anything is stored, because the index goes straight into
    // drumVoices.
    if (! juce::isPositiveAndBelow (voice, hxv::builtInSynthDrumVoiceCount))
        return;
    hxv::DrumVoiceSettings settings;
    settings.model = juce::jlimit (-1, 2, model);
    settings.tuneSemi = juce::jlimit (-12.0f, 12.0f, tuneSemi);
    settings.decayScale = juce::jlimit (0.25f, 4.0f, decayScale);
    // Expects stored values, not knob positions. Any negative snap becomes exactly -1, so -0.3
    // means "as the kit". For pan the limit is 1.5: 1.6 becomes 2 (automatic), but 1.2 is cut to
    // 1, hard right.
    settings.snapAmt = snapAmt < 0.0f ? -1.0f : juce::jlimit (0.0f, 1.0f, snapAmt);
    settings.toneOffset = juce::jlimit (-1.0f, 1.0f, toneOffset);
    settings.levelDb = juce::jlimit (-12.0f, 6.0f, levelDb);
    settings.pan = pan > 1.5f ? 2.0f : juce::jlimit (-1.0f, 1.0f, pan);
    drumVoices[(size_t) voice] = settings;
    // Settings for a voice that isn't selected are only stored; showDrumVoice() brings them up
    // when the user picks it.
    if (voice == drumVoiceChoice.getSelectedId() - 1 && ! drumDragging)
        showDrumVoice (voice);
}

// An index out of range gives default settings instead of reading outside the array.
hxv::DrumVoiceSettings SynthStudioPanel::getDrumVoice (int voice) const
{
    return juce::isPositiveAndBelow (voice, hxv::builtInSynthDrumVoiceCount) ? drumVoices[(size_t) voice]
                                                                             : hxv::DrumVoiceSettings {};
}

void SynthStudioPanel::showDrumVoice (int voice)
{
    if (! juce::isPositiveAndBelow (voice, hxv::builtInSynthDrumVoiceCount))
        return;
    // Keeps drumMoved() from writing half-updated knobs back into the voice being shown, should a
    // control report a change during the loop.
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    const auto& v = drumVoices[(size_t) voice];
    drumModelChoice.setSelectedId (v.model + 2, juce::dontSendNotification);
    const double values[6] = { v.tuneSemi, v.decayScale, snapToSlider (v.snapAmt), v.toneOffset, v.levelDb, panToSlider (v.pan) };
    for (size_t i = 0; i < 6; ++i)
        drumKnobs[i]->setValue (values[i], juce::dontSendNotification);
}

// Reads the knobs themselves, so a drag that isn't committed yet is included.
std::array<float, 8> SynthStudioPanel::getMacroValues() const
{
    std::array<float, 8> values {};
    for (size_t i = 0; i < 8; ++i)
        values[i] = (float) macroKnobs[i]->getValue();
    return values;
}

// The knob stays owned by the panel; the result is null when the name isn't a known parameter.
juce::Slider* SynthStudioPanel::getDeepKnob (const juce::String& name)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto [found, index] = hxv::parseSynthParamId (name);
    return found ? deepKnobs[(size_t) index].get() : nullptr;
}

void SynthStudioPanel::setDeepOpen (bool open)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Done before the early return, so the button matches the state even when a caller asks for
    // what is already set.
    deepButton.setToggleState (open, juce::dontSendNotification);
    if (deepOpen == open)
        return;
    // The flag must change first, since updateDeepVisibility() and resized() both read it. The
    // callback comes last, when the panel is already laid out for the new state.
    deepOpen = open;
    updateDeepVisibility();
    resized();
    repaint();
    if (onDeepToggled != nullptr)
        onDeepToggled (open);
}

void SynthStudioPanel::showDrumPage (bool drums)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    (drums ? drumsTab : paramsTab).setToggleState (true, juce::dontSendNotification);
    if (drumPage == drums)
        return;
    drumPage = drums;
    updateDeepVisibility();
    resized();
    repaint();
}

// The parameter strip and the drum controls share one area, so at most one of them is visible;
// when the deep part is closed, both are hidden along with the tabs.
void SynthStudioPanel::updateDeepVisibility()
{
    paramsTab.setVisible (deepOpen);
    drumsTab.setVisible (deepOpen);
    deepViewport.setVisible (deepOpen && ! drumPage);
    drumVoiceChoice.setVisible (deepOpen && drumPage);
    drumModelChoice.setVisible (deepOpen && drumPage);
    for (auto& knob : drumKnobs)
        knob->setVisible (deepOpen && drumPage);
}

void SynthStudioPanel::macroMoved (int index, bool committed)
{
    if (updating)
        return;
    const auto value = (float) macroKnobs[(size_t) index]->getValue();
    // The first callback may destroy the panel, so the pointer is checked before the second, and
    // the value is read beforehand. A drag from 0.5 over 0.6 to 0.7 sends "changing" for each
    // step; its end sends "changing" and "changed" with 0.7.
    const juce::Component::SafePointer<SynthStudioPanel> safeThis (this);
    if (onMacroChanging != nullptr)
        onMacroChanging (index, value);
    if (safeThis != nullptr && committed && onMacroChanged != nullptr)
        onMacroChanged (index, value);
}

void SynthStudioPanel::deepMoved (int index, bool committed)
{
    if (updating)
        return;
    // Name and value are local copies, so the second callback doesn't read the knobs again after
    // the first has run.
    const auto name = hxv::deepParamName (index);
    const auto value = (float) deepKnobs[(size_t) index]->getValue();
    const juce::Component::SafePointer<SynthStudioPanel> safeThis (this);
    if (onDeepParamChanging != nullptr)
        onDeepParamChanging (name, value);
    if (safeThis != nullptr && committed && onDeepParamChanged != nullptr)
        onDeepParamChanged (name, value);
}

void SynthStudioPanel::drumMoved (bool committed)
{
    if (updating)
        return;
    // The knobs carry no voice of their own; what they hold belongs to the voice selected now. The
    // model and the six values are written together, whichever control moved.
    const int voice = drumVoiceChoice.getSelectedId() - 1;
    if (! juce::isPositiveAndBelow (voice, hxv::builtInSynthDrumVoiceCount))
        return;
    auto& v = drumVoices[(size_t) voice];
    v.model = juce::jlimit (-1, 2, drumModelChoice.getSelectedId() - 2);
    v.tuneSemi = (float) drumKnobs[0]->getValue();
    v.decayScale = (float) drumKnobs[1]->getValue();
    v.snapAmt = snapFromSlider (drumKnobs[2]->getValue());
    v.toneOffset = (float) drumKnobs[3]->getValue();
    v.levelDb = (float) drumKnobs[4]->getValue();
    v.pan = panFromSlider (drumKnobs[5]->getValue());
    // A copy, because `v` points into the panel, which the first callback may destroy.
    const auto settings = v;
    // The drum labels painted by this panel contain the knob values, so they must be redrawn with
    // each move.
    repaint();
    const juce::Component::SafePointer<SynthStudioPanel> safeThis (this);
    if (onDrumVoiceChanging != nullptr)
        onDrumVoiceChanging (voice, settings);
    if (safeThis != nullptr && committed && onDrumVoiceChanged != nullptr)
        onDrumVoiceChanged (voice, settings);
}

void SynthStudioPanel::presetChoiceChanged()
{
    if (updating)
        return;
    // Id 103 leads to row 3 of the preset table. Id 0, nothing selected, matches neither branch
    // and is ignored.
    const int id = presetChoice.getSelectedId();
    if (id == defaultVoiceItem)
    {
        if (onInstrumentChosen != nullptr)
            onInstrumentChosen ("default_sine");
        return;
    }
    if (id >= firstPresetItem && onPresetChosen != nullptr)
        onPresetChosen (hxv::getBuiltInSynthPresetInfo (id - firstPresetItem).id);
}

void SynthStudioPanel::refreshUserPresets()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    // The load error is kept for the tooltip below, so a failed read shows up there and not in a
    // message box.
    userPresets = presetStore.load (&lastPresetError);
    userPresetChoice.clear (juce::dontSendNotification);
    for (int i = 0; i < userPresets.size(); ++i)
    {
        const auto& preset = userPresets.getReference (i);
        // A base preset that isn't in the table falls back to row 0, but just for the name in
        // brackets; the preset's own baseId is left as it is.
        const auto base = hxv::getBuiltInSynthPresetInfo (juce::jmax (0, hxv::findBuiltInSynthPresetIndex (preset.baseId)));
        userPresetChoice.addItem (preset.name + "  (" + base.name + ")", firstUserPresetItem + i);
    }
    userPresetChoice.setTooltip (lastPresetError.isNotEmpty() ? "Could not read your presets: " + lastPresetError
                                                               : "Load macros you saved earlier.");
}

void SynthStudioPanel::userPresetChoiceChanged()
{
    if (updating)
        return;
    const int index = userPresetChoice.getSelectedId() - firstUserPresetItem;
    if (! juce::isPositiveAndBelow (index, userPresets.size()))
        return;
    // A copy, since the callback may lead to refreshUserPresets(), which replaces the list.
    const auto preset = userPresets[index];
    if (onUserPresetLoaded != nullptr)
        onUserPresetLoaded (preset.baseId, preset.macros, preset.id);
}

bool SynthStudioPanel::saveUserPreset (const juce::String& name, juce::String* error)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    SynthUserPreset preset;
    preset.name = name;
    preset.baseId = instrumentId;
    preset.macros = getMacroValues();
    juce::String why;
    const bool saved = presetStore.save (preset, &why);
    lastPresetError = why;
    // Handed out before the refresh, so the caller gets the result of the save and not that of the
    // reload that follows.
    if (error != nullptr)
        *error = why;
    refreshUserPresets();
    // The entry is found by id, as names can repeat, and selected without notification, so saving
    // doesn't load the preset again.
    if (saved)
        for (int i = 0; i < userPresets.size(); ++i)
            if (userPresets[i].id == preset.id)
                userPresetChoice.setSelectedId (firstUserPresetItem + i, juce::dontSendNotification);
    resized();
    return saved;
}

void SynthStudioPanel::askForPresetName()
{
    // The box is answered later, so it is held in a member until its callback runs; asking again
    // replaces an earlier box.
    nameDialog.reset (UI::makeBox ("Save Synth Preset", "Name of the preset:",
                                                      juce::MessageBoxIconType::NoIcon, this));
    nameDialog->addTextEditor ("name", {}, {});
    nameDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    nameDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    UI::showBox (*nameDialog, juce::ModalCallbackFunction::create (
                                           [safeThis = juce::Component::SafePointer<SynthStudioPanel> (this)] (int result)
                                           {
                                               // The panel may be gone, or the box already dropped,
                                               // by the time the answer arrives.
                                               if (safeThis == nullptr || safeThis->nameDialog == nullptr)
                                                   return;
                                               // The text must be read before the reset, which
                                               // destroys the box and its editor. It is released
                                               // for either answer; only 1, the Save button, goes
                                               // on to store the preset.
                                               const auto name = safeThis->nameDialog->getTextEditorContents ("name");
                                               safeThis->nameDialog.reset();
                                               if (result != 1)
                                                   return;
                                               juce::String error;
                                               if (! safeThis->saveUserPreset (name, &error))
                                                   UI::tellBox (juce::MessageBoxIconType::WarningIcon,
                                                                "Save Synth Preset",
                                                                error,
                                                                "OK",
                                                                nullptr);
                                           }),
                                 false);
}

void SynthStudioPanel::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (22);
    // The buttons are cut from the right first with fixed widths, so the choices and the model
    // name share whatever remains.
    deepButton.setBounds (top.removeFromRight (48).reduced (1));
    resetButton.setBounds (top.removeFromRight (48).reduced (1));
    sourceLabel.setBounds (top.removeFromRight (juce::jmin (56, labelWidthFor (sourceLabel))));
    saveButton.setBounds (top.removeFromRight (44).reduced (1));

    // The two choices get the width their texts need first (the boxes are laid out at their real
    // height, which their font follows); the model's name takes what is left beside them.
    presetChoice.setSize (presetChoice.getWidth(), juce::jmax (0, top.getHeight() - 2));
    userPresetChoice.setSize (userPresetChoice.getWidth(), juce::jmax (0, top.getHeight() - 2));
    // The extra 2 makes up for the one-pixel margin that reduced (1) takes from each side below.
    const int presetNeed = choiceWidthFor (presetChoice) + 2, userNeed = choiceWidthFor (userPresetChoice) + 2;
    const int modelNeed = labelWidthFor (modelLabel);
    // With 360 left and needs of 120, 100 and 50 (preset, user, model), room is 140 and the model
    // gets 60, a sixth of the row. Of the other 300, the preset takes half, 150, and the user list
    // the rest. If room falls below the model's need, its label gets no width; if even the two
    // choices don't fit, the preset is served first.
    const int room = top.getWidth() - presetNeed - userNeed;
    const int model = room >= modelNeed
                          ? juce::jmin (room, juce::jmax (modelNeed, juce::jmin (96, top.getWidth() / 6)))
                          : 0;
    modelLabel.setBounds (top.removeFromLeft (model));

    const int rest = top.getWidth();
    const int preset = rest >= presetNeed + userNeed ? juce::jmax (presetNeed, juce::jmin (rest - userNeed, rest / 2))
                                                     : juce::jmin (presetNeed, rest);
    presetChoice.setBounds (top.removeFromLeft (preset).reduced (1));
    userPresetChoice.setBounds (top.reduced (1));

    auto macros = area.removeFromTop (56);
    const int w = macros.getWidth() / macroCount;
    // The 12 pixels trimmed from the top are where paint() draws the names.
    for (auto& knob : macroKnobs)
        knob->setBounds (macros.removeFromLeft (w).withTrimmedTop (12).reduced (2, 0));

    if (! deepOpen)
        return;

    area.removeFromTop (2);
    auto tabs = area.removeFromTop (22);
    paramsTab.setBounds (tabs.removeFromLeft (56).reduced (0, 1));
    drumsTab.setBounds (tabs.removeFromLeft (56).reduced (0, 1));
    tabs.removeFromLeft (8);
    drumVoiceChoice.setBounds (tabs.removeFromLeft (84).reduced (1));
    drumModelChoice.setBounds (tabs.removeFromLeft (104).reduced (1));

    auto deep = area;
    deepViewport.setBounds (deep);
    const int knobWidth = 60;
    // The strip is as wide as its knobs together and scrolls sideways. It stays 7 pixels lower
    // than the viewport, which leaves room for the 6-pixel scroll bar and avoids vertical
    // scrolling.
    deepStrip.setSize (knobWidth * hxv::builtInSynthParamCount, juce::jmax (0, deep.getHeight() - 7));
    // Each knob sits centred in its 60-pixel cell, 12 pixels down to leave space for its label.
    // The height stops at 44 and shrinks with the strip: a strip of 40 gives 28.
    for (int i = 0; i < hxv::builtInSynthParamCount; ++i)
        deepKnobs[(size_t) i]->setBounds (i * knobWidth + 8, 12, knobWidth - 16, juce::jlimit (0, 44, deepStrip.getHeight() - 12));

    // The drum knobs use the same area as the viewport. Whole-pixel division leaves a remainder at
    // the right: 400 wide gives six cells of 66 and 4 unused pixels.
    const int dw = deep.getWidth() / 6;
    for (auto& knob : drumKnobs)
        knob->setBounds (deep.removeFromLeft (dw).withTrimmedTop (12).reduced (4, 0).withHeight (juce::jlimit (0, 44, deep.getHeight() - 12)));
}

void SynthStudioPanel::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    g.setColour (Palette::colour (Palette::secondaryText));
    // The labels go into the gap above each knob, 4 pixels wider on both sides. Names of the deep
    // knobs can't be drawn here, because the viewport, a child, would cover them.
    for (const auto& knob : macroKnobs)
        UI::PaintedText::draw (g, knob->getName(), knob->getX() - 4, knob->getY() - 12, knob->getWidth() + 8, 12,
                               juce::Justification::centred);
    if (deepOpen && drumPage)
        for (const auto& knob : drumKnobs)
            UI::PaintedText::draw (g, knob->getName() + " " + knob->getTextFromValue (knob->getValue()), knob->getX() - 8,
                                   knob->getY() - 12, knob->getWidth() + 16, 12, juce::Justification::centred, true);
}

void SynthStudioPanel::paintOverChildren (juce::Graphics& g)
{
    if (deepOpen && ! drumPage)
    {
        // Labels of the deep knobs live inside the scrolling strip.
        g.saveState();
        // Without the clip, labels of knobs scrolled out of view would be drawn over the rest of
        // the panel.
        g.reduceClipRegion (deepViewport.getBounds());
        g.setFont (juce::Font (8.5f));
        g.setColour (Palette::colour (Palette::secondaryText));
        // Turns strip coordinates into panel coordinates. With the viewport at x = 0 and scrolled
        // by 120, the knob at 188 appears at 68.
        const auto origin = deepViewport.getPosition() - deepViewport.getViewPosition();
        for (const auto& knob : deepKnobs)
            UI::PaintedText::draw (g, knob->getName(), origin.x + knob->getX() - 4, origin.y + knob->getY() - 12, knob->getWidth() + 8,
                                   12, juce::Justification::centred, true);
        g.restoreState();
    }

    if (! aiBaselineValid)
        return;

    // A small tick where the AI put each macro, so the user sees how far they moved from it.
    g.setColour (juce::Colour (0xff7fdbff));
    for (size_t i = 0; i < 8; ++i)
    {
        const auto bounds = macroKnobs[i]->getBounds().toFloat();
        const auto params = macroKnobs[i]->getRotaryParameters();
        // Maps the 0 to 1 baseline onto the knob's own arc. With JUCE's default arc of 1.2 pi to
        // 2.8 pi, 0.5 gives 2 pi, which points straight up.
        const float angle = params.startAngleRadians + aiBaseline[i] * (params.endAngleRadians - params.startAngleRadians);
        const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
        const auto centre = bounds.getCentre();
        const auto outer = centre.getPointOnCircumference (radius, angle);
        // The tick runs 4 pixels inward from the edge of the knob's circle, along the same angle.
        const auto inner = centre.getPointOnCircumference (radius - 4.0f, angle);
        g.drawLine ({ inner, outer }, 2.0f);
    }
}
} // namespace UI
