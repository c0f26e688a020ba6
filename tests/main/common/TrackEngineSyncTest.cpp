/*
 * Checks how a project's MIDI tracks are carried into the engine's slots. The fixture starts from
 * a project whose mixer holds no tracks; a test appends track trees to it, runs the sync, then
 * reads the outcome from three places: the slots, the returned report, and the track properties
 * the sync may have rewritten. Tests that need a sound on disk write a small SoundFont or WAV into
 * the fixture's temporary folder first. Later tests run the sync a second time to show what is
 * left alone when nothing has changed.
 */
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"
#include "ui/arrangement/TrackHeaderComponent.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

// Project and engine are joined by nothing but explicit sync calls here, so a property set on a
// track after a sync stays unknown to the slot until the test pushes it.
class TrackEngineSyncTest : public ::testing::Test
{
protected:
    TrackEngineSyncTest()
    {
        auto mixer = project.getMixerNode();

        // Counting down keeps the remaining indexes valid while children are removed. Children of
        // other types stay, so the mixer keeps the rest of its default content.
        for (int i = mixer.getNumChildren(); --i >= 0;)
            if (mixer.getChild (i).hasType (IDs::TRACK))
                mixer.removeChild (i, nullptr);
    }

    juce::ValueTree addTrack (int index, const juce::String& name, const juce::String& id)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, index, nullptr);
        track.setProperty (IDs::name, name, nullptr);

        // An empty id leaves the property off the tree instead of storing an empty string, which
        // is how a test gets a track with no instrument of its own.
        if (id.isNotEmpty())
            track.setProperty (IDs::instrumentId, id, nullptr);

        project.getMixerNode().appendChild (track, nullptr);
        return track;
    }

    juce::File writeSoundFont (const juce::String& name)
    {
        // The font is built from the inside out because each level refers to the one below by the
        // index its add call returned: the instrument's generator carries the sample index, and
        // the preset's generator carries the instrument index.
        testsupport::Sf2Builder builder;
        const auto sample = builder.addSample (testsupport::sf2Sine (100, 200), 44100, 60, 0, 0);
        const auto instrument = builder.addInstrument ("Tone", { { testsupport::sf2Gen (53, sample) } });
        builder.addPreset ("Piano", 0, 0, { { testsupport::sf2Gen (41, instrument) } });
        return builder.writeTo (temp.getChildFile (name));
    }

    // Members are destroyed in reverse order, so the engine goes first, then the project, and the
    // folder object outlives both of them.
    testsupport::TempFolder temp;
    Project::ProjectState project;
    hxv::AudioEngine engine;
};
} // namespace

TEST_F (TrackEngineSyncTest, ATrackWithoutChannelPlaysInTheSlotOfItsIndexAddingSlotsUpToIt)
{
    ASSERT_EQ (engine.getSlots().getTrackSlotCount(), 16);
    // Slots count from zero, so index 20 needs 21 of them: the 16 present at the start and five
    // more, 16 to 20.
    addTrack (20, "Choir", "default_sine");

    const auto report = syncMidiTracksToEngine (project, engine, "lofi");

    EXPECT_TRUE (report.notLoaded.isEmpty()) << report.notLoaded.joinIntoString (", ");
    ASSERT_EQ (engine.getSlots().getTrackSlotCount(), 21);

    // Slots created just to fill the gap carry a default name with a number one higher than their
    // index, so slot 16 is "Track 17". Slot 20 takes the track's own name instead.
    for (int slot = 16; slot < 20; ++slot)
        EXPECT_EQ (engine.getSlots().getTrackSlot (slot)->getTrackName(), "Track " + juce::String (slot + 1));

    EXPECT_EQ (engine.getSlots().getTrackSlot (20)->getTrackName(), "Choir");
    // With no MIDI channel property on the track, its index stands in as the channel.
    EXPECT_EQ (getTrackMidiChannel (project, 20), 20);
}

