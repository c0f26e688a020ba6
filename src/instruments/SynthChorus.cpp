#include "instruments/SynthChorus.h"

#include "instruments/BuiltInSynthDsp.h"

#include <cmath>
#include <type_traits>

namespace hxv
{
namespace
{
constexpr float maximumModulationMs = 20.0f; // times half the depth: 10 ms at full depth
constexpr float longestCentreMs = 100.0f;
constexpr int stride = 16; // the settled chorus's stretch of samples
constexpr int settledPiece = 4 * stride;
} // namespace

void SynthChorus::prepare (double newSampleRate)
{
    sampleRate = synthdsp::rateOrDefault (newSampleRate);
    const auto longest = (int) std::ceil ((maximumModulationMs * 0.5f + longestCentreMs) * sampleRate / 1000.0);
    line.assign ((size_t) longest + 2, 0.0f);

    const auto rampLength = (int) std::floor (0.05 * sampleRate);

    for (auto* ramp : { &rateRamp, &depthRamp, &feedbackRamp, &dryRamp, &wetRamp })
        ramp->setLength (rampLength);

    reset();
}

void SynthChorus::reset()
{
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    lastOutput = 0.0f;
    lfoPhase = 0.0f;
    rateRamp.jumpTo (rate);
    depthRamp.jumpTo (depth * 0.5f);
    feedbackRamp.jumpTo (feedback);
    dryRamp.jumpTo (1.0f - mix);
    wetRamp.jumpTo (mix);
}

void SynthChorus::setRate (float hz)
{
    rate = juce::jlimit (0.0f, 99.0f, hz);
    rateRamp.setTarget (rate);
}

void SynthChorus::setDepth (float newDepth)
{
    depth = juce::jlimit (0.0f, 1.0f, newDepth);
    depthRamp.setTarget (depth * 0.5f);
}

void SynthChorus::setCentreDelay (float milliseconds)
{
    centreDelayMs = juce::jlimit (1.0f, longestCentreMs, milliseconds);
}

void SynthChorus::setFeedback (float newFeedback)
{
    feedback = juce::jlimit (-1.0f, 1.0f, newFeedback);
    feedbackRamp.setTarget (feedback);
}

void SynthChorus::setMix (float newMix)
{
    mix = juce::jlimit (0.0f, 1.0f, newMix);
    dryRamp.setTarget (1.0f - mix);
    wetRamp.setTarget (mix);
}

void SynthChorus::process (float* samples, int numSamples) noexcept
{
    if (line.empty())
        return;

    const auto size = (int) line.size();
    const auto msToSamples = (float) (sampleRate / 1000.0);
    const auto longestDelay = (float) (size - 2);
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto radiansPerHz = twoPi / (float) sampleRate;

    // The running state lives in locals for the loop: the delay line's stores could otherwise alias
    // it, and every sample would wait on a store and reload of the feedback and the phase.
    auto* delayLine = line.data();
    auto write = writeIndex;
    auto feedbackSample = lastOutput;
    auto phase = lfoPhase;
    auto rates = rateRamp, depths = depthRamp, feedbacks = feedbackRamp, drys = dryRamp, wets = wetRamp;
    const auto centre = centreDelayMs;
    constexpr auto cyclesPerRadian = 1.0 / (double) twoPi;

    auto run = [&] (auto steady)
    {
        // Settled ramps give their targets; the loop then reads constants.
        const auto rateNow = rates.getTarget(), depthNow = depths.getTarget(), feedbackNow = feedbacks.getTarget(),
                   dryNow = drys.getTarget(), wetNow = wets.getTarget();

        for (int i = 0; i < numSamples; ++i)
        {
            // The LFO starts at zero and falls first, as sin (phase - pi) does.
            const auto lfo = -synthdsp::sin2Pi (phase * cyclesPerRadian);
            auto next = phase + radiansPerHz * (steady ? rateNow : rates.getNext());

            while (next >= twoPi)
                next -= twoPi;

            phase = next;

            const auto delayMs = juce::jmax (1.0f, maximumModulationMs * (steady ? depthNow : depths.getNext()) * lfo + centre);
            const auto delay = juce::jlimit (0.0f, longestDelay, delayMs * msToSamples);
            const auto whole = (int) delay;
            const auto fraction = delay - (float) whole;

            const auto input = samples[i];
            delayLine[write] = input - feedbackSample;

            auto newer = write - whole;
            if (newer < 0)
                newer += size;
            const auto older = newer == 0 ? size - 1 : newer - 1;
            const auto wet = delayLine[newer] + fraction * (delayLine[older] - delayLine[newer]);

            write = write + 1 == size ? 0 : write + 1;
            feedbackSample = wet * (steady ? feedbackNow : feedbacks.getNext());
            const auto dryGain = steady ? dryNow : drys.getNext();
            samples[i] = input * dryGain + wet * (steady ? wetNow : wets.getNext());
        }
    };

    if (isSettled())
    {
        // Pieces of a whole number of stretches, so the stretches fall where one run would put them.
        for (int done = 0; done < numSamples; done += settledPiece)
        {
            const auto count = juce::jmin (settledPiece, numSamples - done);
            float phases[settledPiece + 1];
            stepPhase (lfoPhase, radiansPerHz * rateRamp.getTarget(), phases, count);
            processSettled (samples + done, count, phases);
        }

        return;
    }

    if (rates.isRamping() || depths.isRamping() || feedbacks.isRamping() || drys.isRamping() || wets.isRamping())
        run (std::false_type {});
    else
        run (std::true_type {});

    writeIndex = write;
    lastOutput = feedbackSample;
    lfoPhase = phase;
    rateRamp = rates;
    depthRamp = depths;
    feedbackRamp = feedbacks;
    dryRamp = drys;
    wetRamp = wets;
}

bool SynthChorus::isSettled() const noexcept
{
    // With the shortest delay longer than a stretch, no tap reads what the stretch writes.
    const auto readsAhead = (float) (sampleRate / 1000.0) >= (float) (stride + 1);
    return ! line.empty() && readsAhead && ! rateRamp.isRamping() && ! depthRamp.isRamping() && ! feedbackRamp.isRamping()
           && ! dryRamp.isRamping() && ! wetRamp.isRamping();
}

void SynthChorus::stepPhase (float& phase, float increment, float* phases, int count) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    auto p = phase;

