/*
 * Plays notes through SoundFontPlayer offline and judges the rendered samples by their level,
 * their zero-crossing pitch or their silence. A case writes a small generated font to a temporary
 * folder, prepares a player, loads the file, queues notes and controllers, and then renders; two
 * cases use a real font and skip when there is none. Queued events act during rendering, so the
 * order of queue and render calls is part of what is checked. Where one player serves several
 * cases in a loop, notes are stopped between them, so that one case's sound does not count in the
 * next one's measurement.
 */
#include "instruments/SoundFontPlayer.h"
#include "instruments/SoundFontTestSignals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace hxv;
using testsupport::sf2Gen;
using testsupport::sf2Range;

namespace
{
// Each test gets its own fixture object, and so its own temporary folder. Players are made inside
// the tests, so no playing state passes from one test to another.
class SoundFontPlayerTest : public ::testing::Test
{
protected:
    // Loads a generated font from a file, as the slots do.
    bool load (SoundFontPlayer& p, const testsupport::Sf2Builder& builder, const juce::String& name = "test.sf2")
    {
        // The player is prepared with the same rate that render uses to turn seconds into frames.
        // With two different rates, each time window and frequency measured later would be wrong.
        const auto file = builder.writeTo (temp.getChildFile (name));
        p.prepareToPlay (sf2test::rate, 512);
        return p.loadFromFile (file.getFullPathName());
    }

    // Renders seconds in blocks of the given size into a fresh buffer.
    static juce::AudioBuffer<float> render (SoundFontPlayer& p, double seconds, int block = 512, int channels = 2)
    {
        const int total = (int) (seconds * sf2test::rate);
        juce::AudioBuffer<float> out (channels, total);
        // JUCE does not initialise the samples of a new AudioBuffer. Without this clear, the
        // checks for silence could read leftover memory.
        out.clear();
        // The last block is cut to the frames that are left. With 1200 frames and blocks of 512,
        // the calls cover 512, 512 and 176 frames, so no call reaches past the buffer's end.
        for (int done = 0; done < total; done += block)
            p.renderBlock (out, done, std::min (block, total - done));
        return out;
    }

    // Measures channel 0 only, between two times in seconds counted from the start of the buffer.
    // Callers start the window late to leave out the attack or a change that is still settling.
    static double rmsDb (const juce::AudioBuffer<float>& b, double from, double to)
    {
        return sf2test::toDb (sf2test::rms (b, 0, from, to));
    }


    testsupport::TempFolder temp;
};
} // namespace

TEST_F (SoundFontPlayerTest, PresetQueriesOnAGeneratedFont)
{
    SoundFontPlayer p;
    EXPECT_FALSE (p.isLoaded());
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));
    EXPECT_TRUE (p.isLoaded());
    EXPECT_EQ (p.getNumPresets(), 1);
    EXPECT_TRUE (p.getFilePath().endsWith ("test.sf2"));

    const auto info = p.getPresetInfo (0);
    EXPECT_EQ (info.name, "sine");
    // The arguments are bank and then program. A pair that the font does not hold gives -1, which
    // callers must check before they use the result as an index.
    EXPECT_EQ (p.findPreset (0, 0), 0);
    EXPECT_EQ (p.findPreset (128, 0), -1);

    // An index outside the list is answered, not refused: it comes back as the index and as the
    // program number in bank 0, with an empty name.
    const auto outside = p.getPresetInfo (-5);
    EXPECT_EQ (outside.index, -5);
    EXPECT_EQ (outside.bank, 0);
    EXPECT_EQ (outside.program, -5);
    EXPECT_TRUE (outside.name.isEmpty());

    p.selectPreset (1);
    EXPECT_EQ (p.getSelectedPreset(), 0) << "an index equal to the preset count is ignored";

    // Names that are not UTF-8 are read as Latin-1; file names are UTF-8.
    auto latin = sf2test::sineFont ({ {} });
    // The single byte E9 is a Latin-1 e with an acute accent, but no valid UTF-8 sequence, so the
    // reader has to fall back to Latin-1 to get the name compared below.
    latin.addPreset ("Caf\xE9", 3, 0, { { sf2Gen (sf2test::instrument, 0) } });
    // The second load goes into the same player, so the path and presets checked next must have
    // replaced those of the first font.
    ASSERT_TRUE (load (p, latin, juce::String::fromUTF8 ("F\xc3\xb6nt \xe2\x99\xaa.sf2")));
    EXPECT_TRUE (p.getFilePath().endsWith (juce::String::fromUTF8 ("F\xc3\xb6nt \xe2\x99\xaa.sf2")));
    EXPECT_EQ (p.getPresetInfo (p.findPreset (0, 3)).name, juce::String::fromUTF8 ("Caf\xc3\xa9"));
}

