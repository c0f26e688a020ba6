/*
 * Checks which instrument a track slot ends up with when AudioEngine is given an id, a catalogue
 * item, a MIDI file or a file to load. The tests prepare a headless engine, act through
 * getInstruments(), then read the result back from the same interface and from the slot itself.
 * Where sound matters they render through the engine or one slot and measure level or pitch,
 * because an id alone does not show that anything plays. Tests that need the General MIDI font
 * skip themselves when testSoundFont() returns no file. The font path variable, the catalogue file
 * and the load hook outlive an engine, so the tests that set them also clear them.
 */
#include "engine/EngineTestSupport.h"
#include "engine/SlotTestRig.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using hxv::InstrumentKind;

/** Points ORVANE_SOUNDFONT_PATH somewhere else for one test. */
class ScopedFontPath
{
public:
    explicit ScopedFontPath (const juce::String& value)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive a change to the environment.
        if (const char* old = std::getenv ("ORVANE_SOUNDFONT_PATH"))
            previous = old, had = true;
        ::setenv ("ORVANE_SOUNDFONT_PATH", value.toRawUTF8(), 1);
    }
    ~ScopedFontPath()
    {
        // An unset variable and an empty one are different to getenv, so a variable that did not
        // exist before is removed, not set to an empty string.
        if (had)
            ::setenv ("ORVANE_SOUNDFONT_PATH", previous.c_str(), 1);
        else
            ::unsetenv ("ORVANE_SOUNDFONT_PATH");
    }

private:
    std::string previous;
    // Tells a variable that was set to an empty string from one that was not set; previous is
    // empty in both cases.
    bool had = false;
};

// Writes 0.1 seconds of mono 440 Hz sine (4800 samples at 48 kHz) and returns the file. The pitch
// is 440 Hz whatever note the file name carries, and the pitch tests below build on that
// difference.
juce::File writeSineWav (const juce::File& file)
{
    juce::AudioBuffer<float> sine (1, 4800);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));

    // A FileOutputStream on an existing file appends to it, so an old file has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream. Both are destroyed when the function returns, which completes
    // the WAV header, so callers get a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
    return file;
}

// The track must have a slot, since the pointer is used without a null check.
InstrumentKind kindOf (hxv::AudioEngine& engine, int track) { return engine.getSlots().getTrackSlot (track)->getInstrumentKind(); }
} // namespace

