#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

// What a song costs the engine in memory, by its length: the peak while the live player takes the
// song (the caller's copy included, as a project holds it then) and what stays resident once it
// plays and the caller's copy is gone, over the resident size before (the engine already built, its
// default SoundFont loaded). A song of 16 tracks of eighth notes with a controller every other
// beat, about 140 MIDI events a second; lengths of 2, 8.5 and 34 minutes. Linux only: the peak is
// the kernel's high-water mark, reset before the load.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double statusMiB (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const std::string prefix = std::string (key) + ":";
    while (std::getline (status, line))
        if (line.rfind (prefix, 0) == 0)
            return std::stod (line.substr (prefix.size())) / 1024.0; // kB
    return -1.0;
}

bool resetPeak()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    return (bool) clear;
}

/** A tempo track and 16 tracks of eighth notes with a controller every beat, for `seconds`. */
juce::MidiFile songOf (double seconds)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    file.addTrack (tempo);
    const int eighths = (int) (seconds * 4.0); // 120 BPM
    for (int t = 0; t < 16; ++t)
    {
        const int channel = t + 1;
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::programChange (channel, (t * 7) % 128), 0);
        for (int s = 0; s < eighths; ++s)
        {
            const int key = 40 + (s * 5 + t * 3) % 40;
            track.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 90), s * 240.0);
            track.addEvent (juce::MidiMessage::noteOff (channel, key), s * 240.0 + 200.0);
            if (s % 2 == 0 && t % 2 == 0)
                track.addEvent (juce::MidiMessage::controllerEvent (channel, 11, 64 + s % 64), s * 240.0);
        }
        track.updateMatchedPairs();
        file.addTrack (track);
    }
    return file;
}

void BM_EngineMemoryBySongLength (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    hxv::AudioEngine engine;
    engine.prepareToPlay (block, rate);
    juce::AudioBuffer<float> out (2, block);

    // The default SoundFont, which the first song starts loading, is the engine's and not the song's.
    engine.getPlayback().loadMidiFile (songOf (1.0));
    engine.getInstruments().applyGmProgramsToTracks (true, false);
    engine.getPlayback().clearMidiSequence();

    double peak = 0.0, resident = 0.0, events = 0.0;
    for (auto _ : state)
    {
        malloc_trim (0);
        const double before = statusMiB ("VmRSS");
        auto song = std::make_unique<juce::MidiFile> (songOf (seconds));
        for (int t = 0; t < song->getNumTracks(); ++t)
            events += song->getTrack (t)->getNumEvents();

        if (! resetPeak())
        {
            state.SkipWithError ("the peak cannot be reset here");
            return;
        }
        engine.getPlayback().loadMidiFile (*song);
        song.reset(); // the caller's copy, as a project's rebuild drops it once handed over
        engine.getPlayback().play();
        for (int b = 0; b < 100; ++b)
        {
            juce::AudioSourceChannelInfo info (&out, 0, block);
            engine.getNextAudioBlock (info);
        }
        malloc_trim (0);
        peak = statusMiB ("VmHWM") - before;
        resident = statusMiB ("VmRSS") - before;
        engine.getPlayback().stop();
        engine.getPlayback().clearMidiSequence();
    }

    state.counters["song_s"] = seconds;
    state.counters["events"] = events / (double) state.iterations();
    state.counters["peak_mib"] = peak;
    state.counters["resident_mib"] = resident;
}
BENCHMARK (BM_EngineMemoryBySongLength)->Arg (128)->Arg (512)->Arg (2040)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