TEST_F (SoundFontPlayerTest, GeneralMidiFontHasPianoAndDrumKit)
{
    const auto file = sf2test::realFont();
    if (! file.existsAsFile())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH is not set";

    SoundFontPlayer p;
    p.prepareToPlay (44100, 512);
    ASSERT_TRUE (p.loadFromFile (file.getFullPathName())) << p.getLastError();
    const int drums = p.findPreset (128, 0);
    ASSERT_GE (drums, 0);
    EXPECT_EQ (p.getPresetInfo (drums).bank, 128);
    const int piano = p.findPreset (0, 0);
    ASSERT_GE (piano, 0);

    p.selectPreset (piano);
    p.queueNote (60, 0.8f);
    const auto out = render (p, 0.5);
    // Both channels are measured, as a fault that left one side silent would not show in the
    // other.
    EXPECT_GT (sf2test::rms (out, 0, 0.0, 0.5), 0.005);
    EXPECT_GT (sf2test::rms (out, 1, 0.0, 0.5), 0.005);
}

TEST_F (SoundFontPlayerTest, DamagedOrMissingFontsLeaveThePlayerEmptyAndRendering)
{
    auto damaged = sf2test::sineFont ({ {} });
    // A preset header record takes 38 bytes, so 39 is not a whole number of records.
    damaged.phdrBytes = 39;
    auto truncated = sf2test::sineFont ({ {} }).build();
    truncated.setSize (truncated.getSize() / 2);
    temp.getChildFile ("cut.sf2").replaceWithData (truncated.getData(), truncated.getSize());

    SoundFontPlayer p;
    // A good font is loaded first, so the first bad path must also drop a font that was in use.
    // The later paths start from a player that is already empty.
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));

    const juce::String paths[] = { damaged.writeTo (temp.getChildFile ("short-phdr.sf2")).getFullPathName(),
                                   temp.getChildFile ("cut.sf2").getFullPathName(),
                                   temp.getChildFile ("missing.sf2").getFullPathName(),
                                   temp.getFolder().getFullPathName(), "", "relative.sf2" };
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.toStdString());
        EXPECT_FALSE (p.loadFromFile (path));
        EXPECT_FALSE (p.isLoaded());
        EXPECT_EQ (p.getNumPresets(), 0);
        EXPECT_TRUE (p.getLastError().isNotEmpty());
        // A note queued without a font must do no harm. The check after the render asks for exact
        // zeros, not just a low level.
        p.queueNote (57, 1.0f);
        const auto out = render (p, 0.05);
        EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    }

    SoundFontPlayer other;
    EXPECT_FALSE (other.shareFrom (p));
}

TEST_F (SoundFontPlayerTest, SharedFontOutlivesItsFirstOwner)
{
    // The owner is held by pointer so that it can be destroyed halfway through, while the other
    // player still uses the shared font.
    auto owner = std::make_unique<SoundFontPlayer>();
    ASSERT_TRUE (load (*owner, sf2test::sineFont ({ {} })));
    SoundFontPlayer track;
    track.prepareToPlay (sf2test::rate, 512);
    ASSERT_TRUE (track.shareFrom (*owner));
    EXPECT_EQ (track.getFilePath(), owner->getFilePath());
    EXPECT_EQ (track.getNumPresets(), 1);
    EXPECT_TRUE (track.shareFrom (track));

    owner->queueNote (57, 1.0f);
    EXPECT_GT (sf2test::rms (render (*owner, 0.1), 0, 0.05, 0.1), 0.05);
    owner.reset();

    track.queueNote (57, 1.0f);
    const auto out = render (track, 0.2);
    // Key 57 lies twelve semitones below key 69, so it sounds at half of 441 Hz.
    EXPECT_NEAR (sf2test::zeroCrossingHz (out, 0, 0.05, 0.2), 220.5, 0.5);
}

