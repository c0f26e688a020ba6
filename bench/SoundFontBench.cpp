/*
 * Builds a synthetic song, writes it to disk as a MIDI file, and times the in-process renderer and
 * an external fluidsynth process on it. A second file with a single short note goes through
 * fluidsynth as well, so that its launch and font loading can be subtracted from the full runs.
 * Both songs live in a temporary folder that is removed before the averages are published as
 * counters. A failed load or fluidsynth run ends the loop, and only iterations in which every
 * measurement succeeded enter the averages.
 */
#include "../tests/instruments/SoundFontMidiRender.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>

// Offline render speed of a sixteen-channel General MIDI file through the SoundFont players against the
// fluidsynth command's fast render of the same file with the same font.
namespace
{
constexpr int bars = 32; // 64 s at 120 BPM

juce::String fontPath()
{
    // The override counts only when it is an absolute path to an existing file. The fallback is
    // returned unchecked, so a missing font first shows up as a failed load in the benchmark.
    const auto path = juce::SystemStats::getEnvironmentVariable ("ORVANE_SOUNDFONT_PATH", {});
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        return path;
    return "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

// Fifteen melodic channels (arpeggios, chords and bass, with pan, volume and some pitch bend) and drums.
juce::MidiFile makeSong (bool nearlyEmpty)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    // Beats become ticks with the same 480 that setTicksPerQuarterNote gets below; changing one
    // alone would alter the tempo. addEvent inserts by time stamp, so the loops may add events out
    // of order.
    auto at = [&] (juce::MidiMessage m, double beat) { track.addEvent (m, beat * 480.0); };

    if (nearlyEmpty)
    {
        at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        at (juce::MidiMessage::noteOff (1, 60), 0.1);
        juce::MidiFile f;
        f.setTicksPerQuarterNote (480);
        f.addTrack (track);
        return f;
    }

    // Indexed by channel minus one. The entry for channel 10 is a placeholder, since the drum
    // channel gets no program change.
    const int programs[16] = { 0, 4, 24, 32, 40, 48, 56, 61, 65, 0, 73, 80, 88, 89, 11, 19 };
    const int roots[4] = { 48, 53, 55, 50 };
    for (int c = 1; c <= 16; ++c)
    {
        if (c != 10)
            at (juce::MidiMessage::programChange (c, programs[c - 1]), 0);
        at (juce::MidiMessage::controllerEvent (c, 7, 90 + c % 3 * 10), 0);
        // Spreads the pan positions within 0 to 127: channel 1 gets 37, channel 4 gets 148 % 128 =
        // 20.
        at (juce::MidiMessage::controllerEvent (c, 10, (c * 37) % 128), 0);
    }

    for (int bar = 0; bar < bars; ++bar)
    {
        const double b0 = bar * 4.0;
        const int root = roots[bar % 4];
        for (int c = 1; c <= 16; ++c)
        {
            if (c == 10)
            {
                for (int s = 0; s < 16; ++s)
                {
                    const double t = b0 + s * 0.25;
                    at (juce::MidiMessage::noteOn (10, 42, (juce::uint8) (70 + (s % 4) * 10)), t);
                    at (juce::MidiMessage::noteOff (10, 42), t + 0.2);
                    if (s % 4 == 0)
                    {
                        // Key 36 falls on steps 0 and 8, key 38 on steps 4 and 12.
                        at (juce::MidiMessage::noteOn (10, s % 8 == 0 ? 36 : 38, (juce::uint8) 110), t);
                        at (juce::MidiMessage::noteOff (10, s % 8 == 0 ? 36 : 38), t + 0.2);
                    }
                }
                continue;
            }

            const int octave = 12 * (c % 3);
            if (c % 4 == 0)
            {
                // Held chords.
                for (int n : { 0, 4, 7 })
                {
                    at (juce::MidiMessage::noteOn (c, root + octave + n, (juce::uint8) 80), b0);
                    at (juce::MidiMessage::noteOff (c, root + octave + n), b0 + 3.9);
                }
            }
            else
            {
                // Eighth-note arpeggios.
                const int pattern[4] = { 0, 4, 7, 12 };
                for (int s = 0; s < 8; ++s)
                {
                    // Adding the channel shifts where each arpeggio starts: channel 1 plays
                    // offsets 4, 7, 12, 0, channel 2 plays 7, 12, 0, 4. The highest key is 55 + 24
                    // + 12 = 91, well inside the MIDI range.
                    const int key = root + octave + pattern[(s + c) % 4];
                    at (juce::MidiMessage::noteOn (c, key, (juce::uint8) (80 + s * 4)), b0 + s * 0.5);
                    at (juce::MidiMessage::noteOff (c, key), b0 + s * 0.5 + 0.45);
                }
            }
            // Channel 5 bends arpeggios and channel 12 bends held chords. The wheel alternates
            // between 9692 and 6692 around the centre of 8192 and is not recentred, so the last
            // bend of a bar carries into the next.
            if (c == 5 || c == 12)
                for (int s = 0; s < 8; ++s)
                    at (juce::MidiMessage::pitchWheel (c, 8192 + (s % 2 == 0 ? 1500 : -1500)), b0 + s * 0.5 + 0.25);
        }
    }
    track.updateMatchedPairs();
    juce::MidiFile f;
    f.setTicksPerQuarterNote (480);
    f.addTrack (track);
    return f;
}

juce::File writeSong (const juce::File& file, bool nearlyEmpty)
{
    // FileOutputStream appends to an existing file, so an old one has to go first. The stream is
    // flushed and closed on return, before anyone reads the file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    makeSong (nearlyEmpty).writeTo (out);
    return file;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Wall-clock seconds of one fluidsynth fast render, or a negative value when it could not run.
double runFluidSynth (const juce::StringArray& extra, const juce::String& font, const juce::File& midi, const juce::File& wav)
{
    juce::StringArray args { "fluidsynth", "-ni" };
    args.addArray (extra);
    args.addArray ({ "-F", wav.getFullPathName(), "-r", "44100", font, midi.getFullPathName() });
    juce::ChildProcess process;
    const auto start = std::chrono::steady_clock::now();
    if (! process.start (args, juce::ChildProcess::wantStdOut))
        return -1;
    // Drains the pipe until the child closes its output, so that a full pipe cannot stall it. The
    // measured time covers launch, font loading, rendering and writing the WAV.
    process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (600000) || process.getExitCode() != 0)
        return -1;
    return secondsSince (start);
}

void BM_SoundFontPlayerVsFluidSynth (benchmark::State& state)
{
    const auto font = fontPath();
    const auto folder = juce::File::createTempFile ("sf2bench");
    folder.createDirectory();
    const auto song = writeSong (folder.getChildFile ("song.mid"), false);
    const auto tiny = writeSong (folder.getChildFile ("tiny.mid"), true);
    const auto wav = folder.getChildFile ("out.wav");

    juce::MidiFile midi;
    {
        juce::FileInputStream in (song);
        midi.readFrom (in);
    }
    const auto sequence = sf2test::GeneralMidiRenderer::flatten (midi);
    // The 2.0 is the same tail that is passed to render below; keep the two equal or realtime_x is
    // wrong.
    const double songSeconds = sequence.getEndTime() + 2.0;

    double player = 0, playerWithLoad = 0, fluid = 0, fluidStartup = 0, fluidDry = 0;
    int runs = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        // A new renderer for each iteration makes every run pay for its own font load, which is
        // timed apart from the render.
        sf2test::GeneralMidiRenderer renderer;
        if (! renderer.load (font, 44100.0, 512))
        {
            state.SkipWithError ("the SoundFont did not load");
            break;
        }
        const double load = secondsSince (start);
        start = std::chrono::steady_clock::now();
        auto out = renderer.render (sequence, 2.0);
        const double render = secondsSince (start);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        // Only the render counts as the iteration's time; the load and the fluidsynth runs stay
        // out of it.
        state.SetIterationTime (render);

        const double f = runFluidSynth ({}, font, song, wav);
        const double s = runFluidSynth ({}, font, tiny, wav);
        // Same song with reverb and chorus switched off.
        const double d = runFluidSynth ({ "-R", "0", "-C", "0" }, font, song, wav);
        if (f < 0 || s < 0 || d < 0)
        {
            state.SkipWithError ("fluidsynth is not installed or failed");
            break;
        }
        player += render;
        playerWithLoad += load + render;
        fluid += f;
        fluidStartup += s;
        fluidDry += d;
        ++runs;
    }
    folder.deleteRecursively();
    // Nothing completed, so leave the error as the result and avoid dividing by zero.
    if (runs == 0)
        return;

    player /= runs;
    playerWithLoad /= runs;
    fluid /= runs;
    fluidStartup /= runs;
    fluidDry /= runs;
    state.counters["song_s"] = songSeconds;
    state.counters["player_render_s"] = player;
    state.counters["player_load_render_s"] = playerWithLoad;
    state.counters["fluidsynth_s"] = fluid;
    state.counters["fluidsynth_startup_s"] = fluidStartup;
    state.counters["fluidsynth_dry_s"] = fluidDry;
    state.counters["realtime_x"] = songSeconds / player;
    // Above 1: the players render faster than fluidsynth.
    state.counters["ratio_render"] = (fluid - fluidStartup) / player;
    // The player's time is its normal render here too. For example, 1.4 s dry, 0.4 s startup and
    // 0.5 s for the player give a ratio of 2.
    state.counters["ratio_dry_render"] = (fluidDry - fluidStartup) / player;
    // Startup stays in on both sides: the full fluidsynth process against the player's load plus
    // render.
    state.counters["ratio_whole_process"] = fluid / playerWithLoad;
}
} // namespace

BENCHMARK (BM_SoundFontPlayerVsFluidSynth)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
