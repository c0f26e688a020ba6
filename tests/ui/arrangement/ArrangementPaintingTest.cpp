/*
 * Tests the arrangement's background painting on off-screen images, then the overlays on a real
 * view. The grid is compared pixel by pixel with a plain redrawing of each line, and the frame and
 * section bands are sampled at chosen points. The view tests share a fixture that loads a project
 * and runs the messages posted by that before a test starts. The last test needs a display,
 * because it counts the paints of a window.
 */
#include "ui/arrangement/ArrangementPainting.h"

#include "ui/arrangement/ArrangementColours.h"
#include "ui/arrangement/ArrangementView.h"

#include "TrackLaneTestSupport.h"
#include "support/ImageCompare.h"
#include "ui/PostedMessages.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
// Starts from a transparent image, so a painter that draws no background leaves alpha 0 wherever
// it drew nothing.
juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

// The number of lines per beat grows with the beat's width in pixels, stepping up at 80 and at
// 140. Both limits belong to the wider side.
TEST (ArrangementPainting, GridLinesPerBeatFollowTheBeatWidth)
{
    const std::pair<double, int> cases[] = { { 60.0, 1 }, { 79.9, 1 }, { 80.0, 2 }, { 100.0, 2 },
                                             { 139.9, 2 }, { 140.0, 4 }, { 150.0, 4 } };

    for (const auto& [width, lines] : cases)
    {
        SCOPED_TRACE (width);
        EXPECT_EQ (UI::gridLinesPerBeat (width), lines);
    }

    // At 120 BPM a beat lasts 0.5 s: zoom 2 makes it 100 px, and a line lands midway between beats.
    UI::ArrangementGeometry geometry;
    geometry.width = 1248;
    geometry.height = 400;
    geometry.zoom = 2.0;
    const auto image = paintInto (geometry.width, geometry.height,
                                  [&] (juce::Graphics& g) { UI::paintGridLines (g, geometry); });
    const int y = 300;
    EXPECT_GT (image.getPixelAt (248 + 50, y).getAlpha(), 0);  // half a beat
    EXPECT_GT (image.getPixelAt (248 + 100, y).getAlpha(), 0); // a beat
    // Two lines per beat put one every 50 px, so a quarter of a beat stays empty.
    EXPECT_EQ (image.getPixelAt (248 + 25, y).getAlpha(), 0);
    // The beat line is stronger than the one between beats.
    EXPECT_GT (image.getPixelAt (248 + 100, y).getAlpha(), image.getPixelAt (248 + 50, y).getAlpha());
}