    for (int i = 0; i < count; ++i)
    {
        phases[i] = p;
        auto next = p + increment;

        while (next >= twoPi)
            next -= twoPi;

        p = next;
    }

    phases[count] = phase = p;
}

void SynthChorus::processPair (SynthChorus& first, float* firstSamples, SynthChorus& second, float* secondSamples,
                               int numSamples) noexcept
{
    if (! first.isSettled() || ! second.isSettled())
    {
        first.process (firstSamples, numSamples);
        second.process (secondSamples, numSamples);
        return;
    }

    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto firstIncrement = twoPi / (float) first.sampleRate * first.rateRamp.getTarget();
    const auto secondIncrement = twoPi / (float) second.sampleRate * second.rateRamp.getTarget();

    for (int done = 0; done < numSamples; done += settledPiece)
    {
        const auto count = juce::jmin (settledPiece, numSamples - done);
        float firstPhases[settledPiece + 1], secondPhases[settledPiece + 1];
        auto p = first.lfoPhase, q = second.lfoPhase;

        // The two phases' running sums in one loop: each waits on its own last sum alone.
        for (int i = 0; i < count; ++i)
        {
            firstPhases[i] = p;
            secondPhases[i] = q;
            auto nextP = p + firstIncrement, nextQ = q + secondIncrement;

            while (nextP >= twoPi)
                nextP -= twoPi;

            while (nextQ >= twoPi)
                nextQ -= twoPi;

            p = nextP;
            q = nextQ;
        }

        firstPhases[count] = first.lfoPhase = p;
        secondPhases[count] = second.lfoPhase = q;
        first.processSettled (firstSamples + done, count, firstPhases);
        second.processSettled (secondSamples + done, count, secondPhases);
    }
}