TEST_F (SoundFontPlayerTest, KeyAndVelocityRangesChooseWhatSounds)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ { sf2Range (sf2test::keyRange, 48, 72), sf2Range (sf2test::velRange, 40, 127) } })));

    struct Case { int key; float velocity; bool sounds; };
    // The keys test both edges of 48..72 from inside and outside. Velocity 38/127 falls below the
    // lower limit of 40, while 40.5/127 lies between two MIDI steps, so rounding either way, to 40
    // or 41, still lands in the range.
    const Case cases[] = { { 47, 1.0f, false }, { 48, 1.0f, true }, { 72, 1.0f, true }, { 73, 1.0f, false },
                           { 60, 38.0f / 127, false }, { 60, 40.5f / 127, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("key %d velocity %.3f", c.key, c.velocity).toStdString());
        p.queueNote (c.key, c.velocity);
        const auto out = render (p, 0.05);
        EXPECT_EQ (sf2test::rms (out, 0, 0.0, 0.05) > 0.01, c.sounds);
        p.allNotesOff();
        // This short render is thrown away. It lets the stopped note die out before the next key
        // is measured.
        render (p, 0.02);
    }
}

TEST_F (SoundFontPlayerTest, VolumeAndExpressionGiveTheSquaredProductGain)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));

    p.queueNote (57, 1.0f);
    // The reference is taken before a controller is touched, so the decibel figures below are
    // relative to a new player's default level.
    const double reference = rmsDb (render (p, 0.2), 0.1, 0.2);
    p.allNotesOff();

    struct Case { int volume, expression; double db; };
    // A 7-bit value is spread over 14 bits by multiplying by 129: 127 gives 16383 and 64 gives
    // 8256. The ratio 0.504 squared is 0.254, or -11.9 dB. With both controllers at 64 the gains
    // multiply, so the decibels add up to about -23.8.
    const double half = sf2test::toDb (std::pow (64 * 129 / 16383.0, 2.0)); // about -11.9 dB
    const Case cases[] = { { 127, 127, 0.0 }, { 64, 127, half }, { 127, 64, half }, { 64, 64, 2 * half } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("volume %d expression %d", c.volume, c.expression).toStdString());
        p.handleController (7, c.volume);
        p.handleController (11, c.expression);
        p.queueNote (57, 1.0f);
        EXPECT_NEAR (rmsDb (render (p, 0.2), 0.1, 0.2) - reference, c.db, 0.05);
        p.allNotesOff();
        render (p, 0.02);
    }
    EXPECT_NEAR (half, -11.9, 0.05);

    // A change reaches a sounding note, and a controller reset brings the full level back.
    p.queueNote (57, 1.0f);
    render (p, 0.1);
    p.handleController (7, 64);
    // The window starts 20 ms into the render, which leaves the sounding note time to reach its
    // new level.
    EXPECT_NEAR (rmsDb (render (p, 0.1), 0.02, 0.1) - reference, half, 0.05);
    p.handleController (121, 0);
    EXPECT_NEAR (rmsDb (render (p, 0.1), 0.02, 0.1) - reference, 0.0, 0.05);
}

TEST_F (SoundFontPlayerTest, BrightnessControllerFiltersTheOutput)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));

    // Returns the level for one brightness and key. The second half of the render is measured,
    // after the filter and the note's start have settled.
    auto levelDb = [&] (int brightness, int key)
    {
        p.handleController (74, brightness);
        p.queueNote (key, 1.0f);
        const double db = rmsDb (render (p, 0.3), 0.15, 0.3);
        p.allNotesOff();
        render (p, 0.02);
        return db;
    };

    // Brightness 0: a 550 Hz two-pole low-pass; 127: a +2.5 dB shelf at 3200 Hz.
    struct Case { int brightness, key; double minDb, maxDb; };
    // The limits follow from |H|^2 = 1 / (1 + (f / 550)^4). At 220 Hz that is about -0.1 dB, at
    // 441 Hz -1.5 dB and at 1764 Hz -20 dB, each inside its row's limits.
    const Case cases[] = {
        { 0, 57, -0.5, 0.2 },     // 220 Hz passes
        { 0, 69, -2.6, -0.8 },    // 441 Hz: |H|^2 = 1 / (1 + 0.8^4)
        { 0, 93, -22.0, -17.0 },  // 1764 Hz: about 3.2 x the cut-off
        { 127, 57, -0.1, 0.3 },
        { 127, 117, 1.9, 2.6 },   // 7 kHz: near the top of the shelf
        { 63, 93, -0.3, 0.1 },    // just below neutral: about 13 kHz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("brightness %d key %d", c.brightness, c.key).toStdString());
        // Subtracting the level of the same key at 64 cancels what the key itself does to the
        // level. C++ may run the two calls in either order, which does no harm because each sets
        // its own brightness first.
        const double db = levelDb (c.brightness, c.key) - levelDb (64, c.key);
        EXPECT_GE (db, c.minDb);
        EXPECT_LE (db, c.maxDb);
    }
}

