#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace hxv
{
/** One audio track's settings as the views read them and the project synchronisation writes them. */
struct AudioTrackState
{
    int id = 0;
    juce::String name;
    float volume = 0.8f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    bool armed = false;
    float inputTrimDb = 0.0f;
    float gainTrimDb = 0.0f;
    bool phaseInvert = false;
    int hpfMode = 0;
    float hpfCutoffHz = 0.0f;
    float lpfCutoffHz = 20000.0f;
    int inputChannel = 0;
    bool stereoInput = false;
    int monitorMode = 1;
    float sendA = 0.0f;
    float sendB = 0.0f;
};

/** A track's meters: input peak and level, output peak and level, then the per-channel values
    (input peak L/R, input RMS L/R, output peak L/R, output RMS L/R). */
struct AudioTrackMeters
{
    enum Index
    {
        inputPeak, inputLevel, outputPeak, outputLevel,
        inputPeakLeft, inputPeakRight, inputRmsLeft, inputRmsRight,
        outputPeakLeft, outputPeakRight, outputRmsLeft, outputRmsRight,
        count
    };

    std::array<float, count> values {};

    float operator[] (int index) const noexcept { return values[(size_t) index]; }
};

/** What one block of the audio tracks is rendered with; filled by the caller per block. */
struct AudioTrackRenderContext
{
    double sampleRate = 0.0; // 0 or less: the engine's prepared rate
    int numSamples = 0;
    bool playing = false;
    double positionSeconds = 0.0;
    double bpm = 120.0;
    double playbackRateRatio = 1.0;
    bool externalSolo = false; // a MIDI track is soloed
    bool recording = false;
    bool clickEnabled = false;
    const juce::AudioBuffer<float>* inputBuffer = nullptr;
    int inputStartSample = 0;
    juce::AudioBuffer<float>* sendABuffer = nullptr;
    juce::AudioBuffer<float>* sendBBuffer = nullptr;
};

/** Whether a track sounds inside a beat range, for the offline renders' role filter. */
struct AudioTrackActivity
{
    int trackId = -1;
    juce::String name;
    bool mute = false;
    bool solo = false;
    bool active = false;
};

/** A track's mute and solo flags, as the role-filtered render restores them. */
struct AudioTrackMuteSolo
{
    int trackId = -1;
    bool mute = false;
    bool solo = false;
};
} // namespace hxv
