#pragma once

#include "engine/AudioEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace enginetest
{
struct NoteSpec
{
    int channel = 1; // 1-based MIDI channel
    int note = 60;
    double startSeconds = 0.0;
    double lengthSeconds = 0.5;
    float velocity = 0.8f;
};

/** A one-track file at 120 BPM and 960 ticks per quarter note; an optional program change per
    channel at time 0. */
juce::MidiFile makeMidiFile (const std::vector<NoteSpec>& notes, const std::vector<std::pair<int, int>>& programs = {});

/** A note held from 0 to lengthSeconds on channel 1, so a sequence lasts exactly that long. */
juce::MidiFile makeHeldNote (double lengthSeconds, int channel = 1);

/** Sixteen tracks of GM parts (channel 10 drums) over the given bars at 120 BPM. */
juce::MidiFile makeSixteenTrackSong (int bars);

/** An engine driven without hardware, prepared for 512 samples at the rate. */
void prepareHeadless (hxv::AudioEngine& engine, double rate = 48000.0, int block = 512);

/** Renders count blocks and appends them to the stereo capture, which grows as needed. */
void renderBlocks (hxv::AudioEngine& engine, int count, int blockSize, juce::AudioBuffer<float>* capture = nullptr);

float rms (const juce::AudioBuffer<float>& buffer, int start, int length);

/** A path to TimGM6mb or another small font from ORVANE_SOUNDFONT_PATH; empty when none is set. */
juce::File testSoundFont();

struct RecordingListener : public hxv::AudioEngine::Listener
{
    void transportStateChanged (hxv::TransportState state) override { states.push_back (static_cast<int> (state)); }
    void playheadMoved (double seconds) override { moves.push_back (seconds); }
    void playbackFinished() override { ++finished; }

    std::vector<int> states;
    std::vector<double> moves;
    int finished = 0;
};
} // namespace enginetest
