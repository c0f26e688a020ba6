#include "ui/arrangement/ColumnPathFill.h"

#include <algorithm>
#include <array>

namespace UI
{
namespace
{
// Takes the pixel runs of one edge-table row as the software renderer's solid fill would blend
// them: a partial pixel scales the colour by its level, a partial run by multiplyAlpha.
struct RowRuns
{
    explicit RowRuns (juce::PixelARGB fill) : source (fill) {}

    void setEdgeTableYPos (int) noexcept {}
    void handleEdgeTablePixel (int x, int level) noexcept { add (x, 1, scaled (level)); }
    void handleEdgeTablePixelFull (int x) noexcept { add (x, 1, source); }
    void handleEdgeTableLineFull (int x, int width) noexcept { add (x, width, source); }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        auto p = source;
        p.multiplyAlpha (level);
        add (x, width, p);
    }

    juce::PixelARGB scaled (int level) const noexcept
    {
        // What PixelARGB::blend (src, level) blends: each component times the level, over 256.
        const auto times = [level] (juce::uint8 c) { return (juce::uint8) ((level * c) >> 8); };
        return { times (source.getAlpha()), times (source.getRed()), times (source.getGreen()), times (source.getBlue()) };
    }

    void add (int x, int width, juce::PixelARGB pixel) noexcept
    {
        juce::Colour c;

        if (pixel.getAlpha() == 0)
            return; // blends to nothing

        if (! colourForPremultiplied (pixel, c))
        {
            possible = false;
            return;
        }

        if (target != nullptr)
        {
            target->setColour (c);
            target->fillRect (x + shiftX, top, width, bottom - top);
        }
    }

    juce::PixelARGB source;
    juce::Graphics* target = nullptr; // null while only checking
    int top = 0, bottom = 0, shiftX = 0;
    bool possible = true;
};
} // namespace

bool colourForPremultiplied (juce::PixelARGB pixel, juce::Colour& result) noexcept
{
    const int alpha = pixel.getAlpha();

    if (alpha == 255 || alpha == 0)
    {
        result = juce::Colour (pixel.getRed(), pixel.getGreen(), pixel.getBlue(), (juce::uint8) alpha);
        return alpha == 255 || (pixel.getRed() == 0 && pixel.getGreen() == 0 && pixel.getBlue() == 0);
    }

    // premultiply() gives (c * alpha + 0x7f) >> 8: the smallest c that reaches the target, if any.
    const auto component = [alpha] (int target, juce::uint8& out)
    {
        const int c = target == 0 ? 0 : juce::jlimit (0, 255, (target * 256 - 0x7f + alpha - 1) / alpha);
        out = (juce::uint8) c;
        return ((c * alpha + 0x7f) >> 8) == target;
    };

    juce::uint8 r = 0, g = 0, b = 0;

    if (! (component (pixel.getRed(), r) && component (pixel.getGreen(), g) && component (pixel.getBlue(), b)))
        return false;

    result = juce::Colour (r, g, b, (juce::uint8) alpha);
    return result.getPixelARGB().getNativeARGB() == pixel.getNativeARGB();
}

namespace
{
// Fills the columns of one row of the table, or returns false having drawn nothing.
bool fillColumns (juce::Graphics& g, const juce::EdgeTable& table, juce::Colour colour, int top, int bottom, int shiftX)
{
    RowRuns runs (colour.getPixelARGB());
    table.iterate (runs);

    if (! runs.possible)
        return false;

    runs.target = &g;
    runs.shiftX = shiftX;
    runs.top = top;
    runs.bottom = bottom;
    table.iterate (runs);
    return true;
}
} // namespace

bool fillColumnPath (juce::Graphics& g, const juce::Path& bars, juce::Colour colour, int top, int bottom)
{
    // Columns are a unit wide; on a scaled display the path's own fill is the one to match.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        return false;

    const auto clip = g.getClipBounds();
    const int row = juce::jmax (top, clip.getY());

    if (bars.isEmpty() || row >= juce::jmin (bottom, clip.getBottom()) || clip.isEmpty())
        return true;

    // The edge table over the clip's columns, as fillPath builds it: edges past the clip are held at
    // its sides in the same way.
    return fillColumns (g, juce::EdgeTable ({ clip.getX(), row, clip.getWidth(), 1 }, bars, {}), colour, top, bottom, 0);
}

