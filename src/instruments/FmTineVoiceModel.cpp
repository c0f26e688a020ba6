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

/** The per-sample values of one voice's sub-block that its later passes read. The phases are kept
    as fractions of a cycle (-0.5..0.5): the sines then run in single precision. */
struct VoiceRun
{
    alignas (32) double hz[subBlock];
    alignas (32) float phase1[subBlock], mod1Phase[subBlock], carrier2Phase[subBlock], mod2Phase[subBlock];
    alignas (32) float index1[subBlock], index2[subBlock], mod2Env[subBlock], bark[subBlock], out1[subBlock];
    alignas (32) float signal[subBlock], envelope[subBlock]; // into the tone filter, and the amplitude envelope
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
    alignas (32) float mod1Env[subBlock];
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

        for (int i = 0; i < subBlock; i += laneCount)
        {
            Floats powers1, powers2;
            std::memcpy (&powers1, k.mod1Powers + i, sizeof (powers1));
            std::memcpy (&powers2, k.mod2Powers + i, sizeof (powers2));
            const auto levels1 = envelope1 * powers1, levels2 = envelope2 * powers2;
            std::memcpy (mod1Env + i, &levels1, sizeof (levels1));
            std::memcpy (run.mod2Env + i, &levels2, sizeof (levels2));
        }

        for (int i = count; i < subBlock; ++i)
            mod1Env[i] = run.mod2Env[i] = 0.0f;