// Walks a table of ids, one track per id, so that earlier results are still in place for the
// checks after the loop.
TEST (InstrumentAssignmentTest, EveryIdFormResolves)
{
    const auto font = enginetest::testSoundFont();
    if (font == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    testsupport::TempFolder temp;
    const auto wav = writeSineWav (temp.getChildFile ("Piano C4.wav"));
    const auto sfz = temp.getChildFile ("kit.sfz");
    // The region names the sample without a folder, which SFZ resolves against the place of the
    // .sfz file; the WAV is written to that same folder.
    sfz.replaceWithText ("<region> sample=Piano C4.wav\n");

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);

    struct Case
    {
        juce::String id;
        int track;
        InstrumentKind kind;
        juce::String expectedId; // empty: not checked
    };
    // Ids are trimmed and matched without regard to case, and the slot reports the normalised
    // form: " Mpc_Pads " comes back as "mpc_pads", and "gm_program:drums" as "midi:drums".
    const Case cases[] = {
        { " DEFAULT_SINE ", 0, InstrumentKind::synthVoices, "default_sine" },
        { "", 1, InstrumentKind::synthVoices, "default_sine" },
        { " Mpc_Pads ", 2, InstrumentKind::padSampler, "mpc_pads" },
        { "MIDI:Drums", 3, InstrumentKind::soundFont, "midi:drums" },
        { "gm_program:drums", 4, InstrumentKind::soundFont, "midi:drums" },
        { "gm_program:300", 5, InstrumentKind::soundFont, {} },
        { "gm_program:abc", 6, InstrumentKind::soundFont, {} },
        { "midi:anything", 7, InstrumentKind::soundFont, {} },
        { "sf2:" + font.getFullPathName(), 8, InstrumentKind::soundFont, "sf2:" + font.getFullPathName() },
        { "sample:" + wav.getFullPathName(), 10, InstrumentKind::synthVoices, "sample:" + wav.getFullPathName() },
        { "analog:moog_sub_bass", 11, InstrumentKind::builtInSynth, "analog:moog_sub_bass" },
        { "sfz:" + sfz.getFullPathName(), 12, InstrumentKind::sfz, "sfz:" + sfz.getFullPathName() },
        // Forms whose load cannot succeed here fall through to a sounding instrument: a hint that
        // names an instrument picks a built-in preset, anything else General MIDI.
        { "sfz:" + temp.getChildFile ("missing.sfz").getFullPathName(), 9, InstrumentKind::builtInSynth,
          "studio:gm_808_drum_kit" },
        { "sf2:" + temp.getFolder().getFullPathName(), 13, InstrumentKind::soundFont, {} },
        { "vst3:com.example.NoSuchSynth", 14, InstrumentKind::soundFont, {} },
        { "zzqx_nothing_known", 15, InstrumentKind::soundFont, "gm_program:0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The role hint keeps the random letters of the temporary paths out of the keyword rules.
        const auto role = c.id.startsWith ("sfz:") ? juce::String ("drum kit") : juce::String ("zzqx");
        // The call returns true for a fallback as well as for the instrument asked for, so only
        // the kind and the id below tell the two apart.
        EXPECT_TRUE (engine.getInstruments().assignInstrument (c.track, c.id, role, "hiphop"));
        EXPECT_EQ (kindOf (engine, c.track), c.kind);
        if (c.expectedId.isNotEmpty())
        {
            EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (c.track), c.expectedId);
        }
    }

    // The kind does not prove this one: a sample and the default sine both report synthVoices, so
    // the slot is asked directly.
    EXPECT_TRUE (engine.getSlots().getTrackSlot (10)->isSampleLoaded());
    // 300 lies outside the 0 to 127 range of General MIDI programs, yet the track still gets a
    // program id. Which number it gets is left open.
    EXPECT_TRUE (engine.getInstruments().getTrackInstrumentId (5).startsWith ("gm_program:"));
    // An unknown id falls back, but a track index without a slot is a failure, and reading its id
    // gives an empty string.
    EXPECT_FALSE (engine.getInstruments().assignInstrument (99, "default_sine", {}, {}));
    EXPECT_TRUE (engine.getInstruments().getTrackInstrumentId (99).isEmpty());

    // Track 9 is the drum channel: an id that names nothing gets the built-in drum kit, which the
    // chain tries before General MIDI.
    EXPECT_TRUE (engine.getInstruments().assignInstrument (9, "zzqx_nothing_known", {}, {}));
    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (9), "studio:gm_808_drum_kit");
}

TEST (InstrumentAssignmentTest, CatalogueItemsLoadByTheirExactSourceType)
{
    const auto font = enginetest::testSoundFont();
    if (font == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    testsupport::TempFolder temp;
    const auto wav = writeSineWav (temp.getChildFile ("Lead A3.wav"));
    // This path is not inside the temporary folder, so the test removes the file itself at the
    // end. The inner scope below destroys the engine before that happens.
    const auto catalogue = hxv::getInstrumentCatalogFile();
    catalogue.getParentDirectory().createDirectory();
    // Joins the text into JSON without escaping, so ids and paths must not contain quotes or
    // backslashes.
    const auto item = [] (const juce::String& id, const juce::String& type, const juce::String& path)
    {
        return "{\"id\": \"" + id + "\", \"display_name\": \"" + id + "\", \"source_type\": \"" + type + "\", \"path\": \""
               + path + "\"}";
    };
    // "lib.lead" and "lib.shout" point to the same WAV and differ only in the case of the source
    // type, so a different outcome can only come from how the type is matched.
    catalogue.replaceWithText ("{\"items\": [" + item ("lib.lead", "sample", wav.getFullPathName()) + ", "
                               + item ("lib.keys", "orvane_analog", "") + ", " + item ("lib.shout", "SAMPLE", wav.getFullPathName())
                               + "]}");

    {
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine);

        EXPECT_TRUE (engine.getInstruments().assignInstrument (0, "lib.lead", {}, {}));
        EXPECT_TRUE (engine.getSlots().getTrackSlot (0)->isSampleLoaded());
        // The track keeps the catalogue id; it is not rewritten to the "sample:" form with the
        // path.
        EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (0), "lib.lead");

        // Not a preset id, so the built-in load fails and the chain goes on: its keys name gives the
        // electric piano preset.
        EXPECT_TRUE (engine.getInstruments().assignInstrument (1, "lib.keys", {}, {}));
        EXPECT_EQ (kindOf (engine, 1), InstrumentKind::builtInSynth);
        EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (1), "studio:rhodes_mk1");

        // "SAMPLE" is not taken for "sample": the assignment still succeeds through a fallback,
        // but the WAV is not loaded.
        EXPECT_TRUE (engine.getInstruments().assignInstrument (2, "lib.shout", {}, {}));
        EXPECT_FALSE (engine.getSlots().getTrackSlot (2)->isSampleLoaded());
    }
    catalogue.deleteFile();
}