// Paints the grid once through paintGridLines and once line by line, both over the same opaque
// backdrop, and allows one level of difference per channel.
TEST (ArrangementPainting, GridLinesHaveThePixelsOfTheirLinesAtEveryScrollAndExcludedLane)
{
    // Each line as its own plain fill over a backdrop: a pixel column a beat and finer, a 1.3 px path
    // a bar. Bar lines that straddle the track column's edge, scrolled and with lanes that drew their
    // own lines left out (where only the backdrop shows).
    struct Case
    {
        double zoom, scrollX;
        juce::Rectangle<int> laneDrewItself;
    };
    // The cases mix line densities and scroll positions. At scroll 0 the first bar line is centred
    // on x 248 and, being 1.3 px thick, reaches from 247.35 to 248.65, so it crosses the column's
    // edge. At zoom 2.7 a beat is 135 px wide, and at zoom 6 it is 300 px.
    const Case cases[] = {
        { 1.0, 0.0, {} },
        { 1.0, 0.0, { 248, 120, 900, 60 } },
        { 2.7, 311.0, { 248, 90, 1000, 300 } },
        { 0.37, 0.0, {} },
        { 6.0, 1703.0, { 600, 200, 400, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " at " + juce::String (c.scrollX));
        UI::ArrangementGeometry geometry;
        geometry.width = 1400;
        geometry.height = 500;
        geometry.viewportBottom = 490;
        geometry.zoom = c.zoom;
        geometry.scrollX = c.scrollX;
        const auto backdrop = [] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff1e1e1e)); };
        juce::RectangleList<int> drawn;

        // An empty rectangle stands for no lane having drawn its own lines, so the list then stays
        // empty.
        if (! c.laneDrewItself.isEmpty())
            drawn.add (c.laneDrewItself);

        const auto actual = paintInto (geometry.width, geometry.height, [&] (juce::Graphics& g)
                                       { backdrop (g); UI::paintGridLines (g, geometry, drawn); });
        const auto expected = paintInto (geometry.width, geometry.height, [&] (juce::Graphics& g)
        {
            backdrop (g);
            // The step is a beat divided by the line count for its width. At 120 BPM and zoom 2.7
            // a beat is 0.5 s or 135 px, and two lines per beat make the step 0.25 s.
            const auto beat = 60.0 / geometry.bpm, step = beat / UI::gridLinesPerBeat (beat * geometry.pixelsPerSecond());
            const auto line = juce::Colour (UI::ArrangementColours::separator);

            // Ten minutes of lines reach far past the right edge in each case; even at zoom 0.37,
            // with 37 px a second, the view shows about 31 s.
            for (int n = 0; n * step < 600.0; ++n)
            {
                const auto x = geometry.pixelsPerSecond() * n * step + geometry.columnWidth() - geometry.scrollX;

                // The 2 px margin keeps a bar line whose centre is just outside the lanes but
                // whose thickness reaches into them.
                if (x < geometry.columnWidth() - 2 || x > geometry.width + 2)
                    continue;

                // Undoes the clip change after each line, including those that leave through
                // continue, so that exclusions do not carry over to the next line.
                juce::Graphics::ScopedSaveState saved (g);

                // Bar lines are tested first because each of them is also a beat. Steps of 0.5 s,
                // or halves and quarters of it, are exact in binary, so the remainder is exactly 0
                // on a bar; another tempo could leave one just below the divisor.
                if (std::fmod (n * step, 4.0 * beat) < 1.0e-9)
                {
                    g.setColour (line.withAlpha (0.65f));
                    juce::Path bar;
                    // A bar line starts 16 px below the toolbar, inside the strip, while finer
                    // lines start at the top of the lanes.
                    bar.addLineSegment ({ (float) x, (float) geometry.toolbarHeight + 16.0f, (float) x,
                                          (float) geometry.lanesBottom() }, 1.3f);
                    // The list holds at most one rectangle, so its bounds are that rectangle, and
                    // empty bounds exclude nothing.
                    g.excludeClipRegion (drawn.getBounds());
                    g.fillPath (bar);
                    continue;
                }

                const bool onBeat = std::fmod (n * step, beat) < 1.0e-9;
                g.setColour (juce::Colour (UI::ArrangementColours::dimText).withAlpha (0.35f));

                // A beat also gets a 5 px tick just above the lanes. It is drawn before the clip
                // changes and in its own colour.
                if (onBeat)
                    g.fillRect ((int) x, geometry.lanesTop() - 5, 1, 5);

                g.excludeClipRegion (drawn.getBounds());
                g.setColour (line.withAlpha (onBeat ? 0.24f : 0.11f));
                // The column is placed by cutting x to a whole pixel. At zoom 2.7 and scroll 311
                // the fifth half beat lies at 274.5 and fills column 274.
                g.fillRect ((int) x, geometry.lanesTop(), 1, geometry.lanesBottom() - geometry.lanesTop());
            }
        });

        // A bar's path placed from the song's start may round a level apart from one placed in view.
        int worst = 0;

        for (int y = 0; y < geometry.height; ++y)
            for (int x = 0; x < geometry.width; ++x)
            {
                const auto a = actual.getPixelAt (x, y), e = expected.getPixelAt (x, y);
                // Alpha is left out because the backdrop makes both images opaque.
                const int d = juce::jmax (std::abs (a.getRed() - e.getRed()), std::abs (a.getGreen() - e.getGreen()),
                                          std::abs (a.getBlue() - e.getBlue()));
                worst = juce::jmax (worst, d);
            }

        EXPECT_LE (worst, 1);
        // Guards against two images that agree merely because neither has any lines.
        EXPECT_GT (testsupport::countDifferingPixels (actual, paintInto (geometry.width, geometry.height, backdrop)), 0);
    }
}

// Track indices count from 0. Index 3 has no name in the list, so the caption falls back to its
// number counted from 1.
TEST (ArrangementPainting, FocusCaptionNamesTheTrackOrItsNumber)
{
    const juce::StringArray names { "Drums", "Bass" };
    EXPECT_EQ (UI::makeFocusCaption (1, names), "FOCUSED: Bass (Right-click to exit)");
    EXPECT_EQ (UI::makeFocusCaption (3, names), "FOCUSED: Track 4 (Right-click to exit)");
}

