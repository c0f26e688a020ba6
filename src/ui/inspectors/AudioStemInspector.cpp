#include "ui/inspectors/AudioStemInspector.h"

#include "ui/Palette.h"

namespace UI
{
void AudioStemInspector::setClip (int trackId, const juce::String& clip, const juce::String& newTitle)
{
    audioTrackId = trackId;
    clipId = clip;
    title = newTitle;
    repaint();
}

void AudioStemInspector::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRect (getLocalBounds());
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText ("Stem Inspector" + (title.isNotEmpty() ? " - " + title : juce::String()),
                getLocalBounds().reduced (8, 4).removeFromTop (20),
                juce::Justification::centredLeft,
                true);
}
} // namespace UI
