#include "instruments/SynthFilterLanes.h"
#include "instruments/SynthChunkConstantsMemo.h"
#include "instruments/SynthVoiceLoopBuilds.h"

#include <algorithm>
#include <cstring>

// Model 1: a tine carrier with a self-feedback modulator, a tone-bar carrier with its own modulator,
// two inharmonic bell partials, bark drive, a damper thump at release, tremolo and a tone filter.
namespace hxv
{
namespace
{
// Pitch, levels and phases are worked out per sample; the note's ramp is taken once per sub-block.
// A sub-block is short while a voice glides (the ramp's straight line would stray from the glide's
// curve) and twice as long while no voice glides; vibrato and the wheel still move the note within
// the long sub-blocks, followed by the ramp.
constexpr int shortBlock = 16, subBlock = 32;

constexpr int maxVoices = 12, maxChunk = 64, laneCount = 8;
constexpr int voiceLanes = (maxVoices + laneCount - 1) / laneCount * laneCount;
constexpr auto inverseTwoPi = (float) (1.0 / synthdsp::twoPi);

/** A modulation index fades out as the modulator climbs towards the given fraction of the rate. */
inline float fadeNearNyquist (float modulatorHz, float carrierHz, float inverseLimitHz) noexcept
{
    const auto fade = 1.0f - (2.0f * modulatorHz + carrierHz) * inverseLimitHz;
    return fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
}

/** sin (2 pi phase) of count phases, eight at a time; the phases past count (up to a whole number of
    lanes) are set to zero, and their sines land in out past count, where nothing reads them. */
ORVANE_SYNTH_LOOP void sinesOf (double* phases, float* out, int count) noexcept
{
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
    NoteShape shape, longShape;
    bool thumping;
    float thump[maxChunk];
    bool noteHeld; // the note holds still, so ramp stays as it is for the rest of the chunk
    NoteRamp ramp;
};

/** The per-sample values of one voice's sub-block that its later passes read, and the figures from
    which the voices' lanes work out the rest. The phases are kept as fractions of a cycle (-0.5..0.5):
    the sines then run in single precision. */
struct VoiceRun
{
    alignas (32) double hz[subBlock];
    alignas (32) float phase1[subBlock], mod1Phase[subBlock], carrier2Phase[subBlock], mod2Phase[subBlock];
    alignas (32) float index2[subBlock], mod2Env[subBlock];
    alignas (32) float rest[subBlock], envelope[subBlock]; // all but carrier 1, and the amplitude envelope
    float index1Scale, mod1Env, fade1, fade1Step; // modulator 1's index at sample i, from its envelope
    float targetVelocity, velocityOffset;         // the smoothed velocity, for the bark
};

/** What stays fixed over one chunk for every FM-Tine voice. */
struct ChunkConstants
{
    double inverseRate, bellLimit;
    float inverseLimit1, inverseLimit2;
    float g, tremoloDepth, feedback, mod1Decay, mod2Decay, thumpDecay, chokeFactor;
    alignas (32) float mod1Powers[subBlock + 1], mod2Powers[subBlock + 1]; // the decays^n
    synthdsp::Svf tone;
    NoteShape shape, longShape; // with the powers for short and for long sub-blocks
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
    k.mod1Powers[0] = k.mod2Powers[0] = 1.0f;

    for (int n = 1; n <= subBlock; ++n)
    {
        k.mod1Powers[n] = k.mod1Powers[n - 1] * k.mod1Decay;
        k.mod2Powers[n] = k.mod2Powers[n - 1] * k.mod2Decay;
    }
    k.thumpDecay = synthdsp::decayFactor (0.016, sr);
    k.chokeFactor = c.chokeFactor();
    k.tone.set (sr, juce::jlimit (380.0, 0.43 * sr, (double) (std::exp2 (2.0f * bright + 3.4f * d0) * r.filterCutoffHz)),
                0.72);
    k.inverseLimit1 = (float) (1.0 / (0.44 * sr));
    k.inverseLimit2 = (float) (1.0 / (0.45 * sr));
    k.bellLimit = 0.42 * sr;

