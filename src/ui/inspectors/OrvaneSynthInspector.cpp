#include "ui/inspectors/OrvaneSynthInspector.h"

#include "ui/Palette.h"

namespace UI
{
OrvaneSynthInspector::OrvaneSynthInspector() { setWantsKeyboardFocus (false); }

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
    g.drawText ("Synth Inspector" + (trackName.isNotEmpty() ? " - " + trackName : juce::String()),
                getLocalBounds().reduced (8, 4).removeFromTop (20),
                juce::Justification::centredLeft,
                true);
}
} // namespace UI
