/*
 * Edits one effect unit's parameters on a private copy, so the host learns of changes only through
 * the Listener calls. showModule fills the copy and builds a name label, a value label and a
 * control for each spec; those vectors, the specs and the drag state share one index, which the
 * control callbacks capture. An edit goes from its callback through store, which updates the copy,
 * the text and the graph, and then out to the listeners as a live value, a commit or both. A
 * listener may delete the panel while it is being called, so SafePointers guard the callbacks and
 * the second notification.
 */
#include "ui/mixer/FXParameterPanel.h"

#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

// Labels let clicks through to what lies beneath them. The zero border leaves the whole height to
// the text, which matters in the grid, where a label is only 14 or 16 pixels high.
void setUpLabel (juce::Label& label, const juce::Font& font, juce::uint32 textColour, juce::Justification just)
{
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour (textColour));
    label.setJustificationType (just);
    label.setInterceptsMouseClicks (false, false);
    label.setBorderSize ({ 0, 0, 0, 0 });
}
} // namespace

FXParameterPanel::FXParameterPanel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setUpLabel (titleLabel,
                juce::Font (13.5f, juce::Font::bold),
                FxColours::brightText,
                juce::Justification::centredLeft);
    setUpLabel (statusLabel, juce::Font (11.5f), FxColours::secondaryText, juce::Justification::centredRight);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (statusLabel);
    clearModule();
}

FXParameterPanel::~FXParameterPanel() = default;

// Depends on both shown and unit.type. The controls take this colour when they are built, so a
// change of type needs rebuildEditors and not just a repaint.
juce::Colour FXParameterPanel::accentColour() const
{
    return shown ? getFxModuleColour (unit.type) : colour (FxColours::accent);
}

// Also gives the constructor its starting state. With specs empty and graphArea zero, a later
// resized lays out only the two header labels and paint draws no graph.
void FXParameterPanel::clearModule()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    shown = false;
    unit = FXUnit();
    titleLabel.setText ("Select an effect module above to edit parameters", juce::dontSendNotification);
    statusLabel.setText ({}, juce::dontSendNotification);
    controls.clear();
    nameLabels.clear();
    valueLabels.clear();
    specs.clear();
    dragging.clear();
    valueAtDragStart.clear();
    graphArea = {};
    graph.clear();
    repaint();
}

void FXParameterPanel::showModule (const FXUnit& newUnit)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    unit = newUnit;
    // Must be set before the calls below: without it setModuleActive returns at once, accentColour
    // gives the neutral accent and resized skips the grid.
    shown = true;
    titleLabel.setText (unit.displayName + " (" + getFxModuleShortName (unit.type) + ") Inspector",
                        juce::dontSendNotification);
    setModuleActive (unit.enabled);
    rebuildEditors();
    repaint();
}

// Changes the panel's copy and the header only. No listener is told, and the graph stays as it is
// because its build is not given the enabled flag.
void FXParameterPanel::setModuleActive (bool active)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!shown)
        return;

    unit.enabled = active;
    statusLabel.setText (active ? "Active | Real-time atomic DSP" : "Bypassed", juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour (active ? FxColours::enabledGreen : FxColours::dimText));
    repaint();
}

// Reads the panel's own copy, so an edit shows here as soon as store has run, before any listener
// hears of it.
float FXParameterPanel::getCurrentValue (const juce::String& parameterId, float fallback) const
{
    if (const auto it = unit.parameters.find (parameterId); it != unit.parameters.end())
        return it->second;

    // An entry named "delta" wins; "delta_mode" is consulted only when there is none. With
    // delta_mode at 1 and no delta, asking for "delta" gives 1 whatever the fallback is.
    if (parameterId == "delta")
        if (const auto it = unit.parameters.find ("delta_mode"); it != unit.parameters.end())
            return it->second;

    return fallback;
}

// Any index outside the grid, -1 included, gives nullptr. The panel keeps ownership, and the
// pointer dies with the next showModule or clearModule.
juce::Component* FXParameterPanel::getControl (int index) const
{
    return juce::isPositiveAndBelow (index, (int) controls.size()) ? controls[(size_t) index].get() : nullptr;
}

juce::Label* FXParameterPanel::getValueLabel (int index) const
{
    return juce::isPositiveAndBelow (index, (int) valueLabels.size()) ? valueLabels[(size_t) index].get() : nullptr;
}

// Sets only the "off" text and button colours, because a choice button never changes its toggle
// state; "on" here means any choice but the first.
void FXParameterPanel::styleChoice (juce::TextButton& button, bool on) const
{
    const auto accent = accentColour();
    button.setColour (juce::TextButton::buttonColourId, on ? accent.withAlpha (0.35f) : colour (FxColours::buttonBackground));
    button.setColour (juce::TextButton::textColourOffId, on ? FxColours::brighterAccent (accent) : colour (FxColours::brightText));
}