void SynthChorus::processSettled (float* samples, int numSamples, const float* phases) noexcept
{
    // The LFO's delay is worked out every few samples and stepped linearly between (its phase still
    // steps every sample, so it drifts as the framework's does).
    const auto size = (int) line.size();
    const auto msToSamples = (float) (sampleRate / 1000.0);
    const auto longestDelay = (float) (size - 2);
    constexpr auto cyclesPerRadian = 1.0 / (double) juce::MathConstants<float>::twoPi;
    auto* delayLine = line.data();
    auto write = writeIndex;
    auto feedbackSample = lastOutput;
    const auto centre = centreDelayMs;
    const auto swing = maximumModulationMs * depthRamp.getTarget();
    const auto feedbackNow = feedbackRamp.getTarget(), dryNow = dryRamp.getTarget(), wetNow = wetRamp.getTarget();

    // The delay in milliseconds before its floor of 1 ms, and in samples after it.
    auto unlimitedAt = [&] (float radians) noexcept { return swing * -synthdsp::sin2Pi (radians * cyclesPerRadian) + centre; };
    auto samplesFor = [&] (float ms) noexcept { return juce::jlimit (0.0f, longestDelay, juce::jmax (1.0f, ms) * msToSamples); };

    auto unlimited = unlimitedAt (phases[0]);
    const auto stepped = sampleRate >= 32000.0;

    for (int start = 0; start < numSamples; start += stride)
    {
        const auto count = juce::jmin (stride, numSamples - start);
        const auto* radians = phases + start;
        float delays[stride];
        const auto nextUnlimited = unlimitedAt (radians[count]);

        // Where the floor cuts into the sweep the corner is followed sample by sample, and so is
        // the whole sweep at low rates, where a stretch spans too long for a straight line.
        if (stepped && juce::jmin (unlimited, nextUnlimited) > 1.001f)
        {
            const auto first = samplesFor (unlimited);
            const auto step = (samplesFor (nextUnlimited) - first) / (float) count;

            for (int i = 0; i < count; ++i)
                delays[i] = first + step * (float) i;
        }
        else
        {
            for (int i = 0; i < count; ++i)
                delays[i] = samplesFor (unlimitedAt (radians[i]));
        }

        unlimited = nextUnlimited;

        // The taps all lie before this stretch, so they are read first, side by side, and the
        // stretch's writes follow.
        int wholes[stride];
        float fractions[stride], wets[stride];

        for (int i = 0; i < count; ++i)
        {
            wholes[i] = (int) delays[i];
            fractions[i] = delays[i] - (float) wholes[i];
        }

        auto oneWhole = true;

        for (int i = 1; i < count; ++i)
            oneWhole = oneWhole && wholes[i] == wholes[0];

        const auto firstNewer = write - wholes[0];

        if (oneWhole && firstNewer >= 1 && write + count <= size)
        {
            // The usual stretch: the delay moves by less than a sample, and neither the taps nor the
            // writes wrap round the line, so both are runs of neighbouring samples.
            const auto* newer = delayLine + firstNewer;
            const auto* older = newer - 1;

            for (int i = 0; i < count; ++i)
                wets[i] = newer[i] + fractions[i] * (older[i] - newer[i]);

            float fedBack[stride];
            fedBack[0] = feedbackSample;

            for (int i = 1; i < count; ++i)
                fedBack[i] = wets[i - 1] * feedbackNow;

            auto* into = delayLine + write;

            for (int i = 0; i < count; ++i)
                into[i] = samples[start + i] - fedBack[i];

            feedbackSample = wets[count - 1] * feedbackNow;
        }
        else
        {
            // Each write at its own place rather than one index stepped after another.
            int places[stride], newers[stride], olders[stride];

            for (int i = 0; i < count; ++i)
            {
                auto at = write + i;
                at = at >= size ? at - size : at;
                places[i] = at;
                auto newer = at - wholes[i];
                newer = newer < 0 ? newer + size : newer;
                newers[i] = newer;
                olders[i] = newer == 0 ? size - 1 : newer - 1;
            }

            for (int i = 0; i < count; ++i)
            {
                const auto newer = delayLine[newers[i]];
                wets[i] = newer + fractions[i] * (delayLine[olders[i]] - newer);
            }

            for (int i = 0; i < count; ++i)
            {
                delayLine[places[i]] = samples[start + i] - feedbackSample;
                feedbackSample = wets[i] * feedbackNow;
            }
        }

        write = write + count >= size ? write + count - size : write + count;

        for (int i = 0; i < count; ++i)
            samples[start + i] = samples[start + i] * dryNow + wets[i] * wetNow;
    }

    writeIndex = write;
    lastOutput = feedbackSample;
}
} // namespace hxv