bool fillColumnPathWhole (juce::Graphics& g, const juce::Path& bars, juce::Colour colour, int top, int bottom,
                          int shiftX)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        return false;

    const auto clip = g.getClipBounds();
    const int row = juce::jmax (top, clip.getY());

    if (bars.isEmpty() || row >= juce::jmin (bottom, clip.getBottom()) || clip.isEmpty())
        return true;

    // The table reaches past the path on both sides, so no edge is held anywhere.
    const auto extent = bars.getBounds().getSmallestIntegerContainer().expanded (2, 0);
    return fillColumns (g, juce::EdgeTable ({ extent.getX(), row, extent.getWidth(), 1 }, bars, {}), colour, top,
                        bottom, shiftX);
}

namespace
{
// Whether the clip within these rows keeps the clip's own sides. An edge table holds an edge past its
// right side one level short in its last column, so a band that narrowed the sides would change it.
bool bandKeepsSides (juce::Graphics& g, juce::Rectangle<int> clip, juce::Rectangle<int> band, bool& empty)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (band);
    const auto within = g.getClipBounds();
    empty = within.isEmpty();
    return empty || (within.getX() == clip.getX() && within.getRight() == clip.getRight());
}

// One row's runs of an edge table, to tell whether two rows are alike. The rows of a shape's sides
// hold a few runs; one with more is taken as not alike.
struct RunList
{
    void setEdgeTableYPos (int) noexcept {}
    void handleEdgeTablePixel (int x, int level) noexcept { add (x, 1, level); }
    void handleEdgeTablePixelFull (int x) noexcept { add (x, 1, 256); }
    void handleEdgeTableLine (int x, int width, int level) noexcept { add (x, width, level); }
    void handleEdgeTableLineFull (int x, int width) noexcept { add (x, width, 256); }

    void add (int x, int width, int level) noexcept
    {
        if (count < (int) runs.size())
            runs[(size_t) count] = { x, width, level };

        ++count;
    }

    bool operator== (const RunList& other) const noexcept
    {
        if (count != other.count || count > (int) runs.size())
            return false;

        return std::equal (runs.begin(), runs.begin() + count, other.runs.begin(),
                           [] (const Run& a, const Run& b) { return a.x == b.x && a.width == b.width && a.level == b.level; });
    }

    struct Run
    {
        int x = 0, width = 0, level = 0;
    };
    std::array<Run, 16> runs;
    int count = 0;
};

RunList runsOfRow (const juce::Path& path, juce::Rectangle<int> clip, int row)
{
    RunList list;
    juce::EdgeTable ({ clip.getX(), row, clip.getWidth(), 1 }, path, {}).iterate (list);
    return list;
}

void fillPathInBand (juce::Graphics& g, const juce::Path& path, juce::Rectangle<int> band)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (band);
    g.fillPath (path);
}
} // namespace

void fillPathWithAlikeRows (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int alikeTop, int alikeBottom)
{
    const auto clip = g.getClipBounds();
    const int top = juce::jmax (alikeTop, clip.getY()), bottom = juce::jmin (alikeBottom, clip.getBottom());
    const juce::Rectangle<int> above (clip.getX(), clip.getY(), clip.getWidth(), juce::jmax (0, top - clip.getY()));
    const juce::Rectangle<int> below (clip.getX(), bottom, clip.getWidth(), juce::jmax (0, clip.getBottom() - bottom));
    bool aboveEmpty = true, belowEmpty = true;

    // A few alike rows save less than the bands cost. The first and last rows alike tell that no
    // corner reaches in between: a corner's curve, and the joins of an outline's, reach a little
    // past its square.
    const bool split = bottom - top >= 4 && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f
                       && bandKeepsSides (g, clip, above, aboveEmpty) && bandKeepsSides (g, clip, below, belowEmpty)
                       && runsOfRow (path, clip, top) == runsOfRow (path, clip, bottom - 1);

    if (! split || ! fillColumnPath (g, path, colour, top, bottom))
    {
        g.setColour (colour);
        g.fillPath (path);
        return;
    }

    g.setColour (colour);

    if (! aboveEmpty)
        fillPathInBand (g, path, above);

    if (! belowEmpty)
        fillPathInBand (g, path, below);
}
} // namespace UI