// Replaces the whole grid from unit.type, so unit and shown must already be set. Everything
// indexed by parameter is rebuilt together; resizing one vector alone would break the indices held
// by the callbacks.
void FXParameterPanel::rebuildEditors()
{
    controls.clear();
    nameLabels.clear();
    valueLabels.clear();
    specs = getFxParameterSpecs (unit.type);
    // Fresh flags also forget a drag that was under way on the previous controls.
    dragging.assign (specs.size(), false);
    valueAtDragStart.assign (specs.size(), 0.0f);

    const auto accent = accentColour();
    const juce::Component::SafePointer<FXParameterPanel> safeThis (this);

    for (size_t i = 0; i < specs.size(); ++i)
    {
        const auto& spec = specs[i];
        const int index = (int) i;
        const float current = getCurrentValue (spec.parameterId, spec.defaultValue);
        // Writes the resolved value back, so the copy holds an entry for each spec even where the
        // default was used. A "delta" that came from "delta_mode" has its own entry from here on.
        unit.parameters[spec.parameterId] = current;

        auto name = std::make_unique<juce::Label> (juce::String(), spec.label);
        setUpLabel (*name, juce::Font (11.0f, juce::Font::bold), FxColours::secondaryText, juce::Justification::centred);
        addAndMakeVisible (*name);
        nameLabels.push_back (std::move (name));

        auto value = std::make_unique<juce::Label> (juce::String(), formatFxParameterValue (current, spec));
        setUpLabel (*value, juce::Font (10.5f), FxColours::brightText, juce::Justification::centred);
        addAndMakeVisible (*value);
        valueLabels.push_back (std::move (value));

        const auto tooltip = spec.helpText.isNotEmpty() ? spec.helpText
                                                        : spec.label + " parameter (double-click to reset).";

        if (spec.kind == FxParameterSpec::toggle || spec.kind == FxParameterSpec::choice)
        {
            auto button = std::make_unique<juce::TextButton> (formatFxParameterValue (current, spec));
            button->setTooltip (tooltip);

            if (spec.kind == FxParameterSpec::toggle)
            {
                // JUCE flips the state before it calls onClick, so toggleClicked reads the new
                // value and need not invert anything.
                button->setClickingTogglesState (true);
                button->setToggleState (current >= 0.5f, juce::dontSendNotification);
                button->setColour (juce::TextButton::buttonColourId, colour (FxColours::buttonBackground));
                button->setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (0.35f));
                button->setColour (juce::TextButton::textColourOffId, colour (FxColours::secondaryText));
                button->setColour (juce::TextButton::textColourOnId, FxColours::brighterAccent (accent));
                button->onClick = [safeThis, index]
                {
                    if (safeThis != nullptr)
                        safeThis->toggleClicked (index);
                };
            }
            else
            {
                styleChoice (*button, current > 0.5f);
                button->onClick = [safeThis, index]
                {
                    if (safeThis != nullptr)
                        safeThis->choiceClicked (index);
                };
            }

            addAndMakeVisible (*button);
            controls.push_back (std::move (button));
            continue;
        }

        auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // The range goes first because setValue clamps to the range in force: against a slider's
        // initial 0 to 10, a value of 440 would end up as 10. The interval of 0 means no snapping.
        slider->setRange (spec.minimum, spec.maximum, 0.0);
        slider->setDoubleClickReturnValue (true, spec.defaultValue);
        slider->setValue (current, juce::dontSendNotification);
        slider->setColour (juce::Slider::rotarySliderFillColourId, accent);
        slider->setColour (juce::Slider::thumbColourId, colour (FxColours::brightText));
        slider->setTooltip (tooltip);
        slider->onDragStart = [safeThis, index]
        {
            if (safeThis == nullptr)
                return;

            // Raised before the listeners are told, so the value changes that follow are reported
            // as live only, until knobDragEnded sends the commit.
            safeThis->dragging[(size_t) index] = true;
            // Kept as the same float conversion that knobDragEnded makes, so a knob that has not
            // moved compares exactly equal.
            safeThis->valueAtDragStart[(size_t) index] =
                (float) static_cast<juce::Slider*> (safeThis->controls[(size_t) index].get())->getValue();
            safeThis->listeners.call ([] (Listener& l) { l.parameterGestureStarted(); });
        };
        slider->onValueChange = [safeThis, index]
        {
            if (safeThis != nullptr)
                safeThis->knobChanged (index);
        };
        slider->onDragEnd = [safeThis, index]
        {
            if (safeThis != nullptr)
                safeThis->knobDragEnded (index);
        };
        addAndMakeVisible (*slider);
        controls.push_back (std::move (slider));
    }

    // The new controls have no bounds until this runs; it needs all the vectors filled, and it
    // builds the graph too.
    resized();
}

