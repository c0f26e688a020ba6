#include "instruments/SynthVoiceLoopBuilds.h"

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
    const auto keyed = std::exp2 ((float) (v.pitch - 60.0) / 12.0f * r.filterKeyTrack) * k.macroScale * k.boost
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

/** Adds gain times one oscillator's wave over count samples into out, its step following the ramp. */
template <int Wave>
ORVANE_SYNTH_LOOP void addWave (float* out, double& phaseState, double dt, double ratio, float width, float gain, int count) noexcept
{
    auto phase = phaseState;

    for (int i = 0; i < count; ++i)
    {
        out[i] += synthdsp::waveSample<Wave> (phase, dt, width) * gain;
        phase = synthdsp::advancePhase (phase, dt);
        dt *= ratio;
    }

    phaseState = phase;
}

ORVANE_SYNTH_LOOP void addOscillator (int wave, float* out, double& phase, double dt, double ratio, float width, float gain, int count) noexcept
{
    switch (wave)
    {
        case 0: addWave<0> (out, phase, dt, ratio, width, gain, count); break;
        case 1: addWave<1> (out, phase, dt, ratio, width, gain, count); break;
        case 2: addWave<2> (out, phase, dt, ratio, width, gain, count); break;
        case 3: addWave<3> (out, phase, dt, ratio, width, gain, count); break;
        default: break;
    }
}

/** One sub-block of a voice's oscillators into raw (before the ladder). Each oscillator runs in its
    own pass over the sub-block, with its wave fixed and its state in locals. */
ORVANE_SYNTH_LOOP void renderOscillators (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, int count, float* raw)
{
    const auto& r = *c.record;
    const auto drift = 0.38f * synthdsp::sin2Pi (v.drift2) + 0.62f * synthdsp::sin2Pi (v.drift1);

    auto envelopeSum = 0.0f;

    for (int i = 0; i < count; ++i)
        envelopeSum += v.filterEnvelope.getNextSample();

    v.ladderCutoff = cutoffFor (v, c, k.cutoff, envelopeSum / (float) count, drift);
    v.ladder.setCutoffFrequencyHz (v.ladderCutoff);

    auto shape = k.shape;
    shape.driftSemitones = r.analogDriftCents * drift * 0.01f;
    const auto ramp = noteRampOver (v, c, shape, count);

    // Every oscillator follows the note's ramp; the limits are applied where the ramp starts.
    const auto dt1 = phaseStep (ramp.hz * k.ratio1, k.inverseRate);
    const auto dt2 = phaseStep (ramp.hz * k.ratio2, k.inverseRate);
    const auto dtSub = phaseStep (ramp.hz * 0.5, k.inverseRate);
    const auto dtOctave = phaseStep (ramp.hz * 2.0, k.inverseRate);

    // The velocity is smoothed sample by sample; the octave sine reads it at every sample.
    float velocities[subBlock];
    auto velocity = v.velocity;
    const auto targetVelocity = v.targetVelocity;

    for (int i = 0; i < count; ++i)
    {
        velocity += (targetVelocity - velocity) * 0.01f;
        velocities[i] = velocity;
    }

    v.velocity = velocity;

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

    float s[subBlock];
    std::fill (s, s + count, 0.0f);
    addOscillator (r.osc1Wave, s, v.phase1, dt1, ramp.ratio, r.osc1PulseWidth, r.osc1Mix, count);

    if (r.osc2Mix > 0.0001f)
        addOscillator (r.osc2Wave, s, v.phase2, dt2, ramp.ratio, r.osc2PulseWidth, r.osc2Mix * k.osc2Boost, count);

    if (r.subSineMix > 0.0001f)
        addWave<0> (s, v.phaseSub, dtSub, ramp.ratio, 0.0f, r.subSineMix, count);

    if (r.attackOctaveMix > 0.0001f && v.attackOctaveLevel > 0.0001f)
    {
        auto level = v.attackOctaveLevel;
        auto phase = v.phaseOctave;
        auto dt = dtOctave;
        const auto decay = c.attackOctaveDecay;
        const auto mix = r.attackOctaveMix;

        for (int i = 0; i < count; ++i)
        {
            if (level > 0.0001f)
            {
                s[i] += mix * level * velocities[i] * synthdsp::sin2Pi (phase);
                phase = synthdsp::advancePhase (phase, dt);
                level *= decay;
            }

            dt *= ramp.ratio;
        }

        v.attackOctaveLevel = level;
        v.phaseOctave = phase;
    }

    for (int i = 0; i < count; ++i)
        raw[i] = s[i] * 0.55f;

    auto lfoPhase = v.lfoPhase;
    auto time = v.time;

    for (int i = 0; i < count; ++i)
    {
        lfoPhase = synthdsp::advancePhase (lfoPhase, c.lfoIncrement);
        time += k.inverseRate;
    }

    v.lfoPhase = lfoPhase;
    v.time = time;
    v.drift1 = synthdsp::wrapPhase (v.drift1 + count * c.drift1Increment);
    v.drift2 = synthdsp::wrapPhase (v.drift2 + count * c.drift2Increment);
}

/** The amplitude stage of one sub-block of a voice's filtered samples, into the chunk buffers. */
ORVANE_SYNTH_LOOP void renderAmplitude (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, int start, int count,
                      const float* filtered)
{
    // The envelope runs alone first: with the chunk stores in the same loop, its state would go
    // through memory at every sample.
    float envelope[subBlock];

    for (int i = 0; i < count; ++i)
        envelope[i] = v.ampEnvelope.getNextSample();

    float out[subBlock];
    const auto level = 0.75f * v.velocity + 0.25f;

    if (v.choke)
    {
        auto choke = v.chokeGain;

        for (int i = 0; i < count; ++i)
        {
            choke *= k.chokeFactor;
            out[i] = envelope[i] * filtered[i] * level * choke;
        }

        v.chokeGain = choke;
    }
    else
    {
        const auto choke = v.chokeGain;

        for (int i = 0; i < count; ++i)
            out[i] = envelope[i] * filtered[i] * level * choke;
    }

    const auto panLeft = v.panLeft, panRight = v.panRight;
    auto* left = c.left + start;
    auto* right = c.right + start;

    for (int i = 0; i < count; ++i)
    {
        left[i] += out[i] * panLeft;
        right[i] += out[i] * panRight;
    }
}

constexpr int maxVoices = 12;

ORVANE_SYNTH_LOOP void renderVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    const auto k = chunkConstants (c);

    for (int n = 0; n < numVoices; ++n)
    {
        voices[n]->ladder.setResonance (k.resonance);
        voices[n]->ladder.setDrive (k.drive);
    }

    float raw[maxVoices][subBlock];

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);

        for (int n = 0; n < numVoices; ++n)
            renderOscillators (*voices[n], c, k, count, raw[n]);

        // The voices' ladders run side by side, four in the lanes of each vector.
        SynthLadder* ladders[maxVoices];
        float* io[maxVoices];

        for (int n = 0; n < numVoices; ++n)
        {
            ladders[n] = &voices[n]->ladder;
            io[n] = raw[n];
        }

        SynthLadder::processSideBySide (ladders, numVoices, io, count);

        for (int n = 0; n < numVoices; ++n)
            renderAmplitude (*voices[n], c, k, start, count, raw[n]);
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
