/*
 * Paints the arrangement view around its clips: frame, ruler, grid lines, range overlays and the
 * canvas bands. The functions keep nothing between calls, so what they draw follows from the
 * geometry, overlay state and content passed in. Time becomes x as seconds times pixels per
 * second, plus the left edge, minus the scroll. forEachGridLine picks the lines for both the grid
 * and the ruler ticks, and the label and ruler boxes are computed apart from their drawing so that
 * regeneratingPaintBounds can cover the same pixels. Order matters: paintArrangementFrame and
 * paintRuler fill their backgrounds, so grid lines and overlays have to come after them.
 */
#include "ui/arrangement/ArrangementPainting.h"

#include "ui/arrangement/ArrangementColours.h"
#include "ui/arrangement/BarNumberGlyphs.h"
#include "ui/arrangement/ColumnPathFill.h"
#include "ui/window/PaintedText.h"

#include <cmath>

namespace UI
{
namespace Colours = ArrangementColours;

namespace
{
// Shared by the grid loop and the bar number loop, so numbers and lines stop at the same time.
// Both compare with a strict less-than: with 2 s bars the last number is 300, for the bar starting
// at 598 s.
constexpr double gridAndRulerSeconds = 600.0;

juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

// The part right of the track column and between the lanes' top and bottom, in view pixels. A view
// narrower than the column gives a width of 0 instead of a negative one.
juce::Rectangle<float> lanesArea (const ArrangementGeometry& geometry)
{
    const auto column = geometry.columnWidth();
    const auto top = geometry.lanesTop();
    return juce::Rectangle<int> (column,
                                 top,
                                 juce::jmax (0, geometry.width - column),
                                 juce::jmax (0, geometry.lanesBottom() - top))
        .toFloat();
}

// Shrinks by the given insets, never below an empty rectangle.
juce::Rectangle<float> inset (juce::Rectangle<float> r, float by)
{
    return { r.getX() + by, r.getY() + by, juce::jmax (0.0f, r.getWidth() - 2 * by),
             juce::jmax (0.0f, r.getHeight() - 2 * by) };
}

// Draws nothing for an empty text. The box comes from barOverlayLabelBounds, so a caller's
// widthFactor must equal the one used for the repaint bounds, or part of the box could be left
// stale.
void paintLabelBox (juce::Graphics& g,
                    const ArrangementGeometry& geometry,
                    const juce::String& text,
                    const std::vector<juce::Rectangle<float>>& rects,
                    juce::Colour fill,
                    juce::Colour outline,
                    float widthFactor)
{
    if (text.isEmpty())
        return;

    const auto box = barOverlayLabelBounds (geometry, text, rects, widthFactor);
    g.setColour (fill);
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box, 5.0f, 1.8f);
    g.setColour (juce::Colours::white);
    g.setFont (boldFont (11.0f));
    UI::PaintedText::draw (g, text, box, juce::Justification::centred, true);
}

// Maps the phase's sine from -1..1 to 0..1: phase 0 gives 0.5, a quarter turn gives 1. Lanes and
// ruler both derive their pulse here, so they stay in step within a frame.
float pulseOf (const ArrangementOverlayState& state) { return 0.5f + 0.5f * std::sin (state.pulsePhase); }

// Pulse 0 gives the pure MIDI accent and pulse 1 pure amber, with a blend between.
juce::Colour pulseColour (float pulse)
{
    return colour (Colours::midiAccent).interpolatedWith (colour (Colours::amber), pulse);
}
} // namespace

juce::Rectangle<float> barOverlayLabelBounds (const ArrangementGeometry& geometry,
                                              const juce::String& text,
                                              const std::vector<juce::Rectangle<float>>& rects,
                                              float widthFactor)
{
    const auto column = (float) geometry.columnWidth();
    const auto lanesTop = (float) geometry.lanesTop();
    const auto area = lanesArea (geometry);
    float x0 = column + 12.0f, y0 = lanesTop + 8.0f;

    if (!rects.empty())
    {
        // With several rectangles only the first places the label. The lanes' top limits y, so a
        // rectangle scrolled up under the ruler still shows its label.
        x0 = rects.front().getX() + 8.0f;
        y0 = juce::jmax (rects.front().getY() + 4.0f, lanesTop + 4.0f);
    }

    // The width is estimated from the character count, not measured: 30 characters at 7.2 give 216
    // + 24 = 240, while 10 give 96 and are raised to 180. The lanes' width less 16 caps both, and
    // can be negative in a tiny view, hence the clamp to 0 in the result.
    const auto width = juce::jmin (juce::jmax ((float) text.length() * widthFactor + 24.0f, 180.0f),
                                   area.getWidth() - 16.0f);
    // The left bound wins when the box does not fit.
    const auto x = juce::jmax (column + 6.0f, juce::jmin (x0, (float) geometry.width - width - 6.0f));
    return { x, y0, juce::jmax (0.0f, width), 22.0f };
}

