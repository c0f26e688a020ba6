/*
 * Posts notes and controllers to a slot and checks what becomes of them before and during a
 * render. Posts wait in bounded queues: controllers can be drained directly, notes can be read
 * through getPendingMidi, and a render hands both to the loaded instrument. FakeHostedInstrument
 * writes what it receives into a shared Log, so order, bytes and sample positions can be compared
 * afterwards. The later tests post from other threads, while the slot lock is held or while blocks
 * render.
 */
#include "engine/SlotTestRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using slottest::FakeHostedInstrument;
using slottest::SlotRig;

namespace
{
// Copies the messages out in the buffer's own order, which is by sample position. The bytes are
// copied because an event's data pointer refers to memory inside the MidiBuffer and would dangle
// once that buffer changes.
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
    // A data entry needs RPN 0 to be selected, so the first 6 = 12 leaves the range at 2. After
    // 101 = 0 and 100 = 0 it sets 12 semitones, and 38 = 50 adds 50 cents to make 12.5. The value
    // 30 is held to 24, and controller 99 ends the selection, so 6 = 5 does nothing. Once selected
    // again, 7 gives 7.0 with no cents left over. Controller 121 restores 2 and also ends the
    // selection, as the last row shows.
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

TEST (TrackInstrumentSlotIntake, ControlRingHoldsAtMost256AndResetDiscardsThem)
{
    SlotRig rig;
    auto& slot = *rig.slot;

    // Each event carries its own number, so the drained entries tell which ones survived: 0 to 255
    // stay, and the 44 posted after them are lost rather than overwriting the oldest.
    for (int i = 0; i < 300; ++i)
        slot.pitchWheel (i, i);

    hxv::ControlEvent drained[hxv::TrackInstrumentSlot::controlRingSize];
    EXPECT_EQ (slot.drainControlEvents (drained), 256);
    EXPECT_EQ (drained[255].data1, 255) << "the events past the 256th were dropped";
    EXPECT_FALSE (slot.hasPendingControlEvents());

    for (int i = 0; i < 10; ++i)
        slot.controllerChange (7, i, 0);

    EXPECT_TRUE (slot.hasPendingControlEvents());
    slot.resetMidiState();
    EXPECT_FALSE (slot.hasPendingControlEvents());
    EXPECT_EQ (slot.drainControlEvents (drained), 0) << "queued before the reset, so never played";

    // A pressure of 0.5 becomes 63.5 on the 0 to 127 scale and is stored as 64, and the negative
    // offset is raised to 0. The single event also shows that the ring accepts posts again after a
    // reset.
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
    // Posted out of time order: offset -5 becomes 0, so note 61 comes out first, and note 60 at
    // offset 100 comes out last.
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

    // Loading a preset discards the three messages still pending, hence the count of 2 below. It
    // also changes how releaseNoteNow is encoded: 0x81 here against 0x80 on the default sine.
    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("analog:moog_sub_bass"));
    slot.noteOn (64, 0.5f, 0);
    slot.releaseNoteNow (64, 3);
    const auto synthEvents = eventsOf (slot.getPendingMidi());
    ASSERT_EQ (synthEvents.size(), 2u);
    EXPECT_EQ (synthEvents[0].second, (std::vector<juce::uint8> { 0x90, 64, 64 })) << "0.5 x 127 rounds to even";
    EXPECT_EQ (synthEvents[1].second, (std::vector<juce::uint8> { 0x81, 64, 0 })) << "note-off-now marker";

    // The two synth messages above were never rendered, so the empty buffer means that entering
    // pad mode drops pending notes as well as refusing new ones.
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

    // Note-ons that share a position are held back so that note-offs and controllers act first,
    // but at most 64 of them. Notes 0 to 63 fill that space and 64 to 69 go straight through, so
    // the log holds 6 note-ons, the note-off, the controller, the 64 held notes and the pitch
    // wheel: 6 + 2 + 64 + 1 = 73.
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

