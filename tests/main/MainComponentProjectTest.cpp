/*
 * Checks how the main component keeps the project, the engine, the song timeline and the
 * arrangement view in step when tempo, files, analysis results, song length or the playing
 * rendition change. The tests act on one side, through AppState or a component method, and read
 * the others back, mostly straight after the call because the updates run synchronously. Two
 * things finish later and need the message loop: the last step of a project load and the fade of
 * the master gain. The fixture's AppState and engine are shared by reference with the component,
 * so state carries over between the cases of a test.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "main/files/FilesArea.h"
#include "main/generation/GenerationFixtures.h"
#include "project/Identifiers.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementView.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

/** The window over a project in a temporary folder, with an engine that can play without a device. */
class MainComponentProjectTest : public ::testing::Test
{
protected:
    // Prepares the engine by hand with 512-sample blocks at 44100 Hz, as no audio device does it
    // here.
    void SetUp() override { engine.prepareToPlay (512, 44100.0); }
    // Playback may still be running at the end of a test, so it stops before the members are
    // destroyed.
    void TearDown() override { engine.getPlayback().stop(); }

    // Returns a handle to the shared node and not a copy, so setting a property on it changes the
    // project. It is looked up anew on each call, which keeps it right after a load has replaced
    // the node.
    juce::ValueTree generationNode() { return appState.getProjectState().getTree().getChildWithName (IDs::GENERATION); }

    // The song lands directly in the temporary folder, where a test can put a WAV of the same base
    // name beside it.
    juce::File writeSong (const juce::String& name, double bpm = 120.0)
    {
        return testsupport::writeMidiSong (temp.getChildFile (name), { { "Keys", 0, 0 }, { "Bass", 1, 33 } }, 16, bpm);
    }

    // Members are destroyed in reverse order: the component goes before the engine and AppState it
    // refers to, and the folder goes last.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    MainComponent component { appState, engine, testsupport::offlineBackend (temp.getFolder()) };
};
} // namespace

// With audio loaded and no MIDI, a new tempo cannot move notes, so it becomes a playback rate
// while the stored and shown tempo stay at 120.
TEST_F (MainComponentProjectTest, TempoAgainstAMasterFileChangesOnlyThePlaybackRate)
{
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (testsupport::writeSineWav (temp.getChildFile ("master.wav"), 0.2f, 2.0)));
    component.getSongTimeline().setTempoEverywhere (120.0, true);

    struct Case
    {
        int bpm;
        double ratio;
    };
    // The rate is the asked tempo over 120, held between 0.5 and 2.0: 180 / 120 = 1.5, 300 / 120 =
    // 2.5 ends at 2.0, and 40 / 120 = 0.33 ends at 0.5.
    const Case cases[] = { { 180, 1.5 }, { 300, 2.0 }, { 40, 0.5 }, { 120, 1.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        // The song's own tempo does not move, so each case is measured against 120 and not against
        // the case before it.
        component.getSongTimeline().applyTempo (c.bpm, false);
        EXPECT_DOUBLE_EQ (engine.getTransport().getPlaybackRate(), c.ratio);
        EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 120.0);
        EXPECT_EQ (component.getWorkspace()->getArrangementView()->getBpm(), 120);
        EXPECT_EQ (component.getSongTimeline().getBpm(), 120);
        EXPECT_DOUBLE_EQ ((double) generationNode().getProperty (IDs::bpm), 120.0);
    }

    // An undoable edit leaves the project's tempo to the edit.
    generationNode().setProperty (IDs::bpm, 150.0, nullptr);
    // The node holds 150 and the call asks for 90. Finding 150 afterwards shows that applyTempo
    // wrote neither the new tempo nor the song's 120 over it.
    component.getSongTimeline().applyTempo (90, true);
    EXPECT_DOUBLE_EQ ((double) generationNode().getProperty (IDs::bpm), 150.0);
}

