/*
 * Times what the message thread pays to bring the engine and the library panel up to date. The two
 * track benchmarks empty the mixer, add their own tracks and then repeat the sync on an unchanged
 * project, so the figure is the cost of a sync that finds nothing new. The library benchmark reads
 * the listing on another thread, clocks the hand-over to the panel itself and reports an error if
 * the slowest hand-over passes its goal. All set-up stays outside the timed loops.
 */
#include "engine/AudioEngine.h"
#include "main/common/AudioTrackSync.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentLibraryChoices.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "util/Json.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>

// The engine sync runs after every result and on every audio track or clip that appears, on the
// message thread, so it must stay far below the 33 ms timer tick: 64 MIDI tracks, 32 audio tracks
// whose three-minute clips are decoded once and then kept; and a library listing of 10000 samples.

namespace
{
namespace IDs = Project::IDs;

// Owns a folder for the length of one benchmark. The benchmarks declare it first, so it is
// destroyed last and the files outlive the engine or panel that was given their paths.
struct TempDir
{
    // createTempFile only picks an unused name, so the folder still has to be made.
    TempDir() : folder (juce::File::createTempFile ("orvane_sync_bench")) { folder.createDirectory(); }
    ~TempDir() { folder.deleteRecursively(); }
    juce::File folder;
};

void clearTracks (Project::ProjectState& project)
{
    auto mixer = project.getMixerNode();

    // Counts down because removing child i moves the later ones up a place; counting forward would
    // step over the neighbour of each removed track.
    for (int i = mixer.getNumChildren(); --i >= 0;)
        if (mixer.getChild (i).hasType (IDs::TRACK))
            mixer.removeChild (i, nullptr);
}

juce::File writeSilentWav (const juce::File& file, double seconds)
{
    juce::WavAudioFormat wav;
    // 44100 frames at 44100 Hz are one second, so each pass of the loop below adds a second: 180.0
    // gives 180 passes, and a fraction of a second is dropped.
    juce::AudioBuffer<float> audio (2, 44100);
    audio.clear();
    // The writer owns the stream and completes the WAV header when it is destroyed at the end of
    // this function, so the file is whole once the caller has it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0,
                                                                           2, 16, {}, 0));
    for (int s = 0; s < (int) seconds && writer != nullptr; ++s)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}
} // namespace

static void BM_SyncSixtyFourMidiTracks (benchmark::State& state)
{
    Project::ProjectState project;
    hxv::AudioEngine engine;
    clearTracks (project);

    for (int i = 0; i < 64; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, i, nullptr);
        track.setProperty (IDs::name, "Track " + juce::String (i + 1), nullptr);
        track.setProperty (IDs::instrumentId, "default_sine", nullptr);
        project.getMixerNode().appendChild (track, nullptr);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (syncMidiTracksToEngine (project, engine, "lofi"));
}
BENCHMARK (BM_SyncSixtyFourMidiTracks)->Unit (benchmark::kMillisecond);

static void BM_SyncThirtyTwoAudioTracksAfterTheFirst (benchmark::State& state)
{
    TempDir temp;
    Project::ProjectState project;
    hxv::AudioEngine engine;
    clearTracks (project);
    const auto clipFile = writeSilentWav (temp.folder.getChildFile ("clip.wav"), 180.0);

    for (int i = 0; i < 32; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, i, nullptr);
        track.setProperty (IDs::trackType, "audio", nullptr);
        track.setProperty (IDs::audioTrackId, i + 1, nullptr);
        juce::ValueTree clip (IDs::AUDIO_CLIP);
        // The 32 clips share one file but each has its own id, "clip0" to "clip31".
        clip.setProperty (IDs::clipId, "clip" + juce::String (i), nullptr);
        clip.setProperty (IDs::path, clipFile.getFullPathName(), nullptr);
        track.getOrCreateChildWithName (IDs::AUDIO_CLIPS, nullptr).appendChild (clip, nullptr);
        project.getMixerNode().appendChild (track, nullptr);
    }

    syncAudioTracksToEngine (project, engine, {}); // decodes each clip once

    for (auto _ : state)
    {
        syncAudioTracksToEngine (project, engine, {});
        // The clock stands still during collectRetired(), so the result covers the sync alone.
        state.PauseTiming();
        engine.getAudioTrackEngine().collectRetired();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_SyncThirtyTwoAudioTracksAfterTheFirst)->Unit (benchmark::kMillisecond);

