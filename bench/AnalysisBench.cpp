// Cost of the playback equaliser and the tonal-balance analyser on 512-sample stereo blocks at
// 48 kHz. "rt_fraction" is the time per block divided by the block's duration: 0.01 is one per
// cent of one core. The file benchmarks profile a three-minute WAV and, for scale, only decode it.

#include "dsp/DynamicEq.h"
#include "dsp/ReferenceProfileFiles.h"
#include "dsp/TonalBalanceAnalyser.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// sampleRate is a double, so this is a true division: 512 / 48000 is about 10.67 ms.
constexpr double blockSeconds = blockSize / sampleRate;

// The seed is fixed, so each run measures the same signal. Adding ch to the low tone's phase
// shifts the second channel by one radian, and the noise draws run on from one channel into the
// next, so the channels are not copies of each other. The parts sum to at most 0.3 + 0.15 + 0.05 =
// 0.5, well clear of clipping.
juce::AudioBuffer<float> makeProgramme (int samples, double rate)
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            const double tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t + ch)
                              + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 1760.0 * t);
            buffer.setSample (ch, i, (float) (tone + 0.1 * (random.nextFloat() - 0.5f)));
        }
    return buffer;
}

// Call this after the loop, when state.iterations() holds the full count, with a start taken just
// before it. Wall-clock time is divided by the audio time covered: 1000 blocks of 10.67 ms are
// 10.67 s of audio, so 0.107 s elapsed gives about 0.01.
void reportRealTime (benchmark::State& state, std::chrono::steady_clock::time_point start, double secondsPerIteration)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["rt_fraction"] = elapsed.count() / ((double) state.iterations() * secondsPerIteration);
}

// One device block pushed and analysed, as the view's timer would when it keeps up; a frame is
// analysed every fourth block.
void BM_AnalyserBlock512 (benchmark::State& state)
{
    auto analyser = std::make_unique<hxv::TonalBalanceAnalyser>();
    const auto source = makeProgramme (blockSize * 64, sampleRate);
    int block = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        // Wraps over the 64 prepared blocks: the last starts at 32256 and ends exactly at the
        // source's 32768 samples, so the reads stay inside it.
        const int offset = (block++ % 64) * blockSize;
        analyser->pushSamples (source.getReadPointer (0, offset), source.getReadPointer (1, offset), blockSize, sampleRate);
        benchmark::DoNotOptimize (analyser->update());
    }
    reportRealTime (state, start, blockSeconds);
}
BENCHMARK (BM_AnalyserBlock512);

// Exactly one frame analysis per iteration (one hop of 2048 samples).
void BM_AnalyserFrame (benchmark::State& state)
{
    auto analyser = std::make_unique<hxv::TonalBalanceAnalyser>();
    constexpr int hop = hxv::TonalBalanceAnalyser::hopSize;
    const auto source = makeProgramme (hop * 16, sampleRate);
    int block = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        const int offset = (block++ % 16) * hop;
        analyser->pushSamples (source.getReadPointer (0, offset), source.getReadPointer (1, offset), hop, sampleRate);
        benchmark::DoNotOptimize (analyser->update());
    }
    // The period is a hop here, about 42.7 ms, not blockSeconds, because each iteration takes in
    // 2048 samples.
    reportRealTime (state, start, hop / sampleRate);
}
BENCHMARK (BM_AnalyserFrame);

// The most one update takes in: 16384 samples, eight frames, as after a late timer.
void BM_AnalyserUpdate16384 (benchmark::State& state)
{
    auto analyser = std::make_unique<hxv::TonalBalanceAnalyser>();
    constexpr int chunk = hxv::TonalBalanceAnalyser::maxSamplesPerUpdate;
    const auto source = makeProgramme (chunk, sampleRate);
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        analyser->pushSamples (source.getReadPointer (0), source.getReadPointer (1), chunk, sampleRate);
        benchmark::DoNotOptimize (analyser->update());
    }
    // One iteration covers about 341 ms of audio, so a small fraction can still be a long single
    // call: 0.01 means 3.4 ms.
    reportRealTime (state, start, chunk / sampleRate);
}
BENCHMARK (BM_AnalyserUpdate16384);

