#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/pianoroll/PianoRollKeys.h"

#include "ui/Palette.h"

#include <cmath>
#include <cstring>
#include <tuple>

namespace
{
constexpr int headerHeight = 30, rulerBottom = 54, barThickness = 12;
constexpr juce::uint32 background = Palette::windowBackground, whiteRow = Palette::panelBackground,
                       keyColumn = Palette::trackBackground, headerStrip = 0xff303036,
                       lines = Palette::frameOutline, dimText = Palette::secondaryText, text = Palette::primaryText,
                       playhead = Palette::accent, loopColour = 0xff00bcd4, pendingFill = 0xfff44336,
                       pendingOutline = 0xffffb74d;

using UI::PianoRollKeys::isBlackKey;

/** Solid rectangles written straight into an RGB image with the software renderer's own blend,
    so the pixels match what Graphics::fillRect gives, without its per-call clip and state work
    (a whole-song view fills hundreds of thousands of tiny rectangles a frame). */
struct RectFill
{
    /** Fills in component coordinates an image whose top left sits at used's. */
    RectFill (juce::Image& image, juce::Rectangle<int> used)
        : data (image, 0, 0, used.getWidth(), used.getHeight(), juce::Image::BitmapData::readWrite),
          originX (used.getX()),
          originY (used.getY())
    {
    }

    void operator() (int x, int y, int w, int h, juce::Colour colour)
    {
        const int x0 = juce::jmax (x - originX, 0), x1 = juce::jmin (x - originX + w, data.width);
        const int y0 = juce::jmax (y - originY, 0), y1 = juce::jmin (y - originY + h, data.height);

        if (x0 >= x1 || y0 >= y1)
            return;

        const auto argb = colour.getPixelARGB();

        if (argb.getAlpha() == 0xff)
        {
            // Opaque: the first row pixel by pixel, the others copied from it.
            auto* first = data.getLinePointer (y0) + x0 * data.pixelStride;

            for (int i = x0; i < x1; ++i)
                reinterpret_cast<juce::PixelRGB*> (first + (i - x0) * data.pixelStride)->set (argb);

            for (int row = y0 + 1; row < y1; ++row)
                std::memcpy (data.getLinePointer (row) + x0 * data.pixelStride, first, (size_t) ((x1 - x0) * data.pixelStride));

            return;
        }

        for (int row = y0; row < y1; ++row)
        {
            auto* line = data.getLinePointer (row) + x0 * data.pixelStride;

            for (int i = x0; i < x1; ++i, line += data.pixelStride)
                reinterpret_cast<juce::PixelRGB*> (line)->blend (argb);
        }
    }

    juce::Image::BitmapData data;
    int originX = 0, originY = 0;
};

/** A note box with its outline, on whole pixels: two plain rectangles rather than a rounded path
    per note, since a dense view has thousands of notes on screen. */
void drawNoteBox (RectFill& fill, juce::Rectangle<float> box, juce::Colour inside, juce::Colour outline)
{
    const int x = juce::roundToInt (box.getX()), y = juce::roundToInt (box.getY());
    const int w = juce::jmax (juce::roundToInt (box.getRight()) - x, 2);
    const int h = juce::jmax (juce::roundToInt (box.getBottom()) - y, 2);

    if (w > 2 && h > 2)
    {
        // Opaque boxes need only the outline's frame, as the inside covers the rest; a see-through
        // inside shows the outline under it.
        if (outline.isOpaque() && inside.isOpaque())
        {
            fill (x, y, w, 1, outline);
            fill (x, y + h - 1, w, 1, outline);
            fill (x, y + 1, 1, h - 2, outline);
            fill (x + w - 1, y + 1, 1, h - 2, outline);
        }
        else
        {
            fill (x, y, w, h, outline);
        }

        fill (x + 1, y + 1, w - 2, h - 2, inside);
        return;
    }

    fill (x, y, w, h, inside);
}

/** The velocity tail: a horizontal fade from the note's colour at alpha 0x99 to nothing, one
    column at a time so that a dense view stays on the fast fill path. */
void fillTail (RectFill& fill, float from, float to, float top, float height, juce::Colour colour)
{
    const int x0 = juce::roundToInt (from), x1 = juce::roundToInt (to);
    const int y = juce::roundToInt (top), h = juce::roundToInt (height);
    const int width = x1 - x0;

    if (width <= 0 || h <= 0)
        return;

    for (int i = 0; i < width; ++i)
    {
        const auto alpha = (juce::uint8) juce::roundToInt (0x99 * (1.0f - ((float) i + 0.5f) / (float) width));
        if (alpha > 0)
            fill (x0 + i, y, 1, h, colour.withAlpha (alpha));
    }
}

} // namespace

