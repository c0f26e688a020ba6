#pragma once

#include "dsp/TrackFxChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace hxv
{
/** One audio track's entry in a range query. */
struct AudioTrackRangeEntry
{
    int trackId = -1;
    juce::String name;
    bool muted = false;
    bool soloed = false;
    bool soundsInRange = false;
};

/** One finished take of a recording. */
struct RecordedTake
{
    int trackId = -1;
    juce::String clipId, name, filePath;
    double startBeat = 0.0, tempo = 120.0, lengthSeconds = 0.0;
    std::shared_ptr<juce::AudioBuffer<float>> audio;
};

/** The audio tracks with their clips, mix settings, chains and take recording. This form holds
    no tracks yet: the engine renders nothing from it and every query reports an empty set.
*/
class AudioTrackEngine
{
public:
    /** The effect chain every bus, MIDI track and audio track runs. */
    using TrackFxChain = hxv::TrackFxChain;

    /** What one block of the audio tracks is rendered with. */
    struct RenderContext
    {
        double sampleRate = 44100.0;
        int numSamples = 0;
        bool running = false;
        double positionSeconds = 0.0;
        double tempo = 120.0;
        double playbackRate = 1.0;
        bool midiTrackSoloed = false;
        bool audioRecording = false;
        bool furtherFlag = false;
        const juce::AudioBuffer<float>* input = nullptr;
        int reserved = 0;
        juce::AudioBuffer<float>* sendA = nullptr;
        juce::AudioBuffer<float>* sendB = nullptr;
    };

    AudioTrackEngine() = default;

    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources() {}

    /** Audio thread. Returns the summed squared level of the vocal tracks. */
    float renderBlock (const RenderContext& context, juce::AudioBuffer<float>& output, int startSample);
    void renderMetronome (const RenderContext& context, juce::AudioBuffer<float>& output, int startSample);

    bool anySolo() const noexcept { return false; }
    bool hasActiveSend (int send) const noexcept;
    bool hasClips() const noexcept { return false; }
    bool hasArmedTracks() const noexcept { return false; }
    double getContentLength (double tempo, double playbackRate) const;
    int getRequiredInputChannels() const noexcept { return 1; }
    void requestVoiceReset() noexcept {}
    void resetForRender() noexcept {}
    void setTrackMute (int trackId, bool muted);
    void setTrackSolo (int trackId, bool soloed);
    std::vector<AudioTrackRangeEntry> listTracksInBeatRange (double startBeat, double endBeat, double tempo) const;

    bool startRecording (const juce::File& folder, double startBeat, double tempo, double sampleRate, int latencySamples);
    std::vector<RecordedTake> stopRecording (bool addTakesAsClips);

    /** Cancels a running count-in; message thread. */
    void cancelCountIn() noexcept
    {
        countInActive = false;
        countInFinished = false;
    }

    // Written by the message thread; the click render reads them every block.
    std::atomic<bool> metronomeEnabled { false };
    std::atomic<bool> countInActive { false };
    // Set by the audio thread when a count-in ends; taken with an exchange.
    std::atomic<bool> countInFinished { false };
    std::atomic<bool> clickResetRequest { false };
    std::atomic<bool> relocateRequest { false };
    std::atomic<int> beatsPerBar { 4 };

    double getPreparedSampleRate() const noexcept { return preparedRate; }

private:
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackEngine)
};
} // namespace hxv