// Six bands with gain; the argument says whether they also work dynamically.
void BM_DynamicEqBlock512 (benchmark::State& state)
{
    hxv::DynamicEq eq;
    eq.prepare (sampleRate);
    for (int b = 0; b < hxv::DynamicEq::numBands; ++b)
    {
        eq.setBandGain (b, b % 2 == 0 ? 2.5f : -2.0f);
        // The programme's tones peak at 0.3 and 0.15, about -10 and -16 dBFS, well above this
        // threshold.
        eq.setBandThreshold (b, -36.0f);
        eq.setBandDynamic (b, state.range (0) != 0);
    }

    const auto source = makeProgramme (blockSize * 64, sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int block = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        const int offset = (block++ % 64) * blockSize;
        // The equaliser works in place, so the buffer is refilled for each block; otherwise it
        // would be fed its own output and the level would drift. The copying is part of the
        // reported time.
        buffer.copyFrom (0, 0, source, 0, offset, blockSize);
        buffer.copyFrom (1, 0, source, 1, offset, blockSize);
        eq.process (buffer, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // Makes the compiler assume the processed samples are read, so it cannot drop the writes
        // to the buffer.
        benchmark::ClobberMemory();
    }
    reportRealTime (state, start, blockSeconds);
}
BENCHMARK (BM_DynamicEqBlock512)->ArgName ("dynamic")->Arg (0)->Arg (1);

//==============================================================================
constexpr double fileRate = 44100.0;
constexpr double fileSeconds = 180.0;

/** A three-minute stereo 16-bit WAV in a temporary folder, written once. */
const juce::File& threeMinuteWav()
{
    struct Fixture
    {
        Fixture()
        {
            folder.createDirectory();
            // One second is generated and written 180 times. Both tones complete whole cycles in a
            // second, so they join without a step at the seams.
            const auto block = makeProgramme ((int) fileRate, fileRate);
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 16, {}, 0));
            if (writer != nullptr)
            {
                // On success the writer owns the stream and deletes it, so the unique_ptr must let
                // go or it would be deleted twice. On failure the writer is null and the
                // unique_ptr still frees it. The writer's destruction at the end of the
                // constructor completes the file before anyone reads it.
                stream.release();
                for (int second = 0; second < (int) fileSeconds; ++second)
                    writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
            }
        }
        ~Fixture() { folder.deleteRecursively(); }

        // Members are initialised in declaration order before the constructor's body, so folder
        // must stay above file. The name is one not yet in use, so the destructor's recursive
        // delete removes only this fixture's folder.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("orvane-analysis-bench", {});
        juce::File file = folder.getChildFile ("three_minutes.wav");
    };
    // Built on the first call and shared by both file benchmarks, which call this before their
    // loops so that writing the WAV is not timed.
    static Fixture fixture;
    return fixture.file;
}

void BM_ProfileWav3Min (benchmark::State& state)
{
    const auto& file = threeMinuteWav();
    for (auto _ : state)
    {
        hxv::ReferenceProfile profile;
        juce::String error;
        if (! hxv::profileFromAudioFile (file, "Bench", profile, &error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (profile.centerDb.data());
    }
    // kIsRate divides by the measured time: five iterations cover 900 s of audio, so 3 s of work
    // reports 300.
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter (fileSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ProfileWav3Min)->Unit (benchmark::kMillisecond)->Iterations (5);

// The same reads the profiler makes, without the analysis.
void BM_DecodeWav3Min (benchmark::State& state)
{
    const auto& file = threeMinuteWav();
    for (auto _ : state)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
        {
            state.SkipWithError ("unreadable fixture");
            break;
        }
        juce::AudioBuffer<float> block (2, 8192);
        for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += 8192)
        {
            // The last read is shorter: 7,938,000 samples make 968 full reads and one of 8144.
            const int n = (int) juce::jmin ((juce::int64) 8192, reader->lengthInSamples - pos);
            reader->read (&block, 0, n, pos, true, true);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter (fileSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_DecodeWav3Min)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
