/*
 * Checks that a batched fill of note bars gives exactly the pixels of filling each bar in turn.
 * Generated sets of bars are painted twice, once by plain rectangle calls and once through the
 * batch, under views that vary the origin, clip and transform. Both routes share the same
 * background, colour and drawing state, so a difference can only come from the fill. The batch is
 * used as begin, then an add for each bar, then finish, and the same object goes through that
 * cycle twice.
 */
#include "ui/arrangement/NoteBarFill.h"

#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Bars narrower than roundedFrom are plain rectangles; from that width on they get rounded
// corners. The reference drawing applies the same limit.
constexpr float corner = 1.0f, roundedFrom = 6.0f;

struct Bars
{
    const char* name;
    std::vector<juce::Rectangle<float>> bars;
};

// Bars as a clip's notes come: by start, chords, legato runs, overlaps and rows sharing pixels.
std::vector<Bars> barSets()
{
    std::vector<Bars> sets;

    // A fixed seed gives the same bars on each run, so a failure can be repeated.
    juce::Random random (100);
    Bars dense { "dense overlapping mix", {} };
    double start = 3.0;
    for (int i = 0; i < 600; ++i)
    {
        start += random.nextDouble() * 3.0;
        // About half the bars fall below the rounding limit of 6, with widths from 0.4 to 5.9, and
        // the rest lie at or above it.
        const float width = random.nextBool() ? 0.4f + random.nextFloat() * 5.5f : 6.0f + random.nextFloat() * 60.0f;
        // Rows are 2.7 pixels apart and bars 2.7 high, so neighbouring rows meet inside a pixel
        // and both add to it.
        const float y = 24.0f + (float) random.nextInt (14) * 2.7f;
        dense.bars.push_back ({ (float) start, y, width, 2.7f });
    }
    sets.push_back (dense);

    // Bars are as wide as the step between them, so each ends where the next begins, often inside
    // a pixel: the first runs from 5.25 to 17.75.
    Bars chords { "chords and legato runs", {} };
    for (int bar = 0; bar < 40; ++bar)
        for (int pitch : { 0, 3, 4, 7, 12 })
            chords.bars.push_back ({ 5.25f + (float) bar * 12.5f, 60.0f - (float) pitch * 3.3f, 12.5f, 3.3f });
    sets.push_back (chords);

    Bars unsorted { "out of order, wide and narrow", {} };
    for (int i = 0; i < 300; ++i)
        unsorted.bars.push_back ({ random.nextFloat() * 480.0f, 20.0f + random.nextFloat() * 40.0f,
                                   i % 3 == 0 ? 2.5f : 2.5f + random.nextFloat() * 30.0f, 2.0f + random.nextFloat() * 3.5f });
    sets.push_back (unsorted);

    // Heights alternate between the top and at least 553 pixels down, leaving a large empty span
    // between consecutive bars.
    Bars tall { "bars far apart in height", {} };
    for (int i = 0; i < 50; ++i)
        tall.bars.push_back ({ (float) i * 9.0f, i % 2 == 0 ? 2.0f : 700.0f - (float) i * 3.0f, 14.0f, 5.5f });
    sets.push_back (tall);

    return sets;
}

struct View
{
    const char* name;
    juce::Point<int> origin;
    juce::RectangleList<int> clip; // empty: the whole image
    juce::AffineTransform transform;
};

juce::Image paint (const Bars& set, const View& view, bool batched)
{
    juce::Image image (juce::Image::RGB, 520, 720, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff25252b));
    g.setColour (juce::Colour (0xff3fa6d4).withAlpha (0.15f));
    g.fillRoundedRectangle ({ 1.5f, 0.5f, 510.0f, 715.0f }, 5.0f);

    // The clip is set before the origin and transform, so the strips stay in image coordinates
    // whatever the view does.
    if (! view.clip.isEmpty())
        g.reduceClipRegion (view.clip);

    g.setOrigin (view.origin);
    g.addTransform (view.transform);
    // The colour is slightly transparent, so overlapping bars blend, and a pixel covered once too
    // often or too seldom changes.
    g.setColour (juce::Colour (0xff3fa6d4).brighter (0.45f).withAlpha (0.92f));

    if (batched)
    {
        UI::NoteBarFill fill (corner, roundedFrom);
        // Twice over, as a fill kept between paints is used.
        for (int pass = 0; pass < 2; ++pass)
        {
            fill.begin (g);
            for (auto bar : set.bars)
                fill.add (bar);
            fill.finish();
        }
    }
    else
    {
        // The reference also paints twice, because a second translucent layer changes the pixels.
        for (int pass = 0; pass < 2; ++pass)
            for (auto bar : set.bars)
            {
                if (bar.getWidth() < roundedFrom)
                    g.fillRect (bar);
                else
                    g.fillRoundedRectangle (bar, corner);
            }
    }

    return image;
}

TEST (NoteBarFill, GivesThePixelsOfFillingEachBarInTurn)
{
    juce::RectangleList<int> strips;
    strips.add ({ 0, 0, 200, 720 });
    strips.add ({ 260, 30, 37, 500 });

    // Fractional shifts and scales move bar edges off the pixel grid; the last view also scales
    // width and height differently.
    const std::vector<View> views {
        { "whole image", {}, {}, {} },
        { "scrolled", { -37, 11 }, {}, {} },
        { "narrow repaint strips", { 5, -3 }, strips, {} },
        { "origin between pixels", {}, {}, juce::AffineTransform::translation (0.37f, 0.61f) },
        { "scaled display", {}, {}, juce::AffineTransform::scale (1.5f) },
        { "zoomed out display", { 3, 0 }, {}, juce::AffineTransform::scale (0.75f, 1.25f) },
    };

    for (const auto& set : barSets())
        for (const auto& view : views)
        {
            SCOPED_TRACE (juce::String (set.name) + ", " + view.name);
            const auto expected = paint (set, view, false);
            EXPECT_EQ (testsupport::countDifferingPixels (expected, paint (set, view, true)), 0);
        }
}
} // namespace
