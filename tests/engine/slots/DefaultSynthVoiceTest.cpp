/*
 * Renders notes through a JUCE Synthesiser and measures the audio: peaks for level and envelope,
 * upward zero crossings for pitch, and block-by-block minima for tremolo. VoiceRig holds the
 * settings and the synth, and each case sets its parameters before playing a note. Expected levels
 * derive from 0.22 times velocity for the default voice and 0.3 times velocity for the simple
 * sine.
 */
#include "engine/slots/DefaultSynthVoice.h"
#include "engine/slots/SimpleSineVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

struct VoiceRig
{
    // Declared before the synth so that it is destroyed after it. The voice must see changes made
    // here after construction, since the tests set parameters on a finished rig.
    hxv::DefaultVoiceParams params;
    juce::Synthesiser synth;

    VoiceRig()
    {
        synth.addVoice (new hxv::DefaultSynthVoice (params));
        synth.addSound (new hxv::DefaultSynthSound());
        synth.setCurrentPlaybackSampleRate (rate);
    }

    /** Renders count samples in blocks of blockSize; a note-on of `note` at sample 0 and its
        note-off at offSample (or none when negative). */
    juce::AudioBuffer<float> play (int note, float velocity, int count, int offSample = -1, int blockSize = 512)
    {
        juce::AudioBuffer<float> out (2, count);
        // The synthesiser adds its output to what the buffer already holds, so it has to start
        // from silence.
        out.clear();

        for (int start = 0; start < count; start += blockSize)
        {
            const auto n = std::min (blockSize, count - start);
            juce::MidiBuffer midi;

            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);

            // The event position is relative to the block: with blocks of 333, a note-off at 24000
            // falls in the block starting at 23976, at offset 24.
            if (offSample >= start && offSample < start + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), offSample - start);

            // The view refers to the memory of out, so rendering into it fills the result without
            // a copy.
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
            synth.renderNextBlock (view, midi, 0, n);
        }

        return out;
    }
};

float peakOf (const juce::AudioBuffer<float>& b, int start, int n) { return b.getMagnitude (0, start, n); }

int zeroCrossingsUp (const juce::AudioBuffer<float>& b, int start, int n)
{
    int crossings = 0;

    // The previous sample must be strictly negative, so a stretch of zeros adds no crossings.
    for (int i = start + 1; i < start + n; ++i)
        if (b.getSample (0, i - 1) < 0.0f && b.getSample (0, i) >= 0.0f)
            ++crossings;

    return crossings;
}
} // namespace

TEST (DefaultSynthVoice, Note69IsA440HzSineWithTheDefaultEnvelope)
{
    VoiceRig rig;
    const auto out = rig.play (69, 1.0f, 48000, 24000, 333);

    EXPECT_NEAR (peakOf (out, 0, 24), 0.11f, 0.09f) << "still in the 1 ms attack";
    EXPECT_NEAR (peakOf (out, 4800, 19200), 0.22f, 0.005f) << "sustain 1.0 at 0.22 x velocity";
    EXPECT_NEAR (zeroCrossingsUp (out, 4800, 19200), 176, 1) << "440 Hz over 0.4 s";

    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "both channels carry the voice";

    // Halfway through a 9600-sample release the level should be near half of 0.22; the two bounds
    // accept about 0.077 to 0.143.
    EXPECT_GT (peakOf (out, 24000 + 4800, 480), 0.22f * 0.35f) << "0.1 s into the 0.2 s release";
    EXPECT_LT (peakOf (out, 24000 + 4800, 480), 0.22f * 0.65f);
    EXPECT_EQ (peakOf (out, 24000 + 9700, 14300), 0.0f) << "silent after the release";
}