        v.mod1Env = envelope1 * k.mod1Powers[count];
        v.mod2Env = envelope2 * k.mod2Powers[count];
    }

    alignas (32) double carrierSteps[subBlock], mod1Steps[subBlock], mod2Steps[subBlock];
    alignas (32) float ratios2[subBlock];
    const auto mod1Ratio = r.fmMod1Ratio, mod2Ratio = r.fmMod2Ratio, barkMix = r.fmBarkMix;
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

        if (ratio2First == ratio2Last)
        {
            using Floats = synthdsp::FloatLanes8;
            const Floats steps { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };

            for (int i = 0; i < subBlock; i += laneCount)
            {
                Floats envelope1, envelope2;
                std::memcpy (&envelope1, mod1Env + i, sizeof (envelope1));
                std::memcpy (&envelope2, run.mod2Env + i, sizeof (envelope2));
                const auto at = steps + (float) i;
                const auto index1 = index1Scale * envelope1 * (fade1 + fade1Step * at);
                const auto index2 = index2Scale * envelope2 * (fade2 + fade2Step * at);
                std::memcpy (run.index1 + i, &index1, sizeof (index1));
                std::memcpy (run.index2 + i, &index2, sizeof (index2));
            }
        }
        else
        {
            // The second modulator changes ratio inside this sub-block: its fade follows each sample.
            for (int i = 0; i < subBlock; ++i)
            {
                const auto hz = (float) run.hz[i];
                run.index1[i] = index1Scale * mod1Env[i] * (fade1 + fade1Step * (float) i);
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

    for (int i = 0; i < padded; ++i)
        run.bark[i] = (targetVelocity + velocityOffset * velocityPowers.values[i]) * barkMix;

    v.velocity = targetVelocity + velocityOffset * velocityPowers.values[count - 1];

    advanceVoiceClock (v, c, count > shortBlock ? chunk.longShape : chunk.shape, count);
}

/** Modulator 1 with its feedback for every voice, the voices side by side in lanes: the feedback is
    each voice's one link from sample to sample. */
ORVANE_SYNTH_LOOP void runFeedback (SynthVoice* const* voices, int numVoices, const ChunkConstants& k, int count, VoiceRun* runs)
{
    using Lanes = synthdsp::FloatLanes8;
    alignas (32) float phases[subBlock][voiceLanes], outs[subBlock][voiceLanes];
    alignas (32) float last[voiceLanes] {}, beforeLast[voiceLanes] {};
    const auto lanesUsed = (numVoices + laneCount - 1) / laneCount * laneCount;

    // The lanes past the last voice run on zeros.
    for (int i = 0; i < count; ++i)
        for (int n = numVoices; n < lanesUsed; ++n)
            phases[i][n] = 0.0f;

    for (int n = 0; n < numVoices; ++n)
    {
        last[n] = voices[n]->mod1Last;
        beforeLast[n] = voices[n]->mod1BeforeLast;

        for (int i = 0; i < count; ++i)
            phases[i][n] = runs[n].mod1Phase[i];
    }

    const auto scale = 0.5f * k.feedback * inverseTwoPi;

    for (int group = 0; group < numVoices; group += laneCount)
    {
        Lanes previous, beforePrevious;
        std::memcpy (&previous, last + group, sizeof (previous));
        std::memcpy (&beforePrevious, beforeLast + group, sizeof (beforePrevious));

        for (int i = 0; i < count; ++i)
        {
            Lanes phase;
            std::memcpy (&phase, phases[i] + group, sizeof (phase));
            auto out = phase + (previous + beforePrevious) * scale;
            synthdsp::sin2PiInPlace (out);
            beforePrevious = previous;
            previous = out;
            std::memcpy (outs[i] + group, &out, sizeof (out));
        }

        std::memcpy (last + group, &previous, sizeof (previous));
        std::memcpy (beforeLast + group, &beforePrevious, sizeof (beforePrevious));
    }

    for (int n = 0; n < numVoices; ++n)
    {
        voices[n]->mod1Last = last[n];
        voices[n]->mod1BeforeLast = beforeLast[n];

        for (int i = 0; i < subBlock; ++i)
            runs[n].out1[i] = i < count ? outs[i][n] : 0.0f;
    }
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

/** The carriers, bells, thump and bark of one voice's sub-block, and its amplitude envelope. */
ORVANE_SYNTH_LOOP void renderVoiceSignal (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, const VoiceChunk& chunk,
                                          VoiceRun& run, int start, int count)
{
    const auto& r = *c.record;
    const auto padded = (count + laneCount - 1) / laneCount * laneCount;
    alignas (32) float carrier1[subBlock], rest[subBlock], sines[subBlock], phases[subBlock];

    for (int i = 0; i < padded; ++i)
        phases[i] = run.phase1[i] + run.out1[i] * run.index1[i] * inverseTwoPi;

    synthdsp::sin2PiOf (phases, carrier1, padded);
    synthdsp::sin2PiOf (run.mod2Phase, sines, padded);

    for (int i = 0; i < padded; ++i)
        phases[i] = run.carrier2Phase[i] + sines[i] * run.index2[i] * inverseTwoPi;

    synthdsp::sin2PiOf (phases, sines, padded);
    const auto carrier2Level = r.fmCarrier2Level;

    for (int i = 0; i < count; ++i)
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

    if (r.fmBarkMix > 0.001f)
    {
        // Four samples at a time, over the padded sub-block (its tail lanes are dropped later).
        for (int i = 0; i < padded; i += 4)
        {
            synthdsp::FloatLanes x1, b;
            std::memcpy (&x1, carrier1 + i, sizeof (x1));
            std::memcpy (&b, run.bark + i, sizeof (b));
            const auto out = synthdsp::tanhLanes (b * x1 * x1 + x1) - 0.25f * b;
            std::memcpy (carrier1 + i, &out, sizeof (out));
        }
    }

    v.ampEnvelope.fill (run.envelope, count);

    for (int i = 0; i < count; ++i)
        run.signal[i] = carrier1[i] + rest[i];
}

/** The tone filter, envelope, gain, choke and pan of every voice's sub-block, the voices side by side
    in lanes (the filter is each voice's link from sample to sample), summed into the chunk buffers. */
ORVANE_SYNTH_LOOP void filterVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c, const ChunkConstants& k,
                                     const VoiceChunk* chunks, const VoiceRun* runs, int start, int count)
{
    using Lanes = synthdsp::FloatLanes8;
    alignas (32) float signals[subBlock][voiceLanes], envelopes[subBlock][voiceLanes];
    synthdsp::SvfLanes tones[voiceLanes / laneCount];
    alignas (32) float chokes[voiceLanes], chokeFactors[voiceLanes], gains[voiceLanes];
    alignas (32) float pansLeft[voiceLanes], pansRight[voiceLanes];
    const auto lanesUsed = (numVoices + laneCount - 1) / laneCount * laneCount;

    // The lanes past the last voice run silent.
    for (int n = numVoices; n < lanesUsed; ++n)
    {
        for (int i = 0; i < count; ++i)
            signals[i][n] = envelopes[i][n] = 0.0f;

        chokes[n] = chokeFactors[n] = gains[n] = 0.0f;
        pansLeft[n] = pansRight[n] = 0.0f;
    }

    for (int n = 0; n < numVoices; ++n)
    {
        const auto& v = *voices[n];
        tones[n / laneCount].takeLane (n % laneCount, v.filters[0]);
        chokes[n] = v.chokeGain;
        chokeFactors[n] = v.choke ? k.chokeFactor : 1.0f; // 1 unless the voice is choked
        gains[n] = chunks[n].gain;
        pansLeft[n] = chunks[n].panLeft;
        pansRight[n] = chunks[n].panRight;

        for (int i = 0; i < count; ++i)
        {
            signals[i][n] = runs[n].signal[i];
            envelopes[i][n] = runs[n].envelope[i];
        }
    }

    const auto a1 = k.tone.a1, a2 = k.tone.a2, a3 = k.tone.a3, tk = k.tone.k;
    const auto mode = c.ladderMode;

    auto loadLanes = [] (Lanes& v, const float* x) noexcept { std::memcpy (&v, x, sizeof (v)); };
    auto storeLanes = [] (float* x, const Lanes& v) noexcept { std::memcpy (x, &v, sizeof (v)); };
    // The voices' sum in a fixed order of pairs, the same in either build.
    auto sumOfLanes = [] (const Lanes& v) noexcept
    {
        const auto quarters = v + __builtin_shufflevector (v, v, 4, 5, 6, 7, 0, 1, 2, 3);
        const auto pairs = quarters + __builtin_shufflevector (quarters, quarters, 2, 3, 0, 1, 6, 7, 4, 5);
        return pairs[0] + pairs[1];
    };
    auto* left = c.left + start;
    auto* right = c.right + start;

    for (int group = 0; group < numVoices; group += laneCount)
    {
        auto& tone = tones[group / laneCount];
        Lanes choke, chokeFactor, gain;
        loadLanes (choke, chokes + group);
        loadLanes (chokeFactor, chokeFactors + group);
        loadLanes (gain, gains + group);
        Lanes panLeft, panRight;
        loadLanes (panLeft, pansLeft + group);
        loadLanes (panRight, pansRight + group);

        for (int i = 0; i < count; ++i)
        {
            Lanes x, envelope;
            loadLanes (x, signals[i] + group);
            loadLanes (envelope, envelopes[i] + group);

            tone.tick (x, a1, a2, a3);
            Lanes filtered;
            tone.output (x, tk, mode, filtered);

            choke *= chokeFactor;
            const auto out = envelope * filtered * gain * choke;
            left[i] += sumOfLanes (out * panLeft);
            right[i] += sumOfLanes (out * panRight);
        }

        storeLanes (chokes + group, choke);
    }

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];
        tones[n / laneCount].giveLane (n % laneCount, v.filters[0]);
        v.chokeGain = chokes[n];
    }
}

/** One chunk of at most maxChunk samples for every voice. */
ORVANE_SYNTH_LOOP void renderChunk (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    ChunkConstants unkept;
    const auto& k = chunkConstantsFor (fmTineModel, c, chunkConstants, unkept);
    VoiceChunk chunks[maxVoices];
    VoiceRun runs[maxVoices];

    for (int n = 0; n < numVoices; ++n)
        startVoiceChunk (*voices[n], c, k, chunks[n]);

    for (int start = 0; start < c.numSamples;)
    {
        auto holding = true;

        for (int n = 0; n < numVoices; ++n)
            holding = holding && voices[n]->pitch == voices[n]->targetPitch;

        const auto count = juce::jmin (holding ? subBlock : shortBlock, c.numSamples - start);

        for (int n = 0; n < numVoices; ++n)
            runVoiceState (*voices[n], c, k, chunks[n], count, runs[n]);

        runFeedback (voices, numVoices, k, count, runs);

        for (int n = 0; n < numVoices; ++n)
            renderVoiceSignal (*voices[n], c, k, chunks[n], runs[n], start, count);

        filterVoices (voices, numVoices, c, k, chunks, runs, start, count);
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