TEST_F (SoundFontPlayerTest, PitchWheelFollowsTheBendRange)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> controllers;
        int bendRangeCents; // a type-4 event when >= 0
        int wheel;
        double semitones;
    };
    // The wheel runs from 0 to 16383 with its centre at 8192, and -1 means that no range event is
    // sent. Controllers 101 and 100 at 0 select the bend range and controller 6 sets it in
    // semitones; the event takes cents, so 700 is 7 semitones, and 3000 would be 30 but stops at
    // 24. The rows for the default range come before those that change it, so they do not depend
    // on the reset restoring it.
    const std::vector<Case> cases {
        { "default range up", {}, -1, 16383, 2.0 },
        { "default range down", {}, -1, 0, -2.0 },
        { "centre", {}, -1, 8192, 0.0 },
        { "range 12 by registered parameter", { { 101, 0 }, { 100, 0 }, { 6, 12 } }, -1, 16383, 12.0 },
        { "range 7 by event", {}, 700, 16383, 7.0 },
        { "range 24 at most", {}, 3000, 0, -24.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        p.handleController (121, 0);
        for (auto [number, value] : c.controllers)
            p.handleController (number, value);
        if (c.bendRangeCents >= 0)
            p.pushEvent ({ SoundFontPlayerEvent::pitchBendRange, -1, c.bendRangeCents, 0, 0 });
        p.queueNote (69, 1.0f);
        render (p, 0.05);
        // The wheel moves after the note has sounded for 50 ms, so the bend has to reach a voice
        // that is already playing.
        p.pushEvent ({ SoundFontPlayerEvent::pitchWheel, -1, c.wheel, 0, 0 });
        const auto out = render (p, 0.3);
        // Compares frequency ratios: 12 semitones up must give 2.0 and 24 down 0.25. Near a ratio
        // of 1 the tolerance of 0.002 is about 3.5 cents.
        EXPECT_NEAR (sf2test::zeroCrossingHz (out, 0, 0.05, 0.3) / sf2test::keyHz (69), std::pow (2.0, c.semitones / 12.0), 0.002);
        p.allNotesOff();
    }
}

TEST_F (SoundFontPlayerTest, PortamentoGlidesFromTheLastNoteOnlyWhenNoKeyIsHeld)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));
    p.handleController (65, 127);
    p.handleController (5, 40);

    p.queueNote (57, 1.0f);
    render (p, 0.1);
    // Key 57 gets a zero-velocity note and a stop event, and the short render takes both from the
    // queue. It must no longer count as held when key 69 arrives, or there would be no glide.
    p.queueNote (57, 0.0f);
    p.pushEvent ({ SoundFontPlayerEvent::stopNote, -1, 57, 0, 0 });
    render (p, 0.02);

    // The new key starts 12 semitones low and reaches its pitch with tau = 0.015 x 50^(40/127) / 3 (17 ms).
    p.queueNote (69, 1.0f);
    const auto glide = render (p, 0.3, 64);
    // After 12 ms the pitch is still 12 x e^(-0.7), about 6 semitones low, so the average over
    // this window stays well under 0.8 of the final pitch. By 0.15 s more than eight time
    // constants have passed and the glide is over.
    const double early = sf2test::zeroCrossingHz (glide, 0, 0.0, 0.012);
    const double settled = sf2test::zeroCrossingHz (glide, 0, 0.15, 0.3);
    EXPECT_LT (early, sf2test::keyHz (69) * 0.8);
    EXPECT_GT (early, sf2test::keyHz (57) * 0.95);
    EXPECT_NEAR (settled / sf2test::keyHz (69), 1.0, 0.002);

    // With key 69 still held, a further key does not glide.
    p.queueNote (81, 1.0f);
    const auto held = render (p, 0.05, 64);
    // No glide: sin x + sin 2x crosses zero upwards twice per period of the lower note. A glide would
    // start the new key at the held note's pitch, with one crossing per period.
    EXPECT_NEAR (sf2test::zeroCrossingHz (held, 0, 0.0, 0.012) / sf2test::keyHz (69), 2.0, 0.1);
}

