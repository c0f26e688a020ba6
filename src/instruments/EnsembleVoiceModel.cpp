#include "instruments/BuiltInSynthVoice.h"

// Model 4: two detuned oscillators and a breath-noise source into three formant band-passes and a
// low-passed body path; the filter envelope moves the formants.
namespace hxv
{
namespace
{
constexpr int subBlock = 16;

double phaseStep (double hz, double inverseRate) noexcept { return synthdsp::phaseStep (hz, inverseRate, 0.46); }
} // namespace

void renderEnsembleVoice (SynthVoice& v, const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto inverseRate = 1.0 / sr;
    const auto d0 = c.delta (0);
    const auto bright = (c.brightness - 64.0f) / 63.0f;

    auto envelopeSum = 0.0f;

    for (int i = 0; i < c.numSamples; ++i)
        envelopeSum += v.filterEnvelope.getNextSample();

    const auto envelope = envelopeSum / (float) c.numSamples;
    const auto shift = std::exp2 ((envelope - 0.5f) * r.formantEnvShift + 0.65f * bright + 1.15f * d0 + 0.25f * c.pressure);
    const auto qScale = std::exp2 (1.2f * c.delta (1));
    const auto q = [qScale] (float base) { return (double) juce::jlimit (2.0f, 14.0f, qScale * base); };

    auto& f1 = v.filters[0];
    auto& f2 = v.filters[1];
    auto& f3 = v.filters[2];
    auto& body = v.filters[3];
    auto& breath = v.filters[4];
    f1.set (sr, juce::jlimit (160.0f, 1600.0f, shift * r.formantF1Hz), q (r.formantQ));
    f2.set (sr, juce::jlimit (520.0f, 3200.0f, shift * r.formantF2Hz), q (r.formantQ2));
    f3.set (sr, juce::jlimit (1500.0f, 5200.0f, shift * r.formantF3Hz), q (r.formantQ3));
    body.set (sr, juce::jlimit (120.0f, 600.0f, 220.0f * std::exp2 (d0)), 0.707);
    breath.set (sr, std::exp2 (0.6f * d0) * r.breathFilterHz, 1.8);

    const auto w1 = std::exp2 (-0.45f * d0) * r.formantGain1;
    const auto w2 = std::exp2 (0.35f * d0) * r.formantGain2;
    const auto w3 = std::exp2 (1.15f * d0) * r.formantGain3;

    const auto drift = 0.38f * synthdsp::sin2Pi (v.drift2) + 0.62f * synthdsp::sin2Pi (v.drift1);
    const auto velocityFactor = 0.75f * v.velocity + 0.25f;
    const auto chokeFactor = c.chokeFactor();
    const auto breathLevel = (1.65f * c.macros[6] + 0.25f) * r.formantBreathMix;
    const auto hasBurst = r.formantBreathMix >= 0.12f;
    auto burst = (float) std::exp (-v.time / 0.08); // the breath burst after note-on
    const auto burstDecay = synthdsp::decayFactor (0.08, sr);
    const auto ratio1 = std::exp2 (r.osc1DetuneCents * 0.01 / 12.0);
    const auto ratio2 = std::exp2 ((r.osc2DetuneCents * 0.01 + r.osc2SemitoneOffset) / 12.0);

    NoteShape shape;
    shape.wheelDepth = (0.6f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    shape.vibratoDepth = r.lfoDepth * (c.macros[6] + 0.5f);
    shape.vibratoDelaySec = r.vibratoDelaySec;
    shape.vibratoFadeSec = r.vibratoFadeSec;
    shape.driftSemitones = r.analogDriftCents * drift * 0.01f;

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);
        const auto ramp = noteRampOver (v, c, shape, count);
        auto hz = ramp.hz;

        for (int i = 0; i < count; ++i)
        {
            v.velocity += (v.targetVelocity - v.velocity) * 0.01f;
            v.pitch += (v.targetPitch - v.pitch) * c.glideFactor;

            const auto dt1 = phaseStep (hz * ratio1, inverseRate);
            const auto dt2 = phaseStep (hz * ratio2, inverseRate);
            const auto osc1 = synthdsp::oscillatorWave (r.osc1Wave, v.phase1, dt1, r.osc1PulseWidth);
            const auto osc2 = synthdsp::oscillatorWave (r.osc2Wave, v.phase2, dt2, r.osc2PulseWidth);
            v.phase1 = synthdsp::advancePhase (v.phase1, dt1);
            v.phase2 = synthdsp::advancePhase (v.phase2, dt2);

            const auto noise = c.noise->next();
            breath.tick (noise);
            const auto j = hasBurst ? 1.2f * burst + 1.0f : 1.0f;
            const auto x = breath.unityBand() * breathLevel * j + (osc2 * r.osc2Mix + osc1 * r.osc1Mix) * 0.55f;
            burst *= burstDecay;

            f1.tick (x);
            f2.tick (x);
            f3.tick (x);
            body.tick (x);
            const auto p1 = f1.unityBand() * w1;
            const auto p2 = f2.unityBand() * w2;
            const auto p3 = f3.unityBand() * w3;
            const auto lowBody = body.low * r.formantBodyMix;

            const auto a = v.ampEnvelope.getNextSample();

            if (v.choke)
                v.chokeGain *= chokeFactor;

            const auto g = a * velocityFactor * v.chokeGain * 0.65f;
            c.left[start + i] += (1.12f * p2 + lowBody + p1 + 0.88f * p3) * g * v.panLeft;
            c.right[start + i] += (0.88f * p2 + lowBody + p1 + 1.12f * p3) * g * v.panRight;

            hz *= ramp.ratio;
            v.lfoPhase = synthdsp::advancePhase (v.lfoPhase, c.lfoIncrement);
            v.time += inverseRate;
        }
    }

    v.drift1 = synthdsp::wrapPhase (v.drift1 + c.numSamples * c.drift1Increment);
    v.drift2 = synthdsp::wrapPhase (v.drift2 + c.numSamples * c.drift2Increment);

    if (! v.ampEnvelope.isActive() || (v.choke && v.chokeGain < 0.0001f))
    {
        v.active = v.choke = false;
        v.note = -1;
    }
}
} // namespace hxv