// Bars count from 0 and endBar is exclusive, so 4 to 8 covers four bars, and 4 to 4 is widened to
// one. The box repeats the arithmetic of paintRange in paintRuler; change the two together, or a
// pulse step repaints the wrong pixels.
juce::Rectangle<float> rulerRangeBounds (const ArrangementGeometry& geometry, int startBar, int endBar, float minWidth)
{
    const int a = juce::jmax (startBar, 0);
    const int b = juce::jmax (startBar + 1, endBar);
    const auto x1 = (float) geometry.barX (a), x2 = (float) geometry.barX (b);
    return { x1, (float) geometry.toolbarHeight + 0.5f, juce::jmax (x2 - x1, minWidth), 14.0f };
}

juce::Rectangle<int> regeneratingPaintBounds (const ArrangementGeometry& geometry,
                                              const ArrangementOverlayState& state,
                                              const std::vector<juce::Rectangle<float>>& rects)
{
    if (!state.regenerating)
        return {};

    // The 20 and 7.2 are the minimum width and width factor that paintRuler and paintBarOverlays
    // pass for the regenerating state. The label is included even without rectangles, since it is
    // then drawn at the lanes' top left.
    auto area = rulerRangeBounds (geometry, state.regeneratingStartBar, state.regeneratingEndBar, 20.0f)
                    .getUnion (barOverlayLabelBounds (geometry, state.regeneratingLabel(), rects, 7.2f));

    for (const auto& r : rects)
        area = area.getUnion (r);

    // The outline's stroke reaches just past the rectangles.
    return area.expanded (2.0f).getSmallestIntegerContainer();
}

// The thresholds keep subdivisions readable: four per beat start at a spacing of 35 pixels, two at
// 40. A narrower beat gets its own line only.
int gridLinesPerBeat (double beatWidthPixels)
{
    if (beatWidthPixels >= 140.0)
        return 4;

    return beatWidthPixels >= 80.0 ? 2 : 1;
}