// Brings the copy, the value text and the graph into line with an edit. The edit handlers call it
// before they notify, so a listener that reads the panel back finds the new value.
void FXParameterPanel::store (int index, float value)
{
    const auto& spec = specs[(size_t) index];
    unit.parameters[spec.parameterId] = value;
    valueLabels[(size_t) index]->setText (formatFxParameterValue (value, spec), juce::dontSendNotification);
    rebuildGraph();
    repaint();
}

// Reports a live value, and outside a drag commits it at once. Dragging from 0.5 to 0.7 thus gives
// a gesture start, live values and a single commit of 0.7 from knobDragEnded.
void FXParameterPanel::knobChanged (int index)
{
    auto* slider = dynamic_cast<juce::Slider*> (controls[(size_t) index].get());

    if (slider == nullptr)
        return;

    const auto value = (float) slider->getValue();
    // Copies, because a listener may show another module or delete the panel, which would leave
    // references into unit or specs dangling.
    const auto unitId = unit.id;
    const auto parameterId = specs[(size_t) index].parameterId;
    store (index, value);

    const juce::Component::SafePointer<FXParameterPanel> safeThis (this);
    listeners.call ([&] (Listener& l) { l.parameterChanging (unitId, parameterId, value); });

    // A listener may have deleted the panel; a drag commits only when it ends.
    if (safeThis == nullptr || dragging[(size_t) index])
        return;

    listeners.call ([&] (Listener& l) { l.parameterCommitted (unitId, parameterId, value); });
}

void FXParameterPanel::knobDragEnded (int index)
{
    if (!dragging[(size_t) index])
        return;

    // Lowered before the early returns below, so a press without an edit does not leave later
    // changes waiting for a commit.
    dragging[(size_t) index] = false;
    auto* slider = dynamic_cast<juce::Slider*> (controls[(size_t) index].get());

    if (slider == nullptr)
        return;

    // A press that moved nothing (the first click of a double-click) is no edit.
    const auto value = (float) slider->getValue();

    // Exact comparison is intended: both sides come from the same slider through the same
    // conversion, with no arithmetic in between.
    if (value == valueAtDragStart[(size_t) index])
        return;

    const auto unitId = unit.id;
    const auto parameterId = specs[(size_t) index].parameterId;
    store (index, value);
    listeners.call ([&] (Listener& l) { l.parameterCommitted (unitId, parameterId, value); });
}

void FXParameterPanel::toggleClicked (int index)
{
    auto* button = dynamic_cast<juce::TextButton*> (controls[(size_t) index].get());
    const auto& spec = specs[(size_t) index];
    const float value = button->getToggleState() ? 1.0f : 0.0f;
    const auto unitId = unit.id;
    const auto parameterId = spec.parameterId;
    button->setButtonText (formatFxParameterValue (value, spec));
    store (index, value);
    reportClick (unitId, parameterId, value);
}

// Steps to the next choice and wraps to 0 after the last. The current value comes from the copy
// and not from the button, whose text is only a display.
void FXParameterPanel::choiceClicked (int index)
{
    auto* button = dynamic_cast<juce::TextButton*> (controls[(size_t) index].get());
    const auto& spec = specs[(size_t) index];
    const int n = spec.choiceNames.size();
    const long current = std::lround (getCurrentValue (spec.parameterId, spec.defaultValue));
    // Fewer than three names means a two-state choice, which also keeps the modulus from being
    // zero when the list is empty.
    const int modulus = n < 3 ? 2 : n;
    // The second modulus makes the result non-negative, as % keeps the sign in C++. With three
    // choices, 2 gives 3 % 3 = 0, and a stray -3 gives (-2 + 3) % 3 = 1.
    const float next = (float) (((current + 1) % modulus + modulus) % modulus);
    const auto unitId = unit.id;
    const auto parameterId = spec.parameterId;
    button->setButtonText (formatFxParameterValue (next, spec));
    styleChoice (*button, next > 0.0f);
    store (index, next);
    reportClick (unitId, parameterId, next);
}

void FXParameterPanel::reportClick (const juce::String& unitId, const juce::String& parameterId, float value)
{
    // The listener list is a member, so after the first call even reaching it needs proof that the
    // panel still exists.
    const juce::Component::SafePointer<FXParameterPanel> safeThis (this);
    listeners.call ([&] (Listener& l) { l.parameterChanging (unitId, parameterId, value); });

    if (safeThis != nullptr)
        listeners.call ([&] (Listener& l) { l.parameterCommitted (unitId, parameterId, value); });
}

