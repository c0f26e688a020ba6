/*
 * Draws and runs one effect card, which works on its own copy of the unit. A click or drag goes
 * from the control into that copy, then into the button or label that shows it, and last to a
 * callback, so a listener finds the card already up to date. updateFromDescriptor runs the other
 * way, from the owner into the controls, and notifies nobody. An expanded card keeps its specs,
 * drag flags, knobs and labels in parallel lists that share one index. Code that goes on after a
 * callback first asks a SafePointer whether the card still exists.
 */
#include "ui/mixer/FxButtonStyles.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/inspectors/TrackDeviceStripCards.h"
#include "ui/window/PaintedText.h"

#include <cmath>

namespace UI
{
namespace
{
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

const juce::Colour base{ FxColours::panelBackground };

void setUpLabel (juce::Label& label, const juce::Font& font, juce::uint32 textColour)
{
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour (textColour));
    label.setJustificationType (juce::Justification::centred);
    // Clicks fall through the labels to the card, so pressing a name or value also reaches
    // mouseDown and selects the unit.
    label.setInterceptsMouseClicks (false, false);
    label.setBorderSize ({ 0, 0, 0, 0 });
}
} // namespace

TrackDeviceStrip::InlineFxCard::InlineFxCard (const FXUnit& unit, bool isExpanded)
    : descriptor (unit), expanded (isExpanded)
{
    // A SafePointer turns null when the card is deleted, so a handler that runs afterwards returns
    // instead of using a dead card.
    const juce::Component::SafePointer<InlineFxCard> safeThis (this);

    routingButton.setTooltip (
        "Per-slot stereo routing: ST (Stereo), M (Mid-only center), or S (Side-only stereo difference).");
    routingButton.onClick = [safeThis]
    {
        if (safeThis == nullptr)
            return;

        // Steps 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 gives 0.
        const int routing = (safeThis->getRouting() + 1) % 3;
        // Must be stored before the restyle, because styleRoutingButton reads the routing back
        // from the descriptor through getRouting.
        safeThis->descriptor.parameters["routing"] = (float) routing;
        safeThis->styleRoutingButton();
        safeThis->repaint();

        if (safeThis->onRoutingChanged != nullptr)
            safeThis->onRoutingChanged (routing);
    };

    enableButton.setClickingTogglesState (true);
    enableButton.setToggleState (descriptor.enabled, juce::dontSendNotification);
    enableButton.setTooltip ("Toggle this FX module active (ON) or bypassed (BYP).");
    enableButton.onClick = [safeThis]
    {
        if (safeThis == nullptr)
            return;

        // The button has already flipped itself when onClick runs, as setClickingTogglesState is
        // on, so this reads the new state.
        safeThis->descriptor.enabled = safeThis->enableButton.getToggleState();
        safeThis->styleEnableButton();
        safeThis->repaint();

        if (safeThis->onEnabledChanged != nullptr)
            safeThis->onEnabledChanged (safeThis->descriptor.enabled);
    };

    removeButton.setColour (juce::TextButton::buttonColourId, colour (FxColours::transparent));
    removeButton.setColour (juce::TextButton::textColourOffId, colour (FxColours::secondaryText));
    removeButton.setTooltip ("Remove this FX module from the signal chain.");
    removeButton.onClick = [safeThis]
    {
        if (safeThis != nullptr && safeThis->onRemoveRequested != nullptr)
            safeThis->onRemoveRequested();
    };

    styleRoutingButton();
    styleEnableButton();
    addAndMakeVisible (routingButton);
    addAndMakeVisible (enableButton);
    addAndMakeVisible (removeButton);

    // A collapsed card leaves the spec, knob and label lists empty, so getNumKnobs gives 0 and
    // getKnob gives null for every index.
    if (expanded)
        buildKnobs();
}

TrackDeviceStrip::InlineFxCard::~InlineFxCard() = default;

juce::Colour TrackDeviceStrip::InlineFxCard::moduleColour() const { return getFxModuleColour (descriptor.type); }

// Looks for the exact name first. Only "delta" has a second key: with no "delta" but "delta_mode"
// at 1, the result is 1 and the fallback is not used.
float TrackDeviceStrip::InlineFxCard::getParameterValue (const juce::String& name, float fallback) const
{
    if (const auto it = descriptor.parameters.find (name); it != descriptor.parameters.end())
        return it->second;

    if (name == "delta")
        if (const auto it = descriptor.parameters.find ("delta_mode"); it != descriptor.parameters.end())
            return it->second;

    return fallback;
}

