#pragma once

#include "app/AppState.h"
#include "engine/AudioEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The timeline ruler with its loop range. The main component keeps it for the tempo, the loop
    range and the song length, whether or not it is on screen. Message thread only. */
class TimelineComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** start and end are -1 when the range was cleared. */
        virtual void loopRangeChanged (double start, double end) = 0;
        virtual void timelineSeekRequested (double /*seconds*/) {}
    };

    TimelineComponent (AppState& appState, hxv::AudioEngine& engine);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    /** Tells every listener about the current loop range. */
    void notifyLoopRangeChanged();

    /** Stores the tempo clamped to 30..300 and repaints the ruler. */
    void setBpm (int bpm);
    int getBpm() const noexcept { return bpm; }

    double getLoopStart() const noexcept { return loopStart; }
    double getLoopEnd() const noexcept { return loopEnd; }
    bool hasLoopRange() const noexcept { return loopStart >= 0.0 && loopStart < loopEnd; }
    /** Stores the range without telling anyone; an invalid range clears it. */
    void setLoopRange (double start, double end);
    /** Clears the range, in the engine too, and tells the listeners. */
    void clearLoopRange();

    /** The song length in seconds: the engine's content, or the length set when that is longer. */
    double getLengthSeconds() const;
    void setLengthSeconds (double seconds) { lengthSeconds = juce::jmax (0.0, seconds); }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    AppState& appState;
    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;
    int bpm = 120;
    double loopStart = -1.0, loopEnd = -1.0;
    double lengthSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineComponent)
};