    // Note 64 has no note-on at this position, so its off may go first. The off for 60 must stay
    // behind the first note-on of 60, or that note would hang, and ahead of the second, or the new
    // note would be cut at once.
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

TEST (TrackInstrumentSlotIntake, AFloodOfNotesIsCutAtTheNoteRingAndCountedInsteadOfGrowingABuffer)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), {}, {}));
    // Room for more than the 3000 posts, so the log's outer vectors do not grow while the counter
    // runs. That leaves one allocation per logged message, for its own byte vector, which makes
    // the exact comparison below possible.
    log->messages.reserve (4096);
    log->positions.reserve (4096);

    for (int i = 0; i < 3000; ++i)
        slot.noteOn (i % 128, 1.0f, i % 512);

    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    testsupport::AllocationCounter counter;
    slot.renderBlock (out, 0, 512, nullptr, 0, nullptr, nullptr, false);
    const auto allocations = counter.getAllocations();

    constexpr auto kept = (size_t) hxv::TrackInstrumentSlot::noteRingSize;
    EXPECT_EQ (log->messages.size(), kept) << "the posts past a full ring are dropped";
    EXPECT_EQ (slot.getDroppedNoteCount(), 3000u - kept);
    EXPECT_EQ (allocations, log->messages.size()) << "only the test double's own copies allocate";
}

TEST (TrackInstrumentSlotIntake, NotesPostedWhileAnotherThreadHoldsTheSlotLockNeverWaitAndPlayInOrder)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), {}, {}));

    // A slow state call on the message thread holds slotLock while notes come in on another
    // thread; true when the posts returned meanwhile.
    const auto postWhileHeld = [&] (const std::function<void()>& posts)
    {
        juce::WaitableEvent entered, release, posted;
        // The state call parks here with the lock held until release is signalled. Its 20 second
        // limit is longer than the 10 second wait for the posts, so the lock is not given up while
        // they are still being timed.
        log->duringSetState = [&]
        {
            entered.signal();
            release.wait (20000);
        };
        std::thread restoring ([&] { slot.setHostedInstrumentState ("c3RhdGU="); });
        const auto held = entered.wait (10000);
        std::thread midi ([&]
                          {
                              posts();
                              posted.signal();
                          });
        // A post that blocked would make this wait run out, not hang the test: the lock is
        // released next whatever the outcome, and both threads can then finish and be joined.
        const auto inTime = held && posted.wait (10000);
        release.signal();
        restoring.join();
        midi.join();
        // The callback refers to the events above, which end with this call, so it must not stay
        // in the log.
        log->duringSetState = nullptr;
        return inTime;
    };

    using Bytes = std::vector<juce::uint8>;
    EXPECT_TRUE (postWhileHeld ([&]
                                {
                                    slot.noteOn (60, 1.0f, 10);
                                    slot.controllerChange (64, 127, 20);
                                    slot.noteOff (60, 30);
                                    slot.releaseNoteNow (61, 40);
                                }))
        << "a note post waited for slotLock";
    rig.render (slottest::block);
    EXPECT_EQ (log->messages, (std::vector<Bytes> { { 0x90, 60, 127 }, { 0xb0, 64, 127 }, { 0x80, 60, 0 }, { 0x80, 61, 0 } }));
    EXPECT_EQ (log->positions, (std::vector<int> { 10, 20, 30, 40 }));

    // An all-notes-off drops what was posted before it and keeps what follows.
    log->messages.clear();
    log->positions.clear();
    const auto offsBefore = log->allNotesOffCount;
    EXPECT_TRUE (postWhileHeld ([&]
                                {
                                    slot.noteOn (70, 1.0f, 0);
                                    // Note 70 was posted before this call and never reaches the
                                    // instrument; note 72 was posted after it and plays, although
                                    // all three are taken up by the same render.
                                    slot.allNotesOff (true);
                                    slot.noteOn (72, 1.0f, 50);
                                }))
        << "an all-notes-off waited for slotLock";
    rig.render (slottest::block);
    EXPECT_EQ (log->allNotesOffCount, offsBefore + 1);
    EXPECT_EQ (log->messages, (std::vector<Bytes> { { 0x90, 72, 127 } }));
    EXPECT_EQ (log->positions, (std::vector<int> { 50 }));
}

