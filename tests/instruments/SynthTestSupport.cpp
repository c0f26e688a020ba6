/*
 * These helpers render a synthesiser offline and measure what came out. The render functions drive
 * it block by block into a buffer, and the measuring functions only read such a buffer. Pitch is
 * found in two ways: by autocorrelation, which looks for the repeating period, and by probing
 * single frequencies with toneAmplitude, which measurePartial calls many times.
 */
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

    // The last block is cut to what remains: 1000 samples in blocks of 512 render as 512 and 488.
    for (int start = 0; start < count; start += blockSize)
    {
        // An empty function converts to false, so callers without commands can leave step out.
        if (step)
            step (start);

        synth.render (out, start, std::min (blockSize, count - start));
    }

    return out;
}

double renderUntilSilent (hxv::BuiltInSynth& synth, double maxSeconds, double sampleRate)
{
    juce::AudioBuffer<float> scratch (2, 512);
    // Rounded up to whole blocks: one second at 48000 Hz is 93.75 blocks, so 94 are rendered.
    const auto blocks = (int) std::ceil (maxSeconds * sampleRate / 512.0);

    for (int b = 0; b < blocks; ++b)
    {
        // The voices are counted before each block, so a synthesiser that is already silent gives
        // 0, and other times are multiples of 512 samples.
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
    // The largest absolute sample over all channels.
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
    // The search covers lags within 6 percent of the expected period. For 440 Hz at 48000 Hz the
    // period is 109.09 samples, so lags 102 to 116 are tried.
    const auto lowLag = (int) std::floor (expectedLag / 1.06);
    const auto highLag = (int) std::ceil (expectedLag * 1.06);
    // The window leaves room for the longest lag and one more, since the interpolation may read at
    // highLag + 1. The same window serves each lag, which keeps their values comparable.
    const auto window = length - highLag - 2;

    if (window < 4 * highLag)
        return 0.0;

    // Dividing by the energy of both stretches makes the result independent of level, at most 1
    // for a perfect repeat. The small floor avoids dividing by zero on silence.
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

    // A parabola through the best lag and its neighbours places the peak between whole samples.
    // With 0.80, 0.90 and 0.86 the offset is 0.5 * -0.06 / -0.14, about 0.21 towards the longer
    // lag.
    const auto before = correlation (best - 1), after = correlation (best + 1);
    const auto denominator = before - 2.0 * bestValue + after;
    const auto offset = std::abs (denominator) > 1.0e-12 ? 0.5 * (before - after) / denominator : 0.0;

    // A period twice the true one also correlates; a true fundamental does not repeat at half the lag.
    if (correlation ((int) std::lround ((best + offset) / 2.0)) > bestValue - 0.05)
        return 0.0;

    return sampleRate / (best + offset);
}

double toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double hz,
                      double sampleRate)
{
    const auto* x = buffer.getReadPointer (channel, start);
    double re = 0.0, im = 0.0, windowSum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        // The Hann window fades both ends to zero, so strong partials elsewhere leak less into the
        // result. It divides by length - 1, so length must be at least 2.
        const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
        const auto angle = 2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate;
        re += w * x[i] * std::cos (angle);
        im -= w * x[i] * std::sin (angle);
        windowSum += w;
    }

    // Combining both sums makes the phase irrelevant. A sine of amplitude A adds up to about A / 2
    // times the window's sum, hence the factor of two.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

double measurePartial (const juce::AudioBuffer<float>& buffer, int start, int length, double expectedHz,
                       double sampleRate)
{
    // Coarse steps of two cents, then tenths of a cent around the best of them.
    auto bestCents = 0.0;
    auto best = -1.0;
    const auto scan = [&] (double from, double to, double step)
    {
        // The centre is fixed before the loop because bestCents moves during it.
        const auto centre = bestCents;
        best = -1.0;

        for (double cents = centre + from; cents <= centre + to; cents += step)
            if (const auto a = toneAmplitude (buffer, 0, start, length, expectedHz * std::pow (2.0, cents / 1200.0),
                                              sampleRate);
                a > best)
            {
                best = a;
                bestCents = cents;
            }
    };

    scan (-60.0, 60.0, 2.0);
    scan (-2.0, 2.0, 0.1);
    const auto bestHz = expectedHz * std::pow (2.0, bestCents / 1200.0);
    return bestHz;
}

std::vector<double> upwardCrossings (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    std::vector<double> crossings;
    const auto* x = buffer.getReadPointer (0);

    // Starts at 1 or later because each step reads the sample before it. From -0.25 at sample 9 to
    // 0.75 at sample 10 the crossing is at 9.25.
    for (int i = juce::jmax (1, start); i < end; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back (i - 1 + (double) -x[i - 1] / (double) (x[i] - x[i - 1]));

    return crossings;
}

double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }

// Fractional notes work too; note 57 gives 220 Hz.
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
} // namespace synthtest
