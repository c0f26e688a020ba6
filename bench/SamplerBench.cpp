/*
 * Times two sampler instruments rendering blocks while 64 notes are held. Each benchmark writes a
 * test tone to a temporary folder, loads it and starts notes 30 to 93 before its timed loop, which
 * covers only clearing the buffer and rendering. A failed load skips the benchmark with an error.
 * The count of voices still active is read after the loop, and the core share stands for 64 voices
 * only if that count is 64.
 */
#include "instruments/InstrumentPresetRecord.h"
#include "instruments/SfzInstrument.h"
#include "instruments/ZonedSamplerInstrument.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// Render cost of 64 sounding sampler voices per 512-sample block at 48 kHz. The "core_percent"
// counter is the block's render time as a share of the block's real-time length (10.67 ms);
// the goal is below 3.
namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// Removes the folder on destruction, so each benchmark declares it before its instrument and the
// files outlive the instrument.
struct SampleFolder
{
    juce::TemporaryFile folderFile { "orvane_sampler_bench" };
    // Initialised from the member above, so the two must keep this order.
    juce::File folder = folderFile.getFile();

    SampleFolder()
    {
        folder.createDirectory();
        // Ten seconds of stereo (the zoned sampler's most), so no voice runs out during the measurement.
        const int frames = (int) (10.0 * 44100.0);
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            const auto v = 0.3f * std::sin ((float) i * 0.05f);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, -v);
        }
        juce::WavAudioFormat wav;
        // The writer goes out of scope with the constructor, which completes the WAV header before
        // an instrument reads the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (folder.getChildFile ("tone.wav")), 44100.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    ~SampleFolder() { folder.deleteRecursively(); }
};

void reportCorePercent (benchmark::State& state)
{
    // 512 / 48000 is about 0.01067 s, so a block rendered in 0.2 ms gives 0.0002 / 0.0001067,
    // about 1.9 percent.
    const double blockSeconds = blockSize / sampleRate;
    // An inverted iteration-invariant rate reads time / (value x iterations): the share of a block.
    state.counters["core_percent"] =
        benchmark::Counter (blockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SfzInstrument64Voices (benchmark::State& state)
{
    SampleFolder samples;
    const auto sfz = samples.folder.getChildFile ("bench.sfz");
    // The loop keeps high notes sounding: with the default key centre of 60, note 93 reads the
    // sample about 6.7 times faster and would run out after some 1.5 s. Both loop points lie
    // inside the 441000 frames written.
    sfz.replaceWithText ("<region> sample=tone.wav ampeg_release=0.5 pan=30 loop_mode=loop_continuous "
                         "loop_start=1000 loop_end=400000\n");
    hxv::SfzInstrument instrument;
    if (! instrument.loadFromFile (sfz.getFullPathName()))
    {
        state.SkipWithError (instrument.getLastError().toRawUTF8());
        return;
    }

    instrument.setSampleRate (sampleRate);
    for (int note = 30; note < 94; ++note)
        instrument.noteOn (note, 0.8f);

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.clear();
        instrument.render (buffer, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["voices"] = instrument.getNumActiveVoices();
    reportCorePercent (state);
}
BENCHMARK (BM_SfzInstrument64Voices);

void BM_ZonedSampler64Voices (benchmark::State& state)
{
    SampleFolder samples;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    hxv::InstrumentPresetRecord record;
    record.id = "bench";
    record.voiceCount = 64;
    record.keyTracking = false; // every voice then lasts the sample's ten seconds
    hxv::InstrumentSampleZone zone;
    zone.samplePath = samples.folder.getChildFile ("tone.wav").getFullPathName();
    record.zones.push_back (zone);

    hxv::ZonedSamplerInstrument instrument;
    if (! instrument.loadPreset (record, formats))
    {
        state.SkipWithError ("the bench sample did not load");
        return;
    }

    instrument.setSampleRate (sampleRate);
    juce::MidiBuffer midi;
    for (int note = 30; note < 94; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    // This untimed block takes the 64 note-ons; clearing the events afterwards keeps the timed
    // blocks from starting the notes again.
    instrument.renderBlock (buffer, midi, blockSize);
    midi.clear();

    for (auto _ : state)
    {
        buffer.clear();
        instrument.renderBlock (buffer, midi, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    int active = 0;
    for (int v = 0; v < instrument.getSynthesiser().getNumVoices(); ++v)
        active += instrument.getSynthesiser().getVoice (v)->isVoiceActive() ? 1 : 0;
    state.counters["voices"] = active;
    reportCorePercent (state);
}
// The count is fixed because nothing here sets a loop: 801 blocks of 512 samples last about 8.5 s,
// within the ten-second sample, while 1000 would outlast it.
BENCHMARK (BM_ZonedSampler64Voices)->Iterations (800);
} // namespace
