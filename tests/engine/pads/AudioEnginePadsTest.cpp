/*
 * Drives an audio engine's pad, audition and note-routing code through GoogleTest and checks where
 * each note ends up. A hit can surface in two places: as a voice in a track's pad sampler, or as
 * MIDI queued in that track's instrument slot, and most checks compare the two. Many tests share a
 * fixture that prepares an engine and can push one note through its MIDI player; others build
 * their own engine or a bare sampler to control the sample rate, device or lifetime. The last
 * tests hold a lock on one thread while notes or renders run, and expect those calls to return
 * without waiting.
 */
#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"

#include "engine/EngineLockHolders.h"
#include "engine/SyntheticAudioDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
// Channel and velocity are dropped on purpose of comparison: tests look only at the order,
// direction and pitch of queued events.
struct Note
{
    bool on;
    int note;
};

// Reads the slot's queue without emptying it, so counts add up over a test: a check for 5 events
// after one for 2 means three new ones. Controllers and other messages are skipped. JUCE treats a
// note-on with velocity 0 as a note-off, so such a message would be listed with on set to false.
std::vector<Note> pendingNotes (hxv::TrackInstrumentSlot& slot)
{
    std::vector<Note> notes;
    for (const auto metadata : slot.getPendingMidi())
    {
        const auto m = metadata.getMessage();
        if (m.isNoteOnOrOff())
            notes.push_back ({ m.isNoteOn(), m.getNoteNumber() });
    }
    return notes;
}

// Gives 4410 mono samples, a tenth of a second at 44.1 kHz, peaking at 0.5. That is longer than
// one 512-sample block, so a voice started by a hit is not used up by a single render.
hxv::PadSampleData clickSample()
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, 4410);
    for (int i = 0; i < buffer->getNumSamples(); ++i)
        buffer->setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    return buffer;
}

// Builds a file with one held note. The channel is 1-based, as in JUCE. At 960 ticks per quarter
// note the note-off at tick 9600 comes ten quarter notes later, far outside the single 512-sample
// block that playThroughPlayer dispatches, so a test sees just the note-on.
juce::MidiFile oneNote (int channel, int note)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (channel, note), 9600);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    return file;
}

// GoogleTest constructs a new fixture for each test, so mutes, samples and queued notes do not
// carry over from one test to the next.
struct PadFixture : public ::testing::Test
{
    hxv::AudioEngine engine;
    juce::AudioBuffer<float> scratch { 2, 512 };

    void SetUp() override
    {
        engine.prepareToPlay (512, 44100.0);
        engine.getPads().setPadDeckTrack (99); // no pad deck unless a test sets one
    }

    // Loads a fresh one-note file and dispatches one block, which reaches the note-on at tick 0.
    // The MIDI channel is one above the engine's track index: channel 3 plays on track 2. Nothing
    // here renders the sampler, so tests that need audio call renderBlock themselves.
    void playThroughPlayer (int channel, int note)
    {
        auto& player = engine.getMidiPlayer();
        player.loadMidiFile (oneNote (channel, note));
        player.setPlaying (true);
        player.dispatchBlock (scratch, 512);
    }
};
} // namespace

// On a pad track a note without a matching pad is dropped: it reaches neither the sampler nor the
// slot. ANormalTrackWithSamplesPlaysUnmappedNotesOnItsSlot covers the opposite rule for ordinary
// tracks.
TEST_F (PadFixture, PadTracksPlayTheirSamplerAndNeverTheSlotInstrument)
{
    engine.getSlots().ensureTrackSlot (2, true);
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (2, 0, clickSample(), 0, 0, "click", -1));
    auto& sampler = engine.getPads().getPadSampler (2);
    const int padNote = sampler.getPadSettings (0).midiNote;

    playThroughPlayer (3, padNote + 5); // no pad has that note
    EXPECT_FALSE (sampler.hasSoundingVoices());
    EXPECT_TRUE (pendingNotes (*engine.getSlots().getTrackSlot (2)).empty());

    playThroughPlayer (3, padNote);
    EXPECT_TRUE (sampler.hasSoundingVoices());
    EXPECT_TRUE (pendingNotes (*engine.getSlots().getTrackSlot (2)).empty());

    // The voice of the previous hit has to go first, or hasSoundingVoices would still report it
    // and hide what the muted hit did.
    sampler.stopAllVoices();
    engine.getPads().setPadMuted (2, 0, true);
    EXPECT_TRUE (engine.getPads().isPadNoteMuted (2, padNote));
    playThroughPlayer (3, padNote);
    EXPECT_FALSE (sampler.hasSoundingVoices());

    engine.getPads().setPadMuted (2, 0, false);
    EXPECT_FALSE (engine.getPads().isPadNoteMuted (2, padNote));
}