namespace
{
enum class GridLine { bar, beat, finer };

// Every grid line up to 600 s whose x, pixelsPerSecond * time + originX - scrollX, lies within
// [fromX, toX], with that x and its x from the song's start.
template <typename Line>
void forEachGridLine (double pixelsPerSecond, double beatSeconds, double originX, double scrollX, double fromX,
                      double toX, Line&& line)
{
    const int perBeat = gridLinesPerBeat (beatSeconds * pixelsPerSecond);
    const auto step = beatSeconds / perBeat;
    const auto spacing = pixelsPerSecond * step;

    // Written as a negated comparison so that a NaN spacing leaves here too, along with zero and
    // negative ones. Past this point the division by spacing is sound and x grows with n.
    if (! (spacing > 0.0))
        return;

    // Lines left of the range are skipped by count: a lane draws only the few over its clip. The
    // count starts a line early, and each line is still tested as it comes.
    const int first = juce::jmax (0, (int) std::floor ((fromX - originX + scrollX) / spacing) - 1);

    for (int n = first; n * step < gridAndRulerSeconds; ++n)
    {
        // Multiplied out from n each time instead of adding up steps, so rounding errors don't
        // accumulate along the song.
        const auto fromStart = pixelsPerSecond * n * step;
        const auto x = fromStart + originX - scrollX;

        if (x > toX)
            break;

        if (x < fromX)
            continue;

        // A bar is four beats here. With two lines per beat, n = 8 is a bar, n = 2 a beat and n =
        // 3 a finer line; the bar test comes first because each bar line is also on a beat.
        line (x, fromStart, n % (4 * perBeat) == 0 ? GridLine::bar : n % perBeat == 0 ? GridLine::beat : GridLine::finer);
    }
}

// The bar lines between two rows. Their path is placed from the song's start and shifted by whole
// pixels, so a lane and the view, at any scroll, give each bar line the same pixels. An edge table
// reads no pixel left of 0, so the path starts a few pixels in.
void paintBarLines (juce::Graphics& g, double pixelsPerSecond, double beatSeconds, double originX, double scrollX,
                    double fromX, double toX, int top, int bottom)
{
    // The first bar line sits at 0 and is 1.3 wide, so without this offset its left half would be
    // at negative x. The same margin is taken off again in the shift.
    constexpr int margin = 4;
    juce::Path barLines;

    forEachGridLine (pixelsPerSecond, beatSeconds, originX, scrollX, fromX, toX,
                     [&] (double, double fromStart, GridLine kind)
                     {
                         if (kind == GridLine::bar)
                         {
                             // Uses the distance from the song's start, not the scrolled x, so the
                             // fraction of a pixel, and with it the antialiasing, doesn't depend
                             // on the scroll.
                             const auto x = (float) (fromStart + margin);
                             barLines.addLineSegment ({ x, (float) top, x, (float) bottom }, 1.3f);
                         }
                     });

    // Every row of the bar lines is alike, so they are filled column by column with the same pixels.
    const auto barColour = colour (Colours::separator).withAlpha (0.65f);
    const int shift = juce::roundToInt (originX - scrollX) - margin;

    // When the column fill reports false, the ordinary path fill draws the same path with the same
    // whole-pixel shift.
    if (! fillColumnPathWhole (g, barLines, barColour, top, bottom, shift))
    {
        g.setColour (barColour);
        g.fillPath (barLines, juce::AffineTransform::translation ((float) shift, 0.0f));
    }
}
} // namespace

void paintGridColumns (juce::Graphics& g, double pixelsPerSecond, double beatSeconds, double originX, double scrollX,
                       double fromX, double toX, int top, int bottom)
{
    const auto line = colour (Colours::separator);
    const auto beat = line.withAlpha (0.24f), finer = line.withAlpha (0.11f);

    forEachGridLine (pixelsPerSecond, beatSeconds, originX, scrollX, fromX, toX,
                     [&] (double x, double, GridLine kind)
                     {
                         // Bar lines are left to paintBarLines, which draws them thicker and
                         // antialiased; drawing them here as well would blend two translucent
                         // colours.
                         if (kind == GridLine::bar)
                             return;

                         g.setColour (kind == GridLine::beat ? beat : finer);
                         // One whole pixel column, with the fraction cut off. Because the origin
                         // and scroll differ by whole pixels, a line at 100.3 in a lane and at
                         // 250.3 in the view picks matching columns, 100 and 250.
                         g.fillRect ((int) x, top, 1, bottom - top);
                     });

    // The bar lines lie at least a few pixels apart, so their pixels are those of one line at a
    // time, and no beat line shares a pixel with them: the order of the two is free.
    paintBarLines (g, pixelsPerSecond, beatSeconds, originX, scrollX, fromX, toX, top, bottom);
}

// Must run after paintRuler, whose background fill would otherwise cover the bar lines and ticks
// drawn over the ruler.
void paintGridLines (juce::Graphics& g, const ArrangementGeometry& geometry, const juce::RectangleList<int>& gridLinesDrawn)
{
    const auto beatSeconds = geometry.barSeconds() / 4.0;
    const auto pps = geometry.pixelsPerSecond();
    const auto column = geometry.columnWidth();
    const auto lanesTop = geometry.lanesTop();
    const auto lanesBottom = geometry.lanesBottom();
    // Two pixels of slack on both sides let a line centred just outside the lanes still contribute
    // its edge.
    const auto fromX = column - 2.0, toX = geometry.width + 2.0;

    {
        // Lanes that drew their own grid lines are not drawn over again.
        juce::Graphics::ScopedSaveState saved (g);

        // The exclusion ends with the saved state's scope. The ruler part below is therefore drawn
        // in full, even where a lane has drawn its own lines.
        for (const auto& r : gridLinesDrawn)
            g.excludeClipRegion (r);

        paintGridColumns (g, pps, beatSeconds, column, geometry.scrollX, fromX, toX, lanesTop, lanesBottom);
    }

    // Over the ruler: the bar lines from below its section blocks, and a tick at each beat.
    paintBarLines (g, pps, beatSeconds, column, geometry.scrollX, fromX, toX, geometry.toolbarHeight + 16, lanesTop);
    g.setColour (colour (Colours::dimText).withAlpha (0.35f));

    // Bars get no tick because their line already runs through these five rows down to the lanes'
    // top.
    forEachGridLine (pps, beatSeconds, column, geometry.scrollX, fromX, toX,
                     [&] (double x, double, GridLine kind)
                     {
                         if (kind == GridLine::beat)
                             g.fillRect ((int) x, lanesTop - 5, 1, 5);
                     });
}