TEST_F (MainComponentProjectTest, TempoInMidiModeKeepsThePositionInBeats)
{
    appState.getProjectState().importMidiFile (writeSong ("song.mid"));
    // Loads sequences built from the project and no audio file, so a tempo change here really
    // retimes the song.
    engine.getPlayback().setMidiFile (appState.getProjectState().getMidiFiles().buildMidiSequences());
    component.getSongTimeline().setTempoEverywhere (120.0, true);

    // Bar 9 is beat 32: 16 s at 120 BPM; a loop over bars 5-9 is 8 s to 16 s.
    engine.getPlayback().setPosition (16.0, false);
    engine.getTransport().setLoopRegion (8.0, 16.0);
    // Half the tempo doubles the seconds for the same beat: position 16 s becomes 32 s, and the
    // loop from 8 to 16 s becomes 16 to 32 s. Without this scaling the playhead would jump to
    // another bar.
    component.getSongTimeline().applyTempo (60, false);

    EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), 60.0);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 32.0, 1.0e-6);
    EXPECT_NEAR (engine.getTransport().getLoopStart(), 16.0, 1.0e-9);
    EXPECT_NEAR (engine.getTransport().getLoopEnd(), 32.0, 1.0e-9);
    // Unlike the master file case, the new tempo is written to the project, even though the second
    // argument is false in both.
    EXPECT_DOUBLE_EQ ((double) generationNode().getProperty (IDs::bpm), 60.0);
    EXPECT_EQ (component.getWorkspace()->getArrangementView()->getBpm(), 60);
    EXPECT_EQ (component.getSongTimeline().getBpm(), 60);
}

TEST_F (MainComponentProjectTest, SetTempoEverywhereClampsAndRejectsNonsense)
{
    struct Case
    {
        double bpm, engineBpm;
        int shown;
    };
    // NaN compares false with any bound, so a range limit alone would let it through. 400 is cut
    // to 240. 89.6 stays exact in the engine and the project, and just the arrangement view rounds
    // it to 90.
    const Case cases[] = { { std::numeric_limits<double>::quiet_NaN(), 120.0, 120 },
                           { -5.0, 120.0, 120 },
                           { 400.0, 240.0, 240 },
                           { 89.6, 89.6, 90 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        component.getSongTimeline().setTempoEverywhere (c.bpm, true);
        EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), c.engineBpm);
        EXPECT_DOUBLE_EQ ((double) generationNode().getProperty (IDs::bpm), c.engineBpm);
        EXPECT_EQ (component.getWorkspace()->getArrangementView()->getBpm(), c.shown);
    }
}