// Two pads are put on the same note, because muting is stored per pad while the question is asked
// per note. One unmuted pad with a sample is enough to keep the note audible.
TEST_F (PadFixture, ANoteIsMutedOnlyWhenEveryPlayablePadOfItIsMuted)
{
    auto& sampler = engine.getPads().getPadSampler (6);
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (6, 0, clickSample(), 0, 0, "a", -1));
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (6, 1, clickSample(), 0, 0, "b", -1));
    const int note = sampler.getPadSettings (0).midiNote;
    // Settings are read as a whole, changed in one field and written back, so pad 1 keeps its
    // other values.
    auto shared = sampler.getPadSettings (1);
    shared.midiNote = note;
    ASSERT_TRUE (sampler.setPadSettings (1, shared));

    EXPECT_FALSE (engine.getPads().isPadNoteMuted (6, note));
    engine.getPads().setPadMuted (6, 0, true);
    EXPECT_FALSE (engine.getPads().isPadNoteMuted (6, note)); // pad 1 still plays it
    EXPECT_FALSE (engine.getPads().isNoteMutedOnPadTrack (6, note));
    engine.getPads().setPadMuted (6, 1, true);
    EXPECT_TRUE (engine.getPads().isPadNoteMuted (6, note));
    EXPECT_TRUE (engine.getPads().isNoteMutedOnPadTrack (6, note));
    EXPECT_FALSE (engine.getPads().isPadNoteMuted (6, note + 40)); // no pad at all

    // The current pad track: the deck's when it names one, else the active one, else 0.
    engine.getPads().setPadDeckTrack (99);
    EXPECT_EQ (engine.getPads().getCurrentPadTrack(), 6); // the first track that got a sample
    engine.getPads().setPadDeckTrack (4);
    // Track 4 has no samples in this test, so the deck's choice wins over the active track 6 even
    // when its kit is empty.
    EXPECT_EQ (engine.getPads().getCurrentPadTrack(), 4);
}

// Loading a pad sample does not turn a track into a pad track. Notes that match a loaded pad go to
// the sampler, and the others still reach the instrument.
TEST_F (PadFixture, ANormalTrackWithSamplesPlaysUnmappedNotesOnItsSlot)
{
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (4, 1, clickSample(), 0, 0, "click", -1));
    auto& sampler = engine.getPads().getPadSampler (4);
    const int padNote = sampler.getPadSettings (1).midiNote;

    playThroughPlayer (5, 90);
    // This one event stays in the queue, so the same count of 1 after the second note shows that
    // the pad's note added nothing to the slot.
    EXPECT_EQ (pendingNotes (*engine.getSlots().getTrackSlot (4)).size(), 1u);

    playThroughPlayer (5, padNote);
    EXPECT_TRUE (sampler.hasSoundingVoices());
    EXPECT_EQ (pendingNotes (*engine.getSlots().getTrackSlot (4)).size(), 1u); // the pad took it
}

TEST_F (PadFixture, PadsOfOneMuteGroupChokeEachOthersSlotNotes)
{
    // Pads without samples play on the track's instrument, so the choke shows as slot note-offs.
    auto& sampler = engine.getPads().getPadSampler (1);
    for (int pad : { 1, 2 })
    {
        auto settings = sampler.getPadSettings (pad);
        settings.muteGroup = 2;
        ASSERT_TRUE (sampler.setPadSettings (pad, settings));
    }
    auto mono = sampler.getPadSettings (3);
    mono.polyphonyMode = 1;
    ASSERT_TRUE (sampler.setPadSettings (3, mono));

    auto* slot = engine.getSlots().getTrackSlot (1);
    // Resolving a hit only works out its note and velocity and plays nothing, so it can be asked
    // before the trigger without disturbing the queue.
    const int first = engine.getPads().resolvePadHit (1, 1.0f, 1).note;
    engine.getPads().triggerPad (1, 1.0f, 1, false);
    engine.getPads().releasePad (1, 1); // its release tail is still cut
    engine.getPads().triggerPad (2, 1.0f, 1, false);

    auto notes = pendingNotes (*slot);
    ASSERT_GE (notes.size(), 3u);
    // Events 0 and 1 are pad 1's note-on and its ordinary release. The search starts at index 2 so
    // that this release cannot pass for the choke: pad 2's hit must send a further note-off for
    // the first pad's note. The size check above keeps begin() + 2 inside the vector.
    EXPECT_TRUE (std::any_of (notes.begin() + 2, notes.end(), [&] (const Note& n) { return !n.on && n.note == first; }));

    // A mono pad ends its own previous note before the new hit.
    const int monoNote = engine.getPads().resolvePadHit (3, 1.0f, 1).note;
    engine.getPads().triggerPad (3, 1.0f, 1, false);
    // The queue length after the first hit is the index of the first event that the second hit
    // adds. That event has to be the old note's end; were the note-on queued first, the note-off
    // for the same pitch would cut the new hit.
    const auto before = pendingNotes (*slot).size();
    engine.getPads().triggerPad (3, 1.0f, 1, false);
    notes = pendingNotes (*slot);
    ASSERT_GT (notes.size(), before);
    EXPECT_FALSE (notes[before].on);
    EXPECT_EQ (notes[before].note, monoNote);
}

