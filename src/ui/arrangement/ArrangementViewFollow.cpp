/*
 * Keeps the view in step with the engine as it plays, stops, loops or jumps. The timer polls
 * position and flags on the message thread, while transportStateChanged and playheadMoved post
 * their work there. All three move the playheads first and scroll afterwards, because
 * scrollToPlayhead works from playheadSeconds.
 */
#include "ui/arrangement/ArrangementView.h"

#include "ui/arrangement/ArrangementFollow.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace UI
{
namespace
{
// In seconds. It is both the smallest move shown while stopped and the limit for being at the
// start: 0.008 s scrolls to the start, 0.02 s does not.
constexpr double stoppedThreshold = 0.01;
// In seconds. Playback at normal speed covers about 0.033 s a tick, well above this, so only a
// position that hardly moves is skipped.
constexpr double runningThreshold = 0.005;

} // namespace

// The 33 ms tick: engine loop flag, monitoring button, meters, overlay pulse, then the playhead.
void ArrangementView::timerCallback()
{
    if (! shownOnTick.isShowing (*this))
        return;

    const bool running = hxv::isRunning (engine.getTransport().getState());

    // The engine may change the flag without the button, so it is compared on each tick.
    // dontSendNotification keeps the button from reporting this update as a click.
    if (engine.getTransport().isLoopEnabled() != loopEnabled)
    {
        loopEnabled = engine.getTransport().isLoopEnabled();
        loopButton.setToggleState (loopEnabled, juce::dontSendNotification);

        if (loopEnabled && barRangeActive)
            syncLoopToEngine (running);

        repaint();
    }

    refreshMonitoringStatus();
    updateTrackMeters();

    advanceRegeneratingPulse();

    double position = engine.getPlayback().getCurrentPosition();
    // The playhead's old and new strips are repainted, not the whole view with every lane.
    const auto shownBefore = playheadSeconds;

    // While scrubbing, the engine's position must not pull the playhead away from the drag. When
    // stopped, a move from 4.0 to 4.005 s is ignored and one to 4.02 s is shown.
    if (! running && ! scrubbing && std::abs (position - playheadSeconds) > stoppedThreshold)
    {
        setAllPlayheads (position);

        if (position <= stoppedThreshold)
            scrollToPlayhead (true);

        repaintPlayheadMove (shownBefore);
    }

    const bool recording = engine.getPlayback().isRecordingAudio();

    // Placed before the early return, so audio lanes redraw during recording even on a tick that
    // does not follow the playhead.
    if (recording)
        for (auto* lane : lanes)
            if (lane->getLaneKind() == TrackLaneContent::audioLane)
                lane->repaint();

    if (! running || scrubbing)
        return;

    if (loopEnabled && barRangeActive && bpm > 0 && ! recording)
    {
        if (const auto wrapTo = ArrangementFollow::computeLoopWrap (position, loopStartBar, loopEndBar, bpm))
        {
            playheadSeconds = *wrapTo;
            engine.getPlayback().setPosition (*wrapTo, true);
            // Without this the comparison below would still see the position from before the wrap
            // and move the playhead back there.
            position = *wrapTo;
        }
    }

    if (std::abs (position - playheadSeconds) > runningThreshold)
    {
        setAllPlayheads (position);
        scrollToPlayhead (position <= stoppedThreshold);
    }

    // A wrap moves the playhead too.
    if (playheadSeconds != shownBefore)
        repaintPlayheadMove (shownBefore);
}

void ArrangementView::transportStateChanged (hxv::TransportState state)
{
    // The lambda runs later, when the view may already be deleted. The SafePointer then yields
    // null and the update is dropped.
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, state]
        {
            auto* self = safeThis.getComponent();

            if (self == nullptr)
                return;

            // Any state but stopped keeps the engine's position, read when the lambda runs;
            // stopped puts the playheads back to zero and scrolls to the start.
            if (state != hxv::TransportState::stopped)
            {
                self->setAllPlayheads (self->engine.getPlayback().getCurrentPosition());

                if (hxv::isRunning (state))
                    self->scrollToPlayhead (self->playheadSeconds <= stoppedThreshold);
            }
            else
            {
                self->setAllPlayheads (0.0);
                self->scrollToPlayhead (true);
            }

            self->updateTrackMeters();
            self->repaint();
        });
}

void ArrangementView::playheadMoved (double seconds)
{
    juce::Component::SafePointer<ArrangementView> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, seconds]
        {
            auto* self = safeThis.getComponent();

            if (self == nullptr)
                return;

            self->setAllPlayheads (seconds);

            // Scrolling during a scrub would slide the lanes under the pointer.
            if (! self->scrubbing)
                self->scrollToPlayhead (seconds <= stoppedThreshold);

            self->repaint();
        });
}

void ArrangementView::scrollToPlayhead (bool toStart)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto target = ArrangementFollow::computeFollowScroll (followPlayhead, playheadSeconds, zoom,
                                                                lanesViewport.getViewWidth(),
                                                                lanesViewport.getViewPositionX(), toStart);

    if (! target.has_value())
        return;

    // Marks the scroll as the view's own. The setter restores the old value on return, so the flag
    // also covers updateVisibleRange.
    const juce::ScopedValueSetter<bool> guard (syncingScroll, true);
    lanesViewport.setViewPosition (*target, lanesViewport.getViewPositionY());
    updateVisibleRange();
}

// Runs on each tick, so each button property is compared first and set only when it differs.
void ArrangementView::refreshMonitoringStatus()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto status = ArrangementFollow::describeMonitoringStatus (engine.getPlayback().isAudioFileLoaded(),
                                                                     engine.getPlayback().isMidiSequenceLoaded(),
                                                                     engine.getPlayback().isMidiSequenceMode());

    if (masterWavButton.isEnabled() != status.enabled)
        masterWavButton.setEnabled (status.enabled);

    if (masterWavButton.getToggleState() != status.liveMix)
        masterWavButton.setToggleState (status.liveMix, juce::dontSendNotification);

    if (masterWavButton.getButtonText() != status.text)
        masterWavButton.setButtonText (status.text);

    if (masterWavButton.getTooltip() != status.tooltip)
        masterWavButton.setTooltip (status.tooltip);

    // updateTrackMeters reads masterReferenceMode, so the tick calls this method before it;
    // otherwise the meters would lag a mode change by one tick.
    const bool master = ! status.liveMix;

    if (master != masterReferenceMode)
    {
        masterReferenceMode = master;
        trackList.setMasterReferenceMode (master);
        repaint();
    }
}
} // namespace UI