TEST_F (MainComponentProjectTest, LoadingRewritesOnlyAnUnusableStoredTempo)
{
    struct Case
    {
        juce::var stored;
        bool rewritten;
    };
    // Stored values of 21 and 320 are kept although they lie outside the 40 to 240 used for a
    // replacement. 20, 400 and a missing value count as unusable.
    const Case cases[] = { { 20, true }, { 400, true }, { juce::var(), true }, { 21, false }, { 320, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        const auto file = temp.getChildFile ("tempo_" + c.stored.toString() + ".hxv");
        // Makes sure the saved file has a tempo attribute, which the XML edit below then replaces
        // or removes.
        appState.getProjectState().getGeneration().setGenerationBpm (100.0);
        ASSERT_TRUE (appState.saveProject (file));

        // The stored value as another program may have left it.
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        auto* generation = xml->getChildByName ("GENERATION");
        ASSERT_NE (generation, nullptr);

        // An empty var stands for a file without the attribute; writing it as an int would store
        // 0, which is a different case.
        if (c.stored.isVoid())
            generation->removeAttribute ("bpm");
        else
            generation->setAttribute ("bpm", (int) c.stored);

        ASSERT_TRUE (xml->writeTo (file));
        ASSERT_TRUE (appState.loadProject (file));

        const auto after = generationNode().getProperty (IDs::bpm);
        // A replaced tempo comes from AppState, limited to 40 to 240; a kept one must come back
        // exactly as stored.
        const auto expected = c.rewritten ? (double) juce::jlimit (40, 240, appState.getBpm()) : (double) (int) c.stored;
        EXPECT_DOUBLE_EQ ((double) after, expected);
        EXPECT_EQ (component.getStatusText(), "Opened project: " + file.getFileName());
        // Correcting the tempo during a load must not make a freshly opened project look edited.
        EXPECT_FALSE (appState.hasUnsavedChanges());
    }
}

TEST_F (MainComponentProjectTest, LoadingFindsTheMasterFileBesideTheProject)
{
    // The project, its MIDI and its WAV share a folder of their own, so they can move as one.
    const auto folder = temp.getChildFile ("first");
    ASSERT_TRUE (folder.createDirectory());
    const auto song = testsupport::writeMidiSong (folder.getChildFile ("song.mid"), { { "Keys", 0, 0 } }, 4, 120.0);
    const auto wav = testsupport::writeSineWav (folder.getChildFile ("song.wav"), 0.2f, 2.0);
    appState.getProjectState().importMidiFile (song);
    appState.setGeneratedFiles (song.getFullPathName(), wav.getFullPathName());
    ASSERT_TRUE (appState.saveProject (folder.getChildFile ("demo.hxv")));

    // The folder moves: the project's relative audio path finds the copy beside it.
    const auto moved = temp.getChildFile ("moved");
    ASSERT_TRUE (folder.copyDirectoryTo (moved));
    ASSERT_TRUE (folder.deleteRecursively());
    // With the old folder deleted and the remembered paths cleared, the WAV can be found only from
    // what the project file says and where it now lies.
    appState.setGeneratedFiles ({}, {});
    ASSERT_TRUE (appState.loadProject (moved.getChildFile ("demo.hxv")));

    EXPECT_TRUE (engine.getPlayback().isAudioFileLoaded());
    // Compared as files, so that both sides are parsed as paths and not matched as raw text.
    EXPECT_EQ (juce::File (engine.getPlayback().getLoadedAudioFilePath()), moved.getChildFile ("song.wav"));
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceLoaded());
    EXPECT_EQ (component.getStatusText(), "Opened project: demo.hxv");
    EXPECT_GT (component.getFiles().getProjectEpoch(), 0);
    EXPECT_FALSE (component.getSongTimeline().getSongSections().empty());

    // The posted step releases the MIDI refresh and clears the changes the load's notices made.
    EXPECT_TRUE (component.getFiles().isProjectLoadInProgress());
    // Plays the part of a late notice that marks the project as changed, so the check below proves
    // that the posted step clears it.
    appState.getProjectState().setDirty (true);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_FALSE (component.getFiles().isProjectLoadInProgress());
    EXPECT_FALSE (appState.hasUnsavedChanges());
}

TEST_F (MainComponentProjectTest, TheRulerShowsTheOpenedSongsSectionsAndItsOwnPlanAfterAReset)
{
    const auto song = writeSong ("song.mid");
    appState.getProjectState().importMidiFile (song);
    appState.setGeneratedFiles (song.getFullPathName(), {});
    ASSERT_TRUE (appState.saveProject (temp.getChildFile ("sections.hxv")));
    ASSERT_TRUE (appState.loadProject (temp.getChildFile ("sections.hxv")));

    const auto& sections = component.getSongTimeline().getSongSections();
    const auto& shown = component.getWorkspace()->getArrangementView()->getSongSections();
    ASSERT_FALSE (sections.empty());
    // Fatal on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ (shown.size(), sections.size());

    for (size_t i = 0; i < sections.size(); ++i)
    {
        SCOPED_TRACE (sections[i].name);
        EXPECT_EQ (shown[i].name, sections[i].name);
        EXPECT_EQ (shown[i].startBar, sections[i].startBar);
        EXPECT_EQ (shown[i].endBar, sections[i].endBar);
        // The view keeps the section type in lower case, so the comparison lowers the timeline's
        // value first.
        EXPECT_EQ (shown[i].kind, sections[i].type.toLowerCase());
    }

    // Sending the notice is enough to empty the ruler at once; no messages are run before the
    // check.
    appState.sendProjectCleared();
    EXPECT_TRUE (component.getWorkspace()->getArrangementView()->getSongSections().empty());
}

