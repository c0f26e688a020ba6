#include "instruments/SynthVoiceLoopBuilds.h"

#include <algorithm>
#include <cstring>

// Model 1: a tine carrier with a self-feedback modulator, a tone-bar carrier with its own modulator,
// two inharmonic bell partials, bark drive, a damper thump at release, tremolo and a tone filter.
namespace hxv
{
namespace
{
constexpr int subBlock = 16;

/** A modulation index fades out as the modulator climbs towards the given fraction of the rate. */
float fadeNearNyquist (double modulatorHz, double carrierHz, double inverseLimitHz) noexcept
{
    return (float) juce::jlimit (0.0, 1.0, 1.0 - (2.0 * modulatorHz + carrierHz) * inverseLimitHz);
}

constexpr int maxVoices = 12, maxChunk = 64;
constexpr auto inverseTwoPi = (float) (1.0 / synthdsp::twoPi);

/** sin (2 pi phase) of count phases, eight at a time; the phases past count (up to a whole number of
    lanes) are set to zero, and their sines land in out past count, where nothing reads them. */
ORVANE_SYNTH_LOOP void sinesOf (double* phases, float* out, int count) noexcept
{
    constexpr int laneCount = 8;
    const auto padded = (count + laneCount - 1) / laneCount * laneCount;

    for (int i = count; i < padded; ++i)
        phases[i] = 0.0;

    for (int i = 0; i < padded; i += laneCount)
        synthdsp::sin2PiLanes (phases + i, out + i);
}

/** What one voice keeps for a chunk: its levels, its pan after the tremolo, and its thump. */
struct VoiceChunk
{
    float index1Base, index2Base, bellScale, gain, panLeft, panRight;
    NoteShape shape;
    bool thumping;
    float thump[maxChunk];
};

/** The per-sample values of one voice's sub-block that its later passes read. */
struct VoiceRun
{
    double phase1[subBlock], mod1Phase[subBlock], hz[subBlock], carrier2Phase[subBlock], mod2Phase[subBlock];
    float index1[subBlock], index2[subBlock], mod2Env[subBlock], bark[subBlock], out1[subBlock];
};

/** What stays fixed over one chunk for every FM-Tine voice. */
struct ChunkConstants
{
    double inverseRate, inverseLimit1, inverseLimit2, bellLimit;
    float g, tremoloDepth, feedback, mod1Decay, mod2Decay, thumpDecay, chokeFactor;
    synthdsp::Svf tone;
    NoteShape shape;
};

ChunkConstants chunkConstants (const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto bright = (c.brightness - 64.0f) / 63.0f;
    const auto d0 = c.delta (0);

    ChunkConstants k;
    k.inverseRate = 1.0 / sr;
    k.g = std::exp2 (1.5f * bright + 2.8f * d0);
    k.tremoloDepth = juce::jlimit (0.0f, 0.75f, (1.45f * c.macros[6] + 0.35f) * r.fmTremDepth);
    k.feedback = juce::jlimit (0.0f, 0.85f, 0.35f * c.delta (1) + r.fmFeedback);
    k.mod1Decay = synthdsp::decayFactor (juce::jmax (r.fmMod1DecaySec, 0.005f), sr);
    k.mod2Decay = synthdsp::decayFactor (juce::jmax (r.fmMod2DecaySec, 0.004f), sr);
    k.thumpDecay = synthdsp::decayFactor (0.016, sr);
    k.chokeFactor = c.chokeFactor();
    k.tone.set (sr, juce::jlimit (380.0, 0.43 * sr, (double) (std::exp2 (2.0f * bright + 3.4f * d0) * r.filterCutoffHz)),
                0.72);
    k.inverseLimit1 = 1.0 / (0.44 * sr);
    k.inverseLimit2 = 1.0 / (0.45 * sr);
    k.bellLimit = 0.42 * sr;

    k.shape.wheelDepth = (0.5f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    k.shape.vibratoDepth = r.lfoDepth;
    k.shape.vibratoDelaySec = r.vibratoDelaySec;
    k.shape.vibratoFadeSec = r.vibratoFadeSec;
    k.shape.takePowers (c, subBlock);
    return k;
}

/** A voice's levels for the chunk, and its damper thump over the whole chunk (the thump alone
    draws on the shared noise, so it is drawn here, voice after voice, in the order it always was). */
ORVANE_SYNTH_LOOP void startVoiceChunk (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, VoiceChunk& out)
{
    const auto& r = *c.record;
    const auto drift = 0.38f * synthdsp::sin2Pi (v.drift2) + 0.62f * synthdsp::sin2Pi (v.drift1);
    const auto velocityPower = std::pow (v.velocity, 1.45f);
    const auto velocitySquare = v.velocity * v.velocity;
    out.index1Base = velocitySquare * r.fmMod1VelIndex + r.fmMod1Index;
    out.index2Base = velocitySquare * r.fmMod2VelIndex + r.fmMod2Index;
    out.bellScale = r.fmTineMix * velocitySquare * juce::jlimit (0.15f, 2.2f, k.g);
    out.gain = velocityPower * 0.58f;

    // The tremolo phase is the engine's, shared by every voice and advanced per chunk.
    out.panLeft = v.panLeft;
    out.panRight = v.panRight;

    if (k.tremoloDepth > 0.001f && r.fmTremRateHz > 0.01f)
    {
        const auto p = synthdsp::sin2Pi (c.tremoloPhase);

        if (r.fmStereoTremolo != 0)
        {
            out.panLeft *= 1.0f + k.tremoloDepth * p;
            out.panRight *= 1.0f - k.tremoloDepth * p;
        }
        else
        {
            const auto gain = 1.0f - (1.0f - p) * 0.5f * k.tremoloDepth;
            out.panLeft *= gain;
            out.panRight *= gain;
        }
    }

    out.shape = k.shape;
    out.shape.driftSemitones = r.analogDriftCents * drift * 0.01f;

    out.thumping = v.thumpLevel > 0.0001f;

    if (out.thumping)
    {
        const auto n = juce::jmin (c.numSamples, maxChunk);
        std::fill (out.thump, out.thump + n, 0.0f);
        auto level = v.thumpLevel;
        auto phase = v.thumpPhase;

        for (int i = 0; i < n && level > 0.0001f; ++i)
        {
            out.thump[i] = (0.7f * synthdsp::sin2Pi (phase) + 0.3f * c.noise->next()) * level;
            phase = synthdsp::advancePhase (phase, 115.0 * k.inverseRate);
            level *= k.thumpDecay;
        }

        v.thumpLevel = level;
        v.thumpPhase = phase;
    }
}

/** The running state of one voice over a sub-block, except modulator 1's feedback. The running
    products (frequency, modulator envelopes) come first, then what depends on them alone in a loop
    with no link from sample to sample (which the compiler vectorises), then the phases: the same
    arithmetic as one loop doing all of it, in the same order. */
ORVANE_SYNTH_LOOP void runVoiceState (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, const VoiceChunk& chunk,
                    int count, VoiceRun& run)
{
    const auto& r = *c.record;
    const auto ramp = noteRampOver (v, c, chunk.shape, count);
    float mod1Env[subBlock];

    {
        auto f = ramp.hz;
        auto envelope1 = v.mod1Env, envelope2 = v.mod2Env;

        for (int i = 0; i < count; ++i)
        {
            run.hz[i] = f;
            mod1Env[i] = envelope1;
            run.mod2Env[i] = envelope2;
            f *= ramp.ratio;
            envelope1 *= k.mod1Decay;
            envelope2 *= k.mod2Decay;
        }

        v.mod1Env = envelope1;
        v.mod2Env = envelope2;
    }

    double carrierSteps[subBlock], mod1Steps[subBlock], mod2Steps[subBlock];
    const auto mod1Ratio = r.fmMod1Ratio, mod2Ratio = r.fmMod2Ratio, barkMix = r.fmBarkMix;
    const auto index1Scale = chunk.index1Base, index2Scale = chunk.index2Base;

    for (int i = 0; i < count; ++i)
    {
        const auto f = run.hz[i];
        const auto carrierStep = juce::jmin (0.44, f * k.inverseRate);
        carrierSteps[i] = carrierStep;
        mod1Steps[i] = juce::jmin (0.44, carrierStep * mod1Ratio);
        run.index1[i] = index1Scale * mod1Env[i] * k.g * fadeNearNyquist (mod1Ratio * f, f, k.inverseLimit1);

        const auto ratio2 = (mod2Ratio > 7.0f && f > 780.0) ? 4.47f : mod2Ratio;
        run.index2[i] = index2Scale * run.mod2Env[i] * k.g * fadeNearNyquist (ratio2 * f, f, k.inverseLimit2);
        mod2Steps[i] = juce::jmin (0.44, carrierStep * ratio2);
    }

    auto velocity = v.velocity;
    const auto targetVelocity = v.targetVelocity;
    auto pitch = v.pitch;
    const auto targetPitch = v.targetPitch;
    const auto glide = (double) c.glideFactor;
    auto phase1 = v.phase1, carrier2Phase = v.carrier2Phase, mod1Phase = v.mod1Phase, mod2Phase = v.mod2Phase;
    auto lfoPhase = v.lfoPhase, time = v.time;

    for (int i = 0; i < count; ++i)
    {
        velocity += (targetVelocity - velocity) * 0.01f;
        pitch += (targetPitch - pitch) * glide;
        run.bark[i] = velocity * barkMix;

        run.mod1Phase[i] = mod1Phase;
        run.phase1[i] = phase1;
        run.carrier2Phase[i] = carrier2Phase;
        run.mod2Phase[i] = mod2Phase;

        phase1 = synthdsp::advancePhase (phase1, carrierSteps[i]);
        carrier2Phase = synthdsp::advancePhase (carrier2Phase, carrierSteps[i]);
        mod1Phase = synthdsp::advancePhase (mod1Phase, mod1Steps[i]);
        mod2Phase = synthdsp::advancePhase (mod2Phase, mod2Steps[i]);
        lfoPhase = synthdsp::advancePhase (lfoPhase, c.lfoIncrement);
        time += k.inverseRate;
    }

    v.velocity = velocity;
    v.pitch = pitch;
    v.phase1 = phase1;
    v.carrier2Phase = carrier2Phase;
    v.mod1Phase = mod1Phase;
    v.mod2Phase = mod2Phase;
    v.lfoPhase = lfoPhase;
    v.time = time;
}

/** Modulator 1 with its feedback for every voice, the voices stepped side by side: the feedback is
    each voice's one link from sample to sample, and independent links overlap in the processor. */
ORVANE_SYNTH_LOOP void runFeedback (SynthVoice* const* voices, int numVoices, const ChunkConstants& k, int count, VoiceRun* runs)
{
    float last[maxVoices], beforeLast[maxVoices];

    for (int n = 0; n < numVoices; ++n)
    {
        last[n] = voices[n]->mod1Last;
        beforeLast[n] = voices[n]->mod1BeforeLast;
    }

    const auto feedback = k.feedback;

    for (int i = 0; i < count; ++i)
        for (int n = 0; n < numVoices; ++n)
        {
            const auto out1 = synthdsp::sin2Pi (runs[n].mod1Phase[i] + (last[n] + beforeLast[n]) * 0.5f * feedback * inverseTwoPi);
            beforeLast[n] = last[n];
            last[n] = out1;
            runs[n].out1[i] = out1;
        }

    for (int n = 0; n < numVoices; ++n)
    {
        voices[n]->mod1Last = last[n];
        voices[n]->mod1BeforeLast = beforeLast[n];
    }
}

/** The carriers, bells, thump and bark of one voice's sub-block, then the tone filter and the
    envelope, into the chunk buffers. */
ORVANE_SYNTH_LOOP void renderVoiceOutput (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, const VoiceChunk& chunk,
                        const VoiceRun& run, int start, int count)
{
    const auto& r = *c.record;
    alignas (32) float carrier1[subBlock], rest[subBlock], sines[subBlock];
    alignas (32) double phases[subBlock];

    for (int i = 0; i < count; ++i)
        phases[i] = run.phase1[i] + run.out1[i] * run.index1[i] * inverseTwoPi;

    sinesOf (phases, carrier1, count);
    std::copy (run.mod2Phase, run.mod2Phase + count, phases);
    sinesOf (phases, sines, count);

    for (int i = 0; i < count; ++i)
        phases[i] = run.carrier2Phase[i] + sines[i] * run.index2[i] * inverseTwoPi;

    sinesOf (phases, sines, count);
    const auto carrier2Level = r.fmCarrier2Level;

    for (int i = 0; i < count; ++i)
        rest[i] = sines[i] * carrier2Level * (0.65f * run.mod2Env[i] + 0.35f);

    if (r.fmTineMix > 0.001f && run.mod2Env[0] > 0.0001f)
    {
        // The bell phases step only while they sound; their sines then run in lanes like the rest.
        alignas (32) double bell1[subBlock] {}, bell2[subBlock] {};
        float weight1[subBlock] {}, weight2[subBlock] {};
        auto bell1Phase = v.bell1Phase, bell2Phase = v.bell2Phase;

        for (int i = 0; i < count; ++i)
        {
            if (run.mod2Env[i] <= 0.0001f)
                continue;

            if (4.47 * run.hz[i] < k.bellLimit)
            {
                bell1[i] = bell1Phase;
                weight1[i] = 0.55f;
                bell1Phase = synthdsp::advancePhase (bell1Phase, 4.47 * run.hz[i] * k.inverseRate);
            }

            if (8.47 * run.hz[i] < k.bellLimit)
            {
                bell2[i] = bell2Phase;
                weight2[i] = 0.45f;
                bell2Phase = synthdsp::advancePhase (bell2Phase, 8.47 * run.hz[i] * k.inverseRate);
            }
        }

        v.bell1Phase = bell1Phase;
        v.bell2Phase = bell2Phase;
        alignas (32) float bellSines1[subBlock], bellSines2[subBlock];
        sinesOf (bell1, bellSines1, count);
        sinesOf (bell2, bellSines2, count);

        for (int i = 0; i < count; ++i)
            rest[i] += (weight1[i] * bellSines1[i] + weight2[i] * bellSines2[i]) * run.mod2Env[i] * chunk.bellScale;
    }

    if (chunk.thumping)
        for (int i = 0; i < count; ++i)
            rest[i] += chunk.thump[start + i];

    if (r.fmBarkMix > 0.001f)
    {
        // Four samples at a time; a short sub-block's tail lanes run on zeros and are dropped.
        constexpr int laneCount = 4;
        alignas (16) float x[subBlock] {}, bark[subBlock] {};
        std::copy (carrier1, carrier1 + count, x);
        std::copy (run.bark, run.bark + count, bark);

        for (int i = 0; i < count; i += laneCount)
        {
            synthdsp::FloatLanes x1, b;
            std::memcpy (&x1, x + i, sizeof (x1));
            std::memcpy (&b, bark + i, sizeof (b));
            const auto out = synthdsp::tanhLanes (b * x1 * x1 + x1) - 0.25f * b;
            std::memcpy (x + i, &out, sizeof (out));
        }

        std::copy (x, x + count, carrier1);
    }

    float envelope[subBlock], out[subBlock];

    for (int i = 0; i < count; ++i)
        envelope[i] = v.ampEnvelope.getNextSample();

    auto tone = v.filters[0];
    auto choke = v.chokeGain;
    const auto chokeFactor = v.choke ? k.chokeFactor : 1.0f;
    const auto gain = chunk.gain;
    const auto mode = c.ladderMode;

    for (int i = 0; i < count; ++i)
    {
        const auto s = carrier1[i] + rest[i];
        tone.tick (s);
        const auto filtered = toneFilterOutput (tone, s, mode);

        choke *= chokeFactor; // 1 unless the voice is choked

        out[i] = envelope[i] * filtered * gain * choke;
    }

    v.filters[0] = tone;
    v.chokeGain = choke;
    auto* left = c.left + start;
    auto* right = c.right + start;

    for (int i = 0; i < count; ++i)
    {
        left[i] += out[i] * chunk.panLeft;
        right[i] += out[i] * chunk.panRight;
    }
}

/** One chunk of at most maxChunk samples for every voice. */
ORVANE_SYNTH_LOOP void renderChunk (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    const auto k = chunkConstants (c);
    VoiceChunk chunks[maxVoices];
    VoiceRun runs[maxVoices];

    for (int n = 0; n < numVoices; ++n)
    {
        auto& tone = voices[n]->filters[0];
        tone.g = k.tone.g;
        tone.k = k.tone.k;
        tone.a1 = k.tone.a1;
        tone.a2 = k.tone.a2;
        tone.a3 = k.tone.a3;
        startVoiceChunk (*voices[n], c, k, chunks[n]);
    }

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);

        for (int n = 0; n < numVoices; ++n)
            runVoiceState (*voices[n], c, k, chunks[n], count, runs[n]);

        runFeedback (voices, numVoices, k, count, runs);

        for (int n = 0; n < numVoices; ++n)
            renderVoiceOutput (*voices[n], c, k, chunks[n], runs[n], start, count);
    }

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];
        v.drift1 = synthdsp::wrapPhase (v.drift1 + c.numSamples * c.drift1Increment);
        v.drift2 = synthdsp::wrapPhase (v.drift2 + c.numSamples * c.drift2Increment);

        if ((! v.ampEnvelope.isActive() && v.thumpLevel < 0.0001f) || (v.choke && v.chokeGain < 0.0001f))
        {
            v.active = v.choke = false;
            v.note = -1;
            v.thumpLevel = 0.0f;
        }
    }
}
} // namespace

void renderFmTineVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    numVoices = juce::jmin (numVoices, maxVoices);

    if (numVoices <= 0)
        return;

    for (int done = 0; done < c.numSamples; done += maxChunk)
    {
        auto piece = c;
        piece.left += done;
        piece.right += done;
        piece.numSamples = juce::jmin (maxChunk, c.numSamples - done);
        runVoiceLoop<renderChunk> (voices, numVoices, piece);
    }
}
} // namespace hxv
