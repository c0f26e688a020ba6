/*
 * Runs six equaliser bands in series over an audio buffer, each band filtering the output of the
 * one before it. The setters clamp requests into per-band atomics; process copies those into a
 * local record per band, redesigns filters whose settings have moved and takes either the dynamic
 * or the static path. A dynamic band measures the signal through its detector filter, turns the
 * level into a smoothed gain and rebuilds its main filter to match. Filter memory and envelopes
 * are plain, unsynchronised fields, so prepare and resetState must not run while process does.
 * Meters flow back to the reader through the same slots.
 */
#include "dsp/DynamicEq.h"

#include "dsp/BiquadRun.h"

#include <cmath>

namespace hxv
{
namespace
{
// Filter states smaller than this become exactly zero, so a decaying tail ends instead of sinking
// into subnormal floats, which many processors handle slowly.
constexpr float stateFloor = 1.0e-20f;
// Samples between two gain decisions of a dynamic band. At 48000 Hz this gives 1500 decisions a
// second, which spares a possible filter design on every sample.
constexpr int controlStep = 32;

// One row of the reset layout. The rows are filled by position, so the field order here and the
// column order in the table must change together.
struct BandDefaults
{
    int type;
    float hz, q, thresholdDb, rangeDb, attackMs, releaseMs;
};

constexpr BandDefaults resetLayout[DynamicEq::numBands] = {
    { DynamicEqBand::lowShelf, 80.0f, 0.71f, -18.0f, -3.0f, 15.0f, 140.0f },
    { DynamicEqBand::bell, 250.0f, 1.1f, -18.0f, -3.0f, 15.0f, 140.0f },
    { DynamicEqBand::bell, 800.0f, 1.0f, -18.0f, -3.0f, 15.0f, 140.0f },
    { DynamicEqBand::bell, 2500.0f, 1.1f, -18.0f, -3.0f, 12.0f, 120.0f },
    { DynamicEqBand::bell, 6000.0f, 1.2f, -20.0f, -3.0f, 10.0f, 100.0f },
    { DynamicEqBand::highShelf, 12000.0f, 0.71f, -20.0f, -3.0f, 10.0f, 100.0f },
};

// The types without a gain of their own; setBandType uses this to drop the dynamic mode. An
// unknown type number counts as neither a pass type nor a gain type.
bool isPassType (int type) noexcept
{
    return type == DynamicEqBand::highPass || type == DynamicEqBand::lowPass;
}

// A non-finite request keeps the stored value: NaN must never reach the playback bus.
float clampedOr (float value, float low, float high, float fallback) noexcept
{
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}

inline float flush (float v) noexcept
{
    return std::abs (v) < stateFloor ? 0.0f : v;
}

// Transposed direct form II, single precision.
inline float runBiquad (const BiquadCoefficients& c, float* s, float x) noexcept
{
    const float y = c.b0 * x + s[0];
    // The first state takes the old value of the second, so these two updates cannot be swapped.
    s[0] = flush (c.b1 * x - c.a1 * y + s[1]);
    s[1] = flush (c.b2 * x - c.a2 * y);
    return y;
}

// Filters in place with one set of coefficients and separate memory for each channel. A null right
// pointer means mono and leaves the right-hand memory untouched.
void runEqualiser (DynamicEqBandState& st, float* left, float* right, int numSamples) noexcept
{
    const Audio::BiquadRun<float> run { st.eq.b0, st.eq.b1, st.eq.b2, st.eq.a1, st.eq.a2, stateFloor };

    if (right != nullptr)
        run.stereo (st.eqLeft[0], st.eqLeft[1], st.eqRight[0], st.eqRight[1], left, right, numSamples);
    else
        run.mono (st.eqLeft[0], st.eqLeft[1], left, numSamples);
}

void clearPair (float* s) noexcept
{
    s[0] = s[1] = 0.0f;
}

void clearFilters (DynamicEqBandState& st) noexcept
{
    clearPair (st.eqLeft);
    clearPair (st.eqRight);
    clearPair (st.detectorLeft);
    clearPair (st.detectorRight);
}

// Brings the band's signal memory to rest but keeps its coefficients and design keys, so a band
// that is switched on again with unchanged settings needs no new design.
void clearDynamics (DynamicEqBandState& st) noexcept
{
    clearFilters (st);
    st.envelope = 0.0f;
    st.smoothedGainDb = 0.0f;
}

// Maps dB above the threshold to effective overshoot with a knee 4 dB wide. At -2 the curve gives
// 0, at 0 it gives 4 / 8 = 0.5, and at +2 it gives 16 / 8 = 2, where it meets the straight line
// with the same slope of 1. The gain therefore has no corner as the level crosses the threshold.
float softKneeOvershoot (float over) noexcept
{
    if (over < -2.0f)
        return 0.0f;
    if (over <= 2.0f)
        return (over + 2.0f) * (over + 2.0f) / 8.0f;
    return over;
}
} // namespace

DynamicEqBand DynamicEq::defaultBand()
{
    return {};
}

DynamicEq::DynamicEq()
{
    resetBands();
}

// Loads each field on its own, so a copy taken during setBand can mix old and new settings.
// Callers work from the copy, which keeps the values fixed for the rest of their calculation.
DynamicEqBand DynamicEq::readBand (const BandSlot& s) const noexcept
{
    constexpr auto r = std::memory_order_relaxed;
    DynamicEqBand b;
    b.enabled = s.enabled.load (r);
    b.type = s.type.load (r);
    b.frequencyHz = s.frequencyHz.load (r);
    b.gainDb = s.gainDb.load (r);
    b.q = s.q.load (r);
    b.dynamic = s.dynamic.load (r);
    b.thresholdDb = s.thresholdDb.load (r);
    b.rangeDb = s.rangeDb.load (r);
    b.attackMs = s.attackMs.load (r);
    b.releaseMs = s.releaseMs.load (r);
    return b;
}

void DynamicEq::setMeters (BandSlot& slot, float dynamicDb, float totalDb, float detectorDb) noexcept
{
    constexpr auto r = std::memory_order_relaxed;
    slot.dynamicGainDb.store (dynamicDb, r);
    slot.totalGainDb.store (totalDb, r);
    slot.detectorLevelDb.store (detectorDb, r);
}

DynamicEqBand DynamicEq::getBand (int index) const
{
    return isValidIndex (index) ? readBand (bands[(size_t) index]) : defaultBand();
}

// Stores a whole band, field by field. Each number is clamped, or left at its stored value if the
// request is not finite, while the type is stored unchecked: designBiquad answers an unknown type
// with a filter that passes the signal through.
void DynamicEq::setBand (int index, const DynamicEqBand& band)
{
    if (! isValidIndex (index))
        return;

    constexpr auto r = std::memory_order_relaxed;
    auto& s = bands[(size_t) index];
    s.enabled.store (band.enabled, r);
    s.type.store (band.type, r);
    s.frequencyHz.store (clampedOr (band.frequencyHz, 20.0f, 20000.0f, s.frequencyHz.load (r)), r);
    s.gainDb.store (clampedOr (band.gainDb, -12.0f, 12.0f, s.gainDb.load (r)), r);
    s.q.store (clampedOr (band.q, 0.3f, 10.0f, s.q.load (r)), r);
    // Dynamic mode is kept only for types with a gain, whatever the caller asked for.
    s.dynamic.store (band.dynamic && DynamicEqBand::isGainType (band.type), r);
    s.thresholdDb.store (clampedOr (band.thresholdDb, -48.0f, 0.0f, s.thresholdDb.load (r)), r);
    s.rangeDb.store (clampedOr (band.rangeDb, -12.0f, 12.0f, s.rangeDb.load (r)), r);
    s.attackMs.store (clampedOr (band.attackMs, 2.0f, 100.0f, s.attackMs.load (r)), r);
    s.releaseMs.store (clampedOr (band.releaseMs, 20.0f, 500.0f, s.releaseMs.load (r)), r);

    // A band that is off or static has no detector at work, so its meters are settled here without
    // waiting for a block. For a live dynamic band they are left to the audio side.
    if (! s.enabled.load (r) || ! s.dynamic.load (r))
        setMeters (s, 0.0f, s.enabled.load (r) ? s.gainDb.load (r) : 0.0f, -90.0f);
}

void DynamicEq::setBandEnabled (int index, bool enabled)
{
    if (! isValidIndex (index))
        return;

    auto& s = bands[(size_t) index];
    s.enabled.store (enabled, std::memory_order_relaxed);
    if (! enabled)
        setMeters (s, 0.0f, 0.0f, -90.0f);
}

// Changing to a pass type also switches dynamic mode off, and a later change back to a shelf or
// bell does not restore it. The filters follow in the next process call, which sees that the type
// differs from its key.
void DynamicEq::setBandType (int index, int type)
{
    if (! isValidIndex (index))
        return;

    auto& s = bands[(size_t) index];
    s.type.store (type, std::memory_order_relaxed);
    if (isPassType (type))
    {
        s.dynamic.store (false, std::memory_order_relaxed);
        setMeters (s, 0.0f, 0.0f, -90.0f);
    }
}

void DynamicEq::setBandFrequency (int index, float hz)
{
    if (isValidIndex (index))
    {
        auto& v = bands[(size_t) index].frequencyHz;
        v.store (clampedOr (hz, 20.0f, 20000.0f, v.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    }
}

void DynamicEq::setBandGain (int index, float db)
{
    if (! isValidIndex (index) || ! std::isfinite (db))
        return;

    auto& s = bands[(size_t) index];
    const auto gain = juce::jlimit (-12.0f, 12.0f, db);
    s.gainDb.store (gain, std::memory_order_relaxed);
    // On a dynamic band the total also contains the moving part, so processDynamicBand has to
    // write it.
    if (! s.dynamic.load (std::memory_order_relaxed))
        s.totalGainDb.store (gain, std::memory_order_relaxed);
}

void DynamicEq::setBandQ (int index, float q)
{
    if (isValidIndex (index))
    {
        auto& v = bands[(size_t) index].q;
        v.store (clampedOr (q, 0.3f, 10.0f, v.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    }
}

// The request is judged against the type stored at this moment, so set the type first. Asking for
// dynamic mode on a pass filter stores false.
void DynamicEq::setBandDynamic (int index, bool dynamic)
{
    if (! isValidIndex (index))
        return;

    auto& s = bands[(size_t) index];
    const bool on = dynamic && DynamicEqBand::isGainType (s.type.load (std::memory_order_relaxed));
    s.dynamic.store (on, std::memory_order_relaxed);
    if (! on)
        setMeters (s, 0.0f, s.gainDb.load (std::memory_order_relaxed), -90.0f);
}

void DynamicEq::setBandThreshold (int index, float db)
{
    if (isValidIndex (index))
    {
        auto& v = bands[(size_t) index].thresholdDb;
        v.store (clampedOr (db, -48.0f, 0.0f, v.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    }
}

void DynamicEq::setBandRange (int index, float db)
{
    if (isValidIndex (index))
    {
        auto& v = bands[(size_t) index].rangeDb;
        v.store (clampedOr (db, -12.0f, 12.0f, v.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    }
}

float DynamicEq::getBandDynamicGainDb (int index) const
{
    return isValidIndex (index) ? bands[(size_t) index].dynamicGainDb.load (std::memory_order_relaxed) : 0.0f;
}

float DynamicEq::getBandTotalGainDb (int index) const
{
    return isValidIndex (index) ? bands[(size_t) index].totalGainDb.load (std::memory_order_relaxed) : 0.0f;
}

float DynamicEq::getBandDetectorLevelDb (int index) const
{
    return isValidIndex (index) ? bands[(size_t) index].detectorLevelDb.load (std::memory_order_relaxed)
                                : -90.0f;
}

// Goes through setBand, so the layout obeys the same limits as user settings. Every band ends up
// enabled, static and at 0 dB, which processStaticBand leaves unfiltered. The bypass switch is not
// touched.
void DynamicEq::resetBands()
{
    for (int i = 0; i < numBands; ++i)
    {
        const auto& d = resetLayout[i];
        DynamicEqBand b;
        b.enabled = true;
        b.type = d.type;
        b.frequencyHz = d.hz;
        b.gainDb = 0.0f;
        b.q = d.q;
        b.dynamic = false;
        b.thresholdDb = d.thresholdDb;
        b.rangeDb = d.rangeDb;
        b.attackMs = d.attackMs;
        b.releaseMs = d.releaseMs;
        setBand (i, b);
    }
}

void DynamicEq::setBypassed (bool shouldBeBypassed)
{
    bypassed.store (shouldBeBypassed, std::memory_order_relaxed);
    // The total meter keeps showing the static gain during bypass, and process writes the same
    // values in each bypassed block.
    if (shouldBeBypassed)
        for (auto& s : bands)
            setMeters (s, 0.0f, s.gainDb.load (std::memory_order_relaxed), -90.0f);
}

void DynamicEq::prepare (double newSampleRate)
{
    // A rate of 8000 or less, or NaN, falls back to 44100, the same rule that designRate applies.
    // The time constants divide by this value, so it must stay positive.
    sampleRate.store (newSampleRate > 8000.0 ? newSampleRate : 44100.0, std::memory_order_relaxed);
    resetState();
}

void DynamicEq::resetState()
{
    for (int i = 0; i < numBands; ++i)
    {
        auto& st = states[(size_t) i];
        clearDynamics (st);
        // Stored rates are above 8000, so a zero key makes the next process call redesign the
        // detector of each enabled band and, through the gain marker, its main filter too.
        st.keySampleRate = 0.0;
        auto& s = bands[(size_t) i];
        setMeters (s, 0.0f, s.gainDb.load (std::memory_order_relaxed), -90.0f);
    }
}

void DynamicEq::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int total = buffer.getNumSamples();
    if (numSamples < 1 || buffer.getNumChannels() < 1 || startSample < 0 || startSample >= total)
        return;

    // Trims the range to the buffer: with 512 samples, a start of 500 and a request for 64, only
    // 12 are processed.
    numSamples = juce::jmin (numSamples, total - startSample);

    // Bypass leaves the samples alone but empties the filter memory, so processing resumes from
    // rest and not with the tail of older audio.
    if (bypassed.load (std::memory_order_relaxed))
    {
        for (int i = 0; i < numBands; ++i)
        {
            clearDynamics (states[(size_t) i]);
            auto& s = bands[(size_t) i];
            setMeters (s, 0.0f, s.gainDb.load (std::memory_order_relaxed), -90.0f);
        }
        return;
    }

    buffer.setNotClear();
    float* left = buffer.getWritePointer (0, startSample);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;
    const double fs = sampleRate.load (std::memory_order_relaxed);

    for (int i = 0; i < numBands; ++i)
    {
        auto& slot = bands[(size_t) i];
        auto& st = states[(size_t) i];
        const auto band = readBand (slot);

        if (! band.enabled)
        {
            clearDynamics (st);
            setMeters (slot, 0.0f, 0.0f, -90.0f);
            continue;
        }

        // The keys hold the settings of the last design, not of the last block, so slow movement
        // adds up until it passes the tolerance. From a design at 1000 Hz, 1000.04 changes
        // nothing, while a further step to 1000.08 triggers a new one. Filter memory is kept
        // across the change.
        if (band.type != st.keyType || std::abs (band.frequencyHz - st.keyFrequency) > 0.05f
            || std::abs (band.q - st.keyQ) > 0.002f || std::abs (fs - st.keySampleRate) > 1.0)
        {
            st.detector = designDetector (band.type, fs, band.frequencyHz, band.q);
            st.keyType = band.type;
            st.keyFrequency = band.frequencyHz;
            st.keyQ = band.q;
            st.keySampleRate = fs;
            // Lies far outside the gains a band can reach, so whichever path runs next finds a
            // difference and redesigns the main filter.
            st.coefficientGainDb = 999.0f;
        }

        // The type is tested again because it and the dynamic flag are separate atomics, and a
        // copy taken between two writes can pair a pass type with dynamic mode.
        if (band.dynamic && DynamicEqBand::isGainType (band.type))
            processDynamicBand (slot, st, band, left, right, numSamples);
        else
            processStaticBand (slot, st, band, left, right, numSamples);
    }
}

// Works in control steps: measure the unfiltered samples, choose a gain, then filter those same
// samples. Needs at least one sample, which process ensures, so that the meters report a measured
// level.
void DynamicEq::processDynamicBand (BandSlot& slot, DynamicEqBandState& st, const DynamicEqBand& band,
                                    float* left, float* right, int numSamples)
{
    const double fs = sampleRate.load (std::memory_order_relaxed);
    // One-pole factors per sample: 15 ms at 48000 Hz gives exp(-1/720), about 0.9986, so 720
    // samples cover some 63 % of a jump.
    const auto attack = (float) std::exp (-1000.0 / (juce::jmax (band.attackMs, 1.0f) * fs));
    const auto release = (float) std::exp (-1000.0 / (juce::jmax (band.releaseMs, 5.0f) * fs));
    const double controlRate = fs / controlStep;
    // The gain moves once per control step, so its factors use the control rate. The same 15 ms at
    // 1500 steps a second gives exp(-1/22.5), about 0.957.
    const auto gainAttack = (float) std::exp (-1000.0 / (juce::jmax (band.attackMs, 2.0f) * controlRate));
    const auto gainRelease = (float) std::exp (-1000.0 / (juce::jmax (band.releaseMs, 10.0f) * controlRate));

    float levelDb = -120.0f;

    for (int start = 0; start < numSamples; start += controlStep)
    {
        const int n = juce::jmin (controlStep, numSamples - start);
        float env = st.envelope;
        const auto& d = st.detector;

        if (right != nullptr)
        {
            float l1 = st.detectorLeft[0], l2 = st.detectorLeft[1];
            float r1 = st.detectorRight[0], r2 = st.detectorRight[1];
            for (int k = 0; k < n; ++k)
            {
                const float xl = left[start + k], xr = right[start + k];
                const float dl = d.b0 * xl + l1;
                const float dr = d.b0 * xr + r1;
                l1 = flush (d.b1 * xl - d.a1 * dl + l2);
                r1 = flush (d.b1 * xr - d.a1 * dr + r2);
                l2 = flush (d.b2 * xl - d.a2 * dl);
                r2 = flush (d.b2 * xr - d.a2 * dr);
                // Both channels feed one envelope and so receive the same gain, which keeps the
                // stereo image steady. Equal channels read the same as mono, while a signal in one
                // channel alone reads about 3 dB lower.
                const float x = std::sqrt ((dl * dl + dr * dr) * 0.5f);
                env = x + (env - x) * (x > env ? attack : release);
            }
            st.detectorLeft[0] = l1;
            st.detectorLeft[1] = l2;
            st.detectorRight[0] = r1;
            st.detectorRight[1] = r2;
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                const float x = std::abs (runBiquad (d, st.detectorLeft, left[start + k]));
                env = x + (env - x) * (x > env ? attack : release);
            }
        }

        // Ends the release tail at true zero; the logarithm below is also skipped for tiny values,
        // with -120 dB as the floor.
        if (env < 1.0e-12f)
            env = 0.0f;
        st.envelope = env;
        levelDb = env > 1.0e-6f ? 20.0f * std::log10 (env) : -120.0f;

        // The full range is reached 12 dB above the threshold. With a threshold of -18, a level of
        // -10 and a range of -3, the overshoot is 8, the depth 8 / 12 and the target -2 dB. A
        // positive range boosts loud passages by the same rule.
        const float depth = juce::jlimit (0.0f, 1.0f, softKneeOvershoot (levelDb - band.thresholdDb) / 12.0f);
        const float target = depth * band.rangeDb;
        // Comparing magnitudes lets cuts and boosts share the rule: moving away from 0 dB uses the
        // attack, moving back uses the release.
        const float k = std::abs (target) > std::abs (st.smoothedGainDb) ? gainAttack : gainRelease;
        st.smoothedGainDb = target + (st.smoothedGainDb - target) * k;

        // Static gain and range may each be 12 dB, so their sum can reach 24 and is held to 18.
        const float eqGain = juce::jlimit (-18.0f, 18.0f, st.smoothedGainDb + band.gainDb);
        // Skips the costly design while the gain stays within 0.02 dB of the one last designed.
        if (std::abs (eqGain - st.coefficientGainDb) > 0.02f)
        {
            st.eq = designBiquad (band.type, fs, band.frequencyHz, eqGain, band.q);
            st.coefficientGainDb = eqGain;
        }

        // Has to follow the detector loop: it overwrites the samples that the detector reads.
        runEqualiser (st, left + start, right != nullptr ? right + start : nullptr, n);
    }

    setMeters (slot, st.smoothedGainDb, juce::jlimit (-18.0f, 18.0f, band.gainDb + st.smoothedGainDb), levelDb);
}

void DynamicEq::processStaticBand (BandSlot& slot, DynamicEqBandState& st, const DynamicEqBand& band,
                                   float* left, float* right, int numSamples)
{
    // The smoothed gain only decays here; it is where dynamics resume if switched on again.
    st.smoothedGainDb *= 0.85f;
    // The decay is per block and would never quite reach zero by itself. From -3 dB it takes 36
    // blocks to fall under 0.01 and snap to 0.
    if (std::abs (st.smoothedGainDb) < 0.01f)
        st.smoothedGainDb = 0.0f;

    setMeters (slot, 0.0f, band.gainDb, -90.0f);

    // A flat shelf or bell is skipped, and its memory is cleared so that it starts from rest when
    // gain returns. Pass filters must go on, because their gain setting says nothing about their
    // effect.
    if (DynamicEqBand::isGainType (band.type) && std::abs (band.gainDb) < 0.01f)
    {
        clearPair (st.eqLeft);
        clearPair (st.eqRight);
        return;
    }

    // Also catches the return from dynamic mode, where the last design used the static and dynamic
    // gain together.
    if (std::abs (st.coefficientGainDb - band.gainDb) > 0.005f)
    {
        st.eq = designBiquad (band.type, sampleRate.load (std::memory_order_relaxed), band.frequencyHz,
                              band.gainDb, band.q);
        st.coefficientGainDb = band.gainDb;
    }

    runEqualiser (st, left, right, numSamples);
}

} // namespace hxv