void PianoRollComponent::paint (juce::Graphics& g)
{
    if (stemInspectorDocked && !embedded)
    {
        g.fillAll (juce::Colour (background));
        paintHeaderStrip (g);
        return;
    }

    const auto area = getNoteArea();

    if (area.isEmpty())
    {
        g.fillAll (juce::Colour (background));
        paintOverNoteArea (g);
        return;
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (area);
        g.fillAll (juce::Colour (background));
    }

    // The note area is drawn into an image of its own with a single clip rectangle; the window's
    // clip (the dirty region less every child) would make each of the many note fills walk a list.
    // Only the dirty part is drawn: a zoomed-in lane is as wide as the song.
    noteLayerArea = area.getIntersection (g.getClipBounds());

    if (! noteLayerArea.isEmpty())
    {
        // The layer only grows, so scroll and zoom steps of varying dirty size allocate nothing.
        if (noteLayer.getWidth() < noteLayerArea.getWidth() || noteLayer.getHeight() < noteLayerArea.getHeight())
            noteLayer = juce::Image (juce::Image::RGB,
                                     juce::jmax (noteLayer.getWidth(), noteLayerArea.getWidth()),
                                     juce::jmax (noteLayer.getHeight(), noteLayerArea.getHeight()),
                                     false);

        {
            juce::Graphics layer (noteLayer);
            layer.reduceClipRegion (0, 0, noteLayerArea.getWidth(), noteLayerArea.getHeight());
            layer.setOrigin (-noteLayerArea.getPosition());
            paintNoteArea (layer, area);
        }

        g.drawImageAt (noteLayer.getClippedImage (noteLayerArea.withZeroOrigin()), noteLayerArea.getX(), noteLayerArea.getY());
    }

    paintOverNoteArea (g);
}

void PianoRollComponent::paintNoteArea (juce::Graphics& g, juce::Rectangle<int> area) const
{
    paintBackgroundRows (g);

    if (!embedded)
        paintGridLines();

    if (loopStartSeconds >= 0.0 && loopStartSeconds < loopEndSeconds && !area.isEmpty())
    {
        const float left = juce::jmax ((float) area.getX(), timeToX (loopStartSeconds));
        const float right = juce::jmin ((float) area.getRight(), timeToX (loopEndSeconds));

        if (right > left)
        {
            g.setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x1a));
            g.fillRect (left, (float) area.getY(), right - left, (float) area.getHeight());
            g.setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x99));
            g.fillRect (left, (float) area.getY(), 2.0f, (float) area.getHeight());
            g.fillRect (right - 2.0f, (float) area.getY(), 2.0f, (float) area.getHeight());
        }
    }

    paintNotes (g);
}

void PianoRollComponent::paintOverNoteArea (juce::Graphics& g)
{
    if (lassoActive)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.fillRect (lasso);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.drawRect (lasso, 1);
    }

    if (!embedded)
    {
        paintKeyboard (g);
        paintRuler (g);
    }

    paintLoopMarkers (g);
    paintPlayhead (g);

    if (!embedded)
    {
        paintHeaderStrip (g);
        g.setColour (juce::Colour (keyColumn));
        g.fillRect (0, getHeight() - barThickness, getKeyboardWidth(), barThickness);
        g.setColour (juce::Colour (headerStrip));
        g.fillRect (getWidth() - barThickness, getHeight() - barThickness, barThickness, barThickness);
        g.fillRect (getWidth() - barThickness, headerHeight, barThickness, rulerBottom - headerHeight);
        g.setColour (juce::Colour (lines));
        g.drawHorizontalLine (getHeight() - barThickness, 0.0f, (float) getWidth());
        g.drawVerticalLine (getWidth() - barThickness, (float) headerHeight, (float) getHeight());
    }

    paintHoverTooltip (g);
}