TEST_F (MainComponentProjectTest, LoadingFallsBackToTheAudioBesideTheGeneratedMidi)
{
    const auto song = writeSong ("song.mid");
    appState.getProjectState().importMidiFile (song);
    appState.setGeneratedFiles (song.getFullPathName(), {});
    ASSERT_TRUE (appState.saveProject (temp.getChildFile ("midi_only.hxv")));
    // Written after the save, so the project file cannot name it. The load finds it through the
    // MIDI file's base name: song.mid leads to song.wav.
    const auto wav = testsupport::writeSineWav (temp.getChildFile ("song.wav"), 0.2f, 2.0);

    ASSERT_TRUE (appState.loadProject (temp.getChildFile ("midi_only.hxv")));

    EXPECT_EQ (juce::File (engine.getPlayback().getLoadedAudioFilePath()), wav);
    EXPECT_EQ (component.getFiles().getCurrentMidiFilePath(), song.getFullPathName());

    // A project naming files that are gone plays its MIDI, without a word.
    ASSERT_TRUE (wav.deleteFile());
    // The same project is loaded again over a window that still has the WAV in use, so this also
    // shows that a load drops audio left from the one before.
    ASSERT_TRUE (appState.loadProject (temp.getChildFile ("midi_only.hxv")));
    EXPECT_FALSE (engine.getPlayback().isAudioFileLoaded());
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceLoaded());
    EXPECT_EQ (component.getStatusText(), "Opened project: midi_only.hxv");
}

TEST_F (MainComponentProjectTest, ResetDropsTheRenderedAudio)
{
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (testsupport::writeSineWav (temp.getChildFile ("master.wav"), 0.2f, 2.0)));
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (writeSong ("song.mid")));
    const auto epoch = component.getFiles().getProjectEpoch();
    // Set by hand, so that the last check shows the reset clearing it.
    appState.modified = true;

    appState.sendProjectCleared();

    EXPECT_FALSE (engine.getPlayback().isAudioFileLoaded());
    EXPECT_FALSE (engine.getPlayback().isMidiSequenceLoaded());
    // One reset moves the epoch by exactly one, counted from a value read beforehand because the
    // starting number is not fixed.
    EXPECT_EQ (component.getFiles().getProjectEpoch(), epoch + 1);
    EXPECT_FALSE (component.getMasterReferenceSwitch().isMasterActive());
    EXPECT_FALSE (appState.hasUnsavedChanges());
}

TEST_F (MainComponentProjectTest, SaveNamesTheFile)
{
    // With a current file set, the save goes straight to it, and the file exists as soon as the
    // call returns.
    appState.currentFile = temp.getChildFile ("demo.hxv").getFullPathName();
    component.saveProject (false, false, {});
    EXPECT_EQ (component.getStatusText(), "Saved project: demo.hxv");
    EXPECT_TRUE (temp.getChildFile ("demo.hxv").existsAsFile());

    // The live-mix preference and the length choice went in first.
    EXPECT_TRUE (generationNode().hasProperty (IDs::durationPreset));
    EXPECT_TRUE (generationNode().hasProperty (IDs::durationSeconds));
    EXPECT_EQ ((int) generationNode().getProperty (IDs::bars), appState.getBars());

    const auto output = temp.getChildFile ("output");
    ASSERT_TRUE (output.createDirectory());
    appState.getSettingsFile().setValue ("lastOutputPath", output.getFullPathName());
    // juce::Time counts months from 0, so month 0 is January and the stamp reads 20260101_093000.
    const juce::Time nineThirty (2026, 0, 1, 9, 30, 0);
    // The proposal joins the current file's name with the last output folder, so it points to
    // output/demo.hxv and not to the place of the save above.
    EXPECT_EQ (component.getFiles().proposedSaveFile (".hxv", nineThirty), output.getChildFile ("demo.hxv"));

    // Without a current file the name is made from the time passed in, which is why the test can
    // expect an exact name.
    appState.currentFile.clear();
    EXPECT_EQ (component.getFiles().proposedSaveFile (".hxv", nineThirty), output.getChildFile ("orvane_session_20260101_093000.hxv"));
}

