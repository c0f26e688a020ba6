#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// The engine's offline bounce of the sixteen-track General MIDI file that make_gm16.py writes (every
// track on its SoundFont slot, a reverb send, the master limiter, the 24-bit WAV writer) against
// fluidsynth's fast render of the same file with the same font, timed side by side in one run, each
// from reading the song and the font to the WAV written.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double goalRatio = 3.0; // the whole bounce at least three times as fast as fluidsynth's

const char* const fonts[] = { "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2" };

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

/** Runs a command to its end; its wall-clock seconds, or a negative value when it failed. */
double runTimed (const juce::StringArray& args)
{
    juce::ChildProcess process;
    const auto start = std::chrono::steady_clock::now();
    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1.0;
    process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (600000) || process.getExitCode() != 0)
        return -1.0;
    return secondsSince (start);
}

bool writeSong (const juce::File& midi)
{
    const auto generator = juce::File (ORVANE_BENCH_SOURCE_DIR).getChildFile ("make_gm16.py");
    return runTimed ({ "python3", generator.getFullPathName(), midi.getFullPathName() }) >= 0.0 && midi.existsAsFile();
}

void BM_OfflineBounceVsFluidSynth (benchmark::State& state)
{
    const juce::File font (fonts[state.range (0)]);
    if (! font.existsAsFile())
    {
        state.SkipWithError ("the SoundFont is not installed");
        return;
    }
    ::setenv ("ORVANE_SOUNDFONT_PATH", font.getFullPathName().toRawUTF8(), 1);

    const auto folder = juce::File::createTempFile ("bouncebench");
    folder.createDirectory();
    const auto song = folder.getChildFile ("gm16_64bars.mid");
    if (! writeSong (song))
    {
        folder.deleteRecursively();
        state.SkipWithError ("python3 could not write the song");
        return;
    }

    const bool withFluidSynth = runTimed ({ "fluidsynth", "--version" }) >= 0.0;
    const auto engineWav = folder.getChildFile ("engine.wav");
    const auto fluidWav = folder.getChildFile ("out.wav");
    std::vector<double> engineTimes, setupTimes, fluidTimes;
    double songSeconds = 0.0;

    // Each round starts from a fresh engine, so the font's set-up is timed as fluidsynth's is: from
    // reading the song and the font to the WAV written.
    for (auto _ : state)
    {
        auto engine = std::make_unique<hxv::AudioEngine>();
        engine->prepareToPlay (block, rate);
        for (int t = 0; t < 16; ++t)
            engine->getSends().setTrackSend (t, 0, 0.25f);

        const auto start = std::chrono::steady_clock::now();
        const bool loaded = engine->getPlayback().loadMidiFile (song);
        engine->getInstruments().applyGmProgramsToTracks (true, false);
        const double setup = secondsSince (start);

        if (! loaded || ! engine->getInstruments().isDefaultSoundFontLoaded())
        {
            state.SkipWithError ("the project did not load");
            break;
        }

        const bool ok = engine->getOfflineRender().renderProjectToWav (engineWav, rate);
        const double seconds = secondsSince (start);
        if (! ok)
        {
            state.SkipWithError ("the bounce failed");
            break;
        }
        state.SetIterationTime (seconds);
        engineTimes.push_back (seconds);
        setupTimes.push_back (setup);
        songSeconds = engine->getPlayback().getTotalLength();
        engine.reset();

        if (withFluidSynth)
        {
            const double f = runTimed ({ "fluidsynth", "-F", fluidWav.getFullPathName(), "-r", "48000", "-ni",
                                         font.getFullPathName(), song.getFullPathName() });
            if (f > 0.0)
                fluidTimes.push_back (f);
        }
    }

    folder.deleteRecursively();
    if (engineTimes.empty())
        return;

    const double engineMedian = median (engineTimes);
    state.counters["song_s"] = songSeconds;
    state.counters["engine_s"] = engineMedian;
    state.counters["engine_setup_s"] = median (setupTimes);
    std::printf ("%s: engine bounce %.3f s with %.3f s of set-up (medians of %d)", font.getFileName().toRawUTF8(),
                 engineMedian, median (setupTimes), (int) engineTimes.size());
    if (! fluidTimes.empty())
    {
        const double fluidMedian = median (fluidTimes);
        state.counters["fluidsynth_s"] = fluidMedian;
        state.counters["ratio"] = fluidMedian / engineMedian; // above 1: the engine is faster
        std::printf (", fluidsynth %.3f s, ratio %.2fx", fluidMedian, fluidMedian / engineMedian);

        if (fluidMedian / engineMedian < goalRatio)
            state.SkipWithError ("missed the goal: less than 3x fluidsynth's speed");
    }
    else
    {
        std::printf (", fluidsynth not run");
    }
    std::printf ("\n");
    std::fflush (stdout);
}
} // namespace

BENCHMARK (BM_OfflineBounceVsFluidSynth)
    ->Arg (0)
    ->Arg (1)
    ->ArgName ("font")
    ->UseManualTime()
    ->Unit (benchmark::kSecond)
    ->Iterations (5);
