/*
 * Checks how AudioEngine routes MIDI to its slots, manages effect chains and reports master and
 * send levels. The routing tests call the player's dispatchBlock without rendering the slots, so
 * events stay queued where they can be read. The chain tests compare shared pointers to tell a
 * kept chain from a rebuilt one, and use weak pointers to see when an old one is freed. The render
 * tests go through getNextAudioBlock and then read the meters. Each engine must get prepareToPlay
 * before it dispatches or renders.
 */
#include "engine/AudioEngine.h"
#include "engine/EngineLockHolders.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/SlotTestRig.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Timed
{
    int tick;
    juce::MidiMessage message;
};

// 960 ticks per quarter at 120 BPM: one tick is 0.5 / 960 s.
juce::MidiFile makeFile (const std::vector<Timed>& events)
{
    // Events with the same tick keep the order of the list, which matters for controller sequences
    // that select a parameter before setting it.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (const auto& e : events)
        track.addEvent (e.message, e.tick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    return file;
}

struct Note
{
    bool on;
    int note, offset;
    bool operator== (const Note& other) const { return on == other.on && note == other.note && offset == other.offset; }
};

// Reads the slot's queue and keeps note events only, with their sample offset inside the block. It
// is useful only before the slot renders.
std::vector<Note> pendingNotes (hxv::TrackInstrumentSlot& slot)
{
    std::vector<Note> notes;
    for (const auto metadata : slot.getPendingMidi())
    {
        const auto m = metadata.getMessage();
        if (m.isNoteOnOrOff())
            notes.push_back ({ m.isNoteOn(), m.getNoteNumber(), metadata.samplePosition });
    }
    return notes;
}

/** Plays a file through the engine's player without rendering the slots, so what the routing
    queued stays visible in each slot. */
struct RoutingFixture : public ::testing::Test
{
    hxv::AudioEngine engine;
    juce::AudioBuffer<float> scratch { 2, 512 };

    void SetUp() override { engine.prepareToPlay (512, 44100.0); }

    // One block of 512 samples at 44.1 kHz lasts 11.6 ms, or about 22 ticks. Events at tick 20 or
    // earlier land in the first block, and those at tick 9000, 4.7 s in, stay out of it.
    void dispatch (const juce::MidiFile& file, int blocks = 1)
    {
        auto& player = engine.getMidiPlayer();
        player.loadMidiFile (file);
        player.setPlaying (true);
        for (int i = 0; i < blocks; ++i)
            player.dispatchBlock (scratch, 512);
    }
};
} // namespace

