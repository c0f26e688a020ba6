#include "instruments/BuiltInSynthVoice.h"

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
void startVoiceChunk (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, VoiceChunk& out)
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

/** The running state of one voice over a sub-block, except modulator 1's feedback. */
void runVoiceState (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, const VoiceChunk& chunk,
                    int count, VoiceRun& run)
{
    const auto& r = *c.record;
    const auto ramp = noteRampOver (v, c, chunk.shape, count);
    auto f = ramp.hz;

    auto velocity = v.velocity;
    const auto targetVelocity = v.targetVelocity;
    auto pitch = v.pitch;
    const auto targetPitch = v.targetPitch;
    const auto glide = (double) c.glideFactor;
    auto phase1 = v.phase1, carrier2Phase = v.carrier2Phase, mod1Phase = v.mod1Phase, mod2Phase = v.mod2Phase;
    auto mod1Env = v.mod1Env, mod2Env = v.mod2Env;
    auto lfoPhase = v.lfoPhase, time = v.time;
    const auto mod1Ratio = r.fmMod1Ratio, mod2Ratio = r.fmMod2Ratio, barkMix = r.fmBarkMix;
    const auto index1Scale = chunk.index1Base, index2Scale = chunk.index2Base;

    for (int i = 0; i < count; ++i)
    {
        velocity += (targetVelocity - velocity) * 0.01f;
        pitch += (targetPitch - pitch) * glide;
        run.bark[i] = velocity * barkMix;

        const auto carrierStep = juce::jmin (0.44, f * k.inverseRate);
        const auto mod1Step = juce::jmin (0.44, carrierStep * mod1Ratio);
        const auto mod1Hz = mod1Ratio * f;

        run.mod1Phase[i] = mod1Phase;
        run.phase1[i] = phase1;
        run.index1[i] = index1Scale * mod1Env * k.g * fadeNearNyquist (mod1Hz, f, k.inverseLimit1);

        const auto ratio2 = (mod2Ratio > 7.0f && f > 780.0) ? 4.47f : mod2Ratio;
        const auto mod2Hz = ratio2 * f;
        run.index2[i] = index2Scale * mod2Env * k.g * fadeNearNyquist (mod2Hz, f, k.inverseLimit2);
        run.hz[i] = f;
        run.carrier2Phase[i] = carrier2Phase;
        run.mod2Phase[i] = mod2Phase;
        run.mod2Env[i] = mod2Env;

        phase1 = synthdsp::advancePhase (phase1, carrierStep);
        carrier2Phase = synthdsp::advancePhase (carrier2Phase, carrierStep);
        mod1Phase = synthdsp::advancePhase (mod1Phase, mod1Step);
        mod2Phase = synthdsp::advancePhase (mod2Phase, juce::jmin (0.44, carrierStep * ratio2));
        mod1Env *= k.mod1Decay;
        mod2Env *= k.mod2Decay;
        lfoPhase = synthdsp::advancePhase (lfoPhase, c.lfoIncrement);
        time += k.inverseRate;
        f *= ramp.ratio;
    }

    v.velocity = velocity;
    v.pitch = pitch;
    v.phase1 = phase1;
    v.carrier2Phase = carrier2Phase;
    v.mod1Phase = mod1Phase;
    v.mod2Phase = mod2Phase;
    v.mod1Env = mod1Env;
    v.mod2Env = mod2Env;
    v.lfoPhase = lfoPhase;
    v.time = time;
}

/** Modulator 1 with its feedback for every voice, the voices stepped side by side: the feedback is
    each voice's one link from sample to sample, and independent links overlap in the processor. */
void runFeedback (SynthVoice* const* voices, int numVoices, const ChunkConstants& k, int count, VoiceRun* runs)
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
void renderVoiceOutput (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, const VoiceChunk& chunk,
                        const VoiceRun& run, int start, int count)
{
    const auto& r = *c.record;
    float carrier1[subBlock], rest[subBlock];

    for (int i = 0; i < count; ++i)
        carrier1[i] = synthdsp::sin2Pi (run.phase1[i] + run.out1[i] * run.index1[i] * inverseTwoPi);

    const auto carrier2Level = r.fmCarrier2Level;

    for (int i = 0; i < count; ++i)
    {
        const auto x2 = synthdsp::sin2Pi (run.carrier2Phase[i] + synthdsp::sin2Pi (run.mod2Phase[i]) * run.index2[i] * inverseTwoPi);
        rest[i] = x2 * carrier2Level * (0.65f * run.mod2Env[i] + 0.35f);
    }

    if (r.fmTineMix > 0.001f)
    {
        auto bell1Phase = v.bell1Phase, bell2Phase = v.bell2Phase;

        for (int i = 0; i < count; ++i)
        {
            if (run.mod2Env[i] <= 0.0001f)
                continue;

            auto bells = 0.0f;

            if (4.47 * run.hz[i] < k.bellLimit)
            {
                bells += 0.55f * synthdsp::sin2Pi (bell1Phase);
                bell1Phase = synthdsp::advancePhase (bell1Phase, 4.47 * run.hz[i] * k.inverseRate);
            }

            if (8.47 * run.hz[i] < k.bellLimit)
            {
                bells += 0.45f * synthdsp::sin2Pi (bell2Phase);
                bell2Phase = synthdsp::advancePhase (bell2Phase, 8.47 * run.hz[i] * k.inverseRate);
            }

            rest[i] += bells * run.mod2Env[i] * chunk.bellScale;
        }

        v.bell1Phase = bell1Phase;
        v.bell2Phase = bell2Phase;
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

        if (v.choke)
            choke *= chokeFactor;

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
} // namespace

void renderFmTineVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    numVoices = juce::jmin (numVoices, maxVoices);

    if (numVoices <= 0)
        return;

    if (c.numSamples > maxChunk)
    {
        for (int done = 0; done < c.numSamples; done += maxChunk)
        {
            auto piece = c;
            piece.left += done;
            piece.right += done;
            piece.numSamples = juce::jmin (maxChunk, c.numSamples - done);
            renderFmTineVoices (voices, numVoices, piece);
        }

        return;
    }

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
} // namespace hxv
