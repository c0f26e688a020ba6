/*
 * Builds the box, label and slider hidden, then lets the panel show one of two layouts. placeBox
 * and placeSlider each set the bounds first, size the children from them, and switch visibility,
 * so a later call fully undoes the earlier one.
 */
#include "ui/prompt/OptionControls.h"

#include "ui/Palette.h"
#include "util/ThreadChecks.h"

OptionControls::OptionControls (const juce::String& labelText,
                                const juce::String& suffix,
                                double low,
                                double high,
                                double step,
                                double value)
{
    // Only the controls take the pointer; between them it goes to the panel.
    setInterceptsMouseClicks (false, true);

    label.setText (labelText, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));

    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    // The range comes before the value because setValue clamps to the range in force; a slider
    // still on its default range could cut the starting value.
    slider.setRange (low, high, step);
    slider.setTextValueSuffix (suffix);
    slider.setValue (value, juce::dontSendNotification);

    addChildComponent (box);
    addChildComponent (label);
    addChildComponent (slider);
}

void OptionControls::placeBox (juce::Rectangle<int> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setBounds (area);
    box.setBounds (getLocalBounds());
    box.setVisible (true);
    label.setVisible (false);
    slider.setVisible (false);
    setVisible (true);
}

void OptionControls::placeSlider (juce::Rectangle<int> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setBounds (area);
    // The label takes at most 62 pixels: in a row 200 wide the slider gets 138, in one 50 wide it
    // gets none.
    const int labelWidth = juce::jmin (getWidth(), 62);
    label.setBounds (0, 0, labelWidth, getHeight());
    slider.setBounds (labelWidth, 0, getWidth() - labelWidth, getHeight());
    box.setVisible (false);
    label.setVisible (true);
    slider.setVisible (true);
    setVisible (true);
}
