#include "main/EngineMidiRefresh.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "project/ProjectState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class EngineMidiRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override { enginetest::prepareHeadless (engine); }

    Project::ProjectState project;
    hxv::AudioEngine engine;
    int rebuilds = 0;
    int lastNoteCount = -1;
    EngineMidiRefresh refresh{ project,
                               engine,
                               [this] (const juce::MidiFile& file)
                               {
                                   ++rebuilds;
                                   lastNoteCount = 0;

                                   for (int t = 0; t < file.getNumTracks(); ++t)
                                       for (const auto* e : *file.getTrack (t))
                                           lastNoteCount += e->message.isNoteOn() ? 1 : 0;
                               } };
};
} // namespace

TEST_F (EngineMidiRefreshTest, ABurstOfEditsCostsOneRebuild)
{
    project.getUndoManager().beginNewTransaction ("Add Notes");

    for (int i = 0; i < 20; ++i)
    {
        project.addNote (60 + i % 12, i * 0.5, 0.25, 100, 0);
        refresh.schedule();
    }

    EXPECT_TRUE (refresh.isPosted());
    EXPECT_EQ (rebuilds, 0); // posted, not run inside the edit

    testsupport::pumpMessages (50);
    EXPECT_EQ (rebuilds, 1);
    EXPECT_EQ (lastNoteCount, 20);
    EXPECT_FALSE (refresh.isPosted());
}

TEST_F (EngineMidiRefreshTest, WaitsForTheEndOfAMidiRecordingPass)
{
    engine.setMidiRecordMode (true);
    engine.play();
    ASSERT_TRUE (engine.isTransportRunning());

    project.addNote (64, 0.0, 1.0, 90, 0);
    refresh.schedule();
    testsupport::pumpMessages (50);
    EXPECT_EQ (rebuilds, 0);
    EXPECT_TRUE (refresh.isPending());

    engine.stop();
    refresh.refreshIfPending();
    EXPECT_EQ (rebuilds, 1);
    EXPECT_FALSE (refresh.isPending());

    // Nothing waits any more.
    refresh.refreshIfPending();
    EXPECT_EQ (rebuilds, 1);
}

TEST_F (EngineMidiRefreshTest, AHeldRefreshBuildsNothing)
{
    refresh.setHeld (true);
    refresh.schedule();
    testsupport::pumpMessages (30);
    EXPECT_EQ (rebuilds, 0);
    EXPECT_FALSE (refresh.isPosted());

    // A rebuild posted before the hold began is dropped when it runs.
    refresh.setHeld (false);
    refresh.schedule();
    refresh.setHeld (true);
    testsupport::pumpMessages (30);
    EXPECT_EQ (rebuilds, 0);
}

TEST (EngineMidiRefreshLifetime, APostedRebuildOutlivedByNothing)
{
    Project::ProjectState project;
    hxv::AudioEngine engine;
    int rebuilds = 0;

    {
        EngineMidiRefresh refresh (project, engine, [&] (const juce::MidiFile&) { ++rebuilds; });
        refresh.schedule();
    }

    testsupport::pumpMessages (30);
    EXPECT_EQ (rebuilds, 0);
}
