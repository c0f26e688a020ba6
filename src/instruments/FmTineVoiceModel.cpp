#include "dsp/LaneTranspose.h"
#include "instruments/SynthFilterLanes.h"
#include "instruments/SynthChunkConstantsMemo.h"
#include "instruments/SynthVoiceLoopBuilds.h"

#include <algorithm>
#include <cstring>

// A lambda's attribute and its noexcept go in a different order for each compiler.
#if defined(__clang__)
 #define ORVANE_INLINE_LAMBDA __attribute__ ((always_inline)) noexcept
#else
 #define ORVANE_INLINE_LAMBDA noexcept __attribute__ ((always_inline))
#endif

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

/** The two bell partials of a sub-block in which they start or stop: their phases step only while
    they sound. hz and mod2Env are the voice's over the sub-block. */
ORVANE_SYNTH_LOOP void addBells (SynthVoice& v, const ChunkConstants& k, const VoiceChunk& chunk, const double* hz,
                                 const float* mod2Env, int count, float* rest)
{
    alignas (32) double bell1[subBlock] {}, bell2[subBlock] {};
    float weight1[subBlock] {}, weight2[subBlock] {};
    auto bell1Phase = v.bell1Phase, bell2Phase = v.bell2Phase;

    for (int i = 0; i < count; ++i)
    {
        if (mod2Env[i] <= 0.0001f)
            continue;

        if (4.47 * hz[i] < k.bellLimit)
        {
            bell1[i] = bell1Phase;
            weight1[i] = 0.55f;
            bell1Phase = synthdsp::advancePhase (bell1Phase, 4.47 * hz[i] * k.inverseRate);
        }

        if (8.47 * hz[i] < k.bellLimit)
        {
            bell2[i] = bell2Phase;
            weight2[i] = 0.45f;
            bell2Phase = synthdsp::advancePhase (bell2Phase, 8.47 * hz[i] * k.inverseRate);
        }
    }

    v.bell1Phase = bell1Phase;
    v.bell2Phase = bell2Phase;
    alignas (32) float bellSines1[subBlock], bellSines2[subBlock];
    sinesOf (bell1, bellSines1, count);
    sinesOf (bell2, bellSines2, count);

    for (int i = 0; i < count; ++i)
        rest[i] += (weight1[i] * bellSines1[i] + weight2[i] * bellSines2[i]) * mod2Env[i] * chunk.bellScale;
}

using Lanes = synthdsp::FloatLanes8;

alignas (32) constexpr float silentRow[subBlock] {};

/** Eight samples from each of eight rows, turned so that out[j] holds sample j of every row. */
ORVANE_SYNTH_LOOP void turnEight (const float* const* rows, int offset, Lanes* out) noexcept
{
    Lanes r[laneCount];

    for (int n = 0; n < laneCount; ++n)
        std::memcpy (&r[n], rows[n] + offset, sizeof (Lanes));

    lanes::transposeEight (r);

    for (int j = 0; j < laneCount; ++j)
        out[j] = r[j];
}

using Doubles = double __attribute__ ((vector_size (32)));
using Masks = int __attribute__ ((vector_size (32)));

/** Eight voices' sub-block side by side, sample by sample, one voice a lane: what the loop that carries
    each voice's feedback and tone filter reads, and the frequency and envelope the bells read. Eight
    lanes of doubles are two vectors of four: without AVX-512, GCC splits the compares and selects of
    eight doubles into scalars. */
struct VoiceLanes
{
    Doubles hz[subBlock + 1][2];
    Lanes mod1Phase[subBlock], phase1[subBlock], index1[subBlock], bark[subBlock];
    Lanes mod2Env[subBlock], rest[subBlock], envelope[subBlock];
};

/** Lane n of eight lanes of doubles. */
inline double& laneOf (Doubles* halves, int lane) noexcept
{
    return reinterpret_cast<double*> (halves)[lane];
}

