#include "ui/mastering/MasteringSuitePanel.h"

#include "ui/Palette.h"

void MasteringSuitePanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("Mastering Suite", 12, 10, getWidth() - 24, 22, juce::Justification::centredLeft);
}