// Builds the curve from the values now in the copy. An empty area, as before the first layout,
// clears the graph instead.
void FXParameterPanel::rebuildGraph()
{
    if (!shown || graphArea.isEmpty())
    {
        graph.clear();
        return;
    }

    graph.build (unit.type,
                 unit.displayName,
                 [this] (const juce::String& id, float fallback) { return getCurrentValue (id, fallback); },
                 graphArea);
}

void FXParameterPanel::drawModuleGraph (juce::Graphics& g, juce::Rectangle<float> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A graph already built for this area is drawn as it stands, so a changed value does not show
    // until rebuildGraph has run; store sees to that.
    if (area != graph.getArea())
        graph.build (shown ? unit.type : juce::String(),
                     unit.displayName,
                     [this] (const juce::String& id, float fallback) { return getCurrentValue (id, fallback); },
                     area);

    graph.draw (g);
}

// Header on top, graph on the left, parameter grid on the right. Sizes are clamped at zero, so it
// can run before the panel has been given any bounds.
void FXParameterPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int avail = juce::jmax (w - 20, 0);
    const int rowH = juce::jmin (juce::jmax (h - 12, 0), 22);
    const int titleW = avail * 60 / 100;
    titleLabel.setBounds (10, 6, titleW, rowH);
    statusLabel.setBounds (10 + titleW, 6, avail - titleW, rowH);

    if (!shown || specs.empty())
    {
        graphArea = {};
        graph.clear();
        return;
    }

    const int rest = juce::jmax (h - 12, 0) - rowH;
    const int gap = juce::jmin (rest, 6);
    const int top = 6 + rowH + gap;
    const int bodyH = rest - gap;
    // About a third of the width within 140 to 235 pixels, but never more than there is: a panel
    // 400 wide has avail 380, 32% of that is 121, and the graph gets 140.
    const int graphW = juce::jmin (avail, juce::jlimit (140, 235, avail * 32 / 100));
    graphArea = juce::Rectangle<int> (10, top, graphW, bodyH).toFloat();

    const int gapX = juce::jmin (avail - graphW, 10);
    const int areaW = avail - graphW - gapX;
    const int gridLeft = graphW + gapX + 12;
    const int n = (int) specs.size();
    // Up to three controls stay in one row and six or more take two; four or five wrap when a cell
    // would be under 58 pixels. With areaW 230, four controls get 57 each and so wrap.
    const int rows = (n > 5 || (n > 3 && areaW / n < 58)) ? 2 : 1;
    // Rounds up, so the first row takes the odd one: seven controls split into four and three.
    const int perRow = (n + rows - 1) / rows;
    const int rowStep = juce::jmax (bodyH / rows, 54);
    const int labelH = rows == 2 ? 14 : 16;

    for (int i = 0; i < n; ++i)
    {
        const int row = i / perRow, column = i % perRow;
        // The second row divides the width by its own count, so a shorter row gets wider cells and
        // still fills the grid.
        const int inRow = (rows == 2 && row == 1) ? n - perRow : perRow;
        // The floors of 52 here and 54 for rowStep take precedence over fitting the grid into a
        // small panel.
        const int cellW = juce::jmax (areaW / juce::jmax (inRow, 1), 52);
        auto cell = juce::Rectangle<int> (gridLeft + column * cellW, top + row * rowStep + 2, cellW - 4, rowStep - 4);

        // The labels are cut from the top and bottom of the cell first; the control is then
        // centred in what is left, so this order matters.
        nameLabels[(size_t) i]->setBounds (cell.removeFromTop (juce::jmin (labelH, cell.getHeight())));
        valueLabels[(size_t) i]->setBounds (cell.removeFromBottom (juce::jmin (labelH, cell.getHeight())));

        const int ctlW = cellW - 4, ctlH = cell.getHeight();
        const auto kind = specs[(size_t) i].kind;

        if (kind == FxParameterSpec::knob)
        {
            const int side = juce::jlimit (28, rows == 2 ? 46 : 64, juce::jmin (ctlW, ctlH));
            controls[(size_t) i]->setBounds (juce::Rectangle<int> (side, side).withCentre (cell.getCentre()));
        }
        else
        {
            const int bw = juce::jlimit (36, 62, ctlW - 4), bh = juce::jlimit (20, 28, ctlH - 2);
            controls[(size_t) i]->setBounds (juce::Rectangle<int> (bw, bh).withCentre (cell.getCentre()));
        }
    }

    rebuildGraph();
}

void FXParameterPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (colour (FxColours::panelBackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (colour (FxColours::outline));
    // The half-pixel inset centres the one-pixel stroke on whole pixels and keeps it inside the
    // bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1, 0.0f), juce::jmax (h - 1, 0.0f), 6.0f, 1.0f);

    if (shown && graphArea.getWidth() > 0 && graphArea.getHeight() > 0)
        drawModuleGraph (g, graphArea);
}
