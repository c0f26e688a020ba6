#include "engine/AudioEngine.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/BuiltInSynthPresets.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

// The live render's cost per 512-sample block at 48 kHz, as a fraction of one core, for the set-ups
// a user builds: 16 built-in synth tracks of 8 held voices each (the first 16 pitched presets, chords
// re-struck every bar), the same with the 16 heaviest presets that sound all 8 notes of a chord
// (counted, so no monophonic one) and 8-note chords struck on every beat and released before the
// next, and 64 General MIDI tracks (4 a channel) on FluidR3_GM.
// Reports mean and p99 thread CPU time per block and the heap calls the audio thread made while
// measured (heap_calls must be 0).
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** The same chord struck `count` times, `apart` ticks apart and held for `held` ticks each time. */
juce::MidiMessageSequence repeatedChords (int channel, int firstKey, int voices, int count, double apart, double held)
{
    juce::MidiMessageSequence seq;
    for (int n = 0; n < count; ++n)
        for (int v = 0; v < voices; ++v)
        {
            const int key = firstKey + (v * 5) % 36;
            seq.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 90), n * apart);
            seq.addEvent (juce::MidiMessage::noteOff (channel, key), n * apart + held);
        }
    seq.updateMatchedPairs();
    return seq;
}

/** A tempo track and 16 tracks of 8-voice chords, each track on its own channel but the drums'. */
juce::MidiFile sixteenChordTracks (int count, double apart, double held)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    file.addTrack (tempo);
    for (int t = 0; t < 16; ++t)
        file.addTrack (repeatedChords (t == 9 ? 1 : t + 1, 40 + (t % 4) * 3, 8, count, apart, held));
    return file;
}

struct LiveRig
{
    hxv::AudioEngine engine;
    juce::File folder = juce::File::createTempFile ("trackloadbench");
    bool ready = false;

    ~LiveRig() { folder.deleteRecursively(); }

    bool load (const juce::MidiFile& file)
    {
        folder.createDirectory();
        const auto song = folder.getChildFile ("song.mid");
        {
            juce::FileOutputStream out (song);
            file.writeTo (out);
        }
        engine.prepareToPlay (block, rate);
        return engine.loadMidiFile (song);
    }

    /** Gives the 16 tracks the presets in turn; how many took theirs. */
    int assignToSixteenTracks (const std::vector<juce::String>& presets)
    {
        int assigned = 0;
        for (int t = 0; t < 16; ++t)
            assigned += engine.assignInstrument (t, presets[(size_t) t % presets.size()], {}, {}) ? 1 : 0;
        return assigned;
    }

