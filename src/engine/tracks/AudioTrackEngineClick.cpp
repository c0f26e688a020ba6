/*
 * Turns beat positions into short synthesised clicks and mixes them into the output block.
 * startCountIn and cancelCountIn only set atomics; renderMetronome reads them for each block,
 * works out whether a beat falls inside it and starts the voice at that sample, and
 * renderClickVoice then adds the sound. A running count-in takes the place of the metronome. There
 * is one voice, so a new click cuts off the tail of the previous one.
 */
#include "engine/tracks/AudioTrackEngine.h"

#include <cmath>

// The metronome and the recording count-in: one click voice, synthesised per sample.
namespace hxv
{
namespace
{
// Slack for rounding when beats are compared: a position of 1.0000000001 still counts as beat 1,
// and a beat that lands on the end of a block is left to the next one.
constexpr double epsilon = 1e-9;

struct ClickSound
{
    double frequency, timeConstant, amplitude;
};

ClickSound clickSound (bool accent, float level) noexcept
{
    return accent ? ClickSound { 1500.0, 0.018, 0.55 * level } : ClickSound { 1000.0, 0.014, 0.38 * level };
}
} // namespace

double AudioTrackEngine::startCountIn (int bars, double bpm)
{
    bars = juce::jlimit (1, 4, bars);
    countInBpm.store (bpm <= 0.0 || ! std::isfinite (bpm) ? 120.0 : juce::jlimit (20.0, 320.0, bpm));
    const double length = (double) juce::jmax (1, beatsPerBar.load()) * bars;
    countInLengthBeats.store (length);
    countInElapsedBeats.store (0.0);
    countInFinished.store (false);
    // renderMetronome picks this up and forgets the last beat clicked. Without it, a count-in
    // cancelled after its first click would leave 0 there and the next one would start without its
    // click.
    clickResetRequest.store (true);
    // Stored last, so that a block which sees the count-in become active also finds its tempo,
    // length and zeroed position.
    countInActive.store (true);
    return length;
}

void AudioTrackEngine::cancelCountIn()
{
    countInActive.store (false);
    countInFinished.store (false);
    countInLengthBeats.store (0.0);
    countInElapsedBeats.store (0.0);
}

double AudioTrackEngine::getCountInRemainingBeats() const noexcept
{
    if (! countInActive.load())
        return 0.0;
    return juce::jmax (countInLengthBeats.load() - countInElapsedBeats.load(), 0.0);
}

void AudioTrackEngine::triggerClick (bool accent, int delaySamples) noexcept
{
    click.accent = accent;
    click.phase = 0.0;
    click.envelope = 1.0;
    click.delaySamples = juce::jmax (delaySamples, 0);
    click.active = true;
}

void AudioTrackEngine::startClickAt (double fraction, int n, bool accented) noexcept
{
    // At most n - 1, so that the click begins within its own block: 0.46875 of 512 samples is a
    // delay of 240.
    const int delay = juce::jlimit (0, n - 1, (int) std::lround (n * juce::jlimit (0.0, 1.0, fraction)));
    triggerClick (accented, delay);
}

void AudioTrackEngine::renderMetronome (const RenderContext& context, juce::AudioBuffer<float>& buffer,
                                        int startSample) noexcept
{
    if (clickResetRequest.exchange (false))
        lastMetronomeBeat = lastCountInBeat = -1;

    const bool counting = countInActive.load();
    const bool metronome = metronomeEnabled.load() && context.playing;
    if (! counting && ! metronome)
    {
        // Cuts the tail at once and forgets the last beat, so that playback started again on the
        // same beat clicks it.
        click.active = false;
        lastMetronomeBeat = -1;
        return;
    }

    const double sr = context.sampleRate;
    const int n = context.numSamples;
    if (sr <= 0.0 || n <= 0)
        return;

    const juce::int64 perBar = juce::jmax (1, beatsPerBar.load());

    if (counting)
    {
        const double beatsInBlock = countInBpm.load() / 60.0 * n / sr;
        const double e = countInElapsedBeats.load();
        const double length = countInLengthBeats.load();
        const auto next = (juce::int64) std::ceil (e - epsilon);
        // Beats run from 0 to below the length: a bar of four clicks 0, 1, 2 and 3, while beat 4
        // is where the count-in ends.
        if (next >= 0 && e + beatsInBlock - epsilon > (double) next && (double) next < length - epsilon
            && next != lastCountInBeat)
        {
            const double fraction = beatsInBlock <= 1e-12 ? 0.0 : ((double) next - e) / beatsInBlock;
            startClickAt (fraction, n, next % perBar == 0);
            lastCountInBeat = next;
        }

        countInElapsedBeats.store (e + beatsInBlock);
        if (e + beatsInBlock >= length - epsilon)
        {
            countInActive.store (false);
            countInFinished.store (true);
        }
    }
    else
    {
        const double bpm = context.bpm <= 0.0 ? 120.0 : juce::jlimit (20.0, 320.0, context.bpm);
        const double ratio = context.playbackRateRatio <= 0.0 ? 1.0 : juce::jlimit (0.25, 4.0, context.playbackRateRatio);
        // At 120 BPM, 0.495 s is beat 0.99. A block of 512 samples at 48000 Hz covers about 0.0213
        // beats at ratio 1, so beat 1 falls 0.01 / 0.0213, or about 0.469, of the way into it.
        const double b = juce::jmax (context.positionSeconds, 0.0) * bpm / 60.0;
        const double beatsInBlock = bpm * ratio / 60.0 * n / sr;

        // Lets a beat sound again after a jump back: with 7 clicked last and the position now at
        // 6.2, beat 7 would otherwise be taken for a repeat.
        if (lastMetronomeBeat >= 0 && b < (double) lastMetronomeBeat - 0.5)
            lastMetronomeBeat = -1;

        const auto next = (juce::int64) std::ceil (b - epsilon);
        if (next >= 0 && b + beatsInBlock - epsilon > (double) next && next != lastMetronomeBeat)
        {
            const double fraction = beatsInBlock <= 1e-12 ? 0.0 : ((double) next - b) / beatsInBlock;
            startClickAt (fraction, n, next % perBar == 0);
            lastMetronomeBeat = next;
        }
    }

    renderClickVoice (buffer, startSample, n, sr);
}

void AudioTrackEngine::renderClickVoice (juce::AudioBuffer<float>& buffer, int startSample, int n, double sr) noexcept
{
    const float level = clickLevel.load();
    if (! click.active || level <= 0.0001f)
        return;

    const auto sound = clickSound (click.accent, level);
    // The envelope falls to 1/e in timeConstant seconds, so it reaches the 0.0001 cut-off after
    // about 9.2 of them, some 0.17 s for an accent.
    const double decay = std::exp (-1.0 / (sr * sound.timeConstant));
    const double step = juce::MathConstants<double>::twoPi * sound.frequency / sr;
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int length = juce::jmin (n, buffer.getNumSamples() - startSample);

    for (int i = 0; i < length; ++i)
    {
        // The delay is kept in the voice, so if the buffer ends first the countdown goes on in the
        // next block.
        if (click.delaySamples > 0)
        {
            --click.delaySamples;
            continue;
        }
        if (! click.active)
            break;

        const double value = (std::sin (click.phase) + 0.25 * std::sin (2.0 * click.phase)) * click.envelope
                             * sound.amplitude;
        for (int c = 0; c < channels; ++c)
            buffer.addSample (c, startSample + i, (float) value);

        click.phase += step;
        if (click.phase >= juce::MathConstants<double>::twoPi)
            click.phase -= juce::MathConstants<double>::twoPi;
        click.envelope *= decay;
        if (click.envelope < 0.0001)
        {
            click.active = false;
            click.envelope = 0.0;
        }
    }
}
} // namespace hxv
