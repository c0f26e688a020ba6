#include "ui/arrangement/TakeLanePanel.h"

#include "ui/Palette.h"

void TakeLanePanel::setLanes (const juce::StringArray& trackNames)
{
    laneNames = trackNames;
    repaint();
}

void TakeLanePanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("Take Lanes", 10, 6, getWidth() - 20, 20, juce::Justification::centredLeft);

    g.setFont (12.0f);

    for (int i = 0; i < laneNames.size(); ++i)
    {
        const int y = 32 + i * 37;
        g.setColour (Palette::colour (Palette::trackBackground));
        g.fillRect (8, y, getWidth() - 16, 33);
        g.setColour (Palette::colour (Palette::secondaryText));
        g.drawText (laneNames[i], 16, y, getWidth() - 32, 33, juce::Justification::centredLeft, true);
    }

    if (laneNames.isEmpty())
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        g.drawText ("No takes yet - generate with more than one take to comp them here",
                    getLocalBounds().withTrimmedTop (28),
                    juce::Justification::centred);
    }
}
