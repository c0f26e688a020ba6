/*
 * Drives the synth as a host would: notes, controllers and parameter changes are sent first, then
 * a render applies them, and the checks read the voice count or the audio. Commands wait in a ring
 * until a render drains it, so a voice count read straight after noteOn does not yet include that
 * note. The tests cover the ring, voice stealing, mono and pedal behaviour, glide, channel layout,
 * preset changes and allocation. Each test builds its own synth.
 */
#include "SynthTestSupport.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using synthtest::makeSynth;
using synthtest::rate;
using synthtest::render;

namespace
{
// Rounds to the nearest frame, because a product just below a whole number would lose a frame in a
// plain cast.
int samples (double seconds) { return (int) std::lround (seconds * rate); }
} // namespace

TEST (BuiltInSynth, TheRingKeeps511CommandsAndDropsTheNext)
{
    auto synth = makeSynth ("analog:funk_clav_synth");

    // Nothing renders during this loop, so the ring only fills: 509 controller changes leave room
    // for exactly two more commands.
    for (int i = 0; i < 509; ++i)
        synth->sendController (1, i % 128);

    synth->noteOn (60, 0.8f); // the 510th
    synth->noteOn (64, 0.8f); // the 511th: the last one that fits
    synth->noteOn (67, 0.8f); // dropped
    EXPECT_EQ (synth->getDroppedCommandCount(), 1);

    render (*synth, 512);
    EXPECT_EQ (synth->getActiveVoiceCount(), 2);

    synth->noteOn (67, 0.8f);
    render (*synth, 512);
    EXPECT_EQ (synth->getActiveVoiceCount(), 3) << "a drained ring takes commands again";
}

TEST (BuiltInSynth, VoicesAreStolenOldestFirstAndARepeatedNoteKeepsItsVoice)
{
    auto synth = makeSynth ("analog:funk_clav_synth"); // poly, short release

    // The render after each note starts it in its own block, which gives the voices a clear order
    // of age. Nine keys, 48 to 56, compete for eight voices.
    for (int i = 0; i < 9; ++i)
    {
        synth->noteOn (48 + i, 0.8f);
        render (*synth, 64);
    }

    EXPECT_EQ (synth->getActiveVoiceCount(), 8);

    // The first note's voice went to the ninth, so releasing the other eight silences everything.
    for (int i = 1; i < 9; ++i)
        synth->noteOff (48 + i);

    EXPECT_GE (synthtest::renderUntilSilent (*synth, 2.0), 0.0);

    // The second strike of key 60 arrives before any render, and both strikes must still end up in
    // one voice.
    synth->noteOn (60, 0.8f);
    synth->noteOn (60, 0.5f);
    render (*synth, 512);
    EXPECT_EQ (synth->getActiveVoiceCount(), 1);

    synth->noteOn (62, 0.0f); // velocity 0 is a note-off
    synth->noteOff (60);
    render (*synth, 64);
    // The release has begun but lasts longer than 64 frames, so the voice still counts as active.
    EXPECT_EQ (synth->getActiveVoiceCount(), 1);
    EXPECT_GE (synthtest::renderUntilSilent (*synth, 2.0), 0.0);
}

