/*
 * Drives the main window through direct calls and compares status text, project state, engine
 * state and files on disk with what each call should leave. Application state, engine and window
 * are joined by reference, so a test prepares the state, calls the window or sends a notification
 * through the state, then reads the result from any of the three. Nothing here waits for a message
 * loop between a call and its checks, so each effect has to be in place when the call returns.
 * Table-driven tests reuse one window for their cases, which therefore run in order on shared
 * state.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/files/FilesArea.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "support/TestSupport.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
// Members are built top to bottom and destroyed in reverse: the folder has to exist before the
// settings path is taken from it, and the window has to go before the state and engine it was
// given. GoogleTest builds a new set for each test, so no state carries over between tests.
class MainComponentTest : public ::testing::Test
{
protected:
    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    MainComponent component{ appState, engine, testsupport::offlineBackend (temp.getFolder()) };
};
} // namespace

TEST_F (MainComponentTest, StartsAtTheDefaultSizeAndPaintsDark)
{
    EXPECT_EQ (component.getWidth(), 1100);
    EXPECT_EQ (component.getHeight(), 700);

    // The snapshot paints the component straight into an image, so it needs no desktop window.
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    // Inside an empty clip lane of the arrangement, right of the track headers.
    EXPECT_EQ (image.getPixelAt (1000, 380).getARGB(), Palette::windowBackground);
}

TEST_F (MainComponentTest, ProjectClearedClearsBothFlags)
{
    // Both flags are raised first, so the false values below cannot simply be their initial ones.
    appState.modified = true;
    appState.getProjectState().setDirty (true);

    appState.sendProjectCleared();

    EXPECT_FALSE (appState.modified);
    EXPECT_FALSE (appState.getProjectState().isDirty());
}

TEST_F (MainComponentTest, ProjectClearedGivesTheEngineTheClampedTempo)
{
    struct Case
    {
        int stateBpm;
        double engineBpm;
    };
    // The engine's tempo is held within 40 to 240: 300 comes down to 240, 20 goes up to 40, and 97
    // passes unchanged.
    const Case cases[] = { { 300, 240.0 }, { 20, 40.0 }, { 97, 97.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stateBpm);
        // 120 is none of the expected tempos, so a case cannot pass on a value left by the one
        // before it.
        engine.getPlayback().setBpm (120.0);
        appState.setBpm (c.stateBpm);

        appState.sendProjectCleared();

        EXPECT_DOUBLE_EQ (engine.getTransport().getBpm(), c.engineBpm);
        EXPECT_FALSE (engine.getPlayback().isAudioFileLoaded());
        EXPECT_FALSE (engine.getTransport().isRunning());
    }
}

TEST_F (MainComponentTest, SaveToTheCurrentFile)
{
    // A plain file stands where the second case needs a folder, so that save fails whatever the
    // user's permissions are.
    temp.getChildFile ("blocker").replaceWithText ("not a folder");

    struct Case
    {
        const char* name;
        juce::File file;
        bool saved;
        juce::String status;
    };
    const Case cases[] = {
        { "writable", temp.getChildFile ("song.hxv"), true, "Saved project: song.hxv" },
        { "unwritable", temp.getChildFile ("blocker/song.hxv"), false, "Failed to save project" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        appState.currentFile = c.file.getFullPathName();

        int calls = 0;
        // Starts as the opposite of the expected result, so a callback that never runs fails the
        // check. The lambda holds these locals by reference and must therefore run before the
        // iteration ends.
        bool outcome = !c.saved;
        component.saveProject (false,
                               false,
                               [&] (bool saved)
                               {
                                   ++calls;
                                   outcome = saved;
                               });

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (outcome, c.saved);
        EXPECT_EQ (c.file.existsAsFile(), c.saved);
        EXPECT_EQ (component.getStatusText(), c.status);
    }

    // No callback is fine too.
    appState.currentFile = cases[0].file.getFullPathName();
    // The first case has already written song.hxv, so this also saves over an existing file.
    component.saveProject (false, false, {});
}

TEST_F (MainComponentTest, SaveDialogProposesTheProjectsNameOrATimeStampedSessionName)
{
    // juce::Time counts months from zero, so this is 2 January 2026, 03:04:05, which gives
    // 20260102_030405 in the names below.
    const juce::Time when (2026, 0, 2, 3, 4, 5);
    const auto folder = temp.getChildFile ("output");
    ASSERT_TRUE (folder.createDirectory());
    // Proposals go into this folder even when the current project lies elsewhere; only the base
    // name comes from the project.
    appState.getSettingsFile().setValue ("lastOutputPath", folder.getFullPathName());

    struct Case
    {
        juce::String current, base;
    };
    // song.hxv is never created here, so its name comes from the path alone. A current path that
    // is a folder counts as no project name and gets the time-stamped one.
    const Case cases[] = { { {}, "orvane_session_20260102_030405" },
                           { temp.getChildFile ("song.hxv").getFullPathName(), "song" },
                           { temp.getFolder().getFullPathName(), "orvane_session_20260102_030405" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        appState.currentFile = c.current;

        EXPECT_EQ (component.getFiles().proposedSaveFile (".hxv", when), folder.getChildFile (c.base + ".hxv"));
        // The extension replaces the project's own: song.hxv proposes song.mid, not song.hxv.mid.
        EXPECT_EQ (component.getFiles().proposedSaveFile (".mid", when), folder.getChildFile (c.base + ".mid"));
    }
}

TEST_F (MainComponentTest, SaveDialogResult)
{
    struct Case
    {
        const char* name;
        juce::File chosen, written;
        bool saved;
        juce::String status;
    };
    // An empty file stands for a cancelled dialog. A missing or foreign extension becomes .hxv,
    // while .mid is kept and selects a MIDI export. Both "take" cases end at take.hxv, so the
    // later one saves over the earlier one's file.
    const Case cases[] = {
        { "cancelled", {}, {}, false, {} },
        { "no extension",
          temp.getChildFile ("take"),
          temp.getChildFile ("take.hxv"),
          true,
          "Saved: take.hxv" },
        { "other extension",
          temp.getChildFile ("take.txt"),
          temp.getChildFile ("take.hxv"),
          true,
          "Saved: take.hxv" },
        { "midi extension",
          temp.getChildFile ("notes.mid"),
          temp.getChildFile ("notes.mid"),
          true,
          "Saved: notes.mid" },
        { "project extension",
          temp.getChildFile ("mix.hxv"),
          temp.getChildFile ("mix.hxv"),
          true,
          "Saved: mix.hxv" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared for each case, so the empty status expected after a cancel shows that cancelling
        // writes no message.
        component.setStatusText ({});
        int calls = 0;
        bool outcome = !c.saved;

        component.handleSaveChooserResult (c.chosen,
                                           ".hxv",
                                           [&] (bool saved)
                                           {
                                               ++calls;
                                               outcome = saved;
                                           });

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (outcome, c.saved);
        EXPECT_EQ (component.getStatusText(), c.status);
        if (c.saved && c.written.hasFileExtension (".mid"))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (c.written.loadFileAsData (bytes));
            // A Standard MIDI File begins with the ASCII bytes MThd, which tells an export from a
            // project saved under a .mid name.
            EXPECT_TRUE (bytes.toString().startsWith ("MThd"));
        }
        else if (c.saved)
        {
            EXPECT_TRUE (c.written.existsAsFile());
            EXPECT_EQ (appState.currentFile, c.written.getFullPathName());
        }
    }
}

// Stands outside the fixture because the damaged file has to be on disk before AppState is
// constructed, and the fixture constructs its own before a test body runs.
TEST (MainComponentStart, ShowsThatADamagedSettingsFileWasSetAside)
{
    testsupport::TempFolder temp;
    const auto settings = temp.getChildFile ("settings.xml");
    // The root element is never closed, so the text does not parse as XML.
    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES><?x?>n"));

    AppState appState (settings);
    hxv::AudioEngine engine;
    MainComponent component (appState, engine);
    EXPECT_EQ (component.getStatusText(),
               "Settings file was damaged - kept as settings.xml.damaged, starting with default settings");
    testsupport::writeSnapshot (component, "main-component-damaged-settings");
}

TEST_F (MainComponentTest, SyncingTheTracksSaysWhichInstrumentIsUnavailableAndKeepsTheChoice)
{
    // A ValueTree is a handle to shared data, so reading this one after the sync shows what the
    // sync left in the project. The null arguments below keep the edits out of any undo history.
    auto track = appState.getProjectState().getTracks().getOrCreateTrack (0);
    track.setProperty (Project::IDs::instrumentId, "vst3:Windows Only Piano", nullptr);
    track.setProperty (Project::IDs::name, "Keys", nullptr);

    component.syncTracksToEngine();

    EXPECT_EQ (component.getStatusText(), "Instrument unavailable: vst3:Windows Only Piano");
    EXPECT_EQ (track.getProperty (Project::IDs::instrumentId).toString(), "vst3:Windows Only Piano");
    // The track's name reaches its engine slot even though the instrument could not be provided.
    EXPECT_EQ (engine.getSlots().getTrackSlot (0)->getTrackName(), "Keys");
}