void paintBarOverlays (juce::Graphics& g,
                       const ArrangementGeometry& geometry,
                       const ArrangementOverlayState& state,
                       const std::vector<juce::Rectangle<float>>& regeneratingRects,
                       const std::vector<juce::Rectangle<float>>& repairedRects)
{
    juce::Graphics::ScopedSaveState saved (g);
    // Rectangles of partly scrolled lanes can reach beyond the lanes; the clip keeps them off the
    // track column and the ruler.
    g.reduceClipRegion (lanesArea (geometry).getSmallestIntegerContainer());

    // Regenerating wins when both flags are set, and paintRuler makes the same choice, so lanes
    // and ruler show the same state.
    if (state.regenerating)
    {
        const auto pulse = pulseOf (state);
        const auto outline = pulseColour (pulse).brighter (0.25f);

        for (const auto& r : regeneratingRects)
        {
            g.setColour (colour (Colours::midiAccent).withAlpha (0.2f + 0.1f * pulse));
            g.fillRoundedRectangle (inset (r, 0.5f), 4.0f);
            // The two fills pulse against each other: as the pulse goes from 0 to 1 the accent's
            // alpha rises from 0.2 to 0.3 while amber's falls from 0.2 to 0.12.
            g.setColour (colour (Colours::amber).withAlpha (0.12f + 0.08f * (1.0f - pulse)));
            g.fillRoundedRectangle (inset (r, 3.0f), 3.0f);
            g.setColour (outline.withAlpha (0.96f));
            g.drawRoundedRectangle (inset (r, 1.0f), 4.0f, 2.5f);
        }

        // Called once after the loop, so the label lies over all the rectangles and also appears
        // when there are none.
        paintLabelBox (g, geometry, state.regeneratingLabel(), regeneratingRects,
                       colour (Colours::regeneratingLabelFill), outline, 7.2f);
    }
    else if (state.repaired)
    {
        const auto outline = colour (Colours::repairedOutline);

        for (const auto& r : repairedRects)
        {
            g.setColour (colour (Colours::repairedFill));
            g.fillRoundedRectangle (inset (r, 0.5f), 4.0f);
            g.setColour (outline.withAlpha (0.11f));
            g.fillRoundedRectangle (inset (r, 3.0f), 3.0f);
            g.setColour (outline.withAlpha (0.95f));
            g.drawRoundedRectangle (inset (r, 1.0f), 4.0f, 2.2f);
            g.setColour (outline);
            // A solid strip along the left edge, four pixels wide or the whole width of a narrower
            // rectangle, and at least one pixel high.
            g.fillRect (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmin (r.getWidth(), 4.0f),
                        juce::jmax (r.getHeight() - 2.0f, 1.0f));
        }

        paintLabelBox (g, geometry, state.repairedLabel(), repairedRects, colour (Colours::repairedLabelFill),
                       outline, 7.0f);
    }
}