TEST (InstrumentAssignmentTest, WithoutASoundFontTheLastFallbackIsABuiltInPreset)
{
    testsupport::TempFolder temp;
    const auto notAFont = temp.getChildFile ("broken.sf2");
    // The file exists and can be opened, so the font fails on its contents and not on a missing
    // path.
    notAFont.replaceWithText ("RIFF but nothing else");
    // Declared before the engine so that the variable is set when the engine is built and restored
    // only after the engine is destroyed.
    ScopedFontPath path (notAFont.getFullPathName());

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);

    // The id is the same for both tracks and no hints are given, so the track index alone decides.
    // Track 9 is MIDI channel 10 counted from zero, the drum channel.
    const std::pair<int, juce::String> cases[] = { { 0, "analog:lofi_warm_keys" }, { 9, "studio:gm_808_drum_kit" } };
    for (const auto& [track, preset] : cases)
    {
        SCOPED_TRACE (track);
        EXPECT_TRUE (engine.getInstruments().assignInstrument (track, "zzqx_nothing_known", {}, {}));
        EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (track), preset);
    }
    // Here the role hint "bass" decides the preset, since the id again names nothing.
    EXPECT_TRUE (engine.getInstruments().assignInstrument (1, "zzqx", "bass", {}));
    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (1), "analog:moog_sub_bass");

    // These two calls ask for the font itself, so they report failure where assignInstrument would
    // settle for a built-in preset.
    EXPECT_FALSE (engine.getInstruments().ensureDefaultSoundFont());
    EXPECT_FALSE (engine.getInstruments().assignSoundFontProgram (0, 0, 0));
}

TEST (InstrumentAssignmentTest, GeneralMidiProgramsSoundThroughTheDefaultSoundFont)
{
    if (enginetest::testSoundFont() == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    testsupport::TempFolder temp;
    const auto midi = temp.getChildFile ("song.mid");
    {
        // The scope closes the stream, so the whole file is on disk before loadMidiFile reads it.
        juce::FileOutputStream out (midi);
        // The first number of each note is its MIDI channel, counted from 1. Channel 1 lands on
        // track 0 and channel 10 on track 9, which therefore expects the drum id below.
        enginetest::makeMidiFile ({ { 1, 60, 0.0, 1.5, 0.9f }, { 10, 36, 0.0, 0.3, 0.9f } }, { { 1, 0 } }).writeTo (out);
    }

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (midi));
    // With true as the first argument the font has to be loaded by the time the call returns, as
    // the next line asserts. The test that passes false waits for the programs instead.
    engine.getInstruments().applyGmProgramsToTracks (true, false);
    ASSERT_TRUE (engine.getInstruments().isDefaultSoundFontLoaded());
    EXPECT_TRUE (engine.getInstruments().getTrackInstrumentId (0).startsWith ("gm_program:"));
    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (9), "midi:drums");
    EXPECT_TRUE (engine.getInstruments().getTrackInstrumentId (20).isEmpty());

    engine.getPlayback().play();
    // The buffer starts without samples and is filled by renderBlocks; 60 blocks of 512 make 30720
    // samples.
    juce::AudioBuffer<float> capture (2, 0);
    enginetest::renderBlocks (engine, 60, 512, &capture);
    EXPECT_GT (enginetest::rms (capture, 0, capture.getNumSamples()), 1e-3f);
}

