/*
 * Renders AudioTrackEngine block by block with hand-built contexts and compares the resulting
 * samples with expected levels. Sound comes either from monitored input noise or from clips whose
 * decoded buffers are placed directly on a track, so no audio file is read. PlayingTrack bundles
 * an engine, one such track and a running song position, which lets consecutive render() calls
 * continue where the last one ended. Settings are changed between blocks, and the tests then look
 * at the following samples for fades, silence or exact gains.
 */
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

const juce::String fourUnits = R"([{"type":"eq","id":"a","parameters":{"low_gain":2}},
                                    {"type":"compressor","id":"b","parameters":{"threshold":-24}},
                                    {"type":"saturation","id":"c","parameters":{"drive":0.4}},
                                    {"type":"reverb","id":"d","parameters":{"mix":0.3}}])";

// The fixed seed makes every run see the same samples, which lie between -0.25 and 0.25.
juce::AudioBuffer<float> noise (int channels, int length, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    return buffer;
}

// The context keeps pointers to the input and send buffers, so these must outlive the renderBlock
// call that uses it.
hxv::AudioTrackRenderContext liveContext (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& sendA,
                                          juce::AudioBuffer<float>& sendB, double position)
{
    hxv::AudioTrackRenderContext context;
    context.sampleRate = rate;
    context.numSamples = block;
    context.playing = true;
    context.positionSeconds = position;
    context.inputBuffer = &input;
    context.sendABuffer = &sendA;
    context.sendBBuffer = &sendB;
    context.clickEnabled = true;
    return context;
}
} // namespace

// Loads every track with filters, sends and four units, then counts the allocations made during
// rendering while settings change.
TEST (AudioTrackRenderTest, SixteenTracksWithChainsRenderWithoutAllocating)
{
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    engine.metronomeEnabled = true;
    std::vector<int> ids;
    for (int t = 0; t < 16; ++t)
    {
        const int id = engine.addTrack (t % 3 == 0 ? "Vox " + juce::String (t) : juce::String(), 0);
        engine.setTrackFxChainJson (id, fourUnits);
        // Mode 2 lets the input through on a playing track that is not armed. No clips are loaded
        // here, so this input is what feeds the chains and the sends.
        engine.setTrackMonitorMode (id, 2);
        // Even tracks take two channels starting at 0 or 2, and odd tracks take the single channel
        // 1 or 3, all within the four channels of noise.
        engine.setTrackInput (id, t % 4, t % 2 == 0);
        engine.setTrackSend (id, 0, 0.2f);
        engine.setTrackSend (id, 1, 0.1f);
        engine.setTrackHighPassHz (id, t % 2 == 0 ? 60.0f : 0.0f);
        engine.setTrackHpfMode (id, 1);
        engine.setTrackLowPassHz (id, 9000.0f);
        engine.setTrackPan (id, t / 8.0f - 1.0f);
        ids.push_back (id);
    }

    const auto input = noise (4, block, 3);
    juce::AudioBuffer<float> out (2, block), sendA (2, block), sendB (2, block);
    float vocal = 0.0f;
    size_t allocations = 0;
    for (int b = 0; b < 200; ++b)
    {
        // Settings change between blocks as the message thread would change them.
        if (b == 50)
            engine.setTrackMute (ids[3], true);
        if (b == 80)
            engine.setTrackSolo (ids[5], true);
        if (b == 120)
        {
            // The solo is lifted together with a voice reset and a relocate request, so the next
            // counted block has to deal with all three. The position itself runs on without a
            // jump.
            engine.setTrackSolo (ids[5], false);
            engine.requestVoiceReset();
            engine.relocateRequest = true;
        }

        out.clear();
        sendA.clear();
        sendB.clear();
        const auto context = liveContext (input, sendA, sendB, b * block / rate);
        // Created only once the setters, the clearing and the context are done, so their
        // allocations stay out of the sum.
        testsupport::AllocationCounter counter;
        engine.renderBlock (context, out, 0, &vocal);
        allocations += counter.getTotal();
    }

    EXPECT_EQ (allocations, 0u);
    // The buffers are cleared for each block, so these levels describe the last one. They show
    // that the zero count was not reached by rendering silence.
    EXPECT_GT (out.getRMSLevel (0, 0, block), 0.001f);
    EXPECT_GT (sendA.getRMSLevel (0, 0, block), 0.0001f);
    EXPECT_GT (vocal, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
}

namespace
{
/** One track playing a constant clip of 1.0 from beat 0. */
struct PlayingTrack
{
    hxv::AudioTrackEngine engine;
    // Must stay declared after engine, since its initialiser calls addTrack on it and members are
    // initialised in declaration order.
    int id = engine.addTrack ("", 0);

    explicit PlayingTrack (int channels = 2)
    {
        engine.prepareToPlay (rate, block);
        // Twenty seconds of ones: no test here plays to the end, and each output sample equals the
        // gain applied to it.
        juce::AudioBuffer<float> ones (channels, (int) rate * 20);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, ones.getNumSamples());
        auto entry = std::make_shared<hxv::AudioTrackEngine::TrackNode::ClipList>();
        entry->emplace_back();
        auto& clip = entry->back();
        clip.asset = std::make_shared<hxv::AudioTrackEngine::DecodedAudioAsset>();
        clip.asset->buffer = std::make_shared<juce::AudioBuffer<float>> (ones);
        clip.asset->sampleRate = rate;
        clip.asset->lengthSamples = ones.getNumSamples();
        // The list is filled completely before the track gets it. The clip's info keeps its
        // defaults, which place it at beat 0.
        engine.findTrack (id)->setClipList (entry);
        engine.setTrackGain (id, 1.0f);
    }

    juce::AudioBuffer<float> render (int blocks, bool playing = true, int outChannels = 2)
    {
        juce::AudioBuffer<float> out (outChannels, blocks * block);
        out.clear();
        for (int b = 0; b < blocks; ++b)
        {
            hxv::AudioTrackRenderContext context;
            context.sampleRate = rate;
            context.numSamples = block;
            context.playing = playing;
            context.positionSeconds = position;
            // The last argument is the offset in out at which this block is written, so the blocks
            // lie end to end in one buffer.
            engine.renderBlock (context, out, b * block);
            position += block / rate;
        }
        return out;
    }

    // Song time in seconds, kept between render() calls. A test that builds its own context must
    // pass this value on to continue from the same place.
    double position = 0.0;
};
} // namespace