TEST_F (TrackEngineSyncTest, MixSettingsReachTheSlotClamped)
{
    auto track = addTrack (2, "Keys", "default_sine");
    // The explicit channel wins over the index: this track has index 2 but must land in slot 5.
    track.setProperty (IDs::midiChannel, 5, nullptr);
    track.setProperty (IDs::volume, 5.0, nullptr);
    track.setProperty (IDs::pan, -2.0, nullptr);
    track.setProperty (IDs::mute, true, nullptr);
    track.setProperty (IDs::sendA, 1.5, nullptr);

    syncMidiTracksToEngine (project, engine, {});

    auto* slot = engine.getSlots().getTrackSlot (5);
    ASSERT_NE (slot, nullptr);
    // 5.0 lies above the volume ceiling and comes back as about 3.98; in the same way a pan of -2
    // stops at the hard left end, -1.
    EXPECT_FLOAT_EQ (slot->getVolume(), 3.9810717f);
    EXPECT_FLOAT_EQ (slot->getPan(), -1.0f);
    EXPECT_TRUE (slot->isMuted());
    EXPECT_FALSE (slot->isSoloed());
    EXPECT_EQ (slot->getTrackName(), "Keys");
    // The slot matching the track's index must stay untouched, so it still has its default name.
    EXPECT_EQ (engine.getSlots().getTrackSlot (2)->getTrackName(), "Track 3");
}

TEST_F (TrackEngineSyncTest, GeneralMidiProgramsFollowTheIdTheChannelAndTheFile)
{
    // A number in the id is clamped, so 300 gives 127, and one too big for an int must also end at
    // 127 and not wrap. Text that is no number, such as "12x", falls back to the track's MIDI
    // program. That property is not clamped: 200 counts as none and gives -1. Channel 9 moves a
    // program to bank 128 but keeps its number, 40. A drum word in the id or in the instrument
    // name selects bank 128, program 0, whatever the channel.
    const struct
    {
        const char* id;
        int channel;
        int midiProgram;         // -1: no property
        const char* instrumentName;
        int program, bank;
    } cases[] = {
        { "gm_program:drums", 0, -1, "", 0, 128 },
        { "gm_program:300", 0, -1, "", 127, 0 },
        { "gm_program:99999999999", 0, -1, "", 127, 0 },
        { "gm_program:12x", 0, 5, "", 5, 0 },
        { "gm_program:12x", 0, -1, "", -1, 0 },
        { "gm_program:40", 9, -1, "", 40, 128 },
        { "midi:drums", 3, -1, "", 0, 128 },
        { "gm_program:", 2, 200, "", -1, 0 },
        { "midi:piano", 2, -1, "Standard DRUM Kit", 0, 128 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " on " + juce::String (c.channel));
        // The track is never added to a project: the program is resolved from the tree, the id and
        // the channel alone.
        juce::ValueTree track (IDs::TRACK);

        if (c.midiProgram >= 0)
            track.setProperty (IDs::midiProgram, c.midiProgram, nullptr);

        track.setProperty (IDs::midiInstrumentName, c.instrumentName, nullptr);
        const auto gm = resolveTrackGmProgram (track, c.id, c.channel);
        EXPECT_EQ (gm.program, c.program);
        EXPECT_EQ (gm.bank, c.bank);
    }
}