int TrackDeviceStrip::InlineFxCard::getRouting() const { return readFxRouting (descriptor); }

// Gives null for a negative or too large index. The card keeps ownership, so the pointer is good
// only as long as the card lives.
juce::Component* TrackDeviceStrip::InlineFxCard::getKnob (int index) const
{
    return juce::isPositiveAndBelow (index, (int) knobs.size()) ? knobs[(size_t) index].get() : nullptr;
}

juce::Label* TrackDeviceStrip::InlineFxCard::getValueLabel (int index) const
{
    return juce::isPositiveAndBelow (index, (int) valueLabels.size()) ? valueLabels[(size_t) index].get() : nullptr;
}

void TrackDeviceStrip::InlineFxCard::styleRoutingButton()
{
    styleFxRoutingButton (routingButton, getRouting(), 0.12f, juce::Colour (0x4c26c6da));
}

void TrackDeviceStrip::InlineFxCard::styleEnableButton() { styleFxEnableButton (enableButton, descriptor.enabled); }

// A choice button never toggles, so the button draws it with its off colours only. The lit look
// therefore has to be written into those, and this must run again whenever the value changes.
void TrackDeviceStrip::InlineFxCard::styleChoice (juce::TextButton& button, bool on) const
{
    const auto c = moduleColour();
    button.setColour (juce::TextButton::buttonColourId, on ? c.withAlpha ((juce::uint8) 97) : colour (FxColours::cardFill));
    button.setColour (juce::TextButton::textColourOffId, on ? c.brighter (0.28f) : colour (FxColours::brightText));
}

// Sets both looks at once and lets the button's toggle state pick between them, so a later value
// change needs no restyling, unlike styleChoice.
void TrackDeviceStrip::InlineFxCard::styleToggle (juce::TextButton& button) const
{
    const auto c = moduleColour();
    button.setColour (juce::TextButton::buttonColourId, colour (FxColours::cardFill));
    button.setColour (juce::TextButton::buttonOnColourId, c.withAlpha ((juce::uint8) 97));
    button.setColour (juce::TextButton::textColourOffId, colour (FxColours::secondaryText));
    button.setColour (juce::TextButton::textColourOnId, c.brighter (0.28f));
}

