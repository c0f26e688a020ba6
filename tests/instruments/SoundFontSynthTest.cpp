/*
 * Plays small fonts built in memory through the synth and checks what sounds. A typical test
 * describes a font as zones of generators, loads it with makeSynth, sends notes and controllers,
 * and renders between them so that envelopes and fades advance. Results are read either from the
 * voice pool, where a voice's preset, key, envelope segment and region tell what it is doing, or
 * from the rendered audio, by level and zero crossings. Since time passes only in render, several
 * checks right after a note event see the voice's starting state.
 */
#include "instruments/SoundFontSynth.h"
#include "instruments/SoundFontTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hxv;
using testsupport::sf2Gen;
using testsupport::sf2Range;

namespace
{
// Hands back null when the font doesn't load, so callers assert on the pointer before using it.
// The levels and voice counts expected below depend on the rate, output setting and limit of 64
// voices chosen here.
std::unique_ptr<SoundFontSynth> makeSynth (const testsupport::Sf2Builder& builder)
{
    const auto block = builder.build();
    testsupport::Sf2MemoryStream stream (block);
    auto synth = loadSoundFont (stream.get());
    if (synth != nullptr)
    {
        synth->setOutput ((float) sf2test::rate, 0.0f);
        synth->setMaxVoices (64);
        synth->getChannel();
    }
    return synth;
}

// Renders seconds of the synth into a stereo buffer.
juce::AudioBuffer<float> render (SoundFontSynth& synth, double seconds, int block = 256)
{
    // A fraction of a frame is dropped: 0.05 s gives 2205 frames, which are then rendered as eight
    // blocks of 256 and one of 157.
    const int total = (int) (seconds * sf2test::rate);
    juce::AudioBuffer<float> out (2, total);
    // Holds one block of interleaved left and right samples, hence two floats per frame; the loop
    // below splits them into the buffer's channels.
    std::vector<float> work ((size_t) block * 2);
    for (int done = 0; done < total; done += block)
    {
        // The last block shrinks to what is left, so the synth advances by exactly the requested
        // time and the writes stay inside the buffer.
        const int n = std::min (block, total - done);
        synth.renderStereo (work.data(), n);
        for (int i = 0; i < n; ++i)
        {
            out.setSample (0, done + i, work[(size_t) (2 * i)]);
            out.setSample (1, done + i, work[(size_t) (2 * i + 1)]);
        }
    }
    return out;
}

// Counts the key's voices on one side of the note off: released picks those whose segment is
// release or later, otherwise those still held. A playingPreset of -1 marks a free voice, whose
// key may be left over from an earlier note and must not count.
int voicesOnKey (SoundFontSynth& synth, int key, bool released)
{
    int n = 0;
    for (auto& v : synth.getVoices())
        if (v.playingPreset != -1 && v.playingKey == key && (v.ampEnv.segment >= SoundFontEnvelope::release) == released)
            ++n;
    return n;
}
} // namespace

TEST (SoundFontSynth, NoteOffReleasesTheOldestNoteOfTheKeyWithAllItsLayers)
{
    // Two layers (no pedal), then the same with the sustain pedal down.
    auto synth = makeSynth (sf2test::sineFont ({ {}, { sf2Gen (sf2test::pan, 200) } }));
    ASSERT_NE (synth, nullptr);

    // Both zones cover the whole keyboard, so each note on starts two voices: two notes make four.
    synth->noteOn (0, 60, 1.0f);
    synth->noteOn (0, 60, 1.0f);
    ASSERT_EQ (voicesOnKey (*synth, 60, false), 4);
    uint32_t first = UINT32_MAX;
    for (auto& v : synth->getVoices())
        if (v.playingPreset != -1)
            first = std::min (first, v.playIndex);

    // One note off must end one note, not the key: the two layers with the lowest playIndex go
    // into release and the later note's two stay held. Layers of one note share a playIndex, which
    // is how they are recognised as belonging together.
    synth->channelNoteOff (60);
    EXPECT_EQ (voicesOnKey (*synth, 60, true), 2);
    EXPECT_EQ (voicesOnKey (*synth, 60, false), 2);
    for (auto& v : synth->getVoices())
    {
        if (v.playingPreset != -1 && v.ampEnv.segment >= SoundFontEnvelope::release)
        {
            EXPECT_EQ (v.playIndex, first);
        }
    }

    // With controller 64 at 127 the note off is only remembered; the release follows when the
    // pedal comes up.
    synth->channelController (64, 127);
    synth->channelNoteOff (60);
    EXPECT_EQ (voicesOnKey (*synth, 60, false), 2) << "the pedal holds the second note";
    synth->channelController (64, 0);
    EXPECT_EQ (voicesOnKey (*synth, 60, false), 0);
}

