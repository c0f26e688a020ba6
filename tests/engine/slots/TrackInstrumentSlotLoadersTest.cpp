/*
 * Checks the ways of putting an instrument into a slot: sample files, SoundFonts, a shared General
 * MIDI font, built-in presets, hosted plug-ins and pad mode. A successful load replaces the
 * instrument together with its id and display name, while a failed one returns false and leaves
 * the earlier instrument in place. Fonts and samples are written into a TempFolder first and then
 * loaded through the rig's slot. One test also takes the slot's lock itself, to show when a
 * program change is applied.
 */
#include "engine/SlotTestRig.h"
#include "engine/slots/ExpansionInstrumentIndex.h"
#include "instruments/InstrumentPresetRecord.h"
#include "instruments/SoundFontPlayer.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using slottest::FakeHostedInstrument;
using slottest::SlotRig;

namespace
{
/** A small General MIDI style font: piano, violin and gunshot in bank 0, a kit in bank 128. */
juce::File writeGmFont (const juce::File& file)
{
    // One sample and one instrument serve the four presets, so they differ in name, program and
    // bank but not in sound. Generator 53 points the instrument zone at the sample and generator
    // 41 points the preset zone at the instrument, so the parts have to be added in that order.
    testsupport::Sf2Builder builder;
    const auto sample = builder.addSample (testsupport::sf2Sine (100, 200), 44100, 60, 0, 0);
    const auto instrument = builder.addInstrument ("Tone", { { testsupport::sf2Gen (53, sample) } });
    const auto zone = std::vector<std::vector<testsupport::Sf2Gen>> { { testsupport::sf2Gen (41, instrument) } };
    builder.addPreset ("Piano", 0, 0, zone);
    builder.addPreset ("Violin", 40, 0, zone);
    builder.addPreset ("Gunshot", 127, 0, zone);
    builder.addPreset ("Standard Kit", 0, 128, zone);
    return builder.writeTo (file);
}

// Counts steps from below zero to zero or above on channel 0, one per cycle of a plain tone. The
// loop begins at start + 1 because it looks back one sample.
int upCrossings (const juce::AudioBuffer<float>& b, int start, int n)
{
    int crossings = 0;

    for (int i = start + 1; i < start + n; ++i)
        if (b.getSample (0, i - 1) < 0.0f && b.getSample (0, i) >= 0.0f)
            ++crossings;

    return crossings;
}
} // namespace

TEST (TrackInstrumentSlotLoaders, RootNoteFromSampleFileNames)
{
    struct Case { const char* name; int root; };
    // Octaves count from C3 = 60, so a note is (octave + 2) x 12 plus its semitone: A2 is 48 + 9 =
    // 57 and Eb1 is 36 + 3 = 39. B8 would be 131, above the MIDI range, and falls back to 60 like
    // the names without a readable note.
    const Case cases[] = { { "Strings_A2_sus", 57 }, { "kick", 60 },      { "Lead_G#3", 68 }, { "c4", 72 },
                           { "Cs-1", 60 },           { "Bb3", 70 },       { "C3", 60 },       { "A4", 81 },
                           { "piano_C4_soft", 72 },  { "B8", 60 },        { "Pad_Z5", 60 },   { "C", 60 },
                           { "", 60 },               { "Bass_Eb1.loop", 39 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hxv::rootNoteFromFileName (c.name), c.root);
    }
}

