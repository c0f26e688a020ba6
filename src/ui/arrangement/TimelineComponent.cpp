// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/arrangement/TimelineComponent.h"

#include "ui/Palette.h"

TimelineComponent::TimelineComponent (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
    setBpm (appState.getBpm());
}

void TimelineComponent::setBpm (int newBpm)
{
    bpm = juce::jlimit (30, 300, newBpm);
    repaint();
}

void TimelineComponent::setLoopRange (double start, double end)
{
    if (start >= 0.0 && start < end)
    {
        loopStart = start;
        loopEnd = end;
    }
    else
    {
        loopStart = loopEnd = -1.0;
    }

    repaint();
}

void TimelineComponent::clearLoopRange()
{
    setLoopRange (-1.0, -1.0);
    engine.setLoopRegion (-1.0, -1.0);
    notifyLoopRangeChanged();
}

void TimelineComponent::notifyLoopRangeChanged()
{
    const auto start = loopStart, end = loopEnd;
    listeners.call ([start, end] (Listener& l) { l.loopRangeChanged (start, end); });
}

double TimelineComponent::getLengthSeconds() const
{
    return juce::jmax (lengthSeconds, engine.getTotalLength());
}

void TimelineComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));

    const auto length = juce::jmax (1.0, getLengthSeconds());
    const auto secondsPerBar = 240.0 / bpm;
    const auto pixelsPerSecond = getWidth() / length;

    if (hasLoopRange())
    {
        g.setColour (Palette::colour (Palette::accent).withAlpha (0.35f));
        g.fillRect ((float) (loopStart * pixelsPerSecond),
                    0.0f,
                    (float) ((loopEnd - loopStart) * pixelsPerSecond),
                    (float) getHeight());
    }

    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (10.0f);

    for (int bar = 0; bar * secondsPerBar <= length; ++bar)
    {
        const auto x = (float) (bar * secondsPerBar * pixelsPerSecond);
        g.drawVerticalLine ((int) x, (float) getHeight() * 0.5f, (float) getHeight());
        g.drawText (juce::String (bar + 1),
                    (int) x + 2,
                    0,
                    30,
                    getHeight() / 2,
                    juce::Justification::centredLeft);
    }
}

void TimelineComponent::mouseDown (const juce::MouseEvent& e)
{
    if (getWidth() <= 0)
        return;

    const auto seconds = juce::jmax (0.0, e.position.x / getWidth() * getLengthSeconds());
    listeners.call ([seconds] (Listener& l) { l.timelineSeekRequested (seconds); });
}
