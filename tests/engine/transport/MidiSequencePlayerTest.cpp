/*
 * Plays small MIDI files, built in memory, through the sequence player and checks what its
 * listener receives. A file is turned into a merged, time-ordered PlaySequence; dispatchBlock then
 * moves the position on by one audio block and reports the events inside it with their sample
 * offsets. The tests also cover bar-rounded length, seeking with and without chase, live
 * replacement of the sequence from another thread, and heap use. The player is prepared with a
 * sample rate and set playing before blocks are dispatched, while seeks and queries need only a
 * loaded file.
 */
#include "engine/transport/MidiSequencePlayer.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
constexpr int ticksPerQuarter = 960; // at 120 BPM one tick is 0.5 / 960 s

// One event for makeFile, placed in ticks. Message channels count from 1, whereas the listener's
// tracks count from 0.
struct Timed
{
    int tick;
    juce::MidiMessage message;
};

// Builds a single-track file whose first two events are a tempo and a time signature at tick 0, so
// the player holds two events more than the caller passed. The events may come in any order, since
// addEvent inserts by time and keeps the given order for equal ticks.
juce::MidiFile makeFile (const std::vector<Timed>& events, double bpm = 120.0, int numerator = 4, int denominatorPower = 2)
{
    juce::MidiMessageSequence track;
    // A tempo event holds microseconds per quarter note: 60000000 / 120 = 500000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / bpm)), 0);
    // The denominator is passed as a power of two, as in the MIDI file format: 3 gives 1 << 3 = 8.
    auto signature = juce::MidiMessage::timeSignatureMetaEvent (numerator, 1 << denominatorPower);
    track.addEvent (signature, 0);

    for (const auto& e : events)
        track.addEvent (e.message, e.tick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}

// Valid only at 120 BPM, where a quarter lasts 0.5 s: ticksAt (3.0) is 3.0 / 0.5 * 960 = 5760.
int ticksAt (double seconds) { return (int) std::lround (seconds / 0.5 * ticksPerQuarter); }

// One recorded listener call. What a and b hold depends on kind: program and bank for "program",
// number and value for "cc", the note or the wheel value in a for "on", "off" and "pitch". Unused
// fields are 0.
struct Call
{
    std::string kind;
    int track, a, b, offset;
    float value;
};

// Writes the player's calls down in the order they arrive, so tests can check sequence as well as
// content. Recording can grow the vector, which matters wherever allocations are counted.
struct RecordingListener : public hxv::MidiPlayerListener
{
    std::vector<Call> calls;

    // The note calls without an offset are left unrecorded, so count ("on") sees only notes that
    // were delivered with a sample position.
    void noteOn (int, int, float) override {}
    void noteOff (int, int) override {}
    void programChange (int track, int program, int bank) override { calls.push_back ({ "program", track, program, bank, 0, 0 }); }
    void noteOnAt (int track, int note, float velocity, int offset) override
    {
        calls.push_back ({ "on", track, note, 0, offset, velocity });
    }
    void noteOffAt (int track, int note, int offset) override { calls.push_back ({ "off", track, note, 0, offset, 0 }); }
    void pitchWheel (int track, int value, int offset) override { calls.push_back ({ "pitch", track, value, 0, offset, 0 }); }
    void controller (int track, int number, int value, int offset) override
    {
        calls.push_back ({ "cc", track, number, value, offset, 0 });
    }
    void channelPressure (int track, float pressure, int offset) override
    {
        calls.push_back ({ "pressure", track, 0, 0, offset, pressure });
    }

    int count (const std::string& kind) const
    {
        return (int) std::count_if (calls.begin(), calls.end(), [&] (const Call& c) { return c.kind == kind; });
    }
};

struct PlayerFixture : public ::testing::Test
{
    hxv::MidiSequencePlayer player;
    RecordingListener listener;
    // Holds 1024 samples, the largest block that these tests dispatch.
    juce::AudioBuffer<float> buffer { 2, 1024 };

    void SetUp() override
    {
        player.setListener (&listener);
        // With the internal synth off, the tests concern only the events that reach the listener.
        player.setInternalSynthEnabled (false);
    }

    void play (double sampleRate, int blockSize)
    {
        player.prepareToPlay (sampleRate, blockSize);
        player.setPlaying (true);
    }
};
} // namespace