// Checks the pan gains on a stereo output and the fold-down to a single channel.
TEST (AudioTrackRenderTest, PanAndAMonoOutput)
{
    // Hard left gives 0.8 * sqrt(2), about 1.131, while the centre leaves the gain at 0.8. The pan
    // of 0.001 must count as centre: the plain curve would give about 0.7994 on the left, well
    // outside the tolerance of 1e-5.
    const std::tuple<float, float, float> pans[] = { { 0.0f, 0.8f, 0.8f }, { -1.0f, 0.8f * std::sqrt (2.0f), 0.0f },
                                                     { 0.001f, 0.8f, 0.8f }, { 1.0f, 0.0f, 0.8f * std::sqrt (2.0f) } };
    for (const auto& [pan, left, right] : pans)
    {
        SCOPED_TRACE (pan);
        PlayingTrack t;
        t.engine.setTrackGain (t.id, 0.8f);
        t.engine.setTrackPan (t.id, pan);
        const auto out = t.render (2);
        // Sample 700 lies in the second block and beyond the 576 samples that a 12 ms fade takes.
        EXPECT_NEAR (out.getSample (0, 700), left, 1e-5f);
        EXPECT_NEAR (out.getSample (1, 700), right, 1e-5f);
    }

    PlayingTrack mono;
    mono.engine.setTrackPan (mono.id, -1.0f);
    const auto out = mono.render (2, true, 1);
    // Hard left gives L = 1.414 and R = 0, so their average is 0.707. Taking the left channel
    // alone would give 1.414.
    EXPECT_NEAR (out.getSample (0, 700), 0.5f * std::sqrt (2.0f), 1e-5f) << "0.5 (L + R)";
}

// Solo reaches a track in three ways here: from another audio track, from outside through
// externalSolo, and with the transport stopped.
TEST (AudioTrackRenderTest, SoloFadesTheOthersWhilePlayingAndCutsThemWhileStopped)
{
    PlayingTrack t;
    const int other = t.engine.addTrack ("", 0);
    // Brings the track to its full level first, so that the fade measured next starts from 1.0.
    t.render (4);
    t.engine.setTrackSolo (other, true);
    const auto out = t.render (4);
    // 12 ms at 48 kHz is 576 samples. Halfway, at sample 288, the level should be near 0.5, hence
    // the bounds of 0.3 and 0.7. The soloed track has no clip, so the output shows only the fading
    // one.
    const int ramp = (int) std::floor (rate * 0.012);
    EXPECT_GT (out.getSample (0, ramp / 2), 0.3f);
    EXPECT_LT (out.getSample (0, ramp / 2), 0.7f);
    EXPECT_EQ (out.getSample (0, ramp + 1), 0.0f);

    t.engine.setTrackSolo (other, false);
    // Four blocks are 2048 samples, long enough for the track to fade back in before the next
    // solo.
    t.render (4);
    hxv::AudioTrackRenderContext context;
    context.sampleRate = rate;
    // One call covers 1024 samples, so the whole 576-sample fade and the silence after it fall
    // within a single render.
    context.numSamples = 2 * block;
    context.externalSolo = true; // a MIDI track is soloed
    context.playing = true;
    context.positionSeconds = t.position;
    juce::AudioBuffer<float> two (2, 2 * block);
    two.clear();
    t.engine.renderBlock (context, two, 0);
    // The first sample is still close to full level, so the fade starts from the current gain and
    // does not cut.
    EXPECT_GT (two.getSample (0, 0), 0.9f);
    EXPECT_EQ (two.getSample (0, ramp + 1), 0.0f);

    // Stopped: monitored input follows a solo at once.
    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    const int a = engine.addTrack ("", 0), b = engine.addTrack ("", 0);
    engine.setTrackMonitorMode (a, 2);
    engine.setTrackSolo (b, true);
    const auto input = noise (1, block, 5);
    juce::AudioBuffer<float> out2 (2, block), none (2, block);
    out2.clear();
    // Resets every field, above all playing and externalSolo, which are still set from the
    // previous case.
    context = {};
    context.sampleRate = rate;
    context.numSamples = block;
    context.inputBuffer = &input;
    engine.renderBlock (context, out2, 0);
    // The whole first block must be silent. A fade like the one used during playback would leave
    // noise in its opening samples.
    EXPECT_EQ (out2.getMagnitude (0, block), 0.0f);
}

