// Cost of each effect on a 512-sample stereo block at 48 kHz, next to the framework's own
// processor where one exists. The "rt_fraction" counter is the time per block divided by the
// block's duration: 0.01 means one per cent of one core.

#include "dsp/ClipperProcessor.h"
#include "dsp/CompressorProcessor.h"
#include "dsp/DelayProcessor.h"
#include "dsp/EQProcessor.h"
#include "dsp/GainProcessor.h"
#include "dsp/LimiterProcessor.h"
#include "dsp/MSProcessor.h"
#include "dsp/MultibandProcessor.h"
#include "dsp/PanProcessor.h"
#include "dsp/ReverbProcessor.h"
#include "dsp/SaturationProcessor.h"
#include "dsp/TrackFxChain.h"
#include "dsp/TransientShaperProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>

namespace
{
// One block stands for 512 / 48000 s, about 10.67 ms of audio. That is the time runBlocks divides
// by, so a change of rate or block size moves every rt_fraction.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;

// A sine of 0.05 radians a sample, about 382 Hz at 48 kHz, with noise of up to 0.1 either way on
// top. The right channel runs one radian ahead of the left, so the block is truly stereo: its side
// signal is not zero and stereo processing has something to work on.
juce::AudioBuffer<float> makeProgramme()
{
    // The fixed seed gives every benchmark and every run the same noise, so that differences in
    // time come from the processors and not from the input.
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (i * 0.05 + ch) + 0.2f * (random.nextFloat() - 0.5f));

    return buffer;
}

// The source is refreshed every block so feedback paths see programme, not their own output.
template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    const auto source = makeProgramme();
    juce::AudioBuffer<float> buffer (2, blockSize);
    // The clock runs over the whole loop, so rt_fraction includes the two channel copies as well
    // as the processing. That share is the same for each benchmark and weighs more the lighter the
    // processor is.
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, source, 0, 0, blockSize);
        buffer.copyFrom (1, 0, source, 1, 0, blockSize);
        process (buffer);
        // These two lines make the compiler treat the samples as read by someone. Without them it
        // could drop work whose result nothing uses, and the loop would time less than the effect.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // With 1,000 iterations the loop stands for 10.67 s of audio; if it took 0.1067 s, the
    // fraction is 0.01.
    state.counters["rt_fraction"] = elapsed.count() / ((double) state.iterations() * blockSeconds);
}

// The parameters go in first, so the processor is prepared with them already set, and the layout
// of two channels in and out is fixed before prepareToPlay. Preparation stays outside the timed
// loop. The processor keeps its state from block to block, as in playback.
void runProcessor (benchmark::State& state, Audio::ProcessorBase& processor,
                   std::initializer_list<std::pair<const char*, float>> settings)
{
    for (auto& [key, value] : settings)
        processor.setParameter (key, value);

    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); });
}

// The caller must have set up the processor before this, since prepare and the timed loop follow
// at once.
template <typename Processor>
void runFramework (benchmark::State& state, Processor& processor)
{
    processor.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer)
               {
                   // The block only refers to the buffer's samples, and the replacing context has
                   // the processor write its output over its input, as processBlock does.
                   juce::dsp::AudioBlock<float> block (buffer);
                   processor.process (juce::dsp::ProcessContextReplacing<float> (block));
               });
}

void Reverb (benchmark::State& state)
{
    Audio::ReverbProcessor reverb;
    runProcessor (state, reverb, { { "decay", 2.2f }, { "mix", 0.3f } });
}

// Only room size and the two levels are chosen; damping and width keep the framework's defaults.
// The pair compares cost, not sound.
void Reverb_JuceDsp (benchmark::State& state)
{
    juce::dsp::Reverb reverb;
    juce::dsp::Reverb::Parameters parameters;
    parameters.roomSize = 0.35f;
    parameters.wetLevel = 0.3f;
    parameters.dryLevel = 0.85f;
    reverb.setParameters (parameters);
    runFramework (state, reverb);
}

void Delay (benchmark::State& state)
{
    Audio::DelayProcessor delay;
    runProcessor (state, delay, { { "time_ms", 375.0f }, { "feedback", 0.4f } });
}

// The bare delay line writes and reads one sample per channel and step, with no feedback and no
// dry mix, so it does less than the Delay benchmark above.
void Delay_JuceDsp (benchmark::State& state)
{
    // The line can hold 96,000 samples, 2 s at 48 kHz, and setDelay must stay within that. The
    // 18,000 samples set below are the same 375 ms: 0.375 * 48000.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line (96000);
    line.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    line.setDelay (18000.0f);
    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer)
               {
                   juce::dsp::AudioBlock<float> block (buffer);
                   line.process (juce::dsp::ProcessContextReplacing<float> (block));
               });
}

void Equaliser (benchmark::State& state)
{
    Audio::EQProcessor eq;
    runProcessor (state, eq, { { "low_gain", 3.0f }, { "mid_gain", -2.0f }, { "high_gain", 4.0f } });
}

// Three filters in series with the same band gains as Equaliser. The coefficients take linear
// gain, hence the conversion: 3 dB becomes about 1.41 and -2 dB about 0.79.
void Equaliser_JuceDspIIR (benchmark::State& state)
{
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    juce::dsp::ProcessorChain<Filter, Filter, Filter> chain;
    // The states have to be replaced before runFramework calls prepare, because the duplicator
    // creates its per-channel filters there and hands them the state it holds at that moment.
    chain.get<0>().state = juce::dsp::IIR::Coefficients<float>::makeLowShelf (sampleRate, 200.0f, 0.7071f, juce::Decibels::decibelsToGain (3.0f));
    chain.get<1>().state = juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, 1000.0f, 1.0f, juce::Decibels::decibelsToGain (-2.0f));
    chain.get<2>().state = juce::dsp::IIR::Coefficients<float>::makeHighShelf (sampleRate, 5000.0f, 0.7071f, juce::Decibels::decibelsToGain (4.0f));
    runFramework (state, chain);
}