TEST (ArrangementPainting, FrameHasTheHeaderCellAndGivesTheRulerTheRestOfTheStrip)
{
    UI::ArrangementGeometry geometry;
    geometry.width = 1000;
    geometry.height = 300;
    juce::Rectangle<int> rulerArea;
    const auto image = paintInto (geometry.width, geometry.height,
                                  [&] (juce::Graphics& g)
                                  {
                                      UI::paintArrangementFrame (g, geometry, {},
                                                                 [&] (juce::Graphics&, juce::Rectangle<int> r)
                                                                 { rulerArea = r; });
                                  });

    // One sample for each part: the header cell in the strip, the toolbar, the lanes' background,
    // and the separator on the last pixel column of the 248 px track column.
    EXPECT_EQ (image.getPixelAt (200, 40).getARGB(), 0xff212121u);
    EXPECT_EQ (image.getPixelAt (500, 10).getARGB(), 0xff252526u);
    EXPECT_EQ (image.getPixelAt (500, 200).getARGB(), 0xff1e1e1eu);
    EXPECT_EQ (image.getPixelAt (247, 50).getARGB(), 0xff3f3f46u);
    // The ruler gets the strip right of the column: 1000 - 248 = 752 px wide, below the 36 px
    // toolbar.
    EXPECT_EQ (rulerArea, juce::Rectangle<int> (248, 36, 752, 36));

    // Narrower than the column: the header cell takes the whole width, no ruler.
    geometry.width = 200;
    // Cleared first, or the rectangle from the wide frame would still be there if the ruler
    // callback is not called.
    rulerArea = {};
    const auto narrow = paintInto (geometry.width, geometry.height,
                                   [&] (juce::Graphics& g)
                                   {
                                       UI::paintArrangementFrame (g, geometry, {},
                                                                  [&] (juce::Graphics&, juce::Rectangle<int> r)
                                                                  { rulerArea = r; });
                                   });
    EXPECT_EQ (narrow.getPixelAt (150, 40).getARGB(), 0xff212121u);
    EXPECT_TRUE (rulerArea.isEmpty());
}

TEST (ArrangementPainting, OnlyTheSectionsThatExistGetABand)
{
    // Each section has a flag and a top position, and the last number is the band height. Here the
    // MIDI section is absent and the audio band starts at 0, so its line falls on the band's last
    // row, y 17.
    const auto image = paintInto (800, 200,
                                  [] (juce::Graphics& g)
                                  { UI::paintLaneSectionBands (g, 800, 200, false, 0, true, 0, 18); });
    EXPECT_EQ (image.getPixelAt (400, 5).getARGB(), 0xff1a1a1au);
    // The line is blended into the band at 0x47 / 255, about 28 %, which moves red from 26 to
    // about 28.
    EXPECT_EQ (image.getPixelAt (400, 17).getRed(), juce::Colour (0xff1a1a1a).interpolatedWith (
                                                        juce::Colour (0xff2196f3), 0x47 / 255.0f).getRed());
    EXPECT_EQ (image.getPixelAt (400, 17).getBlue() > image.getPixelAt (400, 17).getGreen(), true);
    EXPECT_EQ (image.getPixelAt (400, 100).getARGB(), 0xff1e1e1eu);

    const auto both = paintInto (800, 200,
                                 [] (juce::Graphics& g)
                                 { UI::paintLaneSectionBands (g, 800, 200, true, 0, true, 110, 18); });
    // The MIDI band's line is teal, the audio band's blue.
    EXPECT_GT (both.getPixelAt (400, 17).getGreen(), both.getPixelAt (400, 17).getBlue());
    // The audio band starts at 110, so its line lies at 110 + 17 = 127.
    EXPECT_GT (both.getPixelAt (400, 127).getBlue(), both.getPixelAt (400, 127).getGreen());
}

class ArrangementOverlayViewTest : public lanetest::LaneFixture
{
protected:
    ArrangementOverlayViewTest()
    {
        view = std::make_unique<UI::ArrangementView> (engine);
        view->setSize (1400, 700);
        view->setProjectState (&project);
        // Setting the project can post work for later, which is run here so that a test begins
        // with a settled view.
        testsupport::runMessagesPostedSoFar();
    }

    // The view was given the fixture's engine and project, so it is destroyed while both still
    // exist.
    ~ArrangementOverlayViewTest() override { view.reset(); }

    std::unique_ptr<UI::ArrangementView> view;
};

