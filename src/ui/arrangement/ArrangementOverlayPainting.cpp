/*
 * Paints the layers that lie over the arrangement's lanes, from a geometry, the overlay state and
 * a scene that are only read here. Times and bars become view x positions through timeToViewX,
 * which already includes the header column and the scroll. Text and box placement sit in small
 * functions without a Graphics, and the paint functions call those. paintArrangementOverlays fixes
 * the stacking order, and it also sets the clip that the loop band and change marks rely on.
 */
#include "ui/arrangement/ArrangementOverlayPainting.h"

#include "ui/arrangement/ArrangementColours.h"
#include "ui/arrangement/ArrangementPainting.h"
#include "ui/window/PaintedText.h"

#include <cmath>

namespace UI
{
namespace Colours = ArrangementColours;

namespace
{
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

// The part right of the track list and below the ruler strip. Both sizes stop at 0, since a small
// view can put lanesBottom above lanesTop.
juce::Rectangle<int> lanesArea (const ArrangementGeometry& geometry)
{
    const auto column = geometry.columnWidth();
    const auto top = geometry.lanesTop();
    return { column, top, juce::jmax (0, geometry.width - column), juce::jmax (0, geometry.lanesBottom() - top) };
}

// Insets on every side, never below an empty rectangle.
juce::Rectangle<float> inset (juce::Rectangle<float> r, float by)
{
    return { r.getX() + by, r.getY() + by, juce::jmax (0.0f, r.getWidth() - 2 * by),
             juce::jmax (0.0f, r.getHeight() - 2 * by) };
}

constexpr juce::uint32 playheadColour = 0xff1e90ff;
constexpr juce::uint32 scrubBoxFill = Palette::trackBackground;
constexpr juce::uint32 dropLine = 0xff54aef5;
// The top byte is the alpha, about 22 % here and 18 % for the lane fill, so the lanes show through
// a drop hint.
constexpr juce::uint32 dropBoxFill = 0x382196f3;
constexpr juce::uint32 dropLaneFill = 0x2e2196f3;
} // namespace

double timeToViewX (const ArrangementGeometry& geometry, double seconds)
{
    // At zoom 1 a second is 100 px: 2 s with a 248 px column and a scroll of 100 gives 200 + 248 -
    // 100 = 348.
    return geometry.pixelsPerSecond() * seconds + geometry.columnWidth() - geometry.scrollX;
}

// Sets no clip of its own. A loop that begins left of the visible lanes has x1 under the track
// list, so a caller has to clip to the lanes first, as paintArrangementOverlays does.
void paintLoopBand (juce::Graphics& g, const ArrangementGeometry& geometry, const OverlayScene& scene)
{
    if (!scene.loopEnabled && !scene.barRangeActive)
        return;

    // Accepts the bars in either order and keeps the band at least one bar wide: 6 and 2 give 2 to
    // 6, 3 and 3 give 3 to 4.
    const int a = juce::jmin (scene.loopStartBar, scene.loopEndBar);
    const int b = juce::jmax (a + 1, juce::jmax (scene.loopStartBar, scene.loopEndBar));
    const auto x1 = (float) timeToViewX (geometry, a * geometry.barSeconds());
    const auto x2 = (float) timeToViewX (geometry, b * geometry.barSeconds());

    if (x2 <= (float) geometry.columnWidth() || x1 >= (float) geometry.width)
        return;

    const auto top = (float) geometry.lanesTop();
    const auto height = (float) (geometry.lanesBottom() - geometry.lanesTop());
    // A loop and a mere bar range share the same two bar fields. When both flags are set, the
    // loop's colour and stronger fill win.
    const auto band = colour (scene.loopEnabled ? Colours::loopOn : Colours::orange);
    g.setColour (band.withAlpha (scene.loopEnabled ? 0.08f : 0.04f));
    g.fillRect (x1, top, x2 - x1, height);
    g.setColour (band.withAlpha (0.45f));
    g.fillRect (x1, top, 1.0f, height);
    g.fillRect (x2, top, 1.0f, height);
}

juce::String changeMarkText (const ArrangementOverlayState& state)
{
    // Labels without track names give no text, so marks that cover bars only carry no badge.
    if (state.markedTrackNames.isEmpty())
        return {};

    auto text = state.markedTrackNames.joinIntoString (", ");

    if (!state.markLabels.isEmpty())
        text << " | " << state.markLabels.joinIntoString (", ");

    return text;
}

juce::Rectangle<float> changeMarkBadgeBounds (juce::Rectangle<float> mark, const juce::String& text)
{
    if (text.isEmpty() || mark.getWidth() < 48.0f || mark.getHeight() < 20.0f)
        return {};

    // The width is estimated from the character count, not measured: 10 characters ask for 79 px.
    // The mark has the last word, even below the 52 px minimum, so a 60 px mark gets a 48 px
    // badge.
    const auto width = juce::jmin (juce::jmax ((float) text.length() * 6.5f + 14.0f, 52.0f), mark.getWidth() - 12.0f);
    return { mark.getX() + 8.0f, mark.getY() + 3.0f, width, 15.0f };
}

void paintChangeMarks (juce::Graphics& g,
                       const ArrangementOverlayState& state,
                       const std::vector<juce::Rectangle<float>>& rects)
{
    const auto amber = colour (Colours::amber);
    // One text serves every rectangle, because the state keeps its names and labels for all marks
    // together.
    const auto text = changeMarkText (state);

    for (const auto& r : rects)
    {
        if (state.markedTrackNames.isEmpty())
        {
            // Bars only: a plain band with its edges.
            g.setColour (amber.withAlpha (0.16f));
            g.fillRect (r);
            g.setColour (amber.brighter (0.28f).withAlpha (0.88f));
            g.drawLine (r.getX(), r.getY(), r.getX(), r.getBottom(), 2.0f);
            g.drawLine (r.getRight(), r.getY(), r.getRight(), r.getBottom(), 2.0f);
            g.fillRect (r.getX(), r.getY(), r.getWidth(), 1.0f);
            g.fillRect (r.getX(), r.getBottom() - 1.0f, r.getWidth(), 1.0f);
            continue;
        }

        // The layers build up from the back: amber fill, a fainter tint inside it, the outline,
        // then a stripe of at most 4 px at the left edge.
        g.setColour (amber.withAlpha (0.28f));
        g.fillRoundedRectangle (inset (r, 0.5f), 3.0f);
        g.setColour (colour (Colours::midiAccent).withAlpha (0.12f));
        g.fillRoundedRectangle (inset (r, 2.5f), 2.5f);
        g.setColour (amber.brighter (0.35f).withAlpha (0.95f));
        g.drawRoundedRectangle (inset (r, 1.0f), 3.0f, 2.2f);
        g.setColour (colour (Colours::midiAccent).darker (0.3f).withAlpha (0.95f));
        g.fillRect (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmin (r.getWidth(), 4.0f),
                    juce::jmax (r.getHeight() - 2.0f, 1.0f));

        const auto badge = changeMarkBadgeBounds (r, text);

        // A mark too small for a badge keeps its fill and outline; only the text is dropped.
        if (badge.isEmpty())
            continue;

        g.setColour (colour (0xe011161f));
        g.fillRoundedRectangle (badge, 3.5f);
        g.setColour (amber.brighter (0.35f));
        g.drawRoundedRectangle (badge, 3.5f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (boldFont (9.5f));
        // Taking 4 px off the left and 8 off the width leaves a 4 px margin on both sides.
        UI::PaintedText::draw (g, text, badge.withTrimmedLeft (4.0f).withWidth (juce::jmax (0.0f, badge.getWidth() - 8.0f)),
                               juce::Justification::centredLeft, true);
    }
}

juce::String formatScrubTime (double seconds)
{
    // Rounds down, so 125.9 s reads "2:05". Minutes do not roll over into hours: 3600 s reads
    // "60:00".
    const auto whole = (int) std::floor (juce::jmax (0.0, seconds));
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::Rectangle<float> scrubTimeBoxBounds (const ArrangementGeometry& geometry, float playheadX)
{
    // 54 is the 10 px gap plus the 44 px box. In a view 1000 px wide, a playhead at 942 still has
    // its box on the right, at 952; at 943 it flips to 889.
    const auto x = playheadX + 54.0f > (float) geometry.width - 4.0f ? playheadX - 54.0f : playheadX + 10.0f;
    return { x, (float) geometry.toolbarHeight + 18.0f, 44.0f, 16.0f };
}

void paintPlayhead (juce::Graphics& g, const ArrangementGeometry& geometry, double seconds, bool scrubbing)
{
    const auto x = (float) timeToViewX (geometry, seconds);
    const auto column = geometry.columnWidth();

    // The 8 px margin covers half the head, 6.5 px plus its outline, so a head partly over an edge
    // is still drawn.
    if (x < (float) column - 8.0f || x > (float) geometry.width + 8.0f)
        return;

    const auto top = (float) geometry.toolbarHeight;
    juce::Graphics::ScopedSaveState saved (g);
    // Keeps the head and box off the track list and toolbar, but leaves the ruler strip open,
    // since the head starts only 16 px below the toolbar.
    g.reduceClipRegion (column, geometry.toolbarHeight, geometry.width - column, geometry.height - geometry.toolbarHeight);

    const auto blue = colour (playheadColour);
    g.setColour (blue);
    g.drawLine (x, top + 18.0f, x, (float) geometry.lanesBottom(), 2.0f);

    juce::Path head;
    head.startNewSubPath (x - 6.5f, top + 16.0f);
    head.lineTo (x + 6.5f, top + 16.0f);
    head.lineTo (x + 6.5f, top + 23.0f);
    head.lineTo (x, top + 30.0f);
    head.lineTo (x - 6.5f, top + 23.0f);
    head.closeSubPath();
    g.fillPath (head);
    // The cast selects the withAlpha overload that counts from 0 to 255; 0xe6 is about 90 %
    // opaque.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.strokePath (head, juce::PathStrokeType (1.0f));

    if (!scrubbing)
        return;

    const auto box = scrubTimeBoxBounds (geometry, x);
    g.setColour (colour (scrubBoxFill));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (blue);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
    g.setColour (colour (Colours::lightText));
    g.setFont (juce::Font (10.5f));
    UI::PaintedText::draw (g, formatScrubTime (seconds), box, juce::Justification::centred, false);
}

juce::Rectangle<int> playheadPaintBounds (const ArrangementGeometry& geometry, double seconds)
{
    // The head is 13 px wide and the time box lies up to 54 px to either side.
    const auto x = (int) std::floor (timeToViewX (geometry, seconds));
    // Covers x - 56 up to x + 57, which leaves room for the fraction lost to floor and for the box
    // outline. Widen it together with scrubTimeBoxBounds or the head, or a moving playhead leaves
    // traces behind.
    return { x - 56, geometry.toolbarHeight, 113, juce::jmax (0, geometry.height - geometry.toolbarHeight) };
}

void paintDropHint (juce::Graphics& g, const ArrangementGeometry& geometry, const OverlayScene& scene)
{
    if (!scene.fileDragOver)
        return;

    const auto area = lanesArea (geometry);
    const auto blue = colour (Colours::audioAccent);
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);

    if (scene.dropTargetLane.isEmpty())
    {
        // The box is 44 px high and ends 12 px above the bottom of the lanes, hence 56. In a low
        // view it stops 12 px below the top instead.
        const juce::Rectangle<float> box ((float) area.getX() + 12.0f,
                                          (float) juce::jmax (area.getY() + 12, area.getBottom() - 56),
                                          juce::jmax (0.0f, (float) area.getWidth() - 24.0f),
                                          44.0f);
        g.setColour (colour (dropBoxFill));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (blue);
        g.drawRoundedRectangle (box, 6.0f, 2.0f);
        g.setColour (juce::Colours::white);
        g.setFont (boldFont (13.0f));
        UI::PaintedText::draw (g, "+ Drop Audio File to Create New Audio Track", box, juce::Justification::centred, true);
    }
    else
    {
        // Brings the lane from canvas to view pixels: a lane at 200 with a scroll of 50.4 and the
        // lanes starting at 72 is drawn at 222.
        const juce::Rectangle<int> row (area.getX(),
                                        scene.dropTargetLane.getY() - (int) std::lround (geometry.scrollY) + area.getY(),
                                        area.getWidth(),
                                        scene.dropTargetLane.getHeight());
        g.setColour (colour (dropLaneFill));
        g.fillRect (row);
        g.setColour (blue);
        g.drawRect (row, 2);
    }

    if (!scene.dropOverLanes)
        return;

    // Beat 8 at 120 bpm is 4 s. The lower limit of 1 bpm prevents a division by zero.
    const auto seconds = scene.dropBeat * 60.0 / juce::jmax (geometry.bpm, 1.0);
    const auto x = (float) timeToViewX (geometry, seconds);
    g.setColour (colour (dropLine));
    g.fillRect (x - 1.0f, (float) area.getY(), 2.0f, (float) area.getHeight());
}

void paintArrangementOverlays (juce::Graphics& g,
                               const ArrangementGeometry& geometry,
                               const ArrangementOverlayState& state,
                               const OverlayScene& scene)
{
    {
        // The inner block ends this clip before the playhead is painted; otherwise the playhead's
        // head, which lies in the ruler strip, would be cut off.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lanesArea (geometry));
        paintLoopBand (g, geometry, scene);
        paintChangeMarks (g, state, scene.changeMarkRects);
    }

    paintBarOverlays (g, geometry, state, scene.regeneratingRects, scene.repairedRects);
    paintGridLines (g, geometry, scene.gridLinesDrawn);
    paintPlayhead (g, geometry, scene.playheadSeconds, scene.scrubbing);
    paintDropHint (g, geometry, scene);
}
} // namespace UI
