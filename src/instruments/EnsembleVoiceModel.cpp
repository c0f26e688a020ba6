#include "instruments/BuiltInSynthMasterChain.h"
#include "instruments/SynthEnvelopeMeans.h"
#include "instruments/SynthLadderLanes.h"
#include "dsp/LaneTranspose.h"
#include "instruments/SynthChunkConstantsMemo.h"
#include "instruments/SynthVoiceLoopBuilds.h"

#include <cstring>

// Model 4: two detuned oscillators and a breath-noise source into three formant band-passes and a
// low-passed body path; the filter envelope moves the formants.
//
// Up to eight voices run side by side in lanes, each lane doing the arithmetic a voice alone would,
// in the same order: the oscillators in double precision, the filters in single. The voices' samples
// are then the same as one voice at a time would give, and so is their sum, taken in voice order.
namespace hxv
{
namespace
{
constexpr int subBlock = 16;
constexpr int maxVoices = 12;
constexpr int maxChunk = BuiltInSynthMasterChain::chunkSize;

using synthlanes::Floats;
using synthlanes::Ints;
constexpr int lanes = synthlanes::width;

using Doubles4 = double __attribute__ ((vector_size (32)));
using Longs4 = long long __attribute__ ((vector_size (32)));
using Floats4 = float __attribute__ ((vector_size (16)));
using Words8 = juce::uint32 __attribute__ ((vector_size (32)));

/** The noise source's state k draws on from each single set bit, for k = 0..maxChunk. Its step is
    linear in the bits, so the state k draws on from any state is the exclusive or of these. */
struct NoiseJumps
{
    juce::uint32 fromBit[maxChunk + 1][32] {};

