#include "engine/SlotTestRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using slottest::FakeHostedInstrument;
using slottest::SlotRig;

namespace
{
std::vector<std::pair<int, std::vector<juce::uint8>>> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<std::pair<int, std::vector<juce::uint8>>> events;

    for (const auto event : midi)
        events.push_back ({ event.samplePosition, { event.data, event.data + event.numBytes } });

    return events;
}
} // namespace

TEST (TrackInstrumentSlotIntake, PitchBendRangeFollowsRpnZero)
{
    struct Step { int controller; int value; float range; };
    const Step steps[] = { { 6, 12, 2.0f },   { 101, 0, 2.0f }, { 100, 0, 2.0f },   { 6, 12, 12.0f },
                           { 38, 50, 12.5f }, { 6, 30, 24.0f }, { 99, 0, 24.0f },   { 6, 5, 24.0f },
                           { 101, 0, 24.0f }, { 100, 0, 24.0f }, { 6, 7, 7.0f },    { 121, 0, 2.0f },
                           { 6, 9, 2.0f } };
    SlotRig rig;

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.controller) + " = " + juce::String (s.value));
        rig.slot->controllerChange (s.controller, s.value, 0);
        EXPECT_FLOAT_EQ (rig.slot->getPitchBendRange(), s.range);
    }
}

TEST (TrackInstrumentSlotIntake, ControlRingHoldsAtMost255AndResetDiscardsThem)
{
    SlotRig rig;
    auto& slot = *rig.slot;

    for (int i = 0; i < 300; ++i)
        slot.pitchWheel (i, i);

    hxv::ControlEvent drained[hxv::TrackInstrumentSlot::controlRingSize];
    EXPECT_EQ (slot.drainControlEvents (drained), 255);
    EXPECT_EQ (drained[254].data1, 254) << "the events past the 255th were dropped";
    EXPECT_FALSE (slot.hasPendingControlEvents());

    for (int i = 0; i < 10; ++i)
        slot.controllerChange (7, i, 0);

    EXPECT_TRUE (slot.hasPendingControlEvents());
    slot.resetMidiState();
    EXPECT_FALSE (slot.hasPendingControlEvents());
    EXPECT_EQ (slot.drainControlEvents (drained), 0) << "queued before the reset, so never played";

    slot.channelPressure (0.5f, -20);
    ASSERT_EQ (slot.drainControlEvents (drained), 1);
    EXPECT_EQ (drained[0].type, 2);
    EXPECT_EQ (drained[0].data1, 64);
    EXPECT_EQ (drained[0].sampleOffset, 0);
}

TEST (TrackInstrumentSlotIntake, NotesAreQueuedAsMessagesAtTheirOffsets)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    slot.noteOn (60, 0.003f, 100);
    slot.noteOn (61, 1.0f, -5);
    slot.releaseNoteNow (62, 7);

    const auto events = eventsOf (slot.getPendingMidi());
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0], (std::pair<int, std::vector<juce::uint8>> { 0, { 0x90, 61, 127 } }));
    EXPECT_EQ (events[1], (std::pair<int, std::vector<juce::uint8>> { 7, { 0x80, 62, 0 } }))
        << "a plain note-off on a default-sine slot";
    EXPECT_EQ (events[2], (std::pair<int, std::vector<juce::uint8>> { 100, { 0x90, 60, 0 } }))
        << "velocity 0.003 rounds to 0";

    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("analog:moog_sub_bass"));
    slot.noteOn (64, 0.5f, 0);
    slot.releaseNoteNow (64, 3);
    const auto synthEvents = eventsOf (slot.getPendingMidi());
    ASSERT_EQ (synthEvents.size(), 2u);
    EXPECT_EQ (synthEvents[0].second, (std::vector<juce::uint8> { 0x90, 64, 64 })) << "0.5 x 127 rounds to even";
    EXPECT_EQ (synthEvents[1].second, (std::vector<juce::uint8> { 0x81, 64, 0 })) << "note-off-now marker";

    slot.setPadMode (true);
    slot.noteOn (36, 1.0f, 0);
    EXPECT_TRUE (slot.getPendingMidi().isEmpty()) << "a pad track's notes go to its pad sampler elsewhere";
}