    void measure (benchmark::State& state)
    {
        engine.setLoopEnabled (true);
        engine.play();
        juce::AudioBuffer<float> out (2, block);
        auto renderOne = [&] {
            juce::AudioSourceChannelInfo info (&out, 0, block);
            engine.getNextAudioBlock (info);
        };
        for (int i = 0; i < 200; ++i) // voices sound, caches settle
            renderOne();

        std::vector<double> costs;
        costs.reserve (1 << 16);
        std::size_t heapCalls = 0;
        for (auto _ : state)
        {
            testsupport::AllocationCounter counter;
            const auto start = threadSeconds();
            renderOne();
            costs.push_back (threadSeconds() - start);
            heapCalls += counter.getTotal();
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
        engine.stop();

        std::sort (costs.begin(), costs.end());
        double mean = 0.0;
        for (auto c : costs)
            mean += c;
        mean /= (double) costs.size();
        const double period = block / rate;
        state.counters["mean_core_pct"] = 100.0 * mean / period;
        state.counters["p99_core_pct"] = 100.0 * costs[(size_t) ((double) costs.size() * 0.99)] / period;
        state.counters["heap_calls"] = (double) heapCalls;
    }
};

void BM_LiveBuiltInSynth16Tracks8Voices (benchmark::State& state)
{
    LiveRig rig;
    std::vector<juce::String> presets;
    for (int row = 0; row < hxv::builtInSynthPresetCount && (int) presets.size() < 16; ++row)
        if (hxv::getBuiltInSynthPresetRecord (row).voiceModel() != hxv::drumsModel)
            presets.push_back (hxv::getBuiltInSynthPresetRecord (row).id);

    // Held chords, one a bar for 16 bars.
    if (! rig.load (sixteenChordTracks (16, 1920.0, 1900.0)))
    {
        state.SkipWithError ("the song did not load");
        return;
    }
    const int assigned = rig.assignToSixteenTracks (presets);
    int synths = 0;
    for (int t = 0; t < rig.engine.getTrackSlotCount(); ++t)
        synths += rig.engine.isTrackBuiltInSynth (t) ? 1 : 0;
    rig.measure (state);
    state.counters["assigned"] = assigned;
    state.counters["synth_tracks"] = synths;
}
BENCHMARK (BM_LiveBuiltInSynth16Tracks8Voices)->Iterations (6000);

struct RankedPreset
{
    double fastest = 0.0;
    juce::String id;
    int voices = 0; // sounding in the block the 8-note chord is struck
};

/** The presets that sound all 8 notes of a struck chord, dearest first: each one's fastest block with
    the chord held. A monophonic preset sounds one of the 8, so it is left out. */
std::vector<RankedPreset> polyphonicPresetsByCost()
{
    std::vector<RankedPreset> costs;
    juce::AudioBuffer<float> out (2, block);

    for (int row = 0; row < hxv::builtInSynthPresetCount; ++row)
    {
        const auto& record = hxv::getBuiltInSynthPresetRecord (row);
        if (record.voiceModel() == hxv::drumsModel)
            continue;

        hxv::BuiltInSynth synth;
        synth.loadPreset (record.id, false);
        synth.prepareToPlay (rate, block);
        double fastest = 1.0;
        int fewestVoices = 8; // right after each strike: a monophonic preset sounds one of the 8
        for (int b = 0; b < 96; ++b)
        {
            if (b % 24 == 0)
                for (int v = 0; v < 8; ++v)
                    synth.noteOn (40 + (v * 5) % 36, 0.7f);
            out.clear();
            const auto start = threadSeconds();
            synth.render (out, 0, block);
            fastest = std::min (fastest, threadSeconds() - start);
            if (b % 24 == 0)
                fewestVoices = std::min (fewestVoices, synth.getActiveVoiceCount());
        }
        if (fewestVoices == 8)
            costs.push_back ({ fastest, record.id, fewestVoices });
    }

    std::sort (costs.begin(), costs.end(), [] (const auto& a, const auto& b) { return a.fastest > b.fastest; });
    return costs;
}

void BM_LiveBuiltInSynth16HeaviestPresetsStruckEveryBeat (benchmark::State& state)
{
    const auto ranked = polyphonicPresetsByCost();
    if (ranked.empty())
    {
        state.SkipWithError ("no preset sounds an 8-note chord");
        return;
    }
    // Fewer than 16 presets are polyphonic: the tracks past them take the dearest ones again.
    std::vector<juce::String> presets;
    int voices = 8;
    for (size_t p = 0; p < std::min<size_t> (16, ranked.size()); ++p)
    {
        presets.push_back (ranked[p].id);
        voices = std::min (voices, ranked[p].voices);
    }

    LiveRig rig;

    // A chord on every beat for 64 beats.
    if (! rig.load (sixteenChordTracks (64, 480.0, 440.0)))
    {
        state.SkipWithError ("the song did not load");
        return;
    }
    const int assigned = rig.assignToSixteenTracks (presets);
    rig.measure (state);
    state.counters["assigned"] = assigned;
    state.counters["distinct_presets"] = (double) presets.size();
    state.counters["voices_per_track"] = voices;
    juce::StringArray names;
    for (const auto& id : presets)
        names.add (id);
    state.SetLabel (names.joinIntoString (",").toStdString());
}
BENCHMARK (BM_LiveBuiltInSynth16HeaviestPresetsStruckEveryBeat)->Iterations (6000);

void BM_LiveGeneralMidi64Tracks (benchmark::State& state)
{
    const juce::File fluid ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    if (! fluid.existsAsFile())
    {
        state.SkipWithError ("FluidR3_GM is not installed");
        return;
    }
    ::setenv ("ORVANE_SOUNDFONT_PATH", fluid.getFullPathName().toRawUTF8(), 1);

    LiveRig rig;
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    const int programs[16] = { 0, 33, 48, 25, 81, 89, 56, 73, 11, 0, 19, 65, 40, 52, 4, 95 };
    for (int t = 0; t < 64; ++t)
    {
        const int channel = t / 4 + 1;
        juce::MidiMessageSequence seq;
        if (t == 0)
            seq.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        if (channel != 10)
            seq.addEvent (juce::MidiMessage::programChange (channel, programs[channel - 1]), 0);
        // Eighth notes, a different key on each of the four tracks of a channel.
        for (int s = 0; s < 16 * 8; ++s)
        {
            const int key = channel == 10 ? (t % 4 == 0 ? 36 : t % 4 == 1 ? 38 : 42 + (t % 2) * 4)
                                          : 48 + ((s + t) * 7) % 24;
            seq.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 90), s * 240.0);
            seq.addEvent (juce::MidiMessage::noteOff (channel, key), s * 240.0 + 220.0);
        }
        seq.updateMatchedPairs();
        file.addTrack (seq);
    }
    if (! rig.load (file))
    {
        state.SkipWithError ("the song did not load");
        return;
    }
    rig.engine.applyGmProgramsToTracks (true, false);
    if (! rig.engine.isDefaultSoundFontLoaded())
    {
        state.SkipWithError ("the SoundFont did not load");
        return;
    }
    rig.measure (state);
    state.counters["tracks"] = rig.engine.getTrackSlotCount();
}
BENCHMARK (BM_LiveGeneralMidi64Tracks)->Iterations (6000);
} // namespace