TEST_F (PlayerFixture, EventsLandAtSampleAccurateOffsetsAtAnyPlaybackRate)
{
    // The note lies 0.0078125 s after the start position. At 44100 Hz that is 344.53 samples,
    // rounded down to 344. Double speed halves the distance (172.27, so 172) and half speed
    // doubles it (689.06, so 689).
    struct Case
    {
        double rate;
        int expectedOffset;
    };
    for (const auto& c : { Case { 1.0, 344 }, Case { 2.0, 172 }, Case { 0.5, 689 } })
    {
        SCOPED_TRACE (c.rate);
        // Player and listener live through the whole loop, so calls from the previous rate have to
        // go before index 0 is read.
        listener.calls.clear();
        // 0.5078125 s is tick 975; a late note keeps the sequence long.
        player.loadMidiFile (makeFile ({ { 975, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) },
                                         { ticksAt (8.0), juce::MidiMessage::noteOff (1, 60) } }));
        player.setPlaybackRate (c.rate);
        play (44100.0, 512);
        player.setPositionSeconds (0.5);

        // At half speed offset 689 lies beyond 512 samples, so that case needs the larger block to
        // reach the note.
        player.dispatchBlock (buffer, c.rate < 1.0 ? 1024 : 512);
        ASSERT_EQ (listener.count ("on"), 1);
        EXPECT_EQ (listener.calls[0].offset, c.expectedOffset);
        EXPECT_FLOAT_EQ (listener.calls[0].value, 1.0f);
        // The position counts song time, not output time: 512 samples at double speed move it by 2
        // * 512 / 44100 s.
        EXPECT_DOUBLE_EQ (player.getPositionSeconds(), 0.5 + (c.rate < 1.0 ? 1024 : 512) / 44100.0 * c.rate);
    }
}

TEST_F (PlayerFixture, AnEventExactlyAtTheBlockEndWaitsForTheNextBlock)
{
    // At 32768 Hz a 512-sample block lasts 1/64 s, which is exactly tick 30.
    player.loadMidiFile (makeFile ({ { 30, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 64) },
                                     { ticksAt (4.0), juce::MidiMessage::noteOff (3, 64) } }));
    play (32768.0, 512);

    // A block covers its start but not its end. The note at 1/64 s therefore belongs to the second
    // block, at offset 0, and is neither sent twice nor lost between the two.
    player.dispatchBlock (buffer, 512);
    EXPECT_TRUE (listener.calls.empty());

    player.dispatchBlock (buffer, 512);
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].offset, 0);
    EXPECT_EQ (listener.calls[0].track, 2);
}