void PianoRollComponent::paintBackgroundRows (juce::Graphics& g) const
{
    // The layer lies inside the note area, so its own bounds clip the rows as the area would.
    RectFill fill (noteLayer, noteLayerArea);
    fill (noteLayerArea.getX(), noteLayerArea.getY(), noteLayerArea.getWidth(), noteLayerArea.getHeight(),
          juce::Colour (background));
    const auto area = getNoteArea();

    if (area.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);

    int low = 0, high = 0;
    keyRangeBounds (low, high);
    const float row = getRowHeight();
    const int count = (int) std::floor (area.getHeight() / row) + 3;

    for (int key = centreKey - count / 2; key <= centreKey + count / 2 + 1; ++key)
    {
        if (key < low || key > high)
            continue;

        const auto colour = juce::Colour (whiteRow);
        fill (area.getX(), (int) keyToY (key), area.getWidth(), (int) std::ceil (row), isBlackKey (key) ? colour.darker (0.1f) : colour);
    }

    // A lane has no key column, so some rows carry their names inside the lane, at the part of it
    // that the arrangement shows.
    if (embedded && row >= 9.0f)
    {
        g.setFont (juce::Font (juce::jmin (row - 1.5f, 9.5f)));
        const float left = (float) getVisibleLaneSpan().getStart() + 4.0f;
        const float width = samplePadLanes ? 128.0f : 56.0f;

        for (int key = juce::jmax (low, centreKey - count / 2); key <= juce::jmin (high, centreKey + count / 2 + 1); ++key)
        {
            const auto label = getLaneRowLabel (key);

            if (label.text.isEmpty())
                continue;

            g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) (label.prominent ? 0xad : 0x73)));
            g.drawText (label.text, juce::Rectangle<float> (left, keyToY (key), width, row), juce::Justification::centredLeft,
                        true);
        }
    }

    if (embedded)
        paintLaneScrollIndicator (g);
}

void PianoRollComponent::paintGridLines() const
{
    const auto area = getNoteArea();

    if (bpm <= 0 || area.getWidth() < 1 || area.getHeight() < 1)
        return;

    const int d = getGridDivision();
    const double spb = 60.0 / bpm;
    const auto first = (juce::int64) juce::jmax (std::floor (juce::jmax (scrollSeconds, 0.0) / spb * d) - 2.0 * d, 0.0);
    const auto last = (juce::int64) std::ceil ((scrollSeconds + area.getWidth() / (zoom * 100.0)) / spb * d) + 2 * d;
    const auto colour = juce::Colour (lines);
    const juce::Colour bar = colour.withAlpha (0.6f), beat = colour.withAlpha (0.25f), step = colour.withAlpha (0.12f);
    RectFill fill (noteLayer, noteLayerArea);

    for (auto i = first; i <= last; ++i)
    {
        const float x = timeToX ((double) i / d * spb);

        if (x < (float) area.getX() || x >= (float) area.getRight())
            continue;

        fill ((int) x, area.getY(), 1, area.getHeight(), i % (4 * d) == 0 ? bar : (i % d == 0 ? beat : step));
    }
}

