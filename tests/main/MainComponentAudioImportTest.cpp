/*
 * Imports audio files through the window and by a drop on the arrangement, then checks the
 * project's mixer tree, the status line and the engine. importAudioFileAsTrack only reports
 * whether an import was started; decoding and adding the track finish later, so the tests wait
 * until no import is running before they read the results. Track counts are compared with a count
 * taken beforehand, so the tracks a new project starts with do not matter.
 */
#include "main/MainComponent.h"
#include "main/files/FilesArea.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

class MainComponentAudioImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        // Comes after the window is built, so the window is already in place when the project it
        // will import into is created.
        appState.getProjectState().newProject();
    }

    // Counts the audio tracks among all children of the mixer node; tracks of other kinds are
    // skipped.
    int audioTrackCount()
    {
        int count = 0;
        for (const auto& track : appState.getProjectState().getMixerNode())
            count += Project::isAudioTrack (track) ? 1 : 0;
        return count;
    }

    // The window is declared last and so destroyed first, before the state and engine it refers
    // to.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

TEST_F (MainComponentAudioImportTest, AFileFromTheFilesPanelBecomesANewAudioTrackAfterDecoding)
{
    const auto file = arrangementtest::writeWav (temp.getChildFile ("lead_vocal-take.wav"), 2.0, 2);
    const int before = audioTrackCount();

    // With both flags false the clip starts at beat 0 and keeps the path of the original file. The
    // test with both flags true covers the playhead and the copy.
    ASSERT_TRUE (window->importAudioFileAsTrack (file, false, false));
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! window->getFiles().isAudioTrackImportRunning(); }));

    EXPECT_EQ (audioTrackCount(), before + 1);
    EXPECT_EQ (window->getStatusText(), "Imported 'lead_vocal-take.wav' onto new Audio Track (project preserved)");

    // The loop keeps the last audio track it meets, which is the new one because imports are
    // appended to the mixer.
    juce::ValueTree added;
    for (const auto& track : appState.getProjectState().getMixerNode())
        if (Project::isAudioTrack (track))
            added = track;
    // The track name drops the extension and turns both the underscore and the hyphen into spaces.
    EXPECT_EQ (added[IDs::name].toString(), "lead vocal take");
    const auto clip = added.getChildWithName (IDs::AUDIO_CLIPS).getChild (0);
    ASSERT_TRUE (clip.isValid());
    EXPECT_EQ (clip[IDs::path].toString(), file.getFullPathName());
    EXPECT_NEAR ((double) clip[IDs::durationSeconds], 2.0, 1.0e-6);
    EXPECT_DOUBLE_EQ ((double) clip[IDs::startBeats], 0.0);
}

TEST_F (MainComponentAudioImportTest, BrokenOrMissingFilesChangeNothingButTheStatus)
{
    const auto broken = temp.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF but not really");
    const int before = audioTrackCount();

    // True although the file cannot be decoded: it exists, so the import starts, and the failure
    // appears only in the status once the work has ended.
    ASSERT_TRUE (window->importAudioFileAsTrack (broken, false, false));
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! window->getFiles().isAudioTrackImportRunning(); }));
    EXPECT_EQ (window->getStatusText(), "Unsupported or unreadable audio file: broken.wav");

    // A missing file is refused in the call itself, so there is nothing to wait for.
    EXPECT_FALSE (window->importAudioFileAsTrack (temp.getChildFile ("gone.wav"), false, false));
    EXPECT_EQ (window->getStatusText(), "Audio file not found: gone.wav");
    EXPECT_EQ (audioTrackCount(), before);
}
} // namespace