TEST (TrackInstrumentSlotLoaders, LoadsASampleAtItsRootNoteAndKeepsItOnAFailedLoad)
{
    testsupport::TempFolder temp;
    const auto wav = slottest::writeSineWav (temp.getChildFile ("Strings_A2_sus.wav"), 220.0, 1.0);
    SlotRig rig;
    auto& slot = *rig.slot;

    ASSERT_TRUE (slot.loadSampleFile (wav.getFullPathName(), rig.formats, {}));
    EXPECT_EQ (slot.getInstrumentId(), "sample:" + wav.getFullPathName());
    EXPECT_EQ (slot.getDisplayName(), "Strings_A2_sus");
    EXPECT_TRUE (slot.isSampleLoaded());

    slot.noteOn (57, 1.0f, 0);
    const auto out = rig.render (24000);
    // At 48 kHz, 19200 samples are 0.4 s, and 220 Hz x 0.4 s gives 88 cycles. Had the root stayed
    // at 60, note 57 would play at about 185 Hz and give 74.
    EXPECT_NEAR (upCrossings (out, 4800, 19200), 88, 1) << "note 57 plays the 220 Hz sample as recorded";
    // The tone's peak of 0.5, the factor 0.45 and the default volume 0.8 multiply to 0.18; the
    // 0.01 is margin.
    EXPECT_LT (out.getMagnitude (0, 4800, 19200), 0.5f * 0.45f * 0.8f + 0.01f) << "scaled by 0.45";

    const juce::String failures[] = { "", temp.getChildFile ("missing.wav").getFullPathName(),
                                      temp.getFolder().getFullPathName(), "relative/path.wav" };

    for (const auto& path : failures)
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (slot.loadSampleFile (path, rig.formats, {}));
        EXPECT_EQ (slot.getDisplayName(), "Strings_A2_sus");
        EXPECT_TRUE (slot.getLastLoadError().isNotEmpty());
    }

    const auto notAudio = temp.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not audio");
    // The id passed in must not be taken over when the file turns out not to be audio.
    EXPECT_FALSE (slot.loadSampleFile (notAudio.getFullPathName(), rig.formats, "sample:x"));
    EXPECT_EQ (slot.getInstrumentId(), "sample:" + wav.getFullPathName());

    ASSERT_TRUE (slot.loadSampleFile (wav.getFullPathName(), rig.formats, "library:strings"));
    EXPECT_EQ (slot.getInstrumentId(), "library:strings");
}

TEST (TrackInstrumentSlotLoaders, GmProgramsFromTheSharedFont)
{
    testsupport::TempFolder temp;
    hxv::SoundFontPlayer shared;
    ASSERT_TRUE (shared.loadFromFile (writeGmFont (temp.getChildFile ("gm.sf2")).getFullPathName()));

    struct Case { int track; int bank; int program; const char* id; const char* name; };
    // The id names the program found, not the one asked for. Program 111 is absent from the font
    // and gives 40, though 127 is nearer by number; 200 is held to 127; bank 7 gives way to bank
    // 0; track 9 gets its kit for program 33 as for 0.
    const Case cases[] = { { 9, 0, 0, "midi:drums", "Standard Kit" },
                           { 9, 0, 33, "midi:drums", "Standard Kit" },
                           { 3, 0, 111, "gm_program:40", "Violin" },
                           { 3, 0, 200, "gm_program:127", "Gunshot" },
                           { 3, 7, 40, "gm_program:40", "Violin" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.track) + " " + juce::String (c.bank) + ":" + juce::String (c.program));
        SlotRig rig (c.track, "Track");
        ASSERT_TRUE (rig.slot->loadGmProgram (shared, c.bank, c.program));
        EXPECT_EQ (rig.slot->getInstrumentId(), juce::String (c.id));
        EXPECT_EQ (rig.slot->getDisplayName(), juce::String (c.name));
        EXPECT_EQ (rig.slot->getInstrumentKind(), hxv::InstrumentKind::soundFont);
        EXPECT_TRUE (rig.slot->usesGmProgramSubstitution());
    }

    hxv::SoundFontPlayer empty;
    SlotRig rig;
    rig.slot->useDefaultSine();
    EXPECT_FALSE (rig.slot->loadGmProgram (empty, 0, 0));
    EXPECT_EQ (rig.slot->getInstrumentId(), "default_sine");
}

namespace hxv
{
// Hands out the slot's own lock, so that a test can hold it while another thread calls the slot.
struct TrackInstrumentSlotLockHolder
{
    static const juce::CriticalSection& lockOf (const TrackInstrumentSlot& slot) { return slot.slotLock; }
};
} // namespace hxv