// Checks the translation of a pad hit into velocity, tuning, sampler pad and note, without
// triggering anything.
TEST_F (PadFixture, ResolvingHitsFollowsVelocityModesAndBanks)
{
    engine.getPads().setFullLevel (false);
    // Soft hits are raised to a floor of 0.05, while 0.6 passes unchanged. Full level replaces any
    // such value with 1.0.
    EXPECT_FLOAT_EQ (engine.getPads().resolvePadHit (3, 0.01f, 0).velocity, 0.05f);
    EXPECT_FLOAT_EQ (engine.getPads().resolvePadHit (3, 0.6f, 0).velocity, 0.6f);
    engine.getPads().setFullLevel (true);
    EXPECT_FLOAT_EQ (engine.getPads().resolvePadHit (3, 0.2f, 0).velocity, 1.0f);

    engine.getPads().setSixteenLevels (true, 0, 2);
    // In this mode the pad's position sets the velocity as (pad + 1) / 16: pad 0 gives 1/16 =
    // 0.0625, pad 7 gives 8/16 = 0.5 and pad 15 gives 1.0. The played 0.3 is ignored, as is full
    // level, which is still on, and the hits resolve to sampler pad 2.
    for (const auto& [pad, expected] : { std::pair { 0, 0.0625f }, std::pair { 15, 1.0f }, std::pair { 7, 0.5f } })
    {
        SCOPED_TRACE (pad);
        const auto hit = engine.getPads().resolvePadHit (pad, 0.3f, 0);
        EXPECT_FLOAT_EQ (hit.velocity, expected);
        EXPECT_TRUE (hit.fixedVelocity);
        EXPECT_EQ (hit.samplerPad, 2);
    }
    // The other mode spreads tuning instead, as pad - 7, so pad 7 would be the untuned one and the
    // range runs from -7 to 8.
    engine.getPads().setSixteenLevels (true, 1, 2);
    EXPECT_FLOAT_EQ (engine.getPads().resolvePadHit (0, 1.0f, 0).tune, -7.0f);
    EXPECT_FLOAT_EQ (engine.getPads().resolvePadHit (15, 1.0f, 0).tune, 8.0f);
    // Sixteen levels sends hits to pad 2, so it is switched off before the bank checks ask for pad
    // 0's own note.
    engine.getPads().setSixteenLevels (false, 0, 0);

    const int padZeroNote = engine.getPads().getPadSampler (0).getPadSettings (0).midiNote;
    struct Case
    {
        int bank, expected;
    };
    // Banks shift the note by 0, +12, +24 and -12. The downward shift stops at 0: a base note of 7
    // would give 0, not -5. Bank 9 is out of range and gives the same result as bank 3.
    for (const auto& c : { Case { 0, padZeroNote }, Case { 1, padZeroNote + 12 }, Case { 2, padZeroNote + 24 },
                           Case { 3, juce::jmax (0, padZeroNote - 12) }, Case { 9, juce::jmax (0, padZeroNote - 12) } })
    {
        SCOPED_TRACE (c.bank);
        engine.getPads().setPadBank (c.bank);
        EXPECT_EQ (engine.getPads().resolvePadHit (0, 1.0f, 0).note, c.expected);
    }
}

// The release names no track (-1) and arrives after the deck has moved to track 2. It must still
// end the note on track 6, where the hit sounded, or that note would hang.
TEST_F (PadFixture, APadWithoutSampleSoundsOnTheTrackAndItsReleaseEndsThatNote)
{
    auto* slot = engine.getSlots().getTrackSlot (6);
    const int note = engine.getPads().resolvePadHit (4, 1.0f, 6).note;

    engine.getPads().triggerPad (4, 1.0f, 6, false);
    engine.getPads().setPadDeckTrack (2); // the deck moves on meanwhile
    engine.getPads().releasePad (4, -1);

    const auto notes = pendingNotes (*slot);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_TRUE (notes[0].on);
    EXPECT_EQ (notes[0].note, note);
    EXPECT_FALSE (notes[1].on);
    EXPECT_EQ (notes[1].note, note);
}

