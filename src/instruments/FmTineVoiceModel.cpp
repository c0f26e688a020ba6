#include "instruments/BuiltInSynthVoice.h"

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
} // namespace

void renderFmTineVoice (SynthVoice& v, const SynthChunkContext& c)
{
    const auto& r = *c.record;
    const auto sr = c.sampleRate;
    const auto inverseRate = 1.0 / sr;
    const auto bright = (c.brightness - 64.0f) / 63.0f;
    const auto d0 = c.delta (0);

    const auto g = std::exp2 (1.5f * bright + 2.8f * d0);
    const auto tremoloDepth = juce::jlimit (0.0f, 0.75f, (1.45f * c.macros[6] + 0.35f) * r.fmTremDepth);
    const auto feedback = juce::jlimit (0.0f, 0.85f, 0.35f * c.delta (1) + r.fmFeedback);
    const auto mod1Decay = synthdsp::decayFactor (juce::jmax (r.fmMod1DecaySec, 0.005f), sr);
    const auto mod2Decay = synthdsp::decayFactor (juce::jmax (r.fmMod2DecaySec, 0.004f), sr);
    const auto thumpDecay = synthdsp::decayFactor (0.016, sr);
    const auto chokeFactor = c.chokeFactor();

    auto& tone = v.filters[0];
    tone.set (sr, juce::jlimit (380.0, 0.43 * sr, (double) (std::exp2 (2.0f * bright + 3.4f * d0) * r.filterCutoffHz)),
              0.72);

    const auto drift = 0.38f * synthdsp::sin2Pi (v.drift2) + 0.62f * synthdsp::sin2Pi (v.drift1);
    const auto velocityPower = std::pow (v.velocity, 1.45f);
    const auto velocitySquare = v.velocity * v.velocity;
    const auto index1Base = velocitySquare * r.fmMod1VelIndex + r.fmMod1Index;
    const auto index2Base = velocitySquare * r.fmMod2VelIndex + r.fmMod2Index;
    const auto bellScale = r.fmTineMix * velocitySquare * juce::jlimit (0.15f, 2.2f, g);
    const auto carrier2Level = r.fmCarrier2Level;

    // The tremolo phase is the engine's, shared by every voice and advanced per chunk.
    auto panLeft = v.panLeft, panRight = v.panRight;

    if (tremoloDepth > 0.001f && r.fmTremRateHz > 0.01f)
    {
        const auto p = synthdsp::sin2Pi (c.tremoloPhase);

        if (r.fmStereoTremolo != 0)
        {
            panLeft *= 1.0f + tremoloDepth * p;
            panRight *= 1.0f - tremoloDepth * p;
        }
        else
        {
            const auto gain = 1.0f - (1.0f - p) * 0.5f * tremoloDepth;
            panLeft *= gain;
            panRight *= gain;
        }
    }

    NoteShape shape;
    shape.wheelDepth = (0.5f * c.pressure + c.modulation) * r.wheelVibratoDepth;
    shape.vibratoDepth = r.lfoDepth;
    shape.vibratoDelaySec = r.vibratoDelaySec;
    shape.vibratoFadeSec = r.vibratoFadeSec;
    shape.driftSemitones = r.analogDriftCents * drift * 0.01f;

    constexpr auto inverseTwoPi = (float) (1.0 / synthdsp::twoPi);
    const auto inverseLimit1 = 1.0 / (0.44 * sr), inverseLimit2 = 1.0 / (0.45 * sr), bellLimit = 0.42 * sr;
    const auto gain = velocityPower * 0.58f;

    for (int start = 0; start < c.numSamples; start += subBlock)
    {
        const auto count = juce::jmin (subBlock, c.numSamples - start);
        const auto ramp = noteRampOver (v, c, shape, count);
        auto f = ramp.hz;

        // Passes over the sub-block: the running state with modulator 1's feedback (the one link
        // from sample to sample), the tone-bar operators, bells and thump, the bark drive, then the sum
        // through the tone filter and the envelope. Split this way the processor overlaps the samples
        // of each pass instead of waiting on one long chain per sample.
        float carrier1[subBlock], rest[subBlock], bark[subBlock], index2[subBlock], mod2Env[subBlock];
        double hz[subBlock], carrier2Phase[subBlock], mod2Phase[subBlock];

        for (int i = 0; i < count; ++i)
        {
            v.velocity += (v.targetVelocity - v.velocity) * 0.01f;
            v.pitch += (v.targetPitch - v.pitch) * c.glideFactor;
            bark[i] = v.velocity * r.fmBarkMix;

            const auto carrierStep = juce::jmin (0.44, f * inverseRate);
            const auto mod1Step = juce::jmin (0.44, carrierStep * r.fmMod1Ratio);
            const auto mod1Hz = r.fmMod1Ratio * f;

            const auto out1 = synthdsp::sin2Pi (v.mod1Phase + (v.mod1Last + v.mod1BeforeLast) * 0.5f * feedback * inverseTwoPi);
            v.mod1BeforeLast = v.mod1Last;
            v.mod1Last = out1;

            const auto index1 = index1Base * v.mod1Env * g * fadeNearNyquist (mod1Hz, f, inverseLimit1);
            carrier1[i] = synthdsp::sin2Pi (v.phase1 + out1 * index1 * inverseTwoPi);

            const auto ratio2 = (r.fmMod2Ratio > 7.0f && f > 780.0) ? 4.47f : r.fmMod2Ratio;
            const auto mod2Hz = ratio2 * f;
            index2[i] = index2Base * v.mod2Env * g * fadeNearNyquist (mod2Hz, f, inverseLimit2);
            hz[i] = f;
            carrier2Phase[i] = v.carrier2Phase;
            mod2Phase[i] = v.mod2Phase;
            mod2Env[i] = v.mod2Env;

            v.phase1 = synthdsp::advancePhase (v.phase1, carrierStep);
            v.carrier2Phase = synthdsp::advancePhase (v.carrier2Phase, carrierStep);
            v.mod1Phase = synthdsp::advancePhase (v.mod1Phase, mod1Step);
            v.mod2Phase = synthdsp::advancePhase (v.mod2Phase, juce::jmin (0.44, carrierStep * ratio2));
            v.mod1Env *= mod1Decay;
            v.mod2Env *= mod2Decay;
            v.lfoPhase = synthdsp::advancePhase (v.lfoPhase, c.lfoIncrement);
            v.time += inverseRate;
            f *= ramp.ratio;
        }

        for (int i = 0; i < count; ++i)
        {
            const auto x2 = synthdsp::sin2Pi (carrier2Phase[i] + synthdsp::sin2Pi (mod2Phase[i]) * index2[i] * inverseTwoPi);
            rest[i] = x2 * carrier2Level * (0.65f * mod2Env[i] + 0.35f);
        }

        if (r.fmTineMix > 0.001f)
            for (int i = 0; i < count; ++i)
            {
                if (mod2Env[i] <= 0.0001f)
                    continue;

                auto bells = 0.0f;

                if (4.47 * hz[i] < bellLimit)
                {
                    bells += 0.55f * synthdsp::sin2Pi (v.bell1Phase);
                    v.bell1Phase = synthdsp::advancePhase (v.bell1Phase, 4.47 * hz[i] * inverseRate);
                }

                if (8.47 * hz[i] < bellLimit)
                {
                    bells += 0.45f * synthdsp::sin2Pi (v.bell2Phase);
                    v.bell2Phase = synthdsp::advancePhase (v.bell2Phase, 8.47 * hz[i] * inverseRate);
                }

                rest[i] += bells * mod2Env[i] * bellScale;
            }

        if (v.thumpLevel > 0.0001f)
            for (int i = 0; i < count && v.thumpLevel > 0.0001f; ++i)
            {
                rest[i] += (0.7f * synthdsp::sin2Pi (v.thumpPhase) + 0.3f * c.noise->next()) * v.thumpLevel;
                v.thumpPhase = synthdsp::advancePhase (v.thumpPhase, 115.0 * inverseRate);
                v.thumpLevel *= thumpDecay;
            }

        if (r.fmBarkMix > 0.001f)
            for (int i = 0; i < count; ++i)
            {
                const auto x1 = carrier1[i];
                carrier1[i] = synthdsp::tanhOf (bark[i] * x1 * x1 + x1) - 0.25f * bark[i];
            }

        for (int i = 0; i < count; ++i)
        {
            const auto s = carrier1[i] + rest[i];
            tone.tick (s);
            const auto filtered = toneFilterOutput (tone, s, c.ladderMode);
            const auto a = v.ampEnvelope.getNextSample();

            if (v.choke)
                v.chokeGain *= chokeFactor;

            const auto out = a * filtered * gain * v.chokeGain;
            c.left[start + i] += out * panLeft;
            c.right[start + i] += out * panRight;
        }
    }

    v.drift1 = synthdsp::wrapPhase (v.drift1 + c.numSamples * c.drift1Increment);
    v.drift2 = synthdsp::wrapPhase (v.drift2 + c.numSamples * c.drift2Increment);

    if ((! v.ampEnvelope.isActive() && v.thumpLevel < 0.0001f) || (v.choke && v.chokeGain < 0.0001f))
    {
        v.active = v.choke = false;
        v.note = -1;
        v.thumpLevel = 0.0f;
    }
}
} // namespace hxv