TEST (TrackInstrumentSlotLoaders, SoundFontFilesProgramsAndQueuedNotes)
{
    testsupport::TempFolder temp;
    // The two files have the same content, so the different answers on GM substitution rest on the
    // names given and not on the presets inside.
    const auto fluid = writeGmFont (temp.getChildFile ("FluidR3_GM.sf2"));
    const auto mine = writeGmFont (temp.getChildFile ("MyPiano.sf2"));

    SlotRig rig (9, "Drums");
    auto& slot = *rig.slot;
    ASSERT_TRUE (slot.loadSoundFontFile (fluid.getFullPathName(), {}));
    EXPECT_TRUE (slot.usesGmProgramSubstitution());
    EXPECT_EQ (slot.getInstrumentId(), "sf2:" + fluid.getFullPathName());
    EXPECT_TRUE (slot.getDisplayName().isNotEmpty());

    slot.programChange (5, 0);
    EXPECT_EQ (slot.getDisplayName(), "Standard Kit") << "track 9 looks in bank 128, then at its program 0";

    ASSERT_TRUE (slot.loadSoundFontFile (mine.getFullPathName(), "sf2:mine"));
    EXPECT_FALSE (slot.usesGmProgramSubstitution());
    EXPECT_EQ (slot.getInstrumentId(), "sf2:mine");

    SlotRig melodic (2, "Strings");
    ASSERT_TRUE (melodic.slot->loadSoundFontFile (mine.getFullPathName(), {}));
    melodic.slot->programChange (40, 5);
    EXPECT_EQ (melodic.slot->getDisplayName(), "Violin") << "a program bank 5 lacks is taken from bank 0";

    // Every note waits for the render, which starts it at its offset.
    melodic.slot->noteOn (60, 1.0f, 0);
    melodic.slot->noteOn (61, 1.0f, 100);
    ASSERT_EQ (melodic.slot->getPendingMidi().getNumEvents(), 2);
    EXPECT_EQ (melodic.slot->getPendingMidi().getFirstEventTime(), 0);
    EXPECT_EQ (melodic.slot->getPendingMidi().getLastEventTime(), 100);
    EXPECT_GT (melodic.render (512).getMagnitude (0, 0, 512), 0.0f);
    EXPECT_TRUE (melodic.slot->getPendingMidi().isEmpty());
    // The wheel goes into the queue for controllers, so the pending MIDI below counts the note
    // alone.
    melodic.slot->pitchWheel (9000, 0);
    melodic.slot->noteOn (62, 1.0f, 0);
    EXPECT_EQ (melodic.slot->getPendingMidi().getNumEvents(), 1);

    // While another thread holds slotLock, a program change waits for the render, not for the lock;
    // a silenced track takes it too, as its notes are dropped.
    const auto changeWhileHeld = [&] (int program)
    {
        juce::WaitableEvent returned;
        std::thread sequencer;
        bool inTime = false;
        {
            // The lock is held just for this scope and is free again before the join: if
            // programChange did wait for it, the wait would time out after 10 seconds and the
            // thread could still finish.
            const juce::ScopedLock held (hxv::TrackInstrumentSlotLockHolder::lockOf (*melodic.slot));
            sequencer = std::thread ([&]
                                     {
                                         melodic.slot->programChange (program, 0);
                                         returned.signal();
                                     });
            inTime = returned.wait (10000);
        }
        sequencer.join();
        return inTime;
    };

    EXPECT_TRUE (changeWhileHeld (0)) << "the program change waited for slotLock";
    EXPECT_EQ (melodic.slot->getDisplayName(), "Violin");
    melodic.render (512);
    EXPECT_EQ (melodic.slot->getDisplayName(), "Piano") << "taken with the next render";

    EXPECT_TRUE (changeWhileHeld (40));
    melodic.slot->silence();
    EXPECT_EQ (melodic.slot->getDisplayName(), "Violin");
}

TEST (TrackInstrumentSlotLoaders, UnbuiltInstrumentsFailCleanlyAndKeepTheSlot)
{
    testsupport::TempFolder temp;
    const auto sfz = temp.getChildFile ("Keys.sfz");
    sfz.replaceWithText ("<region> sample=a.wav\n");
    SlotRig rig;
    auto& slot = *rig.slot;
    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("studio:rhodes_mk1"));

    EXPECT_FALSE (slot.loadSfzFile (sfz.getFullPathName(), {}));
    EXPECT_TRUE (slot.getLastLoadError().isNotEmpty());
    EXPECT_FALSE (slot.loadSfzFile (temp.getChildFile ("none.sfz").getFullPathName(), {}));

    hxv::InstrumentPresetRecord record;
    record.id = "lib:keys";
    record.displayName = "Keys";
    // The zone points at a file that is never written, and the error has to carry the preset's
    // display name.
    record.zones.push_back ({ temp.getChildFile ("a.wav").getFullPathName() });
    EXPECT_FALSE (slot.loadZonedPreset (record, rig.formats, {}));
    EXPECT_TRUE (slot.getLastLoadError().contains ("Keys"));

    hxv::ExpansionInstrumentIndex index;
    EXPECT_FALSE (slot.loadExpansionPreset ("exp:none", index, rig.formats));
    EXPECT_FALSE (slot.loadBuiltInSynthPreset ("analog:"));
    EXPECT_FALSE (slot.loadBuiltInSynthPreset ("analog:no_such_preset"));
    EXPECT_FALSE (slot.setHostedInstrument (nullptr, "vst3:x", {}));

    // After seven refused loads the slot still holds the preset loaded at the start, with kind, id
    // and name unchanged.
    EXPECT_EQ (slot.getInstrumentKind(), hxv::InstrumentKind::builtInSynth);
    EXPECT_EQ (slot.getInstrumentId(), "studio:rhodes_mk1");
    EXPECT_EQ (slot.getDisplayName(), "Suitcase Rhodes MkI");
}

