#include "ui/arrangement/RoundedFillOverColour.h"

#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr juce::uint32 laneColour = 0xff25252b;

// A lane's background with a stripe of another colour through it, which the fill is not told about.
juce::Image lane (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (laneColour));
    g.setColour (juce::Colour (0xff8a3b3b));
    g.fillRect (0, height - 12, width, 12);
    return image;
}

// Draws as a lane may be drawn: under a display scale, at an origin, inside a clip (empty: none).
template <typename Clip>
void placeAsALane (juce::Graphics& g, bool scaled, juce::Point<int> origin, const Clip& clip)
{
    if (scaled)
        g.addTransform (juce::AffineTransform::scale (1.5f));

    g.setOrigin (origin);

    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
}

// A clip's body with its header strip over it, as a collapsed lane draws them.
TEST (LaneRoundedFill, GivesTheSamePixelsAsFillingTheRoundedRectangles)
{
    struct Case
    {
        juce::Rectangle<float> body;
        juce::uint32 base;
        float bodyAlpha, headerAlpha;
        juce::Rectangle<int> clip; // empty: the whole image
        juce::Point<int> origin;
        bool scaled;
    };
    std::vector<Case> cases {
        { { 10.3f, 4.0f, 150.6f, 52.0f }, 0xff3fa6d4, 0.15f, 0.68f, {}, {}, false },
        { { 0.0f, 0.0f, 120.0f, 60.0f }, 0xffffffff, 0.28f, 0.92f, {}, {}, false },            // whole pixels, saturated
        { { 7.75f, 3.5f, 6.2f, 50.0f }, 0xffd46a3f, 0.22f, 0.85f, {}, {}, false },             // narrower than its corners
        { { 20.1f, 5.3f, 90.0f, 14.2f }, 0xff607d8b, 0.12f, 0.4f, {}, {}, false },             // lower than its header
        { { -30.6f, 2.0f, 400.0f, 70.0f }, 0xff3fd47a, 0.19f, 0.68f, {}, {}, false },          // past both sides
        { { 12.4f, 6.6f, 170.2f, 50.0f }, 0xffa63fd4, 0.15f, 0.68f, { 40, 10, 61, 30 }, {}, false }, // clipped inside
        { { 12.4f, 6.6f, 170.2f, 50.0f }, 0xffa63fd4, 0.15f, 0.68f, { 0, 0, 300, 8 }, { 3, -1 }, false },
        { { 9.9f, 1.1f, 100.0f, 75.0f }, 0xff3fa6d4, 0.15f, 0.68f, {}, { -2, 2 }, false },     // over the stripe
        { { 10.3f, 4.0f, 150.6f, 52.0f }, 0xff3fa6d4, 0.15f, 0.68f, {}, {}, true },
    };

    // Edges at every fraction of a pixel, some cut by the clip's sides.
    for (int i = 0; i < 160; ++i)
    {
        // Every fourth one on whole pixels, every fifth exactly as wide as its two corners.
        const auto at = [i] (float v) { return i % 4 == 0 ? std::round (v) : v; };
        const juce::Rectangle<float> body (at (1.0f + (float) (i % 48) * 0.37f), at ((float) (i % 9) * 0.31f),
                                           i % 5 == 0 ? 10.0f : at (8.0f + (float) (i % 48) * 5.13f),
                                           at (12.0f + (float) (i % 7) * 9.7f));
        const auto clip = i % 3 == 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (i % 11, i % 5, 60 + i * 4, 40 + i);
        cases.push_back ({ body, 0xff3fa6d4 + (juce::uint32) i * 0x050301, 0.15f, 0.68f, clip, { i % 4 - 2, 0 }, false });
    }

    const int width = 260, height = 90;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body.toString());
        const auto header = c.body.withHeight (18.0f);

        const auto paint = [&] (bool solid, bool headerLeftOut)
        {
            auto image = lane (width, height);
            juce::Graphics g (image);

            placeAsALane (g, c.scaled, c.origin, c.clip);

            const auto base = juce::Colour (c.base);

            if (solid)
            {
                // The stripe is not the lane's colour, so only the rows above it are given as known.
                juce::RectangleList<int> uniform (juce::Rectangle<int> (-c.origin.x, -c.origin.y, width, height - 12));
                // The body may leave out what the header then covers solid.
                const auto headerSolid = headerLeftOut
                                             ? UI::solidPixelsOf (g, header, 4.0f, juce::Colours::black,
                                                                  UI::solidPixelsOf (g, c.body, 5.0f, juce::Colour (laneColour), uniform))
                                             : juce::RectangleList<int>();
                const auto body = UI::fillRoundedOverColour (g, c.body, 5.0f, base.withAlpha (c.bodyAlpha),
                                                             juce::Colour (laneColour), uniform, headerSolid);
                UI::fillRoundedOverColour (g, header, 4.0f, base.withAlpha (c.headerAlpha), body, uniform);
            }
            else
            {
                g.setColour (base.withAlpha (c.bodyAlpha));
                g.fillRoundedRectangle (c.body, 5.0f);
                g.setColour (base.withAlpha (c.headerAlpha));
                g.fillRoundedRectangle (header, 4.0f);
            }
            return image;
        };

        const auto expected = paint (false, false);
        EXPECT_EQ (testsupport::countDifferingPixels (expected, paint (true, false)), 0);
        EXPECT_EQ (testsupport::countDifferingPixels (expected, paint (true, true)), 0) << "the header left out";
        EXPECT_GT (testsupport::countDifferingPixels (expected, lane (width, height)), 0); // something was drawn
    }
}

