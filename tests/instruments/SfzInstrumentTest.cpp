/*
 * Writes a WAV and an SFZ text to a temporary folder, loads them into an SfzInstrument and checks
 * its voices and its rendered audio. SfzRig does that setup for most of the tests, which then
 * start and stop notes and move time on by rendering a counted number of frames. The WAV holds a
 * constant, so a rendered frame is that constant times the voice's gain and envelope and can be
 * compared with a plain number. Voices are read by index, which ties the tests to the order in
 * which the pool hands them out.
 */
#include "SampleFiles.h"
#include "instruments/SfzInstrument.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hxv;

namespace
{
// One instrument with the files it was loaded from. The WAV has to be on disk before loadFromFile
// runs, as the regions name it. Members are destroyed in reverse order, so the folder outlives the
// instrument.
struct SfzRig
{
    testsupport::TempFolder temp;
    SfzInstrument instrument;

    explicit SfzRig (const juce::String& regions, int frames = 44100, double sampleRate = 44100.0,
                     std::initializer_list<float> values = { 1.0f })
    {
        instrumenttest::writeConstantWav (temp.getChildFile ("tone.wav"), values, frames, sampleRate);
        const auto file = temp.getChildFile ("test.sfz");
        file.replaceWithText (regions);
        loaded = instrument.loadFromFile (file.getFullPathName());
        // The output rate is fixed, while the sampleRate argument is the WAV's own. A rig made at
        // 48000 therefore plays its sample with a ratio of 48000 / 44100.
        instrument.setSampleRate (44100.0);
    }

    // ASSERT_TRUE cannot be used in a constructor, so the result of the load is kept for the test
    // to check.
    bool loaded = false;
};

// Starts from silence, so the returned audio comes from this call alone. Voices keep their
// position and envelope between calls, which lets a test call it just to let time pass.
juce::AudioBuffer<float> renderStereo (SfzInstrument& instrument, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    instrument.render (buffer, 0, samples);
    return buffer;
}
} // namespace

TEST (SfzInstrument, LevelsFollowVelocityVolumeAndPan)
{
    struct Case { const char* opcodes; float velocity; float left, right; };
    // With pan 0 each side gets sqrt(0.5) of the base gain: 0.55 x 0.7071 = 0.3889, the number the
    // render checks below use.
    const auto centre = 0.55f * std::sqrt (0.5f);
    const auto plus12 = std::pow (10.0f, 12.0f / 20.0f);
    // The parser lets volume go down to -144, so the floor of -48 dB seen for volume=-60 belongs
    // to the voice's gain: 0.3889 x 0.00398 = 0.00155 instead of 0.00039.
    const auto minus48 = std::pow (10.0f, -48.0f / 20.0f);
    const Case cases[] = { { "", 1.0f, centre, centre },
                           { "pan=100", 1.0f, 0.0f, 0.55f },
                           { "pan=-300", 1.0f, 0.55f, 0.0f },
                           { "volume=20", 1.0f, centre * plus12, centre * plus12 },
                           { "volume=-60", 1.0f, centre * minus48, centre * minus48 },
                           { "", 0.5f, centre * std::pow (0.5f, 0.6f), centre * std::pow (0.5f, 0.6f) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opcodes);
        SfzRig rig (juce::String ("<region> sample=tone.wav ") + c.opcodes);
        ASSERT_TRUE (rig.loaded) << rig.instrument.getLastError();
        rig.instrument.noteOn (60, c.velocity);
        ASSERT_EQ (rig.instrument.getNumActiveVoices(), 1);
        EXPECT_NEAR (rig.instrument.getVoice (0).gainLeft, c.left, 1e-5);
        EXPECT_NEAR (rig.instrument.getVoice (0).gainRight, c.right, 1e-5);
    }

    SfzRig rig ("<region> sample=tone.wav");
    rig.instrument.noteOn (60, 1.0f);
    const auto out = renderStereo (rig.instrument, 512);
    EXPECT_NEAR (out.getSample (0, 400), 0.3889f, 1e-4) << "full level after the 1 ms attack";
    EXPECT_NEAR (out.getSample (1, 400), 0.3889f, 1e-4);
}