// Appends to the knob and label lists without clearing them, so it may run only once per card.
// Each spec adds one entry to every list, toggles and choices included, which is what keeps a
// single index valid for all of them.
void TrackDeviceStrip::InlineFxCard::buildKnobs()
{
    knobSpecs = buildFxKnobSpecs (descriptor.type);
    dragging.assign ((size_t) knobSpecs.size(), false);
    valueAtDragStart.assign ((size_t) knobSpecs.size(), 0.0f);
    const juce::Component::SafePointer<InlineFxCard> safeThis (this);
    const auto c = moduleColour();

    for (int i = 0; i < knobSpecs.size(); ++i)
    {
        const auto& spec = knobSpecs.getReference (i);
        const float v = getParameterValue (spec.parameterId, spec.defaultValue);
        // Writes the value back, so that a parameter the unit did not carry is present in the
        // descriptor with its default from here on.
        descriptor.parameters[spec.parameterId] = v;

        auto name = std::make_unique<juce::Label> (juce::String(), spec.label);
        setUpLabel (*name, juce::Font (9.0f, juce::Font::bold), FxColours::secondaryText);
        addAndMakeVisible (*name);
        nameLabels.push_back (std::move (name));

        auto value = std::make_unique<juce::Label> (juce::String(), formatFxKnobValue (v, spec));
        setUpLabel (*value, juce::Font (9.0f), FxColours::brightText);
        addAndMakeVisible (*value);
        valueLabels.push_back (std::move (value));

        const auto tooltip = spec.tooltip.isNotEmpty() ? spec.tooltip : spec.label + " parameter (double-click to reset).";

        if (spec.toggle || spec.choice)
        {
            auto button = std::make_unique<juce::TextButton> (formatFxKnobValue (v, spec));
            button->setTooltip (tooltip);

            // Toggle is tested first, so a spec with both flags becomes a toggle;
            // updateFromDescriptor and the tooltip-bearing button here follow the same order.
            if (spec.toggle)
            {
                button->setClickingTogglesState (true);
                button->setToggleState (v >= 0.5f, juce::dontSendNotification);
                styleToggle (*button);
                button->onClick = [safeThis, i]
                {
                    if (safeThis != nullptr)
                        safeThis->toggleClicked (i);
                };
            }
            else
            {
                styleChoice (*button, v > 0.5f);
                button->onClick = [safeThis, i]
                {
                    if (safeThis != nullptr)
                        safeThis->choiceClicked (i);
                };
            }

            // Adding a child does not hand over ownership; the knobs list does the owning, and its
            // order must match knobSpecs.
            addAndMakeVisible (*button);
            knobs.push_back (std::move (button));
            continue;
        }

        auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // The range has to come before the value, since a slider clamps what it is given: against
        // its initial 0 to 10, a value of 20 would end up as 10. The interval of 0 leaves the
        // movement continuous.
        slider->setRange (spec.minimum, spec.maximum, 0.0);
        slider->setDoubleClickReturnValue (true, spec.defaultValue);
        slider->setValue (v, juce::dontSendNotification);
        slider->setColour (juce::Slider::rotarySliderFillColourId, c);
        slider->setColour (juce::Slider::thumbColourId, colour (FxColours::brightText));
        slider->setTooltip (tooltip);
        // Taken before the unique_ptr is moved into the list. The handler that uses it belongs to
        // the slider itself, so it does not outlive the pointer.
        auto* raw = slider.get();
        slider->onDragStart = [safeThis, i, raw]
        {
            if (safeThis == nullptr)
                return;

            // The flag makes sliderChanged hold back the commit and updateFromDescriptor leave
            // this knob alone. The start value lets sliderDragEnded recognise a press that moved
            // nothing.
            safeThis->dragging[(size_t) i] = true;
            safeThis->valueAtDragStart[(size_t) i] = (float) raw->getValue();

            if (safeThis->onParameterGestureStarted != nullptr)
                safeThis->onParameterGestureStarted();
        };
        slider->onValueChange = [safeThis, i]
        {
            if (safeThis != nullptr)
                safeThis->sliderChanged (i);
        };
        slider->onDragEnd = [safeThis, i]
        {
            if (safeThis != nullptr)
                safeThis->sliderDragEnded (i);
        };
        addAndMakeVisible (*slider);
        knobs.push_back (std::move (slider));
    }
}

// Puts a value into the descriptor and its label but does not touch the control or call anyone.
// The index must be that of an existing knob; it is not checked.
void TrackDeviceStrip::InlineFxCard::store (int index, float value)
{
    const auto& spec = knobSpecs.getReference (index);
    descriptor.parameters[spec.parameterId] = value;
    valueLabels[(size_t) index]->setText (formatFxKnobValue (value, spec), juce::dontSendNotification);
}

void TrackDeviceStrip::InlineFxCard::sliderChanged (int index)
{
    const auto value = (float) static_cast<juce::Slider*> (knobs[(size_t) index].get())->getValue();
    // A copy, not a reference: the spec's string would vanish with the card if the first callback
    // deleted it, and the id is passed on to a second one.
    const auto id = knobSpecs.getReference (index).parameterId;
    store (index, value);
    const juce::Component::SafePointer<InlineFxCard> safeThis (this);

    if (onParameterChanging != nullptr)
        onParameterChanging (id, value);

    // The pointer is tested first, so the drag flag and the callback are not read from a deleted
    // card. During a drag the commit is left to sliderDragEnded; any other change is committed
    // straight away.
    if (safeThis != nullptr && !dragging[(size_t) index] && onParameterCommitted != nullptr)
        onParameterCommitted (id, value);
}

void TrackDeviceStrip::InlineFxCard::sliderDragEnded (int index)
{
    if (!dragging[(size_t) index])
        return;

    // Cleared before the callbacks, so an updateFromDescriptor made from inside the commit can set
    // this slider again.
    dragging[(size_t) index] = false;
    const auto value = (float) static_cast<juce::Slider*> (knobs[(size_t) index].get())->getValue();

    // A press that moved nothing (the first click of a double-click) is no edit.
    if (value == valueAtDragStart[(size_t) index])
        return;

    const auto id = knobSpecs.getReference (index).parameterId;
    // Stored again because an updateFromDescriptor during the drag replaces the descriptor but not
    // the held slider. The slider's value wins here.
    store (index, value);
    const juce::Component::SafePointer<InlineFxCard> safeThis (this);

    if (onParameterCommitted != nullptr)
        onParameterCommitted (id, value);

    // Comes after the commit, so the final value is reported while the gesture is still open.
    if (safeThis != nullptr && onGestureEnded != nullptr)
        onGestureEnded();
}

