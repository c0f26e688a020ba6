#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>


class AppState;

namespace Project
{
class ProjectState;
}

namespace hxv
{
class AudioEngine;
}

/** The session's effect chains handed to the engine, the starting level of a fresh audio clip, and
    the two questions asked before a file replaces the session or the master is exported.
    Message thread only. */
class SessionSync
{
public:
    /** The FX chain panel's chains, when that panel exists; they follow the project's. */
    class LiveChains
    {
    public:
        virtual ~LiveChains() = default;
        /** True when any unit of any chain is enabled and has a type. */
        virtual bool anyUnitEnabled() = 0;
    };

    SessionSync (AppState& appState, hxv::AudioEngine& engine);

    void setLiveChains (LiveChains* panel) noexcept { liveChains = panel; }
    LiveChains* getLiveChains() const noexcept { return liveChains; }

    /** The project's four bus chains, every MIDI track's chain by its channel and every audio
        track's chain; channels no track uses lose their chain, and retired chains are freed here,
        off the audio thread. */
    void pushFxChainsToEngine();

    /** The project's chain under one key ("master", "track_N", "audio_track_N") into what plays
        it: a bus, the MIDI track's slot or the audio track; an unchanged chain keeps running. */
    static void pushFxChainToEngine (Project::ProjectState& project, hxv::AudioEngine& engine,
                                     const juce::String& chainKey);
    /** One parameter of the running unit of that chain, changed in place; false when nothing
        runs that unit (the chain must be built again then). */
    static bool setRunningFxParameter (Project::ProjectState& project, hxv::AudioEngine& engine,
                                       const juce::String& chainKey, const juce::String& unitId,
                                       const juce::String& parameterId, float value);

    /** Gives a clip freshly added to the project and the audio-track engine the gain that brings
        it towards -18 dB RMS under a -3 dB peak (at most +24 dB), measured on the engine's decoded
        copy and written to the project in the step that added the clip (the project follower
        carries it to the engine); silent or loud enough clips and changes of 0.05 dB or less are
        left alone. */
    void autoLevelClip (int trackIndex, const juce::String& clipId);

    /** The gain autoLevelClip gives a clip of this audio; 0 where it leaves the clip alone. Pure;
        any thread, so a worker can measure a file before the clip exists. */
    static float suggestedClipGainDb (const juce::AudioBuffer<float>& audio, double sampleRate);

    /** Whether anything would be lost if an opened audio file replaced the session. */
    bool hasSessionContentToKeep() const;

    /** False only when the loaded reference file can be copied as the Master WAV unchanged: no live
        mix preference, no audio clips and no effect anywhere. */
    bool masterExportNeedsBounce (const juce::String& masterReferencePath) const;

    /** The "midiChannel" of the MIDI track with that index, -1 when there is no such track. */
    int getTrackMidiChannel (int trackIndex) const;

private:
    AppState& appState;
    hxv::AudioEngine& engine;
    LiveChains* liveChains = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionSync)
};
