#include "project/ProjectTree.h"
#include "support/ImageCompare.h"
#include "ui/pianoroll/PianoRollTestSupport.h"

#include <functional>

using rolltest::RollTest;

using testsupport::countDifferingPixels;

// The roll keeps its note area between frames and draws it again only for a change it knows of;
// a large view of many notes is drawn in bands on other threads. Each change below must show at
// once, exactly as a roll that draws everything again shows it.
TEST_F (RollTest, TheKeptNoteAreaShowsEveryChangeAsAFullRedrawDoes)
{
    auto notes = notesNode();

    for (int i = 0; i < 3000; ++i)
        notes.appendChild (Project::makeNoteNode (52 + i % 16, i * 0.005, 0.2, 40 + i % 80, 0), nullptr);

    for (int i = 0; i < 40; ++i)
        notes.appendChild (Project::makeNoteNode (60 + i % 5, i * 0.5, 0.4, 100, 1), nullptr);

    auto edited = Project::makeNoteNode (70, 2.0, 1.0, 100, 0);
    auto ghost = Project::makeNoteNode (72, 6.0, 1.0, 100, 1);
    notes.appendChild (edited, nullptr);
    notes.appendChild (ghost, nullptr);
    roll.flushPendingRebuild();
    roll.setActiveTrack (0);
    roll.setGhostNotesEnabled (true);
    roll.setHorizontalZoom (1.0f);
    roll.getHorizontalScrollBar().setCurrentRangeStart (0.0, juce::sendNotificationSync);
    roll.getVerticalScrollBar().setCurrentRangeStart (22.0, juce::sendNotificationSync);
    ASSERT_GE (roll.getCentreKey(), 60);
    ASSERT_LE (roll.getCentreKey(), 68);

    const auto snapshot = [this] { return roll.createComponentSnapshot (roll.getLocalBounds()); };
    // Sideways and back: the whole note area is drawn again.
    const auto redrawn = [&]
    {
        auto& bar = roll.getHorizontalScrollBar();
        const double start = bar.getCurrentRangeStart();
        bar.setCurrentRangeStart (start + 3.0, juce::sendNotificationSync);
        snapshot();
        bar.setCurrentRangeStart (start, juce::sendNotificationSync);
        return snapshot();
    };

    auto& undo = project.getUndoManager();
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool shows = true; // the drop leaves the note where the drag showed it
    } changes[] = {
        { "note moved", [&] { undo.beginNewTransaction ("Move"); project.moveNote (edited, 3.0, 71); roll.flushPendingRebuild(); } },
        { "undo", [&] { undo.undo(); roll.flushPendingRebuild(); } },
        { "redo", [&] { undo.redo(); roll.flushPendingRebuild(); } },
        { "resized by the tree", [&] { undo.beginNewTransaction ("Resize"); project.resizeNote (edited, 2.0); roll.flushPendingRebuild(); } },
        { "velocity changed", [&] { edited.setProperty (Project::IDs::v, 20, &undo); roll.flushPendingRebuild(); } },
        { "ghost moved", [&] { undo.beginNewTransaction ("Ghost"); project.moveNote (ghost, 8.0, 73); roll.flushPendingRebuild(); } },
        { "selected", [&] { click ({ xForBeat (3.5), yForKey (71) }); } },
        { "hovered", [&] { roll.mouseMove (event ({ xForBeat (8.7), yForKey (65) }, {})); } },
        { "dragged", [&] { press ({ xForBeat (3.5), yForKey (71) }); dragTo ({ xForBeat (5.5), yForKey (74) }); } },
        { "dropped", [&] { release ({ xForBeat (5.5), yForKey (74) }); roll.flushPendingRebuild(); }, false },
        { "ghosts off", [&] { roll.setGhostNotesEnabled (false); } },
        { "other track", [&] { roll.setActiveTrack (1); } },
        { "loop range", [&] { roll.setLoopRange (1.0, 2.5); } },
        { "one row up", [&] { roll.getVerticalScrollBar().setCurrentRangeStart (roll.getVerticalScrollBar().getCurrentRangeStart() - 1.0, juce::sendNotificationSync); } },
        { "taller rows", [&] { roll.setRowHeightScale (1.3f); } },
        { "a row at that height", [&] { roll.getVerticalScrollBar().setCurrentRangeStart (roll.getVerticalScrollBar().getCurrentRangeStart() + 1.0, juce::sendNotificationSync); } },
    };

    auto before = snapshot();

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        c.change();
        const auto shown = snapshot();
        if (c.shows)
        {
            EXPECT_GT (countDifferingPixels (before, shown), 0) << "the change shows";
        }
        EXPECT_EQ (countDifferingPixels (shown, redrawn()), 0);
        before = shown;
    }
}

// The loop range is shaded into the rows' lines of pixels once; it must look as it does drawn
// over the finished rows and grid, soft edges included.
TEST_F (RollTest, TheLoopRangeShadesTheRowsAsDrawnOverThem)
{
    roll.setHorizontalZoom (1.3f);
    const auto plain = roll.createComponentSnapshot (roll.getLocalBounds());
    roll.setLoopRange (1.037, 3.371);
    const auto looped = roll.createComponentSnapshot (roll.getLocalBounds());

    const auto area = roll.getNoteArea();
    auto expected = plain.createCopy();
    {
        juce::Graphics g (expected);
        g.reduceClipRegion (area);
        const float left = juce::jmax ((float) area.getX(), roll.timeToX (1.037));
        const float right = juce::jmin ((float) area.getRight(), roll.timeToX (3.371));
        const juce::Colour loop (0xff00bcd4);
        g.setColour (loop.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (left, (float) area.getY(), right - left, (float) area.getHeight());
        g.setColour (loop.withAlpha ((juce::uint8) 0x99));
        g.fillRect (left, (float) area.getY(), 2.0f, (float) area.getHeight());
        g.fillRect (right - 2.0f, (float) area.getY(), 2.0f, (float) area.getHeight());
    }

    int differing = 0, shaded = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            differing += looped.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            shaded += looped.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (shaded, 100000);
    EXPECT_EQ (differing, 0);
}
