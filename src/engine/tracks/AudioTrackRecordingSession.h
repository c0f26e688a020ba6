#pragma once

#include "engine/tracks/AudioTrackEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace hxv
{
/** One armed track's take while it records. The audio thread hands blocks to the writer's FIFO
    and keeps the peak overview; the recorder thread moves the FIFO to disk. */
struct AudioTrackEngine::ActiveRecordingSession
{
    static constexpr int maxPeaks = 16384;
    static constexpr int fifoFrames = 262144;
    static constexpr juce::uint32 takeColour = 0xFFE63946;

    int trackId = 0;
    juce::String trackName;
    juce::File file;
    double startBeat = 0.0, bpm = 120.0, sampleRate = 44100.0;
    int numChannels = 1;
    int latencySamples = 0;

    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    std::atomic<juce::int64> samplesWritten { 0 };

    std::unique_ptr<std::atomic<float>[]> peaks { new std::atomic<float>[maxPeaks] {} };
    std::atomic<int> peakCount { 0 };
    float runningPeak = 0.0f;
    int peakCounter = 0;
    int samplesPerPeak = 256;

    // Frames the FIFO refused; written as silence before the next block, so nothing after a disk
    // stall moves earlier in the take. Audio thread only.
    juce::int64 droppedFrames = 0;
    juce::AudioBuffer<float> silence;
};
} // namespace hxv