TEST_F (MainComponentProjectTest, ApplyingAnAnalysis)
{
    struct Case
    {
        float bpm, bpmConfidence;
        juce::String key, mode;
        float keyConfidence;
        int expectedBpm;
        juce::String expectedKey;
    };
    // A confidence of 0.5 is enough for both tempo and key, and 0.49 is not. 91.6 rounds to 92,
    // 300 is limited to 240, and an empty mode leaves the key without a trailing space. The order
    // matters: the third case expects the 240 and "F#" that the second left behind.
    const Case cases[] = {
        { 91.6f, 0.5f, "F#", "minor", 0.8f, 92, "F# minor" },
        { 300.0f, 0.9f, "F#", "", 0.5f, 240, "F#" },
        { 130.0f, 0.49f, "C", "major", 0.49f, 240, "F#" },   // neither confident enough: nothing changes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        AnalysisResult analysis;
        analysis.bpm = c.bpm;
        analysis.bpmConfidence = c.bpmConfidence;
        analysis.key = c.key;
        analysis.mode = c.mode;
        analysis.keyConfidence = c.keyConfidence;
        // A confident genre that the selector may not know must not keep the rest from being
        // applied.
        analysis.estimatedGenre = "No Such Genre";
        analysis.genreConfidence = 0.9f;
        component.applyAnalysisResult (analysis);

        EXPECT_EQ (appState.getBpm(), c.expectedBpm);
        EXPECT_EQ (appState.getKey(), c.expectedKey);
        EXPECT_EQ (component.getStatusText(), "Analysis applied");
    }

    // One record of the last analysis, holding the last one applied.
    const auto root = appState.getProjectState().getTree();
    int records = 0;

    for (const auto& child : root)
        records += child.hasType (IDs::LastAnalysis) ? 1 : 0;

    // Three analyses were applied, so a count of 1 shows that the record is replaced and not added
    // to.
    EXPECT_EQ (records, 1);
    const auto last = root.getChildWithName (IDs::LastAnalysis);
    // The record holds the analysis as it came in: 130 is stored even though its confidence was
    // too low to change the tempo.
    EXPECT_NEAR ((double) last.getProperty (IDs::bpm), 130.0, 1.0e-6);
    EXPECT_EQ (last.getProperty (IDs::estimatedGenre).toString(), "No Such Genre");

    // A confident genre is selected by its id: lower case with underscores.
    auto* selector = component.getGenreSelector();
    const auto before = selector->getCurrentGenreId();

    struct GenreCase
    {
        float confidence;
        juce::String selected;
    };
    // The limit for a genre is 0.6, higher than for tempo and key: 0.59 leaves the selection
    // alone, and 0.6 turns "Trap Soul" into trap_soul.
    const GenreCase genres[] = { { 0.59f, before }, { 0.6f, "trap_soul" } };

    for (const auto& g : genres)
    {
        SCOPED_TRACE (g.confidence);
        AnalysisResult analysis;
        analysis.estimatedGenre = "Trap Soul";
        analysis.genreConfidence = g.confidence;
        component.applyAnalysisResult (analysis);
        EXPECT_EQ (selector->getCurrentGenreId(), g.selected);
    }

    // Hints go into the composer.
    AnalysisResult hints;
    hints.promptHints = "dusty drums";
    component.applyAnalysisResult (hints);
    EXPECT_TRUE (component.getPromptPanel()->getComposerText().contains ("dusty drums"));
}