// The notes are not released between the steps, so the voice counts add up from one step to the
// next.
TEST (SfzInstrument, MatchingTriggersAndGroups)
{
    SfzRig rig ("<region> sample=tone.wav key=60 lovel=64\n"
                "<region> sample=tone.wav key=61 trigger=release\n"
                "<region> sample=tone.wav key=62 trigger=first\n"
                "<group> group=1 <region> sample=tone.wav key=63 <region> sample=tone.wav key=63 volume=-6\n");
    ASSERT_TRUE (rig.loaded);
    ASSERT_EQ (rig.instrument.regionCount(), 5);

    rig.instrument.noteOn (60, 0.5f);
    EXPECT_EQ (rig.instrument.getNumActiveVoices(), 0) << "velocity 0.5 matches as 63, below lovel 64";
    rig.instrument.noteOn (61, 1.0f);
    EXPECT_EQ (rig.instrument.getNumActiveVoices(), 0) << "release regions never sound";
    rig.instrument.noteOn (62, 1.0f);
    EXPECT_EQ (rig.instrument.getNumActiveVoices(), 1) << "first sounds like attack";
    rig.instrument.noteOn (63, 1.0f);
    // Note 62 still holds voice 0. Key 63 starts two regions of group 1, and the later one, at -6
    // dB, is left in voice 1: two voices, not three.
    ASSERT_EQ (rig.instrument.getNumActiveVoices(), 2) << "the second region of the group cuts the first";
    EXPECT_FLOAT_EQ (rig.instrument.getVoice (1).region->volume, -6.0f);
    rig.instrument.noteOn (64, 0.0f);
    rig.instrument.noteOn (90, 1.0f);
    EXPECT_EQ (rig.instrument.getNumActiveVoices(), 2) << "velocity 0 and unmatched notes do nothing";
}

TEST (SfzInstrument, TheSixtyFifthNoteStealsPoolVoiceZero)
{
    SfzRig rig ("<region> sample=tone.wav");
    for (int note = 0; note < 64; ++note)
        rig.instrument.noteOn (note, 1.0f);
    ASSERT_EQ (rig.instrument.getNumActiveVoices(), 64);

    rig.instrument.noteOn (100, 1.0f);
    // Notes 0 to 63 fill the pool in order, so voice n plays note n. After the first steal voice 1
    // is the oldest, yet the next note takes voice 0 again and voice 1 keeps note 1: the choice
    // does not go by age.
    EXPECT_EQ (rig.instrument.getVoice (0).note, 100);
    rig.instrument.noteOn (101, 1.0f);
    EXPECT_EQ (rig.instrument.getVoice (0).note, 101) << "every further note takes voice 0 again";
    EXPECT_EQ (rig.instrument.getVoice (1).note, 1);
}

// The ratio is the sample's rate over the output's, times 2^(semitones / 12). Played at 72 with
// its centre at 60, a region gives 1.0884 x 2 = 2.1769; with pitch_keytrack=0 the distance of 12
// keys counts for nothing. The ratio is fixed at note-on, so nothing has to be rendered.
TEST (SfzInstrument, PitchFollowsRatesKeysAndTransposition)
{
    struct Case { const char* opcodes; int note; double ratio; };
    const auto rateRatio = 48000.0 / 44100.0;
    const Case cases[] = { { "pitch_keycenter=60", 60, rateRatio },
                           { "pitch_keycenter=60 transpose=12", 60, rateRatio * 2.0 },
                           { "pitch_keycenter=60", 72, rateRatio * 2.0 },
                           { "pitch_keycenter=60 pitch_keytrack=0", 72, rateRatio },
                           { "pitch_keycenter=60 tune=100", 60, rateRatio * std::pow (2.0, 1.0 / 12.0) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opcodes);
        SfzRig rig (juce::String ("<region> sample=tone.wav ") + c.opcodes, 4800, 48000.0);
        rig.instrument.noteOn (c.note, 1.0f);
        EXPECT_NEAR (rig.instrument.getVoice (0).pitchRatio, c.ratio, 1e-6);
    }
}