void paintRuler (juce::Graphics& g,
                 juce::Rectangle<int> area,
                 const ArrangementGeometry& geometry,
                 const ArrangementOverlayState& state,
                 const RulerContent& content,
                 BarNumberGlyphs* barNumbers)
{
    // Everything below is placed from the area's corner, not from the geometry's column, so the
    // ruler can also be painted at another origin. It agrees with rulerRangeBounds only when the
    // area starts at the column's edge and the toolbar's bottom.
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    const auto band = juce::jmin (h, 16.0f);
    const auto y2 = y + band;
    const auto barPixels = geometry.barSeconds() * geometry.pixelsPerSecond();
    // Takes a count of bars from the song's start, so 0 is the left edge of the bar numbered 1.
    const auto barX = [&] (double bar) { return (float) (bar * barPixels + x - geometry.scrollX); };
    const auto overlaps = [&] (float x1, float x2) { return x2 > x && x1 < x + w; };

    g.setColour (colour (Colours::toolbar));
    g.fillRect (area);
    g.setColour (colour (Colours::toolbar).darker (0.14f));
    g.fillRect (x, y, w, band);
    g.setColour (colour (Colours::separator).withAlpha (0.75f));
    g.fillRect (x, y2 - 1.0f, w, 1.0f);
    g.fillRect (x, y + h - 1.0f, w, 1.0f);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);

        const auto sections = content.sections.empty() ? buildDefaultSongSections (content.songBars)
                                                       : content.sections;

        for (const auto& section : sections)
        {
            // Section bars count from 1 and endBar is inclusive, so 1 to 8 spans barX (0) to barX
            // (8). A start below 1 is raised to 1, and an end before the start gives one bar.
            const int first = juce::jmax (section.startBar, 1);
            const int last = juce::jmax (first, section.endBar);
            const auto x1 = barX (first - 1), x2 = barX (last);

            if (!overlaps (x1, x2))
                continue;

            // Taking 2 off and starting 1 further in leaves a two-pixel gap between neighbouring
            // blocks. The minimum of 18 keeps the text box below at least 10 wide.
            const auto blockWidth = juce::jmax (x2 - x1 - 2.0f, 18.0f);
            g.setColour (colour (Colours::block));
            g.fillRoundedRectangle (x1 + 1.0f, y + 1.0f, blockWidth, 13.0f, 3.0f);
            g.setColour (colour (Colours::dimText));
            g.setFont (boldFont (9.5f));
            UI::PaintedText::drawFitted (g, section.name,
                                         juce::Rectangle<float> (x1 + 5.0f, y + 1.0f, blockWidth - 8.0f, 13.0f).toNearestInt(),
                                         juce::Justification::centredLeft, 1);
        }

        {
            // Loop bars count from 0 with an exclusive end, unlike the sections. The two ends may
            // come in either order: 4 and 0 give 0 to 4, while 4 and 4 give the single bar 4 to 5.
            const int a = juce::jmin (content.loopStartBar, content.loopEndBar);
            const int b = juce::jmax (a + 1, juce::jmax (content.loopStartBar, content.loopEndBar));
            const auto x1 = barX (a), x2 = barX (b);

            if (overlaps (x1, x2))
            {
                // A disabled loop is still drawn, in another colour and fainter, so its range
                // stays visible.
                const auto loopColour = colour (content.loopEnabled ? Colours::loopOn : Colours::orange);
                const juce::Rectangle<float> box (x1, y + 1.0f, juce::jmax (x2 - x1, 6.0f), 13.0f);
                g.setColour (loopColour.withAlpha (content.loopEnabled ? 0.55f : 0.3f));
                g.fillRoundedRectangle (box, 3.0f);
                g.setColour (loopColour);
                g.drawRoundedRectangle (box, 3.0f, 1.3f);
            }
        }

        for (size_t i = 0; i < state.markedBarRanges.size(); ++i)
        {
            // Marks count like sections, from 1 with an inclusive end: (3, 5) spans barX (2) to
            // barX (5).
            const int first = juce::jmax (state.markedBarRanges[i].first, 1);
            const int last = juce::jmax (first, state.markedBarRanges[i].second);
            const auto x1 = barX (first - 1), x2 = barX (last);
            const juce::Rectangle<float> box (x1, y + 0.5f, juce::jmax (x2 - x1, 10.0f), 14.0f);
            // The cast selects the overload taking alpha from 0 to 255, so 0x5c is 92 / 255, about
            // 0.36. A float argument would be read as 0 to 1.
            g.setColour (colour (Colours::amber).withAlpha ((juce::uint8) 0x5c));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (colour (Colours::amber).brighter (0.25f).withAlpha (0.75f));
            g.drawRoundedRectangle (box, 3.0f, 1.5f);

            // Labels pair with ranges by index, and the list may be shorter: a range without a
            // label, or with an empty one, is drawn as a plain box.
            if ((int) i < state.markLabels.size() && state.markLabels[(int) i].isNotEmpty())
            {
                g.setColour (juce::Colours::white);
                g.setFont (boldFont (9.5f));
                UI::PaintedText::draw (g, state.markLabels[(int) i], box.withTrimmedLeft (4.0f).withTrimmedRight (4.0f),
                                       juce::Justification::centredLeft, true);
            }
        }

        // Draws a 0-based range with an exclusive end, on top of sections, loop and marks. Nothing
        // is skipped when out of view; the clip trims it.
        const auto paintRange = [&] (int startBar, int endBar, float minWidth, juce::Colour fill,
                                     juce::Colour outline, float thickness, const juce::String& text)
        {
            const int a = juce::jmax (startBar, 0);
            const int b = juce::jmax (startBar + 1, endBar);
            const auto x1 = barX (a), x2 = barX (b);
            const juce::Rectangle<float> box (x1, y + 0.5f, juce::jmax (x2 - x1, minWidth), 14.0f);
            g.setColour (fill);
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (outline);
            g.drawRoundedRectangle (box, 3.0f, thickness);
            g.setColour (juce::Colours::white);
            g.setFont (boldFont (9.0f));
            UI::PaintedText::draw (g, text, box.withTrimmedLeft (3.0f).withTrimmedRight (3.0f), juce::Justification::centredLeft,
                                   true);
        };

        if (state.regenerating)
        {
            const auto pulse = pulseOf (state);
            const auto rangeColour = pulseColour (pulse);
            // These bars and the minimum of 20 have to match the call in regeneratingPaintBounds,
            // which decides what a pulse step repaints.
            paintRange (state.regeneratingStartBar, state.regeneratingEndBar, 20.0f,
                        rangeColour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.45f + 0.25f * pulse)),
                        rangeColour.brighter (0.35f).withAlpha (0.75f), 1.8f, state.rulerRegeneratingText());
        }
        else if (state.repaired)
        {
            paintRange (state.repairedStartBar, state.repairedEndBar, 22.0f, colour (Colours::repairedRulerFill),
                        colour (Colours::repairedOutline), 1.6f, state.rulerRepairedText());
        }
    }

    // Colour and font are set afresh because the saved state's scope has just ended; the clip to
    // the area ended with it.
    g.setColour (colour (Colours::lightText));
    g.setFont (boldFont (11.0f));
    const auto barSeconds = geometry.barSeconds();
    const auto beatSeconds = geometry.bpm > 0.0 ? 60.0 / geometry.bpm : 0.0;

    // barSeconds has to be positive: at 0 the product would never reach the limit.
    for (int i = 0; i * barSeconds < gridAndRulerSeconds; ++i)
    {
        const auto t = i * barSeconds;
        const auto tx = (float) (geometry.pixelsPerSecond() * t + x - geometry.scrollX);

        // A number's box ends 4 + 36 = 40 pixels right of its bar line, so a bar up to 40 pixels
        // left of the area can still show its number.
        if (tx < x - 40.0f || tx > x + w + 40.0f)
            continue;

        // Counts 480 ticks per beat, 1920 per bar of four beats. At 120 bpm, t = 6 s is 12 beats
        // or 5760 ticks, which gives bar 1 + 3 = 4. The small addend stops a quotient a hair under
        // a whole tick from flooring into the bar before. Without a positive bpm the division is
        // skipped.
        const auto ticks = beatSeconds > 0.0 ? (juce::int64) std::floor (t / beatSeconds * 480.0 + 0.000001) : 0;
        const juce::Rectangle<float> box (tx + 4.0f, y2, 36.0f, h - band);

        if (barNumbers != nullptr)
            barNumbers->draw (g, (int) (1 + ticks / 1920), box, juce::Justification::centredLeft);
        else
            UI::PaintedText::draw (g, juce::String (1 + ticks / 1920), box, juce::Justification::centredLeft, false);
    }
}