// The last argument of triggerPad asks for an automatic release. The second hit at once queues the
// first note's off and its own on, giving on, off, on; the fourth event has to come from a timer.
TEST_F (PadFixture, ASecondHitBeforeTheAutoReleaseReplacesTheNote)
{
    auto* slot = engine.getSlots().getTrackSlot (1);
    engine.getPads().triggerPad (0, 1.0f, 1, true);
    engine.getPads().triggerPad (0, 1.0f, 1, true); // ends the first note and restarts the timer

    // The first timer finds a newer hit and does nothing; the second ends the note.
    ASSERT_TRUE (testsupport::runUntil ([&] { return pendingNotes (*slot).size() >= 4; }));
    // Four events may already be there while a timer is still pending. Waiting until both have run
    // shows that the outdated one does not add a fifth.
    ASSERT_TRUE (testsupport::runTimersDueWithin (280)); // both auto-releases are past
    const auto notes = pendingNotes (*slot);
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_TRUE (notes[0].on);
    EXPECT_FALSE (notes[1].on);
    EXPECT_TRUE (notes[2].on);
    EXPECT_FALSE (notes[3].on);
}

// A muted pad must be ignored on both paths of a hit: the plain one that starts a voice and the
// one that begins a note-repeat hold.
TEST_F (PadFixture, AMutedPadNeitherSoundsNorStartsAHold)
{
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (3, 5, clickSample(), 0, 0, "click", -1));
    engine.getPads().setPadMuted (3, 5, true);
    EXPECT_TRUE (engine.getPads().isPadMuted (3, 5));
    // The mask holds one bit per pad, with pad 0 lowest, so pad 5 alone reads as 32.
    EXPECT_EQ (engine.getPads().getPadMuteMask (3), 1u << 5);

    engine.getPads().setNoteRepeatHeld (true);
    engine.getPads().triggerPad (5, 1.0f, 3, false);
    EXPECT_FALSE (engine.getPads().getNoteRepeatHold (5).held);
    engine.getPads().setNoteRepeatHeld (false);
    engine.getPads().triggerPad (5, 1.0f, 3, false);
    EXPECT_FALSE (engine.getPads().getPadSampler (3).hasSoundingVoices());

    engine.getPads().setPadMuted (3, 5, false);
    engine.getPads().triggerPad (5, 1.0f, 3, false);
    EXPECT_TRUE (engine.getPads().getPadSampler (3).hasSoundingVoices());

    // A negative track index is clamped to track 0, which is why the mask is read back from there.
    // 0x00ff covers pads 0 to 7.
    engine.getPads().setPadMuteMask (-4, 0x00ff);
    EXPECT_EQ (engine.getPads().getPadMuteMask (0), 0x00ff);
    engine.getPads().clearPadMuteMasks();
    EXPECT_EQ (engine.getPads().getPadMuteMask (0), 0);
    EXPECT_FALSE (engine.getPads().isPadMuted (0, 16));
}

// The active pad track starts at -1, is claimed by the first track that receives a sample and is
// not moved by later loads.
TEST_F (PadFixture, TheFirstLoadedTrackBecomesTheActivePadTrack)
{
    EXPECT_EQ (engine.getPads().getActivePadTrack(), -1);
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (5, 0, clickSample(), 0, 0, "a", -1));
    EXPECT_EQ (engine.getPads().getActivePadTrack(), 5);
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (7, 0, clickSample(), 0, 0, "b", -1));
    EXPECT_EQ (engine.getPads().getActivePadTrack(), 5);

    // Each kind of bad input is refused with false rather than clamped: a pad index past 15, an
    // empty file and an unknown preset name.
    EXPECT_FALSE (engine.getPads().setPadSampleBuffer (5, 16, clickSample(), 0, 0, "c", -1));
    EXPECT_FALSE (engine.getPads().loadPadSampleFile (5, 0, juce::File(), "none"));
    EXPECT_FALSE (engine.getPads().loadPadFromLibrary (5, 0, "no-such-preset"));

    // A track without samples takes the active track's kit when it becomes active.
    engine.getPads().setActivePadSampler (9);
    EXPECT_TRUE (engine.getPads().getPadSampler (9).padHasSample (0));

    engine.getPads().resetAllPadSamplers();
    EXPECT_EQ (engine.getPads().getActivePadTrack(), -1);
    EXPECT_FALSE (engine.getPads().getPadSampler (5).hasAnySample());
}

