#include "engine/AudioEngine.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/BuiltInSynthPresets.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/AllocationCounter.h"

#include "LiveRenderFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <vector>

// The live render's cost per 512-sample block at 48 kHz, as a fraction of one core, for the set-ups
// a user builds: 16 built-in synth tracks of 8 held voices each (the first 16 pitched presets, chords
// re-struck every bar), the same with the 16 heaviest presets that sound all 8 notes of a chord
// (counted, so no monophonic one) and 8-note chords struck on every beat and released before the
// next, and 64 General MIDI tracks on FluidR3_GM: as a project plays them (the live player routes
// by MIDI channel, so 4 tracks share each channel's slot) and on 64 slots of their own, each with its
// program, its notes handed to its slot as the player hands them.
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
        return engine.getPlayback().loadMidiFile (song);
    }

    /** Gives the 16 tracks the presets in turn; how many took theirs. */
    int assignToSixteenTracks (const std::vector<juce::String>& presets)
    {
        int assigned = 0;
        for (int t = 0; t < 16; ++t)
            assigned += engine.getInstruments().assignInstrument (t, presets[(size_t) t % presets.size()], {}, {}) ? 1 : 0;
        return assigned;
    }

    /** Called before each block with the block's number; its cost counts with the block's. */
    std::function<void (int)> beforeBlock;
    /** Whether notes start in a block that begins at this song sample; when set, those blocks' mean
        cost and the others' are reported apart. */
    std::function<bool (juce::int64)> notesStartIn;

    void measure (benchmark::State& state)
    {
        engine.getPlayback().setLoopEnabled (true);
        engine.getPlayback().play();
        juce::AudioBuffer<float> out (2, block);
        int blockNumber = 0;
        auto renderOne = [&] {
            if (beforeBlock)
                beforeBlock (blockNumber);
            ++blockNumber;
            juce::AudioSourceChannelInfo info (&out, 0, block);
            engine.getNextAudioBlock (info);
        };
        for (int i = 0; i < 200; ++i) // voices sound, caches settle
            renderOne();

        std::vector<double> costs;
        costs.reserve (1 << 16);
        std::size_t heapCalls = 0;
        double startingCost = 0.0, otherCost = 0.0;
        int startingBlocks = 0;
        for (auto _ : state)
        {
            const auto songSample = (juce::int64) std::llround (engine.getPlayback().getCurrentPosition() * rate);
            testsupport::AllocationCounter counter;
            const auto start = threadSeconds();
            renderOne();
            costs.push_back (threadSeconds() - start);
            heapCalls += counter.getTotal();
            benchmark::DoNotOptimize (out.getReadPointer (0));
            if (notesStartIn && notesStartIn (songSample))
            {
                startingCost += costs.back();
                ++startingBlocks;
            }
            else
            {
                otherCost += costs.back();
            }
        }
        engine.getPlayback().stop();

        std::sort (costs.begin(), costs.end());
        double mean = 0.0;
        for (auto c : costs)
            mean += c;
        mean /= (double) costs.size();
        const double period = block / rate;
        state.counters["mean_core_pct"] = 100.0 * mean / period;
        state.counters["p99_core_pct"] = 100.0 * costs[(size_t) ((double) costs.size() * 0.99)] / period;
        state.counters["heap_calls"] = (double) heapCalls;
        if (notesStartIn && startingBlocks > 0 && startingBlocks < (int) costs.size())
        {
            state.counters["strike_mean_core_pct"] = 100.0 * startingCost / startingBlocks / period;
            state.counters["other_mean_core_pct"] = 100.0 * otherCost / ((double) costs.size() - startingBlocks) / period;
        }
    }
};

std::vector<juce::String> firstSixteenPitchedPresets()
{
    std::vector<juce::String> presets;
    for (int row = 0; row < hxv::builtInSynthPresetCount && (int) presets.size() < 16; ++row)
        if (hxv::getBuiltInSynthPresetRecord (row).voiceModel() != hxv::drumsModel)
            presets.push_back (hxv::getBuiltInSynthPresetRecord (row).id);
    return presets;
}

/** Held chords, one a bar for 16 bars, on the first 16 pitched presets; how many took theirs. */
int setUpSixteenSynthTracks (LiveRig& rig)
{
    if (! rig.load (sixteenChordTracks (16, 1920.0, 1900.0)))
        return -1;
    return rig.assignToSixteenTracks (firstSixteenPitchedPresets());
}

void BM_LiveBuiltInSynth16Tracks8Voices (benchmark::State& state)
{
    LiveRig rig;
    const int assigned = setUpSixteenSynthTracks (rig);
    if (assigned < 0)
    {
        state.SkipWithError ("the song did not load");
        return;
    }
    int synths = 0;
    for (int t = 0; t < rig.engine.getSlots().getTrackSlotCount(); ++t)
        synths += rig.engine.getInstruments().isTrackBuiltInSynth (t) ? 1 : 0;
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
    int row = 0;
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
            costs.push_back ({ fastest, record.id, fewestVoices, row });
    }

    std::sort (costs.begin(), costs.end(), [] (const auto& a, const auto& b) { return a.fastest > b.fastest; });
    return costs;
}

