#include "ui/inspectors/AudioStemInspector.h"

#include "ui/Palette.h"

#include <cmath>

namespace UI
{
void AudioStemInspector::setClip (int trackId, const juce::String& clip, const juce::String& newTitle)
{
    audioTrackId = trackId;
    clipId = clip;
    title = newTitle;
    repaint();
}

void AudioStemInspector::setMeterPair (int pair, float first, float second)
{
    auto& meter = meters[(size_t) juce::jlimit (0, 1, pair)];
    meter[0] = first;
    meter[1] = second;
}

bool AudioStemInspector::setPlayhead (double position, double start, double duration)
{
    playhead = position;
    clipStart = start;
    const bool lengthChanged = std::abs (duration - clipDuration) > 0.001;
    clipDuration = duration;

    if (lengthChanged)
        ++waveformRebuilds;

    return lengthChanged;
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