TEST (DefaultSynthVoice, ClampsItsSettings)
{
    struct Case { const char* what; float attack; float release; float expectedPeakAt10ms; int samplesToSilence; };
    // At 10 ms a 10 s attack has covered a thousandth of its rise, giving 0.00022, while an
    // unclamped 20 s would give half that. A release of 1 ms is 48 samples, so silence is due
    // within 100; -1 skips that check.
    const Case cases[] = { { "release 0 plays as 1 ms", 0.001f, 0.0f, 0.22f, 100 },
                           { "attack 20 s plays as 10 s", 20.0f, 0.2f, 0.22f * 0.001f, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VoiceRig rig;
        rig.params.attack = c.attack;
        rig.params.release = c.release;
        const auto out = rig.play (69, 1.0f, 9600, 4800);

        EXPECT_NEAR (peakOf (out, 480, 48), c.expectedPeakAt10ms, c.expectedPeakAt10ms * 0.1f + 1.0e-5f);

        if (c.samplesToSilence > 0)
        {
            EXPECT_EQ (peakOf (out, 4800 + c.samplesToSilence, 4700), 0.0f);
        }
    }
}

TEST (DefaultSynthVoice, WaveformsFilterAndTremolo)
{
    {
        VoiceRig rig;
        rig.params.waveform = 7;
        rig.params.cutoffHz = 20000.0f;
        const auto out = rig.play (69, 1.0f, 9600);
        EXPECT_NEAR (peakOf (out, 4800, 4800), 0.22f, 0.005f) << "an unknown waveform is a sine";
        EXPECT_NEAR (zeroCrossingsUp (out, 4800, 4800), 44, 1);
    }
    {
        VoiceRig rig;
        rig.params.waveform = 3;
        rig.params.cutoffHz = 20000.0f;
        const auto out = rig.play (69, 0.5f, 9600);
        // One sample is enough for a square wave, whose magnitude stays level between edges; 0.22
        // x 0.5 gives 0.11.
        EXPECT_NEAR (std::abs (out.getSample (0, 4810)), 0.11f, 0.01f) << "square of 0.22 x velocity";
    }
    {
        // Cutoff 100 Hz plus 1000 Hz x 0.5 filters at 600 Hz: a one-pole at 600 Hz passes a 440 Hz sine
        // at about 1 / sqrt (1 + (440/600)^2), clearly more than the 100 Hz it would give alone.
        VoiceRig rig;
        rig.params.cutoffHz = 100.0f;
        rig.params.velocityToCutoffHz = 1000.0f;
        const auto out = rig.play (69, 0.5f, 9600);
        // Dividing by 0.11, the unfiltered level at velocity 0.5, leaves the filter's gain: about
        // 0.81 at 600 Hz, against 0.22 at 100 Hz.
        const auto gain = peakOf (out, 4800, 4800) / 0.11f;
        EXPECT_NEAR (gain, 1.0f / std::sqrt (1.0f + (440.0f / 600.0f) * (440.0f / 600.0f)), 0.08f);
    }
    {
        VoiceRig rig;
        rig.params.lfoDepth = 1.0f;
        rig.params.lfoRateHz = 5.0f;
        const auto out = rig.play (69, 1.0f, 48000);
        int troughs = 0;

        for (int block = 0; block + 480 <= 48000; block += 480)
        {
            // A trough is a 10 ms block no louder than its neighbours. The first block is compared
            // with itself and the last with 1.0, so neither reads outside the buffer.
            const auto before = peakOf (out, block - 480 < 0 ? 0 : block - 480, 480);
            const auto here = peakOf (out, block, 480);
            const auto after = block + 960 <= 48000 ? peakOf (out, block + 480, 480) : 1.0f;

            if (here < 0.03f && here <= before && here <= after)
                ++troughs;
        }

        EXPECT_EQ (troughs, 5) << "depth 1 at 5 Hz swings to silence five times a second";
        EXPECT_NEAR (peakOf (out, 0, 48000), 0.22f, 0.01f);
    }
}

TEST (SimpleSineVoice, PlaysAtPointThreeTimesVelocity)
{
    juce::Synthesiser synth;
    synth.addVoice (new hxv::SimpleSineVoice());
    synth.addSound (new hxv::SimpleSineSound());
    synth.setCurrentPlaybackSampleRate (rate);
    juce::AudioBuffer<float> out (1, 24000);
    out.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    synth.renderNextBlock (out, midi, 0, 24000);
    // Measured from 0.25 s onwards, when the level must have settled at 0.3 x 0.7 = 0.21.
    EXPECT_NEAR (out.getMagnitude (0, 12000, 12000), 0.3f * 0.7f, 0.01f) << "sustain 0.7";
}
