#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>


class AppState;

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
    /** The FX chain panel's live chains, when that panel exists; its edits win over the project's. */
    class LiveChains
    {
    public:
        virtual ~LiveChains() = default;
        /** The chain of "master", "drums", "bass" or "melodic" as a list; an empty list when missing. */
        virtual juce::var getBusChain (const juce::String& busName) = 0;
        /** The chain of the track with that index as a list; an empty list when missing. */
        virtual juce::var getTrackChain (int trackIndex) = 0;
        /** True when any unit of any chain is enabled and has a type. */
        virtual bool anyUnitEnabled() = 0;
        /** The chain held under any key ("audio_track_" plus an id, ...) as a list; void when none is. */
        virtual juce::var getChain (const juce::String& /*chainKey*/) { return {}; }
    };

    SessionSync (AppState& appState, hxv::AudioEngine& engine);

    void setLiveChains (LiveChains* panel) noexcept { liveChains = panel; }
    LiveChains* getLiveChains() const noexcept { return liveChains; }

    /** The four bus chains, then every MIDI track's chain by its channel; channels no track uses
        lose their chain, and retired chains are freed here, off the audio thread. */
    void pushFxChainsToEngine();

    /** Gives a clip freshly added to the project and the audio-track engine the gain that brings
        it towards -18 dB RMS under a -3 dB peak (at most +24 dB), in both at once; silent or loud
        enough clips and changes of 0.05 dB or less are left alone. */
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