//==============================================================================
TEST_F (PadFixture, AuditionTriadsStopAndReplaceNotes)
{
    auto* slot = engine.getSlots().getTrackSlot (0);
    engine.getAudition().previewNote (0, 122, 0.8f, true);
    // The triad on 122 adds the minor third, 125. Its fifth would lie above 127, the highest MIDI
    // note, and is left out, so two events are queued instead of three.
    auto notes = pendingNotes (*slot);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].note, 122);
    EXPECT_EQ (notes[1].note, 125);
    // The mask has one bit per auditioning track, so 1 stands for track 0. It follows held notes:
    // it clears at the note-off, although the release is still being rendered.
    EXPECT_EQ (engine.getAudition().getPreviewMask(), 1u);

    engine.getAudition().previewNote (0, 60, 0.8f, false); // ends both at once, then starts 60
    notes = pendingNotes (*slot);
    ASSERT_EQ (notes.size(), 5u);
    EXPECT_FALSE (notes[2].on);
    EXPECT_FALSE (notes[3].on);
    EXPECT_TRUE (notes[4].on);
    EXPECT_EQ (notes[4].note, 60);

    engine.getNoteRouting().previewNoteOff (0, 60);
    EXPECT_EQ (engine.getAudition().getPreviewMask(), 0u);
    notes = pendingNotes (*slot);
    ASSERT_EQ (notes.size(), 6u);
    EXPECT_FALSE (notes[5].on);

    // The release stays rendered for 2.5 s at 44.1 kHz, then the track goes quiet.
    int blocks = 0;
    // Each call uses up 512 samples of the release time. 2.5 s is 110250 samples, or 215.3 blocks,
    // so the 216th call is the last to return true. The limit of 1000 ends the loop if the
    // activity should never run out.
    while (engine.getAudition().consumePreviewActivity (0, 512) && blocks < 1000)
        ++blocks;
    EXPECT_EQ (blocks, (int) std::ceil (2.5 * 44100.0 / 512.0));

    // From 125 even the third, 128, is out of range, so the triad shrinks to its root.
    engine.getAudition().previewNote (1, 125, 0.8f, true);
    EXPECT_EQ (pendingNotes (*engine.getSlots().getTrackSlot (1)).size(), 1u);
    engine.getAudition().previewNote (16, 60, 0.8f, false); // only the first sixteen tracks audition
    // Unlike a single note-off, a full stop also drops the release time, so track 1 reports no
    // activity straight afterwards.
    engine.getAudition().stopAllPreviewNotes();
    EXPECT_EQ (engine.getAudition().getPreviewMask(), 0u);
    EXPECT_FALSE (engine.getAudition().consumePreviewActivity (1, 512));
}

TEST (AudioEngineAuditionTest, TimedNotesLastTheirClampedDuration)
{
    struct Case
    {
        float seconds;
        int milliseconds;
    };
    // Zero and negative durations fall back to 250 ms, and long ones are capped at one minute.
    // Very short positive ones stay at 1 ms or more: 0.4 ms becomes 1, and 1.5 ms becomes 2.
    for (const auto& c : { Case { 0.0f, 250 }, Case { -3.0f, 250 }, Case { 120.0f, 60000 }, Case { 0.0004f, 1 },
                           Case { 0.0015f, 2 }, Case { 1.2f, 1200 } })
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (hxv::Audition::timedNoteMilliseconds (c.seconds), c.milliseconds);
    }
}

// A timed note's end is a delayed callback, which can come due after its engine has been
// destroyed. The inner scope creates just that situation.
TEST (AudioEngineAuditionTest, TimedNotesEndByThemselvesOnlyWhileTheEngineLives)
{
    using Devices = testsupport::SyntheticAudioDeviceType::Devices;
    // Declared outside the engine's scope because the lambda captures it by reference and hands it
    // to the device type, so it has to outlive the engine.
    testsupport::SyntheticDeviceProbe probe;
    const auto idleDevice = [&probe] (juce::AudioDeviceManager& manager)
    { manager.addAudioDeviceType (std::make_unique<testsupport::SyntheticAudioDeviceType> (Devices::idle, probe)); };

    {
        hxv::AudioEngine engine (idleDevice);
        ASSERT_EQ (engine.initialise(), juce::String());
        // Track 20 needs 21 slots. It also lies beyond the sixteen tracks that can audition, so
        // the test shows that timed notes do not share that limit.
        while (engine.getSlots().getTrackSlotCount() < 21)
            engine.getSlots().addTrackSlot ("Extra");

        auto* slot = engine.getSlots().getTrackSlot (20);
        engine.getNoteRouting().playNoteForDuration (20, 64, 0.9f, 0.05f);
        ASSERT_EQ (pendingNotes (*slot).size(), 1u);
        // The note lasts 0.05 s, so its end is awaited through the timers rather than expected at
        // once.
        ASSERT_TRUE (testsupport::runUntil ([&] { return pendingNotes (*slot).size() == 2; }));
        EXPECT_FALSE (pendingNotes (*slot)[1].on);
        EXPECT_EQ (pendingNotes (*slot)[1].note, 64);

        engine.getNoteRouting().playNoteForDuration (3, 60, 1.0f, 0.02f);
    } // deleted before that note-off is due

    // The 20 ms note-off falls due here with its engine already gone. Its callback must notice
    // that and do nothing, or it would use a destroyed object.
    ASSERT_TRUE (testsupport::runTimersDueWithin (100));

    hxv::AudioEngine uninitialised;
    uninitialised.getNoteRouting().playNoteForDuration (2, 60, 1.0f, 0.01f);
    ASSERT_TRUE (testsupport::runTimersDueWithin (80));
    EXPECT_EQ (pendingNotes (*uninitialised.getSlots().getTrackSlot (2)).size(), 1u); // note-offs need an open engine
}