void TrackDeviceStrip::InlineFxCard::toggleClicked (int index)
{
    auto* button = static_cast<juce::TextButton*> (knobs[(size_t) index].get());
    const auto& spec = knobSpecs.getReference (index);
    const float value = button->getToggleState() ? 1.0f : 0.0f;
    const auto id = spec.parameterId;
    button->setButtonText (formatFxKnobValue (value, spec));
    store (index, value);
    reportClick (id, value);
}

void TrackDeviceStrip::InlineFxCard::choiceClicked (int index)
{
    auto* button = static_cast<juce::TextButton*> (knobs[(size_t) index].get());
    const auto& spec = knobSpecs.getReference (index);
    const int n = spec.choiceNames.size();
    // Fewer than three names means a plain 0 and 1 switch; otherwise there is one step per name.
    const int modulus = n < 3 ? 2 : n;
    const long k = std::lround (getParameterValue (spec.parameterId, spec.defaultValue));
    // The second modulus brings a negative stored value into range. With four names, 3 goes to 0,
    // and -3 goes to -2, then to 2.
    const float value = (float) (((k + 1) % modulus + modulus) % modulus);
    const auto id = spec.parameterId;
    button->setButtonText (formatFxKnobValue (value, spec));
    styleChoice (*button, value > 0.0f);
    store (index, value);
    reportClick (id, value);
}

// A click has no drag, so both reports come at once and no gesture callback is fired. The callers
// pass a local copy of the id, which stays valid even if the first callback deletes the card.
void TrackDeviceStrip::InlineFxCard::reportClick (const juce::String& id, float value)
{
    const juce::Component::SafePointer<InlineFxCard> safeThis (this);

    if (onParameterChanging != nullptr)
        onParameterChanging (id, value);

    if (safeThis != nullptr && onParameterCommitted != nullptr)
        onParameterCommitted (id, value);
}

// Replaces the whole copy but keeps the controls made at construction. They belong to the effect
// type of that time, so a unit of another type needs a new card.
void TrackDeviceStrip::InlineFxCard::updateFromDescriptor (const FXUnit& unit)
{
    descriptor = unit;
    // Silent, because a notification would run the click handler and report the owner's own change
    // back to it.
    enableButton.setToggleState (descriptor.enabled, juce::dontSendNotification);
    styleEnableButton();
    styleRoutingButton();

    if (expanded)
    {
        for (int i = 0; i < knobSpecs.size() && i < (int) knobs.size(); ++i)
        {
            const auto& spec = knobSpecs.getReference (i);
            const float v = getParameterValue (spec.parameterId, spec.defaultValue);
            // The new descriptor may lack parameters that buildKnobs had filled in, so the
            // defaults are put back for every knob.
            descriptor.parameters[spec.parameterId] = v;
            auto* label = valueLabels[(size_t) i].get();

            if (spec.toggle || spec.choice)
            {
                auto* button = static_cast<juce::TextButton*> (knobs[(size_t) i].get());

                if (spec.toggle)
                    button->setToggleState (v >= 0.5f, juce::dontSendNotification);
                else
                    styleChoice (*button, std::lround (v) > 0);

                button->setButtonText (formatFxKnobValue (v, spec));
                label->setText (formatFxKnobValue (v, spec), juce::dontSendNotification);
            }
            else if (!dragging[(size_t) i])
            {
                // Reached only when the knob is not being dragged, so an incoming value cannot
                // pull it away from the user's hand. The descriptor has taken the value either
                // way.
                static_cast<juce::Slider*> (knobs[(size_t) i].get())->setValue (v, juce::dontSendNotification);
                label->setText (formatFxKnobValue (v, spec), juce::dontSendNotification);
            }
        }
    }

    repaint();
}

void TrackDeviceStrip::InlineFxCard::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onSelected != nullptr)
        onSelected();
}