TEST (InstrumentAssignmentTest, TheGeneralMidiFontNamedByPathIsSharedAndFollowsTheFilesPrograms)
{
    const auto font = enginetest::testSoundFont();
    if (font == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    testsupport::TempFolder temp;
    const auto midi = temp.getChildFile ("song.mid");
    {
        juce::FileOutputStream out (midi);
        // The two channels get different programs, 40 and 0, so that the presets of the two slots
        // can be told apart at the end.
        enginetest::makeMidiFile ({ { 1, 60, 0.0, 1.5, 0.9f }, { 2, 64, 0.0, 1.5, 0.9f } }, { { 1, 40 }, { 2, 0 } }).writeTo (out);
    }

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (midi));

    const auto id = "sf2:" + font.getFullPathName();
    ASSERT_TRUE (engine.getInstruments().assignInstrument (0, id, "Strings", {}));
    ASSERT_TRUE (engine.getInstruments().assignInstrument (1, id, "Keys", {}));
    // Nothing here asked for the default font by name: assigning its file by path is enough to
    // make it count as loaded.
    ASSERT_TRUE (engine.getInstruments().isDefaultSoundFontLoaded());

    // Both slots hold the engine's one copy of the font, under the id of its file.
    for (const int track : { 0, 1 })
    {
        SCOPED_TRACE (track);
        EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (track), id);
        EXPECT_EQ (kindOf (engine, track), InstrumentKind::soundFont);
    }

    engine.getPlayback().play();
    juce::AudioBuffer<float> capture (2, 0);
    enginetest::renderBlocks (engine, 60, 512, &capture);
    EXPECT_GT (enginetest::rms (capture, 0, capture.getNumSamples()), 1e-3f);
    // Both slots report the same id, so the preset is the only sign that each one follows its own
    // channel's program.
    EXPECT_NE (engine.getSlots().getTrackSlot (0)->getSoundFontPreset(), engine.getSlots().getTrackSlot (1)->getSoundFontPreset());
}

TEST (InstrumentAssignmentTest, WhileTheFontLoadsTracksPlaySineAndGetProgramsWhenItIsReady)
{
    if (enginetest::testSoundFont() == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 1.0, 0.9f } }, { { 1, 24 } }));
    // The added slot is the one checked at index 16 below; no MIDI channel of the file can lead to
    // it.
    ASSERT_NE (engine.getSlots().addTrackSlot ("Strings"), nullptr);
    // Must not be relied on to have set any program when it returns, because the font may still be
    // loading. Hence the polling below.
    engine.getInstruments().applyGmProgramsToTracks (false, false);

    // Either the load was still running (sine now, programs posted later) or it had finished.
    EXPECT_TRUE (testsupport::runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (0).startsWith ("gm_program:"); }));
    // Read without a second wait, so this slot must have its program by the time track 0 is seen
    // to have one.
    EXPECT_TRUE (engine.getInstruments().getTrackInstrumentId (16).startsWith ("gm_program:")); // beyond channel 16
}

namespace
{
// The hook is handed nothing but the slot, so the engine and the file reach it through these two
// variables. While the engine pointer is null the hook does nothing.
hxv::AudioEngine* engineOfTheFileLoad = nullptr;
juce::File fileOfTheFileLoad;

/** The track's SoundFont file ends its load after the General MIDI program step looked at the slot,
    before it swaps its program in: the losing order of the two. */
void loadTheFileNow (hxv::TrackInstrumentSlot& slot)
{
    // Only track 0 gets the file. Track 1 passes through the same hook untouched and shows the
    // normal outcome in the same run.
    if (engineOfTheFileLoad != nullptr && &slot == engineOfTheFileLoad->getSlots().getTrackSlot (0))
        slot.loadSoundFontFile (fileOfTheFileLoad.getFullPathName(), "sf2:" + fileOfTheFileLoad.getFullPathName());
}
} // namespace

