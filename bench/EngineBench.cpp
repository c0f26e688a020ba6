/*
 * Writes a generated song to a temporary folder, loads it into a real engine and times the
 * engine's audio callback block by block, without an audio device. Each benchmark gets its engine
 * from playingProject, which hands back a project already looping, or null after marking the run
 * as skipped, so callers test for null before they touch the engine. Two benchmarks share one
 * measuring loop and differ only in whether a second thread works on the same engine meanwhile.
 * The third passes the playing engine to a file writer.
 */
#include "engine/AudioEngine.h"

#include "LiveRenderFile.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

// The live render's cost per 512-sample block of a sixteen-track General MIDI song through the whole
// chain (slots, sends, buses, master limiter).
namespace
{
constexpr int bars = 64;
constexpr double rate = 48000.0;
constexpr int block = 512;

// The system font wins over the environment variable. A path from the variable is not checked for
// existence here; an empty result means that neither source gave one.
juce::String fontPath()
{
    const juce::File fluid ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    if (fluid.existsAsFile())
        return fluid.getFullPathName();
    return juce::SystemStats::getEnvironmentVariable ("ORVANE_SOUNDFONT_PATH", {});
}

// 64 bars of four beats at 500,000 microseconds a beat (120 BPM) make 128 s. Everything is
// computed from channel, bar and step, with nothing random, so each run plays the same notes.
juce::MidiFile makeSong()
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    // Indexed by channel minus one. The tenth entry is never sent, because channel 10 is General
    // MIDI's percussion channel and gets no program change below.
    const int programs[16] = { 0, 33, 48, 25, 81, 89, 56, 73, 11, 0, 19, 65, 40, 52, 4, 95 };
    const int roots[4] = { 48, 53, 55, 50 };

