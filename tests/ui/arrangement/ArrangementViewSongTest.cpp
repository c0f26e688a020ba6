/*
 * Runs a whole generation against a real backend process and then checks the arrangement it leaves
 * on screen. The fixture starts the backend, prepares the engine and builds the main window on
 * both. The test waits for the connection, generates from a prompt, and takes the summary dialog
 * as the sign that the song is complete. After that it compares the track list, the lanes and the
 * project's notes track by track.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
namespace IDs = Project::IDs;

/** The whole window with a song from the stand-in backend, so the arrangement shows what a user
    gets after pressing Generate. */
class ArrangementViewSongTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, so the window is not built and the test body
        // does not run. TearDown still runs and copes with the null window.
        ASSERT_TRUE (backend.start()) << backend.getLog();
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (
            appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    }

    void TearDown() override
    {
        // The window goes first, and the messages posted up to then run while the engine and the
        // settings still exist.
        window.reset();
        testsupport::runMessagesPostedSoFar();
    }

    // The order of these members matters. The backend is built from replyPort and the settings
    // from temp, so both must come earlier, and the window is declared last so that it is
    // destroyed before what it was given.
    testsupport::TempFolder temp;
    int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend { replyPort, { "--no-fluidsynth" } };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

TEST_F (ArrangementViewSongTest, AGeneratedSongShowsEveryTrackWithItsHeaderClipsAndNotes)
{
    window->getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    temp.getChildFile ("output").createDirectory();
    window->getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); }, 10000)) << backend.getLog();

    window->setSize (1920, 1080);
    window->getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window->getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000))
        << backend.getLog();
    testsupport::runMessagesPostedSoFar();

    auto* view = window->getWorkspace()->getArrangementView();
    ASSERT_NE (view, nullptr);
    // Sized directly, because the row check below is about a view of exactly this size, whatever
    // room the window's own layout gave it.
    view->setBounds (0, 0, 1920, 1080);
    testsupport::runMessagesPostedSoFar();

    auto& project = *view->getProjectState();
    const auto notes = project.getTree().getChildWithName (IDs::NOTES);
    const int tracks = view->getTrackCount();
    ASSERT_GE (tracks, 3);
    EXPECT_EQ (tracks, view->getTrackList().getNumTracks());
    const auto listArea = view->getTrackList().getViewport().getBounds();

    for (int i = 0; i < tracks; ++i)
    {
        SCOPED_TRACE (i);
        auto* header = view->getTrackList().getTrackHeader (i);
        auto* lane = view->getLaneComponent (i);
        ASSERT_NE (header, nullptr);
        ASSERT_NE (lane, nullptr);

        // Header and lane share one row, and the row is on screen.
        EXPECT_EQ (header->getY(), lane->getY());
        EXPECT_EQ (header->getHeight(), lane->getHeight());
        EXPECT_TRUE (lane->isVisible());
        EXPECT_LE (header->getBottom(), listArea.getHeight()) << "every row fits at 1920 x 1080";
        EXPECT_TRUE (header->trackName.isNotEmpty());

        if (! project.getTracks().isAudioTrackIndex (i))
        {
            int own = 0;

            // A note without a track number reads as -1, which matches no track. Without a NOTES
            // child the loop does not run, own stays 0 and the check fails.
            for (const auto& note : notes)
                own += (int) note.getProperty (IDs::c, -1) == i ? 1 : 0;

            EXPECT_GT (own, 0) << header->trackName;
            EXPECT_FALSE (project.getNotes().getMidiClips (i).empty()) << header->trackName;
        }
    }

    EXPECT_TRUE (testsupport::writeSnapshot (*view, "arrangement_generated_song_1920x1080").existsAsFile());
}