/** A chord on every beat for 64 beats, each track on one of the presets; how many took theirs. */
int setUpChordsEveryBeat (LiveRig& rig, const std::vector<juce::String>& presets)
{
    if (! rig.load (sixteenChordTracks (64, 480.0, 440.0)))
        return -1;
    return rig.assignToSixteenTracks (presets);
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
    const int assigned = setUpChordsEveryBeat (rig, presets);
    if (assigned < 0)
    {
        state.SkipWithError ("the song did not load");
        return;
    }
    // A chord strikes in the block a beat's first sample falls in (a beat is 24000 samples at 120 BPM).
    rig.notesStartIn = [] (juce::int64 first)
    {
        constexpr juce::int64 beatSamples = 24000;
        return first % beatSamples == 0 || (first + block - 1) / beatSamples != first / beatSamples;
    };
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

constexpr int generalMidiPrograms[16] = { 0, 33, 48, 25, 81, 89, 56, 73, 11, 0, 19, 65, 40, 52, 4, 95 };
constexpr int generalMidiBars = 16;

/** Track t's channel (1-16) and its key at eighth note s: four tracks a channel, each its own key. */
int generalMidiChannel (int t) { return t / 4 + 1; }

int generalMidiKey (int t, int s)
{
    const int channel = generalMidiChannel (t);
    return channel == 10 ? (t % 4 == 0 ? 36 : t % 4 == 1 ? 38 : 42 + (t % 2) * 4) : 48 + ((s + t) * 7) % 24;
}

/** 64 tracks of eighth notes for 16 bars, with their channels' programs. */
juce::MidiFile generalMidi64Tracks()
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    for (int t = 0; t < 64; ++t)
    {
        const int channel = generalMidiChannel (t);
        juce::MidiMessageSequence seq;
        if (t == 0)
            seq.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        if (channel != 10)
            seq.addEvent (juce::MidiMessage::programChange (channel, generalMidiPrograms[channel - 1]), 0);
        for (int s = 0; s < generalMidiBars * 8; ++s)
        {
            const int key = generalMidiKey (t, s);
            seq.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 90), s * 240.0);
            seq.addEvent (juce::MidiMessage::noteOff (channel, key), s * 240.0 + 220.0);
        }
        seq.updateMatchedPairs();
        file.addTrack (seq);
    }
    return file;
}

/** Points the engine's default SoundFont at FluidR3_GM; an error text, or empty. */
const char* useFluidR3()
{
    const juce::File fluid ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    if (! fluid.existsAsFile())
        return "FluidR3_GM is not installed";
    ::setenv ("ORVANE_SOUNDFONT_PATH", fluid.getFullPathName().toRawUTF8(), 1);
    return "";
}

/** The 64 tracks as a project plays them: by channel, on the 16 slots. An error text, or empty. */
juce::String setUpGeneralMidi64Tracks (LiveRig& rig)
{
    if (const juce::String error = useFluidR3(); error.isNotEmpty())
        return error;
    if (! rig.load (generalMidi64Tracks()))
        return "the song did not load";
    rig.engine.getInstruments().applyGmProgramsToTracks (true, false);
    if (! rig.engine.getInstruments().isDefaultSoundFontLoaded())
        return "the SoundFont did not load";
    return {};
}

void BM_LiveGeneralMidi64Tracks (benchmark::State& state)
{
    LiveRig rig;
    if (const auto error = setUpGeneralMidi64Tracks (rig); error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    rig.measure (state);
    state.counters["tracks"] = rig.engine.getSlots().getTrackSlotCount();
}
BENCHMARK (BM_LiveGeneralMidi64Tracks)->Iterations (6000);

/** One General MIDI track of eighth notes; the other 15 slots have nothing to play. What the engine
    costs beyond the one voice's work is the overhead a quiet slot leaves. */
void BM_LiveOneGeneralMidiTrackOfSixteen (benchmark::State& state)
{
    if (const juce::String error = useFluidR3(); error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (int s = 0; s < generalMidiBars * 8; ++s)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, 48 + (s * 7) % 24, (juce::uint8) 90), s * 240.0);
        seq.addEvent (juce::MidiMessage::noteOff (1, 48 + (s * 7) % 24), s * 240.0 + 220.0);
    }
    seq.updateMatchedPairs();
    file.addTrack (seq);

    LiveRig rig;
    if (! rig.load (file))
    {
        state.SkipWithError ("the song did not load");
        return;
    }
    rig.engine.getInstruments().applyGmProgramsToTracks (true, false);
    rig.measure (state);
    state.counters["tracks"] = rig.engine.getSlots().getTrackSlotCount();
}
BENCHMARK (BM_LiveOneGeneralMidiTrackOfSixteen)->Iterations (6000);

/** The 64 tracks' notes in time order, in samples from the song's start at 120 BPM. */
struct SlotNote
{
    juce::int64 at;
    int track, key;
    bool on;
};

/** Hands each 512-sample block's notes to the slots of their own tracks, as the player hands a
    channel's notes to its slot, looping with the song. */