// Mutes a ringing reverb, then unmutes the track to see whether the old tail was kept.
TEST (AudioTrackRenderTest, AMutedTracksReverbTailStopsAfterItsFade)
{
    PlayingTrack t;
    // A fully wet mix with a long decay would go on ringing well past the fade, so silence can
    // only come from the mute.
    t.engine.setTrackFxChainJson (t.id, R"([{"type":"reverb","id":"r","parameters":{"mix":1.0,"decay":8}}])");
    t.render (40);
    t.engine.setTrackMute (t.id, true);
    const auto out = t.render (40);
    const int ramp = (int) std::floor (rate * 0.012);
    EXPECT_GT (out.getMagnitude (0, 0, ramp / 2), 0.01f);
    // One extra block after the ramp is left unchecked, so the exact zero is required from sample
    // 576 + 512 = 1088 to the end.
    EXPECT_EQ (out.getMagnitude (0, ramp + block, out.getNumSamples() - ramp - block), 0.0f);
    const auto meters = t.engine.getTrackMeters (t.id);
    EXPECT_EQ (meters[hxv::AudioTrackMeters::outputPeak], 0.0f);
    EXPECT_EQ (meters[hxv::AudioTrackMeters::outputLevel], 0.0f);

    // Unmuted again, the reverb starts from rest: no old tail comes back.
    t.engine.setTrackMute (t.id, false);
    // The new list holds one default clip without an asset, so the track has no source and
    // anything heard would be left over in the reverb.
    t.engine.findTrack (t.id)->setClipList (std::make_shared<hxv::AudioTrackEngine::TrackNode::ClipList> (1));
    EXPECT_LT (t.render (4).getMagnitude (0, 4 * block), 1e-6f);
}

// Runs a table of modes and transport states, with a new engine for each row so that no state
// carries over.
TEST (AudioTrackRenderTest, MonitorModesDecideWhenTheInputIsHeard)
{
    struct Case
    {
        int mode;
        bool armed, playing, recording, heard;
    };
    // Mode 1 needs an armed track and is heard when stopped or recording, but not during plain
    // playback. Mode 2 is heard without arming. Mode 0 stays silent, and so does 5, a value
    // outside the other modes used here.
    const Case cases[] = {
        { 1, true, false, false, true }, { 1, true, true, true, true }, { 1, true, true, false, false },
        { 1, false, false, false, false }, { 2, false, true, false, true }, { 0, true, false, false, false },
        { 5, true, false, false, false },
    };
    const auto input = noise (2, block, 9);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + (c.armed ? " armed" : "") + (c.playing ? " playing" : "")
                      + (c.recording ? " recording" : ""));
        hxv::AudioTrackEngine engine;
        engine.prepareToPlay (rate, block);
        const int id = engine.addTrack ("", 0);
        engine.setTrackMonitorMode (id, c.mode);
        engine.setTrackArmed (id, c.armed);
        juce::AudioBuffer<float> out (2, block);
        out.clear();
        hxv::AudioTrackRenderContext context;
        context.sampleRate = rate;
        context.numSamples = block;
        context.playing = c.playing;
        context.recording = c.recording;
        context.inputBuffer = &input;
        engine.renderBlock (context, out, 0);
        EXPECT_EQ (out.getMagnitude (0, block) > 0.0f, c.heard);
        // The input meter follows a wider rule than the output: an armed track in mode 0 is silent
        // but still metered, and so is an unarmed track in mode 1.
        EXPECT_EQ (engine.getTrackMeters (id)[hxv::AudioTrackMeters::inputPeak] > 0.0f, c.armed || c.mode == 1 || c.mode == 2);
    }
}