void Compressor (benchmark::State& state)
{
    Audio::CompressorProcessor compressor;
    runProcessor (state, compressor, { { "threshold", -24.0f }, { "ratio", 4.0f } });
}

// The threshold lies well under the programme, so gain reduction is at work: a level of -6 dB is
// 18 dB over, and a ratio of 4 leaves 4.5 dB of that, so -19.5 dB comes out.
void Compressor_JuceDsp (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-24.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (10.0f);
    compressor.setRelease (100.0f);
    runFramework (state, compressor);
}

void Saturation (benchmark::State& state)
{
    Audio::SaturationProcessor saturation;
    runProcessor (state, saturation, { { "drive", 0.5f }, { "mix", 0.7f }, { "type", 0.0f } });
}

void Limiter (benchmark::State& state)
{
    Audio::LimiterProcessor limiter;
    runProcessor (state, limiter, { { "ceiling", -3.0f }, { "release", 80.0f } });
}

void Limiter_JuceDsp (benchmark::State& state)
{
    juce::dsp::Limiter<float> limiter;
    limiter.setThreshold (-3.0f);
    limiter.setRelease (80.0f);
    runFramework (state, limiter);
}
void Clipper (benchmark::State& state)
{
    Audio::ClipperProcessor clipper;
    runProcessor (state, clipper, { { "drive_db", 6.0f }, { "ceiling_db", -1.0f } });
}

// Drive and ceiling match Clipper, so the difference between the two results is what the
// oversample setting costs.
void Clipper_Oversampled (benchmark::State& state)
{
    Audio::ClipperProcessor clipper;
    runProcessor (state, clipper, { { "drive_db", 6.0f }, { "ceiling_db", -1.0f }, { "oversample", 1.0f } });
}

void TransientShaper (benchmark::State& state)
{
    Audio::TransientShaperProcessor shaper;
    runProcessor (state, shaper, { { "attack_db", 6.0f }, { "sustain_db", -3.0f }, { "sc_hpf_hz", 120.0f } });
}

void Multiband (benchmark::State& state)
{
    Audio::MultibandProcessor multiband;
    runProcessor (state, multiband, { { "low_gain_db", 2.0f }, { "high_width", 1.3f } });
}

void Gain (benchmark::State& state)
{
    Audio::GainProcessor gain;
    runProcessor (state, gain, { { "gain_db", -3.0f } });
}

void Pan (benchmark::State& state)
{
    Audio::PanProcessor pan;
    runProcessor (state, pan, { { "pan", 0.3f } });
}

// The side signal this works on comes from the phase offset in makeProgramme: two sines of 0.5 one
// radian apart leave a side part of about 0.24 beside a mid part of about 0.44.
void MidSide (benchmark::State& state)
{
    Audio::MSProcessor ms;
    runProcessor (state, ms, { { "width", 1.3f }, { "bass_mono_hz", 120.0f } });
}

void EightUnitChain (benchmark::State& state)
{
    // JSON::parse returns a void value on malformed text instead of throwing, so a slip in this
    // literal is not reported here.
    const auto units = juce::JSON::parse (R"([{"type": "eq", "parameters": {"low_gain": 2, "high_gain": 3}},
                                              {"type": "comp", "parameters": {"threshold": -24, "makeup": 3}},
                                              {"type": "sat", "parameters": {"drive": 30}},
                                              {"type": "multiband", "parameters": {"high_width": 1.2}},
                                              {"type": "clipper", "parameters": {"drive_db": 3}},
                                              {"type": "transient", "parameters": {"attack_db": 4}},
                                              {"type": "reverb", "parameters": {"mix": 0.2}},
                                              {"type": "limiter", "parameters": {"gain": 2}}])");
    // The chain is built once, before the timed loop, so parsing and construction are not in the
    // result. Each call then processes the whole block, from sample 0 for blockSize samples.
    auto chain = hxv::buildTrackFxChain (units, sampleRate, blockSize);
    juce::MidiBuffer midi;
    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer) { chain->process (buffer, 0, blockSize, midi); });
}
} // namespace

// The function names become the benchmark names, so a filter such as Reverb picks an effect
// together with its framework counterpart. With no fixed iteration count, the library may call a
// function several times with growing counts, and each call starts from a new processor.
BENCHMARK (Reverb);
BENCHMARK (Reverb_JuceDsp);
BENCHMARK (Delay);
BENCHMARK (Delay_JuceDsp);
BENCHMARK (Equaliser);
BENCHMARK (Equaliser_JuceDspIIR);
BENCHMARK (Compressor);
BENCHMARK (Compressor_JuceDsp);
BENCHMARK (Saturation);
BENCHMARK (Limiter);
BENCHMARK (Limiter_JuceDsp);
BENCHMARK (Clipper);
BENCHMARK (Clipper_Oversampled);
BENCHMARK (TransientShaper);
BENCHMARK (Multiband);
BENCHMARK (Gain);
BENCHMARK (Pan);
BENCHMARK (MidSide);
BENCHMARK (EightUnitChain);
