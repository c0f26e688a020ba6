#include "ui/prompt/ControlsPanel.h"

#include "ui/Palette.h"

ControlsPanel::ControlsPanel()
{
    armedLabel.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    addAndMakeVisible (armedLabel);
    setNextOverridesState (false, false);
}

void ControlsPanel::setNextOverridesState (bool generateArmed, bool regenerateArmed)
{
    const juce::String text = generateArmed && regenerateArmed ? "Next overrides armed: Generate + Regenerate"
                              : generateArmed                  ? "Next overrides armed: Generate"
                              : regenerateArmed                ? "Next overrides armed: Regenerate"
                                                               : "Next overrides: (none)";
    armedLabel.setText (text, juce::dontSendNotification);
}

void ControlsPanel::resized() { armedLabel.setBounds (getLocalBounds().reduced (10).removeFromBottom (22)); }

void ControlsPanel::paint (juce::Graphics& g) { g.fillAll (Palette::colour (Palette::panelBackground)); }