TEST (SoundFontSynth, ExclusiveClassCutsThePreviousNoteWithinTenMilliseconds)
{
    auto synth = makeSynth (sf2test::sineFont ({ { sf2Gen (sf2test::exclusiveClass, 1) } }));
    ASSERT_NE (synth, nullptr);

    synth->noteOn (0, 60, 1.0f);
    render (*synth, 0.05);
    synth->noteOn (0, 64, 1.0f);
    // The cut happens at the new note on itself, so the old voice is already in release before
    // anything is rendered.
    EXPECT_EQ (voicesOnKey (*synth, 60, true), 1);
    // The 10 ms of the fade plus 64 frames of slack, about 505 frames in all; by then the old
    // voice must be free again.
    render (*synth, 0.01 + 64.0 / sf2test::rate);
    EXPECT_EQ (voicesOnKey (*synth, 60, true) + voicesOnKey (*synth, 60, false), 0);
    EXPECT_EQ (voicesOnKey (*synth, 64, false), 1);
}

TEST (SoundFontSynth, SixtyFourVoicesAtMostAndOnlyReleasingVoicesAreStolen)
{
    // A release of 0 timecents lasts 1 s, and nothing is rendered in this test, so a released
    // voice remains in the pool until a new note takes it.
    auto synth = makeSynth (sf2test::sineFont ({ { sf2Gen (sf2test::releaseVolEnv, 0) } }));
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->getMaxVoices(), 64);

    for (int k = 0; k < 64; ++k)
        synth->noteOn (0, k, 0.5f);
    EXPECT_EQ (synth->getActiveVoiceCount(), 64);

    synth->noteOn (0, 100, 0.5f);
    EXPECT_EQ (voicesOnKey (*synth, 100, false), 0) << "no voice in release: the new note sounds nothing";
    EXPECT_EQ (synth->getActiveVoiceCount(), 64);

    // Key 10's voice is now the one voice in release, so the next note has exactly one candidate.
    // The total stays at 64 because the voice changes hands.
    synth->channelNoteOff (10);
    synth->noteOn (0, 100, 0.5f);
    EXPECT_EQ (voicesOnKey (*synth, 100, false), 1);
    EXPECT_EQ (voicesOnKey (*synth, 10, true), 0) << "the releasing voice was reused";
    EXPECT_EQ (synth->getActiveVoiceCount(), 64);
}