TEST (TrackInstrumentSlotLoaders, PadModeDefaultSineAndReset)
{
    SlotRig rig (4, "Lead Vox");
    auto& slot = *rig.slot;

    slot.setPadMode (true);
    EXPECT_TRUE (slot.isPadMode());
    EXPECT_EQ (slot.getInstrumentId(), "mpc_pads");
    EXPECT_EQ (slot.getDisplayName(), "Sample Pad Track");
    slot.setPadMode (false);
    EXPECT_EQ (slot.getInstrumentId(), "default_sine");
    EXPECT_EQ (slot.getDisplayName(), "Default (Sine)");

    ASSERT_TRUE (slot.loadBuiltInSynthPreset ("analog:talkbox_lead"));
    slot.setPadMode (false);
    EXPECT_EQ (slot.getInstrumentKind(), hxv::InstrumentKind::builtInSynth) << "only a pad slot leaves pad mode";

    // The log is shared with the instrument and outlives it, so deleted can still be read after
    // the slot has destroyed the plug-in.
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (slot.setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), "vst3:fake", "c3RhdGU="));
    EXPECT_EQ (log->state, "c3RhdGU=");
    EXPECT_EQ (slot.getHostedInstrumentState(), "c3RhdGU=");
    EXPECT_FALSE (slot.setHostedInstrumentState ({}));
    // On a hosted slot this call destroys the plug-in but keeps the kind hostedPlugin, so the kind
    // alone does not prove that an instrument is present. The state then reads as empty.
    slot.setPadMode (false);
    EXPECT_TRUE (log->deleted) << "the plug-in goes even when the kind stays";
    EXPECT_EQ (slot.getInstrumentKind(), hxv::InstrumentKind::hostedPlugin);
    EXPECT_EQ (slot.getHostedInstrumentState(), "");

    slot.setVolume (2.0f);
    slot.setPan (0.4f);
    slot.resetToDefaults();
    // A reset leaves the id empty, whereas leaving pad mode sets default_sine, though the display
    // name is the same. Volume and pan go back to their defaults, while the name and the vocal
    // mark belong to the track and stay.
    EXPECT_EQ (slot.getInstrumentId(), "");
    EXPECT_EQ (slot.getDisplayName(), "Default (Sine)");
    EXPECT_FLOAT_EQ (slot.getVolume(), 0.8f);
    EXPECT_FLOAT_EQ (slot.getPan(), 0.0f);
    EXPECT_EQ (slot.getTrackName(), "Lead Vox");
    EXPECT_TRUE (slot.isVocal());

    slot.noteOn (69, 1.0f, 0);
    EXPECT_GT (rig.render (4800).getMagnitude (0, 2400, 2400), 0.1f) << "the default sine plays again";
}

TEST (TrackInstrumentSlotLoaders, RemovingAHostedPluginFallsBackToTheDefaultSine)
{
    SlotRig rig;
    auto log = std::make_shared<FakeHostedInstrument::Log>();
    ASSERT_TRUE (rig.slot->setHostedInstrument (std::make_unique<FakeHostedInstrument> (log), {}, {}));
    EXPECT_EQ (log->prepareCount, 1);
    rig.slot->removeHostedInstrument();
    EXPECT_TRUE (log->deleted);
    // The instrument gets one all-notes-off on its way out, so notes it still holds are ended
    // before it is destroyed.
    EXPECT_EQ (log->allNotesOffCount, 1);
    EXPECT_EQ (rig.slot->getInstrumentId(), "default_sine");
}