void TrackDeviceStrip::InlineFxCard::resized()
{
    const int W = getWidth(), H = getHeight();

    if (!expanded)
    {
        routingButton.setBounds (4, 7, 24, 15);
        removeButton.setBounds (W - 20, 7, 16, 15);
        enableButton.setBounds (8, H - 21, W - 16, 16);
        return;
    }

    removeButton.setBounds (W - 24, 6, 20, 15);
    enableButton.setBounds (W - 64, 6, 36, 15);
    routingButton.setBounds (W - 94, 6, 26, 15);

    const int n = (int) knobs.size();

    if (n == 0)
        return;

    // Splits the width into equal slots, and the height, less 23 above and 3 below, into name,
    // knob and value. With W 308, H 120 and three knobs, slots are 100 wide at x 5, 105 and 205; b
    // is 94, the name takes 12, the value 13 and the knob area gets 69. On a low card the knob
    // area gives way first: H 40 leaves 12, 2 and 0.
    const int cw = (W - 8) / n;
    const int b = juce::jmax (0, H - 26);
    const int nh = juce::jmin (b, 12);
    const int rest = b - nh;
    const int vh = juce::jmin (rest, 13);
    const int ka = rest - vh;

    for (int i = 0; i < n; ++i)
    {
        const int x = 5 + i * cw;
        const int f = juce::jmax (0, cw - 2);
        nameLabels[(size_t) i]->setBounds (x, 23, f, nh);
        valueLabels[(size_t) i]->setBounds (x, b + 23 - vh, f, vh);

        const auto& spec = knobSpecs.getReference (i);
        int m = 0, l = 0;

        if (spec.toggle || spec.choice)
        {
            // Buttons keep at least 30 by 18 even when the slot is smaller, and then reach beyond
            // it. A slot of 98 by 69 gives the largest size, 42 by 24.
            m = juce::jlimit (30, 42, f - 2);
            l = juce::jlimit (18, 24, ka - 4);
        }
        else
        {
            l = m = juce::jmin (32, ka, f);
        }

        // Centres the control in its slot. A 32 pixel knob in the 69 high area of the example sits
        // at y 12 + 23 + 18 = 53.
        knobs[(size_t) i]->setBounds (x + (f - m) / 2, nh + 23 + (ka - l) / 2, m, l);
    }
}

void TrackDeviceStrip::InlineFxCard::paint (juce::Graphics& g)
{
    const int W = getWidth();
    // The box is inset by one pixel on each side, so that the outline is not cut off at the edge;
    // a tiny card gives 0 rather than a negative size.
    const float w = (float) juce::jmax (0, W - 2), h = (float) juce::jmax (0, getHeight() - 2);
    const bool enabled = descriptor.enabled;
    auto c = moduleColour();

    g.setColour (enabled ? colour (FxColours::buttonBackground).interpolatedWith (c, expanded ? 0.14f : 0.08f)
                         : base.darker (0.22f));
    g.fillRoundedRectangle (1, 1, w, h, 5.0f);

    // Bypassed cards fade the module colour to about a third (82 of 255). It affects the top
    // stripe and the expanded outline drawn below; the collapsed outline switches to a neutral
    // colour instead.
    if (!enabled)
        c = c.withAlpha ((juce::uint8) 82);

    g.setColour (c);
    g.fillRoundedRectangle (2, 2, w - 2, 3, 1.5f);

    if (expanded)
        g.setColour (c);
    else
        g.setColour (enabled ? c.withAlpha ((juce::uint8) 115) : colour (FxColours::outline));

    g.drawRoundedRectangle (1, 1, w, h, 5.0f, expanded ? 1.5f : 1.0f);

    const auto shortName = getFxModuleShortName (descriptor.type);
    g.setFont (juce::Font (11.0f, juce::Font::bold));

    if (expanded)
    {
        g.setColour (colour (enabled ? FxColours::brightText : FxColours::dimText));
        UI::PaintedText::drawFitted (g, shortName, { 7, 6, 100, 15 }, juce::Justification::centredLeft, 1);
        return;
    }

    drawFxModuleIcon (g,
                      descriptor.type,
                      { 12.0f, 25.0f, (float) (W - 24), 18.0f },
                      enabled ? c.brighter (0.25f) : colour (FxColours::dimText));
    g.setColour (colour (enabled ? FxColours::brightText : FxColours::dimText));
    UI::PaintedText::drawFitted (g, shortName, { 4, 46, W - 8, 18 }, juce::Justification::centred, 1);
}
} // namespace UI