TEST (SoundFontSynth, AmplitudeEnvelopeFollowsAttackDecaySustainAndRelease)
{
    // Attack 0.25 s (-2400 timecents), decay 1 s, sustain 60 cB (gain 0.501), release 0.5 s (-1200).
    auto synth = makeSynth (sf2test::sineFont ({ { sf2Gen (sf2test::attackVolEnv, -2400),
                                                   sf2Gen (sf2test::decayVolEnv, 0),
                                                   sf2Gen (sf2test::sustainVolEnv, 60),
                                                   sf2Gen (sf2test::releaseVolEnv, -1200) } }));
    ASSERT_NE (synth, nullptr);
    synth->noteOn (0, sf2test::sineRootKey, 1.0f);
    auto held = render (*synth, 1.0);
    // Released exactly at the end of the first buffer, so time 0 of the second buffer is the start
    // of the release.
    synth->channelNoteOff (sf2test::sineRootKey);
    auto released = render (*synth, 0.6);

    // Comes to 0.25: the RMS of a sine is its peak times 0.707, here 0.5, and the centre pan gives
    // each side another 0.707. Dividing by it turns measured RMS into envelope gain.
    const double full = std::sqrt (0.5) * 0.5 * std::sqrt (0.5); // sine 0.5, centre pan law
    // 10 ms holds about 2.2 periods of the 220.5 Hz sine: enough for a usable RMS, yet short
    // against the envelope's segments.
    const double window = 0.01;
    auto level = [&] (const juce::AudioBuffer<float>& b, double t) { return sf2test::rms (b, 0, t - window / 2, t + window / 2) / full; };

    EXPECT_NEAR (level (held, 0.125), 0.5, 0.06) << "half way up the linear attack";
    EXPECT_NEAR (level (held, 0.245), 1.0, 0.06);
    // The decay reaches the sustain gain ln(0.501)/-9.226 = 7.5 % into its second and then holds.
    EXPECT_GT (level (held, 0.25 + 0.06), 0.55);
    // Shows that the decay stops at the sustain level: an unchecked curve would be down to
    // exp(-9.226 * 0.09) = 0.44 here, outside the tolerance. At 0.06 s it is still at 0.575, just
    // above the bound before.
    EXPECT_NEAR (level (held, 0.25 + 0.09), 0.501, 0.04);
    EXPECT_NEAR (level (held, 0.9), 0.501, 0.02);
    // Release: an 80 dB exponential fall over 0.5 s, so -40 dB after 0.25 s.
    EXPECT_NEAR (sf2test::toDb (level (released, 0.25)) - sf2test::toDb (0.501), -40.0, 3.0);
    // The 0.6 s rendered outlast the 0.5 s release, so the voice must have been given back.
    EXPECT_EQ (synth->getActiveVoiceCount(), 0);
}

