#include "project/ProjectTree.h"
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
            project.getNotes().addNote (chords[bar][i], bar * 4.0, 3.5, 70 + i * 20, 0);

        project.getNotes().addNote (chords[bar][0] - 12, bar * 4.0, 1.0, 120, 0);
        project.getNotes().addNote (chords[bar][0] - 12, bar * 4.0 + 2.5, 0.5, 60, 0);

        for (int beat = 0; beat < 4; ++beat)
            project.getNotes().addNote (beat % 2 == 0 ? 48 : 50, bar * 4.0 + beat, 0.25, 100, 1);
    }
}
/** An arrangement lane's roll showing track 0 of the project. */
void showTrackZeroInLane (PianoRollComponent& lane, Project::ProjectState& project, int width, float zoom)
{
    lane.setSize (width, 96);
    lane.setEmbedded();
    lane.setProjectState (&project);
    lane.setActiveTrack (0);
    lane.setHorizontalZoom (zoom);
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
    showTrackZeroInLane (lane, project, 900, 0.8f);
    EXPECT_TRUE (testsupport::writeSnapshot (lane, "pianoroll_lane").existsAsFile());
    lane.setProjectState (nullptr);
}

TEST_F (RollTest, PaintingPartOfTheRollGivesTheSamePixelsAsAWholePaint)
{
    addSong (project);
    roll.setSize (1100, 560);
    roll.flushPendingRebuild();
    roll.setLoopRange (2.0, 4.0);

    hxv::AudioEngine laneEngine;
    PianoRollComponent lane (laneEngine);
    showTrackZeroInLane (lane, project, 2400, 2.5f);

    const auto render = [] (juce::Component& c, const juce::RectangleList<int>& dirty)
    {
        juce::Image image (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        c.paintEntireComponent (g, false);
        return image;
    };

    // Dirty regions like a scroll or playhead step leaves: strips, a thin column, two apart.
    const struct
    {
        const char* name;
        juce::RectangleList<int> dirty;
    } cases[] = {
        { "left strip", juce::RectangleList<int> ({ 0, 0, 300, 600 }) },
        { "middle strip", juce::RectangleList<int> ({ 417, 0, 211, 600 }) },
        { "thin column", juce::RectangleList<int> ({ 803, 0, 3, 600 }) },
        { "lower part", juce::RectangleList<int> ({ 0, 61, 2400, 200 }) },
        { "two apart", [] { juce::RectangleList<int> r ({ 90, 10, 50, 400 }); r.add ({ 1500, 0, 400, 80 }); return r; }() },
    };

    for (auto* component : { static_cast<juce::Component*> (&roll), static_cast<juce::Component*> (&lane) })
    {
        const auto whole = render (*component, juce::RectangleList<int> (component->getLocalBounds()));
        // The editor's toolbar, ruler text and scroll bar antialias their edges against the clip by a
        // step, so its rows between the ruler and the scroll bar are compared; a lane has none of them.
        const bool editor = component == &roll;
        const int firstRow = editor ? 54 : 0, endRow = component->getHeight() - (editor ? 12 : 0);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto part = render (*component, c.dirty);
            int differing = 0;

            for (const auto& r : c.dirty)
                for (int y = juce::jmax (r.getY(), firstRow); y < juce::jmin (r.getBottom(), endRow); ++y)
                    for (int x = r.getX(); x < juce::jmin (r.getRight(), component->getWidth()); ++x)
                        differing += whole.getPixelAt (x, y) != part.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0) << (editor ? "editor" : "lane");
        }
    }

    lane.setProjectState (nullptr);
}

TEST_F (RollTest, AZoomedInRollOfManyNotesShowsEveryNoteThatReachesTheView)
{
    // Past a few thousand notes a paint visits only the notes that start near the part it draws;
    // a note that started long before, a moved note, its undo and a note being dragged must show.
    auto notes = notesNode();

    for (int i = 0; i < 3000; ++i)
        notes.appendChild (Project::makeNoteNode (48, i * 0.1, 0.05, 90, 0), nullptr);

    notes.appendChild (Project::makeNoteNode (64, 60.0, 70.0, 100, 0), nullptr); // beats 60 to 130
    auto moved = Project::makeNoteNode (67, 10.0, 1.0, 100, 0);
    notes.appendChild (moved, nullptr);
    roll.flushPendingRebuild();
    roll.getHorizontalScrollBar().setCurrentRangeStart (60.0, juce::sendNotificationSync); // beat 120
    ASSERT_NEAR (roll.getScrollSeconds(), 60.0, 1.0e-6);

    // Pixels of a key's row over some beats that differ from the empty row an octave up.
    const auto lit = [this] (int key, double fromBeat, double toBeat)
    {
        const auto image = roll.createComponentSnapshot (roll.getLocalBounds());
        const int y = (int) yForKey (key), emptyY = (int) yForKey (key + 12);
        int count = 0;

        for (int x = juce::jmax (60, (int) xForBeat (fromBeat)); x < juce::jmin (1080, (int) xForBeat (toBeat)); ++x)
            count += image.getPixelAt (x, y) != image.getPixelAt (x, emptyY) ? 1 : 0;

        return count;
    };

    EXPECT_GT (lit (64, 120.0, 129.0), 300) << "the note held from beat 60";
    EXPECT_EQ (lit (64, 131.0, 140.0), 0);
    EXPECT_EQ (lit (67, 120.0, 140.0), 0);

    project.getUndoManager().beginNewTransaction ("Move");
    project.getNotes().moveNote (moved, 125.0, 67);
    roll.flushPendingRebuild();
    EXPECT_GT (lit (67, 125.0, 126.0), 30) << "moved into view";

    project.getUndoManager().undo();
    roll.flushPendingRebuild();
    EXPECT_EQ (lit (67, 120.0, 140.0), 0) << "and out again by the undo";

    project.getUndoManager().redo();
    roll.flushPendingRebuild();
    moved = notesNode().getChild (notes.getNumChildren() - 1);
    press ({ xForBeat (125.5), yForKey (67) });
    dragTo ({ xForBeat (133.5), yForKey (67) });
    EXPECT_GT (lit (67, 133.0, 134.0), 30) << "where the drag holds it, before the cache is read again";
    EXPECT_EQ (lit (67, 124.0, 126.0), 0);
    release ({ xForBeat (133.5), yForKey (67) });
}