// A track without an instrument id says, plays and saves one voice: its header, the engine's sync and
// a copy saved and opened again all take it from the track's default.
TEST_F (TrackEngineSyncTest, ATrackWithoutAnIdSaysPlaysAndReopensAsItsDefaultVoice)
{
    // A stored id comes first, then channel 9 means drums even when a program is set, then a valid
    // program, and last the sine voice. An id of blanks counts as none. A program of 300 is out of
    // range and gives the sine voice, where the same number inside an id would be clamped to 127.
    const struct
    {
        int channel, midiProgram; // -1: no property
        const char* id;           // stored before the sync, "" for none
        const char* voice;
    } cases[] = {
        { 2, -1, "", "default_sine" },
        { 2, -1, "   ", "default_sine" },
        { 9, -1, "", "gm_program:drums" },
        { 3, 33, "", "gm_program:33" },
        { 3, 300, "", "default_sine" },
        { 9, 33, "", "gm_program:drums" },
        { 3, 33, "studio:warm_keys", "studio:warm_keys" },
        { 0, -1, "", "default_sine" }, // an instrument name alone is no voice

    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channel) + "/" + juce::String (c.midiProgram) + "/" + c.id);
        // Each row gets a project and engines of its own, so a voice loaded for one row cannot
        // pass for the result of the next.
        Project::ProjectState live;
        auto mixer = live.getMixerNode();

        for (int i = mixer.getNumChildren(); --i >= 0;)
            if (mixer.getChild (i).hasType (IDs::TRACK))
                mixer.removeChild (i, nullptr);

        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::index, 0, nullptr);
        track.setProperty (IDs::name, "Part", nullptr);
        track.setProperty (IDs::midiChannel, c.channel, nullptr);
        if (c.midiProgram >= 0)
            track.setProperty (IDs::midiProgram, c.midiProgram, nullptr);
        // A string of three blanks is not empty to this test, so the blank id really is stored and
        // the code under test has to see through it.
        if (juce::String (c.id).isNotEmpty())
            track.setProperty (IDs::instrumentId, c.id, nullptr);
        if (c.channel == 0)
            track.setProperty (IDs::midiInstrumentName, "Piano", nullptr);
        mixer.appendChild (track, nullptr);

        // This is asked before the sync runs, while the track still holds just what the row gave
        // it, so the default is shown to come from the track and not from something the sync wrote
        // back.
        EXPECT_EQ (Project::trackInstrumentId (track), juce::String (c.voice));

        UI::TrackHeaderComponent header (0);
        header.setTrackTree (track);
        EXPECT_EQ (header.instrumentId, juce::String (c.voice)) << "the header names the voice the track plays";

        hxv::AudioEngine liveEngine;
        syncMidiTracksToEngine (live, liveEngine, {});

        const auto file = temp.getChildFile ("voice.hxv");
        ASSERT_TRUE (live.getFile().saveToFile (file).wasOk());
        Project::ProjectState reopened;
        ASSERT_TRUE (reopened.getFile().loadFromFile (file));
        const auto copy = reopened.getTracks().getTrack (0);
        // The raw property is read here, so a voice that was merely a default in the live track
        // must have been written down by the time the copy is open.
        EXPECT_EQ (copy.getProperty (IDs::instrumentId).toString(), juce::String (c.voice)) << "the reopened copy keeps the voice";

        hxv::AudioEngine copyEngine;
        syncMidiTracksToEngine (reopened, copyEngine, {});
        // The engines are compared with each other and not with the expected voice, because a slot
        // that plays a fallback reports another id than the one asked for.
        EXPECT_EQ (liveEngine.getInstruments().getTrackInstrumentId (c.channel), copyEngine.getInstruments().getTrackInstrumentId (c.channel))
            << "live and reopened play one voice";
        // The sine voice must be reported exactly when it is the expected one, so a General MIDI
        // or studio voice that cannot load may not quietly turn into it.
        EXPECT_EQ (liveEngine.getInstruments().getTrackInstrumentId (c.channel) == "default_sine", juce::String (c.voice) == "default_sine");
    }
}

TEST_F (TrackEngineSyncTest, DefaultVoiceSettingsGoToTheSlotWithWaveformCodesShifted)
{
    auto track = addTrack (1, "Lead", "default_sine");
    // The project's waveform codes lie one above the slot's, so 3 in the tree is 2 in the slot.
    track.setProperty (IDs::defaultSynthWaveform, 3, nullptr);
    track.setProperty (IDs::defaultSynthDecay, 0.3, nullptr);
    track.setProperty (IDs::defaultSynthLfoDepth, 0.25, nullptr);

    syncMidiTracksToEngine (project, engine, {});

    auto* slot = engine.getSlots().getTrackSlot (1);
    EXPECT_EQ (slot->getDefaultWaveform(), 2); // saw
    // The parameters are addressed by position: 1 is decay, 2 sustain, 4 cutoff and 7 LFO depth.
    // Those the track does not set must arrive as their defaults, not as zero.
    EXPECT_FLOAT_EQ (slot->getDefaultVoiceParameter (1), 0.3f);
    EXPECT_FLOAT_EQ (slot->getDefaultVoiceParameter (2), 1.0f);     // sustain's default
    EXPECT_FLOAT_EQ (slot->getDefaultVoiceParameter (4), 16000.0f); // cutoff's default
    EXPECT_FLOAT_EQ (slot->getDefaultVoiceParameter (7), 0.25f);

    // A code beyond the known waveforms falls back to 0 and is not clamped to the highest one. The
    // push updates this single slot without a full sync.
    track.setProperty (IDs::defaultSynthWaveform, 9, nullptr);
    pushDefaultVoiceSettings (project, engine, 1);
    EXPECT_EQ (slot->getDefaultWaveform(), 0);
}