// A reopened project's track on a SoundFont file plays the file, however its load and the General
// MIDI font's arrival (which gives the stand-in sines their programs) fall on their threads.
TEST (InstrumentAssignmentTest, AFileLoadEndingWhileTheFontsProgramsGoInKeepsItsInstrument)
{
    if (enginetest::testSoundFont() == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    testsupport::TempFolder temp;
    testsupport::Sf2Builder builder;
    const int sample = builder.addSample (std::vector<int16_t> (2000, 8000), 44100, 60, 100, 1900);
    // The instrument refers to the sample by the index addSample returned, and the preset refers
    // to instrument 0, the first one added, so the parts are built in this order.
    builder.addInstrument ("Organ", { { testsupport::sf2Gen (53, sample) } });
    builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
    const auto file = builder.writeTo (temp.getChildFile ("Organ.sf2"));
    const auto id = "sf2:" + file.getFullPathName();

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    engine.getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 1.0, 0.9f } }, { { 1, 40 } }));
    // The font is loaded up front so that the programs can go in during the call below, and both
    // slots start as placeholder sines, the state that is waiting for a program.
    ASSERT_TRUE (engine.getInstruments().ensureDefaultSoundFont());
    engine.getSlots().getTrackSlot (0)->usePlaceholderSine();
    engine.getSlots().getTrackSlot (1)->usePlaceholderSine();

    engineOfTheFileLoad = &engine;
    fileOfTheFileLoad = file;
    // The hook is set for this one call only and cleared before the checks, since the pointer it
    // uses refers to the local engine.
    hxv::TrackInstrumentSlot::setGmProgramHookForTests (loadTheFileNow);
    engine.getInstruments().applyGmProgramsToTracks (false, true);
    hxv::TrackInstrumentSlot::setGmProgramHookForTests (nullptr);
    engineOfTheFileLoad = nullptr;

    // Slot 0 was a placeholder when the program step looked at it and held the file by the time of
    // the swap, so the step has to notice the change and give way.
    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (0), id) << "the file's instrument stays";
    EXPECT_EQ (engine.getSlots().getTrackSlot (0)->getDisplayName(), "Organ");
    EXPECT_TRUE (engine.getInstruments().getTrackInstrumentId (1).startsWith ("gm_program:")) << "a stand-in still gets its program";
}

namespace
{
/** Zero crossings per second of the left channel, over the given range: twice the frequency of a sine. */
double frequencyOf (const juce::AudioBuffer<float>& buffer, int start, int length, double rate)
{
    int crossings = 0;
    // Starts one sample in because each sample is compared with the one before it. Zero counts as
    // positive, so a sample of exactly zero is not counted as two crossings.
    for (int i = start + 1; i < start + length; ++i)
        if ((buffer.getSample (0, i - 1) < 0.0f) != (buffer.getSample (0, i) < 0.0f))
            ++crossings;
    // A sine crosses zero twice per period, so halving the count gives its frequency in Hz. For
    // example, 73 crossings in 4000 samples at 48 kHz give 73 * 48000 / 8000 = 438 Hz. One
    // crossing more or less shifts that by 6 Hz, which the callers' tolerances must allow for.
    return crossings * rate / (2.0 * length);
}

/** Plays one note on the slot for half a second and returns what it rendered. */
juce::AudioBuffer<float> playNote (hxv::TrackInstrumentSlot& slot, int note)
{
    slot.noteOn (note, 0.8f, 0);
    juce::AudioBuffer<float> out (2, 24000);
    // A new AudioBuffer holds undefined samples, so it is cleared before anything is rendered into
    // it.
    out.clear();
    // 24000 is not a multiple of 512: after 46 full blocks the last one is 448 samples, and jmin
    // keeps it inside the buffer.
    for (int start = 0; start < out.getNumSamples(); start += 512)
        slot.renderBlock (out, start, juce::jmin (512, out.getNumSamples() - start), nullptr, 0, nullptr, nullptr, false);
    // Releases the note so that it is not still held when the same slot is played again.
    slot.allNotesOff (false);
    return out;
}
} // namespace