TEST (BuiltInSynth, MonoReturnsToTheHeldNoteWithoutANewAttack)
{
    auto synth = makeSynth ("analog:classic_saw_lead");
    synth->setParamOverride (19, 0.5f); // sustain 0.5: a new attack would rise towards 1
    synth->sendController (5, 0);       // no glide, so the pitch jumps

    const auto c4 = 60, d4 = 62, e4 = 64;
    const auto audio = render (*synth, samples (2.0), 2, 512,
                               [&] (int at)
                               {
                                   // These comparisons work because the block size is 512 and
                                   // positions advance in steps of it. An event time that is no
                                   // multiple of the block size would never match.
                                   if (at == 0)
                                       synth->noteOn (c4, 0.8f);
                                   if (at == 512 * 10)
                                       synth->noteOn (d4, 0.8f);
                                   if (at == 512 * 20)
                                       synth->noteOn (e4, 0.8f);
                                   if (at == 512 * 80)
                                       synth->noteOff (e4);
                               });

    EXPECT_EQ (synth->getActiveVoiceCount(), 1);
    const auto lift = 512 * 80;
    // Compares the 0.2 seconds that end at the key lift with 0.2 seconds just after it. The 256
    // frames skipped leave out the moment of the pitch jump. A restarted attack would climb above
    // the 0.5 sustain and push the ratio away from 1.
    const auto before = synthtest::rms (audio, 0, lift - samples (0.2), samples (0.2));
    const auto after = synthtest::rms (audio, 0, lift + 256, samples (0.2));
    EXPECT_GT (before, 0.01f);
    EXPECT_NEAR (after / before, 1.0f, 0.15f) << "the envelope stays at sustain";

    // C4 and D4 are both still down, and the voice must go back to D4, the later of the two.
    const auto hz = synthtest::measureFundamental (audio, lift + samples (0.3), samples (0.4), synthtest::noteHz (d4));
    ASSERT_GT (hz, 0.0);
    EXPECT_NEAR (synthtest::centsBetween (hz, synthtest::noteHz (d4)), 0.0, 5.0);

    synth->noteOff (d4);
    synth->noteOff (c4);
    EXPECT_GE (synthtest::renderUntilSilent (*synth, 2.0), 0.0) << "lifting every key releases the voice";
}

TEST (BuiltInSynth, TheSustainPedalHoldsReleasedNotesUntilItIsLifted)
{
    // The second number is the count of voices the pedal should hold: two keys keep two voices on
    // the poly preset, but share one on the mono preset.
    const std::pair<const char*, int> cases[] = { { "analog:funk_clav_synth", 2 }, { "analog:gfunk_whine_lead", 1 } };

    for (const auto& [preset, held] : cases)
    {
        SCOPED_TRACE (preset);
        auto synth = makeSynth (preset);
        synth->sendController (64, 127);
        synth->noteOn (60, 0.8f);
        synth->noteOn (64, 0.8f);
        render (*synth, 512);
        synth->noteOff (60);
        synth->noteOff (64);
        // One second outlasts the release, so a voice that remains is held by the pedal and is not
        // merely fading.
        render (*synth, samples (1.0));
        EXPECT_EQ (synth->getActiveVoiceCount(), held);

        synth->sendController (64, 0);
        EXPECT_GE (synthtest::renderUntilSilent (*synth, 2.0), 0.0);
    }
}

TEST (BuiltInSynth, GlideTimeFollowsPortamentoTimeThenTheGlideMacro)
{
    struct Case
    {
        int cc5;
        float macro, macroDefault, glideMs;
        bool portamento;
        double seconds;
    };
    // A cc5 of -1 leaves the choice to the macro; from 0 up it overrides macro and portamento, so
    // 0 gives no glide even with the macro at 1. At its default the macro gives the preset's 65
    // ms. Below that the time falls with the square: 0.225 is half of 0.45, so 0.25 * 65 ms =
    // 16.25 ms. Above it, time is added, up to 390 ms at 1. With a default of 0, a macro of 0.5
    // gives 0.38 * 0.25 = 95 ms. Portamento with the macro at 0 gives 45 ms.
    const Case cases[] = {
        { 127, 0.5f, 0.45f, 65.0f, false, 0.8 },  { 0, 1.0f, 0.45f, 65.0f, true, 0.0 },
        { 1, 0.0f, 0.0f, 0.0f, false, 0.005 },     { -1, 0.45f, 0.45f, 65.0f, false, 0.065 },
        { -1, 0.0f, 0.0f, 0.0f, true, 0.045 },     { -1, 0.0f, 0.0f, 0.0f, false, 0.0 },
        { -1, 0.004f, 0.45f, 65.0f, false, 0.0 },  { -1, 0.5f, 0.0f, 0.0f, false, 0.38 * 0.25 },
        { -1, 0.225f, 0.45f, 65.0f, false, 0.25 * 0.065 },
        { -1, 1.0f, 0.45f, 65.0f, false, 0.325 + 0.065 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.cc5) + " " + juce::String (c.macro));
        EXPECT_NEAR (hxv::BuiltInSynth::glideTimeFor (c.cc5, c.macro, c.macroDefault, c.glideMs, c.portamento),
                     c.seconds, 1.0e-6);
    }
}

