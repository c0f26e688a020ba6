#include "ui/arrangement/ColumnPathFill.h"

#include "support/ImageCompare.h"

#include <gtest/gtest.h>

namespace
{
// A background with every kind of pixel under the bars: dark, light and in between.
juce::Image backdrop (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101820), 0.0f, 0.0f, juce::Colour (0xffe0f0ff),
                                             (float) width, 0.0f, false));
    g.fillRect (0, height / 2, width, height / 2);
    return image;
}

TEST (ColumnPathFill, GivesTheSamePixelsAsFillingThePath)
{
    struct Case
    {
        float firstX, spacing, thickness;
        juce::uint32 colour;
        juce::Rectangle<int> clip; // empty: the whole image
        juce::Point<int> origin;
    };
    const Case cases[] = {
        { 10.3f, 31.7f, 1.3f, 0xa63f3f46, {}, {} },
        { 0.0f, 12.25f, 1.3f, 0xa6ffffff, {}, {} },        // saturated components
        { 5.9f, 8.03f, 2.6f, 0x40ff8000, {}, { 3, 0 } },
        { -3.4f, 17.1f, 0.7f, 0xff808080, {}, {} },        // opaque, narrower than a pixel
        { 2.5f, 23.5f, 1.3f, 0xa63f3f46, { 40, 10, 101, 60 }, {} }, // clip edges cut through bars
        { 11.11f, 45.45f, 3.3f, 0x1e00d4aa, { 7, 0, 150, 90 }, { -2, 1 } },
    };
    const int width = 300, height = 90, top = 12, bottom = 80;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.firstX);
        juce::Path bars;

        for (float x = c.firstX; x < (float) width + 4.0f; x += c.spacing)
            bars.addLineSegment ({ x, (float) top, x, (float) bottom }, c.thickness);

        const auto paint = [&] (bool byColumns)
        {
            auto image = backdrop (width, height);
            juce::Graphics g (image);
            g.setOrigin (c.origin);

            if (! c.clip.isEmpty())
                g.reduceClipRegion (c.clip);

            if (byColumns)
            {
                EXPECT_TRUE (UI::fillColumnPath (g, bars, juce::Colour (c.colour), top, bottom));
            }
            else
            {
                g.setColour (juce::Colour (c.colour));
                g.fillPath (bars);
            }
            return image;
        };

        const auto expected = paint (false);
        const auto actual = paint (true);
        EXPECT_EQ (testsupport::countDifferingPixels (expected, actual), 0);
        EXPECT_GT (testsupport::countDifferingPixels (expected, backdrop (width, height)), 0); // something was drawn
    }
}

TEST (ColumnPathFill, AWholeFillGivesEachBarItsWholePixelsThroughAnyClipAndShift)
{
    // Bars drawn by columns at a whole-pixel shift, through clips that cut them: inside the clip,
    // the pixels of the path filled whole at that shift; outside it, nothing.
    const int width = 300, height = 90, top = 12, bottom = 80;
    juce::Path bars;

    for (float x = 2.5f; x < (float) width + 4.0f; x += 23.37f)
        bars.addLineSegment ({ x, (float) top, x, (float) bottom }, 1.3f);

    struct Case
    {
        int shiftX;
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        { 0, { 0, 0, width, height } },
        { 17, { 40, 10, 101, 60 } },  // both sides cut through bars
        { 3, { 28, 0, 2, height } }, // two columns, inside one bar
        { 148, { 150, 0, 150, 90 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clip.toString() + " shifted " + juce::String (c.shiftX));
        auto whole = backdrop (width, height);
        {
            juce::Graphics g (whole);
            g.setColour (juce::Colour (0xa63f3f46));
            g.fillPath (bars, juce::AffineTransform::translation ((float) c.shiftX, 0.0f));
        }

        auto expected = backdrop (width, height);
        {
            juce::Graphics g (expected);
            g.reduceClipRegion (c.clip);
            g.drawImageAt (whole, 0, 0);
        }

        auto actual = backdrop (width, height);
        {
            juce::Graphics g (actual);
            g.reduceClipRegion (c.clip);
            EXPECT_TRUE (UI::fillColumnPathWhole (g, bars, juce::Colour (0xa63f3f46), top, bottom, c.shiftX));
        }

        EXPECT_EQ (testsupport::countDifferingPixels (expected, actual), 0);
        EXPECT_GT (testsupport::countDifferingPixels (actual, backdrop (width, height)), 0);
    }
}

TEST (ColumnPathFill, FindsTheColourOfAPremultipliedPixelOrSaysThereIsNone)
{
    // Every pixel a colour premultiplies to is found again, exactly.
    for (int alpha = 1; alpha < 255; alpha += 7)
        for (int value = 0; value < 256; value += 5)
        {
            const auto pixel = juce::Colour ((juce::uint8) value, (juce::uint8) (255 - value), (juce::uint8) (value / 2),
                                             (juce::uint8) alpha)
                                   .getPixelARGB();
            juce::Colour found;
            ASSERT_TRUE (UI::colourForPremultiplied (pixel, found)) << alpha << " " << value;
            EXPECT_EQ (found.getPixelARGB().getNativeARGB(), pixel.getNativeARGB());
        }

    // A component as large as its alpha above 127 is out of reach: 255 premultiplies to alpha - 1.
    juce::Colour found;
    EXPECT_FALSE (UI::colourForPremultiplied (juce::PixelARGB (200, 200, 10, 10), found));
    EXPECT_FALSE (UI::colourForPremultiplied (juce::PixelARGB (0, 5, 0, 0), found));
    EXPECT_TRUE (UI::colourForPremultiplied (juce::PixelARGB (0, 0, 0, 0), found));
}
} // namespace
