#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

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
    };

    /** A clip's decoded audio, shared rather than copied. */
    struct ClipAudio
    {
        std::shared_ptr<const juce::AudioBuffer<float>> buffer;
        double sampleRate = 0.0;
    };

    /** Finds the decoded audio of a clip by audio track id and clip id; false when there is none. */
    using ClipAudioSource = std::function<bool (int audioTrackId, const juce::String& clipId, ClipAudio&)>;
    /** Applies a clip gain in the engine at once. */
    using ClipGainSink = std::function<void (int audioTrackId, const juce::String& clipId, float gainDb)>;

    SessionSync (AppState& appState, hxv::AudioEngine& engine);

    void setLiveChains (LiveChains* panel) noexcept { liveChains = panel; }
    /** Replaces where clip audio comes from; by default the clip's file is decoded. */
    void setClipAudioSource (ClipAudioSource source);
    void setClipGainSink (ClipGainSink sink) { clipGainSink = std::move (sink); }

    /** The four bus chains, then every MIDI track's chain by its channel; channels no track uses
        lose their chain, and retired chains are freed here, off the audio thread. */
    void pushFxChainsToEngine();

    /** Gives a freshly added clip the gain that brings it towards -18 dB RMS under a -3 dB peak
        (at most +24 dB); silent or loud enough clips and changes of 0.05 dB or less are left alone. */
    void autoLevelClip (int trackIndex, const juce::String& clipId);

    /** Whether anything would be lost if an opened audio file replaced the session. */
    bool hasSessionContentToKeep() const;

    /** False only when the loaded reference file can be copied as the Master WAV unchanged: no live
        mix preference, no audio clips and no effect anywhere. */
    bool masterExportNeedsBounce (const juce::String& masterReferencePath) const;

    /** The "midiChannel" of the MIDI track with that index, -1 when there is no such track. */
    int getTrackMidiChannel (int trackIndex) const;

private:
    bool readClipFile (int audioTrackId, const juce::String& clipId, ClipAudio& audio) const;

    AppState& appState;
    hxv::AudioEngine& engine;
    LiveChains* liveChains = nullptr;
    ClipAudioSource clipAudioSource;
    ClipGainSink clipGainSink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionSync)
};
