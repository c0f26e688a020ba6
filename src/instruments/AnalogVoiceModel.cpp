#include "instruments/SynthEnvelopeMeans.h"
#include "instruments/SynthLadderLanes.h"
#include "instruments/SynthChunkConstantsMemo.h"
#include "instruments/SynthVoiceLoopBuilds.h"

#include <cstring>

// Model 0: two band-limited oscillators, sub and attack-octave sines, drift, delayed vibrato and a
// pitch drop into a ladder filter with its own envelope.
namespace hxv
{
namespace
{
constexpr int subBlock = 16;

/** The parts of the cutoff that stay fixed over a chunk. */
struct CutoffConstants
{
    float envelopeScale, macroScale, boost, brightnessScale, modulationScale;
    float floorHz, ceilingHz;
};

CutoffConstants cutoffConstants (const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto d0 = c.delta (0), d2 = c.delta (2);

    CutoffConstants k;
    k.envelopeScale = std::exp2 (1.5f * d0);
    k.macroScale = std::exp2 (4.5f * d0);
    k.boost = d2 > 0.0f ? 1.0f + (r.subSineMix > 0.1f ? 3.2f : 1.45f) * d2 : 1.0f;
    k.brightnessScale = std::exp2 ((c.brightness - 64.0f) / 63.0f * 3.0f);
    k.modulationScale = 1.0f + 0.14f * c.modulation + 0.25f * c.pressure;
    k.floorHz = c.overridden (filterCutoffParam) ? 20.0f : 55.0f;
    k.ceilingHz = (float) juce::jmin (0.42 * c.sampleRate, 18000.0);
    return k;
}

float cutoffFor (const SynthVoice& v, const SynthChunkContext& c, const CutoffConstants& k, float envelope, float drift)
{
    const auto& r = *c.record;
    const auto envelopePart = k.envelopeScale * (r.velToFilter * v.velocity + 1.0f - r.velToFilter) * envelope * r.filterEnvDepthHz;
    const auto keyed = synthdsp::exp2Fast ((float) (v.pitch - 60.0) / 12.0f * r.filterKeyTrack) * k.macroScale * k.boost
                       * k.brightnessScale * r.filterCutoffHz * k.modulationScale;
    const auto cutoff = envelopePart + keyed + drift * r.driftCutoffHz;
    return std::isfinite (cutoff) ? juce::jlimit (k.floorHz, k.ceilingHz, cutoff) : k.ceilingHz;
}

float ladderDrive (const SynthChunkContext& c)
{
    const auto& r = *c.record;

    if (c.overridden (filterDriveParam))
        return juce::jlimit (1.0f, 4.0f, 2.0f * juce::jmax (0.0f, c.delta (2)) + r.filterDrive);

    const auto d = c.macros[2];
    const auto w = juce::jlimit (0.0f, 1.0f, (d - 0.3f) / 0.7f);
    return juce::jlimit (1.0f, 3.6f,
                         (juce::jmax (0.0f, r.filterDrive - 1.18f) + 2.35f * w) * w
                             + juce::jmin (juce::jmax (0.0f, r.filterDrive - 1.0f), 0.18f)
                                   * juce::jlimit (0.0f, 1.0f, d / 0.3f)
                             + 1.0f);
}

double phaseStep (double hz, double inverseRate) noexcept { return synthdsp::phaseStep (hz, inverseRate, 0.47); }
} // namespace

float analogNoteOnCutoff (const SynthVoice& voice, const SynthChunkContext& context)
{
    return cutoffFor (voice, context, cutoffConstants (context), context.record->filterAttackSec <= 0.005f ? 1.0f : 0.0f,
                      0.0f);
}

namespace
{
/** What stays fixed over one chunk for every Analog voice. */
struct ChunkConstants
{
    float resonance, drive, osc2Boost, dropFactor, chokeFactor;
    double ratio1, ratio2, inverseRate;
    CutoffConstants cutoff;
    NoteShape shape;
};

ChunkConstants chunkConstants (const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto d0 = c.delta (0);
    const auto resonanceLimit = c.overridden (filterResonanceParam) ? 0.95f : 0.88f;

    ChunkConstants k;
    k.resonance = juce::jlimit (0.0f, resonanceLimit, 0.65f * c.delta (1) + r.filterResonance);
    k.drive = ladderDrive (c);
    k.osc2Boost = (r.osc1Wave == 0 && d0 > 0.0f) ? 1.0f + 1.4f * d0 : 1.0f;
    k.dropFactor = r.pitchDropDecaySec > 0.0005f ? synthdsp::decayFactor (r.pitchDropDecaySec, c.sampleRate) : 0.0f;
    k.chokeFactor = c.chokeFactor();
    k.ratio1 = std::exp2 (r.osc1DetuneCents * 0.01 / 12.0);
    k.ratio2 = std::exp2 ((r.osc2DetuneCents * 0.01 + r.osc2SemitoneOffset) / 12.0);
    k.inverseRate = 1.0 / c.sampleRate;
    k.cutoff = cutoffConstants (c);

    k.shape.wheelDepth = (0.5f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    k.shape.vibratoDepth = r.lfoDepth * std::exp2 (1.4f * c.delta (6));
    k.shape.vibratoDelaySec = r.vibratoDelaySec;
    k.shape.vibratoFadeSec = r.vibratoFadeSec;
    k.shape.dropSemitones = r.pitchDropSemitones;
    k.shape.dropFactor = k.dropFactor;
    k.shape.takePowers (c, subBlock);
    return k;
}

using synthlanes::Floats;
using synthlanes::Ints;
constexpr int lanes = synthlanes::width;

using Doubles4 = double __attribute__ ((vector_size (32)));
using Longs4 = long long __attribute__ ((vector_size (32)));
using Floats4 = float __attribute__ ((vector_size (16)));
using Ints4 = int __attribute__ ((vector_size (16)));

/** Eight lanes of doubles as two vectors of four, each one AVX register in the AVX2 build: both
    compilers take a single vector of eight doubles apart lane by lane there. */
struct Doubles
{
    Doubles4 half[2];

    ORVANE_SYNTH_LOOP double get (int lane) const noexcept { return half[lane >> 2][lane & 3]; }
    ORVANE_SYNTH_LOOP void set (int lane, double value) noexcept { half[lane >> 2][lane & 3] = value; }
    ORVANE_SYNTH_LOOP void fill (double value) noexcept { half[0] = half[1] = Doubles4 {} + value; }

    ORVANE_SYNTH_LOOP void operator+= (const Doubles& other) noexcept
    {
        half[0] += other.half[0];
        half[1] += other.half[1];
    }

    ORVANE_SYNTH_LOOP void operator*= (const Doubles& other) noexcept
    {
        half[0] *= other.half[0];
        half[1] *= other.half[1];
    }

    ORVANE_SYNTH_LOOP void toFloats (Floats& out) const noexcept
    {
        const auto low = __builtin_convertvector (half[0], Floats4), high = __builtin_convertvector (half[1], Floats4);
        out = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
};

/** One group of up to eight voices over one sub-block, voice k in lane k (idle lanes hold zeros). */
struct GroupLanes
{
    Doubles phase1, dt1, phase2, dt2, phaseSub, dtSub, phaseOctave, dtOctave, ratio, lfoPhase, time;
    // 1 / dt, stepped by 1 / ratio, for the band-limiting corrections.
    Floats inverse1, inverse2, inverseRatio;
    Floats velocity, targetVelocity, octaveLevel, chokeGain, panLeft, panRight;
    Ints choking;
    alignas (32) float envelope[subBlock][lanes];
    Floats velocities[subBlock];
};

/** The polyBLEP step correction of every lane at phase t (dt below 1). */
ORVANE_SYNTH_LOOP void blep (const Floats& t, const Floats& dt, const Floats& inverse, Floats& out) noexcept
{
    const auto x1 = t * inverse;
    const auto early = 2.0f * x1 - x1 * x1 - 1.0f;
    const auto x2 = (t - 1.0f) * inverse;
    const auto late = x2 * x2 + 2.0f * x2 + 1.0f;
    const Floats zero {};
    out = t < dt ? early : (t > 1.0f - dt ? late : zero);
}

/** The polyBLAMP corner correction of every lane at phase t. */
ORVANE_SYNTH_LOOP void blamp (const Floats& t, const Floats& dt, const Floats& inverse, Floats& out) noexcept
{
    const auto d = t < 0.5f ? t : 1.0f - t;
    const auto u = 1.0f - d * inverse;
    const Floats zero {};
    out = d >= dt ? zero : dt * (1.0f / 3.0f) * u * u * u;
}

/** Waveform Wave (0 sine, 1 triangle, 2 saw, 3 pulse) of every lane, band-limited at dt. The phase
    stays in double precision; the wave is worked out in single. */
template <int Wave>
ORVANE_SYNTH_LOOP void waveLanes (const Doubles& phase, const Doubles& dtLanes, const Floats& inverse, float width, Floats& out) noexcept
{
    if constexpr (Wave == 0)
    {
        juce::ignoreUnused (dtLanes, inverse, width);
        double phases[lanes];
        float values[lanes];
        std::memcpy (phases, &phase, sizeof (phases));
        synthdsp::sin2PiLanes (phases, values);
        std::memcpy (&out, values, sizeof (values));
    }
    else
    {
        Floats p, dt;
        phase.toFloats (p);
        dtLanes.toFloats (dt);
        const Floats one = Floats {} + 1.0f;

        if constexpr (Wave == 1)
        {
            juce::ignoreUnused (width);
            const auto naive = p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f);
            Floats first, second;
            blamp (p >= 0.25f ? p - 0.25f : p + 0.75f, dt, inverse, first);
            blamp (p >= 0.75f ? p - 0.75f : p + 0.25f, dt, inverse, second);
            out = naive - 4.0f * first + 4.0f * second;
        }
        else if constexpr (Wave == 2)
        {
            juce::ignoreUnused (width);
            Floats correction;
            blep (p, dt, inverse, correction);
            out = (2.0f * p - 1.0f) - correction;
        }
        else
        {
            const auto w = juce::jlimit (0.08f, 0.92f, width);
            Floats rise, fall;
            blep (p, dt, inverse, rise);
            blep (p >= w ? p - w : p - w + 1.0f, dt, inverse, fall);
            out = (p < w ? one : -one) + rise - fall - (2.0f * w - 1.0f);
        }
    }
}

/** a where the lane's mask is set, b elsewhere. */
ORVANE_SYNTH_LOOP void select (const Ints& mask, const Doubles& a, const Doubles& b, Doubles& out) noexcept
{
    const auto low = __builtin_convertvector (__builtin_shufflevector (mask, mask, 0, 1, 2, 3), Longs4);
    const auto high = __builtin_convertvector (__builtin_shufflevector (mask, mask, 4, 5, 6, 7), Longs4);
    out.half[0] = low != 0 ? a.half[0] : b.half[0];
    out.half[1] = high != 0 ? a.half[1] : b.half[1];
}

ORVANE_SYNTH_LOOP void advance (Doubles& phase, const Doubles& dt) noexcept
{
    const auto one = Doubles4 {} + 1.0;

    for (auto h : { 0, 1 })
    {
        auto& x = phase.half[h];
        x += dt.half[h];
        // Takes away 1 where the phase has reached it.
        x -= (Doubles4) ((Longs4) one & (x >= one));
    }
}

/** The voices' ladder cutoffs over a sub-block from their filter envelopes' means there, side by side
    with the same steps as cutoffFor; gives each one's pitch drift in semitones. */
ORVANE_SYNTH_LOOP void setUpFilters (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c,
                                     const ChunkConstants& ck, const float* envelopes, float* drifts)
{
    const auto& r = *c.record;
    const auto& k = ck.cutoff;
    Floats sine1 {}, sine2 {}, velocity {}, key {}, envelope {};

    for (int n = 0; n < numVoices; ++n)
    {
        const auto& v = *voices[n];
        sine1[n] = synthdsp::sin2Pi (v.drift1);
        sine2[n] = synthdsp::sin2Pi (v.drift2);
        velocity[n] = v.velocity;
        key[n] = (float) (v.pitch - 60.0) / 12.0f;
        envelope[n] = envelopes[n];
    }

    const auto drift = 0.38f * sine2 + 0.62f * sine1;
    const auto envelopePart = k.envelopeScale * (r.velToFilter * velocity + 1.0f - r.velToFilter) * envelope * r.filterEnvDepthHz;
    auto keyed = key * r.filterKeyTrack;
    synthlanes::exp2Fast (keyed);
    keyed = keyed * k.macroScale * k.boost * k.brightnessScale * r.filterCutoffHz * k.modulationScale;
    const auto cutoff = envelopePart + keyed + drift * r.driftCutoffHz;
    const Floats floorHz = Floats {} + k.floorHz, ceilingHz = Floats {} + k.ceilingHz;
    const auto limited = cutoff < floorHz ? floorHz : (ceilingHz < cutoff ? ceilingHz : cutoff);
    // Finite where the difference with itself is zero (an infinity gives a NaN there).
    const auto cutoffs = (cutoff - cutoff) == 0.0f ? limited : ceilingHz;
    SynthLadder* filters[lanes];

    for (int n = 0; n < numVoices; ++n)
    {
        voices[n]->ladderCutoff = cutoffs[n];
        filters[n] = &voices[n]->ladder;
    }

    SynthLadder::EightLanes::setCutoffs (filters, numVoices, cutoffs);
    const auto cents = r.analogDriftCents * drift * 0.01f;

    for (int n = 0; n < numVoices; ++n)
        drifts[n] = cents[n];
}

ORVANE_SYNTH_LOOP void widen (const Floats& f, Doubles& out) noexcept
{
    out.half[0] = __builtin_convertvector (__builtin_shufflevector (f, f, 0, 1, 2, 3), Doubles4);
    out.half[1] = __builtin_convertvector (__builtin_shufflevector (f, f, 4, 5, 6, 7), Doubles4);
}

/** The note of every lane at one sample, as noteRampOver works it out for one voice: pitch, bend,
    the wheel and delayed vibrato on the LFO, drift and the pitch drop. */
ORVANE_SYNTH_LOOP void notesOf (const NoteShape& s, const Doubles& pitch, const Doubles& lfoPhase, const Doubles& time,
                                const Floats& drop, const Floats& drift, float bend, Doubles& out) noexcept
{
    const Floats zero {};
    auto vibrato = zero;

    if (s.vibratoDepth > 0.0f)
    {
        const auto delay = (double) s.vibratoDelaySec;
        Doubles since;
        since.half[0] = time.half[0] - delay;
        since.half[1] = time.half[1] - delay;
        const auto after = __builtin_shufflevector (__builtin_convertvector (time.half[0] > delay, Ints4),
                                                    __builtin_convertvector (time.half[1] > delay, Ints4), 0, 1, 2, 3, 4, 5, 6, 7);
        Floats ramp = zero + 1.0f;

        if (s.vibratoFadeSec > 0.001f)
        {
            Floats elapsed;
            since.toFloats (elapsed);
            ramp = elapsed / s.vibratoFadeSec;
            ramp = ramp < 0.0f ? zero : (1.0f < ramp ? zero + 1.0f : ramp);
        }

        vibrato = after != 0 ? s.vibratoDepth * ramp : zero;
    }

    // Without wheel or vibrato the LFO term is zero; the sine is then not worth working out.
    const auto depth = s.wheelDepth + vibrato;
    const auto moving = depth != 0.0f;
    auto lfo = zero;
    Ints none {};

    if (std::memcmp (&moving, &none, sizeof (none)) != 0)
    {
        double phases[lanes];
        float sines[lanes];
        std::memcpy (phases, &lfoPhase, sizeof (phases));
        synthdsp::sin2PiLanes (phases, sines);
        Floats sine;
        std::memcpy (&sine, sines, sizeof (sine));
        lfo = moving ? sine * depth : zero;
    }

    Doubles lfoWide, driftWide, dropWide;
    widen (lfo, lfoWide);
    widen (drift, driftWide);
    widen (drop * s.dropSemitones, dropWide);

    for (int h = 0; h < 2; ++h)
        out.half[h] = pitch.half[h] + (double) bend + lfoWide.half[h] + driftWide.half[h] + dropWide.half[h];
}

/** noteRampOver for up to eight voices at once, voice n with drift[n] semitones of drift. */
ORVANE_SYNTH_LOOP void noteRampsOver (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c, const NoteShape& s,
                                      const float* drift, int count, NoteRamp* ramps)
{
    Doubles pitch, target, lfoPhase, nextLfoPhase, time, nextTime;

    for (auto* d : { &pitch, &target, &lfoPhase, &nextLfoPhase, &time, &nextTime })
        d->fill (0.0);

    Floats drop {}, nextDrop {}, drifts {};

    // The pitch follows its glide by a fixed factor per sample, so its value n samples on is known.
    const auto keep = 1.0 - (double) c.glideFactor;
    const auto samePowers = count == s.powersCount;
    const auto glidePower = samePowers ? s.glidePower : std::pow (keep, count + 1);
    const auto dropPower = samePowers ? s.dropPower : std::pow (s.dropFactor, (float) count);
    const auto span = count / c.sampleRate;

    for (int n = 0; n < numVoices; ++n)
    {
        const auto& v = *voices[n];
        pitch.set (n, v.pitch);
        target.set (n, v.targetPitch);
        lfoPhase.set (n, v.lfoPhase);
        nextLfoPhase.set (n, synthdsp::wrapPhase (v.lfoPhase + count * c.lfoIncrement));
        time.set (n, v.time);
        nextTime.set (n, v.time + span);
        drop[n] = v.pitchDropLevel;
        nextDrop[n] = v.pitchDropLevel * dropPower;
        drifts[n] = drift[n];
    }

    Doubles first, next;

    for (int h = 0; h < 2; ++h)
    {
        const auto offset = pitch.half[h] - target.half[h];
        first.half[h] = target.half[h] + offset * keep;
        next.half[h] = target.half[h] + offset * glidePower;
    }

    Doubles firstNote, nextNote;
    notesOf (s, first, lfoPhase, time, drop, drifts, c.bendSemitones, firstNote);
    notesOf (s, next, nextLfoPhase, nextTime, nextDrop, drifts, c.bendSemitones, nextNote);

    for (int n = 0; n < numVoices; ++n)
    {
        const auto a = firstNote.get (n), b = nextNote.get (n);
        ramps[n].hz = synthdsp::noteToHz (a);
        ramps[n].ratio = b == a ? 1.0 : synthdsp::exp2Of ((b - a) / (12.0 * count));
    }
}

/** The rest of a voice's sub-block: the note's ramp, glide and pitch drop, with the voice's
    oscillator state put into its lane. */
ORVANE_SYNTH_LOOP void setUpLane (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, const NoteRamp& ramp, int count,
                                  GroupLanes& g, int lane)
{
    // Every oscillator follows the note's ramp; the limits are applied where the ramp starts.
    const auto dt1 = phaseStep (ramp.hz * k.ratio1, k.inverseRate);
    const auto dt2 = phaseStep (ramp.hz * k.ratio2, k.inverseRate);
    g.phase1.set (lane, v.phase1);
    g.dt1.set (lane, dt1);
    g.inverse1[lane] = 1.0f / (float) dt1;
    g.phase2.set (lane, v.phase2);
    g.dt2.set (lane, dt2);
    g.inverse2[lane] = 1.0f / (float) dt2;
    g.phaseSub.set (lane, v.phaseSub);
    g.dtSub.set (lane, phaseStep (ramp.hz * 0.5, k.inverseRate));
    g.phaseOctave.set (lane, v.phaseOctave);
    g.dtOctave.set (lane, phaseStep (ramp.hz * 2.0, k.inverseRate));
    g.ratio.set (lane, ramp.ratio);
    g.inverseRatio[lane] = (float) (1.0 / ramp.ratio);
    g.velocity[lane] = v.velocity;
    g.targetVelocity[lane] = v.targetVelocity;
    g.octaveLevel[lane] = v.attackOctaveLevel;
    g.lfoPhase.set (lane, v.lfoPhase);
    g.time.set (lane, v.time);
    g.chokeGain[lane] = v.chokeGain;
    g.choking[lane] = v.choke ? -1 : 0;
    g.panLeft[lane] = v.panLeft;
    g.panRight[lane] = v.panRight;

    // The glide and the pitch drop: a step that leaves the value unchanged leaves it so for good.
    auto pitch = v.pitch;
    const auto targetPitch = v.targetPitch;
    const auto glide = (double) c.glideFactor;

    for (int i = 0; i < count; ++i)
    {
        const auto next = pitch + (targetPitch - pitch) * glide;

        if (next == pitch)
            break;

        pitch = next;
    }

    v.pitch = pitch;

    auto dropLevel = v.pitchDropLevel;

    for (int i = 0; i < count && dropLevel != 0.0f; ++i)
        dropLevel *= k.dropFactor;

    v.pitchDropLevel = dropLevel;
    v.drift1 = synthdsp::wrapPhase (v.drift1 + count * c.drift1Increment);
    v.drift2 = synthdsp::wrapPhase (v.drift2 + count * c.drift2Increment);
}

/** The lanes' state back into their voices. */
ORVANE_SYNTH_LOOP void storeLane (SynthVoice& v, const GroupLanes& g, int lane)
{
    v.phase1 = g.phase1.get (lane);
    v.phase2 = g.phase2.get (lane);
    v.phaseSub = g.phaseSub.get (lane);
    v.phaseOctave = g.phaseOctave.get (lane);
    v.attackOctaveLevel = g.octaveLevel[lane];
    v.velocity = g.velocity[lane];
    v.lfoPhase = g.lfoPhase.get (lane);
    v.time = g.time.get (lane);
    v.chokeGain = g.chokeGain[lane];
}

/** The oscillators that join the first in the filter pass where the preset mixes them in: the
    second (a template argument of the pass), the sub and the attack octave. */
struct OtherOscillators
{
    bool sub = false, octave = false;
    float osc2Width = 0.0f, osc2Gain = 0.0f, subGain = 0.0f, octaveMix = 0.0f, octaveDecay = 0.0f;
};

/** Every oscillator (the first of Wave and the second of Wave2, either none below 0), summed in the
    order second, sub, octave, first, then the ladders and the amplitude stage, sample by sample in
    one pass: the oscillators' work fills the wait on each ladder step's feedback. toLeft and toRight
    receive every sample's panned voices. */
template <int Wave, int Wave2>
ORVANE_SYNTH_LOOP void filterPass (GroupLanes& g, SynthLadder::EightLanes& ladders, const OtherOscillators& others,
                                   float chokeFactor, float width, float gain, int count, Floats* toLeft,
                                   Floats* toRight) noexcept
{
    auto phase = g.phase1;
    auto dt = g.dt1;
    auto inverse = g.inverse1;
    auto phase2 = g.phase2;
    auto dt2 = g.dt2;
    auto inverse2 = g.inverse2;
    auto phaseSub = g.phaseSub;
    auto dtSub = g.dtSub;
    auto phaseOctave = g.phaseOctave;
    auto dtOctave = g.dtOctave;
    auto octaveLevel = g.octaveLevel;
    auto choke = g.chokeGain;
    const auto level = 0.75f * g.velocity + 0.25f;
    const Floats zero {};
    const Floats quiet = zero + 0.0001f;

    for (int i = 0; i < count; ++i)
    {
        auto raw = zero;

        if constexpr (Wave2 >= 0)
        {
            Floats wave;
            waveLanes<Wave2> (phase2, dt2, inverse2, others.osc2Width, wave);
            raw += wave * others.osc2Gain;
            advance (phase2, dt2);
            dt2 *= g.ratio;
            inverse2 *= g.inverseRatio;
        }

        if (others.sub)
        {
            Floats sine;
            waveLanes<0> (phaseSub, dtSub, zero, 0.0f, sine);
            raw += sine * others.subGain;
            advance (phaseSub, dtSub);
            dtSub *= g.ratio;
        }

        if (others.octave)
        {
            const auto sounding = octaveLevel > quiet;
            Floats sine;
            waveLanes<0> (phaseOctave, dtOctave, zero, 0.0f, sine);
            raw += sounding ? others.octaveMix * octaveLevel * g.velocities[i] * sine : zero;
            auto advanced = phaseOctave;
            advance (advanced, dtOctave);
            select (sounding, advanced, phaseOctave, phaseOctave);
            octaveLevel = sounding ? octaveLevel * others.octaveDecay : octaveLevel;
            dtOctave *= g.ratio;
        }

        if constexpr (Wave >= 0)
        {
            Floats wave;
            waveLanes<Wave> (phase, dt, inverse, width, wave);
            raw += wave * gain;
            advance (phase, dt);
            dt *= g.ratio;
            inverse *= g.inverseRatio;
        }

        Floats filtered;
        ladders.step (raw * 0.55f, filtered, i);
        choke = g.choking != 0 ? choke * chokeFactor : choke;
        Floats envelope;
        std::memcpy (&envelope, g.envelope[i], sizeof (envelope));
        const auto out = envelope * filtered * level * choke;
        toLeft[i] = out * g.panLeft;
        toRight[i] = out * g.panRight;
    }

    g.phase1 = phase;
    g.phase2 = phase2;
    g.phaseSub = phaseSub;
    g.phaseOctave = phaseOctave;
    g.octaveLevel = octaveLevel;
    g.chokeGain = choke;
}

/** The filter pass for the preset's second oscillator (none below 0). */
template <int Wave>
ORVANE_SYNTH_LOOP void filterPassWith (int wave2, GroupLanes& g, SynthLadder::EightLanes& ladders,
                                       const OtherOscillators& others, float chokeFactor, float width, float gain,
                                       int count, Floats* toLeft, Floats* toRight) noexcept
{
    switch (wave2)
    {
        case 0: filterPass<Wave, 0> (g, ladders, others, chokeFactor, width, gain, count, toLeft, toRight); break;
        case 1: filterPass<Wave, 1> (g, ladders, others, chokeFactor, width, gain, count, toLeft, toRight); break;
        case 2: filterPass<Wave, 2> (g, ladders, others, chokeFactor, width, gain, count, toLeft, toRight); break;
        case 3: filterPass<Wave, 3> (g, ladders, others, chokeFactor, width, gain, count, toLeft, toRight); break;
        default: filterPass<Wave, -1> (g, ladders, others, chokeFactor, width, gain, count, toLeft, toRight); break;
    }
}

/** One sub-block of up to eight voices, side by side, added into the chunk buffers at start. */
ORVANE_SYNTH_LOOP void renderGroup (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c, const ChunkConstants& k,
                                    int start, int count)
{
    const auto& r = *c.record;
    GroupLanes g;
    for (auto* d : { &g.phase1, &g.dt1, &g.phase2, &g.dt2, &g.phaseSub, &g.dtSub, &g.phaseOctave, &g.dtOctave, &g.ratio, &g.lfoPhase, &g.time })
        d->fill (0.0);

    g.inverse1 = g.inverse2 = g.inverseRatio = g.velocity = g.targetVelocity = g.octaveLevel = g.chokeGain = g.panLeft =
        g.panRight = Floats {};
    g.choking = Ints {};

    float drifts[lanes] {};
    NoteRamp ramps[lanes];

    float envelopes[lanes];
    filterEnvelopeMeans<subBlock> (voices, numVoices, count, envelopes);

    setUpFilters (voices, numVoices, c, k, envelopes, drifts);

    noteRampsOver (voices, numVoices, c, k.shape, drifts, count, ramps);

    for (int n = 0; n < numVoices; ++n)
        setUpLane (*voices[n], c, k, ramps[n], count, g, n);

    // The amplitude envelopes side by side; idle lanes get zeros, so they multiply silence by zero.
    SynthEnvelope* amplitudes[lanes];

    for (int n = 0; n < numVoices; ++n)
        amplitudes[n] = &voices[n]->ampEnvelope;

    SynthEnvelope::fillLanes (amplitudes, numVoices, count, g.envelope);

    // The velocity is smoothed sample by sample; the octave sine reads it at every sample.
    auto velocity = g.velocity;

    for (int i = 0; i < count; ++i)
    {
        velocity += (g.targetVelocity - velocity) * 0.01f;
        g.velocities[i] = velocity;
    }

    g.velocity = velocity;

    OtherOscillators others;
    others.osc2Width = r.osc2PulseWidth;
    others.osc2Gain = r.osc2Mix * k.osc2Boost;
    others.sub = r.subSineMix > 0.0001f;
    others.subGain = r.subSineMix;
    // Once every lane's octave has died away the pass would only add zeros.
    const auto octaveSounding = g.octaveLevel > (Floats {} + 0.0001f);
    const decltype (octaveSounding) silent {};
    others.octave = r.attackOctaveMix > 0.0001f && std::memcmp (&octaveSounding, &silent, sizeof (silent)) != 0;
    others.octaveMix = r.attackOctaveMix;
    others.octaveDecay = c.attackOctaveDecay;
    const auto wave2 = r.osc2Mix > 0.0001f ? r.osc2Wave : -1;

    // The ladders, then the amplitude stage, sample by sample in the lanes.
    SynthLadder* filters[lanes];

    for (int n = 0; n < numVoices; ++n)
        filters[n] = &voices[n]->ladder;

    SynthLadder::EightLanes ladders;
    ladders.load (filters, numVoices, count);

    Floats toLeft[subBlock], toRight[subBlock];

    const auto choke = k.chokeFactor;
    const auto width = r.osc1PulseWidth, gain = r.osc1Mix;

    switch (r.osc1Wave)
    {
        case 0: filterPassWith<0> (wave2, g, ladders, others, choke, width, gain, count, toLeft, toRight); break;
        case 1: filterPassWith<1> (wave2, g, ladders, others, choke, width, gain, count, toLeft, toRight); break;
        case 2: filterPassWith<2> (wave2, g, ladders, others, choke, width, gain, count, toLeft, toRight); break;
        case 3: filterPassWith<3> (wave2, g, ladders, others, choke, width, gain, count, toLeft, toRight); break;
        default: filterPassWith<-1> (wave2, g, ladders, others, choke, width, gain, count, toLeft, toRight); break;
    }

    // Each sample's voices summed into the chunk, eight samples at a time where the run allows.
    auto* left = c.left + start;
    auto* right = c.right + start;
    int i = 0;

    for (; i + lanes <= count; i += lanes)
    {
        synthlanes::addSumsOfEight (toLeft + i, left + i);
        synthlanes::addSumsOfEight (toRight + i, right + i);
    }

    for (; i < count; ++i)
    {
        left[i] += synthlanes::sumOf (toLeft[i]);
        right[i] += synthlanes::sumOf (toRight[i]);
    }

    ladders.store (filters, numVoices);

    auto lfoPhase = g.lfoPhase;
    auto time = g.time;
    Doubles lfoIncrement, timeStep;
    lfoIncrement.fill (c.lfoIncrement);
    timeStep.fill (k.inverseRate);

    for (int i = 0; i < count; ++i)
    {
        advance (lfoPhase, lfoIncrement);
        time += timeStep;
    }

    g.lfoPhase = lfoPhase;
    g.time = time;

    for (int n = 0; n < numVoices; ++n)
        storeLane (*voices[n], g, n);
}

constexpr int maxVoices = 12;

ORVANE_SYNTH_LOOP void renderVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    ChunkConstants unkept;
    const auto& k = chunkConstantsFor (analogModel, c, chunkConstants, unkept);

    for (int n = 0; n < numVoices; ++n)
    {
        voices[n]->ladder.setResonance (k.resonance);
        voices[n]->ladder.setDrive (k.drive);
    }

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);

        for (int first = 0; first < numVoices; first += lanes)
            renderGroup (voices + first, juce::jmin (lanes, numVoices - first), c, k, start, count);
    }

    for (int n = 0; n < numVoices; ++n)
    {
        auto& v = *voices[n];

        if (! v.ampEnvelope.isActive() || (v.choke && v.chokeGain < 0.0001f))
        {
            v.active = v.choke = false;
            v.note = -1;
        }
    }
}
} // namespace

void renderAnalogVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    runVoiceLoop<renderVoices> (voices, juce::jmin (numVoices, maxVoices), c);
}
} // namespace hxv