// Compares a complete track render with a reference computed in one pass, sample by sample.
TEST (AudioTrackRenderTest, AGoldenOfflineRenderMatchesTheFormulas)
{
    // One track: a 0.3 s stereo sine clip at beat 2 with gain -6 dB, fades, a 150 Hz low-cut, a
    // gain unit of -3 dB, volume 0.7 and pan 0.25, at 120 BPM in blocks of 512.
    const double clipStart = 1.0;
    const int length = (int) (0.3 * rate);
    juce::AudioBuffer<float> source (2, length);
    for (int i = 0; i < length; ++i)
    {
        // The two channels carry different frequencies, so swapped or mixed channels would show up
        // as errors.
        source.setSample (0, i, (float) std::sin (2 * juce::MathConstants<double>::pi * 440.0 * i / rate));
        source.setSample (1, i, (float) std::sin (2 * juce::MathConstants<double>::pi * 660.0 * i / rate));
    }

    hxv::AudioTrackEngine engine;
    engine.prepareToPlay (rate, block);
    const int id = engine.addTrack ("", 0);
    engine.setTrackGain (id, 0.7f);
    engine.setTrackPan (id, 0.25f);
    engine.setTrackHighPassHz (id, 150.0f);
    engine.setTrackFxChainJson (id, R"([{"type":"gain","id":"g","parameters":{"gain_db":-3}}])");
    auto list = std::make_shared<hxv::AudioTrackEngine::TrackNode::ClipList> (1);
    auto& clip = list->front();
    clip.info.startBeats = 2.0;
    clip.info.gainDb = -6.0f;
    clip.info.fadeInSeconds = 0.01;
    clip.info.fadeOutSeconds = 0.05;
    clip.asset = std::make_shared<hxv::AudioTrackEngine::DecodedAudioAsset>();
    clip.asset->buffer = std::make_shared<juce::AudioBuffer<float>> (source);
    clip.asset->sampleRate = rate;
    clip.asset->lengthSamples = length;
    engine.findTrack (id)->setClipList (list);
    engine.resetForRender();

    const int total = (int) (1.5 * rate);
    juce::AudioBuffer<float> out (2, total);
    out.clear();
    for (int start = 0; start < total; start += block)
    {
        hxv::AudioTrackRenderContext context;
        context.sampleRate = rate;
        // 72000 samples are 140 full blocks and a last one of 320.
        context.numSamples = juce::jmin (block, total - start);
        context.playing = true;
        context.positionSeconds = start / rate;
        context.bpm = 120.0;
        engine.renderBlock (context, out, start);
    }

    // The reference, written out from the formulas.
    juce::AudioBuffer<float> expected (2, total);
    expected.clear();
    const double g = std::pow (10.0, -6.0 / 20.0);
    const int first = (int) (clipStart * rate);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate, region = 0.3;
        double gain = g;
        if (t < 0.01)
            gain *= t / 0.01;
        // The fades multiply the clip gain linearly, over the first 480 and the last 2400 samples
        // of the region.
        if (region - t < 0.05)
            gain *= (region - t) / 0.05;
        for (int c = 0; c < 2; ++c)
            expected.setSample (c, first + i, (float) (gain * source.getSample (c, i)));
    }
    // The low-cut comes after the clip gain and fades, as filtering a faded signal differs from
    // fading a filtered one. It runs over the whole buffer in one call, so the engine must carry
    // its filter state from block to block to match. The filter's own response is not checked
    // against a separate formula.
    hxv::TrackCutFilter lowCut;
    lowCut.process (expected, total, rate, 150.0, true);
    const double angle = (0.25 + 1.0) * juce::MathConstants<double>::pi / 4.0;
    const double unit = std::pow (10.0, -3.0 / 20.0);
    // The gain unit, volume and pan are constant factors, so they can be applied after the filter.
    // At pan 0.25 they come to about 0.389 on the left and 0.583 on the right.
    const float left = (float) (unit * std::cos (angle) * 0.7 * std::sqrt (2.0));
    const float right = (float) (unit * std::sin (angle) * 0.7 * std::sqrt (2.0));

    float worst = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        // Covers the entire output, so sound before the clip or a wrong filter tail after it fails
        // as well.
        worst = juce::jmax (worst, std::abs (out.getSample (0, i) - expected.getSample (0, i) * left));
        worst = juce::jmax (worst, std::abs (out.getSample (1, i) - expected.getSample (1, i) * right));
    }
    EXPECT_LT (worst, 1e-6f);
    // Confirms that the render holds a real signal, since two nearly silent buffers would also
    // agree.
    EXPECT_GT (out.getMagnitude (0, first, length), 0.1f);
}