// A finished library scan of 10000 samples as the window meets it: the listing is read (JSON, the
// manifest, every file looked for, the search keys) on a worker, as the app does, and the time is
// the message thread's share, the panel adopting it. whole_read_ms is what the message thread
// waited when it read the listing itself. Fails when the share is not far below the tick.
static void BM_ParseTenThousandLibraryEntries (benchmark::State& state)
{
    constexpr double goalMs = 8.0;
    TempDir temp;
    juce::Array<juce::var> entries;

    // i % 20 spreads the files over 20 folders of 500 each. They hold a single character, as the
    // listing only needs them to exist.
    for (int i = 0; i < 10000; ++i)
    {
        const auto file = temp.folder.getChildFile ("pack" + juce::String (i % 20)).getChildFile ("Keys_" + juce::String (i) + ".wav");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        // A DynamicObject is reference counted: the var made from it below takes ownership, so
        // nothing here deletes it.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("absolute_path", file.getFullPathName());
        entry->setProperty ("display_name", "Inst_RnB Keys " + juce::String (i));
        entry->setProperty ("category", "keys");
        entry->setProperty ("tags", juce::Array<juce::var> { "rnb", "keys" });
        entries.add (juce::var (entry));
    }

    auto* instruments = new juce::DynamicObject();
    // The property takes a copy of the array, so entries.size() is still 10000 for the count
    // below.
    instruments->setProperty ("keys", entries);
    auto* root = new juce::DynamicObject();
    root->setProperty ("count", entries.size());
    root->setProperty ("instruments", juce::var (instruments));
    const auto json = juce::JSON::toString (juce::var (root), true);

    InstrumentBrowserPanel panel { nullptr };
    panel.setBounds (0, 0, 860, 640);
    double worstMs = 0.0, wholeReadMs = 0.0;
    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        // Capturing json by reference is sound because get() waits for the worker before this pass
        // goes on.
        auto read = std::async (std::launch::async,
                                [&json]
                                {
                                    const auto parsed = util::parseJson (json);
                                    benchmark::DoNotOptimize (parseInstrumentLibraryChoices (parsed));
                                    return InstrumentBrowserPanel::readScanResult (parsed);
                                });
        auto listing = read.get();

        const auto start = Clock::now();
        panel.adoptScanResult (std::move (listing));
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        state.SetIterationTime (ms / 1000.0);
        // The goal is held against the slowest pass, not the mean, as one slow hand-over is enough
        // to delay a tick. whole_read_ms, by contrast, is the last pass's value.
        worstMs = std::max (worstMs, ms);

        const auto wholeStart = Clock::now();
        panel.applyScanResult (json);
        wholeReadMs = std::chrono::duration<double, std::milli> (Clock::now() - wholeStart).count();
    }

    state.counters["worst_ms"] = worstMs;
    state.counters["whole_read_ms"] = wholeReadMs;
    state.counters["goal_ms"] = goalMs;
    // The status is checked first, since a short time means nothing if the panel did not take the
    // listing.
    if (panel.getStatusText() != "Loaded 10000 instruments")
        state.SkipWithError (("the listing was not shown: " + panel.getStatusText()).toRawUTF8());
    else if (worstMs > goalMs)
        state.SkipWithError ("missed the goal: the message thread's share is not far below the 33 ms tick");
}
BENCHMARK (BM_ParseTenThousandLibraryEntries)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