TEST (SoundFontSynth, KeyScaledHoldAndDecayStopAtTheLongestTheFormatAllows)
{
    // Key scaling of 1200 timecents a key: key 0 asks for 2^50 seconds, which would overflow the sample
    // count and skip the segment; it is held to the format's longest (5000 and 8000 timecents).
    constexpr int keynumToHold = 39, keynumToDecay = 40;

    // One key-scaled segment: the zone's generators, the key played, the segment the voice should
    // start in, and that segment's expected length.
    struct Case
    {
        const char* name;
        std::vector<testsupport::Sf2Gen> zone;
        int key;
        uint8_t segment;
        double seconds;
    };

    // Scaling counts keys from 60. Key 59 with 100 per key adds 100 to the hold of -1200, giving
    // -1100 timecents or 0.53 s. At key 0 the addition is 60 * 1200 = 72000 on top of the default
    // -12000, so the limits apply: about 18 s of hold and 102 s of decay.
    const Case cases[] = {
        { "hold at key 0", { sf2Gen (keynumToHold, 1200) }, 0, SoundFontEnvelope::hold, std::pow (2.0, 5000.0 / 1200.0) },
        { "hold at key 59", { sf2Gen (sf2test::holdVolEnv, -1200), sf2Gen (keynumToHold, 100) }, 59, SoundFontEnvelope::hold,
          std::pow (2.0, -1100.0 / 1200.0) },
        { "decay at key 0", { sf2Gen (keynumToDecay, 1200), sf2Gen (sf2test::sustainVolEnv, 1440) }, 0,
          SoundFontEnvelope::decay, std::pow (2.0, 8000.0 / 1200.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto synth = makeSynth (sf2test::sineFont ({ c.zone }));
        ASSERT_NE (synth, nullptr);
        synth->noteOn (0, c.key, 1.0f);

        const auto& env = synth->getVoices().front().ampEnv;
        // Read before any rendering, so the note must enter this segment at note on, with the
        // default-length segments before it passed over.
        EXPECT_EQ (env.segment, c.segment);

        // (A silent sustain lets the decay run its whole time.)
        EXPECT_NEAR (env.samplesUntilNextSegment, c.seconds * sf2test::rate, 0.001 * c.seconds * sf2test::rate);
        // A segment whose count had gone wrong could let the voice run out early; it must still be
        // there after 50 ms.
        render (*synth, 0.05);
        EXPECT_EQ (synth->getActiveVoiceCount(), 1);
    }
}

TEST (SoundFontSynth, PitchFollowsKeyWheelAndTuning)
{
    auto synth = makeSynth (sf2test::sineFont ({ {} }));
    ASSERT_NE (synth, nullptr);

    struct Case
    {
        int key, wheel;
        float range, tuning;
        double semitones;
    };
    // The wheel's centre is 8192, so 16383 gives 8191/8192 of the range, close enough to the full
    // 2 or 12 semitones for the tolerance below.
    const Case cases[] = { { 57, 8192, 2, 0, 0 },  { 69, 8192, 2, 0, 0 },  { 57, 16383, 2, 0, 2 }, { 57, 0, 2, 0, -2 },
                           { 57, 16383, 12, 0, 12 }, { 57, 8192, 2, -1.5f, -1.5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("key %d wheel %d range %.1f tuning %.1f", c.key, c.wheel, c.range, c.tuning).toStdString());
        synth->setPitchRange (c.range);
        synth->setTuning (c.tuning);
        synth->noteOn (0, c.key, 1.0f);
        synth->setPitchWheel (c.wheel); // a sounding voice follows at once
        const auto out = render (*synth, 0.3);
        // The ratio of measured to expected pitch: key 57 bent up by 2 semitones should give 247.5
        // Hz. The tolerance of 0.002 is about 3.5 cents.
        EXPECT_NEAR (sf2test::zeroCrossingHz (out, 0, 0.05, 0.3) / (220.5 * std::pow (2.0, (c.key - 57 + c.semitones) / 12.0)), 1.0, 0.002);
        // Controller 120 silences the note and the short render lets it fade, so the next case
        // measures one voice alone.
        synth->channelController (120, 0);
        render (*synth, 0.02);
        // Centred again so that the next note starts unbent and its wheel value has to reach a
        // voice that is already sounding.
        synth->setPitchWheel (8192);
    }
}

TEST (SoundFontSynth, RegisteredParametersSetBendRangeAndTuning)
{
    auto synth = makeSynth (sf2test::sineFont ({ {} }));
    ASSERT_NE (synth, nullptr);
    auto& channel = synth->getChannel();

    auto send = [&] (std::initializer_list<std::pair<int, int>> controllers)
    {
        for (auto [c, v] : controllers)
            synth->channelController (c, v);
    };

    // Controllers 101 and 100 select the parameter, 6 and 38 carry the high and low data.
    // Parameter 0 is the bend range: 7 semitones and 50 cents make 7.5.
    send ({ { 101, 0 }, { 100, 0 }, { 6, 7 }, { 38, 50 } });
    EXPECT_FLOAT_EQ (channel.pitchRange, 7.5f);

    // Fine tuning replaces the fraction and keeps the whole semitones, cut towards zero: -1.3
    // keeps -1, where rounding down would keep -2.
    struct Case { float before, after; };
    for (auto c : { Case { 0.3f, 0.0f }, Case { -1.3f, -1.0f }, Case { 2.7f, 2.0f } })
    {
        synth->setTuning (c.before);
        send ({ { 101, 0 }, { 100, 1 }, { 6, 64 }, { 38, 0 } }); // fine tuning, centred
        EXPECT_FLOAT_EQ (channel.tuning, c.after) << c.before;
    }

    synth->setTuning (0.25f);
    // Coarse tuning is the other half: 66 lies 2 above the centre of 64 and replaces the whole
    // semitones, while the fraction of 0.25 stays.
    send ({ { 101, 0 }, { 100, 2 }, { 6, 66 } });
    EXPECT_FLOAT_EQ (channel.tuning, 2.25f);
    // Needs no new selection, as the parameter chosen above stays selected between messages.
    send ({ { 38, 10 } }); // coarse tuning takes the high byte only
    EXPECT_FLOAT_EQ (channel.tuning, 2.25f);

    // 127 in both selectors deselects, so the data entry that follows must leave the bend range
    // alone.
    send ({ { 101, 127 }, { 100, 127 }, { 6, 20 } });
    EXPECT_FLOAT_EQ (channel.pitchRange, 7.5f);
}

TEST (SoundFontSynth, LoopModesDecideHowLongANoteSounds)
{
    // A 0.227 s sine whose middle tenth loops; the release lasts 1 s.
    struct Case
    {
        int sampleModes;
        bool soundsWhileHeld;
        bool soundsLateInRelease;
    };
    // Mode 0 plays the sample once and is over before the key is released. Mode 1 loops through
    // the release as well. Mode 3 loops while the key is held, then plays on to the sample's end.
    const Case cases[] = { { 0, false, false }, { 1, true, true }, { 3, true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleModes);
        testsupport::Sf2Builder b;
        b.addSample (testsupport::sf2Sine (sf2test::sinePeriod, 50), sf2test::rate, sf2test::sineRootKey,
                     sf2test::sinePeriod * 10, sf2test::sinePeriod * 20);
        const int inst = b.addInstrument ("sine", { { sf2Gen (sf2test::releaseVolEnv, 0),
                                                      sf2Gen (sf2test::sampleModes, c.sampleModes),
                                                      sf2Gen (sf2test::sampleId, 0) } });
        b.addPreset ("sine", 0, 0, { { sf2Gen (sf2test::instrument, inst) } });
        auto synth = makeSynth (b);
        ASSERT_NE (synth, nullptr);

        synth->noteOn (0, sf2test::sineRootKey, 1.0f);
        const auto held = render (*synth, 0.5);
        // The window starts at 0.4 s, well past the sample's 0.227 s, so only a loop can still be
        // heard in it.
        EXPECT_EQ (sf2test::rms (held, 0, 0.4, 0.5) > 0.01, c.soundsWhileHeld);

        synth->channelNoteOff (sf2test::sineRootKey);
        const auto released = render (*synth, 0.4);
        // Past the loop the sample ends within 0.19 s; a continuing loop still sounds at -20 dB or so.
        EXPECT_EQ (sf2test::rms (released, 0, 0.25, 0.3) > 0.001, c.soundsLateInRelease);
        // Only 0.4 s of the 1 s release have passed, so a voice that is gone by now ended with its
        // sample and not with its envelope.
        EXPECT_EQ (synth->getActiveVoiceCount() == 1, c.soundsLateInRelease);
    }
}

TEST (SoundFontSynth, ANoteTakesTheFirstFreeVoiceOfThePool)
{
    auto synth = makeSynth (sf2test::sineFont ({ { sf2Gen (sf2test::releaseVolEnv, -12000) } }));
    ASSERT_NE (synth, nullptr);
    for (const int key : { 60, 61, 62 })
        synth->noteOn (0, key, 1.0f);

    synth->channelNoteOff (61); // a 10 ms release frees the middle voice
    render (*synth, 0.05);
    ASSERT_EQ (synth->getActiveVoiceCount(), 2);

    synth->noteOn (0, 63, 1.0f);
    synth->noteOn (0, 64, 1.0f);
    const auto& voices = synth->getVoices();
    // Key 63 takes the freed second slot, 62 keeps the third, and 64 goes to the first slot never
    // used. The order of the pool is therefore not the order of the notes.
    const int expected[] = { 60, 63, 62, 64 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NE (voices[i].playingPreset, -1) << "voice " << i;
        EXPECT_EQ (voices[i].playingKey, expected[i]) << "voice " << i;
    }
    EXPECT_EQ (voices[4].playingPreset, -1);
}

TEST (SoundFontSynth, AOneShotIsSilentFromItsLastSampleOnEvenThroughItsFilter)
{
    // 10000 samples at unity pitch end 16 frames into a 256-frame block; the filter rings on past any
    // input, so only the voice ending there keeps the rest of that block silent.
    testsupport::Sf2Builder b;
    b.addSample (testsupport::sf2Sine (sf2test::sinePeriod, 50), sf2test::rate, sf2test::sineRootKey, 0, 0);
    // The cutoff of 7000 cents is about 466 Hz: low enough that the filter really works, high
    // enough to let the 220.5 Hz sine through.
    const int inst = b.addInstrument ("sine", { { sf2Gen (sf2test::initialFilterFc, 7000),
                                                  sf2Gen (sf2test::sampleModes, 0), sf2Gen (sf2test::sampleId, 0) } });
    b.addPreset ("sine", 0, 0, { { sf2Gen (sf2test::instrument, inst) } });
    auto synth = makeSynth (b);
    ASSERT_NE (synth, nullptr);

    synth->noteOn (0, sf2test::sineRootKey, 1.0f);
    const auto out = render (*synth, 0.5);
    EXPECT_EQ (synth->getActiveVoiceCount(), 0);

    constexpr int sampleLength = sf2test::sinePeriod * 50;
    // The last full period must be audible; otherwise the silence checked next could come from a
    // note that never sounded.
    EXPECT_GT (sf2test::rms (out.getReadPointer (0) + sampleLength - 200, 200), 0.01);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = sampleLength + 1; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.0f) << "channel " << ch << " frame " << i;
}

TEST (SoundFontSynth, ANoteSoundsEachRegionOfItsKeyAndVelocityInRegionOrder)
{
    // Overlapping key and velocity ranges; a note must start exactly the regions a scan of all would, in
    // region order, at the ranges' edges too and for keys no region holds.
    auto synth = makeSynth (sf2test::sineFont ({ { sf2Range (sf2test::keyRange, 0, 59) },
                                                 { sf2Range (sf2test::keyRange, 60, 60), sf2Range (sf2test::velRange, 0, 63) },
                                                 { sf2Range (sf2test::keyRange, 60, 72), sf2Gen (sf2test::pan, 300) },
                                                 { sf2Range (sf2test::keyRange, 40, 127), sf2Range (sf2test::velRange, 64, 127) },
                                                 { sf2Range (sf2test::keyRange, 61, 127) },
                                                 { sf2Range (sf2test::keyRange, 127, 127) } }));
    ASSERT_NE (synth, nullptr);
    // Kept as a reference because the comparison below is by address: a copy's regions would never
    // equal those the voices point to.
    const auto& regions = synth->getBank().presets[0].regions;
    ASSERT_EQ (regions.size(), 6u);

    // Pairs on both sides of the range edges. Key 60, for example, gives the second and third
    // regions at velocity 63, but the third and fourth at 64. Keys -1 and 128 must start nothing.
    const struct { int key, velocity; } notes[] = { { 0, 1 }, { 39, 127 }, { 40, 64 }, { 59, 63 }, { 60, 63 }, { 60, 64 },
                                                    { 72, 127 }, { 73, 20 }, { 127, 127 }, { -1, 100 }, { 128, 100 } };
    for (const auto& note : notes)
    {
        SCOPED_TRACE ("key " + std::to_string (note.key) + " velocity " + std::to_string (note.velocity));
        // Empties the pool before each note, so that its voices fill the slots from the front and
        // pool order equals starting order.
        for (auto& v : synth->getVoices())
            if (v.playingPreset != -1)
                synth->quickRelease (v);
        render (*synth, 0.05);
        ASSERT_EQ (synth->getActiveVoiceCount(), 0);

        // The synth takes velocity as a fraction, and 63/127 and 64/127 must come back as 63 and
        // 64 for the velocity edges to hold.
        synth->noteOn (0, note.key, (float) note.velocity / 127.0f);
        std::vector<const SoundFontRegion*> expected, started;
        for (const auto& r : regions)
            if (note.key >= r.loKey && note.key <= r.hiKey && note.velocity >= r.loVel && note.velocity <= r.hiVel)
                expected.push_back (&r);
        for (const auto& v : synth->getVoices()) // voices take the pool in the order they start
            if (v.playingPreset != -1)
                started.push_back (v.region);
        EXPECT_EQ (started, expected);
    }
}