// The steps share one engine and run in order, so each expected mask is the whole state left by
// the steps before it, not just the effect of its own action.
TEST_F (PadFixture, ControllerPadsLightOnHitsAndDarkenOnReleaseOrAFullStop)
{
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (3, 4, clickSample(), 0, 0, "click", -1));
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (3, 5, clickSample(), 0, 0, "muted", -1));
    engine.getPads().setPadMuted (3, 5, true);
    const int noteOfPad4 = engine.getPads().getPadSampler (3).getPadSettings (4).midiNote;

    auto& output = hxv::AudioEngineLockHolder::padControllerOf (engine);
    // Packs the sixteen lights into one number, so a comparison also catches a pad that lit or
    // stayed lit unexpectedly.
    const auto litPads = [&]
    {
        int mask = 0;
        for (int pad = 0; pad < 16; ++pad)
            if (output.isPadLit (pad))
                mask |= 1 << pad;
        return mask;
    };

    struct Step
    {
        const char* name;
        std::function<void()> action;
        int expectedLit;
    };
    // Pad 6 has no sample but lights all the same, since its hit plays on the track's instrument.
    // A muted pad and index 16 leave the lights as they were. Auditioning goes by note, and pad
    // 4's note finds its way back to pad 4's light.
    const Step steps[] = {
        { "hit of a pad with a sample", [&] { engine.getPads().triggerPad (4, 0.7f, 3, false); }, 1 << 4 },
        { "hit of a pad without a sample", [&] { engine.getPads().triggerPad (6, 0.7f, 3, false); }, (1 << 4) | (1 << 6) },
        { "release", [&] { engine.getPads().releasePad (4, 3); }, 1 << 6 },
        { "hit of a muted pad", [&] { engine.getPads().triggerPad (5, 1.0f, 3, false); }, 1 << 6 },
        { "hit outside the deck", [&] { engine.getPads().triggerPad (16, 1.0f, 3, false); }, 1 << 6 },
        { "full stop", [&] { engine.getNoteRouting().stopAllPadActivity(); }, 0 },
        { "audition of a pad's note", [&] { engine.getNoteRouting().previewNoteOrPad (3, noteOfPad4, 0.8f); }, 1 << 4 },
        { "end of that audition", [&] { engine.getNoteRouting().previewNoteOff (3, noteOfPad4); }, 0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.action();
        EXPECT_EQ (litPads(), step.expectedLit);
    }
}

TEST_F (PadFixture, ADeviceRestartEndsNoteRepeatHolds)
{
    ASSERT_TRUE (engine.getPads().setPadSampleBuffer (3, 2, clickSample(), 0, 0, "click", -1));
    engine.getPads().setNoteRepeatHeld (true);
    engine.getPads().triggerPad (2, 0.8f, 3, false);
    // The hold has to exist first, or the check after the restart would pass without showing
    // anything.
    ASSERT_TRUE (engine.getPads().getNoteRepeatHold (2).held);

    engine.prepareToPlay (256, 48000.0);
    EXPECT_FALSE (engine.getPads().getNoteRepeatHold (2).held);
}

