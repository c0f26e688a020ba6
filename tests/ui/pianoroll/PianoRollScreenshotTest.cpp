#include "ui/pianoroll/PianoRollTestSupport.h"

using rolltest::RollTest;

namespace
{
/** Four bars of a chord pattern and a bass line on track 0, drums on track 1 behind them. */
void addSong (Project::ProjectState& project)
{
    project.getUndoManager().beginNewTransaction ("Song");
    const int chords[4][3] = { { 60, 64, 67 }, { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 } };

    for (int bar = 0; bar < 4; ++bar)
    {
        for (int i = 0; i < 3; ++i)
            project.addNote (chords[bar][i], bar * 4.0, 3.5, 70 + i * 20, 0);

        project.addNote (chords[bar][0] - 12, bar * 4.0, 1.0, 120, 0);
        project.addNote (chords[bar][0] - 12, bar * 4.0 + 2.5, 0.5, 60, 0);

        for (int beat = 0; beat < 4; ++beat)
            project.addNote (beat % 2 == 0 ? 48 : 50, bar * 4.0 + beat, 0.25, 100, 1);
    }
}
} // namespace

TEST_F (RollTest, ScreenshotsOfTheFullEditorAndALane)
{
    addSong (project);
    roll.setSize (1100, 560);
    roll.flushPendingRebuild();
    roll.setLoopRange (2.0, 4.0);

    // Select the second bar's chord with the lasso, hover a bass note, put the playhead in bar 2.
    drag ({ xForBeat (3.8), yForKey (66) }, { xForBeat (4.6), yForKey (56) });
    ASSERT_EQ (roll.getSelection().size(), 3);
    roll.mouseMove (event ({ xForBeat (8.3), yForKey (41) }, {}));
    ASSERT_NE (roll.getHoveredNote(), nullptr);
    doubleClick ({ xForBeat (5.5), 40.0f });

    const auto full = testsupport::writeSnapshot (roll, "pianoroll_full_selection");
    EXPECT_TRUE (full.existsAsFile());

    hxv::AudioEngine laneEngine;
    PianoRollComponent lane (laneEngine);
    lane.setSize (900, 96);
    lane.setEmbedded();
    lane.setProjectState (&project);
    lane.setActiveTrack (0);
    lane.setHorizontalZoom (0.8f);
    EXPECT_TRUE (testsupport::writeSnapshot (lane, "pianoroll_lane").existsAsFile());
    lane.setProjectState (nullptr);
}
