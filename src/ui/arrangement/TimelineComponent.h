#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A ruler of the whole song in seconds: minute-and-second labels, a bar and beat grid, the
    playhead and a loop band. A click seeks, a drag scrubs, a Shift-drag draws or resizes the loop
    and a double click clears it. Message thread only. */
class TimelineComponent : public juce::Component,
                          private hxv::AudioEngine::Listener,
                          private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void timelineSeekRequested (double seconds) = 0;
        /** start and end are -1 when the loop was cleared. */
        virtual void loopRangeChanged (double /*start*/, double /*end*/) {}
    };

    enum DragMode
    {
        noDrag = 0,
        movingLoopStart = 1,
        movingLoopEnd = 2,
        drawingLoop = 3
    };

    TimelineComponent (AppState& appState, hxv::AudioEngine& engine);
    ~TimelineComponent() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    /** Tells every listener about the current loop range. */
    void notifyLoopRangeChanged();

    /** Stores the tempo clamped to 30..300 and repaints the ruler. */
    void setBpm (int bpm);
    int getBpm() const noexcept { return bpm; }
    /** The own tempo, else the engine's, else the application's. */
    double getEffectiveBpm() const;

    double getLoopStart() const noexcept { return loopStart; }
    double getLoopEnd() const noexcept { return loopEnd; }
    bool hasLoopRange() const noexcept { return loopStart >= 0.0 && loopStart < loopEnd; }
    /** Keeps any range with 0 <= start < end, hands it to the engine and tells the listeners; a
        range past the ruler's end stretches the ruler. Any other range changes nothing. */
    void setLoopRange (double start, double end);
    /** Clears the range, in the engine too, and tells the listeners even when there was none. */
    void clearLoopRange();

    /** The time the full width stands for: 60 s until the engine first plays a longer song. */
    double getLengthSeconds() const noexcept { return totalLength; }
    double getPosition() const noexcept { return position; }
    int getDragMode() const noexcept { return dragMode; }

    double secondsToX (double seconds) const;
    double xToSeconds (double x) const;

    /** The times of the seconds labels for a song of that length, every 5 s (10 s past 120 s). */
    static std::vector<double> secondsLabelTimes (double totalLength);
    /** "m:ss" of the whole seconds. */
    static juce::String formatSecondsLabel (double seconds);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void seekTo (double x);
    void timerCallback() override;
    void transportStateChanged (hxv::TransportState) override {}
    void playheadMoved (double seconds) override;

    AppState& appState;
    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;
    double totalLength = 60.0;
    double position = 0.0;
    int bpm = 120;
    double loopStart = -1.0, loopEnd = -1.0;
    int dragMode = noDrag;
    double pressSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineComponent)
};
