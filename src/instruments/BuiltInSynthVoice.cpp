/*
 * Gives the voice models their shared groundwork: the AVX2 switch, resetting a voice, scaling its
 * envelopes by macros and following its pitch through a chunk. takePowers works out the glide and
 * drop powers for one sub-block length. For a sub-block, noteRampOver then reads the voice without
 * changing it, and advanceVoiceClock moves glide, LFO phase and time on by the same count. Without
 * that second call the next ramp would repeat the same stretch of pitch. The pitch drop level is
 * not part of the clock, so the caller has to lower it.
 */
#include "instruments/BuiltInSynthVoice.h"

#include <atomic>

namespace hxv
{
namespace
{
bool processorHasAvx2() noexcept
{
   #if ORVANE_SYNTH_AVX2
    __builtin_cpu_init(); // this may run before the constructors that would otherwise do it
    return __builtin_cpu_supports ("avx2") != 0;
   #else
    return false;
   #endif
}

// Asked once during static initialisation, so later queries cost a plain read and an atomic load.
const bool avx2Present = processorHasAvx2();
std::atomic<bool> avx2Wanted { true };

float envelopeScale (const float* macros, const BuiltInSynthPresetRecord& r, int k) noexcept
{
    // Four octaves per unit of macro: at the preset's default the factor is 1, and 0.25 above it
    // 2^1 = 2.
    return std::exp2 (4.0f * (macros[k] - r.macroDefaults[(size_t) k]));
}

double noteOfSample (const NoteShape& s, double pitch, double lfoPhase, double time, float dropLevel, float bend)
{
    auto vibrato = 0.0f;

    if (s.vibratoDepth > 0.0f && time > s.vibratoDelaySec)
    {
        // A fade of 1 ms or less counts as finished, which also avoids dividing by zero. With a
        // 0.3 s delay and a 0.5 s fade, time 0.55 gives half the depth.
        const auto ramp = s.vibratoFadeSec <= 0.001f
                              ? 1.0f
                              : juce::jlimit (0.0f, 1.0f, (float) (time - s.vibratoDelaySec) / s.vibratoFadeSec);
        vibrato = s.vibratoDepth * ramp;
    }

    // Without wheel or vibrato the LFO term is zero; the sine is then not worth reading.
    const auto depth = s.wheelDepth + vibrato;
    const auto lfo = depth != 0.0f ? synthdsp::sin2Pi (lfoPhase) * depth : 0.0f;
    return pitch + bend + lfo + s.driftSemitones + dropLevel * s.dropSemitones;
}
} // namespace

bool synthVoiceLoopsUseAvx2() noexcept
{
    return avx2Present && avx2Wanted.load (std::memory_order_relaxed);
}

void setSynthVoiceLoopsUseAvx2 (bool on) noexcept
{
    avx2Wanted.store (on, std::memory_order_relaxed);
}

void SynthVoice::clear() noexcept
{
    active = pedalHeld = released = choke = false;
    note = -1;
    chokeGain = 1.0f;
    ampEnvelope.reset();
    filterEnvelope.reset();
    ladder.reset();

    for (auto& f : filters)
        f.clear();

    for (auto& b : bodies)
        b.clear();
}

void setVoiceEnvelopes (SynthVoice& voice, const BuiltInSynthPresetRecord& r, const float* macros)
{
    // Macro 3 stretches both attacks and macro 4 both releases; decay and sustain are just
    // clamped. The limits apply after scaling, so an extreme macro cannot push a time outside
    // them.
    const auto attackScale = envelopeScale (macros, r, 3);
    const auto releaseScale = envelopeScale (macros, r, 4);
    const auto parameters = [&] (float attack, float decay, float sustain, float release)
    {
        return juce::ADSR::Parameters { juce::jlimit (0.001f, 2.5f, attackScale * attack), juce::jlimit (0.01f, 4.0f, decay),
                                        juce::jlimit (0.0f, 1.0f, sustain),
                                        juce::jlimit (0.015f, 4.0f, releaseScale * release) };
    };

    voice.ampEnvelope.setParameters (parameters (r.ampAttackSec, r.ampDecaySec, r.ampSustain, r.ampReleaseSec));
    voice.filterEnvelope.setParameters (
        parameters (r.filterAttackSec, r.filterDecaySec, r.filterSustain, r.filterReleaseSec));
}

void NoteShape::takePowers (const SynthChunkContext& c, int count) noexcept
{
    powersCount = count;
    // One power more than glideKeep, because a ramp's first sample already lies one glide step on.
    glidePower = std::pow (1.0 - (double) c.glideFactor, count + 1);
    glideKeep = std::pow (1.0 - (double) c.glideFactor, count);
    dropPower = std::pow (dropFactor, (float) count);
}

bool noteHoldsStill (const SynthVoice& v, const NoteShape& s) noexcept
{
    return s.wheelDepth == 0.0f && s.vibratoDepth <= 0.0f && (v.pitchDropLevel == 0.0f || s.dropSemitones == 0.0f)
           && v.pitch == v.targetPitch;
}

NoteRamp noteRampOver (const SynthVoice& v, const SynthChunkContext& c, const NoteShape& s, int count)
{
    // A note that holds still is one figure throughout; most sub-blocks are like that.
    if (noteHoldsStill (v, s))
    {
        NoteRamp ramp;
        ramp.hz = synthdsp::noteToHz (noteOfSample (s, v.pitch, v.lfoPhase, v.time, v.pitchDropLevel, c.bendSemitones));
        return ramp;
    }

    // The pitch follows its glide by a fixed factor per sample, so its value n samples on is known.
    const auto keep = 1.0 - (double) c.glideFactor;
    const auto offset = v.pitch - v.targetPitch;
    // With an offset of 12 semitones, a glide factor of 0.5 and a count of 2, first lies 6 above
    // the target and next 1.5 above it.
    const auto first = v.targetPitch + offset * keep;
    const auto samePowers = count == s.powersCount;
    const auto next = v.targetPitch + offset * (samePowers ? s.glidePower : std::pow (keep, count + 1));
    const auto firstNote = noteOfSample (s, first, v.lfoPhase, v.time, v.pitchDropLevel, c.bendSemitones);
    const auto nextNote = noteOfSample (s, next, synthdsp::wrapPhase (v.lfoPhase + count * c.lfoIncrement),
                                        v.time + count / c.sampleRate,
                                        v.pitchDropLevel * (samePowers ? s.dropPower : std::pow (s.dropFactor, (float) count)),
                                        c.bendSemitones);

    NoteRamp ramp;
    ramp.hz = synthdsp::noteToHz (firstNote);
    // Equal semitone steps are equal frequency ratios, so the difference is spread over count
    // samples and divided by 12 to give octaves.
    ramp.ratio = nextNote == firstNote ? 1.0 : synthdsp::exp2Of ((nextNote - firstNote) / (12.0 * count));
    return ramp;
}

void advanceVoiceClock (SynthVoice& v, const SynthChunkContext& c, const NoteShape& s, int count) noexcept
{
    // The glide follows a fixed factor per sample, so the pitch count samples on is known.
    const auto keep = count == s.powersCount ? s.glideKeep : std::pow (1.0 - (double) c.glideFactor, count);
    // Uses count steps, not count + 1: the offset of 12 above becomes 3, and the next ramp's own
    // first step brings it to 1.5, where the last one ended.
    v.pitch = v.targetPitch + (v.pitch - v.targetPitch) * keep;
    v.lfoPhase = synthdsp::wrapPhase (v.lfoPhase + count * c.lfoIncrement);
    v.time += count * (1.0 / c.sampleRate);
}
} // namespace hxv
