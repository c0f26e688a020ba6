#include "ui/arrangement/RoundedFillOverColour.h"

#include "ui/arrangement/ColumnPathFill.h"

#include <cmath>

namespace UI
{
namespace
{
// The whole pixels a rounded rectangle covers, as Path::addRoundedRectangle shapes it: its corner
// curves stay inside their corner squares, so the rest is bounded by straight edges.
juce::RectangleList<int> wholePixelsOf (juce::Rectangle<float> r, float cornerSize)
{
    const float corner = juce::jmin (cornerSize, r.getWidth() * 0.5f, r.getHeight() * 0.5f);
    const auto ceil = [] (float v) { return (int) std::ceil (v); };
    const auto floor = [] (float v) { return (int) std::floor (v); };

    const int left = ceil (r.getX()), right = floor (r.getRight());
    const int top = ceil (r.getY()), bottom = floor (r.getBottom());
    // A pixel more is left to the path beside the corners, where a curve's flattened end can fall a
    // hair inside the straight edge it meets.
    const int innerLeft = ceil (r.getX() + corner) + 1, innerRight = floor (r.getRight() - corner) - 1;
    const int innerTop = ceil (r.getY() + corner) + 1, innerBottom = floor (r.getBottom() - corner) - 1;

    juce::RectangleList<int> list;
    list.addWithoutMerging (juce::Rectangle<int>::leftTopRightBottom (left, innerTop, right, innerBottom));
    list.add (juce::Rectangle<int>::leftTopRightBottom (innerLeft, top, innerRight, bottom));
    return list;
}

// A shape around a rounded rectangle, filled as fillPath would; the rows between its corners, with a
// few more each side for a curve's flattened end and an outline's joins, meet only its upright sides.
void fillAroundRounded (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r, float cornerSize,
                        juce::Colour colour)
{
    constexpr int margin = 3;
    const float corner = juce::jmin (cornerSize, r.getWidth() * 0.5f, r.getHeight() * 0.5f);
    fillPathWithAlikeRows (g, shape, colour, (int) std::ceil (r.getY() + corner) + margin,
                           (int) std::floor (r.getBottom() - corner) - margin);
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, juce::Colour colour)
{
    // The path fillRoundedRectangle fills.
    juce::Path path;
    path.addRoundedRectangle (r, cornerSize);
    fillAroundRounded (g, path, r, cornerSize, colour);
}
} // namespace

juce::RectangleList<int> solidPixelsOf (const juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize,
                                        juce::Colour under, const juce::RectangleList<int>& uniform)
{
    // Beyond a few million pixels a float coordinate no longer places an edge to the pixel.
    const bool exact = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && under.isOpaque()
                       && ! uniform.isEmpty() && bounds.getWidth() < 1.0e6f && std::abs (bounds.getX()) < 1.0e6f;

    if (! exact)
        return {};

    auto solid = wholePixelsOf (bounds, cornerSize);
    solid.clipTo (uniform);
    // An edge past the clip's right side is held there, and the renderer leaves that last column
    // a level short of whole.
    solid.clipTo (g.getClipBounds().withTrimmedRight (1));
    return solid;
}

juce::Colour fillRoundedOverColour (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize,
                                    juce::Colour colour, juce::Colour under, juce::RectangleList<int>& uniform,
                                    const juce::RectangleList<int>& coveredNext)
{
    auto solid = solidPixelsOf (g, bounds, cornerSize, under, uniform);

    if (solid.isEmpty())
    {
        fillRounded (g, bounds, cornerSize, colour);
        uniform.clear();
        return colour;
    }

    // What the renderer's solid fill blends into a wholly covered pixel.
    auto pixel = under.getPixelARGB();
    pixel.blend (colour.getPixelARGB());
    const auto result = juce::Colour (pixel.getRed(), pixel.getGreen(), pixel.getBlue());

    {
        juce::Graphics::ScopedSaveState saved (g);

        for (const auto& r : solid)
            g.excludeClipRegion (r);

        fillRounded (g, bounds, cornerSize, colour);
    }

    g.setColour (result);
    auto toFill = solid;

    if (! coveredNext.isEmpty())
        toFill.subtract (coveredNext);

    for (const auto& r : toFill)
        g.fillRect (r);

    uniform.swapWith (solid);
    return result;
}

void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness, juce::Colour colour)
{
    // The stroke drawRoundedRectangle fills.
    juce::Path path;
    path.addRoundedRectangle (r, cornerSize);
    juce::Path stroke;
    juce::PathStrokeType (thickness).createStrokedPath (stroke, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillAroundRounded (g, stroke, r, cornerSize, colour);
}
} // namespace UI
