#include "ui/inspectors/OrvaneSynthInspector.h"

#include "ui/Palette.h"

#include <cmath>
#include <utility>

namespace UI
{
namespace
{
struct BasicRange
{
    const char* key;
    const char* label;
    double low, high, fallback, skewCentre;
};

// Attack, decay, sustain, release, cutoff, LFO rate, LFO depth.
const BasicRange basicRanges[7] = {
    { "defaultSynthAttack", "ATK", 0.001, 2.0, 0.001, 0.2 },   { "defaultSynthDecay", "DEC", 0.005, 4.0, 0.15, 0.4 },
    { "defaultSynthSustain", "SUS", 0.0, 1.0, 0.8, 0.5 },      { "defaultSynthRelease", "REL", 0.01, 5.0, 0.2, 0.5 },
    { "defaultSynthCutoff", "CUT", 50.0, 20000.0, 16000.0, 1000.0 }, { "defaultSynthLfoRate", "LFO", 0.0, 20.0, 5.0, 4.0 },
    { "defaultSynthLfoDepth", "DEPTH", 0.0, 1.0, 0.0, 0.5 },
};

float clampOr (float value, const BasicRange& range)
{
    return (float) (std::isfinite (value) ? juce::jlimit (range.low, range.high, (double) value) : range.fallback);
}
} // namespace

OrvaneSynthInspector::OrvaneSynthInspector()
{
    setWantsKeyboardFocus (false);

    const char* waveforms[] = { "Sine", "Triangle", "Saw", "Square" };

    for (int i = 0; i < 4; ++i)
        waveformChoice.addItem (waveforms[i], i + 1);

    waveformChoice.setTooltip ("Waveform of the track's default voice.");
    waveformChoice.onChange = [this]
    {
        if (!updating && onWaveformChanged != nullptr)
            onWaveformChanged (trackIndex, waveformChoice.getSelectedId());
    };
    addChildComponent (waveformChoice);

    popOutButton.setTooltip ("Show the synth inspector in a window of its own, or dock it back.");
    popOutButton.onClick = [this]
    {
        if (onPopOutToggled != nullptr)
            onPopOutToggled (!poppedOut);
    };
    addAndMakeVisible (popOutButton);

    for (int i = 0; i < 7; ++i)
    {
        const auto& range = basicRanges[i];
        auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        knob->setRange (range.low, range.high, 0.0);
        knob->setSkewFactorFromMidPoint (range.skewCentre);
        knob->setDoubleClickReturnValue (true, range.fallback);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 56, 14);
        knob->setName (range.label);
        knob->setNumDecimalPlacesToDisplay (range.high > 100.0 ? 0 : 3);
        knob->setTooltip (juce::String (range.label) + " of the default voice (double-click to reset).");
        knob->onDragStart = [this, i] { knobDragging[(size_t) i] = true; };
        knob->onValueChange = [this, i] { basicKnobMoved (i); };
        knob->onDragEnd = [this, i] { basicKnobReleased (i); };
        addChildComponent (*knob);
        basicKnobs[(size_t) i] = std::move (knob);
    }
}

const std::array<const char*, 7>& OrvaneSynthInspector::getBasicParameterKeys()
{
    static const std::array<const char*, 7> keys = { basicRanges[0].key, basicRanges[1].key, basicRanges[2].key,
                                                     basicRanges[3].key, basicRanges[4].key, basicRanges[5].key,
                                                     basicRanges[6].key };
    return keys;
}

void OrvaneSynthInspector::showBasicSynth (int track, const juce::String& name, int waveform, float attack, float decay,
                                           float sustain, float release, float cutoff, float lfoRate, float lfoDepth)
{
    const juce::ScopedValueSetter<bool> quiet (updating, true);
    trackIndex = track;
    trackName = name;
    basicLayout = true;
    waveformChoice.setSelectedId (juce::jlimit (1, 4, waveform), juce::dontSendNotification);
    const float values[7] = { attack, decay, sustain, release, cutoff, lfoRate, lfoDepth };

    for (size_t i = 0; i < 7; ++i)
        if (!knobDragging[i])
            basicKnobs[i]->setValue (clampOr (values[i], basicRanges[i]), juce::dontSendNotification);

    waveformChoice.setVisible (true);

    for (auto& knob : basicKnobs)
        knob->setVisible (true);

    resized();
    repaint();
}