void PianoRollComponent::paintNotes (juce::Graphics& g) const
{
    const auto area = getNoteArea();

    if (area.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    RectFill fill (noteLayer, noteLayerArea);

    const float row = getRowHeight();
    const float areaLeft = (float) area.getX(), areaRight = (float) area.getRight();
    const float areaTop = (float) area.getY(), areaBottom = (float) area.getBottom();

    // The note mappings with their terms taken out of the loops over every cached note.
    const double originTime = embedded ? 0.0 : scrollSeconds, pixelsPerSecond = 100.0 * zoom;
    const float originX = (float) getKeyboardWidth(), middle = areaTop + (float) area.getHeight() * 0.5f;
    const auto xOf = [&] (double t) { return (float) ((t - originTime) * pixelsPerSecond) + originX; };
    const auto yOf = [&] (int key) { return row * (float) (centreKey - key) + middle; };
    const auto visibleX = [&] (const NoteEntry& n, float& left, float& right)
    {
        left = xOf (n.startSeconds);
        right = juce::jmax (xOf (n.endSeconds), left + 2.0f);
        left = juce::jmax (left, areaLeft);
        return right >= areaLeft && left < areaRight;
    };

    // Only notes that can reach the layer are visited, still in cache order so overlaps draw alike.
    const bool useIndex = findLayerNotes (originTime, pixelsPerSecond, originX);
    const auto forEachNote = [&] (auto&& draw)
    {
        if (useIndex)
            for (const int i : layerNotes)
                draw ((size_t) i);
        else
            for (size_t i = 0; i < notes.size(); ++i)
                draw (i);
    };

    if (!embedded && activeTrack >= 0 && ghostNotes)
    {
        forEachNote ([&] (size_t i)
        {
            const auto& n = notes[i];

            if (n.track == activeTrack || !isTrackVisible (n.track))
                return;

            float left = 0.0f, right = 0.0f;
            const float y = yOf (n.note) + 1.5f;

            if (y > areaBottom || y + row < areaTop || !visibleX (n, left, right))
                return;

            const auto& ghost = shades.ghost (getTrackColour (n.track));
            const juce::Rectangle<float> box (left, y, right - left, juce::jmax (row - 3.0f, 2.0f));
            drawNoteBox (fill, box, ghost.fill, ghost.outline);
        });
    }

    const auto selectedShade = NoteShades::shadeOf (juce::Colours::white);

    forEachNote ([&] (size_t i)
    {
        const auto& n = notes[i];

        if ((activeTrack >= 0 && n.track != activeTrack) || !isTrackVisible (n.track))
            return;

        float left = 0.0f, right = 0.0f;
        const float y = yOf (n.note) + 1.0f;

        if (y > areaBottom || y + row < areaTop || !visibleX (n, left, right))
            return;

        const bool selected = selectedFlags.size() > i && selectedFlags[i] != 0;

        const auto& trackShade = shades.note (getTrackColour (n.track), n.velocity);
        const auto shade = selected ? selectedShade
                           : (int) i == hoveredNote ? NoteShades::shadeOf (trackShade.fill.brighter (0.3f))
                                                    : trackShade;
        const auto colour = shade.fill;

        // Louder notes trail a short fade, up to a tenth of a second at full velocity.
        if (!selected)
        {
            const float tailEnd = xOf (n.endSeconds + n.velocity / 127.0 * 0.1);

            if (tailEnd > right && tailEnd <= areaRight)
                fillTail (fill, right, tailEnd, y + 2.0f, row - 4.0f, colour);
        }

        drawNoteBox (fill, { left, y, right - left, row - 2.0f }, colour, shade.outline);

        const float h = n.velocity / 127.0f * (row - 4.0f);
        const int barBottom = (int) (y - 1.0f + row - 2.0f);
        fill (juce::roundToInt (left) + 1, barBottom - juce::roundToInt (h), 2, juce::roundToInt (h), shade.bar);
    });

    // Pad notes the deck is still recording, and a key of the key column being recorded, with the
    // length it has so far.
    if (bpm > 0)
    {
        const double spb = 60.0 / bpm;
        const auto bounds = area.toFloat();
        const auto drawPending = [&] (const PendingPadNote& p)
        {
            const float x0 = timeToX (p.startBeats * spb);
            const float x1 = timeToX ((juce::jmax (p.lengthBeats, 1.0 / 32.0) + p.startBeats) * spb);
            const juce::Rectangle<float> box (x0, keyToY (p.note) + 1.0f, juce::jmax (x1 - x0, 6.0f), juce::jmax (row - 2.0f, 2.0f));
            if (! box.intersects (bounds))
                return;
            g.setColour (juce::Colour (pendingFill).withAlpha ((juce::uint8) 0x8c));
            g.fillRoundedRectangle (box, 2.5f);
            g.setColour (juce::Colour (pendingOutline));
            g.drawRoundedRectangle (box, 2.5f, 1.4f);
        };

        for (const auto& p : pendingPadNotes)
            drawPending (p);

        if (keyRecordPending)
            drawPending ({ recordNote, recordStartBeat, getKeyRecordLength() });
    }
}

juce::String PianoRollComponent::formatBarFraction (int position, int stepsPerBar)
{
    if (position <= 0 || stepsPerBar <= 0)
        return {};

    int a = position, b = stepsPerBar;
    while (b != 0)
        std::tie (a, b) = std::make_tuple (b, a % b);
    return juce::String (position / a) + "/" + juce::String (stepsPerBar / a);
}

juce::Rectangle<int> PianoRollComponent::getGridLabelBounds() const
{
    if (embedded)
        return {};

    const auto label = getGridLabel();
    const int tw = (int) std::ceil (juce::Font (11.0f).getStringWidthFloat (label));
    const int pillW = juce::jmax (tw + 14, 58);
    const int usable = stemInspectorDocked ? getWidth() : getWidth() - barThickness;
    const int x = juce::jmax (getKeyboardWidth() + 4, usable - pillW - 4);
    return { x, 33, juce::jmax (juce::jmin (usable - x - 2, pillW), 0), 18 };
}

void PianoRollComponent::paintRuler (juce::Graphics& g) const
{
    if (embedded)
        return;

    const int keys = getKeyboardWidth();
    const int right = stemInspectorDocked ? getWidth() : juce::jmax (keys, getWidth() - barThickness);
    g.setColour (juce::Colour (whiteRow).darker (0.1f));
    g.fillRect (0, headerHeight, right, rulerBottom - headerHeight);
    g.setColour (juce::Colour (lines));
    g.fillRect (0, rulerBottom - 1, right, 1);

    const auto pill = getGridLabelBounds();

    if (bpm > 0)
    {
        const int d = getGridDivision();
        const double spb = 60.0 / bpm;
        const int limit = juce::jmax (keys, pill.getX() - 4);
        const double beatPx = zoom * 100.0 * spb;
        const bool showBeatNumbers = beatPx >= 65.0;
        const int stepsPerBar = 4 * d;
        const double subPx = beatPx / d;
        const bool showFractions = subPx >= 22.0;
        const auto first = (juce::int64) juce::jmax (std::floor (juce::jmax (scrollSeconds, 0.0) / spb * d) - stepsPerBar, 0.0);
        const auto last = (juce::int64) std::ceil ((juce::jmax (right - keys, 1) / (zoom * 100.0) + scrollSeconds) / spb * d)
                          + stepsPerBar;

        const juce::Font barFont (13.0f, juce::Font::bold), beatFont (10.0f), fractionFont (9.0f);
        const auto widest = juce::jmax (barFont.getStringWidthFloat ("99"),
                                        barFont.getStringWidthFloat (juce::String (last / stepsPerBar + 1)));
        const int w = juce::jmax ((int) std::ceil (widest) + 10, 32);
        int k = 32;
        for (int candidate : { 1, 2, 4, 8, 16, 32 })
            if (w <= candidate * 4 * beatPx)
            {
                k = candidate;
                break;
            }
        const int fractionStep = juce::jmin (juce::jmax (d < 4 ? 1 : d / 2, juce::jmax ((int) std::ceil (20.0 / subPx), 1)),
                                             stepsPerBar);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (keys, headerHeight, juce::jmax (limit - keys, 0), rulerBottom - headerHeight);
        float lastBarNumberEnd = -1.0e9f, lastFractionX = -1.0e9f;

        const auto fraction = [&] (juce::int64 i, float x, int alpha)
        {
            if (! showFractions || (i % stepsPerBar) % fractionStep != 0 || (float) limit < x + 36.0f)
                return;
            const auto label = formatBarFraction ((int) (i % stepsPerBar), stepsPerBar);
            if (label.isEmpty() || x < lastFractionX + 26.0f)
                return;
            g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) alpha));
            g.setFont (fractionFont);
            g.drawText (label, juce::Rectangle<float> (x + 2.0f, (float) headerHeight, 34.0f, 12.0f),
                        juce::Justification::centredLeft, true);
            lastFractionX = x;
        };

        for (auto i = first; i <= last; ++i)
        {
            const float x = timeToX ((double) i / d * spb);
            if (x < (float) keys || x > (float) limit)
                continue;

            if (i % stepsPerBar == 0)
            {
                g.setColour (juce::Colour (text));
                g.fillRect (x, 40.0f, 1.0f, 14.0f);
                const auto bar = i / stepsPerBar;
                if (bar % k == 0)
                {
                    const auto number = juce::String (bar + 1);
                    const float tw = barFont.getStringWidthFloat (number);
                    if (x + 3.0f >= lastBarNumberEnd + 4.0f && x + 3.0f + tw + 4.0f <= (float) limit)
                    {
                        g.setColour (juce::Colour (text).withAlpha ((juce::uint8) 0xf2));
                        g.setFont (barFont);
                        g.drawText (number, juce::Rectangle<float> (x + 3.0f, (float) headerHeight, tw + 4.0f, 12.0f),
                                    juce::Justification::centredLeft, false);
                        lastBarNumberEnd = x + 3.0f + tw + 4.0f;
                    }
                }
            }
            else if (i % d == 0)
            {
                g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) 0x80));
                g.fillRect (x, 48.0f, 1.0f, 6.0f);
                if (showBeatNumbers && (float) limit >= x + 18.0f)
                {
                    g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) 0xd9));
                    g.setFont (beatFont);
                    g.drawText (juce::String ((i / d) % 4 + 1), juce::Rectangle<float> (x + 2.0f, 42.0f, 16.0f, 12.0f),
                                juce::Justification::centredLeft, true);
                }
                else if (! showBeatNumbers)
                {
                    fraction (i, x, 0x99);
                }
            }
            else
            {
                g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) 0x40));
                g.fillRect (x, 51.0f, 1.0f, 3.0f);
                fraction (i, x, 0x80);
            }
        }
    }

    if (pill.getWidth() > 24)
    {
        g.setColour (juce::Colour (headerStrip));
        g.fillRoundedRectangle (pill.toFloat(), 3.0f);
        g.setColour (juce::Colour (lines));
        g.drawRoundedRectangle (pill.toFloat(), 3.0f, 1.0f);
        g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) 0xeb));
        g.setFont (juce::Font (11.0f));
        g.drawText (getGridLabel(), pill, juce::Justification::centred, false);
    }

    // Position readout in the ruler's left corner.
    g.setColour (juce::Colour (0xffe67e22));
    g.fillRect (0, headerHeight, keys, rulerBottom - headerHeight);
    g.setColour (juce::Colour (text));
    g.setFont (juce::Font (11.0f));
    g.drawText (formatBarsBeatsTicks (playheadSeconds), juce::Rectangle<int> (4, headerHeight, keys - 8, rulerBottom - headerHeight),
                juce::Justification::centred, true);
}

void PianoRollComponent::paintPlayhead (juce::Graphics& g) const
{
    const auto area = getNoteArea();
    const float x = timeToX (playheadSeconds);

    if (x < (float) area.getX() || x > (float) area.getRight())
        return;

    const float top = embedded ? 0.0f : (float) headerHeight;
    g.setColour (juce::Colour (playhead));
    g.fillRect ((float) (int) x, top, 1.0f, (float) area.getBottom() - top);
    juce::Path triangle;
    triangle.addTriangle (x - 5.0f, top, x + 5.0f, top, x, top + 8.0f);
    g.fillPath (triangle);
}