TEST_F (MainComponentProjectTest, TheLengthChoiceComesBackFromTheProject)
{
    // Created when missing, and with no undo manager, so this setup adds no undo step.
    auto generation = appState.getProjectState().getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr);
    auto& box = component.getPromptPanel()->getDurationControls().getBox();

    generation.setProperty (IDs::durationPreset, 1120, nullptr);
    component.restoreDurationPresetFromProject();
    // Choice 1120 means a length of 120 seconds, as the options report on the next line and as the
    // store writes back below.
    EXPECT_EQ (box.getSelectedId(), 1120);
    EXPECT_DOUBLE_EQ (component.getPromptPanel()->getOptions().getDurationSeconds(), 120.0);

    // Stored before a save, and read back the same way.
    component.storeDurationPresetInProject();
    EXPECT_EQ ((int) generation.getProperty (IDs::durationPreset), 1120);
    EXPECT_DOUBLE_EQ ((double) generation.getProperty (IDs::durationSeconds), 120.0);

    struct Case
    {
        juce::var bars;
        int expected;
    };
    // With the preset removed, the length comes from the bar count, limited to 4 to 256: 300 gives
    // 256 and 2 gives 4. "junk" reads as 0 when taken as a number, yet it gives 8 and not the
    // lower limit of 4.
    const Case cases[] = { { 300, 256 }, { 24, 24 }, { 2, 4 }, { "junk", 8 } };
    generation.removeProperty (IDs::durationPreset, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bars.toString());
        // Puts the box back to a known choice without telling listeners, so a selection left by an
        // earlier case cannot pass for this one's result.
        box.setSelectedId (1120, juce::dontSendNotification);
        generation.setProperty (IDs::bars, c.bars, nullptr);
        component.restoreDurationPresetFromProject();
        EXPECT_EQ (appState.getBars(), c.expected);
        // Of these results, 8 is the one that moves the box to a choice of its own; for 256, 24
        // and 4 it stays at 1120 although AppState has the new count.
        EXPECT_EQ (box.getSelectedId(), c.expected == 8 ? 8 : 1120);
    }
}

TEST_F (MainComponentProjectTest, LiveMixAndMasterWavSwitch)
{
    // Only a mastered file: nothing to switch to, and the status is left alone.
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (testsupport::writeSineWav (temp.getChildFile ("master.wav"), 0.2f, 4.0)));
    component.setStatusText ("before");
    component.setLiveMixMode (true, {}, false);
    EXPECT_EQ (component.getStatusText(), "before");
    // Asking for the live mix has no effect without MIDI: the master stays active.
    EXPECT_TRUE (component.getMasterReferenceSwitch().isMasterActive());

    // Both renditions: each switch says which one plays.
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (writeSong ("song.mid")));
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (temp.getChildFile ("master.wav")));
    // A known gain to start from; the fade has to come back to exactly this value.
    engine.getLiveRender().setMasterGain (1.0f);
    component.setLiveMixMode (true, {}, false);
    EXPECT_TRUE (component.getStatusText().startsWith ("Live Mix active (per-track Vol / Pan / M / S / Aux sends enabled"));
    // The choice is also kept in the project's mixer settings, so it can be saved with the
    // project.
    EXPECT_TRUE (appState.getProjectState().getMixer().getPreferLiveMix());
    EXPECT_FALSE (component.getWorkspace()->getArrangementView()->isMasterReferenceMode());

    engine.getPlayback().play();
    component.setLiveMixMode (false, {}, true);
    EXPECT_TRUE (component.getStatusText().startsWith ("Master WAV reference active (MIDI track faders & Aux sends bypassed"));
    EXPECT_TRUE (component.getWorkspace()->getArrangementView()->isMasterReferenceMode());

    // Playing, so the master fades in from the MIDI tracks' level.
    EXPECT_TRUE (component.getMasterReferenceSwitch().isGainOverridden());
    // Read right after the switch, while the fade has barely begun; the low gain avoids a jump in
    // level.
    EXPECT_LT (engine.getLiveRender().getMasterGain(), 0.5f);
    // The fade advances while messages run, so the test has to wait for the override to be
    // released before it checks the final gain.
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! component.getMasterReferenceSwitch().isGainOverridden(); }));
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), 1.0f);

    component.setLiveMixMode (true, "Own text", false);
    // A text given by the caller replaces the standard live mix message.
    EXPECT_EQ (component.getStatusText(), "Own text");
}
