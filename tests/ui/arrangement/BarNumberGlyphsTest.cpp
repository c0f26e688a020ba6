/*
 * Checks that numbers drawn through a kept glyph store come out pixel for pixel like plain text
 * drawing. The first test paints the same numbers into two images, one by each route, and counts
 * the pixels that differ. The second paints a whole ruler with and without the store over several
 * zooms and scroll positions. In both, a single store lives through all the paints, so a layout
 * left over from an earlier font, box or position would show up as a difference.
 */
#include "ui/arrangement/BarNumberGlyphs.h"

#include "ui/arrangement/ArrangementPainting.h"
#include "support/ImageCompare.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
juce::Image blank (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colour (0xff2a2a30));
    return image;
}

// Numbers as a ruler places them: at every fraction of a pixel, one and several digits, in boxes cut
// by the clip, with the font or the box width changing between runs.
TEST (BarNumberGlyphs, GiveThePixelsOfDrawingTheTextInItsBox)
{
    struct Run
    {
        const char* name;
        juce::Font font;
        float width, height;
        juce::RectangleList<int> clip; // empty: the whole image
        // Moves the numbers and, as it is set before the clip, the clip rectangles too.
        juce::Point<int> origin;
    };
    juce::RectangleList<int> strips;
    strips.add ({ 0, 0, 150, 40 });
    strips.add ({ 300, 0, 33, 40 });

    const std::vector<Run> runs {
        { "ruler font", juce::Font (11.0f, juce::Font::bold), 36.0f, 20.0f, {}, {} },
        { "another size", juce::Font (9.5f, juce::Font::bold), 36.0f, 20.0f, {}, {} },
        { "a narrower box", juce::Font (11.0f, juce::Font::bold), 9.0f, 20.0f, {}, {} }, // long numbers are cut
        { "through strips", juce::Font (11.0f, juce::Font::bold), 36.0f, 20.0f, strips, { -7, 3 } },
        { "ruler font again", juce::Font (11.0f, juce::Font::bold), 36.0f, 17.5f, {}, {} },
    };

    UI::BarNumberGlyphs numbers; // kept across the runs, as the view keeps it

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);

        const auto paint = [&] (bool laidOutOnce)
        {
            auto image = blank (640, 40);
            juce::Graphics g (image);
            // The origin comes before the clip, so the strips shift with it: with an origin of -7,
            // the strip from 0 to 150 covers image columns -7 to 143.
            g.setOrigin (run.origin);

            if (! run.clip.isEmpty())
                g.reduceClipRegion (run.clip);

            g.setColour (juce::Colour (0xffe8e8f0));
            g.setFont (run.font);

            // Twice over, so the second pass places numbers laid out by the first.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < 90; ++i)
                {
                    // Every third number has one or two digits (1, 4, up to 88); the others have
                    // four, from 1037 to 4293.
                    const int number = i % 3 == 0 ? 1 + i : 1000 + i * 37;
                    // Steps of 7.13 pixels start the boxes at changing fractions (-20, -12.87,
                    // -5.74), and the second pass adds 0.29, so reused layouts land at new ones.
                    // The first boxes begin left of the image.
                    const juce::Rectangle<float> box (-20.0f + (float) i * 7.13f + (float) pass * 0.29f,
                                                      (float) (i % 4) * 0.37f, run.width, run.height);

                    if (laidOutOnce)
                        numbers.draw (g, number, box, juce::Justification::centredLeft);
                    else
                        g.drawText (juce::String (number), box, juce::Justification::centredLeft, false);
                }

            return image;
        };

        const auto expected = paint (false);
        EXPECT_EQ (testsupport::countDifferingPixels (expected, paint (true)), 0);
        // Two blank images would also match, so the reference must differ from the bare
        // background.
        EXPECT_GT (testsupport::countDifferingPixels (expected, blank (640, 40)), 0); // something was drawn
    }
}

TEST (BarNumberGlyphs, TheRulerLooksTheSameWithThem)
{
    UI::RulerContent content;
    content.songBars = 64;
    UI::ArrangementOverlayState state;
    UI::BarNumberGlyphs numbers;

    for (const float zoom : { 0.37f, 1.0f, 1.7f, 4.0f })
        for (const double scrollX : { 0.0, 133.0, 2711.0 })
        {
            SCOPED_TRACE (juce::String (zoom) + " scrolled " + juce::String (scrollX));
            UI::ArrangementGeometry geometry;
            geometry.width = 1400;
            geometry.height = 600;
            geometry.zoom = zoom;
            geometry.scrollX = scrollX;
            const juce::Rectangle<int> area (geometry.columnWidth(), geometry.toolbarHeight,
                                             geometry.width - geometry.columnWidth(), geometry.stripHeight);

            const auto paint = [&] (UI::BarNumberGlyphs* glyphs)
            {
                juce::Image image (juce::Image::RGB, geometry.width, geometry.lanesTop(), true);
                juce::Graphics g (image);
                UI::paintRuler (g, area, geometry, state, content, glyphs);
                return image;
            };

            // The store carries over from one zoom and scroll position to the next, while the
            // comparison image passes null and so paints without one.
            const auto ruler = paint (&numbers);
            EXPECT_EQ (testsupport::countDifferingPixels (paint (nullptr), ruler), 0);

            if (zoom == 1.0f && scrollX == 133.0)
            {
                auto file = testsupport::testOutputFolder().getChildFile ("bar_number_ruler.png");
                // A FileOutputStream opened on an existing file appends to it, so an image from an
                // earlier run has to go first.
                file.deleteFile();
                juce::FileOutputStream out (file);
                juce::PNGImageFormat().writeImageToStream (ruler, out);
            }
        }
}
} // namespace
