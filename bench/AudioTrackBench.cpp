/*
 * Measures AudioTrackEngine::renderBlock alone and reports its mean time per block, also as a
 * share of the block's duration. One function builds the engine, its sixteen tracks and the input,
 * then runs the loop; the three registered cases choose only the chain and whether the tracks play
 * clips or monitored input. Tracks are fully set up before the first block, and nothing changes
 * their settings while blocks are rendered.
 */
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

// The audio tracks' share of one core per 512-sample block at 48 kHz: sixteen tracks running on
// monitored input (so every chain processes every block), each with a four-unit chain, and the
// same without chains, which is the engine's own work per track.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

const char* const fourUnits = R"([{"type":"eq","id":"a","parameters":{"low_gain":2}},
                                   {"type":"compressor","id":"b","parameters":{"threshold":-24}},
                                   {"type":"saturation","id":"c","parameters":{"drive":0.4}},
                                   {"type":"limiter","id":"d","parameters":{"ceiling":-1}}])";

void renderSixteenTracks (benchmark::State& state, const char* chain, bool fromClips = false)
{
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    for (int t = 0; t < 16; ++t)
    {
        const int id = engine.addTrack ({}, 0);
        engine.setTrackFxChainJson (id, chain);
        engine.setTrackMonitorMode (id, fromClips ? 0 : 2);
        if (fromClips)
        {
            // A 20 s clip per track, decoded beforehand as a clip list holds it.
            auto list = std::make_shared<hxv::AudioTrackEngine::TrackNode::ClipList> (1);
            auto& clip = list->front();
            clip.asset = std::make_shared<hxv::AudioTrackEngine::DecodedAudioAsset>();
            // The cast applies to rate before the multiplication, giving 960,000 samples. Read at
            // the 44.1 kHz set below they last about 21.8 s.
            clip.asset->buffer = std::make_shared<juce::AudioBuffer<float>> (2, (int) rate * 20);
            // Seeding with the track number gives each track its own noise, the same on every run.
            juce::Random r (t);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < clip.asset->buffer->getNumSamples(); ++i)
                    clip.asset->buffer->setSample (c, i, r.nextFloat() * 0.4f - 0.2f);
            clip.asset->sampleRate = 44100.0; // played at another rate than the output's
            clip.asset->lengthSamples = clip.asset->buffer->getNumSamples();
            clip.info.gainDb = -3.0f;
            engine.findTrack (id)->setClipList (list);
        }
        engine.setTrackInput (id, t % 2, true);
        engine.setTrackSend (id, 0, 0.2f);
        engine.setTrackLowPassHz (id, 9000.0f);
        engine.setTrackHpfMode (id, 1);
    }

    juce::Random random (7);
    juce::AudioBuffer<float> input (2, block), out (2, block), sendA (2, block), sendB (2, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            input.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    double seconds = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        // Anything the engine adds to these buffers lands on silence, not on the previous block.
        // The clearing lies outside the timed span.
        out.clear();
        sendA.clear();
        sendB.clear();
        hxv::AudioTrackRenderContext context;
        context.sampleRate = rate;
        context.numSamples = block;
        context.playing = true;
        // The position advances by 10.67 ms a block and wraps at 15 s, short of the clip's length,
        // so a long run does not play past its end. Block 1407 would be at 15.008 s and goes to
        // 0.008 s.
        context.positionSeconds = std::fmod ((double) blocks * block / rate, 15.0);
        context.inputBuffer = &input;
        context.sendABuffer = &sendA;
        context.sendBBuffer = &sendB;

        const auto start = std::chrono::steady_clock::now();
        engine.renderBlock (context, out, 0);
        // Only renderBlock lies between the two clock reads, so these counters leave out the
        // loop's preparation, which the framework's own time includes.
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ++blocks;
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    // The lower bound of 1 avoids dividing by zero if no block ran.
    const double mean = seconds / (double) juce::jmax<std::int64_t> (1, blocks);
    state.counters["mean_us"] = mean * 1e6;
    // A mean of 320 us over a 10.67 ms block gives 0.03.
    state.counters["fraction_of_core"] = mean / (block / rate); // goal: below 0.05
}
void BM_AudioTracksWithFourUnitChains (benchmark::State& state)
{
    renderSixteenTracks (state, fourUnits);
}
BENCHMARK (BM_AudioTracksWithFourUnitChains)->Iterations (4000);

void BM_AudioTracksWithoutChains (benchmark::State& state)
{
    renderSixteenTracks (state, "");
}
BENCHMARK (BM_AudioTracksWithoutChains)->Iterations (4000);

void BM_AudioTracksPlayingClipsWithChains (benchmark::State& state)
{
    renderSixteenTracks (state, fourUnits, true); // goal: below 0.08
}
BENCHMARK (BM_AudioTracksPlayingClipsWithChains)->Iterations (4000);
} // namespace