    constexpr NoiseJumps() noexcept
    {
        for (int bit = 0; bit < 32; ++bit)
        {
            auto state = (juce::uint32) 1u << bit;

            for (int k = 0; k <= maxChunk; ++k)
            {
                fromBit[k][bit] = state;
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
            }
        }
    }
};

constexpr NoiseJumps noiseJumps;

/** The noise source's state `draws` draws (at most maxChunk) after state. */
ORVANE_SYNTH_LOOP juce::uint32 noiseStateAfter (juce::uint32 state, int draws) noexcept
{
    juce::uint32 out = 0;

    for (int bit = 0; bit < 32; ++bit)
        out ^= noiseJumps.fromBit[draws][bit] & (0u - ((state >> bit) & 1u));

    return out;
}

/** Eight words in double precision, exactly, as two halves of four (by reference, as the helpers
    below). Each word is taken as signed, offset by 2^31, and the offset added back in double
    precision: one conversion where an unsigned one takes several steps. */
ORVANE_SYNTH_LOOP void wordsAsDoubles (const Words8& w, Doubles4& low, Doubles4& high) noexcept
{
    using Signed8 = int __attribute__ ((vector_size (32)));
    const auto offset = (Signed8) (w ^ 0x80000000u);
    low = __builtin_convertvector (__builtin_shufflevector (offset, offset, 0, 1, 2, 3), Doubles4) + 2147483648.0;
    high = __builtin_convertvector (__builtin_shufflevector (offset, offset, 4, 5, 6, 7), Doubles4) + 2147483648.0;
}

/** numVoices runs of count draws from the noise source, one run after another, as synthdsp::XorShift
    draws them: run n lands in lane n % lanes of noise[n / lanes], sample by sample. Each run's first
    state is jumped to, and the runs then step side by side in lanes: one draw after another is a
    chain of six dependent steps per draw. */
ORVANE_SYNTH_LOOP void drawNoiseRuns (synthdsp::XorShift& source, int numVoices, int count,
                                      float (*noise)[maxChunk][lanes]) noexcept
{
    for (int first = 0; first < numVoices; first += lanes)
    {
        const auto runs = juce::jmin (lanes, numVoices - first);
        juce::uint32 starts[lanes] {};
        auto state = source.state;

        for (int n = 0; n < runs; ++n)
        {
            starts[n] = state;
            state = noiseStateAfter (state, count);
        }

        source.state = state;
        Words8 w;
        std::memcpy (&w, starts, sizeof (w));
        auto* out = noise[first / lanes];

        for (int i = 0; i < count; ++i)
        {
            w ^= w << 13;
            w ^= w >> 17;
            w ^= w << 5;

            // As XorShift::next: the word in double precision, scaled and offset there, then rounded.
            Doubles4 lowWord, highWord;
            wordsAsDoubles (w, lowWord, highWord);
            const auto lowValues = __builtin_convertvector (lowWord * (2.0 / 4294967295.0) - 1.0, Floats4);
            const auto highValues = __builtin_convertvector (highWord * (2.0 / 4294967295.0) - 1.0, Floats4);
            std::memcpy (out[i], &lowValues, sizeof (lowValues));
            std::memcpy (out[i] + 4, &highValues, sizeof (highValues));
        }
    }
}

// The helpers take and give their vectors by reference: the calling convention of a vector passed by
// value would differ between the builds.
/** juce::jlimit of every lane. */
ORVANE_SYNTH_LOOP void limit (const Doubles4& low, const Doubles4& high, const Doubles4& x, Doubles4& out) noexcept
{
    out = x < low ? low : (high < x ? high : x);
}

/** synthdsp::polyBlep of every lane (dt is never below 1e-7 here). Most samples have no lane near
    a step; those skip the divisions. */
ORVANE_SYNTH_LOOP void blep (const Doubles4& t, const Doubles4& dt, Doubles4& out) noexcept
{
    const auto near = (t < dt) | (t > 1.0 - dt);
    const Longs4 none {};

    if (std::memcmp (&near, &none, sizeof (none)) == 0)
    {
        out = Doubles4 {};
        return;
    }

    const auto x1 = t / dt;
    const auto early = 2.0 * x1 - x1 * x1 - 1.0;
    const auto x2 = (t - 1.0) / dt;
    const auto late = x2 * x2 + 2.0 * x2 + 1.0;
    const Doubles4 zero {};
    out = t < dt ? early : (t > 1.0 - dt ? late : zero);
}

/** synthdsp::polyBlamp of every lane. */
ORVANE_SYNTH_LOOP void blamp (const Doubles4& t, const Doubles4& dt, Doubles4& out) noexcept
{
    const auto d = t < 0.5 ? t : 1.0 - t;
    const Doubles4 zero {};
    const auto near = d < dt;
    const Longs4 none {};

    if (std::memcmp (&near, &none, sizeof (none)) == 0)
    {
        out = zero;
        return;
    }

    const auto u = 1.0 - d / dt;
    out = d >= dt ? zero : dt / 3.0 * u * u * u;
}

/** synthdsp::oscillatorWave of four lanes. */
ORVANE_SYNTH_LOOP void waveOf (int wave, const Doubles4& phase, const Doubles4& dt, float width, Floats4& out) noexcept
{
    switch (wave)
    {
        case 0:
            for (int n = 0; n < 4; ++n)
                out[n] = synthdsp::sin2Pi (phase[n]);
            break;
        case 1:
        {
            const auto naive = phase < 0.25 ? 4.0 * phase : (phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0);
            Doubles4 first, second;
            blamp (phase >= 0.25 ? phase - 0.25 : phase + 0.75, dt, first);
            blamp (phase >= 0.75 ? phase - 0.75 : phase + 0.25, dt, second);
            out = __builtin_convertvector (naive - 4.0 * first + 4.0 * second, Floats4);
            break;
        }
        case 2:
        {
            Doubles4 correction;
            blep (phase, dt, correction);
            out = __builtin_convertvector ((2.0 * phase - 1.0) - correction, Floats4);
            break;
        }
        case 3:
        {
            const double p = juce::jlimit (0.08f, 0.92f, width);
            const Doubles4 one = Doubles4 {} + 1.0;
            Doubles4 rise, fall;
            blep (phase, dt, rise);
            blep (phase >= p ? phase - p : phase - p + 1.0, dt, fall);
            out = __builtin_convertvector ((phase < p ? one : -one) + rise - fall - (2.0 * p - 1.0), Floats4);
            break;
        }
        default: out = Floats4 {}; break;
    }
}

/** synthdsp::advancePhase of every lane. A wrapped phase is picked rather than 1 or 0 taken off
    (the same values): the phase is a chain from sample to sample, and the pick is the shorter step. */
ORVANE_SYNTH_LOOP void advance (Doubles4& phase, const Doubles4& dt) noexcept
{
    const auto one = Doubles4 {} + 1.0;
    const auto next = phase + dt;
    phase = next >= one ? next - one : next;
}

/** One oscillator of eight lanes, as two halves of four doubles. */
struct OscillatorLanes
{
    Doubles4 phase[2] {}, hz[2] {}, ratio[2] {};
};

/** One oscillator's waves over a sub-block for the lanes of the first Halves halves (of four) into
    out[i], its phases moved on. Its frequency starts at hz and steps by ratio sample by sample, as the
    voice's note does; where every ratio is 1 the frequency holds, so the step is worked out once. The
    halves step side by side (each phase is a chain from sample to sample), and Wave is a constant, so
    the loop carries no switch. */
template <int Wave, int Halves>
ORVANE_SYNTH_LOOP void oscillatorRun (const Doubles4* hz, const Doubles4* ratio, double oscillatorRatio,
                                      double inverseRate, float width, int count, Doubles4* phase,
                                      float (*out)[lanes]) noexcept
{
    const Doubles4 lowestHz = Doubles4 {} + synthdsp::phaseLowestHz, highestHz = Doubles4 {} + synthdsp::phaseHighestHz;
    const Doubles4 smallestStep = Doubles4 {} + 1.0e-7, largestStep = Doubles4 {} + 0.46;
    const Doubles4 one = Doubles4 {} + 1.0;
    Doubles4 f[Halves], p[Halves], dt[Halves];
    auto held = true;

    for (int h = 0; h < Halves; ++h)
    {
        f[h] = hz[h];
        p[h] = phase[h];
        const auto still = ratio[h] == one;
        held = held && (still[0] & still[1] & still[2] & still[3]) != 0;
    }

    const auto stepOf = [&] (int h)
    {
        limit (lowestHz, highestHz, f[h] * oscillatorRatio, dt[h]);
        limit (smallestStep, largestStep, dt[h] * inverseRate, dt[h]);
    };

    if (held)
    {
        for (int h = 0; h < Halves; ++h)
            stepOf (h);

        for (int i = 0; i < count; ++i)
            for (int h = 0; h < Halves; ++h)
            {
                Floats4 o;
                waveOf (Wave, p[h], dt[h], width, o);
                advance (p[h], dt[h]);
                std::memcpy (out[i] + 4 * h, &o, sizeof (o));
            }
    }
    else
    {
        for (int i = 0; i < count; ++i)
            for (int h = 0; h < Halves; ++h)
            {
                stepOf (h);
                Floats4 o;
                waveOf (Wave, p[h], dt[h], width, o);
                advance (p[h], dt[h]);
                f[h] *= ratio[h];
                std::memcpy (out[i] + 4 * h, &o, sizeof (o));
            }
    }

    for (int h = 0; h < Halves; ++h)
        phase[h] = p[h];
}

template <int Wave>
ORVANE_SYNTH_LOOP void oscillatorHalves (const Doubles4* hz, const Doubles4* ratio, int halves, double oscillatorRatio,
                                         double inverseRate, float width, int count, Doubles4* phase,
                                         float (*out)[lanes]) noexcept
{
    if (halves == 1)
        oscillatorRun<Wave, 1> (hz, ratio, oscillatorRatio, inverseRate, width, count, phase, out);
    else
        oscillatorRun<Wave, 2> (hz, ratio, oscillatorRatio, inverseRate, width, count, phase, out);
}

/** oscillatorRun of the record's wave (0 sine, 1 triangle, 2 saw, 3 pulse; any other is silent and
    still moves its phase on). */
ORVANE_SYNTH_LOOP void oscillatorRunOf (int wave, const Doubles4* hz, const Doubles4* ratio, int halves,
                                        double oscillatorRatio, double inverseRate, float width, int count,
                                        Doubles4* phase, float (*out)[lanes]) noexcept
{
    switch (wave)
    {
        case 0: oscillatorHalves<0> (hz, ratio, halves, oscillatorRatio, inverseRate, width, count, phase, out); break;
        case 1: oscillatorHalves<1> (hz, ratio, halves, oscillatorRatio, inverseRate, width, count, phase, out); break;
        case 2: oscillatorHalves<2> (hz, ratio, halves, oscillatorRatio, inverseRate, width, count, phase, out); break;
        case 3: oscillatorHalves<3> (hz, ratio, halves, oscillatorRatio, inverseRate, width, count, phase, out); break;
        default: oscillatorHalves<-1> (hz, ratio, halves, oscillatorRatio, inverseRate, width, count, phase, out); break;
    }
}

/** Eight voices' Svf, with each lane's own coefficients. */
struct FilterLanes
{
    Floats a1 {}, a2 {}, a3 {}, k {};
    Floats s1 {}, s2 {}, low {}, band {};

