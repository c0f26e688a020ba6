/*
 * Shapes attacks and sustain by comparing envelopes that follow the same detector at different
 * speeds. Setters, possibly on another thread, leave clamped values in atomics; processBlock reads
 * them once per block and recalculates coefficients only where a value has moved enough. For each
 * sample it updates the envelopes, derives a gain in decibels, smooths it and applies it equally
 * to both channels. prepareToPlay sets the rate, recomputes every coefficient and clears the
 * state.
 */
#include "dsp/TransientShaperProcessor.h"

#include "dsp/OnePole.h"

#include <cmath>

namespace Audio
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    float finiteMagnitude (float value) noexcept
    {
        return std::isfinite (value) ? std::abs (value) : 0.0f;
    }
} // namespace

TransientShaperProcessor::TransientShaperProcessor()
{
    updateCoefficients();
}

// Moves the envelope a fraction of the way to the input, with separate fractions for rising and
// falling: from 0.2 towards 1.0 with a rise of 0.5 gives 0.6. Tiny values become 0 so a long decay
// does not end in slow denormal arithmetic.
void TransientShaperProcessor::follow (float& envelope, float input, Follower c) noexcept
{
    envelope += (input - envelope) * (input > envelope ? c.rise : c.fall);

    if (envelope < 1e-15f)
        envelope = 0.0f;
}

void TransientShaperProcessor::updateCoefficients()
{
    const float sensitivity = sensitivityMs.load (relaxed);

    levelCoefficients = { onePoleCoefficient (0.0002, sampleRate), onePoleCoefficient (0.015, sampleRate) };
    fastCoefficients = { onePoleCoefficient (0.0005, sampleRate), onePoleCoefficient (0.025, sampleRate) };
    // Times are in seconds, so the sensitivity in milliseconds is divided by 1000. It sets only
    // the rise; the fall equals that of the fast envelope, so the two part mainly at onsets.
    slowCoefficients = { onePoleCoefficient (std::max (0.01, (double) sensitivity) / 1000.0, sampleRate),
                         onePoleCoefficient (0.025, sampleRate) };
    sustainCoefficients = { onePoleCoefficient (0.001, sampleRate), onePoleCoefficient (0.25, sampleRate) };
    smoothingCoefficient = onePoleCoefficient (0.0015, sampleRate);

    // processBlock compares the wanted settings with these records, so they must change together
    // with the coefficients.
    appliedSensitivityMs = sensitivity;
    appliedSidechainHz = sidechainHz.load (relaxed);

    for (auto& section : sidechain)
        section.setHighPass (sampleRate, appliedSidechainHz);
}

void TransientShaperProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    updateCoefficients();
    reset();
}

void TransientShaperProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The audio passes untouched and the envelopes stay as they were, to be picked up when
    // processing resumes.
    if (! enabled)
    {
        lastGain.store (0.0f, relaxed);
        return;
    }

    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    const double wantedSidechain = sidechainHz.load (relaxed);

    // The comparison is with the last applied value, so small moves add up until they pass 0.25
    // Hz, and an unchanged setting costs no filter design.
    if (std::abs (wantedSidechain - appliedSidechainHz) > 0.25)
    {
        appliedSidechainHz = wantedSidechain;

        for (auto& section : sidechain)
            section.setHighPass (sampleRate, appliedSidechainHz);
    }

    const float wantedSensitivity = sensitivityMs.load (relaxed);

    if (std::abs (wantedSensitivity - appliedSensitivityMs) > 0.05f)
    {
        appliedSensitivityMs = wantedSensitivity;
        slowCoefficients.rise = onePoleCoefficient (std::max (0.01, (double) wantedSensitivity) / 1000.0, sampleRate);
    }

    const float outputGain = juce::Decibels::decibelsToGain (output.load (relaxed));
    const float attackDb = attack.load (relaxed);
    const float sustainDb = sustain.load (relaxed);
    const float wet = mix.load (relaxed);
    // The setting's minimum of 20 Hz means no side-chain filter; the detector then follows the
    // unfiltered peak.
    const bool sidechainActive = wantedSidechain > 20.5;

    const bool stereo = buffer.getNumChannels() >= 2;
    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : left;
    float largest = 0.0f;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float l = left[i], r = right[i];
        // The detector only sees finite values, so one bad sample cannot leave the envelopes
        // NaN for good; the sample itself passes as it came.
        const float u = std::max (finiteMagnitude (l), finiteMagnitude (r));
        float v = u;

        if (sidechainActive)
        {
            // Both sections run in series, each with its own state for each channel, so the left
            // and right histories do not mix.
            const double hl = sidechain[1].processGuarded (0, sidechain[0].processGuarded (0, l));
            const double hr = sidechain[1].processGuarded (1, sidechain[0].processGuarded (1, r));
            v = (float) std::max (std::abs (hl), std::abs (hr));
        }

        // The order matters: the three envelopes below read the detector value just updated for
        // this sample, while level keeps following the unfiltered signal.
        follow (level, u, levelCoefficients);
        follow (detector, v, levelCoefficients);
        follow (fast, detector, fastCoefficients);
        follow (slow, detector, slowCoefficients);
        follow (sustainEnvelope, detector, sustainCoefficients);

        // Keeps the ratios defined in silence, where they become 1 and both shares 0. With the
        // filter on it also scales with the full signal: at level 0.5 the floor is 0.075, so fast
        // 0.01 over slow 0.001 gives about 1 dB instead of 20, and faint filtered content does not
        // pass for an attack.
        const float floor = sidechainActive ? std::max (0.15f * level, 0.00001f) : 0.00001f;
        // A 12 dB lead of the fast envelope counts as full attack: fast 0.2 over slow 0.1 is 6 dB,
        // a share of about 0.5.
        const float attackShare = juce::jlimit (0.0f, 1.0f, 20.0f * std::log10 ((fast + floor) / (slow + floor)) / 12.0f);
        const float sustainShare = juce::jlimit (0.0f, 1.0f, 20.0f * std::log10 ((sustainEnvelope + floor) / (fast + floor)) / 12.0f);
        // Sustain gets only what attack leaves. With shares 0.5 and 0.4 and settings of 6 and -10
        // dB, the target is 3 - 2 = 1 dB.
        const float target = juce::jlimit (-24.0f, 24.0f, attackShare * attackDb + (1.0f - attackShare) * sustainShare * sustainDb);

        smoothedGain += (target - smoothedGain) * smoothingCoefficient;

        if (std::abs (smoothedGain) < 1e-15f)
            smoothedGain = 0.0f;

        // Mixing dry and shaped signal reduces to one factor, as both are the same sample scaled.
        // At a mix of 0.5, +6 dB becomes about 1.5, or 3.5 dB. The output gain applies to the dry
        // share too.
        const float k = (1.0f - wet + wet * std::pow (10.0f, smoothedGain / 20.0f)) * outputGain;
        left[i] = l * k;

        if (stereo)
            right[i] = r * k;

        // Compares magnitudes but keeps the sign, so -5 dB wins over +3 dB. Mix and output gain
        // are not included.
        if (std::abs (smoothedGain) > std::abs (largest))
            largest = smoothedGain;
    }

    lastGain.store (largest, relaxed);
}

// Clears the signal history only; settings and coefficients remain.
void TransientShaperProcessor::reset()
{
    level = detector = fast = slow = sustainEnvelope = 0.0f;
    smoothedGain = 0.0f;

    for (auto& section : sidechain)
        section.reset();

    lastGain.store (0.0f, relaxed);
}

void TransientShaperProcessor::setAttackDb (float value) { attack.store (juce::jlimit (-18.0f, 18.0f, value), relaxed); }
void TransientShaperProcessor::setSustainDb (float value) { sustain.store (juce::jlimit (-18.0f, 18.0f, value), relaxed); }
void TransientShaperProcessor::setSidechainHighPassHz (float value) { sidechainHz.store (juce::jlimit (20.0f, 500.0f, value), relaxed); }
void TransientShaperProcessor::setSensitivityMs (float value) { sensitivityMs.store (juce::jlimit (1.0f, 30.0f, value), relaxed); }
void TransientShaperProcessor::setMix (float value) { mix.store (juce::jlimit (0.0f, 1.0f, value), relaxed); }
void TransientShaperProcessor::setOutputDb (float value) { output.store (juce::jlimit (-12.0f, 12.0f, value), relaxed); }

bool TransientShaperProcessor::setParameter (const juce::String& key, float value)
{
    // Rejected before the setters because clamping does not remove NaN.
    if (! std::isfinite (value))
        return false;

    if (key == "attack_db" || key == "attack")
        setAttackDb (value);
    else if (key == "sustain_db" || key == "sustain")
        setSustainDb (value);
    else if (key == "sc_hpf_hz")
        setSidechainHighPassHz (value);
    else if (key == "sensitivity_ms")
        setSensitivityMs (value);
    else if (key == "mix")
        setMix (value);
    else if (key == "output_db" || key == "output")
        setOutputDb (value);
    else
        return false;

    return true;
}

// Writes the clamped values under the long names only: an attack of 30 is saved as 18 under
// "attack_db".
void TransientShaperProcessor::writeParameters (juce::DynamicObject& object)
{
    object.setProperty ("attack_db", (double) attack.load (relaxed));
    object.setProperty ("sustain_db", (double) sustain.load (relaxed));
    object.setProperty ("sc_hpf_hz", (double) sidechainHz.load (relaxed));
    object.setProperty ("sensitivity_ms", (double) sensitivityMs.load (relaxed));
    object.setProperty ("mix", (double) mix.load (relaxed));
    object.setProperty ("output_db", (double) output.load (relaxed));
}
} // namespace Audio
