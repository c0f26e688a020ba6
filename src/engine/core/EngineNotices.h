#pragma once

/*  What the engine tells the rest of the app: its listeners and its visualisation listeners.

    What it owns: the listeners, called on the message thread only; the eight visualisation
    listener slots the render calls after each block, with the count of calls running; whether
    the render saw the playback finish or wrap, which a timer reports on the message thread.

    What it must never do: call a listener off the message thread (a post from another thread is
    queued, and dropped if the engine is gone or shutting down by then), or let the render wait or
    allocate for a visualisation listener (the slots are atomics set by compare-and-swap).

    Threads: listeners are added, removed and called on the message thread; posts come from any
    thread; the render calls the visualisation listeners and notes the playback's end.
*/

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "engine/transport/TransportState.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace hxv
{
/** Called on the message thread only. */
class EngineListener
{
public:
    virtual ~EngineListener() = default;
    virtual void transportStateChanged (TransportState) {}
    virtual void audioDeviceChanged() {}
    virtual void playheadMoved (double /*seconds*/) {}
    virtual void playbackFinished() {}
    virtual void controllerNoteInput (int /*note*/, float /*velocity*/, bool /*down*/) {}
    virtual void controllerPadHit (int /*pad*/, int /*note*/, float /*velocity*/, bool /*flag*/) {}
    virtual void controllerCommand (int /*command*/, int /*value*/, bool /*pressed*/) {}
    virtual void midiControllerStatusChanged (bool /*connected*/, const juce::String& /*deviceName*/) {}
    virtual void controllerPadMuteChanged (int /*pad*/, bool /*muted*/) {}
    virtual void controllerPadSelected (int /*pad*/) {}
    virtual void recordingStateChanged (bool /*recording*/) {}
};

/** Called on the audio thread after each block; must only copy and return. */
class EngineVisualizationListener
{
public:
    virtual ~EngineVisualizationListener() = default;
    virtual void outputBlockRendered (const float* left, const float* right, int numSamples) = 0;
    virtual void outputAndInputBlockRendered (const float* left,
                                              const float* right,
                                              const juce::AudioBuffer<float>* /*input*/,
                                              int /*inputStartSample*/,
                                              int numSamples)
    {
        outputBlockRendered (left, right, numSamples);
    }
};

class EngineNotices : private juce::Timer
{
public:
    using Notification = std::function<void (EngineListener*)>;

    EngineNotices (const std::atomic<bool>& shuttingDown, std::shared_ptr<std::atomic<bool>> aliveToken)
        : stopping (shuttingDown), alive (std::move (aliveToken))
    {
        for (auto& slot : visualizationListeners)
            slot.store (nullptr);
    }

    void addListener (EngineListener* listener);
    void removeListener (EngineListener* listener);
    /** Any thread: on the message thread the listeners are called before this returns,
        otherwise the call is queued and dropped if the engine is gone by then. */
    void postToListeners (Notification notification);
    void addVisualizationListener (EngineVisualizationListener* listener);
    /** After this returns no audio-thread call to the listener is running or can start. */
    void removeVisualizationListener (EngineVisualizationListener* listener);
    /** Audio thread: hands the block to each visualisation listener. */
    void callVisualizationListeners (const juce::AudioBuffer<float>& output, int startSample, int numSamples,
                                     const juce::AudioBuffer<float>* input);

    /** Set by the render when the playback ends or looping sends the playhead back; the timer
        tells the listeners. */
    void notePlaybackWrapped() noexcept { playbackFinishedPending.store (true); }
    void clearPlaybackFinished() noexcept { playbackFinishedPending.store (false); }
    /** Starts the timer that reports the playback's end, where there is a message loop. */
    void startWatching();
    void stopWatching() { stopTimer(); }

private:
    void timerCallback() override;
    void deliverToListeners (const Notification& notification);

    const std::atomic<bool>& stopping;
    std::shared_ptr<std::atomic<bool>> alive;
    juce::ListenerList<EngineListener> listeners;
    std::array<std::atomic<EngineVisualizationListener*>, 8> visualizationListeners {};
    std::atomic<int> visualizationCallsInProgress { 0 };
    std::atomic<bool> playbackFinishedPending { false };
};
} // namespace hxv