TEST (LaneRoundedFill, SaysWhereItsColourNowLies)
{
    auto image = lane (200, 80);
    juce::Graphics g (image);
    const juce::Rectangle<float> body (10.5f, 5.0f, 100.0f, 40.0f);

    juce::RectangleList<int> uniform (juce::Rectangle<int> (0, 0, 200, 68));
    const auto colour = UI::fillRoundedOverColour (g, body, 5.0f, juce::Colour (0x403fa6d4), juce::Colour (laneColour), uniform);

    ASSERT_FALSE (uniform.isEmpty());
    EXPECT_TRUE (colour.isOpaque());
    EXPECT_TRUE (body.contains (uniform.getBounds().toFloat()));

    for (const auto& r : uniform)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y), colour) << x << "," << y;

    // Over a colour that is not opaque nothing is known afterwards.
    UI::fillRoundedOverColour (g, body, 5.0f, juce::Colour (0x403fa6d4), juce::Colour (0x80000000), uniform);
    EXPECT_TRUE (uniform.isEmpty());
}

// A clip's outline as a lane draws it, at every fraction of a pixel, through clips that cut its sides
// and through regions of several rectangles whose rows differ in width.
TEST (LaneRoundedFill, AnOutlineGivesThePixelsOfDrawingTheRoundedRectangle)
{
    struct Case
    {
        juce::Rectangle<float> bounds;
        float thickness;
        juce::uint32 colour;
        juce::RectangleList<int> clip; // empty: the whole image
        juce::Point<int> origin;
        bool scaled;
    };
    juce::RectangleList<int> notched (juce::Rectangle<int> (0, 0, 260, 90));
    notched.subtract (juce::Rectangle<int> (0, 0, 30, 9));      // rows above narrower than the rest
    notched.subtract (juce::Rectangle<int> (200, 70, 60, 20));  // and below
    juce::RectangleList<int> holed (juce::Rectangle<int> (0, 0, 260, 90));
    holed.subtract (juce::Rectangle<int> (40, 20, 90, 30));     // a solid body left out inside

    std::vector<Case> cases {
        { { 10.5f, 4.5f, 150.0f, 52.0f }, 1.0f, 0x8c3fa6d4, {}, {}, false },
        { { 10.5f, 4.5f, 150.0f, 52.0f }, 1.8f, 0xffffffff, {}, {}, false },
        { { 20.8f, 3.5f, 120.0f, 70.0f }, 1.4f, 0xff7fd0f0, notched, {}, false },
        { { 7.5f, 2.5f, 180.0f, 60.0f }, 1.0f, 0x8cd46a3f, holed, { 2, -1 }, false },
        { { 7.5f, 2.5f, 5.0f, 60.0f }, 1.0f, 0x8cd46a3f, {}, {}, false },     // narrower than its corners
        { { 7.5f, 2.5f, 120.0f, 9.0f }, 1.8f, 0x8cd46a3f, {}, {}, false },    // too low for alike rows
        { { -40.5f, 3.5f, 400.0f, 60.0f }, 1.4f, 0xff3fd47a, {}, {}, false }, // past both sides
        { { 10.5f, 4.5f, 150.0f, 52.0f }, 1.0f, 0x8c3fa6d4, {}, {}, true },
    };

    for (int i = 0; i < 120; ++i)
    {
        const juce::Rectangle<float> bounds (0.5f + (float) (i % 37) * 0.41f, 0.5f + (float) (i % 7) * 0.29f,
                                             20.0f + (float) (i % 23) * 9.7f, 14.0f + (float) (i % 11) * 6.9f);
        juce::RectangleList<int> clip;

        if (i % 3 == 1)
            clip.add ({ i % 4, i % 6, 80 + i, 30 + i % 50 });
        else if (i % 3 == 2)
            clip = i % 2 == 0 ? notched : holed;

        cases.push_back ({ bounds, (float[]) { 1.0f, 1.4f, 1.8f }[i % 3], 0x8c3fa6d4 + (juce::uint32) i * 0x030507, clip,
                           { i % 5 - 2, i % 3 - 1 }, false });
    }

    const int width = 260, height = 90;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString() + " thickness " + juce::String (c.thickness));

        const auto paint = [&] (bool byColumns)
        {
            auto image = lane (width, height);
            juce::Graphics g (image);

            placeAsALane (g, c.scaled, c.origin, c.clip);

            if (byColumns)
            {
                UI::drawRoundedOutline (g, c.bounds, 5.0f, c.thickness, juce::Colour (c.colour));
            }
            else
            {
                g.setColour (juce::Colour (c.colour));
                g.drawRoundedRectangle (c.bounds, 5.0f, c.thickness);
            }
            return image;
        };

        const auto expected = paint (false);
        EXPECT_EQ (testsupport::countDifferingPixels (expected, paint (true)), 0);
        EXPECT_GT (testsupport::countDifferingPixels (expected, lane (width, height)), 0); // something was drawn
    }
}
} // namespace
