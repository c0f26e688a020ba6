#include "ui/arrangement/ArrangementView.h"

#include <cmath>

namespace UI
{
void ArrangementView::timerCallback()
{
    if (! isShowing())
        return;

    if (engine.isLoopEnabled() != loopEnabled)
    {
        loopEnabled = engine.isLoopEnabled();
        loopButton.setToggleState (loopEnabled, juce::dontSendNotification);
        repaint();
    }

    refreshMonitoringStatus();
    updateTrackMeters();
    advanceRegeneratingPulse();

    const auto position = engine.getCurrentPosition();

    if (! scrubbing && std::abs (position - playheadSeconds) > 0.005)
    {
        const auto previous = playheadSeconds;
        setAllPlayheads (position);
        scrollToPlayhead (position <= 0.01);
        repaintPlayheadMove (previous);
    }
}

void ArrangementView::transportStateChanged (int state)
{
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, state]
        {
            if (safeThis == nullptr)
                return;

            safeThis->setAllPlayheads (state == 0 ? 0.0 : safeThis->engine.getCurrentPosition());

            if (state == 0 || state == 1 || state == 2)
                safeThis->scrollToPlayhead (state == 0 || safeThis->playheadSeconds <= 0.01);

            safeThis->updateTrackMeters();
            safeThis->repaint();
        });
}

void ArrangementView::playheadMoved (double seconds)
{
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, seconds]
        {
            if (safeThis == nullptr)
                return;

            safeThis->setAllPlayheads (seconds);

            if (! safeThis->scrubbing)
                safeThis->scrollToPlayhead (seconds <= 0.01);

            safeThis->repaint();
        });
}

void ArrangementView::scrollToPlayhead (bool toStart)
{
    if (! followPlayhead)
        return;

    double target = 0.0;

    if (playheadSeconds > 0.01)
    {
        const int w = lanesViewport.getViewWidth();

        if (w <= 48)
            return;

        const double px = juce::jmax (zoom, 0.1f) * 100.0 * playheadSeconds;
        const double s = lanesViewport.getViewPositionX();

        if (s + 8 > px)
            target = toStart ? px : px - 0.16 * w;
        else if (px > s + 0.82 * w)
            target = px - 0.16 * w;
        else
            return;
    }

    const juce::ScopedValueSetter<bool> guard (syncingScroll, true);
    lanesViewport.setViewPosition (juce::jmax (0, juce::roundToInt (target)), lanesViewport.getViewPositionY());
    updateVisibleRange();
}

void ArrangementView::refreshMonitoringStatus()
{
    const bool reference = engine.isAudioFileLoaded();
    const bool midi = engine.hasPlayableContent();
    const bool liveMix = ! engine.usesAudioFileSource();
    const bool master = reference && ! (midi && liveMix);
    const auto text = master ? juce::String ("Master WAV") : juce::String ("Live Mix");

    if (masterWavButton.isEnabled() != (reference && midi))
        masterWavButton.setEnabled (reference && midi);

    if (masterWavButton.getToggleState() == master)
        masterWavButton.setToggleState (! master, juce::dontSendNotification);

    if (masterWavButton.getButtonText() != text)
        masterWavButton.setButtonText (text);

    if (master != masterReferenceMode)
    {
        masterReferenceMode = master;
        trackList.setMasterReferenceMode (master);
        repaint();
    }
}
} // namespace UI