// Pad 1 plays a constant 0.25, so subtracting that from the output leaves what pad 0 still
// contributes. The cases vary play mode, sample rate and block size, because the fade must take
// the same time however the audio is cut into blocks.
TEST (PadMuteTest, MutingAPadFadesEveryRunningVoiceOfItAndLeavesTheOtherPadsAlone)
{
    struct Case
    {
        const char* what;
        int playMode;
        double rate;
        int block;
    };
    const Case cases[] = { { "one-shot", hxv::MpcPadSettings::oneShot, 44100.0, 512 },
                           { "gated and held", hxv::MpcPadSettings::noteOn, 48000.0, 512 },
                           { "one-shot, single-sample blocks", hxv::MpcPadSettings::oneShot, 48000.0, 1 },
                           { "one-shot, odd blocks", hxv::MpcPadSettings::oneShot, 96000.0, 333 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        hxv::AudioEngine engine;
        engine.prepareToPlay (512, c.rate);
        engine.getPads().setPadDeckTrack (99);
        constexpr int track = 4;

        // Pad 0: ten seconds of a 1 kHz sine. Pad 1: a constant level, so what it adds is known exactly.
        auto sine = std::make_shared<juce::AudioBuffer<float>> (1, 441000);
        // Ten seconds is far longer than the roughly 0.3 s rendered below, so pad 0 can fall
        // silent only through the mute and not by reaching its end.
        for (int i = 0; i < sine->getNumSamples(); ++i)
            sine->setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 44100.0f));
        auto level = std::make_shared<juce::AudioBuffer<float>> (1, 441000);
        juce::FloatVectorOperations::fill (level->getWritePointer (0), 0.25f, level->getNumSamples());
        ASSERT_TRUE (engine.getPads().setPadSampleBuffer (track, 0, sine, 0, 0, "long", -1));
        ASSERT_TRUE (engine.getPads().setPadSampleBuffer (track, 1, level, 0, 0, "level", -1));

        auto& sampler = engine.getPads().getPadSampler (track);
        auto settings = sampler.getPadSettings (0);
        settings.playMode = c.playMode;
        // Set before the hit, so the voice starts in the mode under test. The gated pad is not
        // released anywhere, which keeps it held while it is muted.
        sampler.setPadSettings (0, settings);

        engine.getPads().triggerPad (0, 1.0f, track, false);
        engine.getPads().triggerPad (1, 1.0f, track, false);

        // Renders a stretch in steps of the case's block size, with a shorter last step: 4410
        // samples in blocks of 512 are eight full blocks and one of 314. The buffer is cleared
        // first because a new AudioBuffer holds undefined samples.
        auto render = [&] (int count)
        {
            juce::AudioBuffer<float> out (2, count);
            out.clear();
            for (int start = 0; start < count; start += c.block)
                sampler.renderBlock (out, start, juce::jmin (c.block, count - start));
            return out;
        };

        const auto before = render ((int) (0.1 * c.rate));
        // 0.6 is more than either pad reaches alone (0.5 and 0.25) and less than their joint peak
        // of 0.75, so passing needs both voices.
        EXPECT_GT (before.getMagnitude (0, (int) (0.05 * c.rate), 1000), 0.6f) << "both pads sound";

        engine.getPads().setPadMuted (track, 0, true);
        // Rounded up so that a partly faded last sample still counts as fade and is not held
        // against the silence that follows.
        const auto fade = (int) std::ceil (hxv::MpcPadSampler::chokeFadeSeconds * c.rate);
        const auto after = render (fade + (int) (0.2 * c.rate));

        float residualDuringFade = 0.0f, residualAfterFade = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < after.getNumSamples(); ++i)
            {
                const auto residual = std::abs (after.getSample (ch, i) - 0.25f);
                // Picks the running maximum for this sample's side of the fade's end, so both
                // worst cases come from one pass.
                auto& worst = i < fade ? residualDuringFade : residualAfterFade;
                worst = juce::jmax (worst, residual);
            }

        EXPECT_GT (residualDuringFade, 1.0e-3f) << "the muted pad fades rather than stopping dead";
        // -80 dB is an amplitude of 0.0001. The floor of -200 gives a residual of exactly zero a
        // finite value to compare.
        EXPECT_LT (juce::Decibels::gainToDecibels (residualAfterFade, -200.0f), -80.0f);
        EXPECT_FALSE (engine.getPads().isPadMuted (track, 1));

        // A muted pad takes no new hits until it is unmuted.
        engine.getPads().triggerPad (0, 1.0f, track, false);
        // Pad 1 alone peaks at 0.25. A new voice of pad 0 would push the peak towards 0.75, well
        // past the limit.
        EXPECT_LT (render (2048).getMagnitude (0, 0, 2048), 0.2501f);
    }
}

using enginetest::returnsWhileHeld;

// Runs the player's note-on against each lock in turn. The note must be handed over without taking
// the lock, yet not be lost: it has to show up in the next render or in the slot's queue.
TEST_F (PadFixture, APlayerNoteOnNeverWaitsForALockAnotherThreadHoldsAndSoundsWithTheNextRender)
{
    enum class Held { padSampler, slotList };
    struct Case
    {
        const char* what;
        Held held;
        bool padTrack;
    };
    const Case cases[] = { { "the sampler's lock, a pad track", Held::padSampler, true },
                           { "the sampler's lock, a track with a loaded pad", Held::padSampler, false },
                           { "the slot list's lock, a pad track", Held::slotList, true },
                           { "the slot list's lock, a plain track", Held::slotList, false } };
    int track = 1;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case gets its own track, 2 to 5, because the engine is shared and earlier voices
        // and queued notes would blur the checks.
        ++track;
        // Only the plain track of the last case stays without a sample; its note 60 must reach the
        // slot instead of a pad.
        const bool loaded = c.padTrack || c.held == Held::padSampler;
        engine.getSlots().ensureTrackSlot (track, c.padTrack);
        auto& sampler = engine.getPads().getPadSampler (track);
        if (loaded)
        {
            ASSERT_TRUE (engine.getPads().setPadSampleBuffer (track, 0, clickSample(), 0, 0, "click", -1));
        }
        const int note = loaded ? sampler.getPadSettings (0).midiNote : 60;
        const auto& lock = c.held == Held::padSampler ? hxv::MpcPadSamplerLockHolder::lockOf (sampler)
                                                      : hxv::AudioEngineLockHolder::slotListLockOf (engine);

        EXPECT_TRUE (returnsWhileHeld (lock, [&] { playThroughPlayer (track + 1, note); }))
            << "the note-on waited for the lock";

        if (loaded)
        {
            juce::AudioBuffer<float> out (2, 512);
            out.clear();
            // The lock is free again here, so this render can pick up the hit that was passed on
            // while it was held.
            sampler.renderBlock (out, 0, 512);
            EXPECT_GT (out.getMagnitude (0, 0, 512), 0.01f) << "the pad's voice started with the render";
            EXPECT_TRUE (pendingNotes (*engine.getSlots().getTrackSlot (track)).empty());
        }
        else
        {
            const auto notes = pendingNotes (*engine.getSlots().getTrackSlot (track));
            ASSERT_EQ (notes.size(), 1u);
            EXPECT_TRUE (notes[0].on);
            EXPECT_EQ (notes[0].note, note);
        }
    }
}