TEST (BuiltInSynth, ALegatoNoteGlidesOnlyWhenPortamentoTimeAllowsIt)
{
    // With CC5 at 127 the pitch is still on its way 100 ms after the new note; at 0 it has arrived.
    for (const auto cc5 : { 0, 127 })
    {
        SCOPED_TRACE (cc5);
        auto synth = makeSynth ("analog:gfunk_whine_lead");
        synth->sendController (5, cc5);
        const auto audio = render (*synth, samples (0.8), 2, 512,
                                   [&] (int at)
                                   {
                                       if (at == 0)
                                           synth->noteOn (48, 0.9f);
                                       if (at == 512 * 20)
                                           synth->noteOn (60, 0.9f);
                                   });
        // The window covers 100 to 150 ms after the second note. A CC5 of 127 means a glide of 0.8
        // seconds, so the pitch is then still between keys 48 and 60. Those 50 ms hold only about
        // 13 periods of C4, and the tolerance is wider than in the mono test.
        const auto start = 512 * 20 + samples (0.1);
        const auto arrived = synthtest::measureFundamental (audio, start, samples (0.05), synthtest::noteHz (60));

        if (cc5 == 0)
        {
            ASSERT_GT (arrived, 0.0);
            EXPECT_NEAR (synthtest::centsBetween (arrived, synthtest::noteHz (60)), 0.0, 25.0);
        }
        else
        {
            EXPECT_EQ (arrived, 0.0) << "still more than a semitone below C4";
        }
    }
}

TEST (BuiltInSynth, AOneChannelBufferGetsTheMonoSum)
{
    // Each call builds a new synth and plays the same notes, so the two renders can be compared
    // sample by sample. This relies on the synth rendering the same input identically each time.
    auto play = [] (int channels)
    {
        auto synth = makeSynth ("analog:warm_analog_pad"); // spread voices and chorus: left differs from right
        return render (*synth, samples (0.5), channels, 512,
                       [&] (int at)
                       {
                           if (at == 0)
                           {
                               synth->noteOn (60, 0.8f);
                               synth->noteOn (67, 0.8f);
                           }
                       });
    };

    const auto stereo = play (2);
    const auto mono = play (1);
    auto largestDifference = 0.0f, sideEnergy = 0.0f;

    for (int i = 0; i < mono.getNumSamples(); ++i)
    {
        const auto l = stereo.getSample (0, i), r = stereo.getSample (1, i);
        // The single channel is the average of the two: 0.4 left and 0.2 right must give 0.3.
        largestDifference = juce::jmax (largestDifference, std::abs (mono.getSample (0, i) - 0.5f * (l + r)));
        sideEnergy += (l - r) * (l - r);
    }

    EXPECT_LT (largestDifference, 1.0e-6f);
    // Without a real difference between left and right, the comparison above would pass even if
    // one channel were simply copied.
    EXPECT_GT (sideEnergy, 1.0e-3f);
}

TEST (BuiltInSynth, BadRenderRangesDoNothing)
{
    auto synth = makeSynth ("analog:classic_saw_lead");
    synth->noteOn (60, 1.0f);
    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    // Frames 200 to 299 run past the 256 in the buffer. The whole request is refused, not
    // shortened, so frames 200 to 255 stay silent too.
    synth->render (out, 200, 100);
    synth->render (out, -1, 10);
    synth->render (out, 0, 0);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (synth->getActiveVoiceCount(), 0) << "the ring is drained only by a render that renders";

    juce::AudioBuffer<float> empty;
    synth->render (empty, 0, 0);
    // The note sent before the refused calls is still waiting in the ring and starts now.
    synth->render (out, 0, 256);
    EXPECT_GT (out.getMagnitude (0, 256), 0.0f);
}