juce::String makeFocusCaption (int focusedTrackIndex, const juce::StringArray& headerNames)
{
    // The index counts from 0, so index 2 with two names reads "Track 3". The range test is needed
    // because a StringArray returns an empty string for an index out of range, which would leave
    // the name blank.
    const auto name = juce::isPositiveAndBelow (focusedTrackIndex, headerNames.size())
                          ? headerNames[focusedTrackIndex]
                          : "Track " + juce::String (focusedTrackIndex + 1);
    return "FOCUSED: " + name + " (Right-click to exit)";
}

void paintArrangementFrame (juce::Graphics& g,
                            const ArrangementGeometry& geometry,
                            const juce::String& focusCaption,
                            const std::function<void (juce::Graphics&, juce::Rectangle<int>)>& paintRulerArea)
{
    const int w = geometry.width, h = geometry.height;
    const int toolbarHeight = geometry.toolbarHeight;
    const int t = juce::jmin (h, toolbarHeight);
    // The strip gets what the toolbar leaves: with a height of 100, a toolbar of 80 and a strip of
    // 30 it is 20 high, and it is 0 once the toolbar takes the whole height.
    const int s = juce::jmin (juce::jmax (h - toolbarHeight, 0), geometry.stripHeight);
    const int c = geometry.columnWidth();

    g.fillAll (colour (Colours::background));
    g.setColour (colour (Colours::toolbar));
    g.fillRect (0, 0, w, t);
    g.setColour (colour (Colours::separator));
    g.fillRect (0, toolbarHeight - 1, w, 1);

    g.setColour (Colours::headerCell());
    g.fillRect (0, toolbarHeight, c, s);
    g.setColour (colour (Colours::separator));
    // With an empty strip this falls on the row of the toolbar's own separator, in the same
    // colour, so no stray line appears.
    g.fillRect (0, toolbarHeight + s - 1, c, 1);

    if (s > 0)
        g.fillRect (c - 1, toolbarHeight, 1, s);

    g.setColour (colour (Colours::dimText));
    g.setFont (boldFont (11.0f));
    UI::PaintedText::draw (g, "TRACKS", 10, toolbarHeight, juce::jmax (c - 20, 0), s, juce::Justification::centredLeft, true);

    // The callback is optional and isn't called for an empty area. It paints after the header cell
    // and before the caption, so the caption stays readable over the ruler.
    if (paintRulerArea != nullptr && w - c > 0 && s > 0)
        paintRulerArea (g, { c, toolbarHeight, w - c, s });

    if (focusCaption.isNotEmpty())
    {
        g.setColour (colour (Colours::orange));
        g.setFont (boldFont (11.0f));
        UI::PaintedText::draw (g, focusCaption, c + 10, toolbarHeight, juce::jmax (w - c - 20, 0), s,
                               juce::Justification::centredRight, true);
    }
}

