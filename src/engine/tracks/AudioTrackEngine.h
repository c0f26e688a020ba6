#pragma once

#include "dsp/TrackFxChain.h"
#include "engine/tracks/AudioClipInfo.h"
#include "engine/tracks/AudioTrackRecords.h"
#include "engine/tracks/EngineSpinLock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace hxv
{
/**
    The project's audio tracks: their mix settings, clip lists, effect chains and meters, the take
    recording and the metronome and count-in click.

    Everything the audio thread reads each block is reached through immutable snapshots (the
    track list, each track's clip list and chain) copied under short spin locks, or through
    single-word settings. The message thread builds a new list and swaps the pointer; whatever it
    replaces is parked in a retired list, so the last release of a list, a node, a decoded asset
    or a chain always happens in collectRetired on the message thread.
*/
class AudioTrackEngine
{
public:
    using TrackFxChain = hxv::TrackFxChain;
    using RenderContext = AudioTrackRenderContext;

    struct TrackNode;
    struct ClipEntry;
    struct DecodedAudioAsset;
    struct ActiveRecordingSession;

    using TrackList = std::vector<std::shared_ptr<TrackNode>>;
    using TrackListPtr = std::shared_ptr<const TrackList>;

    AudioTrackEngine();
    ~AudioTrackEngine();

    //==============================================================================
    // Track list (message thread).
    int addTrack (const juce::String& name, int id);
    void applyTrackState (const AudioTrackState& state);
    bool removeTrack (int id);
    void clearTracks();
    std::shared_ptr<TrackNode> findTrack (int id) const;
    std::vector<int> getTrackIds() const;
    bool hasTrack (int id) const { return findTrack (id) != nullptr; }
    int getTrackCount() const;
    /** The audio thread's accessor; any thread may call it. */
    TrackListPtr getTrackListSnapshot() const noexcept;

    //==============================================================================
    // Settings: each finds the track, clamps and stores one field.
    void setTrackGain (int id, float gain);
    void setTrackPan (int id, float pan);
    void setTrackMute (int id, bool mute);
    void setTrackSolo (int id, bool solo);
    void setTrackArmed (int id, bool armed);
    void setTrackSend (int id, int which, float level);
    void setTrackInputTrimDb (int id, float db);
    void setTrackGainTrimDb (int id, float db);
    void setTrackPhaseInvert (int id, bool invert);
    void setTrackHpfMode (int id, int mode);
    void setTrackHighPassHz (int id, float hz);
    void setTrackLowPassHz (int id, float hz);
    void setTrackInput (int id, int channel, bool stereo);
    void setTrackMonitorMode (int id, int mode);
    void setTrackName (int id, const juce::String& name);
    void setMuteSoloList (const std::vector<AudioTrackMuteSolo>& flags);

    //==============================================================================
    // Queries. anySolo and hasActiveSend are also asked by the audio thread.
    bool getTrackState (int id, AudioTrackState& out) const;
    AudioTrackMeters getTrackMeters (int id) const;
    int getRequiredInputChannels() const;
    bool hasArmedTracks() const;
    bool hasClips() const;
    bool anySolo() const noexcept;
    bool hasActiveSend (int send) const noexcept;
    double getContentLength (double bpm, double playbackRateRatio) const;
    std::vector<AudioTrackActivity> getTrackActivity (double startBeat, double endBeat, double bpmOverride) const;

    //==============================================================================
    // Clips. Edits are serialised among themselves and may come from a worker that decodes with
    // its own format manager; decoding with the engine's own takes the decode lock.
    juce::String addClip (int trackId, const AudioClipInfo& info, juce::AudioFormatManager* formats = nullptr);
    bool updateClip (int trackId, const AudioClipInfo& info);
    bool removeClip (int trackId, const juce::String& clipId);
    bool setClipGainDb (int trackId, const juce::String& clipId, float gainDb);
    bool setClipGainDbAt (int trackId, int index, float gainDb);
    std::vector<AudioClipInfo> getClips (int trackId) const;
    bool getClipAsset (int trackId, const juce::String& clipId, DecodedAudioAsset& out) const;
    static ClipSplitResult splitClip (const AudioClipInfo& info, double splitBeat, double bpm, double minLengthSeconds);
    /** Null when the file cannot be decoded, with the reason in error when given. */
    std::shared_ptr<DecodedAudioAsset> decodeAudioFile (const juce::String& path,
                                                        juce::AudioFormatManager* formats = nullptr,
                                                        juce::String* error = nullptr);

    /** Mixes one clip into the track's work buffer for a block; false when it does not sound. */
    static bool renderClip (ClipEntry& clip, double blockStartBeat, double effectiveBpm, double sampleRate,
                            juce::AudioBuffer<float>& target, int numSamples) noexcept;

    //==============================================================================
    // Effect chains.
    bool setTrackFxChainJson (int id, const juce::String& text);
    bool setTrackFxChain (int id, const juce::var& units);
    bool setTrackFxParameter (int id, const juce::String& unitId, const juce::String& key, float value);
    void clearTrackFxChain (int id);
    int getTrackFxUnitCount (int id) const;

    //==============================================================================
    // Retirement: what the audio thread may still hold is released here later.
    void retireFxChain (std::shared_ptr<TrackFxChain> chain);
    void retireAudio (std::shared_ptr<const void> object);
    /** Frees what nobody else holds any more; returns how many objects went. Message thread. */
    int collectRetired();

    //==============================================================================
    // Render (audio thread, or an offline render's thread).
    void prepareToPlay (double sampleRate, int blockSize);
    void resetForRender();
    void releaseResources();
    void requestVoiceReset() noexcept;
    /** Renders every track into output from startSample and into the context's send buses; gives
        back (and writes to vocalLevelSum when given) the summed squared level of vocal tracks. */
    float renderBlock (const RenderContext& context, juce::AudioBuffer<float>& output, int startSample,
                       float* vocalLevelSum = nullptr);

    //==============================================================================
    // Recording of takes.
    /** An empty folder records into Documents/Orvane/Recordings. */
    bool startRecording (const juce::File& folder, double startBeat, double bpm, double sampleRate, int latencySamples);
    std::vector<RecordedTake> stopRecording (bool addAsClips);
    std::vector<LiveRecordingInfo> getLiveRecordings() const;
    bool isRecording() const noexcept { return recordingActive.load(); }
    /** Why the last start failed, or which tracks were left out; empty after a clean start. */
    juce::String getLastRecordingError() const;
    static juce::String sanitizeTakeName (const juce::String& trackName);

    //==============================================================================
    // Metronome and count-in click.
    void renderMetronome (const RenderContext& context, juce::AudioBuffer<float>& buffer, int startSample) noexcept;
    double startCountIn (int bars, double bpm);
    void cancelCountIn();
    double getCountInRemainingBeats() const noexcept;
    void triggerClick (bool accent, int delaySamples) noexcept;
    void requestClickReset() noexcept { clickResetRequest.store (true); }

    std::atomic<bool> metronomeEnabled { false };
    std::atomic<float> clickLevel { 0.6f };
    std::atomic<int> beatsPerBar { 4 };
    std::atomic<bool> countInActive { false };
    std::atomic<bool> countInFinished { false };
    std::atomic<double> countInBpm { 120.0 };
    std::atomic<double> countInLengthBeats { 0.0 };
    std::atomic<double> countInElapsedBeats { 0.0 };
    std::atomic<bool> clickResetRequest { true };
    /** Set when the transport jumps: the next block starts every clip without a gain ramp. */
    std::atomic<bool> relocateRequest { false };

private:
    struct ClickVoice
    {
        bool active = false, accent = false;
        double phase = 0.0, envelope = 0.0;
        int delaySamples = 0;
    };

    using SessionList = std::vector<std::shared_ptr<ActiveRecordingSession>>;
    using SessionListPtr = std::shared_ptr<const SessionList>;

    void storeTrackList (std::shared_ptr<TrackList> list);
    void writeToSession (ActiveRecordingSession& session, int numSamples) noexcept;
    static ActiveRecordingSession* sessionFor (int trackId, const SessionList* sessions) noexcept;
    void retireTrackResources (TrackNode& node);
    void prepareTrackChain (TrackNode& node, double rate, int block);
    void resetTrackRender (TrackNode& node, double rate, bool resetMeters);
    void renderTracks (const RenderContext& context, juce::AudioBuffer<float>& output, int startSample,
                       int busOffset, float& vocalSum) noexcept;
    struct BlockInfo;
    void renderTrack (TrackNode& track, const RenderContext& context, const BlockInfo& info,
                      juce::AudioBuffer<float>& output, int startSample, int busOffset, float& vocalSum) noexcept;
    void updateClipList (TrackNode& track, const std::function<bool (std::vector<ClipEntry>&)>& edit);
    void startClickAt (double fraction, int n, bool accented) noexcept;
    void renderClickVoice (juce::AudioBuffer<float>& buffer, int startSample, int n, double sampleRate) noexcept;

    template <typename Fn>
    void withTrack (int id, Fn&& fn)
    {
        if (auto node = findTrack (id))
            fn (*node);
    }

    juce::AudioFormatManager formatManager;
    juce::CriticalSection decodeLock;

    EngineSpinLock trackListLock;
    TrackListPtr trackList;
    std::atomic<int> nextTrackId { 1 };

    EngineSpinLock retiredAudioLock, retiredChainLock;
    std::vector<std::shared_ptr<const void>> retiredAudio;
    std::vector<std::shared_ptr<TrackFxChain>> retiredFxChains;

    std::atomic<double> preparedRate { 44100.0 };
    std::atomic<int> preparedBlockSize { 512 };
    juce::AudioBuffer<float> trackScratch, inputScratch;
    juce::MidiBuffer emptyMidi;

    juce::CriticalSection clipEditLock;

    std::unique_ptr<juce::TimeSliceThread> recorderThread;
    EngineSpinLock sessionLock, writerLock;
    SessionListPtr sessions;
    std::atomic<bool> recordingActive { false };
    int takeCounter = 1;
    juce::String lastRecordingError;

    ClickVoice click;
    juce::int64 lastMetronomeBeat = -1, lastCountInBeat = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackEngine)
};
} // namespace hxv