TEST_F (TrackEngineSyncTest, AMissingPluginNeverReplacesTheUsersChoice)
{
    auto track = addTrack (0, "Keys", "vst3:Windows Only Piano");

    const auto report = syncMidiTracksToEngine (project, engine, "lofi");

    // The slot plays a fallback sound meanwhile, but the project keeps the plug-in the user chose.
    EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), "vst3:Windows Only Piano");
    // The engine reports what it really plays, so its id must differ from the one kept in the
    // project. The difference is what lets a later sync see that the wanted instrument is still
    // not in place.
    EXPECT_NE (engine.getInstruments().getTrackInstrumentId (0), "vst3:Windows Only Piano");
    // The status text names the instrument id, while the list of tracks that were not loaded holds
    // track names.
    EXPECT_EQ (report.statusText, "Instrument unavailable: vst3:Windows Only Piano");
    EXPECT_TRUE (report.notLoaded.contains ("Keys"));
}

TEST_F (TrackEngineSyncTest, AnIdThatFailsFallsBackToTheTrackFileAndStoresWhatLoaded)
{
    const auto font = writeSoundFont ("Piano.sf2");
    // The id points to a place where the font no longer is, while the path property below names
    // the real file, as in a project whose sounds were moved.
    auto track = addTrack (0, "Keys", "sf2:/moved/away/Piano.sf2");
    track.setProperty (IDs::path, font.getFullPathName(), nullptr);

    const auto report = syncMidiTracksToEngine (project, engine, {});

    EXPECT_TRUE (report.statusText.isEmpty()) << report.statusText;
    EXPECT_EQ (engine.getSlots().getTrackSlot (0)->getInstrumentKind(), hxv::InstrumentKind::soundFont);
    // Once the fallback has loaded, the stored id is rewritten to the file that worked, so the
    // next sync finds it directly. The missing plug-in above keeps its id because nothing
    // equivalent was loaded.
    EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), "sf2:" + font.getFullPathName());
}

TEST_F (TrackEngineSyncTest, AChannelFromTheFileOutsideTheSaneRangeAddsNoSlot)
{
    auto wild = addTrack (0, "Wild", "default_sine");
    // Slots are added up to the channel asked for, so a value like this taken at its word would
    // ask for two billion of them.
    wild.setProperty (IDs::midiChannel, 2000000000, nullptr);
    addTrack (255, "Last", "default_sine");

    const auto report = syncMidiTracksToEngine (project, engine, {});

    // Slot 255 is the highest accepted, which makes 256 slots in all. The bad track comes first in
    // the mixer and must not stop the good one after it from being synced.
    EXPECT_EQ (engine.getSlots().getTrackSlotCount(), 256);
    EXPECT_EQ (engine.getSlots().getTrackSlot (255)->getTrackName(), "Last");
    EXPECT_EQ (report.statusText, "Track Wild: MIDI slot out of range");
    EXPECT_EQ (report.notLoaded, juce::StringArray ("Wild"));
}