void OrvaneSynthInspector::setLayoutForms (bool basic, bool tall)
{
    basicLayout = basic;
    tallLayout = tall;

    if (!basic)
    {
        waveformChoice.setVisible (false);

        for (auto& knob : basicKnobs)
            knob->setVisible (false);
    }
}

void OrvaneSynthInspector::basicKnobMoved (int index)
{
    if (updating)
        return;

    const juce::String key (basicRanges[index].key);
    const auto value = (float) basicKnobs[(size_t) index]->getValue();
    const juce::Component::SafePointer<OrvaneSynthInspector> safeThis (this);

    if (onDefaultParamChanging != nullptr)
        onDefaultParamChanging (trackIndex, key, value);

    if (safeThis != nullptr && !knobDragging[(size_t) index] && onDefaultParamChanged != nullptr)
        onDefaultParamChanged (trackIndex, key, value);
}

void OrvaneSynthInspector::basicKnobReleased (int index)
{
    if (!std::exchange (knobDragging[(size_t) index], false) || updating)
        return;

    if (onDefaultParamChanged != nullptr)
        onDefaultParamChanged (trackIndex, basicRanges[index].key, (float) basicKnobs[(size_t) index]->getValue());
}

void OrvaneSynthInspector::resized()
{
    constexpr int choiceWidth = 110, knobWidth = 64, valueWidth = 56;
    auto area = getLocalBounds().reduced (8, 4);
    auto title = area.removeFromTop (24);
    popOutButton.setBounds (title.removeFromRight (70).reduced (0, 2));
    auto row = area.removeFromTop (juce::jmin (area.getHeight(), 76));

    // A narrow dock moves the waveform choice up beside the title, so the knobs keep room for
    // their whole values.
    waveformInTitleRow = row.getWidth() - choiceWidth - 8 < 7 * valueWidth;

    if (waveformInTitleRow)
    {
        waveformChoice.setBounds (title.removeFromRight (juce::jmin (choiceWidth, title.getWidth() / 2)).reduced (4, 1));
    }
    else
    {
        waveformChoice.setBounds (row.removeFromLeft (choiceWidth).withSizeKeepingCentre (choiceWidth, 24));
        row.removeFromLeft (8);
    }

    const int w = juce::jmin (knobWidth, row.getWidth() / 7);

    for (auto& knob : basicKnobs)
    {
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, true, juce::jmin (valueWidth, w), 14);
        knob->setBounds (row.removeFromLeft (w).withTrimmedTop (12));
    }
}

void OrvaneSynthInspector::setTrack (int index, const juce::String& name)
{
    trackIndex = index;
    trackName = name;
    repaint();
}

void OrvaneSynthInspector::setPreviewIndicator (bool on)
{
    if (previewIndicator != on)
    {
        previewIndicator = on;
        repaint();
    }
}

void OrvaneSynthInspector::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRect (getLocalBounds());
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    auto titleArea = getLocalBounds().reduced (8, 4).removeFromTop (20);

    if (waveformInTitleRow && waveformChoice.isVisible())
        titleArea.setRight (waveformChoice.getX() - 4);

    g.drawText ("Synth Inspector" + (trackName.isNotEmpty() ? " - " + trackName : juce::String()),
                titleArea,
                juce::Justification::centredLeft,
                true);

    if (!waveformChoice.isVisible())
        return;

    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (juce::Font (9.5f, juce::Font::bold));

    for (const auto& knob : basicKnobs)
        g.drawText (knob->getName(), knob->getX(), knob->getY() - 12, knob->getWidth(), 12, juce::Justification::centred);
}
} // namespace UI