TEST (InstrumentAssignmentTest, LoadTrackSampleRenamesTheTrackEvenWhenTheFileDoesNotLoad)
{
    testsupport::TempFolder temp;
    // A 440 Hz file whose name gives root note 72, so note 72 plays it at 440 Hz (a sine voice would
    // play 523 Hz).
    const auto wav = writeSineWav (temp.getChildFile ("Piano C4.wav"));

    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    auto* slot = engine.getSlots().getTrackSlot (2);
    ASSERT_NE (slot, nullptr);

    engine.getInstruments().loadTrackSample (2, wav.getFullPathName(), "Keys");
    EXPECT_EQ (slot->getInstrumentId(), "sample:" + wav.getFullPathName());
    EXPECT_EQ (slot->getDisplayName(), "Piano C4");
    EXPECT_EQ (slot->getTrackName(), "Keys");

    struct Case
    {
        juce::String path, name, expectedName;
    };
    // The order matters, because the track name carries over: the last case passes no name and
    // expects the "Empty Path" that the third case set.
    const Case cases[] = { { temp.getChildFile ("missing.wav").getFullPathName(), "Renamed", "Renamed" },
                           { temp.getFolder().getFullPathName(), "Folder", "Folder" },
                           { {}, "Empty Path", "Empty Path" },
                           { temp.getChildFile ("missing.wav").getFullPathName(), {}, "Empty Path" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path + " / " + c.name);
        engine.getInstruments().loadTrackSample (2, c.path, c.name);
        EXPECT_EQ (slot->getTrackName(), c.expectedName);
        // A failed load changes the track name alone; the sample from the first load, its id and
        // its display name all remain.
        EXPECT_EQ (slot->getInstrumentId(), "sample:" + wav.getFullPathName());
        EXPECT_EQ (slot->getDisplayName(), "Piano C4");
        EXPECT_EQ (slot->getInstrumentKind(), InstrumentKind::synthVoices);
        EXPECT_TRUE (slot->isSampleLoaded());

        // Note 72 is the root, so the 4800 samples of the file play at their own speed, and both
        // measurements below stay within that length.
        const auto out = playNote (*slot, 72);
        EXPECT_GT (enginetest::rms (out, 0, 4800), 1e-3f);
        EXPECT_NEAR (frequencyOf (out, 0, 4000, 48000.0), 440.0, 15.0); // still the sample, not a sine voice
    }

    // A missing slot is left alone: no slot appears and nothing else changes.
    const auto count = engine.getSlots().getTrackSlotCount();
    // An index past the last slot must not make the engine add slots up to it.
    engine.getInstruments().loadTrackSample (count + 3, wav.getFullPathName(), "Nowhere");
    EXPECT_EQ (engine.getSlots().getTrackSlotCount(), count);
    EXPECT_EQ (slot->getTrackName(), "Empty Path");
}

TEST (InstrumentAssignmentTest, TheHostedInstrumentOfATrackIsItsPlugInOrNull)
{
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);

    // The two indexes just outside the valid range, one below zero and one equal to the slot
    // count, give null.
    EXPECT_EQ (engine.getInstruments().getTrackHostedInstrument (-1), nullptr);
    EXPECT_EQ (engine.getInstruments().getTrackHostedInstrument (engine.getSlots().getTrackSlotCount()), nullptr);
    EXPECT_EQ (engine.getInstruments().getTrackHostedInstrument (0), nullptr); // a default-sine slot

    // Shared with the plug-in so that it can still be read after the plug-in is destroyed.
    auto log = std::make_shared<slottest::FakeHostedInstrument::Log>();
    auto plugin = std::make_unique<slottest::FakeHostedInstrument> (log);
    // Ownership moves into the slot on the next line. This pointer is kept for the identity check
    // only and dangles once the plug-in is cleared.
    auto* raw = plugin.get();
    ASSERT_TRUE (engine.getSlots().getTrackSlot (3)->setHostedInstrument (std::move (plugin), "vst3:fake", {}));
    EXPECT_EQ (engine.getInstruments().getTrackHostedInstrument (3), raw);
    EXPECT_EQ (engine.getInstruments().getTrackHostedInstrument (2), nullptr);

    engine.getInstruments().clearTrackPlugin (3);
    // The plug-in must be destroyed by the time clearTrackPlugin returns, as nothing is pumped or
    // waited for in between.
    EXPECT_TRUE (log->deleted);
    EXPECT_EQ (engine.getInstruments().getTrackHostedInstrument (3), nullptr);
}