TEST (TrackInstrumentSlotIntake, NotesPostedFromTwoThreadsDuringRendersArriveInOrderAtTheirOffsets)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), {}, {}));
    constexpr int perThread = 120;

    // One thread posts the note-ons, the other the note-offs, while this one renders.
    std::atomic<bool> go { false };
    const auto poster = [&] (bool on)
    {
        // The flag is captured by value because it is a parameter of poster and is gone once
        // poster returns, while the new thread still reads it.
        return std::thread ([&, on]
                            {
                                while (! go.load())
                                    std::this_thread::yield();
                                for (int i = 0; i < perThread; ++i)
                                {
                                    // Note-on i sits at sample 4i and note-off i two samples
                                    // later, up to 476 and 478 for i = 119, so a message's key
                                    // alone gives the offset to expect.
                                    if (on)
                                        slot.noteOn (i, 1.0f, i * 4);
                                    else
                                        slot.noteOff (i, i * 4 + 2);
                                    std::this_thread::yield();
                                }
                            });
    };
    auto onThread = poster (true), offThread = poster (false);
    go = true;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    // Renders until the 240 messages have arrived. The 20 second limit turns a lost note into a
    // failed count instead of an endless loop.
    while (log->messages.size() < 2 * perThread && juce::Time::getMillisecondCounterHiRes() < deadline)
        rig.render (slottest::block);

    onThread.join();
    offThread.join();
    rig.render (slottest::block);

    ASSERT_EQ (log->messages.size(), (size_t) 2 * perThread);
    // The two streams may interleave in any way, so note-ons and note-offs have separate counters
    // and the order is checked within one thread.
    int nextOn = 0, nextOff = 0;
    for (size_t i = 0; i < log->messages.size(); ++i)
    {
        const auto& m = log->messages[i];
        auto& next = m[0] == 0x90 ? nextOn : nextOff;
        ASSERT_EQ (m[1], next) << "each thread's notes keep their order";
        EXPECT_EQ (log->positions[i], next * 4 + (m[0] == 0x90 ? 0 : 2)) << "and their offsets";
        ++next;
    }
    EXPECT_EQ (slot.getDroppedNoteCount(), 0u);
}

TEST (TrackInstrumentSlotIntake, NotesFromAnotherThreadSoundAndTheRenderMakesNoHeapCall)
{
    SlotRig rig;
    auto& slot = *rig.slot;
    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("analog:classic_saw_lead"));
    slot.noteOn (48, 0.8f, 0);
    rig.render (8 * slottest::block); // first blocks may set up lazily
    slot.noteOff (48, 0);
    rig.render (32 * slottest::block);

    constexpr int blocks = 300;
    std::atomic<int> rendered { 0 }, posted { 0 };
    std::thread keyboard ([&]
                          {
                              // Posts a pair of notes when the block count has moved on. It reads
                              // the latest count, so blocks that went by meanwhile are skipped,
                              // and it ends on seeing 300, the count after the last block.
                              for (int seen = 0; seen < blocks;)
                              {
                                  const auto now = rendered.load();
                                  if (now == seen)
                                  {
                                      std::this_thread::yield();
                                      continue;
                                  }
                                  seen = now;
                                  slot.noteOn (48 + seen % 24, 0.8f, (seen * 37) % 512);
                                  // Releases the key that belongs to 12 blocks before: at seen =
                                  // 20 the note-on is 48 + 20 = 68 and the note-off is 48 + 32 %
                                  // 24 = 56, the key for seen = 8.
                                  slot.noteOff (48 + (seen + 12) % 24, (seen * 53) % 512);
                                  posted = seen;
                              }
                          });

    juce::AudioBuffer<float> out (2, slottest::block);
    float loudest = 0.0f;
    testsupport::AllocationCounter counter;
    for (int b = 0; b < blocks; ++b)
    {
        // Every tenth block waits for the other thread's notes to have been posted: on a loaded
        // machine it may not run at all while 300 blocks render in a few milliseconds.
        if (b > 0 && b % 10 == 0)
        {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
            // When block b is about to start, rendered already holds b, so the other thread can
            // post for that count and set posted to b. Waiting for a higher value would run into
            // the time limit.
            while (posted.load() < b && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
        }

        out.clear();
        slot.renderBlock (out, 0, slottest::block, nullptr, 0, nullptr, nullptr, false);
        loudest = juce::jmax (loudest, out.getMagnitude (0, 0, slottest::block));
        rendered = b + 1;
    }
    const auto heapCalls = counter.getTotal();
    keyboard.join();

    EXPECT_EQ (heapCalls, 0u);
    EXPECT_GT (loudest, 0.05f) << "the posted notes sounded";
    EXPECT_EQ (slot.getDroppedNoteCount(), 0u);
}