struct SlotNoteFeed
{
    std::vector<SlotNote> notes;
    std::vector<hxv::TrackInstrumentSlot*> slots;
    juce::int64 songLength = 0;
    size_t next = 0;

    void prepare()
    {
        const double eighth = rate * 0.25; // 120 BPM
        for (int t = 0; t < 64; ++t)
            for (int s = 0; s < generalMidiBars * 8; ++s)
            {
                const auto start = (juce::int64) std::llround (s * eighth);
                const auto end = (juce::int64) std::llround (s * eighth + eighth * 220.0 / 240.0);
                notes.push_back ({ start, t, generalMidiKey (t, s), true });
                notes.push_back ({ end, t, generalMidiKey (t, s), false });
            }
        std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.at < b.at; });
        songLength = (juce::int64) std::llround (generalMidiBars * 8 * eighth);
    }

    void feed (int blockNumber)
    {
        const auto blockStart = ((juce::int64) blockNumber * block) % songLength;
        if (blockStart < block)
            next = 0;
        for (; next < notes.size() && notes[next].at < blockStart + block; ++next)
        {
            const auto& note = notes[next];
            const int offset = (int) (note.at - blockStart);
            if (note.on)
                slots[(size_t) note.track]->noteOn (note.key, 90.0f / 127.0f, offset);
            else
                slots[(size_t) note.track]->noteOff (note.key, offset);
        }
    }
};

/** The 64 tracks on 64 slots, each with its channel's program: the song file holds only the tempo
    and the length, and the feed plays the notes. An error text, or empty. */
juce::String setUpGeneralMidi64Slots (LiveRig& rig, SlotNoteFeed& feed)
{
    if (const juce::String error = useFluidR3(); error.isNotEmpty())
        return error;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    tempo.addEvent (juce::MidiMessage::textMetaEvent (1, "end"), generalMidiBars * 4 * 480.0 - 1.0);
    file.addTrack (tempo);
    if (! rig.load (file))
        return "the song did not load";

    while (rig.engine.getSlots().getTrackSlotCount() < 64)
        rig.engine.getSlots().addTrackSlot ("Track " + juce::String (rig.engine.getSlots().getTrackSlotCount() + 1));
    rig.engine.getInstruments().applyGmProgramsToTracks (true, false);
    if (! rig.engine.getInstruments().isDefaultSoundFontLoaded())
        return "the SoundFont did not load";

    for (int t = 0; t < 64; ++t)
    {
        auto* slot = rig.engine.getSlots().getTrackSlot (t);
        if (slot == nullptr)
            return "a slot is missing";
        const int channel = generalMidiChannel (t);
        slot->programChange (channel == 10 ? 0 : generalMidiPrograms[channel - 1], channel == 10 ? 128 : 0);
        feed.slots.push_back (slot);
    }
    feed.prepare();
    rig.beforeBlock = [&feed] (int b) { feed.feed (b); };
    return {};
}

void BM_LiveGeneralMidi64TracksOn64Slots (benchmark::State& state)
{
    LiveRig rig;
    SlotNoteFeed feed;
    if (const auto error = setUpGeneralMidi64Slots (rig, feed); error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    rig.measure (state);
    int sounding = 0;
    for (auto* slot : feed.slots)
        sounding += slot->getInstrumentKind() == hxv::InstrumentKind::soundFont ? 1 : 0;
    state.counters["tracks"] = rig.engine.getSlots().getTrackSlotCount();
    state.counters["soundfont_slots"] = sounding;
}
BENCHMARK (BM_LiveGeneralMidi64TracksOn64Slots)->Iterations (6000);

/** The benches' songs rendered to files, so that two builds' renders can be compared to the bit:
    32 s of each (the 64-beat songs loop). */
void BM_LiveRenderToFile (benchmark::State& state)
{
    constexpr int blocks = 3000;
    LiveRig rig;
    SlotNoteFeed feed;
    juce::String name, error;

    switch (state.range (0))
    {
        case 0:
            name = "synth16";
            error = setUpSixteenSynthTracks (rig) < 0 ? "the song did not load" : "";
            break;
        case 1:
        {
            // Every polyphonic preset, in the table's order (the bench's dearest-first order moves
            // with the machine's timing).
            auto ranked = polyphonicPresetsByCost();
            std::sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) { return a.row < b.row; });
            std::vector<juce::String> presets;
            for (const auto& preset : ranked)
                presets.push_back (preset.id);
            name = "synth16-every-beat";
            error = presets.empty() || setUpChordsEveryBeat (rig, presets) < 0 ? "the song did not load" : "";
            break;
        }
        case 2:
            name = "gm64-by-channel";
            error = setUpGeneralMidi64Tracks (rig);
            break;
        default:
            name = "gm64-slots";
            error = setUpGeneralMidi64Slots (rig, feed);
            break;
    }

    if (error.isNotEmpty())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    rig.engine.getPlayback().setLoopEnabled (true);
    rig.engine.getPlayback().play();
    bench::writeLiveRender (state, rig.engine, blocks, name, rig.beforeBlock);
    state.SetLabel (name.toStdString());
}
BENCHMARK (BM_LiveRenderToFile)->DenseRange (0, 3)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