TEST_F (TrackEngineSyncTest, SampleIdsFallBackToTheTrackPathAndAudioTracksAreLeftOut)
{
    const auto wav = temp.getChildFile ("hit.wav");
    {
        // The inner scope ends the writer's life before the sync, since a WAV writer completes the
        // header and closes its stream when it is destroyed.
        juce::WavAudioFormat format;
        juce::AudioBuffer<float> audio (1, 4410);
        audio.clear();
        audio.setSample (0, 10, 0.5f);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    auto track = addTrack (3, "Hit", "sample:/gone/hit.wav");
    track.setProperty (IDs::path, wav.getFullPathName(), nullptr);
    auto audio = addTrack (4, "Vox", {});
    audio.setProperty (IDs::trackType, "audio", nullptr);

    syncMidiTracksToEngine (project, engine, {});

    // No starter was passed to this sync, so the sample is read during the call and is there as
    // soon as it returns.
    EXPECT_TRUE (engine.getSlots().getTrackSlot (3)->isSampleLoaded());
    // Unlike a SoundFont id, a sample id is left as it was even though the sound came from the
    // path property.
    EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), "sample:/gone/hit.wav");
    // An audio track has no MIDI channel, shown as -1, so the slot of its index keeps the default
    // name.
    EXPECT_EQ (getTrackMidiChannel (project, 4), -1);
    EXPECT_EQ (engine.getSlots().getTrackSlot (4)->getTrackName(), "Track 5");
    // The prefix may stand anywhere in the id and blanks after it are skipped. An id without the
    // prefix gives an invalid file, not a guess.
    EXPECT_EQ (samplePathFromInstrumentId ("x sample: /a/b.wav").getFullPathName(), "/a/b.wav");
    EXPECT_EQ (samplePathFromInstrumentId ("gm_program:1"), juce::File());
}

TEST_F (TrackEngineSyncTest, AnInstrumentTheSlotAlreadyPlaysIsNotLoadedAgain)
{
    const auto font = writeSoundFont ("Keys.sf2");
    auto track = addTrack (0, "Keys", "sf2:" + font.getFullPathName());

    syncMidiTracksToEngine (project, engine, {});
    // The second sync can skip the load because the slot already reports the id the track asks
    // for. If it reported anything else, the rest of this test would prove nothing.
    ASSERT_EQ (engine.getInstruments().getTrackInstrumentId (0), "sf2:" + font.getFullPathName());

    // With the file gone a second load would fail; the slot keeps playing what it has.
    ASSERT_TRUE (font.deleteFile());
    const auto report = syncMidiTracksToEngine (project, engine, {});

    EXPECT_TRUE (report.statusText.isEmpty()) << report.statusText;
    EXPECT_EQ (engine.getSlots().getTrackSlot (0)->getInstrumentKind(), hxv::InstrumentKind::soundFont);
    EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), "sf2:" + font.getFullPathName());
}

// A sample is read by the starter's load, not by the sync; once the slot plays it a sync leaves it
// alone, so the sound does not restart after every edit.
TEST_F (TrackEngineSyncTest, ASampleIsLoadedThroughTheStarterAndNotAgainOnceItPlays)
{
    const auto wav = temp.getChildFile ("hit.wav");
    {
        juce::WavAudioFormat format;
        juce::AudioBuffer<float> audio (1, 4410);
        audio.clear();
        audio.setSample (0, 10, 0.5f);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    const auto id = "sample:" + wav.getFullPathName();
    auto track = addTrack (3, "Hit", id);
    std::vector<TrackFileLoad> started;
    // The starter just records each request and loads nothing, which separates what the sync asks
    // for from what is read. It is called during the sync, so the list can be checked straight
    // afterwards.
    const TrackFileLoadStarter starter = [&started] (const TrackFileLoad& load) { started.push_back (load); };

    syncMidiTracksToEngine (project, engine, {}, starter);

    ASSERT_EQ (started.size(), 1u);
    EXPECT_FALSE (engine.getSlots().getTrackSlot (3)->isSampleLoaded()) << "the sync read the sample itself";
    EXPECT_EQ (started[0].samplePath, wav.getFullPathName());
    EXPECT_EQ (started[0].instrumentId, id);
    // The recorded request holds all the loader needs besides the engine: the test carries it out
    // by hand, as the owner of a starter would do later.
    ASSERT_TRUE (loadTrackInstrumentFile (engine, started[0]));
    EXPECT_TRUE (engine.getSlots().getTrackSlot (3)->isSampleLoaded());

    // The list is emptied so that anything found in it afterwards must come from the second sync.
    started.clear();
    const auto report = syncMidiTracksToEngine (project, engine, {}, starter);
    EXPECT_TRUE (started.empty()) << "a sample the slot plays was loaded again";
    EXPECT_TRUE (report.notLoaded.isEmpty());
    EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), id);
}