// MIDI channels count from 1 and slots from 0, so channel 4 feeds slot 3. Offsets are cut down to
// whole samples: tick 15 gives 344.5 and becomes 344.
TEST_F (RoutingFixture, NotesReachTheSlotOfTheirChannelAtTheirOffsets)
{
    dispatch (makeFile ({ { 15, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                          { 15, juce::MidiMessage::noteOn (4, 64, (juce::uint8) 100) },
                          { 20, juce::MidiMessage::noteOff (4, 64) },
                          { 9000, juce::MidiMessage::noteOff (1, 60) } }));

    // Tick 15 is 7.8125 ms: offset 344 at 44.1 kHz.
    EXPECT_EQ (pendingNotes (*engine.getSlots().getTrackSlot (0)), (std::vector<Note> { { true, 60, 344 } }));
    const auto fourth = pendingNotes (*engine.getSlots().getTrackSlot (3));
    ASSERT_EQ (fourth.size(), 2u);
    EXPECT_TRUE (fourth[0].on);
    EXPECT_FALSE (fourth[1].on);
    // Tick 20 is 10.417 ms, which at 44.1 kHz is 459.4 samples.
    EXPECT_EQ (fourth[1].offset, 459);
    EXPECT_TRUE (pendingNotes (*engine.getSlots().getTrackSlot (1)).empty());
}

// A slot that cannot be heard must start nothing, yet it still needs its note-offs: a note begun
// before the mute would otherwise stay held and sound on after it.
TEST_F (RoutingFixture, MutedAndUnsoloedSlotsGetNoNotesButStillGetTheirNoteOffs)
{
    struct Case
    {
        const char* name;
        std::function<void (hxv::AudioEngine&)> setUp;
    };
    const Case cases[] = {
        { "muted", [] (hxv::AudioEngine& e) { e.getSlots().getTrackSlot (2)->setMute (true); } },
        { "another slot soloed", [] (hxv::AudioEngine& e) { e.getSlots().getTrackSlot (7)->setSolo (true); } },
        { "end-of-content fade", [] (hxv::AudioEngine& e) { hxv::AudioEngineLockHolder::setAutoStopPending (e, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own engine, so a mute, solo or pending stop cannot leak into the next
        // one.
        hxv::AudioEngine fresh;
        fresh.prepareToPlay (512, 44100.0);
        c.setUp (fresh);

        auto& player = fresh.getMidiPlayer();
        player.loadMidiFile (makeFile ({ { 0, juce::MidiMessage::noteOn (3, 50, (juce::uint8) 90) },
                                         { 10, juce::MidiMessage::noteOff (3, 50) },
                                         { 9000, juce::MidiMessage::noteOff (3, 51) } }));
        player.setPlaying (true);
        player.dispatchBlock (scratch, 512);

        const auto notes = pendingNotes (*fresh.getSlots().getTrackSlot (2));
        // The note-on at tick 0 is dropped and the note-off at tick 10, about 5 ms in, gets
        // through. The one for note 51 lies outside the block and must not appear.
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_FALSE (notes[0].on);
        EXPECT_EQ (notes[0].note, 50);
    }

    // During an offline render the fade does not drop notes.
    hxv::AudioEngineLockHolder::setAutoStopPending (engine, true);
    // Suspending the live render stands for an export here. The single event expected is the
    // note-on, since its note-off comes long after the block.
    engine.getLiveRender().setSuspended (true);
    dispatch (makeFile ({ { 0, juce::MidiMessage::noteOn (3, 50, (juce::uint8) 90) }, { 9000, juce::MidiMessage::noteOff (3, 50) } }));
    EXPECT_EQ (pendingNotes (*engine.getSlots().getTrackSlot (2)).size(), 1u);
}

// Controllers 101 and 100 at zero select the pitch bend range, and controller 6 then sets it to 12
// semitones. The selection belongs to one channel, so the same controller on channel 7 leaves slot
// 6 at its default of 2.
TEST_F (RoutingFixture, ControllersPitchAndPressureReachTheSlotRing)
{
    dispatch (makeFile ({ { 0, juce::MidiMessage::controllerEvent (6, 101, 0) },
                          { 0, juce::MidiMessage::controllerEvent (6, 100, 0) },
                          { 0, juce::MidiMessage::controllerEvent (6, 6, 12) },
                          { 0, juce::MidiMessage::controllerEvent (7, 6, 24) }, // no RPN selected
                          { 0, juce::MidiMessage::pitchWheel (6, 16383) },
                          { 0, juce::MidiMessage::channelPressureChange (6, 127) },
                          { 9000, juce::MidiMessage::noteOff (1, 60) } }));

    auto* slot = engine.getSlots().getTrackSlot (5);
    // The range is already in force although no slot has rendered: routing applies it at once and
    // queues the raw controllers as well.
    EXPECT_FLOAT_EQ (slot->getPitchBendRange(), 12.0f);
    EXPECT_FLOAT_EQ (engine.getSlots().getTrackSlot (6)->getPitchBendRange(), 2.0f);
    EXPECT_TRUE (engine.getSlots().getTrackSlot (6)->hasPendingControlEvents()); // CC 6 is still queued

    // Sized for the whole ring, so the drain cannot write past the end however many events are
    // queued.
    std::array<hxv::ControlEvent, hxv::TrackInstrumentSlot::controlRingSize> events {};
    const int count = slot->drainControlEvents (events.data());
    // Three controllers, the pitch wheel and the pressure, in the order they were sent; that is
    // why the last two are read at indexes 3 and 4.
    ASSERT_EQ (count, 5);
    EXPECT_EQ (events[3].type, 0); // pitch wheel
    EXPECT_EQ (events[3].data1, 16383);
    EXPECT_EQ (events[4].type, 2); // pressure
}

TEST_F (RoutingFixture, ProgramChangesReachTheSlot)
{
    dispatch (makeFile ({ { 0, juce::MidiMessage::programChange (2, 40) }, { 9000, juce::MidiMessage::noteOff (1, 60) } }));
    // Without a SoundFont the default voice keeps playing: the change is accepted quietly.
    EXPECT_EQ (engine.getSlots().getTrackSlot (1)->getInstrumentKind(), hxv::InstrumentKind::synthVoices);
}

//==============================================================================
namespace
{
juce::var chainJson (const juce::String& text) { return juce::JSON::parse (text); }

const juce::String reverbChain = R"([{"type":"reverb","id":"r1","enabled":true,"parameters":{"mix":0.3}}])";
const juce::String compChain = R"([{"type":"compressor","id":"c1","parameters":{"threshold":-12}}])";
} // namespace

// Names are matched after trimming and without regard to case, and unknown or empty ones give -1.
// Callers of the chain functions meet that as a false result or an empty state, not as a fallback
// to some bus.
TEST (AudioEngineChainsTest, BusNamesAreTrimmedAndCaseless)
{
    struct Case
    {
        const char* name;
        int bus;
    };
    for (const auto& c : { Case { "drums", 0 }, Case { "  Drums ", 0 }, Case { "BASS", 1 }, Case { "melodic", 2 },
                           Case { "Master", 3 }, Case { "fx", -1 }, Case { "", -1 } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hxv::FxChains::busIndexForName (c.name), c.bus);
    }

    hxv::AudioEngine engine;
    EXPECT_FALSE (engine.getFxChains().setBusFxChain ("fx", chainJson (reverbChain)));
    EXPECT_FALSE (engine.getFxChains().setBusFxParameter ("drums", "r1", "mix", 0.5f)); // no chain yet
    EXPECT_TRUE (engine.getFxChains().getBusFxChainState ("fx").isEmpty());
}

// Setting a chain again with the same text must be harmless, because a rebuild would cut off a
// running reverb tail. The text is compared with what the chain was built from, and a parameter
// edit cancels that shortcut, since the chain no longer matches its text.
TEST (AudioEngineChainsTest, AChainIsRebuiltOnlyWhenItsJsonChangesOrItWasEdited)
{
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 48000.0);

    ASSERT_TRUE (engine.getFxChains().setBusFxChain ("Drums", chainJson (reverbChain)));
    // Holding the old chain also makes the pointer checks sound: while it lives, a new chain
    // cannot be given the same address.
    const auto first = engine.getFxChains().getBusFxChain (0);
    ASSERT_NE (first, nullptr);
    EXPECT_DOUBLE_EQ (first->sampleRate, 48000.0);

    EXPECT_TRUE (engine.getFxChains().setBusFxChain ("drums", chainJson (reverbChain)));
    EXPECT_EQ (engine.getFxChains().getBusFxChain (0), first); // same text: the tail keeps running

    EXPECT_TRUE (engine.getFxChains().setBusFxParameter ("drums", "r1", "mix", 0.5f));
    // The text still says mix 0.3 while the chain runs at 0.5, so skipping the rebuild here would
    // leave the edit in place.
    EXPECT_TRUE (engine.getFxChains().setBusFxChain ("drums", chainJson (reverbChain)));
    EXPECT_NE (engine.getFxChains().getBusFxChain (0), first); // an edited chain is rebuilt from the text

    const auto second = engine.getFxChains().getBusFxChain (0);
    EXPECT_TRUE (engine.getFxChains().setBusFxChain ("drums", chainJson (compChain)));
    EXPECT_NE (engine.getFxChains().getBusFxChain (0), second);

    // An empty value removes the chain, and the call still reports success.
    EXPECT_TRUE (engine.getFxChains().setBusFxChain ("drums", juce::var()));
    EXPECT_EQ (engine.getFxChains().getBusFxChain (0), nullptr);
    EXPECT_TRUE (engine.getFxChains().getBusFxChainState ("drums").isEmpty());

    // Track chains follow the same rule.
    EXPECT_FALSE (engine.getFxChains().setTrackFxChain (40, chainJson (compChain)));
    ASSERT_TRUE (engine.getFxChains().setTrackFxChain (4, chainJson (compChain)));
    const auto trackChain = engine.getSlots().getTrackSlot (4)->getFxChain();
    EXPECT_TRUE (engine.getFxChains().setTrackFxChain (4, chainJson (compChain)));
    EXPECT_EQ (engine.getSlots().getTrackSlot (4)->getFxChain(), trackChain);
    EXPECT_TRUE (engine.getFxChains().setTrackFxParameter (4, "c1", "threshold", -20.0f));
    // Edits fail both for an effect id the chain does not have and for a track that has no chain,
    // as with track 5 here.
    EXPECT_FALSE (engine.getFxChains().setTrackFxParameter (4, "nope", "threshold", -20.0f));
    EXPECT_FALSE (engine.getFxChains().setTrackFxParameter (5, "c1", "threshold", -20.0f));
    engine.getFxChains().clearTrackFxChain (4);
    EXPECT_EQ (engine.getSlots().getTrackSlot (4)->getFxChain(), nullptr);

    // A lead vocal is routed to the melodic bus and counted as vocal.
    auto* vocal = engine.getSlots().getTrackSlot (5);
    vocal->setTrackName ("Lead Vocal");
    EXPECT_EQ (vocal->getBusIndex(), 2);
    EXPECT_TRUE (vocal->isVocal());
}

// A render may still hold a chain when it is replaced, and dropping the last reference there would
// free memory on the audio thread. Replaced chains therefore go to a retire list, and
// releaseRetiredFxChains frees those that nobody else holds and returns how many it freed.
TEST (AudioEngineChainsTest, ARetiredChainIsFreedOnlyAfterTheRenderHoldingItEnded)
{
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 48000.0);
    // Empties the list first, so the counts below include only chains this test retires.
    engine.getFxChains().releaseRetiredFxChains();

    ASSERT_TRUE (engine.getFxChains().setBusFxChain ("master", chainJson (reverbChain)));
    // A weak pointer shows when the chain dies without keeping it alive itself.
    std::weak_ptr<hxv::TrackFxChain> watched = engine.getFxChains().getBusFxChain (3);

    // A render's snapshot of the chain, taken before the replacement.
    auto heldByRender = engine.getFxChains().getBusFxChain (3);
    ASSERT_TRUE (engine.getFxChains().setBusFxChain ("master", chainJson (compChain)));

    EXPECT_EQ (engine.getFxChains().releaseRetiredFxChains(), 0);
    EXPECT_FALSE (watched.expired());

    heldByRender.reset();
    EXPECT_FALSE (watched.expired()); // the retire list keeps the last reference
    EXPECT_EQ (engine.getFxChains().releaseRetiredFxChains(), 1);
    EXPECT_TRUE (watched.expired());
    EXPECT_EQ (engine.getFxChains().releaseRetiredFxChains(), 0);

    engine.getFxChains().clearAllFxChains();
    EXPECT_EQ (engine.getFxChains().getBusFxChain (3), nullptr);
    // Clearing retires the compressor chain in the same way, and with no render holding it, the
    // first release frees it.
    EXPECT_EQ (engine.getFxChains().releaseRetiredFxChains(), 1);
}

// A chain can be kept if its rate is unchanged and its buffers are large enough for the new block
// size. Going from 512 to 256 therefore changes nothing, while 1024 or another rate forces a
// rebuild.
TEST (AudioEngineChainsTest, ADeviceRestartRebuildsOnlyChainsBuiltForOtherSettings)
{
    struct Case
    {
        const char* name;
        int block;
        double rate;
        bool rebuilt;
        double chainRate;
    };
    // With zeros reported, the chains fall back to 44100 Hz and 512 samples. That differs from the
    // 48000 Hz they were built for, so the last case counts as a rebuild.
    const Case cases[] = {
        { "same settings", 512, 48000.0, false, 48000.0 },
        { "smaller block", 256, 48000.0, false, 48000.0 },
        { "larger block", 1024, 48000.0, true, 48000.0 },
        { "other rate", 512, 44100.0, true, 44100.0 },
        { "a device that reports neither", 0, 0.0, true, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hxv::AudioEngine engine;
        engine.prepareToPlay (512, 48000.0);
        ASSERT_TRUE (engine.getFxChains().setBusFxChain ("drums", chainJson (reverbChain)));
        ASSERT_TRUE (engine.getFxChains().setTrackFxChain (4, chainJson (compChain)));
        ASSERT_TRUE (engine.getFxChains().setTrackFxParameter (4, "c1", "threshold", -20.0f));
        // These have to be weak: a strong reference held by the test would look like a render in
        // progress and keep the old chains from being freed.
        std::weak_ptr<hxv::TrackFxChain> oldBus = engine.getFxChains().getBusFxChain (0);
        std::weak_ptr<hxv::TrackFxChain> oldTrack = engine.getSlots().getTrackSlot (4)->getFxChain();
        // Taken after the threshold was edited to -20, so it tells a rebuild from the live state
        // apart from one that starts again from the JSON with -12.
        const auto trackState = engine.getSlots().getTrackSlot (4)->getFxChain()->getStateJson();

        engine.prepareToPlay (c.block, c.rate);
        EXPECT_DOUBLE_EQ (engine.getDevice().getSampleRate(), c.rate); // the device's own figures, zeros included
        EXPECT_EQ (engine.getDevice().getBlockSize(), c.block);

        const auto bus = engine.getFxChains().getBusFxChain (0);
        const auto track = engine.getSlots().getTrackSlot (4)->getFxChain();
        ASSERT_NE (bus, nullptr);
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (oldBus.expired(), c.rebuilt); // a replaced chain is freed by the restart itself
        EXPECT_EQ (oldTrack.expired(), c.rebuilt);
        EXPECT_DOUBLE_EQ (bus->sampleRate, c.chainRate);
        EXPECT_DOUBLE_EQ (track->sampleRate, c.chainRate);
        EXPECT_GE (track->blockSize, 512); // without a block size the chains still take 512
        EXPECT_EQ (track->getStateJson(), trackState); // an edit survives the rebuild

        juce::AudioBuffer<float> out (2, 512);
        // The engine is asked for 512 samples even where the device announced 256 or none, and
        // must still produce finite values.
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
        EXPECT_TRUE (std::isfinite (out.getMagnitude (0, 512)));
    }
}

//==============================================================================
TEST (AudioEngineRenderTest, MastersMetersFollowTheOutputAndTheSteadyRenderAllocatesNothing)
{
    hxv::AudioEngine engine;
    engine.prepareToPlay (256, 48000.0);
    ASSERT_TRUE (engine.getFxChains().setBusFxChain ("melodic", chainJson (compChain)));
    ASSERT_TRUE (engine.getFxChains().setTrackFxChain (1, chainJson (reverbChain)));

    std::vector<Timed> notes;
    // Notes start every 240 ticks, or 0.125 s, so the 64 of them last 8 s. The test renders 245
    // blocks, about 1.3 s, and never reaches the end of the file.
    for (int i = 0; i < 64; ++i)
    {
        notes.push_back ({ i * 240, juce::MidiMessage::noteOn (1 + i % 4, 48 + i % 24, (juce::uint8) 100) });
        notes.push_back ({ i * 240 + 200, juce::MidiMessage::noteOff (1 + i % 4, 48 + i % 24) });
    }
    engine.getPlayback().setMidiFile (makeFile (notes));
    engine.getPlayback().play();

    juce::AudioBuffer<float> block (2, 256);
    const auto render = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            engine.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    };

    // These blocks also serve as the warm-up: what is allocated on first use must be done before
    // the counter below starts.
    render (40);
    EXPECT_GT (engine.getLiveRender().getMasterLevel(), 0.0f);
    EXPECT_GT (engine.getLiveRender().getMasterPeak(), 0.0f);
    EXPECT_LE (engine.getLiveRender().getMasterPeak(), 1.0f);

    {
        testsupport::AllocationCounter counter;
        render (200);
        EXPECT_EQ (counter.getTotal(), 0u);
    }

    engine.getLiveRender().setMasterMuted (true);
    // The meters drop to zero with the first muted block, while the sound itself is still fading.
    render (1);
    EXPECT_EQ (engine.getLiveRender().getMasterLevel(), 0.0f);
    EXPECT_EQ (engine.getLiveRender().getMasterPeak(), 0.0f);
    render (4); // the output itself fades out over its 12 ms ramp
    // The fade takes 576 samples, or 2.25 blocks. Five muted blocks have been rendered by now, so
    // the last one lies wholly after it.
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
}

//==============================================================================
TEST (AudioEngineRenderTest, SessionResetSourceChangesAndFileLoadsClearTheReturnAndMasterMeters)
{
    testsupport::TempFolder temp;
    const auto wav = slottest::writeSineWav (temp.getChildFile ("tone.wav"), 440.0, 1.0);

    struct Case
    {
        const char* name;
        std::function<void (hxv::AudioEngine&)> operation;
        bool clearsMaster;
    };
    const std::vector<Case> cases {
        { "reset session", [] (hxv::AudioEngine& e) { e.getPlayback().resetSession(); }, true },
        { "MIDI-sequence mode", [] (hxv::AudioEngine& e) { e.getPlayback().setMidiSequenceMode (true); }, false },
        { "load audio file", [&wav] (hxv::AudioEngine& e) { ASSERT_TRUE (e.getPlayback().loadAudioFile (wav)); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hxv::AudioEngine engine;
        engine.prepareToPlay (256, 48000.0);
        engine.getPlayback().setMidiFile (makeFile ({ { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110) },
                                        { 3840, juce::MidiMessage::noteOff (1, 60) } }));
        // Send A at full level gives the return meter something to show; the note lasts 2 s and
        // still sounds after the 40 blocks, about 0.21 s.
        engine.getSends().setTrackSend (0, 0, 1.0f);
        engine.getPlayback().play();

        juce::AudioBuffer<float> block (2, 256);
        for (int i = 0; i < 40; ++i)
            engine.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        // The levels must be above zero first, or the checks after the operation would pass
        // without it clearing anything.
        ASSERT_GT (engine.getLiveRender().getSendAMeters().rmsLeft.load(), 0.0f);
        ASSERT_GT (engine.getLiveRender().getMasterLevel(), 0.0f);

        // No render follows, as when no device runs: the meters must not keep the old levels.
        c.operation (engine);
        EXPECT_EQ (engine.getLiveRender().getSendAMeters().rmsLeft.load(), 0.0f);
        EXPECT_EQ (engine.getLiveRender().getSendAMeters().peakRight.load(), 0.0f);
        if (c.clearsMaster)
        {
            EXPECT_EQ (engine.getLiveRender().getMasterLevel(), 0.0f);
            EXPECT_EQ (engine.getLiveRender().getMasterPeak(), 0.0f);
            EXPECT_EQ (engine.getLiveRender().getMasterMeters().rmsLeft.load(), 0.0f);
        }
    }
}