TEST_F (MainComponentAudioImportTest, AFileDroppedOnTheArrangementReachesTheEngineAndTheStatusLine)
{
    window->setSize (1600, 1000);
    auto* arrangement = window->getWorkspace()->getArrangementView();
    ASSERT_NE (arrangement, nullptr);
    // Lane 0 is used below and exists only once the arrangement has built its tracks.
    ASSERT_TRUE (testsupport::runUntil ([&] { return arrangement->getTrackCount() > 0; }));

    const auto file = arrangementtest::writeWav (temp.getChildFile ("hook.wav"), 1.0);
    auto* lane = arrangement->getLaneComponent (0);
    // filesDropped() expects the arrangement's own coordinates, so the centre of the lane is
    // converted from the lane's.
    const auto at = arrangement->getLocalPoint (lane, lane->getLocalBounds().getCentre());
    const int before = audioTrackCount();

    arrangement->filesDropped ({ file.getFullPathName() }, at.x, at.y);
    // A drop is tracked by the arrangement's own flag, not by the one in the files area that the
    // other tests poll.
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! arrangement->isImportRunning(); }));
    ASSERT_TRUE (testsupport::handlePostedMessages());

    EXPECT_EQ (audioTrackCount(), before + 1);
    EXPECT_EQ (window->getStatusText(), "Imported 1 audio file onto Audio Track");
    EXPECT_TRUE (engine.getAudioTrackEngine().hasClips());
}

// At the playhead a file lands on the quarter-beat grid; a copy takes a free name in the imports
// folder; an empty file is refused with nothing added.
TEST_F (MainComponentAudioImportTest, ImportsAtThePlayheadSnapToQuarterBeatsAndCopiesTakeAFreeName)
{
    window->getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    appState.setBpm (120);
    const auto drums = arrangementtest::writeWav (temp.getChildFile ("drums.wav"), 1.0);
    const auto imports = temp.getChildFile ("output/imports");
    ASSERT_TRUE (imports.createDirectory());
    // Occupies the plain name in the imports folder, so even the first copy has to become
    // drums_1.wav.
    ASSERT_TRUE (drums.copyFileTo (imports.getChildFile ("drums.wav")));

    // Every import makes its own track, so the first clip of the last audio track belongs to the
    // latest import.
    const auto lastClip = [this]
    {
        juce::ValueTree clip;
        for (const auto& track : appState.getProjectState().getMixerNode())
            if (Project::isAudioTrack (track))
                clip = track.getChildWithName (IDs::AUDIO_CLIPS).getChild (0);
        return clip;
    };

    struct Case
    {
        // The start is the playhead rounded to the nearest quarter: 5.13 * 4 = 20.52 gives 21
        // quarters or 5.25, 5.12 * 4 = 20.48 gives 20 or 5.0, and 0.03 * 4 = 0.12 gives 0.
        double playheadBeats, startBeats;
        juce::String storedName;
    };
    // At 120 BPM a beat is half a second.
    const Case cases[] = { { 5.13, 5.25, "drums_1.wav" }, { 5.12, 5.0, "drums_2.wav" }, { 0.03, 0.0, "drums_3.wav" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.playheadBeats);
        // The transport takes seconds, so 5.13 beats become 2.565 s.
        engine.getPlayback().setPosition (c.playheadBeats * 0.5, false);
        // The same source is imported each time and earlier copies stay, so the number in the free
        // name rises from case to case.
        ASSERT_TRUE (window->importAudioFileAsTrack (drums, true, true));
        ASSERT_TRUE (testsupport::runUntil ([&] { return ! window->getFiles().isAudioTrackImportRunning(); }));
        EXPECT_EQ (window->getStatusText(), "Imported '" + c.storedName + "' onto new Audio Track (project preserved)");
        const auto clip = lastClip();
        EXPECT_DOUBLE_EQ ((double) clip[IDs::startBeats], c.startBeats);
        EXPECT_EQ (clip[IDs::path].toString(), imports.getChildFile (c.storedName).getFullPathName());
        // The stored file is a byte-for-byte copy, not a re-encoded one.
        EXPECT_TRUE (drums.hasIdenticalContentTo (imports.getChildFile (c.storedName)));
    }

    const auto empty = temp.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    // Taken after the three successful imports, so only the empty file could change it.
    const int before = audioTrackCount();
    ASSERT_TRUE (window->importAudioFileAsTrack (empty, true, true));
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! window->getFiles().isAudioTrackImportRunning(); }));
    EXPECT_EQ (window->getStatusText(), "Unsupported or unreadable audio file: empty.wav");
    EXPECT_EQ (audioTrackCount(), before);
    // The copy flag was set, yet the refused file leaves nothing behind in the imports folder.
    EXPECT_FALSE (imports.getChildFile ("empty.wav").exists());
}