    void takeLane (int n, const synthdsp::Svf& f) noexcept
    {
        a1[n] = f.a1;
        a2[n] = f.a2;
        a3[n] = f.a3;
        k[n] = f.k;
        s1[n] = f.s1;
        s2[n] = f.s2;
        low[n] = f.low;
        band[n] = f.band;
    }

    void giveLane (int n, synthdsp::Svf& f) const noexcept
    {
        f.s1 = s1[n];
        f.s2 = s2[n];
        f.low = low[n];
        f.band = band[n];
    }

    ORVANE_SYNTH_LOOP void tick (const Floats& x) noexcept
    {
        const auto d = x - s2;
        band = a1 * s1 + a2 * d;
        low = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
    }

};

/** What stays fixed over one chunk for every voice. */
struct ChunkConstants
{
    double inverseRate, ratio1, ratio2;
    float w1, w2, w3, chokeFactor, breathLevel, burstDecay;
    bool hasBurst;
    float qScale;
    NoteShape shape; // without the voice's own drift
};

ChunkConstants chunkConstants (const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto d0 = c.delta (0);

    ChunkConstants k;
    k.inverseRate = 1.0 / c.sampleRate;
    k.ratio1 = std::exp2 (r.osc1DetuneCents * 0.01 / 12.0);
    k.ratio2 = std::exp2 ((r.osc2DetuneCents * 0.01 + r.osc2SemitoneOffset) / 12.0);
    k.w1 = std::exp2 (-0.45f * d0) * r.formantGain1;
    k.w2 = std::exp2 (0.35f * d0) * r.formantGain2;
    k.w3 = std::exp2 (1.15f * d0) * r.formantGain3;
    k.chokeFactor = c.chokeFactor();
    k.breathLevel = (1.65f * c.macros[6] + 0.25f) * r.formantBreathMix;
    k.hasBurst = r.formantBreathMix >= 0.12f;
    k.burstDecay = synthdsp::decayFactor (0.08, c.sampleRate);
    k.qScale = std::exp2 (1.2f * c.delta (1));

    k.shape.wheelDepth = (0.6f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    k.shape.vibratoDepth = r.lfoDepth * (c.macros[6] + 0.5f);
    k.shape.vibratoDelaySec = r.vibratoDelaySec;
    k.shape.vibratoFadeSec = r.vibratoFadeSec;
    k.shape.takePowers (c, subBlock); // every sub-block of an engine chunk is this long
    return k;
}

/** A voice's filters for the chunk, from its filter envelope's mean; gives its drift in semitones. */
float setUpVoice (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, float envelope)
{
    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto d0 = c.delta (0);
    const auto bright = (c.brightness - 64.0f) / 63.0f;
    const auto shift = std::exp2 ((envelope - 0.5f) * r.formantEnvShift + 0.65f * bright + 1.15f * d0 + 0.25f * c.pressure);
    const auto q = [&k] (float base) { return (double) juce::jlimit (2.0f, 14.0f, k.qScale * base); };

    // The coefficients follow from the rate, frequency and Q alone: an unchanged setting takes them
    // from the last time instead of working out their tangent again.
    const auto set = [&v, sr] (size_t f, double hz, double q)
    {
        auto& last = v.toneFilterSettings[f];
        auto& filter = v.filters[f];

        if (last.rate != sr || last.hz != hz || last.q != q)
        {
            last.filter.set (sr, hz, q);
            last.rate = sr;
            last.hz = hz;
            last.q = q;
        }

        filter.g = last.filter.g;
        filter.k = last.filter.k;
        filter.a1 = last.filter.a1;
        filter.a2 = last.filter.a2;
        filter.a3 = last.filter.a3;
    };

    set (0, juce::jlimit (160.0f, 1600.0f, shift * r.formantF1Hz), q (r.formantQ));
    set (1, juce::jlimit (520.0f, 3200.0f, shift * r.formantF2Hz), q (r.formantQ2));
    set (2, juce::jlimit (1500.0f, 5200.0f, shift * r.formantF3Hz), q (r.formantQ3));
    set (3, juce::jlimit (120.0f, 600.0f, 220.0f * std::exp2 (d0)), 0.707);
    set (4, std::exp2 (0.6f * d0) * r.breathFilterHz, 1.8);

    const auto drift = 0.38f * synthdsp::sin2Pi (v.drift2) + 0.62f * synthdsp::sin2Pi (v.drift1);
    return r.analogDriftCents * drift * 0.01f;
}

/** The per-sample clocks of up to eight voices over a sub-block: velocity, glide, LFO phase and time.
    Each clock is a chain of one step per sample; the voices' chains step side by side in lanes. */
ORVANE_SYNTH_LOOP void stepVoiceClocks (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c,
                                        double inverseRate, int count) noexcept
{
    Floats velocity {}, targetVelocity {};
    Doubles4 pitch[2] {}, targetPitch[2] {}, lfoPhase[2] {}, time[2] {};

    for (int n = 0; n < numVoices; ++n)
    {
        const auto& v = *voices[n];
        velocity[n] = v.velocity;
        targetVelocity[n] = v.targetVelocity;
        pitch[n >> 2][n & 3] = v.pitch;
        targetPitch[n >> 2][n & 3] = v.targetPitch;
        lfoPhase[n >> 2][n & 3] = v.lfoPhase;
        time[n >> 2][n & 3] = v.time;
    }

    const auto glideFactor = Doubles4 {} + (double) c.glideFactor;
    const auto lfoIncrement = Doubles4 {} + c.lfoIncrement;
    const auto step = Doubles4 {} + inverseRate;
    const auto halves = numVoices > 4 ? 2 : 1;

    for (int i = 0; i < count; ++i)
    {
        velocity += (targetVelocity - velocity) * 0.01f;

        for (int h = 0; h < halves; ++h)
        {
            pitch[h] += (targetPitch[h] - pitch[h]) * glideFactor;
            advance (lfoPhase[h], lfoIncrement); // synthdsp::advancePhase
            time[h] += step;
        }
    }

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];
        v.velocity = velocity[n];
        v.pitch = pitch[n >> 2][n & 3];
        v.lfoPhase = lfoPhase[n >> 2][n & 3];
        v.time = time[n >> 2][n & 3];
    }
}

/** Adds each sample's voices to out in voice order, eight samples side by side: the voices' sample
    runs are turned out of the lanes first, so that each add takes eight samples at once. */
ORVANE_SYNTH_LOOP void addInVoiceOrder (const float (*samples)[lanes], int numVoices, int count, float* out) noexcept
{
    alignas (32) float runs[lanes][subBlock];
    alignas (32) float sums[subBlock] {};

    for (int i = 0; i < subBlock; i += lanes)
        hxv::lanes::transposeEight (samples[i], lanes, &runs[0][i], subBlock);

    std::memcpy (sums, out, sizeof (float) * (size_t) count);

    for (int i = 0; i < subBlock; i += lanes)
    {
        Floats sum;
        std::memcpy (&sum, sums + i, sizeof (sum));

        for (int n = 0; n < numVoices; ++n)
        {
            Floats run;
            std::memcpy (&run, &runs[n][i], sizeof (run));
            sum += run;
        }

        std::memcpy (sums + i, &sum, sizeof (sum));
    }

    std::memcpy (out, sums, sizeof (float) * (size_t) count);
}

/** One group of up to eight voices over the whole chunk, added into the chunk buffers in voice order. */
ORVANE_SYNTH_LOOP void renderGroup (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c, const ChunkConstants& k,
                                    const float (*noise)[lanes], const float* drifts)
{
    const auto& r = *c.record;
    FilterLanes filters[5];
    OscillatorLanes osc1, osc2;
    Floats velocityFactor {}, burst {}, chokeGain {}, panLeft {}, panRight {};
    Ints choking {};

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];