struct RepaintCounter : juce::Component
{
    int paints = 0;
    juce::RectangleList<int> painted;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        // The clip bounds tell which part was asked for, so the collected list shows how far the
        // repaints reached.
        painted.add (g.getClipBounds());
    }
};

TEST_F (ArrangementOverlayViewTest, OverlaysCoverTheNamedLanesAndShowInTheRuler)
{
    const auto names = view->getTrackNames();
    ASSERT_GE (names.size(), 2);

    view->setRepairedBars (0, 4, {}, {});
    EXPECT_EQ (view->repairedLabel(), "REPAIRED BARS 1-4");
    // The regenerating overlay replaces the repaired one set just before, which is why that label
    // must now be empty.
    view->setRegeneratingBars (1, 3, juce::StringArray (names[1]), true);
    EXPECT_EQ (view->repairedLabel(), juce::String());
    EXPECT_EQ (view->regeneratingLabel(), "REGENERATING BARS 2-3 [" + names[1] + "]...");

    const auto rects = view->getBarOverlayRects (1, 3, juce::StringArray (names[1]));
    ASSERT_EQ (rects.size(), 1u);
    const auto* lane = view->getLaneComponent (1);
    ASSERT_NE (lane, nullptr);
    // The lane lies on the canvas below toolbar and strip.
    EXPECT_EQ ((int) rects[0].getY(), lane->getY() + view->getGeometry().lanesTop());
    EXPECT_EQ ((int) rects[0].getHeight(), lane->getHeight());
    EXPECT_TRUE (view->getBarOverlayRects (1, 3, juce::StringArray ("no such track")).empty());

    view->setSongSections ({ { "Intro", 1, 2, "intro" }, { "Drop", 3, 6, "chorus" } });
    testsupport::writeSnapshot (*view, "arrangement_regenerating_overlay");

    // The change also works the other way round: repaired bars end the regenerating overlay. Bars
    // 4 to 6 read as 5-6 in the ruler.
    view->setRepairedBars (4, 6, {}, {});
    EXPECT_EQ (view->getOverlayState().rulerRepairedText(), "REPAIRED 5-6");
    EXPECT_FALSE (view->getOverlayState().regenerating);
    testsupport::writeSnapshot (*view, "arrangement_repaired_overlay");
}

TEST_F (ArrangementOverlayViewTest, ClearingAnEmptyRepairedOverlayDoesNotRepaintOnItsOwnDisplay)
{
    // A child over the whole view is painted whenever any of the view is.
    RepaintCounter probe;
    probe.setInterceptsMouseClicks (false, false);
    probe.setBounds (view->getLocalBounds());
    view->addAndMakeVisible (probe);
    view->addToDesktop (0);
    view->setVisible (true);
    ASSERT_TRUE (testsupport::runUntil ([&] { return probe.paints > 0; }));

    // The X server can send its exposes late: wait until the window has stopped painting.
    for (int settled = probe.paints, tries = 0; tries < 50; ++tries)
    {
        testsupport::pumpMessages (200);
        if (probe.paints == settled)
            break;
        settled = probe.paints;
    }

    const int before = probe.paints;
    // Drops the areas collected while the window opened, so that what follows is measured alone.
    probe.painted.clear();
    view->clearRepairedBars();
    // A corner asked for after what the clear posted: once it is drawn, so is whatever the clear
    // asked to draw, and only the corner was.
    testsupport::runMessagesPostedSoFar();
    const juce::Rectangle<int> corner (0, view->getHeight() - 2, 2, 2);
    view->repaint (corner);
    ASSERT_TRUE (testsupport::runUntil ([&] { return probe.paints > before; }));
    // A repaint requested by the clear would have widened these bounds beyond the 2 x 2 corner.
    EXPECT_TRUE (corner.contains (probe.painted.getBounds())) << probe.painted.getBounds().toString();

    view->setRepairedBars (0, 4, {}, {});
    ASSERT_TRUE (testsupport::runUntil ([&] { return probe.paints > before; }));
    const int shown = probe.paints;
    view->clearRepairedBars();
    EXPECT_EQ (view->repairedLabel(), juce::String());
    EXPECT_TRUE (testsupport::runUntil ([&] { return probe.paints > shown; }));

    view->removeFromDesktop();
    // The probe lives on this test's stack while the fixture's view outlives it, so it is taken
    // out of the view first.
    view->removeChildComponent (&probe);
}
} // namespace