TEST_F (SoundFontPlayerTest, ModulationWheelGivesAHalfSemitoneVibrato)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));
    p.handleController (1, 127);
    p.queueNote (69, 1.0f);
    const auto out = render (p, 1.0);

    double lowest = 1e9, highest = 0;
    // A 20 ms window moves in 5 ms steps and holds about nine periods of 441 Hz, enough to measure
    // a pitch but short enough to follow the vibrato.
    for (double t = 0.0; t + 0.02 <= 1.0; t += 0.005)
    {
        const double hz = sf2test::zeroCrossingHz (out, 0, t, t + 0.02);
        lowest = std::min (lowest, hz);
        highest = std::max (highest, hz);
    }
    // The ratio of highest to lowest pitch spans the whole swing, so half of it is the depth. A
    // swing of one semitone gives 12 x (1/12) / 2 = 0.5. Averaging inside each window flattens the
    // peaks a little, which the tolerance allows for.
    const double depth = 12.0 * std::log2 (highest / lowest) / 2.0;
    EXPECT_NEAR (depth, 0.5, 0.08);

    p.handleController (1, 0);
    render (p, 0.05);
    const auto steady = render (p, 0.2);
    EXPECT_NEAR (sf2test::zeroCrossingHz (steady, 0, 0.0, 0.2) / sf2test::keyHz (69), 1.0, 0.002);
}

TEST_F (SoundFontPlayerTest, MonoBufferGetsTheLeftChannelOnly)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));

    struct Case { int pan; bool sounds; };
    // Panned hard left the note is heard, and panned hard right the single channel stays silent. A
    // mix of both sides into one channel would fail the second case.
    for (auto c : { Case { 0, true }, Case { 127, false } })
    {
        SCOPED_TRACE (c.pan);
        p.handleController (10, c.pan);
        p.queueNote (57, 1.0f);
        const auto out = render (p, 0.1, 512, 1);
        EXPECT_EQ (sf2test::rms (out, 0, 0.02, 0.1) > 0.01, c.sounds);
        p.allNotesOff();
    }
}

TEST_F (SoundFontPlayerTest, QueueHoldsTwoThousandFortySevenEventsAndAllNotesOffDiscardsThem)
{
    SoundFontPlayer p;
    ASSERT_TRUE (load (p, sf2test::sineFont ({ {} })));

    // With two fewer fillers than queueSize, the note is the last event that fits. One more filler
    // pushes it out.
    for (int fillers : { SoundFontPlayer::queueSize - 2, SoundFontPlayer::queueSize - 1 })
    {
        SCOPED_TRACE (fillers);
        // A centred wheel event takes up a place in the queue without changing the sound.
        for (int i = 0; i < fillers; ++i)
            p.pushEvent ({ SoundFontPlayerEvent::pitchWheel, -1, 8192, 0, 0 });
        p.queueNote (57, 1.0f); // the 2047th event sounds, the 2048th is dropped
        const bool sounds = sf2test::rms (render (p, 0.05), 0, 0.0, 0.05) > 0.01;
        EXPECT_EQ (sounds, fillers == SoundFontPlayer::queueSize - 2);
        p.allNotesOff();
        render (p, 0.02);
    }

    p.queueNote (57, 1.0f);
    p.allNotesOff();
    // The note was still waiting in the queue when allNotesOff came, so it must not start at all.
    // A voice that had started and was then released would leave samples above zero.
    EXPECT_EQ (render (p, 0.05).getMagnitude (0, 0, (int) (0.05 * sf2test::rate)), 0.0f);
}

TEST_F (SoundFontPlayerTest, ProgramChangeStopsVoicesAndPlaysTheNewPreset)
{
    testsupport::Sf2Builder b;
    b.addSample (testsupport::sf2Sine (sf2test::sinePeriod, 50), sf2test::rate, sf2test::sineRootKey, 0, sf2test::sinePeriod * 50);
    const int low = b.addInstrument ("low", { { sf2Gen (sf2test::sampleModes, 1), sf2Gen (sf2test::sampleId, 0) } });
    // Both instruments play the same sample, but a root key of 45 puts key 57 twelve semitones
    // above the sample's own pitch. The same key then gives 441 Hz instead of 220.5, which shows
    // the preset in use.
    const int high = b.addInstrument ("high", { { sf2Gen (sf2test::rootKey, 45), sf2Gen (sf2test::sampleModes, 1), sf2Gen (sf2test::sampleId, 0) } });
    b.addPreset ("low", 0, 0, { { sf2Gen (sf2test::instrument, low) } });
    b.addPreset ("high", 1, 0, { { sf2Gen (sf2test::instrument, high) } });

    SoundFontPlayer p;
    ASSERT_TRUE (load (p, b));
    p.queueNote (57, 1.0f);
    EXPECT_NEAR (sf2test::zeroCrossingHz (render (p, 0.2), 0, 0.02, 0.2), 220.5, 0.5);

    p.stopAllVoices();
    p.selectPreset (p.findPreset (0, 1));
    const auto stopped = render (p, 0.05);
    // The window opens at 15 ms, after the quick release has ended, so sound that is left here
    // means a voice survived the stop.
    EXPECT_LT (sf2test::rms (stopped, 0, 0.015, 0.05), 1e-4) << "the quick release ends within 10 ms";
    p.queueNote (57, 1.0f);
    EXPECT_NEAR (sf2test::zeroCrossingHz (render (p, 0.2), 0, 0.02, 0.2), 441.0, 1.0);
}