        for (int f = 0; f < 5; ++f)
            filters[f].takeLane (n, v.filters[(size_t) f]);

        osc1.phase[n >> 2][n & 3] = v.phase1;
        osc2.phase[n >> 2][n & 3] = v.phase2;
        velocityFactor[n] = 0.75f * v.velocity + 0.25f;
        burst[n] = (float) std::exp (-v.time / 0.08); // the breath burst after note-on
        chokeGain[n] = v.chokeGain;
        choking[n] = v.choke ? -1 : 0;
        panLeft[n] = v.panLeft;
        panRight[n] = v.panRight;
    }

    const Floats one = Floats {} + 1.0f;

    // Four voices or fewer fill the first half of the double lanes alone.
    const auto halves = numVoices > 4 ? 2 : 1;

    // The amplitude envelopes of the whole chunk at once: one fill gives the samples of a fill per
    // sub-block.
    alignas (32) float envelope[maxChunk][lanes];
    {
        SynthEnvelope* envelopes[lanes];

        for (int n = 0; n < numVoices; ++n)
            envelopes[n] = &voices[n]->ampEnvelope;

        SynthEnvelope::fillLanes (envelopes, numVoices, c.numSamples, envelope);
    }

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);
        // A lane past the last voice holds its (unused) frequency.
        Doubles4 hz[2] {}, ratio[2] = { Doubles4 {} + 1.0, Doubles4 {} + 1.0 };

        for (int n = 0; n < numVoices; ++n)
        {
            auto& v = *voices[n];
            auto shape = k.shape;
            shape.driftSemitones = drifts[n];
            const auto ramp = noteRampOver (v, c, shape, count);
            hz[n >> 2][n & 3] = ramp.hz;
            ratio[n >> 2][n & 3] = ramp.ratio;
        }

        stepVoiceClocks (voices, numVoices, c, k.inverseRate, count);

        alignas (32) float toLeft[subBlock][lanes], toRight[subBlock][lanes];

        if (count < subBlock)
        {
            std::memset (toLeft[count], 0, sizeof (toLeft[0]) * (size_t) (subBlock - count));
            std::memset (toRight[count], 0, sizeof (toRight[0]) * (size_t) (subBlock - count));
        }

        // The oscillators run first, each over the whole sub-block; the filters then take their waves.
        alignas (32) float waves1[subBlock][lanes], waves2[subBlock][lanes];

        if (halves == 1)
        {
            std::memset (waves1, 0, sizeof (waves1));
            std::memset (waves2, 0, sizeof (waves2));
        }

        oscillatorRunOf (r.osc1Wave, hz, ratio, halves, k.ratio1, k.inverseRate, r.osc1PulseWidth, count, osc1.phase,
                         waves1);
        oscillatorRunOf (r.osc2Wave, hz, ratio, halves, k.ratio2, k.inverseRate, r.osc2PulseWidth, count, osc2.phase,
                         waves2);

        // Then the formant and body filters' input: the breath noise through its band-pass, with the
        // burst, and the oscillators' mix. A pass of its own, so the filters' loop holds fewer values.
        alignas (32) float inputs[subBlock][lanes];
        auto& breath = filters[4];

        for (int i = 0; i < count; ++i)
        {
            Floats wave1, wave2;
            std::memcpy (&wave1, waves1[i], sizeof (wave1));
            std::memcpy (&wave2, waves2[i], sizeof (wave2));
            Floats x;
            std::memcpy (&x, noise[start + i], sizeof (x));
            breath.tick (x);
            const auto j = k.hasBurst ? 1.2f * burst + 1.0f : one;
            x = breath.k * breath.band * k.breathLevel * j + (wave2 * r.osc2Mix + wave1 * r.osc1Mix) * 0.55f;
            burst *= k.burstDecay;
            std::memcpy (inputs[i], &x, sizeof (x));
        }

        for (int i = 0; i < count; ++i)
        {
            Floats x;
            std::memcpy (&x, inputs[i], sizeof (x));

            for (int f = 0; f < 4; ++f)
                filters[f].tick (x);

            const auto p1 = filters[0].k * filters[0].band * k.w1;
            const auto p2 = filters[1].k * filters[1].band * k.w2;
            const auto p3 = filters[2].k * filters[2].band * k.w3;
            const auto lowBody = filters[3].low * r.formantBodyMix;

            Floats a;
            std::memcpy (&a, envelope[start + i], sizeof (a));
            chokeGain = choking != 0 ? chokeGain * k.chokeFactor : chokeGain;
            const auto g = a * velocityFactor * chokeGain * 0.65f;
            const Floats outLeft = (1.12f * p2 + lowBody + p1 + 0.88f * p3) * g * panLeft;
            const Floats outRight = (0.88f * p2 + lowBody + p1 + 1.12f * p3) * g * panRight;
            std::memcpy (toLeft[i], &outLeft, sizeof (outLeft));
            std::memcpy (toRight[i], &outRight, sizeof (outRight));
        }

        addInVoiceOrder (toLeft, numVoices, count, c.left + start);
        addInVoiceOrder (toRight, numVoices, count, c.right + start);
    }

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];

        for (int f = 0; f < 5; ++f)
            filters[f].giveLane (n, v.filters[(size_t) f]);

        v.phase1 = osc1.phase[n >> 2][n & 3];
        v.phase2 = osc2.phase[n >> 2][n & 3];
        v.chokeGain = chokeGain[n];
    }
}