TEST (BuiltInSynth, AChangeOfPresetArrivesAtTheNextBlockAndKeepsSoundingVoicesOfTheSameModel)
{
    auto synth = makeSynth ("analog:warm_analog_pad");
    synth->noteOn (60, 0.8f);
    render (*synth, 512);
    ASSERT_TRUE (synth->loadPreset ("analog:poly_synth_brass", false));
    // The preset's info changes as soon as loadPreset returns, before a block has rendered with
    // the new sound.
    EXPECT_EQ (synth->getCurrentPresetInfo().name, "Poly Synth Brass");
    const auto audio = render (*synth, 4096);
    EXPECT_EQ (synth->getActiveVoiceCount(), 1);
    EXPECT_GT (synthtest::rms (audio, 0, 2048, 2048), 0.005f);
}

TEST (BuiltInSynth, AllNotesOffReleasesAndAllSoundOffSilencesAtOnce)
{
    auto synth = makeSynth ("analog:warm_analog_pad");

    for (const auto note : { 48, 55, 60, 64 })
        synth->noteOn (note, 0.8f);

    render (*synth, samples (0.5));
    EXPECT_EQ (synth->getActiveVoiceCount(), 4);
    // A release only: the four voices keep their place until their fade ends, unlike allSoundOff
    // below, which frees them within one block.
    synth->allNotesOff();
    render (*synth, 512);
    EXPECT_EQ (synth->getActiveVoiceCount(), 4) << "released voices fade out";
    EXPECT_GE (synthtest::renderUntilSilent (*synth, 3.0), 0.0);

    synth->noteOn (60, 0.8f);
    render (*synth, samples (0.3));
    synth->allSoundOff();
    const auto after = render (*synth, 512);
    EXPECT_EQ (synth->getActiveVoiceCount(), 0);
    // The peak covers the whole block from its first frame, so what the effects still hold must be
    // quiet at once as well.
    EXPECT_LT (synthtest::peak (after), 1.0e-3f);

    float scope[600];
    synth->getScopeSamples (scope, 600);
    EXPECT_EQ (scope[599], 0.0f) << "past 512 the scope is zero-filled";
}

TEST (BuiltInSynth, ParameterChangesAreSmoothedAndPickedUpWhilePlaying)
{
    auto synth = makeSynth ("analog:warm_analog_pad");
    synth->noteOn (57, 0.8f);
    render (*synth, samples (1.0));

    // A jump of the space macro and of the cutoff arrive in the next blocks, without a step.
    synth->setMacro (7, 1.0f);
    synth->setParamOverride (11, 300.0f);
    // Blocks of 37 frames put many block borders into the render, where an unsmoothed change would
    // show as a jump between neighbouring samples.
    const auto audio = render (*synth, samples (0.5), 2, 37);
    auto largestStep = 0.0f;

    for (int i = 1; i < audio.getNumSamples(); ++i)
        largestStep = juce::jmax (largestStep, std::abs (audio.getSample (0, i) - audio.getSample (0, i - 1)));

    EXPECT_LT (largestStep, 0.2f);
    EXPECT_TRUE (synthtest::allFinite (audio));
}

TEST (BuiltInSynth, SteadyRenderingAllocatesNothing)
{
    auto synth = makeSynth ("analog:warm_analog_pad");
    juce::AudioBuffer<float> out (2, 512);

    auto playBlock = [&] (int b)
    {
        synth->noteOn (48 + b % 24, 0.7f);
        // Releases the key struck 12 blocks earlier: block 20 strikes 68 and lets go of 56, which
        // block 8 struck. About twelve keys are therefore down at once, which keeps voice stealing
        // in the measured work.
        synth->noteOff (48 + (b + 12) % 24);
        synth->sendController (1, b % 128);
        synth->setPitchWheel (8192 + (b % 7) * 100);
        synth->setMacro (7, (float) (b % 10) / 10.0f);
        synth->setParamOverride (11, 400.0f + (float) (b % 9) * 200.0f);
        out.clear();
        synth->render (out, 0, 512);
    };

    // These blocks run before the counter exists, so anything set up on first use is not counted.
    for (int b = 0; b < 16; ++b)
        playBlock (b);

    testsupport::AllocationCounter counter;

    // The count goes on from 16 so the key pattern continues unbroken. The counter spans the
    // sending calls as well as render, so neither side may allocate.
    for (int b = 16; b < 300; ++b)
        playBlock (b);

    EXPECT_EQ (counter.getTotal(), 0u);
}
