#pragma once

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The note editor of one track: a keyboard, the grid and the track's notes. Message thread only. */
class PianoRollComponent : public juce::Component,
                           private juce::ValueTree::Listener,
                           private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** note is -1 when the pointer left every note. */
        virtual void noteHovered (int /*note*/, int /*velocity*/, int /*trackIndex*/) {}
        virtual void playheadClicked (double /*seconds*/) {}
        virtual void zoomChangeRequested (float /*zoom*/) {}
        virtual void activeTrackChanged (int /*trackIndex*/) {}
        virtual void padDeckToggled (bool /*visible*/) {}
    };

    explicit PianoRollComponent (hxv::AudioEngine& engine);
    ~PianoRollComponent() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setProjectState (Project::ProjectState* state);
    /** Stores the tempo clamped to 30..300 and lays the notes out again. */
    void setBpm (int bpm);
    int getBpm() const noexcept { return bpm; }
    void setActiveTrack (int trackIndex);
    /** Reads a Standard MIDI File into the roll; false when it cannot be read. */
    bool loadMidiFile (const juce::File& file);
    const juce::File& getLoadedMidiFile() const noexcept { return loadedFile; }
    /** The "Pads" toolbar switch: shows or hides the pad deck beside the roll. */
    void setPadDeckButtonState (bool visible);
    bool isPadDeckButtonOn() const noexcept { return padDeckOn; }
    int getActiveTrack() const noexcept { return activeTrack; }
    /** One lane per pad instead of the keyboard, for a pad track. */
    void setPadLaneMode (bool padLanes);
    bool isPadLaneMode() const noexcept { return padLaneMode; }
    /** Named drum lanes for a drum-like track. */
    void setDrumLaneMode (bool drumLanes);
    bool isDrumLaneMode() const noexcept { return drumLaneMode; }
    /** One colour per track for the tracks shown together. */
    void resetTrackPalette (int numTracks) { trackPaletteSize = juce::jmax (0, numTracks); }
    int getTrackPaletteSize() const noexcept { return trackPaletteSize; }
    void rebuildTrackSelector() { repaint(); }

    void paint (juce::Graphics&) override;

private:
    void handleAsyncUpdate() override { repaint(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        triggerAsyncUpdate();
    }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }

    [[maybe_unused]] hxv::AudioEngine& engine;
    Project::ProjectState* project = nullptr;
    juce::ListenerList<Listener> listeners;
    int bpm = 120;
    int activeTrack = 0;
    juce::File loadedFile;
    bool padDeckOn = false;
    bool padLaneMode = false, drumLaneMode = false;
    int trackPaletteSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};
