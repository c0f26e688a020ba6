#pragma once

#include "main/MasterGainRamp.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace hxv
{
class AudioEngine;
}

/** Which rendition plays, the backend's mastered file (the Master WAV reference) or the project's
    MIDI through the track instruments (the Live Mix), kept in step with the views; and the short
    master-gain fade that softens the jump in loudness when playback moves onto the mastered file.
    Reads the engine's flags afresh on every evaluation. Message thread only. */
class MasterReferenceSwitch
{
public:
    /** The views that show the mode; every operation has an empty default. */
    class Views
    {
    public:
        virtual ~Views() = default;
        /** False too when there is no arrangement view. */
        virtual bool arrangementShowsReference() { return false; }
        virtual void showReferenceInWorkspace (bool /*masterActive*/) {}
        /** The mixer calls below are made only while this is true. */
        virtual bool hasMixer() { return false; }
        virtual bool mixerShowsReference() { return false; }
        virtual void showReferenceInMixer (bool /*masterActive*/, bool /*canSwitch*/) {}
    };

    static constexpr float minimumFadeGain = 0.08f;

    MasterReferenceSwitch (hxv::AudioEngine& engine, Views& views);

    /** The mixer of the project, for the fade's start level; may be invalid. */
    void setMixerNode (juce::ValueTree mixer) { mixerNode = std::move (mixer); }
    /** Replaces the monotonic millisecond clock; tests drive their own. */
    void setClock (std::function<double()> newClock) { clock = std::move (newClock); }
    void setLiveMixExportRunning (bool running) noexcept { liveMixExportRunning = running; }

    /** A mastered file is loaded and nothing live replaces it. */
    bool isMasterActive() const;
    /** Both renditions exist, so the user can compare them. */
    bool canSwitch() const;

    /** Publishes the mode to the views when it changed or they disagree, and starts the fade
        (allowFade) when playback has just moved onto the reference. */
    void update (bool allowFade);
    /** One 33 ms tick of the fade. */
    void stepFade();

    /** The level the fade starts at, as a share of the base gain, from the MIDI tracks' faders. */
    static float fadeFactor (const juce::ValueTree& mixer);

    bool isGainOverridden() const noexcept { return gainOverridden; }
    /** Puts the saved gain back when a fade left the master changed. */
    void restoreSavedGain();

private:
    void startFadeIn();

    hxv::AudioEngine& engine;
    Views& views;
    juce::ValueTree mixerNode;
    std::function<double()> clock { [] { return MasterGainRamp::now(); } };
    MasterGainRamp ramp;
    bool stateKnown = false, lastMasterActive = false, lastCanSwitch = false;
    bool gainOverridden = false;
    float savedGain = 1.0f;
    bool liveMixExportRunning = false;

    JUCE_DECLARE_NON_COPYABLE (MasterReferenceSwitch)
};
