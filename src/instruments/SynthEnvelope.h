/*
 * Produces a linear attack, decay, sustain and release level, one value per sample. noteOn and
 * noteOff choose the stage, getNextSample or fill steps the shared envelopeVal by that stage's
 * rate, and goToNextState moves on when the level reaches the stage's end. Attack and decay rates
 * are worked out ahead whenever the parameters change, so the sample rate has to be set first. run
 * and endRun let a caller do the stepping itself and hand the final level back.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace hxv
{
/**
    The framework's linear ADSR (juce::ADSR), step for step: the same rates, stages and values sample
    by sample. It adds fill, which gives a run of samples at once and writes a held stage (sustain or
    idle) without stepping it sample by sample; the voices spend most of a note there.
*/
class SynthEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    SynthEnvelope() noexcept { recalculateRates(); }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }

    bool isActive() const noexcept { return state != State::idle; }
    // Stores the rate alone: attackRate and decayRate keep their old values until the next
    // setParameters, while noteOff reads the new rate straight away.
    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    void reset() noexcept
    {
        envelopeVal = 0.0f;
        state = State::idle;
    }

    void noteOn() noexcept
    {
        // The level is not zeroed here, so a note retriggered while sounding rises from where it
        // is; from 0.4 the attack covers only the remaining 0.6, at the usual rate.
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            envelopeVal = 1.0f;
            state = State::decay;
        }
        else
        {
            envelopeVal = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;

        if (parameters.release > 0.0f)
        {
            // Measured from the current level, not from sustain, so a release takes its full time
            // wherever it starts: from 0.5 over 0.1 s at 48000 Hz, 0.5 / 4800 is about 0.000104 a
            // sample.
            releaseRate = (float) (envelopeVal / (parameters.release * sampleRate));
            state = State::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        switch (state)
        {
            case State::idle:
                return 0.0f;

            case State::attack:
                envelopeVal += attackRate;

                if (envelopeVal >= 1.0f)
                {
                    // Clamped before the stage changes, so an overshoot such as 1.02 is never
                    // output and decay starts from exactly 1.
                    envelopeVal = 1.0f;
                    goToNextState();
                }

                break;

            case State::decay:
                envelopeVal -= decayRate;

                if (envelopeVal <= parameters.sustain)
                {
                    envelopeVal = parameters.sustain;
                    goToNextState();
                }

                break;

            case State::sustain:
                // Read afresh each sample, so a new sustain level takes effect at once, without a
                // ramp.
                envelopeVal = parameters.sustain;
                break;

            case State::release:
                envelopeVal -= releaseRate;

                // The next state is idle, whose reset also zeroes envelopeVal, so the value
                // returned below is 0 and not negative.
                if (envelopeVal <= 0.0f)
                    goToNextState();

                break;
        }

        return envelopeVal;
    }

    /** The current stage as one step a sample, for envelopes stepped side by side: its value, the
        step each sample adds (0 where it holds) and the level whose reaching ends it. */
    struct Run
    {
        enum Kind
        {
            idle,
            sustain,
            rising,
            falling
        };

        float value = 0.0f, step = 0.0f, end = 0.0f;
        Kind kind = idle;
    };

    Run run() const noexcept
    {
        switch (state)
        {
            case State::attack: return { envelopeVal, attackRate, 1.0f, Run::rising };
            case State::decay: return { envelopeVal, -decayRate, parameters.sustain, Run::falling };
            case State::release: return { envelopeVal, -releaseRate, 0.0f, Run::falling };
            case State::sustain: return { parameters.sustain, 0.0f, 0.0f, Run::sustain };
            case State::idle:
            default: return { 0.0f, 0.0f, 0.0f, Run::idle };
        }
    }

    /** Ends a run that did not reach its stage's end (or held in sustain) at value, as fill would. */
    void endRun (float value) noexcept { envelopeVal = value; }

    /** The next count values of getNextSample, into out. */
    void fill (float* out, int count) noexcept
    {
        // Each moving stage steps a local copy: out may alias the members, so stepping envelopeVal
        // itself would store and reload it at every sample.
        for (int i = 0; i < count;)
        {
            switch (state)
            {
                case State::sustain:
                    // Written back to the member as well, so a later release starts from the held
                    // level.
                    envelopeVal = parameters.sustain;
                    std::fill (out + i, out + count, envelopeVal);
                    return;

                case State::idle:
                    std::fill (out + i, out + count, 0.0f);
                    return;

                case State::attack:
                {
                    const auto rate = attackRate;
                    auto value = envelopeVal;

                    for (; i < count; ++i)
                    {
                        value += rate;

                        if (value >= 1.0f)
                        {
                            value = 1.0f;
                            envelopeVal = value;
                            goToNextState();
                            // The break skips the loop's own ++i, so the index moves on here; the
                            // outer loop then fills the rest from the next stage. With level 0.5,
                            // rate 0.25, decay rate 0.1, sustain 0.85 and count 4, out gets 0.75,
                            // 1, 0.9, 0.85.
                            out[i++] = value;
                            break;
                        }

                        out[i] = value;
                    }

                    envelopeVal = value;
                    break;
                }

                case State::decay:
                {
                    const auto rate = decayRate, floor = parameters.sustain;
                    auto value = envelopeVal;

                    for (; i < count; ++i)
                    {
                        value -= rate;

                        if (value <= floor)
                        {
                            value = floor;
                            envelopeVal = value;
                            goToNextState();
                            out[i++] = value;
                            break;
                        }

                        out[i] = value;
                    }

                    envelopeVal = value;
                    break;
                }

                case State::release:
                {
                    const auto rate = releaseRate;
                    auto value = envelopeVal;

                    for (; i < count; ++i)
                    {
                        value -= rate;

                        if (value <= 0.0f)
                        {
                            goToNextState(); // idle, at zero
                            // reset has zeroed the member; taking it back keeps the store after
                            // the loop from restoring a negative level.
                            value = envelopeVal;
                            out[i++] = value;
                            break;
                        }

                        out[i] = value;
                    }

                    envelopeVal = value;
                    break;
                }
            }
        }
    }

private:
    enum class State
    {
        idle,
        attack,
        decay,
        sustain,
        release
    };

    void recalculateRates() noexcept
    {
        // -1 marks a stage with no duration, so the tests for a rate above zero skip it. A stage
        // with time but no distance gets 0 and is skipped as well, as decay is when sustain is 1.
        auto getRate = [] (float distance, float timeInSeconds, double sr)
        { return timeInSeconds > 0.0f ? (float) (distance / (timeInSeconds * sr)) : -1.0f; };

        attackRate = getRate (1.0f, parameters.attack, sampleRate);
        decayRate = getRate (1.0f - parameters.sustain, parameters.decay, sampleRate);
        releaseRate = getRate (parameters.sustain, parameters.release, sampleRate);

        // All three rates are fresh by now, which matters because goToNextState reads decayRate.
        // Decay also ends if sustain has been raised to or above the current level, as there is
        // nothing left to fall.
        if ((state == State::attack && attackRate <= 0.0f)
            || (state == State::decay && (decayRate <= 0.0f || envelopeVal <= parameters.sustain))
            || (state == State::release && releaseRate <= 0.0f))
            goToNextState();
    }

    // Does nothing in sustain or idle, which have no end of their own to reach.
    void goToNextState() noexcept
    {
        if (state == State::attack)
            state = decayRate > 0.0f ? State::decay : State::sustain;
        else if (state == State::decay)
            state = State::sustain;
        else if (state == State::release)
            reset();
    }

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float envelopeVal = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
} // namespace hxv
