#include "instruments/BuiltInSynthVoice.h"

// Model 0: two band-limited oscillators, sub and attack-octave sines, drift, delayed vibrato and a
// pitch drop into a ladder filter with its own envelope.
namespace hxv
{
namespace
{
constexpr int subBlock = 16;

float cutoffFor (const SynthVoice& v, const SynthChunkContext& c, float envelope, float drift)
{
    const auto& r = *c.record;
    const auto d0 = c.delta (0), d2 = c.delta (2);
    const auto boost = d2 > 0.0f ? 1.0f + (r.subSineMix > 0.1f ? 3.2f : 1.45f) * d2 : 1.0f;
    const auto envelopePart = std::exp2 (1.5f * d0) * (r.velToFilter * v.velocity + 1.0f - r.velToFilter) * envelope
                              * r.filterEnvDepthHz;
    const auto keyed = std::exp2 ((float) (v.pitch - 60.0) / 12.0f * r.filterKeyTrack) * std::exp2 (4.5f * d0) * boost
                       * std::exp2 ((c.brightness - 64.0f) / 63.0f * 3.0f) * r.filterCutoffHz
                       * (1.0f + 0.14f * c.modulation + 0.25f * c.pressure);
    const auto cutoff = envelopePart + keyed + drift * r.driftCutoffHz;
    const auto floorHz = c.overridden (filterCutoffParam) ? 20.0f : 55.0f;
    const auto ceilingHz = (float) juce::jmin (0.42 * c.sampleRate, 18000.0);
    return std::isfinite (cutoff) ? juce::jlimit (floorHz, ceilingHz, cutoff) : ceilingHz;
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
    return cutoffFor (voice, context, context.record->filterAttackSec <= 0.005f ? 1.0f : 0.0f, 0.0f);
}

namespace
{
/** What stays fixed over one chunk for every Analog voice. */
struct ChunkConstants
{
    float resonance, drive, vibratoScale, osc2Boost, dropFactor, chokeFactor, wheelDepth;
    double ratio1, ratio2, inverseRate;
};

ChunkConstants chunkConstants (const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto d0 = c.delta (0);
    const auto resonanceLimit = c.overridden (filterResonanceParam) ? 0.95f : 0.88f;

    ChunkConstants k;
    k.resonance = juce::jlimit (0.0f, resonanceLimit, 0.65f * c.delta (1) + r.filterResonance);
    k.drive = ladderDrive (c);
    k.vibratoScale = std::exp2 (1.4f * c.delta (6));
    k.osc2Boost = (r.osc1Wave == 0 && d0 > 0.0f) ? 1.0f + 1.4f * d0 : 1.0f;
    k.dropFactor = r.pitchDropDecaySec > 0.0005f ? synthdsp::decayFactor (r.pitchDropDecaySec, c.sampleRate) : 0.0f;
    k.chokeFactor = c.chokeFactor();
    k.wheelDepth = (0.5f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    k.ratio1 = std::exp2 (r.osc1DetuneCents * 0.01 / 12.0);
    k.ratio2 = std::exp2 ((r.osc2DetuneCents * 0.01 + r.osc2SemitoneOffset) / 12.0);
    k.inverseRate = 1.0 / c.sampleRate;
    return k;
}

/** One sub-block of a voice's oscillators into raw (before the ladder). */
void renderOscillators (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, int count, float* raw)
{
    const auto& r = *c.record;
    const auto drift = 0.38f * synthdsp::sin2Pi (v.drift2) + 0.62f * synthdsp::sin2Pi (v.drift1);

    auto envelopeSum = 0.0f;

    for (int i = 0; i < count; ++i)
        envelopeSum += v.filterEnvelope.getNextSample();

    v.ladderCutoff = cutoffFor (v, c, envelopeSum / (float) count, drift);
    v.ladder.setCutoffFrequencyHz (v.ladderCutoff);

    NoteShape shape;
    shape.wheelDepth = k.wheelDepth;
    shape.vibratoDepth = r.lfoDepth * k.vibratoScale;
    shape.vibratoDelaySec = r.vibratoDelaySec;
    shape.vibratoFadeSec = r.vibratoFadeSec;
    shape.driftSemitones = r.analogDriftCents * drift * 0.01f;
    shape.dropSemitones = r.pitchDropSemitones;
    shape.dropFactor = k.dropFactor;
    const auto ramp = noteRampOver (v, c, shape, count);

    // Every oscillator follows the note's ramp; the limits are applied where the ramp starts.
    auto dt1 = phaseStep (ramp.hz * k.ratio1, k.inverseRate);
    auto dt2 = phaseStep (ramp.hz * k.ratio2, k.inverseRate);
    auto dtSub = phaseStep (ramp.hz * 0.5, k.inverseRate);
    auto dtOctave = phaseStep (ramp.hz * 2.0, k.inverseRate);
    const auto hasOsc2 = r.osc2Mix > 0.0001f, hasSub = r.subSineMix > 0.0001f, hasOctave = r.attackOctaveMix > 0.0001f;

    for (int i = 0; i < count; ++i)
    {
        v.velocity += (v.targetVelocity - v.velocity) * 0.01f;
        v.pitch += (v.targetPitch - v.pitch) * c.glideFactor;
        v.pitchDropLevel *= k.dropFactor;

        auto s = synthdsp::oscillatorWave (r.osc1Wave, v.phase1, dt1, r.osc1PulseWidth) * r.osc1Mix;
        v.phase1 = synthdsp::advancePhase (v.phase1, dt1);

        if (hasOsc2)
        {
            s += r.osc2Mix * k.osc2Boost * synthdsp::oscillatorWave (r.osc2Wave, v.phase2, dt2, r.osc2PulseWidth);
            v.phase2 = synthdsp::advancePhase (v.phase2, dt2);
        }

        if (hasSub)
        {
            s += synthdsp::sin2Pi (v.phaseSub) * r.subSineMix;
            v.phaseSub = synthdsp::advancePhase (v.phaseSub, dtSub);
        }

        if (hasOctave && v.attackOctaveLevel > 0.0001f)
        {
            s += r.attackOctaveMix * v.attackOctaveLevel * v.velocity * synthdsp::sin2Pi (v.phaseOctave);
            v.phaseOctave = synthdsp::advancePhase (v.phaseOctave, dtOctave);
            v.attackOctaveLevel *= c.attackOctaveDecay;
        }

        raw[i] = s * 0.55f;
        dt1 *= ramp.ratio;
        dt2 *= ramp.ratio;
        dtSub *= ramp.ratio;
        dtOctave *= ramp.ratio;
        v.lfoPhase = synthdsp::advancePhase (v.lfoPhase, c.lfoIncrement);
        v.time += k.inverseRate;
    }

    v.drift1 = synthdsp::wrapPhase (v.drift1 + count * c.drift1Increment);
    v.drift2 = synthdsp::wrapPhase (v.drift2 + count * c.drift2Increment);
}

/** The amplitude stage of one sub-block of a voice's filtered samples, into the chunk buffers. */
void renderAmplitude (SynthVoice& v, const SynthChunkContext& c, const ChunkConstants& k, int start, int count,
                      const float* filtered)
{
    for (int i = 0; i < count; ++i)
    {
        const auto a = v.ampEnvelope.getNextSample();

        if (v.choke)
            v.chokeGain *= k.chokeFactor;

        const auto out = a * filtered[i] * (0.75f * v.velocity + 0.25f) * v.chokeGain;
        c.left[start + i] += out * v.panLeft;
        c.right[start + i] += out * v.panRight;
    }
}
} // namespace

void renderAnalogVoices (SynthVoice* const* voices, int numVoices, const SynthChunkContext& c)
{
    constexpr int maxVoices = 12;
    numVoices = juce::jmin (numVoices, maxVoices);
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

        // The voices' ladders step side by side: each one's sample-to-sample chain is long, and
        // independent chains overlap in the processor.
        for (int i = 0; i < count; ++i)
            for (int n = 0; n < numVoices; ++n)
                raw[n][i] = voices[n]->ladder.tick (raw[n][i]);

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
} // namespace hxv