TEST_F (SoundFontPlayerTest, RenderingGoesOnWhileAFontLoadsOnAnotherThread)
{
    const auto file = sf2test::realFont();
    if (! file.existsAsFile())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH is not set";

    SoundFontPlayer p;
    p.prepareToPlay (44100, 256);
    std::atomic<bool> loading { true }, ok { true };
    std::atomic<int> rendersDuringLoad { 0 }, loads { 0 };

    // Loads go on until enough blocks were rendered meanwhile, so a busy machine only makes it
    // take longer. A render that waited for each load would manage about one block per load.
    std::thread loader ([&]
    {
        // Makes at least 3 loads, then stops once more than 2 x loads + 1 blocks were rendered:
        // after 3 loads, the 8th block is enough. The limit of 200 loads ends the loop even if
        // rendering is held up, and the last check then fails.
        while (loads < 3 || (rendersDuringLoad <= 2 * loads.load() + 1 && loads < 200))
        {
            // After a failed load the && skips further loading, but the count still rises, so the
            // loop ends and the failure is kept in ok.
            ok = ok && p.loadFromFile (file.getFullPathName());
            ++loads;
        }

        loading = false;
    });

    juce::AudioBuffer<float> block (2, 256);
    while (loading)
    {
        block.clear();
        p.renderBlock (block, 0, 256);
        ++rendersDuringLoad;
        std::this_thread::yield();
    }
    // The thread uses the player and the counters by reference, so it must have ended before they
    // are read for the last time or destroyed.
    loader.join();
    EXPECT_TRUE (ok.load());
    EXPECT_GT (rendersDuringLoad.load(), 2 * loads.load() + 1) << "the render never waits for the file read";
}

TEST_F (SoundFontPlayerTest, RendersTheSameAtAnyBlockSizeAndKeepsPitchAtEachRate)
{
    const auto file = sf2test::sineFont ({ {} }).writeTo (temp.getChildFile ("rates.sf2"));

    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        // Starts again for each rate, so levels are compared between block sizes at one rate and
        // not between rates.
        double firstRms = -1;
        for (int block : { 1, 37, 512, 9000 }) // 9000 frames pass the 4096-frame work buffer in two chunks
        {
            SCOPED_TRACE (juce::String::formatted ("rate %.0f block %d", rate, block).toStdString());
            SoundFontPlayer p;
            // For 9000 frames the player is told to expect 512, so renderBlock must cope with a
            // block larger than it was prepared for.
            p.prepareToPlay (rate, block == 9000 ? 512 : block);
            ASSERT_TRUE (p.loadFromFile (file.getFullPathName()));
            p.queueNote (69, 1.0f);

            const int total = (int) (0.5 * rate);
            juce::AudioBuffer<float> out (2, total);
            out.clear();
            for (int done = 0; done < total; done += block)
                p.renderBlock (out, done, std::min (block, total - done));

            for (int c = 0; c < 2; ++c)
            {
                const float* d = out.getReadPointer (c);
                ASSERT_TRUE (std::all_of (d, d + total, [] (float x) { return std::isfinite (x); }));
            }
            EXPECT_NEAR (sf2test::zeroCrossingHz (out, 0, 0.05, 0.5, rate) / sf2test::keyHz (69), 1.0, 0.002);
            const double level = sf2test::rms (out, 0, 0.1, 0.5, rate);
            if (firstRms < 0)
                firstRms = level;
            EXPECT_NEAR (sf2test::toDb (level), sf2test::toDb (firstRms), 0.05);
        }
    }
}