TEST (PlaySequenceTest, LengthIsWholeBarsAndTempoComesFromTheFirstTrack)
{
    struct Case
    {
        const char* name;
        juce::MidiFile file;
        double length, bpm;
        int numerator, denominator;
    };
    // The first 960 ticks last 0.5 s, the next 960 last 0.666667 s, so the note is at about 1.167
    // s. The bar is measured with the last tempo: 4 * 60 / 90 = 2.667 s, and the note fits into
    // one.
    auto withTempoChange = makeFile ({ { 960, juce::MidiMessage::tempoMetaEvent (666667) },
                                       { 1920, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
    // The length is the last event time rounded up to whole bars. At 120 BPM a 4/4 bar lasts 2 s,
    // so 4.1 s becomes 6 s. In 6/8 the six beats count as quarters of 0.5 s, which gives 3 s.
    const Case cases[] = {
        { "4/4, last event at 4.1 s", makeFile ({ { ticksAt (4.1), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }), 6.0, 120.0, 4, 4 },
        { "at least one bar", makeFile ({ { ticksAt (0.5), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }), 2.0, 120.0, 4, 4 },
        { "6/8 counts beats as quarters", makeFile ({ { ticksAt (0.5), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }, 120.0, 6, 3), 3.0, 120.0, 6, 8 },
        { "the last tempo wins", withTempoChange, 8.0 / 3.0, 90.0, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto merged = hxv::PlaySequence::fromMidiFile (c.file);
        // The tolerance is needed because a tempo is stored in whole microseconds: 60000000 /
        // 666667 is not quite 90.
        EXPECT_NEAR (merged->bpm, c.bpm, 1.0e-3);
        EXPECT_EQ (merged->numerator, c.numerator);
        EXPECT_EQ (merged->denominator, c.denominator);
        EXPECT_NEAR (merged->lengthSeconds, c.length, 1.0e-4);
    }

    juce::MidiFile empty;
    empty.setTicksPerQuarterNote (ticksPerQuarter);
    empty.addTrack (juce::MidiMessageSequence());
    // The minimum of one bar does not apply to a sequence without events; its length is exactly 0.
    EXPECT_EQ (hxv::PlaySequence::fromMidiFile (empty)->lengthSeconds, 0.0);
}

TEST_F (PlayerFixture, DrumChannelProgramReportsBank128ButPlaysWithBank0)
{
    player.loadMidiFile (makeFile ({ { 0, juce::MidiMessage::programChange (10, 5) },
                                     { 0, juce::MidiMessage::controllerEvent (2, 0, 1) },
                                     { 0, juce::MidiMessage::controllerEvent (2, 32, 3) },
                                     { 10, juce::MidiMessage::programChange (2, 7) } }));

    EXPECT_EQ (player.getChannelProgram (9), 5);
    EXPECT_EQ (player.getChannelBank (9), 128);
    EXPECT_EQ (player.getChannelProgram (1), 7);
    // The bank joins both select controllers: 1 * 128 + 3 = 131.
    EXPECT_EQ (player.getChannelBank (1), 131);
    EXPECT_EQ (player.getChannelProgram (0), -1);
    // Channels here count from 0 to 15. A channel without a program and one out of range both give
    // program -1, and an invalid channel gives bank 0.
    EXPECT_EQ (player.getChannelProgram (16), -1);
    EXPECT_EQ (player.getChannelBank (-1), 0);

    play (44100.0, 512);
    player.dispatchBlock (buffer, 512);
    ASSERT_EQ (listener.count ("program"), 2);
    EXPECT_EQ (listener.calls[0].track, 9);
    // The query above reports bank 128 for the drum channel, but the listener gets 0, so the two
    // values must not be taken for each other.
    EXPECT_EQ (listener.calls[0].b, 0);
    EXPECT_EQ (listener.calls[1].b, 131);
    EXPECT_EQ (listener.count ("cc"), 0); // bank selects are never forwarded
}

TEST_F (PlayerFixture, RoutesEveryKindOfChannelMessageToItsTrack)
{
    player.loadMidiFile (makeFile ({ { 0, juce::MidiMessage::pitchWheel (4, 12000) },
                                     { 0, juce::MidiMessage::controllerEvent (4, 74, 99) },
                                     { 0, juce::MidiMessage::channelPressureChange (5, 127) },
                                     { 0, juce::MidiMessage::aftertouchChange (6, 60, 0) },
                                     { 0, juce::MidiMessage::noteOn (16, 40, (juce::uint8) 0) } }));
    play (44100.0, 512);
    player.dispatchBlock (buffer, 512);

    // Events at one tick arrive in file order, which is what lets the checks below go by index.
    ASSERT_EQ (listener.calls.size(), 5u);
    EXPECT_EQ (listener.calls[0].kind, "pitch");
    EXPECT_EQ (listener.calls[0].track, 3);
    EXPECT_EQ (listener.calls[0].a, 12000);
    EXPECT_EQ (listener.calls[1].kind, "cc");
    EXPECT_EQ (listener.calls[1].a, 74);
    EXPECT_EQ (listener.calls[1].b, 99);
    EXPECT_EQ (listener.calls[2].kind, "pressure");
    EXPECT_FLOAT_EQ (listener.calls[2].value, 1.0f);
    EXPECT_EQ (listener.calls[3].track, 5);
    EXPECT_EQ (listener.calls[4].kind, "off"); // note-on with velocity 0
    EXPECT_EQ (listener.calls[4].track, 15);
    // Tempo and time signature also lie at tick 0 but are not counted; only the five channel
    // messages are.
    EXPECT_EQ (player.getLastBlockEventCount(), 5);
}

TEST_F (PlayerFixture, PlaybackEndsAndRewindsAtTheLengthUnlessOpenEnded)
{
    juce::MidiFile empty;
    empty.addTrack (juce::MidiMessageSequence());
    player.loadMidiFile (empty);
    play (44100.0, 512);
    player.dispatchBlock (buffer, 512);
    // An empty sequence has length 0, so the first block already reaches the end, stops and
    // rewinds.
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPositionSeconds(), 0.0);

    // One bar of 2 s: the 173rd block of 512 at 44.1 kHz reaches it.
    player.loadMidiFile (makeFile ({ { ticksAt (0.5), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }));
    player.setPlaying (true);
    int blocks = 0;
    // The cap on blocks keeps the test from running forever if playback never stops. The expected
    // count comes from 2 * 44100 / 512 = 172.27, rounded up.
    while (player.isPlaying() && blocks < 1000)
    {
        player.dispatchBlock (buffer, 512);
        ++blocks;
    }
    EXPECT_EQ (blocks, 173);
    EXPECT_EQ (player.getPositionSeconds(), 0.0);
    EXPECT_EQ (listener.count ("on"), 1);
    EXPECT_EQ (listener.count ("off"), 0); // the end sends nothing

    player.setOpenEnded (true);
    player.setPlaying (true);
    // 200 blocks last 200 * 512 / 44100 = 2.32 s, past the 2 s length. An open-ended player goes
    // on counting there instead of rewinding.
    for (int i = 0; i < 200; ++i)
        player.dispatchBlock (buffer, 512);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_GT (player.getPositionSeconds(), 2.0);
}

TEST_F (PlayerFixture, SeeksClampToTheSequence)
{
    player.loadMidiFile (makeFile ({ { ticksAt (3.0), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }));
    struct Case
    {
        double target, expected;
        bool openEnded;
    };
    // A note at 3 s gives a length of 4 s. Targets are limited to 0 and 4, and the upper limit is
    // lifted when open ended. Both kinds of seek keep the same limits.
    for (const auto& c : { Case { -1.0, 0.0, false }, Case { 9.0, 4.0, false }, Case { 9.0, 9.0, true }, Case { 1.5, 1.5, false } })
    {
        SCOPED_TRACE (c.target);
        player.setOpenEnded (c.openEnded);
        player.seekWithChase (c.target);
        EXPECT_DOUBLE_EQ (player.getPositionSeconds(), c.expected);
        player.seekWithoutChase (c.target);
        EXPECT_DOUBLE_EQ (player.getPositionSeconds(), c.expected);
    }
}

TEST_F (PlayerFixture, ChaseResendsProgramsControllersPitchAndHeldNotes)
{
    // The seek goes to 0.5 s, which is tick 960, so everything except the last note-off lies
    // before it. On channel 1 two note-ons and one note-off leave note 60 held; it comes back
    // once, with the later velocity of 100.
    player.loadMidiFile (makeFile ({
        { 0, juce::MidiMessage::controllerEvent (1, 0, 2) },
        { 0, juce::MidiMessage::programChange (1, 33) },
        { 10, juce::MidiMessage::controllerEvent (1, 7, 100) },
        { 10, juce::MidiMessage::controllerEvent (1, 20, 5) }, // not chased
        { 20, juce::MidiMessage::pitchWheel (1, 10000) },
        { 100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64) },
        { 200, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 300, juce::MidiMessage::noteOff (1, 60) },
        // channel 2: a held note released by all-notes-off
        { 100, juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90) },
        { 250, juce::MidiMessage::controllerEvent (2, 123, 0) },
        // channel 3: reset-all-controllers hides what came before it
        { 50, juce::MidiMessage::controllerEvent (3, 1, 40) },
        { 60, juce::MidiMessage::pitchWheel (3, 2000) },
        { 70, juce::MidiMessage::controllerEvent (3, 121, 0) },
        { 80, juce::MidiMessage::controllerEvent (3, 10, 30) },
        { 4000, juce::MidiMessage::noteOff (1, 60) },
    }));

    player.seekWithChase (0.5);
    // Channels are restored one after the other. Within channel 1 the program, controller and
    // pitch come before the held note, so it starts with its sound already set. Channel 2 sends
    // nothing, and channel 3 only the controller set after the reset.
    const std::vector<std::string> expectedKinds { "program", "cc", "pitch", "on", "cc" };
    // The sizes have to agree before calls are read by index, so a mismatch ends the test here.
    ASSERT_EQ (listener.calls.size(), expectedKinds.size());
    for (size_t i = 0; i < expectedKinds.size(); ++i)
        EXPECT_EQ (listener.calls[i].kind, expectedKinds[i]) << i;

    EXPECT_EQ (listener.calls[0].a, 33);
    // Bank select 2 with no low part gives 2 * 128 = 256. It travels with the program and not as a
    // controller call.
    EXPECT_EQ (listener.calls[0].b, 256);
    EXPECT_EQ (listener.calls[1].a, 7);
    EXPECT_EQ (listener.calls[2].a, 10000);
    EXPECT_EQ (listener.calls[3].a, 60);
    EXPECT_FLOAT_EQ (listener.calls[3].value, 100.0f / 127.0f);
    EXPECT_EQ (listener.calls[3].offset, 0);
    EXPECT_EQ (listener.calls[4].track, 2);
    EXPECT_EQ (listener.calls[4].a, 10);

    listener.calls.clear();
    player.seekWithoutChase (0.5);
    // Without chase the program and pitch are still restored; only the held notes stay silent.
    EXPECT_EQ (listener.count ("on"), 0);
    EXPECT_EQ (listener.count ("program"), 1);
    EXPECT_EQ (listener.count ("pitch"), 1);
}

TEST_F (PlayerFixture, LiveUpdateKeepsThePositionWithinTheNewLength)
{
    player.loadMidiFile (makeFile ({ { ticksAt (7.0), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }));
    play (44100.0, 512);
    player.setPositionSeconds (5.0);

    const auto shorter = makeFile ({ { ticksAt (1.0), juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90) } });
    // The new sequence is only 2 s long. With true the position of 5 s is kept and playback runs
    // on past the end; with false it is pulled back to 2 s, and the next block stops and rewinds.
    player.updateSequenceLive (shorter, true);
    EXPECT_DOUBLE_EQ (player.getPositionSeconds(), 5.0);
    player.dispatchBlock (buffer, 512);
    EXPECT_TRUE (player.isPlaying());

    player.updateSequenceLive (shorter, false);
    EXPECT_DOUBLE_EQ (player.getPositionSeconds(), 2.0);
    player.dispatchBlock (buffer, 512);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPositionSeconds(), 0.0);
}

TEST_F (PlayerFixture, ActiveChannelMaskCountsNotesHeldIntoTheRange)
{
    player.loadMidiFile (makeFile ({ { ticksAt (0.1), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) },
                                     { ticksAt (1.5), juce::MidiMessage::noteOff (1, 60) },
                                     { ticksAt (1.2), juce::MidiMessage::noteOn (5, 60, (juce::uint8) 90) },
                                     { ticksAt (0.2), juce::MidiMessage::noteOn (8, 60, (juce::uint8) 90) },
                                     { ticksAt (0.3), juce::MidiMessage::controllerEvent (8, 123, 0) } }));

    // Bit 0 stands for channel 1. Its note starts at 0.1 s and still sounds at 1.0 s, so it counts
    // although it begins before the range.
    EXPECT_EQ (player.getActiveChannelMask (1.0, 1.1), 0x0001);
    // Channel 5 adds bit 4 (0x10) from 1.2 s. Channel 8 is missing because all-notes-off ended its
    // note at 0.3 s.
    EXPECT_EQ (player.getActiveChannelMask (1.0, 2.0), 0x0011);
    EXPECT_EQ (player.getActiveChannelMask (0.0, 0.25), 0x0081);
    // An empty range gives no channels, even though the note on channel 5 is never released.
    EXPECT_EQ (player.getActiveChannelMask (2.0, 2.0), 0);
}

TEST_F (PlayerFixture, ALoadThatFailsChangesNothing)
{
    player.loadMidiFile (makeFile ({ { ticksAt (3.0), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }));
    const juce::File missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-file.mid");
    EXPECT_FALSE (player.loadMidiFileFromDisk (missing));
    // A directory is refused in the same way as a missing file, and the loaded song with its
    // length of 4 s stays.
    EXPECT_FALSE (player.loadMidiFileFromDisk (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    EXPECT_TRUE (player.isLoaded());
    EXPECT_DOUBLE_EQ (player.getLengthSeconds(), 4.0);
}

TEST_F (PlayerFixture, SteadyStateDispatchAllocatesNothing)
{
    std::vector<Timed> notes;
    for (int i = 0; i < 400; ++i)
    {
        notes.push_back ({ i * 48, juce::MidiMessage::noteOn (1 + i % 16, 40 + i % 40, (juce::uint8) 90) });
        notes.push_back ({ i * 48 + 24, juce::MidiMessage::noteOff (1 + i % 16, 40 + i % 40) });
        notes.push_back ({ i * 48 + 10, juce::MidiMessage::controllerEvent (1 + i % 16, 11, i % 128) });
    }
    // The song lasts about 10 s and the blocks below cover little more than 1 s, so the player has
    // notes and controllers to handle throughout the measurement.
    player.loadMidiFile (makeFile (notes));
    play (48000.0, 256);
    // The recording listener would allocate as its vector grows, and that would be counted against
    // the player.
    player.setListener (nullptr);
    // One block runs before counting starts, so that work done only for the first block stays out
    // of the steady state.
    player.dispatchBlock (buffer, 256);

    testsupport::AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
        player.dispatchBlock (buffer, 256);
    EXPECT_EQ (counter.getTotal(), 0u);
}

// While a block holds the player (the audio thread inside dispatchBlock), a live update returns
// at once; the next block swaps in the newest of the updates without allocating or freeing, and
// plays it from the position it had reached.
TEST_F (PlayerFixture, ALiveUpdateNeverWaitsForABlockAndTheNewestIsWhatPlays)
{
    player.loadMidiFile (makeFile ({ { ticksAt (0.0), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } }));
    play (48000.0, 256);
    // Room is reserved up front, because the listener records inside the block whose allocations
    // are counted.
    listener.calls.reserve (64);

    std::atomic<bool> holding { false }, release { false }, handedOver { false };
    std::thread block ([&]
                       {
                           const juce::ScopedLock sl (player.getLock());
                           // Set only after the lock is taken, so whoever sees the flag knows the
                           // player is really held.
                           holding = true;
                           while (! release)
                               std::this_thread::yield();
                       });
    const auto waitFor = [] (const std::atomic<bool>& flag)
    {
        // The deadline turns a blocked thread into a failed check instead of a test that hangs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! flag && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return flag.load();
    };
    ASSERT_TRUE (waitFor (holding));

    std::thread update ([&]
                        {
                            // Both updates are made while the lock is held. The second replaces
                            // the first before a block could pick it up, so note 62 must never be
                            // heard.
                            player.updateSequenceLive (makeFile ({ { ticksAt (0.0), juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90) } }), false);
                            player.updateSequenceLive (makeFile ({ { ticksAt (0.0), juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90) } }), false);
                            handedOver = true;
                        });
    // This check does not end the test when it fails: the lines below still have to release the
    // lock and join both threads.
    EXPECT_TRUE (waitFor (handedOver)) << "the update waited for the block to end";
    release = true;
    block.join();
    update.join();

    {
        // The counter covers only this block and includes frees, so the sequence being replaced
        // may not be destroyed on the audio thread either.
        testsupport::AllocationCounter counter;
        player.dispatchBlock (buffer, 256);
        EXPECT_EQ (counter.getTotal(), 0u) << "the block allocated or freed a sequence";
    }

    // No block ran before the update, so the position is still 0 and the new note at 0 s is
    // played. Only the newest update sounds, on channel 2, which is track 1.
    ASSERT_EQ (listener.count ("on"), 1);
    EXPECT_EQ (listener.calls[0].track, 1);
    EXPECT_EQ (listener.calls[0].a, 64);
    EXPECT_EQ (player.getNumEvents(), 3); // tempo, signature and the note
}

TEST (MidiSequencePlayerMemoryTest, ALoadedSongIsHeldOnceInOneBlockAndAReloadReplacesIt)
{
    // A song kept as framework event lists costs a heap block per event, and one per copy: the
    // blocks still held after a load tell how the player keeps it.
    constexpr int notesPerTrack = 2000, tracks = 8;
    juce::MidiFile song;
    song.setTicksPerQuarterNote (480);
    for (int t = 0; t < tracks; ++t)
    {
        juce::MidiMessageSequence track;
        if (t == 0)
            track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        for (int n = 0; n < notesPerTrack; ++n)
        {
            track.addEvent (juce::MidiMessage::noteOn (t + 1, 50 + n % 20, (juce::uint8) 90), n * 240.0);
            track.addEvent (juce::MidiMessage::noteOff (t + 1, 50 + n % 20), n * 240.0 + 200.0);
        }
        song.addTrack (track);
    }
    // Two events per note and the one tempo event: 8 * 2000 * 2 + 1 = 32001.
    const auto events = (long long) (tracks * notesPerTrack * 2 + 1);

    hxv::MidiSequencePlayer player;
    player.prepareToPlay (48000.0, 512);
    // Allocations minus frees since the counter was made: the number of heap blocks a load leaves
    // behind. Temporary blocks cancel out.
    const auto heldBy = [] (const testsupport::AllocationCounter& counter)
    { return (long long) counter.getAllocations() - (long long) counter.getDeallocations(); };

    // The second load shows that the old song is released: the balance must again stay near zero.
    // The absolute value also catches a load that frees far more than it allocates.
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE (load == 0 ? "first load" : "the same song again");
        testsupport::AllocationCounter counter;
        player.loadMidiFile (song);
        // The limit is 32001 / 100 = 320 blocks, far below one block per event but loose enough
        // for a few fixed ones.
        EXPECT_LT (std::abs (heldBy (counter)), events / 100) << "the song is held event by event, or twice";
    }

    EXPECT_EQ (player.getNumEvents(), (int) events);
    EXPECT_EQ (player.getNumTracks(), tracks);
}

TEST (PlaySequenceTest, EventTimesAreTheFrameworksConversionToTheLastBit)
{
    // Tempo changes in two tracks, two at one tick, a time signature among them, odd ticks; and a
    // file timed in SMPTE frames.
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    juce::MidiMessageSequence first, second;
    first.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    first.addEvent (juce::MidiMessage::tempoMetaEvent (433333), 1001.0);
    first.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 1001.0);
    first.addEvent (juce::MidiMessage::tempoMetaEvent (611111), 1001.0);
    // This tempo sits in the second track but changes the timing of both, so tempo events have to
    // be gathered from the whole file before times are computed.
    second.addEvent (juce::MidiMessage::tempoMetaEvent (377777), 2503.0);

    for (int i = 0; i < 400; ++i)
    {
        second.addEvent (juce::MidiMessage::noteOn (2, 40 + i % 30, (juce::uint8) 90), 17.0 * i + 3.0);
        second.addEvent (juce::MidiMessage::noteOff (2, 40 + i % 30), 17.0 * i + 11.0);
    }

    file.addTrack (first);
    file.addTrack (second);
    juce::MidiFile frames;
    // 25 frames with 40 parts each make 1000 ticks per second, so a tick is 1 ms and the tempo
    // event in this track has no influence.
    frames.setSmpteTimeFormat (25, 40);
    frames.addTrack (second);

    for (const auto* source : { &file, &frames })
    {
        // The conversion rewrites the times in place, so it works on a copy; fromMidiFile needs
        // the source still in ticks.
        auto converted = *source;
        converted.convertTimestampTicksToSeconds();
        std::vector<std::pair<double, juce::uint8>> expected;

        for (int t = 0; t < converted.getNumTracks(); ++t)
            for (const auto* holder : *converted.getTrack (t))
                expected.emplace_back (holder->message.getTimeStamp(), holder->message.getRawData()[0]);

        // The sort has to be stable: events at the same time keep track order and then file order,
        // and the player's merge is compared index by index.
        std::stable_sort (expected.begin(), expected.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        const auto sequence = hxv::PlaySequence::fromMidiFile (*source);
        ASSERT_EQ (sequence->events.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Exact equality is intended. A different order of floating-point steps could change
            // the last bit, and that already counts as a failure.
            ASSERT_EQ (sequence->events[i].seconds, expected[i].first) << "event " << i;

            // Only channel events are compared by status byte; for the others the time alone is
            // checked.
            if (sequence->events[i].kind == hxv::PlayEvent::Kind::channel)
            {
                ASSERT_EQ (sequence->events[i].data[0], expected[i].second) << "event " << i;
            }
        }
    }
}