// The two pads differ in level so that the final peak tells what happened: 0.25 means the calls
// ran in order, 0.75 that the stop was lost, and 0 that the stop came last.
TEST (MpcPadSamplerVoiceCalls, CallsPostedWhileTheLockIsHeldKeepTheirOrderAndTheRenderNeverWaits)
{
    hxv::MpcPadSampler sampler;
    sampler.setSampleRate (44100.0);
    for (const auto& [pad, level] : { std::pair { 0, 0.5f }, std::pair { 1, 0.25f } })
    {
        auto dc = std::make_shared<juce::AudioBuffer<float>> (1, 44100);
        juce::FloatVectorOperations::fill (dc->getWritePointer (0), level, 44100);
        ASSERT_TRUE (sampler.setPadSample (pad, dc, 0, 0, "dc", -1));
    }

    juce::AudioBuffer<float> out (2, 512);
    // Starts at a value no render can give, so the check for silence fails if the lambda did not
    // run.
    float heldPeak = -1.0f;
    bool played = false;
    EXPECT_TRUE (returnsWhileHeld (hxv::MpcPadSamplerLockHolder::lockOf (sampler),
                                   [&]
                                   {
                                       played = sampler.triggerPad (0, 1.0f, 0.0f, -1.0f, -1.0f);
                                       sampler.stopAllVoices();
                                       sampler.triggerPad (1, 1.0f, 0.0f, -1.0f, -1.0f);
                                       out.clear();
                                       sampler.renderBlock (out, 0, 512);
                                       heldPeak = out.getMagnitude (0, 0, 512);
                                   }))
        << "a voice call or the render waited for the lock";
    EXPECT_TRUE (played) << "the pad has a sample, so its hit is reported as played";
    EXPECT_EQ (heldPeak, 0.0f) << "the block the lock was held is skipped";
    EXPECT_TRUE (sampler.isSounding()) << "the calls wait for the next render";

    // Created after the setup and the held-lock part, so it counts only the two renders, the first
    // of which carries out the waiting calls. Those must do so without allocating.
    testsupport::AllocationCounter counter;
    for (int b = 0; b < 2; ++b)
    {
        // Clearing before each block means the peak checked below belongs to the second block
        // alone, after the change of voices has settled.
        out.clear();
        sampler.renderBlock (out, 0, 512);
    }
    EXPECT_EQ (counter.getTotal(), 0u);
    EXPECT_NEAR (out.getMagnitude (0, 0, 512), 0.25f, 1.0e-3f) << "pad 0 was stopped before pad 1 started";
    EXPECT_EQ (sampler.getDroppedCommandCount(), 0u);
}

// The absence of pads has to be found out without the sampler's lock too, so that a note meant for
// the instrument is not delayed by work on a kit it does not use.
TEST_F (PadFixture, ANoteOnATrackWithoutPadsNeverWaitsForItsPadSamplersLock)
{
    engine.getSlots().ensureTrackSlot (3, false);
    auto& sampler = engine.getPads().getPadSampler (3);
    EXPECT_FALSE (sampler.hasAnySample());

    // The message thread holds the sampler's lock, as a kit's swap does, while the player's note-on
    // runs as on the audio thread.
    juce::WaitableEvent returned;
    // Declared outside the locked scope so that join runs after the lock is released. If the
    // note-on did block, the wait would time out, the lock would open and the thread could finish;
    // joining inside the scope would deadlock.
    std::thread audio;
    {
        const juce::ScopedLock held (hxv::MpcPadSamplerLockHolder::lockOf (sampler));
        // A second thread is essential: JUCE's CriticalSection is re-entrant, so a call from the
        // thread that holds it would get through even if it took the lock.
        audio = std::thread ([&]
                             {
                                 playThroughPlayer (4, 60);
                                 returned.signal();
                             });
        // An EXPECT rather than an ASSERT, because returning early would destroy a thread that has
        // not been joined, which terminates the program.
        EXPECT_TRUE (returned.wait (10000)) << "the note-on waited for the pad sampler's lock";
    }
    audio.join();
    // Read after the join, so the queue is no longer being written by the other thread.
    EXPECT_EQ (pendingNotes (*engine.getSlots().getTrackSlot (3)).size(), 1u);
}
