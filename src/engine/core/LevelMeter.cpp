/*
 * Measures audio levels in two ways. The buffer measurement scans a whole buffer for its peak and
 * its gated mean energy, and derives from them a loudness figure and a suggested gain for quiet
 * material. The stereo meter measures one block and publishes four atomics that other threads can
 * read without a lock.
 */
#include "engine/core/LevelMeter.h"

#include <cmath>

namespace hxv
{
namespace
{
constexpr float floorDb = -120.0f;

float finiteOrZero (float sample) noexcept { return std::isfinite (sample) ? sample : 0.0f; }
} // namespace

BufferLevels measureBufferLevels (const juce::AudioBuffer<float>& buffer,
                                  double sampleRate,
                                  float targetRmsDb,
                                  float targetPeakDb,
                                  float maxGainDb,
                                  float silenceThresholdDb)
{
    BufferLevels levels;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return levels;

    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;
    // Windows of 100 ms: 4410 samples at 44100 Hz. At least one sample, or the loop over the
    // windows would not advance.
    const int window = juce::jmax (1, (int) std::llround (rate * 0.1));

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* data = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (data[i]))
                levels.peak = juce::jmax (levels.peak, std::abs (data[i]));
    }

    // The test keeps zero out of the logarithm; a peak of 0.5 gives about -6 dB.
    levels.peakDb = levels.peak > 1.0e-6f ? juce::jmax (floorDb, 20.0f * std::log10 (levels.peak)) : floorDb;

    const float* left = buffer.getReadPointer (0);
    const float* right = numChannels > 1 ? buffer.getReadPointer (1) : nullptr;
    double gatedEnergy = 0.0, totalEnergy = 0.0;
    juce::int64 gatedSamples = 0;

    for (int windowStart = 0; windowStart < numSamples; windowStart += window)
    {
        const int count = juce::jmin (window, numSamples - windowStart);
        double energy = 0.0;

        for (int i = windowStart; i < windowStart + count; ++i)
        {
            const double l = finiteOrZero (left[i]);
            if (right != nullptr)
            {
                const double r = finiteOrZero (right[i]);
                // Averaging the two channels' energy makes a stereo buffer with equal sides read
                // the same as a mono one. Channels past the second count for the peak only.
                energy += (l * l + r * r) * 0.5;
            }
            else
            {
                energy += l * l;
            }
        }

        totalEnergy += energy;
        // The gate is a mean energy of 1.0e-6, which is -60 dB. Windows below it are left out, so
        // long pauses do not pull the level down. The last window may be short, hence the division
        // by its own count.
        if (energy / count >= 1.0e-6)
        {
            gatedEnergy += energy;
            gatedSamples += count;
        }
    }

    // When no window passes the gate, the mean over the whole buffer stands in.
    const double meanEnergy = gatedSamples > 0 ? gatedEnergy / (double) gatedSamples : totalEnergy / numSamples;
    levels.rmsDb = meanEnergy > 1.0e-12 ? juce::jmax (floorDb, (float) (10.0 * std::log10 (meanEnergy))) : floorDb;
    levels.loudnessDb = juce::jlimit (floorDb, 0.0f, levels.rmsDb - 0.691f);

    if (!std::isfinite (levels.peakDb) || levels.peakDb < silenceThresholdDb)
        return levels;

    levels.silent = false;

    if (levels.rmsDb < -21.0f && levels.peakDb < -4.0f)
    {
        // The smaller gain wins, so neither target is exceeded. With a peak of -20, an RMS of -30
        // and targets of -1 and -14, the choice is between 19 and 16 dB, giving 16.
        const float gain = juce::jmin (targetPeakDb - levels.peakDb, targetRmsDb - levels.rmsDb);
        const float maxGain = std::isfinite (maxGainDb) ? maxGainDb : 24.0f;

        if (!std::isfinite (gain))
            levels.suggestedGainDb = 0.0f;
        else if (gain < -24.0f)
            levels.suggestedGainDb = -24.0f;
        else
            levels.suggestedGainDb = juce::jmin (gain, juce::jmax (maxGain, 0.0f));
    }

    return levels;
}

void StereoMeter::measure (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
    {
        clear();
        return;
    }

    // A mono buffer shows its one channel on both sides.
    const int right = buffer.getNumChannels() > 1 ? 1 : 0;
    rmsLeft.store (buffer.getRMSLevel (0, startSample, numSamples), std::memory_order_relaxed);
    rmsRight.store (buffer.getRMSLevel (right, startSample, numSamples), std::memory_order_relaxed);
    peakLeft.store (buffer.getMagnitude (0, startSample, numSamples), std::memory_order_relaxed);
    peakRight.store (buffer.getMagnitude (right, startSample, numSamples), std::memory_order_relaxed);
}

void StereoMeter::clear() noexcept
{
    rmsLeft.store (0.0f, std::memory_order_relaxed);
    rmsRight.store (0.0f, std::memory_order_relaxed);
    peakLeft.store (0.0f, std::memory_order_relaxed);
    peakRight.store (0.0f, std::memory_order_relaxed);
}
} // namespace hxv