    k.shape.wheelDepth = (0.5f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    k.shape.vibratoDepth = r.lfoDepth;
    k.shape.vibratoDelaySec = r.vibratoDelaySec;
    k.shape.vibratoFadeSec = r.vibratoFadeSec;
    k.shape.takePowers (c, shortBlock);
    k.longShape = k.shape;
    k.longShape.takePowers (c, subBlock);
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
    out.longShape = k.longShape;
    out.longShape.driftSemitones = out.shape.driftSemitones;

    out.noteHeld = false;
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

/** 0.99^(n + 1) for n = 0..subBlock: the key velocity's smoothing, n samples on. */
struct VelocityPowers
{
    float values[subBlock + 1] {};

    constexpr VelocityPowers() noexcept
    {
        auto power = 1.0;

        for (int n = 0; n <= subBlock; ++n)
        {
            power *= 0.99;
            values[n] = (float) power;
        }
    }
};

constexpr VelocityPowers velocityPowers;

/** The running state of one voice over a sub-block, except modulator 1's feedback. The frequency,
    modulator envelopes and phase sums come first, then what depends on them alone. The smoothed
    velocity and pitch follow a fixed factor per sample, so their values n samples on are known. */
ORVANE_SYNTH_LOOP void runVoiceState (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, VoiceChunk& chunk,
                    int count, VoiceRun& run)
{
    const auto& r = *c.record;

    if (! chunk.noteHeld)
    {
        const auto& shape = count > shortBlock ? chunk.longShape : chunk.shape;
        chunk.ramp = noteRampOver (v, c, shape, count);
        chunk.noteHeld = noteHoldsStill (v, shape);
    }

    const auto& ramp = chunk.ramp;
    const auto padded = (count + laneCount - 1) / laneCount * laneCount;
    double endHz;

    {
        // The frequency and the modulator envelopes are geometric over the sub-block: their values
        // come from powers of the step, in lanes, rather than from a running product.
        using Doubles = double __attribute__ ((vector_size (32)));
        using Floats = synthdsp::FloatLanes8;
        const auto ratio = ramp.ratio, ratio2 = ratio * ratio, ratio4 = ratio2 * ratio2;
        Doubles hz = Doubles { 1.0, ratio, ratio2, ratio2 * ratio } * ramp.hz;

        for (int i = 0; i < subBlock; i += 4)
        {
            std::memcpy (run.hz + i, &hz, sizeof (hz));
            hz *= ratio4;
        }

        endHz = count < subBlock ? run.hz[count] : hz[0];
        const auto envelope1 = v.mod1Env, envelope2 = v.mod2Env;

        // Modulator 1's envelope is taken in the voices' lanes, from its value here.
        run.mod1Env = envelope1;

        for (int i = 0; i < subBlock; i += laneCount)
        {
            Floats powers2;
            std::memcpy (&powers2, k.mod2Powers + i, sizeof (powers2));
            const auto levels2 = envelope2 * powers2;
            std::memcpy (run.mod2Env + i, &levels2, sizeof (levels2));
        }

        for (int i = count; i < subBlock; ++i)
            run.mod2Env[i] = 0.0f;

        v.mod1Env = envelope1 * k.mod1Powers[count];
        v.mod2Env = envelope2 * k.mod2Powers[count];
    }

    alignas (32) double carrierSteps[subBlock], mod1Steps[subBlock], mod2Steps[subBlock];
    alignas (32) float ratios2[subBlock];
    const auto mod1Ratio = r.fmMod1Ratio, mod2Ratio = r.fmMod2Ratio;
    const auto index1Scale = chunk.index1Base * k.g, index2Scale = chunk.index2Base * k.g;
    const auto highRatio = mod2Ratio > 7.0f;

    {
        // Written in lanes, as the compiler leaves this loop scalar otherwise: four doubles, which fill
        // one AVX register (wider vectors' compares and selects do not stay in lanes).
        using Doubles = double __attribute__ ((vector_size (32)));
        using Floats = float __attribute__ ((vector_size (16)));
        constexpr int doubleLanes = 4;
        const Doubles limit = Doubles {} + 0.44;
        const auto high = highRatio ? 780.0 : 1.0e300;

        for (int i = 0; i < subBlock; i += doubleLanes)
        {
            Doubles f;
            std::memcpy (&f, run.hz + i, sizeof (f));
            const auto carrier = f * k.inverseRate;
            const auto carrierStep = carrier < limit ? carrier : limit; // juce::jmin (0.44, ...)
            const auto mod1 = carrierStep * (double) mod1Ratio;
            const auto ratio2 = f > high ? Doubles {} + 4.47f : Doubles {} + (double) mod2Ratio;
            const auto mod2 = carrierStep * ratio2;
            const auto mod1Step = mod1 < limit ? mod1 : limit;
            const auto mod2Step = mod2 < limit ? mod2 : limit;
            const auto ratios = __builtin_convertvector (ratio2, Floats);
            std::memcpy (carrierSteps + i, &carrierStep, sizeof (carrierStep));
            std::memcpy (mod1Steps + i, &mod1Step, sizeof (mod1Step));
            std::memcpy (mod2Steps + i, &mod2Step, sizeof (mod2Step));
            std::memcpy (ratios2 + i, &ratios, sizeof (ratios));
        }
    }

    {
        // The fades near the Nyquist limit follow the frequency, which moves by a small fraction of
        // a cent over a sub-block: they are taken at its two ends and stepped linearly between.
        const auto firstHz = (float) run.hz[0], lastHz = (float) endHz;
        const auto fade1 = fadeNearNyquist (mod1Ratio * firstHz, firstHz, k.inverseLimit1);
        const auto fade1Step = (fadeNearNyquist (mod1Ratio * lastHz, lastHz, k.inverseLimit1) - fade1) / (float) count;
        const auto ratio2First = ratios2[0], ratio2Last = ratios2[count - 1];
        const auto fade2 = fadeNearNyquist (ratio2First * firstHz, firstHz, k.inverseLimit2);
        const auto fade2Step = (fadeNearNyquist (ratio2Last * lastHz, lastHz, k.inverseLimit2) - fade2) / (float) count;
        run.index1Scale = index1Scale;
        run.fade1 = fade1;
        run.fade1Step = fade1Step;

        if (ratio2First == ratio2Last)
        {
            using Floats = synthdsp::FloatLanes8;
            const Floats steps { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };

            for (int i = 0; i < subBlock; i += laneCount)
            {
                Floats envelope2;
                std::memcpy (&envelope2, run.mod2Env + i, sizeof (envelope2));
                const auto at = steps + (float) i;
                const auto index2 = index2Scale * envelope2 * (fade2 + fade2Step * at);
                std::memcpy (run.index2 + i, &index2, sizeof (index2));
            }
        }
        else
        {
            // The second modulator changes ratio inside this sub-block: its fade follows each sample.
            for (int i = 0; i < subBlock; ++i)
            {
                const auto hz = (float) run.hz[i];
                run.index2[i] = index2Scale * run.mod2Env[i] * fadeNearNyquist (ratios2[i] * hz, hz, k.inverseLimit2);
            }
        }
    }

    {
        // The phases run unwrapped through the sub-block (the fractions below take the whole cycles
        // off) and are wrapped once at its end.
        alignas (32) double phase1[subBlock], carrier2Phase[subBlock], mod1Phase[subBlock], mod2Phase[subBlock];
        auto p1 = v.phase1, p2 = v.carrier2Phase, m1 = v.mod1Phase, m2 = v.mod2Phase;

        for (int i = 0; i < padded; ++i)
        {
            phase1[i] = p1;
            carrier2Phase[i] = p2;
            mod1Phase[i] = m1;
            mod2Phase[i] = m2;

            if (i < count)
            {
                p1 += carrierSteps[i];
                p2 += carrierSteps[i];
                m1 += mod1Steps[i];
                m2 += mod2Steps[i];
            }
        }

        v.phase1 = synthdsp::wrapPhase (p1);
        v.carrier2Phase = synthdsp::wrapPhase (p2);
        v.mod1Phase = synthdsp::wrapPhase (m1);
        v.mod2Phase = synthdsp::wrapPhase (m2);
        synthdsp::cycleFractionsOf (phase1, run.phase1, padded);
        synthdsp::cycleFractionsOf (carrier2Phase, run.carrier2Phase, padded);
        synthdsp::cycleFractionsOf (mod1Phase, run.mod1Phase, padded);
        synthdsp::cycleFractionsOf (mod2Phase, run.mod2Phase, padded);
    }

    const auto targetVelocity = v.targetVelocity;
    const auto velocityOffset = v.velocity - targetVelocity;
    run.targetVelocity = targetVelocity;
    run.velocityOffset = velocityOffset;
    v.velocity = targetVelocity + velocityOffset * velocityPowers.values[count - 1];

    advanceVoiceClock (v, c, count > shortBlock ? chunk.longShape : chunk.shape, count);
}

/** The two bell partials of a sub-block in which they start or stop: their phases step only while
    they sound. */
ORVANE_SYNTH_LOOP void addBells (SynthVoice& v, const ChunkConstants& k, const VoiceChunk& chunk, const VoiceRun& run, int count,
                                 float* rest)
{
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

/** The bell partials of a sub-block through which each one sounds throughout or not at all: the
    phases are running sums, and the sines run in single precision like the carriers'. */
ORVANE_SYNTH_LOOP void addSteadyBells (SynthVoice& v, const ChunkConstants& k, const VoiceChunk& chunk, const VoiceRun& run,
                                       int count, bool bell1On, bool bell2On, float* rest)
{
    const auto padded = (count + laneCount - 1) / laneCount * laneCount;
    alignas (32) double phases[subBlock];
    alignas (32) float fractions[subBlock], sines[subBlock], sum[subBlock] {};

    auto addBell = [&] (double& phase, double multiple, float weight)
    {
        auto p = phase;

        for (int i = 0; i < padded; ++i)
        {
            phases[i] = p;

            if (i < count)
                p += multiple * run.hz[i] * k.inverseRate;
        }

        phase = synthdsp::wrapPhase (p);
        synthdsp::cycleFractionsOf (phases, fractions, padded);
        synthdsp::sin2PiOf (fractions, sines, padded);

        for (int i = 0; i < padded; ++i)
            sum[i] += weight * sines[i];
    };

    if (bell1On)
        addBell (v.bell1Phase, 4.47, 0.55f);

    if (bell2On)
        addBell (v.bell2Phase, 8.47, 0.45f);

    for (int i = 0; i < count; ++i)
        rest[i] += sum[i] * run.mod2Env[i] * chunk.bellScale;
}

/** Everything of one voice's sub-block but carrier 1, which waits on modulator 1's feedback: the
    tone bar, the bells and the thump, over the padded sub-block, and the amplitude envelope. */
ORVANE_SYNTH_LOOP void renderVoiceRest (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, const VoiceChunk& chunk,
                                        VoiceRun& run, int start, int count)
{
    const auto& r = *c.record;
    const auto padded = (count + laneCount - 1) / laneCount * laneCount;
    alignas (32) float sines[subBlock], phases[subBlock];
    auto* rest = run.rest;

    synthdsp::sin2PiOf (run.mod2Phase, sines, padded);

    for (int i = 0; i < padded; ++i)
        phases[i] = run.carrier2Phase[i] + sines[i] * run.index2[i] * inverseTwoPi;

    synthdsp::sin2PiOf (phases, sines, padded);
    const auto carrier2Level = r.fmCarrier2Level;

    for (int i = 0; i < padded; ++i)
        rest[i] = sines[i] * carrier2Level * (0.65f * run.mod2Env[i] + 0.35f);

    if (r.fmTineMix > 0.001f && run.mod2Env[0] > 0.0001f)
    {
        // The envelope only falls and the frequency moves one way over a sub-block, so its two ends
        // tell whether each bell sounds throughout, or not at all.
        const auto last = count - 1;
        const auto bell1First = 4.47 * run.hz[0] < k.bellLimit, bell1Last = 4.47 * run.hz[last] < k.bellLimit;
        const auto bell2First = 8.47 * run.hz[0] < k.bellLimit, bell2Last = 8.47 * run.hz[last] < k.bellLimit;

        if (run.mod2Env[last] > 0.0001f && bell1First == bell1Last && bell2First == bell2Last)
            addSteadyBells (v, k, chunk, run, count, bell1First, bell2First, rest);
        else
            addBells (v, k, chunk, run, count, rest);
    }

    if (chunk.thumping)
        for (int i = 0; i < count; ++i)
            rest[i] += chunk.thump[start + i];

    v.ampEnvelope.fill (run.envelope, count);

    for (int i = count; i < padded; ++i)
        run.envelope[i] = 0.0f;
}

using Lanes = synthdsp::FloatLanes8;

alignas (32) constexpr float silentRow[subBlock] {};

/** Eight samples from each of eight rows, turned so that out[j] holds sample j of every row. */
ORVANE_SYNTH_LOOP void turnEight (const float* const* rows, int offset, Lanes* out) noexcept
{
    Lanes r[laneCount];

    for (int n = 0; n < laneCount; ++n)
        std::memcpy (&r[n], rows[n] + offset, sizeof (Lanes));

    const auto t0 = __builtin_shufflevector (r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const auto t1 = __builtin_shufflevector (r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const auto t2 = __builtin_shufflevector (r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const auto t3 = __builtin_shufflevector (r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const auto t4 = __builtin_shufflevector (r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const auto t5 = __builtin_shufflevector (r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const auto t6 = __builtin_shufflevector (r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const auto t7 = __builtin_shufflevector (r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
    // Samples 0 and 4, 1 and 5, 2 and 6, 3 and 7 of rows 0..3 (u0..u3) and of rows 4..7 (u4..u7).
    const auto u0 = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const auto u1 = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const auto u2 = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const auto u3 = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const auto u4 = __builtin_shufflevector (t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const auto u5 = __builtin_shufflevector (t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const auto u6 = __builtin_shufflevector (t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const auto u7 = __builtin_shufflevector (t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    out[0] = __builtin_shufflevector (u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    out[1] = __builtin_shufflevector (u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    out[2] = __builtin_shufflevector (u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    out[3] = __builtin_shufflevector (u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    out[4] = __builtin_shufflevector (u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    out[5] = __builtin_shufflevector (u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    out[6] = __builtin_shufflevector (u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    out[7] = __builtin_shufflevector (u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

/** Eight voices' sub-block side by side, sample by sample, for the loop that carries each voice's
    feedback and tone filter: what it reads, turned from the voices' runs or worked out in lanes. */
struct VoiceLanes
{
    Lanes mod1Phase[subBlock], phase1[subBlock], index1[subBlock], bark[subBlock];
    Lanes rest[subBlock], envelope[subBlock];
};

/** The lanes of voices first..first + 7 (those past numVoices run on zeros, and so stay silent). */
ORVANE_SYNTH_LOOP void turnRuns (const VoiceRun* runs, int first, int numVoices, const ChunkConstants& k, float barkMix,
                                 bool barking, int count, VoiceLanes& out)
{
    const auto padded = (count + laneCount - 1) / laneCount * laneCount;
    const float* mod1Phases[laneCount];
    const float* phases1[laneCount];
    const float* rests[laneCount];
    const float* envelopes[laneCount];
    Lanes index1Scale {}, mod1Env {}, fade1 {}, fade1Step {}, targetVelocity {}, velocityOffset {};

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto n = first + lane;
        const auto sounding = n < numVoices;
        mod1Phases[lane] = sounding ? runs[n].mod1Phase : silentRow;
        phases1[lane] = sounding ? runs[n].phase1 : silentRow;
        rests[lane] = sounding ? runs[n].rest : silentRow;
        envelopes[lane] = sounding ? runs[n].envelope : silentRow;

        if (sounding)
        {
            const auto& run = runs[n];
            index1Scale[lane] = run.index1Scale;
            mod1Env[lane] = run.mod1Env;
            fade1[lane] = run.fade1;
            fade1Step[lane] = run.fade1Step;
            targetVelocity[lane] = run.targetVelocity;
            velocityOffset[lane] = run.velocityOffset;
        }
    }

    for (int i = 0; i < padded; i += laneCount)
    {
        turnEight (mod1Phases, i, out.mod1Phase + i);
        turnEight (phases1, i, out.phase1 + i);
        turnEight (rests, i, out.rest + i);
        turnEight (envelopes, i, out.envelope + i);
    }

    // Modulator 1's envelope and its fade near the Nyquist limit, and the smoothed velocity, sample
    // by sample.
    for (int i = 0; i < count; ++i)
        out.index1[i] = index1Scale * (mod1Env * k.mod1Powers[i]) * (fade1 + fade1Step * (float) i);

    if (barking)
        for (int i = 0; i < count; ++i)
            out.bark[i] = (targetVelocity + velocityOffset * velocityPowers.values[i]) * barkMix;
}

/** The bark drive of carrier 1 in eight lanes, in place, four at a time like the drive's own lanes. */
ORVANE_SYNTH_LOOP void driveBark (Lanes& x, const Lanes& bark) noexcept
{
    auto drive = [] (synthdsp::FloatLanes x1, synthdsp::FloatLanes b) __attribute__ ((always_inline))
    { return synthdsp::tanhLanes (b * x1 * x1 + x1) - 0.25f * b; };

    const auto low = drive (__builtin_shufflevector (x, x, 0, 1, 2, 3), __builtin_shufflevector (bark, bark, 0, 1, 2, 3));
    const auto high = drive (__builtin_shufflevector (x, x, 4, 5, 6, 7), __builtin_shufflevector (bark, bark, 4, 5, 6, 7));
    x = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

/** Modulator 1 with its feedback, carrier 1 and its bark, then the tone filter, envelope, gain, choke
    and pan of every voice's sub-block, summed into the chunk buffers. The voices run side by side in
    lanes, and all groups of lanes in one loop over the samples: the feedback and the filter are each
    voice's links from sample to sample, and the rest of the work fills the time they wait. */
template <int groups, bool barking>
ORVANE_SYNTH_LOOP void renderLanes (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c, const ChunkConstants& k,
                                    const VoiceChunk* chunks, const VoiceLanes* lanes, int start, int count)
{
    Lanes previous[groups] {}, beforePrevious[groups] {};
    synthdsp::SvfLanes tones[groups];
    Lanes chokes[groups] {}, chokeFactors[groups] {}, gains[groups] {}, pansLeft[groups] {}, pansRight[groups] {};

    // The lanes past the last voice run silent.
    for (int n = 0; n < numVoices; ++n)
    {
        const auto& v = *voices[n];
        const auto g = n / laneCount, lane = n % laneCount;
        previous[g][lane] = v.mod1Last;
        beforePrevious[g][lane] = v.mod1BeforeLast;
        tones[g].takeLane (lane, v.filters[0]);
        chokes[g][lane] = v.chokeGain;
        chokeFactors[g][lane] = v.choke ? k.chokeFactor : 1.0f; // 1 unless the voice is choked
        gains[g][lane] = chunks[n].gain;
        pansLeft[g][lane] = chunks[n].panLeft;
        pansRight[g][lane] = chunks[n].panRight;
    }

    const auto scale = 0.5f * k.feedback * inverseTwoPi;
    const auto a1 = k.tone.a1, a2 = k.tone.a2, a3 = k.tone.a3, tk = k.tone.k;
    const auto mode = c.ladderMode;
    // The voices' sum in a fixed order of pairs, the same in either build.
    auto sumOfLanes = [] (const Lanes& v) noexcept
    {
        const auto quarters = v + __builtin_shufflevector (v, v, 4, 5, 6, 7, 0, 1, 2, 3);
        const auto pairs = quarters + __builtin_shufflevector (quarters, quarters, 2, 3, 0, 1, 6, 7, 4, 5);
        return pairs[0] + pairs[1];
    };
    auto* left = c.left + start;
    auto* right = c.right + start;

    // Modulator 1's output at sample i, for every group.
    auto feedBack = [&] (int i) noexcept __attribute__ ((always_inline))
    {
        for (int g = 0; g < groups; ++g)
        {
            auto out1 = lanes[g].mod1Phase[i] + (previous[g] + beforePrevious[g]) * scale;
            synthdsp::sin2PiInPlace (out1);
            beforePrevious[g] = previous[g];
            previous[g] = out1;
        }
    };

    // Carrier 1, the tone filter and the rest of sample i, from modulator 1's output there.
    auto finish = [&] (int i, const Lanes* mod1Outs) noexcept __attribute__ ((always_inline))
    {
        for (int g = 0; g < groups; ++g)
        {
            const auto& in = lanes[g];
            auto carrier1 = in.phase1[i] + mod1Outs[g] * in.index1[i] * inverseTwoPi;
            synthdsp::sin2PiInPlace (carrier1);

            if constexpr (barking)
                driveBark (carrier1, in.bark[i]);

            const auto x = carrier1 + in.rest[i];
            tones[g].tick (x, a1, a2, a3);
            Lanes filtered;
            tones[g].output (x, tk, mode, filtered);

            chokes[g] *= chokeFactors[g];
            const auto out = in.envelope[i] * filtered * gains[g] * chokes[g];
            left[i] += sumOfLanes (out * pansLeft[g]);
            right[i] += sumOfLanes (out * pansRight[g]);
        }
    };

    // Each sample's feedback is taken a sample ahead of the rest of its work: the feedback is the
    // longest link from sample to sample, and the work that waits on it then overlaps the next one.
    feedBack (0);

    for (int i = 1; i < count; ++i)
    {
        Lanes mod1Outs[groups];
        std::copy (previous, previous + groups, mod1Outs);
        feedBack (i);
        finish (i - 1, mod1Outs);
    }

    finish (count - 1, previous);

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];
        const auto g = n / laneCount, lane = n % laneCount;
        v.mod1Last = previous[g][lane];
        v.mod1BeforeLast = beforePrevious[g][lane];
        tones[g].giveLane (lane, v.filters[0]);
        v.chokeGain = chokes[g][lane];
    }
}

/** One chunk of at most maxChunk samples for every voice. */
ORVANE_SYNTH_LOOP void renderChunk (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    ChunkConstants unkept;
    const auto& k = chunkConstantsFor (fmTineModel, c, chunkConstants, unkept);
    VoiceChunk chunks[maxVoices];
    VoiceRun runs[maxVoices];
    VoiceLanes lanes[voiceLanes / laneCount];
    const auto barkMix = c.record->fmBarkMix;
    const auto barking = barkMix > 0.001f;

    for (int n = 0; n < numVoices; ++n)
        startVoiceChunk (*voices[n], c, k, chunks[n]);

    for (int start = 0; start < c.numSamples;)
    {
        auto holding = true;

        for (int n = 0; n < numVoices; ++n)
            holding = holding && voices[n]->pitch == voices[n]->targetPitch;

        const auto count = juce::jmin (holding ? subBlock : shortBlock, c.numSamples - start);

        for (int n = 0; n < numVoices; ++n)
        {
            runVoiceState (*voices[n], c, k, chunks[n], count, runs[n]);
            renderVoiceRest (*voices[n], c, k, chunks[n], runs[n], start, count);
        }

        for (int first = 0; first < numVoices; first += laneCount)
            turnRuns (runs, first, numVoices, k, barkMix, barking, count, lanes[first / laneCount]);

        if (numVoices > laneCount)
            barking ? renderLanes<2, true> (voices, numVoices, c, k, chunks, lanes, start, count)
                    : renderLanes<2, false> (voices, numVoices, c, k, chunks, lanes, start, count);
        else
            barking ? renderLanes<1, true> (voices, numVoices, c, k, chunks, lanes, start, count)
                    : renderLanes<1, false> (voices, numVoices, c, k, chunks, lanes, start, count);

        start += count;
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