    for (int c = 1; c <= 16; ++c)
    {
        juce::MidiMessageSequence track;
        // Beats become ticks at 480 a beat, so beat 1.5 is tick 720. addEvent keeps the sequence
        // in time order, so a chord's late note-offs may be added before earlier events.
        const auto at = [&] (const juce::MidiMessage& m, double beat) { track.addEvent (m, beat * 480.0); };
        if (c == 1)
            at (juce::MidiMessage::tempoMetaEvent (500000), 0);
        if (c != 10)
            at (juce::MidiMessage::programChange (c, programs[c - 1]), 0);
        // Controller 10 is pan. Steps of 37 modulo 128 spread the channels across the stereo
        // field: channel 1 gets 37, channel 4 gets 20.
        at (juce::MidiMessage::controllerEvent (c, 10, (c * 37) % 128), 0);

        for (int bar = 0; bar < bars; ++bar)
        {
            const double b0 = bar * 4.0;
            // The root changes every bar in a cycle of four, raised by zero to two octaves by
            // channel. The highest note is 55 + 24 + 12 = 91, well within MIDI's 127.
            const int root = roots[bar % 4] + 12 * (c % 3);
            if (c == 10)
            {
                for (int s = 0; s < 16; ++s)
                {
                    // The uint8 cast selects the noteOn overload with velocities from 0 to 127;
                    // the other one takes a float from 0 to 1.
                    at (juce::MidiMessage::noteOn (10, 42, (juce::uint8) (70 + (s % 4) * 10)), b0 + s * 0.25);
                    at (juce::MidiMessage::noteOff (10, 42), b0 + s * 0.25 + 0.2);
                    if (s % 4 == 0)
                    {
                        at (juce::MidiMessage::noteOn (10, s % 8 == 0 ? 36 : 38, (juce::uint8) 110), b0 + s * 0.25);
                        at (juce::MidiMessage::noteOff (10, s % 8 == 0 ? 36 : 38), b0 + s * 0.25 + 0.2);
                    }
                }
            }
            else if (c % 4 == 0)
            {
                // Channels 4, 8, 12 and 16 hold a triad for 3.9 beats, released just before the
                // next bar's chord, which keeps long voices sounding under the short notes.
                for (int n : { 0, 4, 7 })
                {
                    at (juce::MidiMessage::noteOn (c, root + n, (juce::uint8) 80), b0);
                    at (juce::MidiMessage::noteOff (c, root + n), b0 + 3.9);
                }
            }
            else
            {
                const int pattern[4] = { 0, 4, 7, 12 };
                // Eight eighth notes a bar, each released 0.05 beats before the next. Adding the
                // channel to the step makes neighbouring channels start at different points of the
                // pattern.
                for (int s = 0; s < 8; ++s)
                {
                    at (juce::MidiMessage::noteOn (c, root + pattern[(s + c) % 4], (juce::uint8) (80 + s * 4)), b0 + s * 0.5);
                    at (juce::MidiMessage::noteOff (c, root + pattern[(s + c) % 4]), b0 + s * 0.5 + 0.45);
                }
            }
        }
        track.updateMatchedPairs();
        file.addTrack (track);
    }
    return file;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct Project
{
    juce::File folder = juce::File::createTempFile ("enginebench");
    juce::File song;
    hxv::AudioEngine engine;
    bool ready = false;

    Project()
    {
        // createTempFile only picks an unused name, so the folder has to be created before the
        // song can go into it.
        folder.createDirectory();
        song = folder.getChildFile ("song.mid");
        {
            // The inner scope closes the stream, and so flushes the file, before loadMidiFile
            // reads it.
            juce::FileOutputStream out (song);
            makeSong().writeTo (out);
        }
        engine.prepareToPlay (block, rate);
        for (int t = 0; t < 16; ++t)
            engine.getSends().setTrackSend (t, 0, 0.25f);
        // Programs are applied after the load, when the song's tracks are there. ready ends up
        // true only if both the song and the default SoundFont loaded.
        ready = engine.getPlayback().loadMidiFile (song);
        engine.getInstruments().applyGmProgramsToTracks (true, false);
        ready = ready && engine.getInstruments().isDefaultSoundFontLoaded();
    }

    ~Project() { folder.deleteRecursively(); }
};

/** The song loaded and playing in a loop (it never ends while measured), or nothing when it could not
    load, with the reason given to the benchmark. */
std::unique_ptr<Project> playingProject (benchmark::State& state)
{
    const auto font = fontPath();
    if (font.isEmpty())
    {
        state.SkipWithError ("no General MIDI SoundFont");
        return {};
    }
    ::setenv ("ORVANE_SOUNDFONT_PATH", font.toRawUTF8(), 1);

    auto project = std::make_unique<Project>();
    if (! project->ready)
    {
        state.SkipWithError ("the project did not load");
        return {};
    }
    project->engine.getPlayback().setLoopEnabled (true);
    project->engine.getPlayback().play();
    return project;
}

/** The block's cost; with lookupsLooping, another thread walks the track slots' lookups the whole
    time, as the window does on every fader step, and the blocks must cost what they cost without. */
void measureLiveBlocks (benchmark::State& state, bool lookupsLooping)
{
    const auto project = playingProject (state);
    if (project == nullptr)
        return;

    auto& engine = project->engine;
    // Shared with the second thread. No return may come between starting that thread and joining
    // it, as destroying a joinable std::thread ends the program.
    std::atomic<bool> stop { false };
    std::atomic<juce::int64> lookups { 0 };
    std::thread window;

    if (lookupsLooping)
        window = std::thread ([&]
                              {
                                  while (! stop.load())
                                  {
                                      for (int t = 0; t < engine.getSlots().getTrackSlotCount(); ++t)
                                      {
                                          benchmark::DoNotOptimize (engine.getSlots().getTrackSlot (t));
                                          benchmark::DoNotOptimize (engine.getSlots().isTrackPadMode (t));
                                          // The thread also writes: it sets the send to the value
                                          // it already has, so the mix stays the same while the
                                          // write path is exercised.
                                          engine.getSends().setTrackSend (t, 0, 0.25f);
                                      }
                                      lookups.fetch_add (1);
                                  }
                              });

    juce::AudioBuffer<float> out (2, block);
    std::vector<double> costs;
    // Room for 65,536 costs, more than the 12,000 iterations used, so the vector does not
    // reallocate between blocks.
    costs.reserve (1 << 16);
    for (auto _ : state)
    {
        juce::AudioSourceChannelInfo info (&out, 0, block);
        // Only the engine call lies between the two clock readings; storing the cost does not
        // count.
        const auto start = std::chrono::steady_clock::now();
        engine.getNextAudioBlock (info);
        costs.push_back (secondsSince (start));
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    // The thread is stopped and joined before the counter is read and before the project, which it
    // refers to, is destroyed.
    stop.store (true);
    if (window.joinable())
        window.join();
    if (lookupsLooping)
        state.counters["lookup_rounds"] = (double) lookups.load();

    if (costs.empty())
        return;
    std::sort (costs.begin(), costs.end());
    double mean = 0.0;
    for (auto c : costs)
        mean += c;
    mean /= (double) costs.size();
    // The time one block may take in real time, about 10.67 ms. A mean of 1.067 ms gives a
    // fraction of 0.1.
    const double budget = block / rate;
    state.counters["mean_us"] = mean * 1e6;
    // For 12,000 sorted costs this is index 11,880, with 119 larger ones after it. The index stays
    // below the size for any non-empty list.
    state.counters["p99_us"] = costs[(size_t) ((double) costs.size() * 0.99)] * 1e6;
    state.counters["max_us"] = costs.back() * 1e6;
    state.counters["mean_fraction_of_block"] = mean / budget;
    state.counters["p99_fraction_of_block"] = costs[(size_t) ((double) costs.size() * 0.99)] / budget;
}
void BM_LiveBlockCost (benchmark::State& state) { measureLiveBlocks (state, false); }
// 12,000 blocks are 128 s of audio, the song's full length. The fixed count has both variants
// render the same stretch, so their figures can be compared.
BENCHMARK (BM_LiveBlockCost)->Iterations (12000);

void BM_LiveBlockCostWhileSlotLookupsLoop (benchmark::State& state) { measureLiveBlocks (state, true); }
BENCHMARK (BM_LiveBlockCostWhileSlotLookupsLoop)->Iterations (12000);

/** 64 s of the song to a file, so that two builds' renders can be compared to the bit. */
void BM_LiveBlockCostRenderToFile (benchmark::State& state)
{
    // Starts from a newly loaded project, so the render begins at the same engine state each time;
    // 6,000 blocks of 512 samples at 48 kHz are the 64 s.
    const auto project = playingProject (state);
    if (project == nullptr)
        return;
    bench::writeLiveRender (state, project->engine, 6000, "gm16-sends");
}
BENCHMARK (BM_LiveBlockCostRenderToFile)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