// Fills the whole canvas first, so it has to run before anything else is drawn there. Positions
// are in canvas pixels, and a section that is absent ignores its y.
void paintLaneSectionBands (juce::Graphics& g,
                            int canvasWidth,
                            int canvasHeight,
                            bool hasMidiSection,
                            int midiSectionY,
                            bool hasAudioSection,
                            int audioSectionY,
                            int sectionHeaderHeight)
{
    g.setColour (colour (Colours::background));
    g.fillRect (0, 0, canvasWidth, canvasHeight);

    const auto band = [&] (int y, const char* text, juce::uint32 accent)
    {
        g.setColour (colour (Colours::sectionBand));
        g.fillRect (0, y, canvasWidth, sectionHeaderHeight);

        if (canvasWidth > 0)
        {
            g.setColour (colour (accent).withAlpha ((juce::uint8) 0x47));
            // The accent line takes the band's last row, inside sectionHeaderHeight, so it doesn't
            // touch the lane that follows.
            g.fillRect (0, y + sectionHeaderHeight - 1, canvasWidth, 1);
        }

        g.setColour (colour (accent).withAlpha ((juce::uint8) 0x73));
        g.setFont (boldFont (9.0f));
        UI::PaintedText::draw (g, text, 8, y, 160, sectionHeaderHeight, juce::Justification::centredLeft, true);
    };

    if (hasMidiSection)
        band (midiSectionY, "MIDI TRACKS", Colours::midiAccent);

    if (hasAudioSection)
        band (audioSectionY, "AUDIO TRACKS", Colours::audioAccent);
}
} // namespace UI