// A folder of note-named samples plays as one instrument: each key sounds the nearest sample,
// pitched from the note in its name.
TEST (InstrumentAssignmentTest, AMultisampleFolderItemPlaysItsSamplesAcrossTheKeys)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("Keys");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto* name : { "Keys_C2.wav", "Keys_A3.wav", "Keys_C5.wav" }) // notes 48, 69 and 84, each 440 Hz
        writeSineWav (folder.getChildFile (name));

    const auto catalogue = hxv::getInstrumentCatalogFile();
    catalogue.getParentDirectory().createDirectory();
    // Both items have the same source type, but the second gives the bare name "Keys" as its path,
    // which the end of the test uses.
    catalogue.replaceWithText ("{\"items\": [{\"id\": \"multisample_folder:pack:1\", \"display_name\": \"Keys\", "
                               "\"family\": \"Keys\", \"source_type\": \"multisample_folder\", \"path\": \""
                               + folder.getFullPathName() + "\"}, {\"id\": \"multisample_folder:pack:2\", "
                               "\"display_name\": \"Nowhere\", \"source_type\": \"multisample_folder\", \"path\": \"Keys\"}]}");

    {
        hxv::AudioEngine engine;
        enginetest::prepareHeadless (engine);

        ASSERT_TRUE (engine.getInstruments().assignInstrument (3, "multisample_folder:pack:1", {}, {}));
        EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (3), "multisample_folder:pack:1");
        auto* slot = engine.getSlots().getTrackSlot (3);
        EXPECT_EQ (slot->getInstrumentKind(), InstrumentKind::zonedPreset);
        EXPECT_EQ (slot->getDisplayName(), "Keys");

        // All samples hold 440 Hz, so the rendered pitch shows which one was chosen. Note 57 is 9
        // semitones from C2 (48) and 12 from A3 (69), so C2 wins and gives about 740 Hz, where A3
        // would give 220 Hz.
        const struct
        {
            int note;
            double hz;
        } keys[] = { { 69, 440.0 },                                  // its own sample
                     { 57, 440.0 * std::pow (2.0, 9.0 / 12.0) },     // the C2 sample nine semitones up
                     { 81, 440.0 * std::pow (2.0, -3.0 / 12.0) } };  // the C5 sample three down
        for (const auto& key : keys)
        {
            SCOPED_TRACE (key.note);
            const auto out = playNote (*slot, key.note);
            EXPECT_GT (enginetest::rms (out, 0, 4800), 1e-3f);
            // Measured over 2400 samples only, because nine semitones up the 4800-sample file runs
            // about 1.68 times as fast and ends after some 2850. One crossing is worth 10 Hz here,
            // which the 3 percent tolerance covers even for the lowest key, at about 370 Hz.
            EXPECT_NEAR (frequencyOf (out, 0, 2400, 48000.0), key.hz, key.hz * 0.03);
        }

        // A folder named without an absolute path is no instrument: the engine falls back.
        EXPECT_TRUE (engine.getInstruments().assignInstrument (4, "multisample_folder:pack:2", {}, {}));
        EXPECT_NE (engine.getInstruments().getTrackInstrumentId (4), "multisample_folder:pack:2");
    }
    catalogue.deleteFile();
}