TEST (TrackInstrumentSlotIntake, HostedPluginGetsNoteOffsAndControllersBeforeNoteOns)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), {}, {}));
    EXPECT_EQ (slot.getInstrumentId(), "vst3:fake");
    EXPECT_EQ (slot.getDisplayName(), "Fake Synth");

    for (int i = 0; i < 70; ++i)
        slot.noteOn (i, 1.0f, 10);

    slot.noteOff (100, 10);
    slot.controllerChange (64, 127, 10);
    slot.pitchWheel (100, 5000);
    rig.render (512);

    ASSERT_EQ (log->messages.size(), 73u);
    // At position 10: the 6 note-ons beyond 64 as met, then the note-off and the controller, then the 64.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (log->messages[(size_t) i], (std::vector<juce::uint8> { 0x90, (juce::uint8) (64 + i), 127 }));

    EXPECT_EQ (log->messages[6], (std::vector<juce::uint8> { 0x80, 100, 0 }));
    EXPECT_EQ (log->messages[7], (std::vector<juce::uint8> { 0xb0, 64, 127 }));

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (log->messages[(size_t) (8 + i)][1], i);

    EXPECT_EQ (log->messages[72], (std::vector<juce::uint8> { 0xe0, 100, 0 }));
    EXPECT_EQ (log->positions[72], 511) << "an offset past the block is placed on its last sample";
    EXPECT_EQ (log->positions[0], 10);
}

TEST (TrackInstrumentSlotIntake, ANoteOffAfterANoteOnOfItsKeyAtOnePositionEndsThatNote)
{
    // A note whose on and off share a position is a short note: its off comes right after it, while
    // other note-offs still act before the note-ons and a later note-on of the key starts anew.
    SlotRig rig;
    auto& slot = *rig.slot;
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), {}, {}));

    slot.noteOff (64, 10);
    slot.noteOn (60, 1.0f, 10);
    slot.controllerChange (7, 100, 10);
    slot.noteOff (60, 10);
    slot.noteOn (60, 80.0f / 127.0f, 10);
    slot.noteOn (61, 1.0f, 10);
    rig.render (512);

    const std::vector<std::vector<juce::uint8>> expected { { 0x80, 64, 0 }, { 0x90, 60, 127 }, { 0x80, 60, 0 },
                                                           { 0xb0, 7, 100 }, { 0x90, 60, 80 }, { 0x90, 61, 127 } };
    EXPECT_EQ (log->messages, expected);
    for (const auto position : log->positions)
        EXPECT_EQ (position, 10);
}

TEST (TrackInstrumentSlotIntake, ProgramChangeIgnoredOutsideSoundFontSlots)
{
    SlotRig rig (9, "Drums");
    rig.slot->programChange (5, 0);
    EXPECT_EQ (rig.slot->getDisplayName(), "");
    EXPECT_EQ (rig.slot->getInstrumentKind(), hxv::InstrumentKind::synthVoices);
}

TEST (TrackInstrumentSlotIntake, AFloodOfNotesIsCutAtThePluginBufferReserveInsteadOfGrowingIt)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), {}, {}));
    log->messages.reserve (4096);
    log->positions.reserve (4096);

    for (int i = 0; i < 3000; ++i)
        slot.noteOn (i % 128, 1.0f, i % 512);

    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    testsupport::AllocationCounter counter;
    slot.renderBlock (out, 0, 512, nullptr, 0, nullptr, nullptr, false);
    const auto allocations = counter.getAllocations();

    // 9 bytes per note-on event in an 8192-byte reserve.
    EXPECT_EQ (log->messages.size(), 8192u / 9u);
    EXPECT_EQ (allocations, log->messages.size()) << "only the test double's own copies allocate";
}