ORVANE_SYNTH_LOOP void renderVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    ChunkConstants unkept;
    const auto& k = chunkConstantsFor (ensembleModel, c, chunkConstants, unkept);

    // The voices draw from one noise source, each its whole chunk in turn.
    alignas (32) float noise[(maxVoices + lanes - 1) / lanes][maxChunk][lanes];
    float drifts[maxVoices];
    drawNoiseRuns (*c.noise, numVoices, c.numSamples, noise);

    float envelopes[maxVoices];
    filterEnvelopeMeans<maxChunk> (voices, numVoices, c.numSamples, envelopes);

    for (int n = 0; n < numVoices; ++n)
        drifts[n] = setUpVoice (*voices[n], c, k, envelopes[n]);

    for (int first = 0; first < numVoices; first += lanes)
        renderGroup (voices + first, juce::jmin (lanes, numVoices - first), c, k, noise[first / lanes], drifts + first);

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];
        v.drift1 = synthdsp::wrapPhase (v.drift1 + c.numSamples * c.drift1Increment);
        v.drift2 = synthdsp::wrapPhase (v.drift2 + c.numSamples * c.drift2Increment);

        if (! v.ampEnvelope.isActive() || (v.choke && v.chokeGain < 0.0001f))
        {
            v.active = v.choke = false;
            v.note = -1;
        }
    }
}
} // namespace

void renderEnsembleVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    jassert (numVoices <= maxVoices && c.numSamples <= maxChunk);

    if (c.numSamples <= maxChunk)
    {
        runVoiceLoop<renderVoices> (voices, juce::jmin (numVoices, maxVoices), c);
        return;
    }

    // Longer runs than the engine's chunks go in chunks, which the noise store is sized for.
    for (int done = 0; done < c.numSamples; done += maxChunk)
    {
        auto part = c;
        part.left += done;
        part.right += done;
        part.numSamples = juce::jmin (maxChunk, c.numSamples - done);
        runVoiceLoop<renderVoices> (voices, juce::jmin (numVoices, maxVoices), part);
    }
}
} // namespace hxv