TEST (SfzInstrument, EnvelopeReleaseAndLoops)
{
    {
        SfzRig rig ("<region> sample=tone.wav");
        rig.instrument.noteOn (60, 1.0f);
        renderStereo (rig.instrument, 100);
        rig.instrument.noteOff (60);
        EXPECT_EQ (rig.instrument.getNumActiveVoices(), 0) << "the default release of 1 ms stops at once";
    }
    {
        SfzRig rig ("<region> sample=tone.wav ampeg_release=0.5 ampeg_decay=0.2 ampeg_sustain=50");
        rig.instrument.noteOn (60, 1.0f);
        // Envelope times are for the full range from 1 to 0. A decay of 0.2 s is 8820 frames, so
        // level 0.5 is reached after 4410 of them.
        renderStereo (rig.instrument, 44 + 4410); // attack, then half the decay time
        EXPECT_NEAR (rig.instrument.getVoice (0).level, 0.5f, 0.01f) << "sustain 50 reached in half the decay";
        rig.instrument.noteOff (60);
        // Release from 1 would take 0.5 s, or 22050 frames; from 0.5 it takes 11025. The two
        // renders stop 200 frames before that point and 200 after it.
        renderStereo (rig.instrument, 11025 - 200);
        EXPECT_EQ (rig.instrument.getNumActiveVoices(), 1);
        renderStereo (rig.instrument, 400);
        EXPECT_EQ (rig.instrument.getNumActiveVoices(), 0) << "0.5 s x level 0.5 of release";
    }
    {
        SfzRig rig ("<region> sample=tone.wav loop_mode=loop_continuous loop_start=1000 loop_end=5000", 8000);
        rig.instrument.noteOn (60, 1.0f);
        renderStereo (rig.instrument, 5000);
        EXPECT_NEAR (rig.instrument.getVoice (0).position, 5000.0, 1e-6) << "plays up to frame 4999";
        // The position stands at 5000, the loop's end. The next frame takes off the loop's length
        // of 4000, plays frame 1000 and moves on to 1001.
        renderStereo (rig.instrument, 1);
        EXPECT_NEAR (rig.instrument.getVoice (0).position, 1001.0, 1e-6) << "goes on at 1000 plus the overshoot";
        renderStereo (rig.instrument, 20000);
        EXPECT_EQ (rig.instrument.getNumActiveVoices(), 1) << "a continuous loop plays on";
    }
    {
        SfzRig rig ("<region> sample=tone.wav loop_mode=loop_sustain loop_start=1000 loop_end=5000 ampeg_release=1",
                    8000);
        rig.instrument.noteOn (60, 1.0f);
        renderStereo (rig.instrument, 12000);
        EXPECT_EQ (rig.instrument.getNumActiveVoices(), 1);
        rig.instrument.noteOff (60);
        // While the note was held the voice went round the loop: 5000 frames to its end, then 7000
        // more, which leaves it at frame 4000. The 4000 frames that remain run out long before the
        // release of 1 s, 44100 frames, so it is the sample's end that stops the voice.
        renderStereo (rig.instrument, 8000);
        EXPECT_EQ (rig.instrument.getNumActiveVoices(), 0) << "after note-off it plays on to the end and stops";
    }
    {
        SfzRig rig ("<region> sample=tone.wav offset=9000", 8000);
        rig.instrument.noteOn (60, 1.0f);
        const auto out = renderStereo (rig.instrument, 64);
        EXPECT_EQ (rig.instrument.getNumActiveVoices(), 0) << "an offset past the end ends the voice at once";
        EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
    }
}

