#include "ui/mastering/SpectrumComponent.h"

#include "ui/Palette.h"

void SpectrumComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::windowBackground));
    g.setColour (Palette::colour (Palette::frameOutline));

    // Octave lines from 31.5 Hz to 16 kHz on a log axis.
    for (int octave = 0; octave < 10; ++octave)
        g.drawVerticalLine ((int) (getWidth() * (octave + 0.5f) / 10.0f), 0.0f, (float) getHeight());

    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (12.0f);
    g.drawText ("Tonal Balance",
                getLocalBounds().reduced (8).removeFromTop (18),
                juce::Justification::centredLeft);
}
