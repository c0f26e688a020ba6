#include "SynthTestSupport.h"

#include <cmath>

namespace synthtest
{
std::unique_ptr<hxv::BuiltInSynth> makeSynth (const juce::String& presetId, double sampleRate, int blockSize)
{
    auto synth = std::make_unique<hxv::BuiltInSynth>();
    synth->loadPreset (presetId, false);
    synth->prepareToPlay (sampleRate, blockSize);
    return synth;
}

juce::AudioBuffer<float> render (hxv::BuiltInSynth& synth, int count, int channels, int blockSize,
                                 const std::function<void (int)>& step)
{
    juce::AudioBuffer<float> out (channels, count);
    out.clear();

    for (int start = 0; start < count; start += blockSize)
    {
        if (step)
            step (start);

        synth.render (out, start, std::min (blockSize, count - start));
    }

    return out;
}

double renderUntilSilent (hxv::BuiltInSynth& synth, double maxSeconds, double sampleRate)
{
    juce::AudioBuffer<float> scratch (2, 512);
    const auto blocks = (int) std::ceil (maxSeconds * sampleRate / 512.0);

    for (int b = 0; b < blocks; ++b)
    {
        if (synth.getActiveVoiceCount() == 0)
            return b * 512.0 / sampleRate;

        scratch.clear();
        synth.render (scratch, 0, 512);
    }

    return synth.getActiveVoiceCount() == 0 ? maxSeconds : -1.0;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getRMSLevel (channel, start, length);
}

double measureFundamental (const juce::AudioBuffer<float>& buffer, int start, int length, double expectedHz,
                           double sampleRate)
{
    const auto* x = buffer.getReadPointer (0, start);
    const auto expectedLag = sampleRate / expectedHz;
    const auto lowLag = (int) std::floor (expectedLag / 1.06);
    const auto highLag = (int) std::ceil (expectedLag * 1.06);
    const auto window = length - highLag - 2;

    if (window < 4 * highLag)
        return 0.0;

    auto correlation = [&] (int lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;

        for (int i = 0; i < window; ++i)
        {
            sum += (double) x[i] * x[i + lag];
            energyA += (double) x[i] * x[i];
            energyB += (double) x[i + lag] * x[i + lag];
        }

        return sum / std::sqrt (juce::jmax (1.0e-20, energyA * energyB));
    };

    int best = lowLag;
    auto bestValue = -2.0;

    for (int lag = lowLag; lag <= highLag; ++lag)
        if (const auto r = correlation (lag); r > bestValue)
        {
            best = lag;
            bestValue = r;
        }

    if (bestValue < 0.5)
        return 0.0;

    const auto before = correlation (best - 1), after = correlation (best + 1);
    const auto denominator = before - 2.0 * bestValue + after;
    const auto offset = std::abs (denominator) > 1.0e-12 ? 0.5 * (before - after) / denominator : 0.0;

    // A period twice the true one also correlates; a true fundamental does not repeat at half the lag.
    if (correlation ((int) std::lround ((best + offset) / 2.0)) > bestValue - 0.05)
        return 0.0;

    return sampleRate / (best + offset);
}

double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }

double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
} // namespace synthtest
