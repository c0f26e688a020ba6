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

    // A wheel step moves the notes under a still pointer, which then hovers another note.
    const auto rowsDown = [this] (double rows)
    {
        auto& bar = roll.getVerticalScrollBar();
        bar.setCurrentRangeStart (bar.getCurrentRangeStart() + rows, juce::sendNotificationSync);
    };
    juce::Point<float> pointer;

    auto& undo = project.getUndoManager();
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool shows = true; // the drop leaves the note where the drag showed it
    } changes[] = {
        { "note moved",
          [&]
          {
              undo.beginNewTransaction ("Move");
              project.getNotes().moveNote (edited, 3.0, 71);
              roll.flushPendingRebuild();
          } },
        { "undo",
          [&]
          {
              undo.undo();
              roll.flushPendingRebuild();
          } },
        { "redo",
          [&]
          {
              undo.redo();
              roll.flushPendingRebuild();
          } },
        { "resized by the tree",
          [&]
          {
              undo.beginNewTransaction ("Resize");
              project.getNotes().resizeNote (edited, 2.0);
              roll.flushPendingRebuild();
          } },
        { "velocity changed",
          [&]
          {
              edited.setProperty (Project::IDs::v, 20, &undo);
              roll.flushPendingRebuild();
          } },
        { "ghost moved",
          [&]
          {
              undo.beginNewTransaction ("Ghost");
              project.getNotes().moveNote (ghost, 8.0, 73);
              roll.flushPendingRebuild();
          } },
        { "selected",
          [&] {
              click ({ xForBeat (3.5), yForKey (71) });
          } },
        { "hovered",
          [&] {
              roll.mouseMove (event ({ xForBeat (8.7), yForKey (65) }, {}));
          } },
        { "hovered, then a row down before the paint",
          [&]
          {
              pointer = { xForBeat (9.3), yForKey (63) };
              roll.mouseMove (event (pointer, {}));
              rowsDown (1.0);
          } },
        { "a row back under the still pointer",
          [&]
          {
              rowsDown (-1.0);
              roll.mouseMove (event (pointer, {}));
          } },
        { "two rows under the still pointer",
          [&]
          {
              rowsDown (2.0);
              roll.mouseMove (event (pointer, {}));
          } },
        { "pointer gone", [&] { roll.mouseExit (event (pointer, {})); } },
        { "hovered again", [&] { roll.mouseMove (event (pointer, {})); } },
        { "dragged",
          [&]
          {
              press ({ xForBeat (3.5), yForKey (71) });
              dragTo ({ xForBeat (5.5), yForKey (74) });
          } },
        { "dropped",
          [&]
          {
              release ({ xForBeat (5.5), yForKey (74) });
              roll.flushPendingRebuild();
          },
          false },
        { "ghosts off", [&] { roll.setGhostNotesEnabled (false); } },
        { "other track", [&] { roll.setActiveTrack (1); } },
        { "loop range", [&] { roll.setLoopRange (1.0, 2.5); } },
        { "one row up",
          [&]
          {
              roll.getVerticalScrollBar().setCurrentRangeStart (
                  roll.getVerticalScrollBar().getCurrentRangeStart() - 1.0,
                  juce::sendNotificationSync);
          } },
        { "taller rows", [&] { roll.setRowHeightScale (1.3f); } },
        { "a row at that height",
          [&]
          {
              roll.getVerticalScrollBar().setCurrentRangeStart (
                  roll.getVerticalScrollBar().getCurrentRangeStart() + 1.0,
                  juce::sendNotificationSync);
          } },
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

// A large paint of many notes is drawn on the paint workers with each band reading only the notes
// of its keys, packed by key, and so are the few rows a scroll uncovers; a narrow paint visits the
// notes in their cache order. Out-of-order and overlapping notes of a key, long notes from before
// the view, ghosts and every velocity must come out exactly as the narrow paints draw them, and the
// pointer must find the note it found among all.
TEST_F (RollTest, ManyNotesDrawnWholeMatchTheSameRowsDrawnAFewAtATime)
{
    auto notes = notesNode();

    for (int i = 0; i < 2600; ++i)
        notes.appendChild (Project::makeNoteNode (50 + (i * 7) % 21, ((i * 37) % 400) * 0.05, 0.3 + (i % 3) * 0.2,
                                                  1 + i % 127, i % 5 == 0 ? 1 : 0),
                           nullptr);

    for (int key = 48; key < 74; key += 5)
        notes.appendChild (Project::makeNoteNode (key, 0.5, 30.0, 127, 0), nullptr);

    // Two-note chords, the upper note first: the pointer between their rows meets both.
    for (int i = 0; i < 40; ++i)
        for (const int key : { 76, 75 })
            notes.appendChild (Project::makeNoteNode (key, 4.0 + i * 0.5, 0.4, 90, 0), nullptr);

    roll.flushPendingRebuild();
    roll.setActiveTrack (0);
    roll.setGhostNotesEnabled (true);
    roll.setHorizontalZoom (1.6f);
    roll.getHorizontalScrollBar().setCurrentRangeStart (4.0, juce::sendNotificationSync);
    ASSERT_GE (roll.getRowHeight(), 6.0f);

    const auto area = roll.getNoteArea();
    const auto render = [this] (juce::Rectangle<int> dirty)
    {
        juce::Image image (juce::Image::RGB, roll.getWidth(), roll.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        roll.paintEntireComponent (g, false);
        return image;
    };

    for (const float rowScale : { 1.0f, 1.45f })
    {
        SCOPED_TRACE (rowScale);
        roll.setRowHeightScale (rowScale);
        const auto whole = render (roll.getLocalBounds());

        // Rows a few at a time, then columns a few at a time.
        for (const bool columns : { false, true })
        {
            SCOPED_TRACE (columns ? "columns" : "rows");

            // A paint of another view, so that the strips below draw their pixels again.
            roll.setGhostNotesEnabled (false);
            render (area);
            roll.setGhostNotesEnabled (true);

            int differing = 0;
            const int step = columns ? 200 : 100;

            for (int at = 0; at < (columns ? area.getWidth() : area.getHeight()); at += step)
            {
                const auto strip = columns ? area.withTrimmedLeft (at).withWidth (step).getIntersection (area)
                                           : area.withTrimmedTop (at).withHeight (step).getIntersection (area);
                const auto part = render (strip);

                for (int y = strip.getY(); y < strip.getBottom(); ++y)
                    for (int x = strip.getX(); x < strip.getRight(); ++x)
                        differing += whole.getPixelAt (x, y) != part.getPixelAt (x, y) ? 1 : 0;
            }

            EXPECT_EQ (differing, 0);
        }
    }

    // The note under the pointer is the first in cache order whose box, widened a little, holds it.
    namespace IDs = Project::IDs;
    const double spb = 60.0 / roll.getBpm();
    const float row = roll.getRowHeight();
    int hovered = 0, mismatched = 0;

    for (int y = area.getY() + 1; y < area.getBottom(); y += 2)
    {
        for (int x = area.getX() + 1; x < area.getRight(); x += 23)
        {
            const juce::Point<float> p ((float) x, (float) y);
            juce::ValueTree expected;

            for (const auto& node : notesNode())
            {
                const double start = node[IDs::s], length = node[IDs::l];
                const float l = roll.timeToX (start * spb), r = roll.timeToX ((start + length) * spb);
                const float top = roll.keyToY (node[IDs::n]) - 2.0f;

                if ((int) node[IDs::c] == 0 && p.x >= l - 6.0f && p.x < l - 6.0f + juce::jmax (r - l + 12.0f, 0.0f)
                    && p.y >= top && p.y < top + juce::jmax (row + 4.0f, 0.0f))
                {
                    expected = node;
                    break;
                }
            }

            roll.mouseMove (event (p, {}));
            const auto* entry = roll.getHoveredNote();
            hovered += entry != nullptr ? 1 : 0;
            mismatched += (entry != nullptr ? entry->node : juce::ValueTree()) != expected ? 1 : 0;
        }
    }

    EXPECT_GT (hovered, 300);
    EXPECT_EQ (mismatched, 0);
}

// A scroll, a zoom or a change of the hovered note repaints only part of the editor; every pixel
// it changes must lie in what it repaints.
TEST_F (RollTest, AScrollZoomOrHoverRepaintsEveryPixelItChanges)
{
    // Sees each repaint the roll asks for, children's included.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            all = true;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area);
            return true;
        }
        void releaseResources() override {}
        juce::RectangleList<int> areas;
        bool all = false;
    };

    auto notes = notesNode();

    for (int i = 0; i < 3000; ++i)
        notes.appendChild (Project::makeNoteNode (52 + i % 16, i * 0.005, 0.2, 40 + i % 80, 0), nullptr);

    roll.flushPendingRebuild();
    roll.setActiveTrack (0);
    roll.getVerticalScrollBar().setCurrentRangeStart (22.0, juce::sendNotificationSync);
    roll.setVisible (true);
    auto* recorder = new RepaintRecorder();
    roll.setCachedComponentImage (recorder); // the roll owns it

    const juce::Point<float> pointer { xForBeat (6.3), yForKey (60) };
    const auto wheel = [&] (float dx, float dy, juce::ModifierKeys mods)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        roll.mouseWheelMove (event (pointer, mods), details);
    };
    const auto bar = [] (juce::ScrollBar& b, double by) { b.setCurrentRangeStart (b.getCurrentRangeStart() + by, juce::sendNotificationSync); };

    const struct
    {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        { "hovered", [&] { roll.mouseMove (event (pointer, {})); } },
        { "a row down", [&] { wheel (0.0f, -0.22f, {}); } },
        { "another note under the still pointer", [&] { roll.mouseMove (event (pointer, {})); } },
        { "the hover box follows", [&] { roll.mouseMove (event (pointer + juce::Point<float> (3.0f, 0.0f), {})); } },
        { "pointer gone", [&] { roll.mouseExit (event (pointer, {})); } },
        { "sideways", [&] { wheel (-0.22f, 0.0f, {}); } },
        { "zoomed", [&] { wheel (0.0f, 0.22f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)); } },
        { "vertical bar", [&] { bar (roll.getVerticalScrollBar(), 3.0); } },
        { "horizontal bar", [&] { bar (roll.getHorizontalScrollBar(), 1.5); } },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        const auto before = roll.createComponentSnapshot (roll.getLocalBounds());
        recorder->areas.clear();
        recorder->all = false;
        s.step();
        const auto after = roll.createComponentSnapshot (roll.getLocalBounds());
        int changed = 0, missed = 0;

        for (int y = 0; y < roll.getHeight(); ++y)
            for (int x = 0; x < roll.getWidth(); ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                {
                    ++changed;
                    missed += recorder->all || recorder->areas.containsPoint ({ x, y }) ? 0 : 1;
                }

        EXPECT_GT (changed, 0) << "the step shows";
        EXPECT_EQ (missed, 0);
    }
}