// A chooser's SoundFont is read into a copy in no slot first: a copy swapped in plays as the file
// loaded straight into the slot does (the General MIDI font's program from the shared font too),
// and a file that does not read gives no copy and leaves the slot alone.
TEST (InstrumentAssignmentTest, ASoundFontCopyPlaysAsTheFileLoadedIntoTheSlot)
{
    testsupport::TempFolder temp;
    testsupport::Sf2Builder builder;
    std::vector<int16_t> sine (2000);
    // One period is 100 samples, so the 2000 samples hold 20 whole periods, about 441 Hz at 44.1
    // kHz.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (int16_t) std::lround (9000.0 * std::sin (juce::MathConstants<double>::twoPi * (double) i / 100.0));
    const int sample = builder.addSample (sine, 44100, 60, 100, 1900);
    builder.addInstrument ("Organ", { { testsupport::sf2Gen (54, 1), testsupport::sf2Gen (53, sample) } });
    builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
    const auto organ = builder.writeTo (temp.getChildFile ("Organ.sf2"));

    // The font built here is tested in any case and the General MIDI font joins it only when there
    // is one, so this test does not need to skip.
    juce::Array<juce::File> fonts { organ };
    if (const auto gm = enginetest::testSoundFont(); gm != juce::File())
        fonts.add (gm);

    const auto render = [] (hxv::AudioEngine& engine)
    {
        engine.getPlayback().play();
        juce::AudioBuffer<float> capture (2, 0);
        enginetest::renderBlocks (engine, 40, 512, &capture);
        return capture;
    };

    for (const auto& font : fonts)
    {
        SCOPED_TRACE (font.getFileName());
        const auto path = font.getFullPathName();
        const auto id = "sf2:" + path;
        // Two engines get the same setup and the same MIDI file; the way the font reaches slot 0
        // is the only difference between them.
        hxv::AudioEngine loaded, copied;

        for (auto* engine : { &loaded, &copied })
        {
            enginetest::prepareHeadless (*engine);
            engine->getPlayback().setMidiFile (enginetest::makeMidiFile ({ { 1, 60, 0.0, 1.0, 0.9f } }, { { 1, 40 } }));
        }

        ASSERT_TRUE (loaded.getInstruments().loadSoundFontFileIntoSlot (0, path, id));

        juce::String error;
        auto copy = copied.getInstruments().readSoundFontCopy (path, error);
        ASSERT_NE (copy, nullptr) << error;
        EXPECT_NE (copied.getInstruments().getTrackInstrumentId (0), id) << "reading the copy changed no slot";
        // The slot takes over the copy, so the local pointer is empty after this call.
        ASSERT_TRUE (copied.getInstruments().installTrackSoundFont (0, std::move (copy), path, id));

        EXPECT_EQ (copied.getInstruments().getTrackInstrumentId (0), id);
        EXPECT_EQ (copied.getSlots().getTrackSlot (0)->getSoundFontPreset(), loaded.getSlots().getTrackSlot (0)->getSoundFontPreset());
        const auto fromFile = render (loaded), fromCopy = render (copied);
        // The lengths have to match before the loops below index both buffers by the size of the
        // first.
        ASSERT_EQ (fromFile.getNumSamples(), fromCopy.getNumSamples());
        EXPECT_GT (enginetest::rms (fromCopy, 0, fromCopy.getNumSamples()), 1e-3f);

        // Compared for exact equality, without a tolerance, because both engines go through the
        // same steps from a fresh start. ASSERT stops at the first sample that differs, so one
        // mismatch does not flood the log.
        for (int ch = 0; ch < fromFile.getNumChannels(); ++ch)
            for (int i = 0; i < fromFile.getNumSamples(); ++i)
                ASSERT_EQ (fromFile.getSample (ch, i), fromCopy.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }

    // Half a file: no copy, and why.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (organ.loadFileAsData (bytes));
    const auto truncated = temp.getChildFile ("Truncated.sf2");
    // The first half keeps the valid start of the file, so the read fails on missing data and not
    // on an unknown format.
    ASSERT_TRUE (truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    juce::String error;
    EXPECT_EQ (engine.getInstruments().readSoundFontCopy (truncated.getFullPathName(), error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    // A null copy is refused with false, even when a path and an id come with it.
    EXPECT_FALSE (engine.getInstruments().installTrackSoundFont (0, nullptr, truncated.getFullPathName(), "sf2:" + truncated.getFullPathName()));
}
