#pragma once

#include "backend/ArrangementSection.h"

#include <juce_core/juce_core.h>

#include <vector>

class AppState;

namespace hxv
{
class AudioEngine;
}

/** The song's time line as the window and its areas share it: the tempo and its two roads (to the
    engine and the project, then the views), the loop range the workspace last set, and the song's
    sections. It holds model state only; the window's views follow through the Listener, told at
    once and in the order the steps run. Message thread only. */
class SongTimeline
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The editors show this tempo (40..240). */
        virtual void editorTempoChanged (int bpm) = 0;
        /** The transport bar shows this tempo (40..240). */
        virtual void transportTempoChanged (int bpm) = 0;
        /** start and end are -1 when the loop was cleared. */
        virtual void loopRangeChanged (double start, double end) = 0;
        virtual void songSectionsChanged (const std::vector<ArrangementSection>& sections) = 0;
    };

    SongTimeline (AppState& appState, hxv::AudioEngine& engine);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    /** A tempo clamped to 40..240. Rendered audio without MIDI changes only its playback rate; a
        song with MIDI re-times it (its mastered file keeps its own rate), keeping the playhead and
        the loop in beats. An undoable edit has written the project's tempo already. */
    void applyTempo (int bpm, bool fromUndoableEdit);
    /** The tempo (120 when unusable, else 40..240) for the engine, the editors and, with
        writeToProject, the project. */
    void setTempoEverywhere (double bpm, bool writeToProject);
    /** The project's tempo changed (an edit, an undo, a load): the state, the views and the engine follow. */
    void projectTempoChanged();

    /** The tempo the song's bars are counted at, clamped to 30..300. */
    void setBpm (int bpm);
    int getBpm() const noexcept { return bpm; }

    //==============================================================================
    double getLoopStart() const noexcept { return loopStart; }
    double getLoopEnd() const noexcept { return loopEnd; }
    bool hasLoopRange() const noexcept { return loopStart >= 0.0 && loopStart < loopEnd; }
    /** Keeps any range with 0 <= start < end, also one past the song's end, hands it to the engine
        and tells the listeners. Any other range changes nothing. */
    void setLoopRange (double start, double end);
    /** Clears the range, in the engine too, and tells the listeners even when there was none. */
    void clearLoopRange();

    //==============================================================================
    /** The song's sections; none lets the arrangement plan the song length itself. */
    void setSongSections (std::vector<ArrangementSection> sections);
    const std::vector<ArrangementSection>& getSongSections() const noexcept { return sections; }

private:
    void showEditorTempo (int shown);
    /** A rendered file plays and there is no MIDI the tempo could re-time. */
    bool playsRenderedAudioOnly() const;

    AppState& appState;
    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;
    int bpm = 120;
    double loopStart = -1.0, loopEnd = -1.0;
    std::vector<ArrangementSection> sections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongTimeline)
};