// Frame 200 is well past the attack of about 44 frames, so the envelope is at 1 and the gains show
// unscaled. The two sides of the stereo sample differ in size and sign: a mix of both would give
// 0.125 x 0.3889 and could not pass for the left side.
TEST (SfzInstrument, ChannelsOfSampleAndOutput)
{
    SfzRig stereo ("<region> sample=tone.wav", 4410, 44100.0, { 0.5f, -0.25f });
    stereo.instrument.noteOn (60, 1.0f);
    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    stereo.instrument.render (mono, 0, 256);
    EXPECT_NEAR (mono.getSample (0, 200), 0.5f * 0.3889f, 1e-4) << "a stereo sample on a mono output plays its left";

    SfzRig monoSample ("<region> sample=tone.wav pan=100", 4410, 44100.0, { 0.5f });
    monoSample.instrument.noteOn (60, 1.0f);
    const auto out = renderStereo (monoSample.instrument, 256);
    EXPECT_NEAR (out.getSample (1, 200), 0.5f * 0.55f, 1e-4) << "a mono sample feeds both sides with the pan gains";
    EXPECT_NEAR (out.getSample (0, 200), 0.0f, 1e-6);
}

TEST (SfzInstrument, MissingSamplesAndBadFiles)
{
    testsupport::TempFolder temp;
    const auto allMissing = temp.getChildFile ("missing.sfz");
    // Failures are counted by region, not by file: a.wav is named twice and counts twice, which
    // makes three. The message quotes the first in file order.
    allMissing.replaceWithText ("<region> sample=a.wav <region> sample=b.wav <region> sample=a.wav");
    SfzInstrument instrument;
    EXPECT_FALSE (instrument.loadFromFile (allMissing.getFullPathName()));
    EXPECT_EQ (instrument.getLastError(),
               "Failed to load any samples (3 failures; the first: sample not found: " + temp.getChildFile ("a.wav").getFullPathName() + ")");
    EXPECT_FALSE (instrument.isLoaded());

    instrumenttest::writeConstantWav (temp.getChildFile ("good.wav"), { 0.5f }, 100);
    const auto oneGood = temp.getChildFile ("one.sfz");
    oneGood.replaceWithText ("<region> sample=good.wav key=60 <region> sample=x.wav <region> sample=y.wav");
    // One sample that loads is enough for success, and the regions whose samples are missing still
    // count.
    EXPECT_TRUE (instrument.loadFromFile (oneGood.getFullPathName())) << instrument.getLastError();
    EXPECT_EQ (instrument.regionCount(), 3);

    const auto bad = temp.getChildFile ("bad.sfz");
    bad.replaceWithText ("<region sample=good.wav");
    EXPECT_FALSE (instrument.loadFromFile (bad.getFullPathName()));
    EXPECT_TRUE (instrument.getLastError().startsWith ("Unterminated header at position ")) << instrument.getLastError();
    EXPECT_FALSE (instrument.loadFromFile ({}));
    EXPECT_EQ (instrument.getLastError(), "SFZ file not found: ");
}

TEST (SfzInstrument, NotesAndRenderAllocateNothing)
{
    SfzRig rig ("<region> sample=tone.wav ampeg_release=0.2 <region> sample=tone.wav lokey=0 hikey=127 group=2");
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    rig.instrument.noteOn (10, 1.0f);
    rig.instrument.render (buffer, 0, 512);

    // Loading, the buffer and a first note with its render come before the counter, so what is
    // measured is playing alone. Each note then starts two regions, 160 starts for 64 voices, so
    // stealing and the cutting within group 2 are covered as well as plain starts.
    testsupport::AllocationCounter counter;
    for (int note = 20; note < 100; ++note)
        rig.instrument.noteOn (note, 0.8f);
    rig.instrument.render (buffer, 0, 512);
    for (int note = 20; note < 100; ++note)
        rig.instrument.noteOff (note);
    rig.instrument.render (buffer, 0, 512);
    rig.instrument.allNotesOff();
    EXPECT_EQ (counter.getTotal(), 0u);
}