/** Each phase less its nearest whole number of cycles, in single precision (as cycleFractionsOf). */
ORVANE_SYNTH_LOOP void takeFractions (const Doubles* phases, Lanes& out) noexcept
{
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52
    using Floats = synthdsp::FloatLanes;
    const auto low = __builtin_convertvector (phases[0] - ((phases[0] + shifter) - shifter), Floats);
    const auto high = __builtin_convertvector (phases[1] - ((phases[1] + shifter) - shifter), Floats);
    out = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

/** Eight lanes of doubles in single precision. */
ORVANE_SYNTH_LOOP void takeSingles (const Doubles* x, Lanes& out) noexcept
{
    using Floats = synthdsp::FloatLanes;
    out = __builtin_shufflevector (__builtin_convertvector (x[0], Floats), __builtin_convertvector (x[1], Floats), 0, 1, 2,
                                   3, 4, 5, 6, 7);
}

/** fadeNearNyquist in each lane. */
ORVANE_SYNTH_LOOP void takeFadesNearNyquist (const Lanes& modulatorHz, const Lanes& carrierHz, float inverseLimitHz,
                                             Lanes& out) noexcept
{
    const Lanes zero {}, one = zero + 1.0f;
    const auto fade = 1.0f - (2.0f * modulatorHz + carrierHz) * inverseLimitHz;
    out = fade < 0.0f ? zero : (fade > 1.0f ? one : fade);
}

/** The running state of voices first..first + 7 over a sub-block, one voice a lane (the lanes past
    numVoices run on zeros, and so stay silent), except modulator 1's feedback and carrier 1: the
    frequency, phases, modulator indices, tone bar, bells and thump, and the amplitude envelope. The
    phases are running sums from sample to sample, each voice's own, which lanes run side by side. */
ORVANE_SYNTH_LOOP void runVoiceLanes (SynthVoice* const* voices, int first, int numVoices, const SynthChunkContext& c,
                                      const ChunkConstants& k, VoiceChunk* chunks, bool barking, int start, int count,
                                      VoiceLanes& out)
{
    const auto& r = *c.record;
    const auto last = count - 1;
    const auto sounding = juce::jmin (laneCount, numVoices - first);
    const auto mod1Ratio = r.fmMod1Ratio, mod2Ratio = r.fmMod2Ratio;
    const auto high = r.fmMod2Ratio > 7.0f ? 780.0 : 1.0e300;
    const auto bellsSound = r.fmTineMix > 0.001f;
    const Lanes zero {};

    // The voices' own figures: the note's ramp, the envelopes and velocity where the sub-block starts.
    Doubles startHz[2] {}, ratio[2] {};
    Lanes mod1Env {}, mod2Env {}, index1Scale {}, index2Scale {}, targetVelocity {}, velocityOffset {};
    alignas (32) float envelopes[laneCount][subBlock];
    const float* envelopeRows[laneCount];

    for (int lane = 0; lane < laneCount; ++lane)
    {
        envelopeRows[lane] = silentRow;

        if (lane >= sounding)
            continue;

        auto& v = *voices[first + lane];
        auto& chunk = chunks[first + lane];
        const auto& shape = count > shortBlock ? chunk.longShape : chunk.shape;

        if (! chunk.noteHeld)
        {
            chunk.ramp = noteRampOver (v, c, shape, count);
            chunk.noteHeld = noteHoldsStill (v, shape);
        }

        laneOf (startHz, lane) = chunk.ramp.hz;
        laneOf (ratio, lane) = chunk.ramp.ratio;
        mod1Env[lane] = v.mod1Env;
        mod2Env[lane] = v.mod2Env;
        v.mod1Env = mod1Env[lane] * k.mod1Powers[count];
        v.mod2Env = mod2Env[lane] * k.mod2Powers[count];
        index1Scale[lane] = chunk.index1Base * k.g;
        index2Scale[lane] = chunk.index2Base * k.g;
        targetVelocity[lane] = v.targetVelocity;
        velocityOffset[lane] = v.velocity - v.targetVelocity;
        v.velocity = targetVelocity[lane] + velocityOffset[lane] * velocityPowers.values[count - 1];
        v.ampEnvelope.fill (envelopes[lane], count);
        std::fill (envelopes[lane] + count, envelopes[lane] + subBlock, 0.0f);
        envelopeRows[lane] = envelopes[lane];
        advanceVoiceClock (v, c, shape, count);
    }

    // The frequency is geometric over the sub-block: its values come from powers of the step, four
    // samples apart.
    for (int h = 0; h < 2; ++h)
    {
        const auto ratio2 = ratio[h] * ratio[h], ratio4 = ratio2 * ratio2;
        out.hz[0][h] = 1.0 * startHz[h];
        out.hz[1][h] = ratio[h] * startHz[h];
        out.hz[2][h] = ratio2 * startHz[h];
        out.hz[3][h] = ratio2 * ratio[h] * startHz[h];

        for (int i = 4; i <= subBlock; ++i)
            out.hz[i][h] = out.hz[i - 4][h] * ratio4;
    }

    // The fades near the Nyquist limit follow the frequency, which moves by a small fraction of a cent
    // over a sub-block: they are taken at its two ends and stepped linearly between. Where the second
    // modulator changes ratio inside the sub-block, its fade follows each sample. The envelope only
    // falls and the frequency moves one way over a sub-block, so its two ends tell whether each bell
    // sounds throughout, or not at all; where one starts or stops, the voice's bells run on their own.
    Lanes fade1 {}, fade1Step {}, fade2 {}, fade2Step {}, bellScales {};
    Masks fadingEachSample {}, steadyBells {}, bell1On {}, bell2On {};
    bool anyFadingEachSample = false, anySteadyBells = false, anyStartingBells = false;
    bool startingBells[laneCount] {};
    Doubles phase1[2] {}, carrier2Phase[2] {}, mod1Phase[2] {}, mod2Phase[2] {}, bell1Phase[2] {}, bell2Phase[2] {};
    auto ratio2Of = [&] (double hz) ORVANE_INLINE_LAMBDA { return hz > high ? 4.47f : mod2Ratio; };

    for (int lane = 0; lane < sounding; ++lane)
    {
        const auto& v = *voices[first + lane];
        const auto& chunk = chunks[first + lane];
        const auto hzFirst = laneOf (out.hz[0], lane), hzLast = laneOf (out.hz[last], lane);
        const auto firstHz = (float) hzFirst, lastHz = (float) laneOf (out.hz[count], lane);
        fade1[lane] = fadeNearNyquist (mod1Ratio * firstHz, firstHz, k.inverseLimit1);
        fade1Step[lane] = (fadeNearNyquist (mod1Ratio * lastHz, lastHz, k.inverseLimit1) - fade1[lane]) / (float) count;
        const auto ratio2First = ratio2Of (hzFirst), ratio2Last = ratio2Of (hzLast);
        fade2[lane] = fadeNearNyquist (ratio2First * firstHz, firstHz, k.inverseLimit2);
        fade2Step[lane] = (fadeNearNyquist (ratio2Last * lastHz, lastHz, k.inverseLimit2) - fade2[lane]) / (float) count;
        fadingEachSample[lane] = ratio2First != ratio2Last ? -1 : 0;
        anyFadingEachSample = anyFadingEachSample || ratio2First != ratio2Last;

        laneOf (phase1, lane) = v.phase1;
        laneOf (carrier2Phase, lane) = v.carrier2Phase;
        laneOf (mod1Phase, lane) = v.mod1Phase;
        laneOf (mod2Phase, lane) = v.mod2Phase;
        bellScales[lane] = chunk.bellScale;

        if (bellsSound && mod2Env[lane] * k.mod2Powers[0] > 0.0001f)
        {
            const auto bell1First = 4.47 * hzFirst < k.bellLimit, bell1Last = 4.47 * hzLast < k.bellLimit;
            const auto bell2First = 8.47 * hzFirst < k.bellLimit, bell2Last = 8.47 * hzLast < k.bellLimit;

            if (mod2Env[lane] * k.mod2Powers[last] > 0.0001f && bell1First == bell1Last && bell2First == bell2Last)
            {
                steadyBells[lane] = -1;
                bell1On[lane] = bell1First ? -1 : 0;
                bell2On[lane] = bell2First ? -1 : 0;
                laneOf (bell1Phase, lane) = v.bell1Phase;
                laneOf (bell2Phase, lane) = v.bell2Phase;
                anySteadyBells = true;
            }
            else
            {
                startingBells[lane] = anyStartingBells = true;
            }
        }
    }

    const auto carrier2Level = r.fmCarrier2Level, barkMix = r.fmBarkMix;
    const Doubles limit = Doubles {} + 0.44, breaks = Doubles {} + high;
    const Doubles aboveBreak = Doubles {} + 4.47f, belowBreak = Doubles {} + (double) mod2Ratio;

    // The phase steps at sample i, each below 0.44 of a cycle; the second modulator's ratio drops to
    // 4.47 above the break.
    Doubles carrierStep[2], ratio2[2], mod1Step[2], mod2Step[2], bell1Step[2], bell2Step[2];
    auto takeSteps = [&] (int i) ORVANE_INLINE_LAMBDA
    {
        for (int h = 0; h < 2; ++h)
        {
            const auto f = out.hz[i][h];
            const auto carrier = f * k.inverseRate;
            carrierStep[h] = carrier < limit ? carrier : limit;
            ratio2[h] = f > breaks ? aboveBreak : belowBreak;
            const auto mod1 = carrierStep[h] * (double) mod1Ratio, mod2 = carrierStep[h] * ratio2[h];
            mod1Step[h] = mod1 < limit ? mod1 : limit;
            mod2Step[h] = mod2 < limit ? mod2 : limit;
            bell1Step[h] = 4.47 * f * k.inverseRate;
            bell2Step[h] = 8.47 * f * k.inverseRate;
        }
    };

    // Where no voice's note moves over the sub-block (its ramp's ratio is 1), every sample has the
    // first one's frequency, and so its steps.
    auto pitchHolds = true;

    for (int lane = 0; lane < sounding; ++lane)
        pitchHolds = pitchHolds && laneOf (ratio, lane) == 1.0;

    takeSteps (0);

    for (int i = 0; i < count; ++i)
    {
        if (! pitchHolds && i > 0)
            takeSteps (i);

        Lanes carrier2Fraction, mod2Sine;
        takeFractions (phase1, out.phase1[i]);
        takeFractions (mod1Phase, out.mod1Phase[i]);
        takeFractions (carrier2Phase, carrier2Fraction);
        takeFractions (mod2Phase, mod2Sine);

        for (int h = 0; h < 2; ++h)
        {
            phase1[h] += carrierStep[h];
            carrier2Phase[h] += carrierStep[h];
            mod1Phase[h] += mod1Step[h];
            mod2Phase[h] += mod2Step[h];
        }

        const auto at = (float) i;
        const auto envelope2 = mod2Env * k.mod2Powers[i];
        out.mod2Env[i] = envelope2;
        auto index2 = index2Scale * envelope2 * (fade2 + fade2Step * at);

        if (anyFadingEachSample)
        {
            Lanes hz, ratios2, fades;
            takeSingles (out.hz[i], hz);
            takeSingles (ratio2, ratios2);
            takeFadesNearNyquist (ratios2 * hz, hz, k.inverseLimit2, fades);
            const auto eachSample = index2Scale * envelope2 * fades;
            index2 = fadingEachSample ? eachSample : index2;
        }

        synthdsp::sin2PiInPlace (mod2Sine);
        auto carrier2 = carrier2Fraction + mod2Sine * index2 * inverseTwoPi;
        synthdsp::sin2PiInPlace (carrier2);
        auto rest = carrier2 * carrier2Level * (0.65f * envelope2 + 0.35f);

        if (anySteadyBells)
        {
            Lanes bell1, bell2;
            takeFractions (bell1Phase, bell1);
            takeFractions (bell2Phase, bell2);

            for (int h = 0; h < 2; ++h)
            {
                bell1Phase[h] += bell1Step[h];
                bell2Phase[h] += bell2Step[h];
            }

            synthdsp::sin2PiInPlace (bell1);
            synthdsp::sin2PiInPlace (bell2);
            auto sum = bell1On ? zero + 0.55f * bell1 : zero;
            sum = bell2On ? sum + 0.45f * bell2 : sum;
            rest = steadyBells ? rest + sum * envelope2 * bellScales : rest;
        }

        out.rest[i] = rest;
        out.index1[i] = index1Scale * (mod1Env * k.mod1Powers[i]) * (fade1 + fade1Step * at);

        if (barking)
            out.bark[i] = (targetVelocity + velocityOffset * velocityPowers.values[i]) * barkMix;
    }

    for (int lane = 0; lane < sounding; ++lane)
    {
        auto& v = *voices[first + lane];
        const auto& chunk = chunks[first + lane];
        v.phase1 = synthdsp::wrapPhase (laneOf (phase1, lane));
        v.carrier2Phase = synthdsp::wrapPhase (laneOf (carrier2Phase, lane));
        v.mod1Phase = synthdsp::wrapPhase (laneOf (mod1Phase, lane));
        v.mod2Phase = synthdsp::wrapPhase (laneOf (mod2Phase, lane));

        if (bell1On[lane] != 0)
            v.bell1Phase = synthdsp::wrapPhase (laneOf (bell1Phase, lane));

        if (bell2On[lane] != 0)
            v.bell2Phase = synthdsp::wrapPhase (laneOf (bell2Phase, lane));

        if (anyStartingBells && startingBells[lane])
        {
            alignas (32) double hz[subBlock];
            alignas (32) float envelope2[subBlock], rest[subBlock];

            for (int i = 0; i < count; ++i)
            {
                hz[i] = laneOf (out.hz[i], lane);
                envelope2[i] = out.mod2Env[i][lane];
                rest[i] = out.rest[i][lane];
            }

            addBells (v, k, chunk, hz, envelope2, count, rest);

            for (int i = 0; i < count; ++i)
                out.rest[i][lane] = rest[i];
        }

        if (chunk.thumping)
            for (int i = 0; i < count; ++i)
                out.rest[i][lane] += chunk.thump[start + i];
    }

    const auto padded = (count + laneCount - 1) / laneCount * laneCount;

    for (int i = 0; i < padded; i += laneCount)
        turnEight (envelopeRows, i, out.envelope + i);
}

/** The bark drive of carrier 1 in eight lanes, in place. */
ORVANE_SYNTH_LOOP void driveBark (Lanes& x, const Lanes& bark) noexcept
{
    auto driven = bark * x * x + x;
    synthdsp::tanhInPlace (driven);
    x = driven - 0.25f * bark;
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
    // The voices' sums into both channels, each in a fixed order of pairs (lane n and n + 4, then
    // n and n + 2, then the two left), the same in either build.
    auto addSumsOfLanes = [] (const Lanes& l, const Lanes& r, float& left, float& right) ORVANE_INLINE_LAMBDA
    {
        const auto quarters = __builtin_shufflevector (l, r, 0, 1, 2, 3, 8, 9, 10, 11)
                              + __builtin_shufflevector (l, r, 4, 5, 6, 7, 12, 13, 14, 15);
        const auto pairs = quarters + __builtin_shufflevector (quarters, quarters, 2, 3, 0, 1, 6, 7, 4, 5);
        left += pairs[0] + pairs[1];
        right += pairs[4] + pairs[5];
    };
    auto* left = c.left + start;
    auto* right = c.right + start;

    // Modulator 1's output at sample i, for every group.
    auto feedBack = [&] (int i) ORVANE_INLINE_LAMBDA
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
    auto finish = [&] (int i, const Lanes* mod1Outs) ORVANE_INLINE_LAMBDA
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
            addSumsOfLanes (out * pansLeft[g], out * pansRight[g], left[i], right[i]);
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
    VoiceLanes lanes[voiceLanes / laneCount];
    const auto barking = c.record->fmBarkMix > 0.001f;

    for (int n = 0; n < numVoices; ++n)
        startVoiceChunk (*voices[n], c, k, chunks[n]);

    for (int start = 0; start < c.numSamples;)
    {
        auto holding = true;

        for (int n = 0; n < numVoices; ++n)
            holding = holding && voices[n]->pitch == voices[n]->targetPitch;

        const auto count = juce::jmin (holding ? subBlock : shortBlock, c.numSamples - start);

        for (int first = 0; first < numVoices; first += laneCount)
            runVoiceLanes (voices, first, numVoices, c, k, chunks, barking, start, count, lanes[first / laneCount]);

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
