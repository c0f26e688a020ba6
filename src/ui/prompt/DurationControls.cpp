#include "ui/prompt/DurationControls.h"

#include "ui/Palette.h"
#include "ui/prompt/ComboBoxWidth.h"
#include "util/ThreadChecks.h"

DurationControls::DurationControls (int bars)
{
    // Only the controls take the pointer; between them it goes to the panel.
    setInterceptsMouseClicks (false, true);

    box.addItem ("Duration: Auto", 1000);
    box.addSeparator();

    for (const int minutes : { 1, 2, 3, 4 })
        box.addItem ("Duration: " + juce::String (minutes) + " min", 1000 + 60 * minutes);

    box.addSeparator();

    for (const int count : { 8, 16, 32, 64 })
        box.addItem ("Duration: " + juce::String (count) + " bars", count);

    box.setSelectedId (1000, juce::dontSendNotification);
    box.setTooltip ("Generation length: Auto (honors prompt duration), musical minutes, or explicit bar count "
                    "(persisted per thread)");
    box.onChange = [this]
    {
        if (onPresetPicked != nullptr)
            onPresetPicked (box.getSelectedId());
    };

    label.setText ("Duration", juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));

    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    slider.setRange (4.0, 256.0, 4.0);
    slider.setTextValueSuffix (" bars");
    slider.setValue (bars, juce::dontSendNotification);
    slider.onValueChange = [this]
    {
        if (onBarsPicked != nullptr)
            onBarsPicked ((int) slider.getValue());
    };

    addChildComponent (box);
    addChildComponent (label);
    addChildComponent (slider);
}

void DurationControls::placeBox (juce::Rectangle<int> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setBounds (area);
    box.setBounds (getLocalBounds());
    box.setVisible (true);
    label.setVisible (false);
    slider.setVisible (false);
    setVisible (true);
}

void DurationControls::placeSlider (juce::Rectangle<int> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setBounds (area);
    const int labelWidth = juce::jmin (getWidth(), 62);
    label.setBounds (0, 0, labelWidth, getHeight());
    slider.setBounds (labelWidth, 0, getWidth() - labelWidth, getHeight());
    box.setVisible (false);
    label.setVisible (true);
    slider.setVisible (true);
    setVisible (true);
}

int DurationControls::getBoxWidth() { return comboBoxTextWidth (box, 114, 156); }

void DurationControls::showPreset (int presetId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (box.indexOfItemId (presetId) >= 0)
        box.setSelectedId (presetId, juce::dontSendNotification);
}

void DurationControls::showBars (int bars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    slider.setValue (bars, juce::dontSendNotification);
}

void DurationControls::setPickingEnabled (bool enabled)
{
    box.setEnabled (enabled);
    slider.setEnabled (enabled);
}
