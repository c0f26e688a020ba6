/*
 * Paints the piano roll: the note area goes through a pixel layer, the panels and markers straight
 * to the window. paint asks the layer which parts need drawing, has paintNoteLayerPart fill them,
 * copies the image out and adds what lies on top. Filling a part first prepares the row lines,
 * track inks and note lists that all bands read; then the bands are painted, side by side on
 * workers when the part is large. The panels may be drawn during that time, and a pointer that
 * runBands clears tells paint whether they were.
 */
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/pianoroll/PianoRollKeys.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"

#include <cmath>
#include <cstring>
#include <optional>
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

using Ink = NoteLayer::Ink;
using Writer = NoteLayer::Writer;

/** A note box with its outline, on whole pixels: two plain rectangles rather than a rounded path
    per note, since a dense view has thousands of notes on screen. */
void drawNoteBox (Writer& fill, juce::Rectangle<float> box, const Ink& inside, const Ink& outline)
{
    // Both edges are rounded, not the width, so notes that share an edge meet without a gap: 10.4
    // to 20.6 becomes 10 to 21, 11 pixels wide.
    const int x = juce::roundToInt (box.getX()), y = juce::roundToInt (box.getY());
    const int w = juce::jmax (juce::roundToInt (box.getRight()) - x, 2);
    const int h = juce::jmax (juce::roundToInt (box.getBottom()) - y, 2);

    // A box two pixels wide or high has no room inside an outline, so it is filled plainly with
    // the inside colour.
    if (w > 2 && h > 2)
    {
        // Opaque boxes need only the outline's frame, as the inside covers the rest; a see-through
        // inside shows the outline under it.
        if (outline.isOpaque() && inside.isOpaque())
        {
            fill.fill (x, y, w, 1, outline);
            fill.fill (x, y + h - 1, w, 1, outline);
            fill.fill (x, y + 1, 1, h - 2, outline);
            fill.fill (x + w - 1, y + 1, 1, h - 2, outline);
        }
        else
        {
            fill.fill (x, y, w, h, outline);
        }

        fill.fill (x + 1, y + 1, w - 2, h - 2, inside);
        return;
    }

    fill.fill (x, y, w, h, inside);
}

/** The velocity tail: a horizontal fade from the note's colour at alpha 0x99 to nothing, one
    column at a time so that a dense view stays on the fast fill path. */
void fillTail (Writer& fill, float from, float to, float top, float height, juce::Colour colour, NoteTailInks& inks)
{
    const int x0 = juce::roundToInt (from), x1 = juce::roundToInt (to);
    const int y = juce::roundToInt (top), h = juce::roundToInt (height);
    const int width = x1 - x0;

    if (width <= 0 || h <= 0)
        return;

    for (int i = 0; i < width; ++i)
    {
        // Taken at the middle of each column: a tail 4 pixels wide gets the alphas 134, 96, 57 and
        // 19.
        const auto alpha = (juce::uint8) juce::roundToInt (0x99 * (1.0f - ((float) i + 0.5f) / (float) width));
        if (alpha > 0)
            fill.fill (x0 + i, y, 1, h, inks.of (colour, alpha));
    }
}

} // namespace

void PianoRollComponent::paint (juce::Graphics& g)
{
    // A docked editor shows nothing but its header, so the note layer and the overlays are left
    // alone.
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
        // The layer's image covers the note area at the end, so the background is filled around it
        // and not under it.
        g.excludeClipRegion (area);
        g.fillAll (juce::Colour (background));
    }

    // The note area is drawn into an image of its own with a single clip rectangle; the window's
    // clip (the dirty region less every child) would make each of the many note fills walk a list.
    // The editor keeps the image between frames and draws again only what its view no longer
    // shows; a lane, as wide as the song, draws only its dirty part.
    const auto dirty = area.getIntersection (g.getClipBounds());

    if (dirty.isEmpty())
    {
        paintOverNoteArea (g);
        return;
    }

    const bool keep = !embedded && !keyRecordPending; // a key being recorded grows every frame
    // The layer's pixels follow from these values: row and time positions, loop shading, grid and
    // ghost notes. A new setting that changes what the layer shows has to be represented here too.
    const NoteLayer::View view { area,      scrollSeconds, loopStartSeconds, loopEndSeconds, zoom,
                                 getRowHeight(), centreKey, bpm, activeTrack, ghostNotes, layerVersion };

    // An index may be left from a longer list of notes, hence the check. The footprints are marked
    // before prepare is called, so that it can take them into account when it picks the parts to
    // draw.
    for (const int i : restyledNotes)
        if (i < (int) notes.size())
            noteLayer.markStale (getNoteFootprint (i));

    restyledNotes.clear();

    // The key column, ruler and header lie beside the note area: the message thread draws them
    // while the workers draw the notes, when they do. A lasso lies under them: with one, they wait.
    panelsBeside = embedded || lassoActive ? nullptr : &g;

    for (const auto& part : noteLayer.prepare (area, dirty, view, keep))
    {
        // The methods that fill the layer take the part from this member, so it has to be set
        // before each call.
        noteLayerArea = part;
        paintNoteLayerPart (area);
    }

    // A null pointer alone proves nothing, as it also starts out null for a lane or a lasso.
    // Outside those two cases it means that runBands has painted the panels.
    const bool panelsDrawn = !embedded && !lassoActive && panelsBeside == nullptr;
    // Cleared even when no band run used it, so that it does not outlast this paint's graphics.
    panelsBeside = nullptr;
    noteLayer.markDrawn();
    g.drawImageAt (noteLayer.getPart (dirty), dirty.getX(), dirty.getY());

    // The panels go under the overlays. If the workers' run has not drawn them, paintOverNoteArea
    // does, after the lasso.
    if (panelsDrawn)
        paintOverlays (g);
    else
        paintOverNoteArea (g);
}

// Needs paintWorkers to exist. Both calls come with more than one band, and paintNoteLayerPart
// arrives at such a count only when there are workers.
template <typename Job>
void PianoRollComponent::runBands (int bands, Job& job)
{
    if (panelsBeside == nullptr)
    {
        (*paintWorkers)->run (bands, job);
        return;
    }

    auto besides = [this]
    {
        // The note layer is drawn with the context's opacity, so the panels' colours must not stay.
        const juce::Graphics::ScopedSaveState state (*panelsBeside);
        // Painted once a frame: with several parts to draw, the next run finds the pointer null
        // and takes the plain path above.
        paintPanels (*panelsBeside);
        panelsBeside = nullptr;
    };
    (*paintWorkers)->run (bands, job, besides);
}

void PianoRollComponent::paintNoteLayerPart (juce::Rectangle<int> area)
{
    // At zoom 1 a second is 100 pixels wide. A lane begins at time zero and ignores the scroll
    // position.
    const double originTime = embedded ? 0.0 : scrollSeconds, pixelsPerSecond = 100.0 * zoom;

    // The first band has to exist before its shades are used for the track inks below.
    if (paintBands.empty())
        paintBands.push_back (std::make_unique<PaintBand>());

    // The tracks' inks, worked out once a paint rather than once a note.
    auto& shades = paintBands.front()->shades;
    trackInks.resize (trackColours.size());

    // trackVisible is read at the same index, so it needs an entry for every track colour.
    for (size_t t = 0; t < trackColours.size(); ++t)
    {
        const auto& ghost = shades.ghost (trackColours[t]);
        trackInks[t] = { ghost.fillInk, ghost.outlineInk, trackVisible[t] };
    }

    // A large part of many notes is drawn in bands of rows side by side; the rare states drawn
    // through the framework's graphics with a path stay on the message thread.
    constexpr int bandHeight = 64;
    const auto part = noteLayerArea;
    // True when nothing in this part needs the framework's graphics: a lane's labels, a key being
    // recorded and pending pad notes all do. Narrow parts, such as the sliver a scroll uncovers,
    // also take the other path.
    const bool direct = !embedded && !keyRecordPending && pendingPadNotes.empty() && part.getWidth() >= 256;
    const bool plain = direct && part.getHeight() >= 2 * bandHeight;

    // The workers are fetched at the first large paint of at least 2048 notes and then kept, so a
    // small roll does without them.
    if (plain && notes.size() >= 2048 && paintWorkers == nullptr)
        paintWorkers = std::make_unique<juce::SharedResourcePointer<PaintWorkers>>();

    // The same bands whether or not the workers share them, so a frame looks the same either way.
    const int bandsOfPart = paintWorkers != nullptr && (*paintWorkers)->getNumWorkers() > 0
                                ? (part.getHeight() + bandHeight - 1) / bandHeight
                                : 1;

    // A part 600 pixels high makes (600 + 63) / 64 = 10 bands, the last with the remaining 24
    // rows. The list grows but is not cut back, so the bands keep their storage and shades between
    // paints.
    while ((int) paintBands.size() < bandsOfPart)
        paintBands.push_back (std::make_unique<PaintBand>());

    // Has to be done before any band is painted, as the bands copy their rows out of these lines.
    makeRowLines (part);

    // With each key's notes in rows of their own, a band reads only the notes of its keys, packed
    // together, instead of every note of the view. The rows a scroll uncovers are one such band:
    // a few keys' notes rather than all of a whole song's.
    const bool inBands = plain && bandsOfPart > 1;

    // Tried first for many notes. It gives up when a note lies outside the key range or when
    // neighbouring keys' notes would overlap, and the lists by start time or cache order below
    // take over. Without bands, the whole part is passed as a single one.
    if (direct && notes.size() >= 2048
        && findKeyNotes (inBands ? bandsOfPart : 1, inBands ? bandHeight : part.getHeight(), originTime, pixelsPerSecond,
                         (float) getKeyboardWidth()))
    {
        auto job = [this, area] (int b) { paintBand (*paintBands[(size_t) b], area, false, nullptr); };

        // A single band is painted right here, without the cost of waking the workers.
        if (inBands)
            runBands (bandsOfPart, job);
        else
            job (0);

        return;
    }

    const bool useIndex = findLayerNotes (originTime, pixelsPerSecond, (float) getKeyboardWidth());
    const size_t visited = useIndex ? layerNotes.size() : notes.size();
    // Counts the notes to visit rather than all of them: a close view of a long song may have few,
    // which one band handles.
    const bool large = plain && visited >= 2048;
    const int bands = large ? bandsOfPart : 1;

    if (bands == 1)
    {
        // The first band may still carry the flags of an earlier paint, and a stale one would make
        // paintNotes read the wrong list. So both are reset here.
        auto& band = *paintBands.front();
        band.clip = part;
        band.listed = false;
        band.byKey = false;

        // Framework graphics only for what the fast fills do not draw; most frames need none.
        std::optional<juce::Graphics> layer;

        if (embedded || keyRecordPending || !pendingPadNotes.empty())
        {
            // The shifted origin lets the drawing code go on using component coordinates although
            // the image starts elsewhere; the clip keeps it from touching pixels outside this
            // part.
            layer.emplace (noteLayer.getImage());
            layer->setOrigin (-noteLayer.getOrigin());
            layer->reduceClipRegion (part);
        }

        paintBand (band, area, useIndex, layer ? &*layer : nullptr);
        return;
    }

    for (int b = 0; b < bands; ++b)
    {
        auto& band = *paintBands[(size_t) b];
        // The intersection shortens the last band when the part's height is no multiple of 64.
        band.clip = part.withTrimmedTop (b * bandHeight).withHeight (bandHeight).getIntersection (part);
        band.notes.clear();
        band.listed = true;
        band.byKey = false;
    }

    // Each note goes to the bands its box, tail and velocity bar can reach, in cache order.
    const float row = getRowHeight();
    const float middle = (float) area.getY() + (float) area.getHeight() * 0.5f;
    const bool ghostsShown = activeTrack >= 0 && ghostNotes;
    const auto add = [&] (int i)
    {
        const auto& n = notes[(size_t) i];

        // Notes that would not be drawn anyway are left out here once, instead of being skipped
        // again in each band.
        if (activeTrack >= 0 && n.track != activeTrack && !ghostsShown)
            return;

        const float y = row * (float) (centreKey - n.note) + middle;
        // Reaches a little past the row on both sides to allow for rounding. Listing a note in one
        // band too many costs a clipped fill, while leaving it out of one would cut it off at the
        // band's edge.
        const int top = (int) std::floor (y) - 2 - part.getY();
        const int bottom = (int) std::ceil (y + juce::jmax (row, 4.0f)) + 3 - part.getY();

        if (bottom <= 0 || top >= part.getHeight())
            return;

        // The bottom is exclusive, hence the -1: a note from 60 to 70 goes to bands 60 / 64 = 0
        // and 69 / 64 = 1, and each draws its own share.
        const int last = juce::jmin ((bottom - 1) / bandHeight, bands - 1);

        for (int b = juce::jmax (top, 0) / bandHeight; b <= last; ++b)
            paintBands[(size_t) b]->notes.push_back (i);
    };

    if (useIndex)
        for (const int i : layerNotes)
            add (i);
    else
        for (size_t i = 0; i < notes.size(); ++i)
            add ((int) i);

    auto job = [this, area] (int b) { paintBand (*paintBands[(size_t) b], area, false, nullptr); };
    runBands (bands, job);
}

// Can run for several bands at the same time, so it writes to the band's own members and the
// pixels in its clip, and reads the rest. Whatever it reads has to be ready before the run. Worker
// runs pass no graphics, which leaves out all that needs them.
void PianoRollComponent::paintBand (PaintBand& band, juce::Rectangle<int> area, bool useIndex, juce::Graphics* g) const
{
    // Copies opaque rows over whatever the image held, so it has to come before anything that
    // blends on top.
    paintBackgroundRows (band, g);

    // A lane draws its loop range over its row names.
    if (embedded && g != nullptr && loopStartSeconds >= 0.0 && loopStartSeconds < loopEndSeconds)
    {
        // The editor has the same tint and edge lines worked into its row lines by makeRowLines,
        // so this is for lanes alone.
        const float left = juce::jmax ((float) area.getX(), timeToX (loopStartSeconds));
        const float right = juce::jmin ((float) area.getRight(), timeToX (loopEndSeconds));

        if (right > left)
        {
            g->setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x1a));
            g->fillRect (left, (float) area.getY(), right - left, (float) area.getHeight());
            g->setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x99));
            g->fillRect (left, (float) area.getY(), 2.0f, (float) area.getHeight());
            g->fillRect (right - 2.0f, (float) area.getY(), 2.0f, (float) area.getHeight());
        }
    }

    paintNotes (band, useIndex, g);
}

void PianoRollComponent::makeRowLines (juce::Rectangle<int> part)
{
    const auto width = (size_t) part.getWidth();
    // Three lines of three bytes a pixel, one after the other: a part 800 pixels wide takes 7200
    // bytes.
    rowLines.resize (width * 3 * 3);
    // The order is tied to the enum in paintBackgroundRows, whose values 0, 1 and 2 choose the
    // line to copy.
    const juce::Colour kinds[] = { juce::Colour (background), juce::Colour (whiteRow), juce::Colour (whiteRow).darker (0.1f) };

    for (int kind = 0; kind < 3; ++kind)
    {
        const auto ink = Ink::of (kinds[kind]);
        auto* line = rowLines.data() + (size_t) kind * width * 3;

        for (size_t i = 0; i < width; ++i)
            ink.writeTo (line + i * 3);
    }

    // A lane gets no grid lines, and its loop range is drawn in paintBand instead.
    if (embedded)
        return;

    // Comes before the loop range, so that the tint lies over the grid lines as well.
    paintGridLines (part);

    // The loop range covers the note area's whole height, so it shades each column of every kind
    // of row alike: drawn once over the three lines, as the framework draws it.
    const auto area = getNoteArea();
    const float left = juce::jmax ((float) area.getX(), timeToX (loopStartSeconds));
    const float right = juce::jmin ((float) area.getRight(), timeToX (loopEndSeconds));

    if (!(loopStartSeconds >= 0.0 && loopStartSeconds < loopEndSeconds) || !(right > left))
        return;

    // The image is replaced only when it is too narrow. It may therefore be wider than the part,
    // which is why the copies go by width and not by the image's size.
    if (loopLines.getWidth() < (int) width)
        loopLines = juce::Image (juce::Image::RGB, (int) width, 3, false);

    {
        // The block ends the pixel access before a Graphics draws on the same image. The copy
        // relies on both buffers having three bytes a pixel.
        juce::Image::BitmapData data (loopLines, juce::Image::BitmapData::readWrite);

        for (int kind = 0; kind < 3; ++kind)
            std::memcpy (data.getLinePointer (kind), rowLines.data() + (size_t) kind * width * 3, width * 3);
    }

    {
        juce::Graphics g (loopLines);
        // Puts the part's left edge at column 0 while left and right stay in component
        // coordinates: with a part at 300, a loop start at 350 lands in column 50.
        g.setOrigin ({ -part.getX(), 0 });
        g.reduceClipRegion (part.getX(), 0, (int) width, 3);
        g.setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x1a));
        g.fillRect (left, 0.0f, right - left, 3.0f);
        g.setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x99));
        g.fillRect (left, 0.0f, 2.0f, 3.0f);
        g.fillRect (right - 2.0f, 0.0f, 2.0f, 3.0f);
    }

    const juce::Image::BitmapData data (loopLines, juce::Image::BitmapData::readOnly);

    for (int kind = 0; kind < 3; ++kind)
        std::memcpy (rowLines.data() + (size_t) kind * width * 3, data.getLinePointer (kind), width * 3);
}

void PianoRollComponent::paintOverNoteArea (juce::Graphics& g)
{
    // Comes before the panels, so a lasso dragged out over the key column or ruler disappears
    // under them.
    if (lassoActive)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.fillRect (lasso);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.drawRect (lasso, 1);
    }

    if (!embedded)
        paintPanels (g);

    paintOverlays (g);
}

// Also called from runBands while the bands are being painted, so it must not change anything that
// they read.
void PianoRollComponent::paintPanels (juce::Graphics& g) const
{
    paintKeyboard (g);
    paintRuler (g);
    paintHeaderStrip (g);
}

void PianoRollComponent::paintOverlays (juce::Graphics& g)
{
    // The brackets and the playhead start at the top of the ruler, so they have to follow the
    // panels or the ruler would cover them.
    paintLoopMarkers (g);
    paintPlayhead (g);

    if (!embedded)
    {
        g.setColour (juce::Colour (keyColumn));
        g.fillRect (0, getHeight() - barThickness, getKeyboardWidth(), barThickness);
        g.setColour (juce::Colour (headerStrip));
        g.fillRect (getWidth() - barThickness, getHeight() - barThickness, barThickness, barThickness);
        g.fillRect (getWidth() - barThickness, headerHeight, barThickness, rulerBottom - headerHeight);
        // The lines follow the fills, which begin on the same pixel row and column and would hide
        // them.
        g.setColour (juce::Colour (lines));
        g.drawHorizontalLine (getHeight() - barThickness, 0.0f, (float) getWidth());
        g.drawVerticalLine (getWidth() - barThickness, (float) headerHeight, (float) getHeight());
    }

    // Last, so that the hover box lies over everything else.
    paintHoverTooltip (g);
}

void PianoRollComponent::paintBackgroundRows (PaintBand& band, juce::Graphics* g) const
{
    // Each pixel row is the background, a white key's or a black key's row, with the grid lines
    // over it: three lines of pixels made once, copied into every row.
    Writer out (noteLayer, band.clip);
    auto& rowKinds = band.rowKinds;
    const auto clip = out.getClip();
    const auto area = getNoteArea();

    if (clip.isEmpty())
        return;

    enum : juce::uint8 { none, white, black };
    // One entry for each pixel row of the band. Rows that no key claims, above or below the key
    // range, stay plain background.
    rowKinds.assign ((size_t) clip.getHeight(), none);

    int low = 0, high = 0;
    keyRangeBounds (low, high);
    const float row = getRowHeight();
    const int count = (int) std::floor (area.getHeight() / row) + 3;

    for (int key = centreKey - count / 2; key <= centreKey + count / 2 + 1; ++key)
    {
        if (key < low || key > high)
            continue;

        const int top = juce::jmax ((int) keyToY (key), clip.getY());
        // Cut to the band, so the index below stays inside rowKinds. For a key outside the band,
        // bottom is not past top and the loop does nothing.
        const int bottom = juce::jmin ((int) keyToY (key) + (int) std::ceil (row), clip.getBottom(), area.getBottom());

        // Rounding up lets rows share a pixel: with a height of 16.4, a key at 100 ends at 117
        // while the next lower one starts at 116. Keys run upwards here as in paintKeyboard, so
        // the higher key takes it.
        for (int y = top; y < bottom; ++y)
            rowKinds[(size_t) (y - clip.getY())] = isBlackKey (key) ? black : white;
    }

    // The band's columns within the part that rowLines was made for.
    const auto width = (size_t) noteLayerArea.getWidth();
    const auto* lines = rowLines.data() + (size_t) (clip.getX() - noteLayerArea.getX()) * 3;

    // The kind times the line's length finds the source: with 800 columns, a black key's line
    // starts 4800 bytes after the first.
    for (int y = clip.getY(); y < clip.getBottom(); ++y)
        out.copyRow (lines + rowKinds[(size_t) (y - clip.getY())] * width * 3, y, y + 1);

    if (g == nullptr)
        return;

    // A lane has no key column, so some rows carry their names inside the lane, at the part of it
    // that the arrangement shows.
    if (embedded && row >= 9.0f)
    {
        // Keeps the text smaller than its row: 7.5 for a row of 9, and 9.5 from a row of 11
        // upwards.
        g->setFont (juce::Font (juce::jmin (row - 1.5f, 9.5f)));
        // Follows the visible stretch of the lane, so the names stay in view while the arrangement
        // scrolls.
        const float left = (float) getVisibleLaneSpan().getStart() + 4.0f;
        const float labelWidth = samplePadLanes ? 128.0f : 56.0f;

        for (int key = juce::jmax (low, centreKey - count / 2); key <= juce::jmin (high, centreKey + count / 2 + 1); ++key)
        {
            const auto label = getLaneRowLabel (key);

            if (label.text.isEmpty())
                continue;

            g->setColour (juce::Colour (dimText).withAlpha ((juce::uint8) (label.prominent ? 0xad : 0x73)));
            UI::PaintedText::drawShrunk (*g, label.text,
                                         juce::Rectangle<float> (left, keyToY (key), labelWidth, row).toNearestInt(),
                                         juce::Justification::centredLeft, juce::jmin (7.0f, row - 1.5f));
        }
    }

    if (embedded)
        paintLaneScrollIndicator (*g);
}

void PianoRollComponent::paintGridLines (juce::Rectangle<int> clip)
{
    const auto area = getNoteArea();

    // The tempo divides below, so zero has to leave here; such a view simply has no grid.
    if (bpm <= 0 || area.getWidth() < 1 || area.getHeight() < 1)
        return;

    const int d = getGridDivision();
    const double spb = 60.0 / bpm;
    // Steps are counted from the start of the song, with two beats to spare and nothing before
    // zero. At 120 bpm with 4 steps a beat, a scroll of 10 seconds is step 80, so the loop starts
    // at 72.
    const auto first = (juce::int64) juce::jmax (std::floor (juce::jmax (scrollSeconds, 0.0) / spb * d) - 2.0 * d, 0.0);
    const auto last = (juce::int64) std::ceil ((scrollSeconds + area.getWidth() / (zoom * 100.0)) / spb * d) + 2 * d;
    const auto colour = juce::Colour (lines);
    // A bar is four beats. With d = 4, step 16 is a bar line, 20 a beat and 21 a plain step, and
    // the strongest kind that fits decides the ink.
    const Ink bar = Ink::of (colour.withAlpha (0.6f)), beat = Ink::of (colour.withAlpha (0.25f)),
              step = Ink::of (colour.withAlpha (0.12f));
    const auto width = (size_t) clip.getWidth();

    for (auto i = first; i <= last; ++i)
    {
        const float x = timeToX ((double) i / d * spb);

        if (x < (float) area.getX() || x >= (float) area.getRight())
            continue;

        // Counted from the part's left edge, as rowLines holds just the part's columns; lines
        // elsewhere in the note area are skipped.
        const int column = (int) x - clip.getX();

        if (column < 0 || column >= (int) width)
            continue;

        // A line over every row kind, as a line over the whole height blends into each.
        const auto& ink = i % (4 * d) == 0 ? bar : (i % d == 0 ? beat : step);

        for (size_t kind = 0; kind < 3; ++kind)
            ink.blendOnto (rowLines.data() + (kind * width + (size_t) column) * 3);
    }
}

void PianoRollComponent::paintNotes (PaintBand& band, bool useIndex, juce::Graphics* g) const
{
    const auto area = getNoteArea();

    if (area.isEmpty())
        return;

    Writer fill (noteLayer, band.clip);
    auto& shades = band.shades;

    const float row = getRowHeight();
    const float areaLeft = (float) area.getX(), areaRight = (float) area.getRight();
    const float areaTop = (float) area.getY(), areaBottom = (float) area.getBottom();

    // The note mappings with their terms taken out of the loops over every cached note.
    const double originTime = embedded ? 0.0 : scrollSeconds, pixelsPerSecond = 100.0 * zoom;
    const float originX = (float) getKeyboardWidth(), middle = areaTop + (float) area.getHeight() * 0.5f;
    // The time is subtracted and scaled as a double and made a float last, so positions late in a
    // long song keep their precision.
    const auto xOf = [&] (double t) { return (float) ((t - originTime) * pixelsPerSecond) + originX; };
    const auto yOf = [&] (int key) { return row * (float) (centreKey - key) + middle; };
    const auto visibleX = [&] (const auto& n, float& left, float& right)
    {
        left = xOf (n.startSeconds);
        // The two-pixel minimum is measured from the true start, before the clamp below. The other
        // way round, a note that ended long before the view would seem to reach it.
        right = juce::jmax (xOf (n.endSeconds), left + 2.0f);
        left = juce::jmax (left, areaLeft);
        return right >= areaLeft && left < areaRight;
    };

    // Only notes that can reach the band are visited, still in cache order so overlaps draw alike.
    const auto forEachNote = [&] (auto&& draw)
    {
        // The flags were set by paintNoteLayerPart or findKeyNotes. By key, the order is the
        // cache's within each key but not across keys, which is fine because findKeyNotes refuses
        // rows that overlap.
        if (band.byKey)
        {
            for (const int key : band.keys)
            {
                const auto& k = keyRanges[(size_t) key];

                // The packed copies lie in another order than notes, so each carries its index
                // there, which the selection and hover tests need.
                for (int j = k.first; j < k.last; ++j)
                    draw (keyNotes[(size_t) j], (size_t) keyNotes[(size_t) j].index);
            }
        }
        else if (band.listed)
        {
            for (const int i : band.notes)
                draw (notes[(size_t) i], (size_t) i);
        }
        else if (useIndex)
        {
            for (const int i : layerNotes)
                draw (notes[(size_t) i], (size_t) i);
        }
        else
        {
            for (size_t i = 0; i < notes.size(); ++i)
                draw (notes[i], i);
        }
    };

    const auto tracks = trackInks.size();

    // A pass of its own before the main one, so that ghosts lie beneath the active track's notes.
    if (!embedded && activeTrack >= 0 && ghostNotes)
    {
        const auto& outsideGhost = shades.ghost (getTrackColour (-1));
        // Stands in for notes whose track has no entry in trackInks, so that they still appear as
        // ghosts.
        const TrackInks outside { outsideGhost.fillInk, outsideGhost.outlineInk, true };
        const float ghostHeight = juce::jmax (row - 3.0f, 2.0f);

        forEachNote ([&] (const auto& n, size_t)
        {
            if (n.track == activeTrack)
                return;

            const auto& inks = n.track >= 0 && (size_t) n.track < tracks ? trackInks[(size_t) n.track] : outside;

            if (!inks.visible)
                return;

            float left = 0.0f, right = 0.0f;
            const float y = yOf (n.note) + 1.5f;

            // A rough test that may let a note just outside through; the writer's clip takes care
            // of the exact edge.
            if (y > areaBottom || y + row < areaTop || !visibleX (n, left, right))
                return;

            drawNoteBox (fill, { left, y, right - left, ghostHeight }, inks.ghostFill, inks.ghostOutline);
        });
    }

    const auto selectedShade = NoteShades::shadeOf (juce::Colours::white);

    forEachNote ([&] (const auto& n, size_t i)
    {
        if (activeTrack >= 0 && n.track != activeTrack)
            return;

        // Tracks in the table use the visibility read once for this paint; others have to ask
        // isTrackVisible.
        if (n.track >= 0 && (size_t) n.track < tracks ? !trackInks[(size_t) n.track].visible : !isTrackVisible (n.track))
            return;

        float left = 0.0f, right = 0.0f;
        const float y = yOf (n.note) + 1.0f;

        if (y > areaBottom || y + row < areaTop || !visibleX (n, left, right))
            return;

        // The flags may be fewer than the notes; a note without one counts as not selected.
        const bool selected = selectedFlags.size() > i && selectedFlags[i] != 0;
        const auto& trackShade = shades.note (getTrackColour (n.track), n.velocity);
        const bool hovered = !selected && (int) i == hoveredNote;
        // At most one note is hovered, so its brighter shade is worked out here and not kept in
        // the band's shades.
        const auto hoveredShade = hovered ? NoteShades::shadeOf (trackShade.fill.brighter (0.3f)) : NoteShades::Shade {};
        const auto& shade = selected ? selectedShade : hovered ? hoveredShade : trackShade;

        // Louder notes trail a short fade, up to a tenth of a second at full velocity.
        if (!selected)
        {
            // At zoom 1, velocity 127 trails 10 pixels and velocity 64 about 5.
            const float tailEnd = xOf (n.endSeconds + n.velocity / 127.0 * 0.1);

            // A tail that would pass the right edge is left out whole, not cut. One that ends
            // within the box's two-pixel minimum is dropped too.
            if (tailEnd > right && tailEnd <= areaRight)
                fillTail (fill, right, tailEnd, y + 2.0f, row - 4.0f, shade.fill, band.tailInks);
        }

        drawNoteBox (fill, { left, y, right - left, row - 2.0f }, shade.fillInk, shade.outlineInk);

        // With a row of 20 and velocity 64, 64 / 127 * 16 gives 8 pixels. The bar grows upwards
        // from one pixel above the box's bottom, just inside the left outline.
        const float h = n.velocity / 127.0f * (row - 4.0f);
        const int barBottom = (int) (y - 1.0f + row - 2.0f);
        fill.fill (juce::roundToInt (left) + 1, barBottom - juce::roundToInt (h), 2, juce::roundToInt (h), shade.barInk);
    });

    // Pad notes the deck is still recording, and a key of the key column being recorded, with the
    // length it has so far.
    if (bpm > 0 && g != nullptr)
    {
        const double spb = 60.0 / bpm;
        const auto bounds = area.toFloat();
        const auto drawPending = [&] (const PendingPadNote& p)
        {
            const float x0 = timeToX (p.startBeats * spb);
            // At least 1/32 of a beat, and six pixels below, so a note that has just begun can be
            // seen: at 120 bpm and zoom 1 the fraction alone is under two pixels.
            const float x1 = timeToX ((juce::jmax (p.lengthBeats, 1.0 / 32.0) + p.startBeats) * spb);
            const juce::Rectangle<float> box (x0, keyToY (p.note) + 1.0f, juce::jmax (x1 - x0, 6.0f), juce::jmax (row - 2.0f, 2.0f));
            if (! box.intersects (bounds))
                return;
            g->setColour (juce::Colour (pendingFill).withAlpha ((juce::uint8) 0x8c));
            g->fillRoundedRectangle (box, 2.5f);
            g->setColour (juce::Colour (pendingOutline));
            g->drawRoundedRectangle (box, 2.5f, 1.4f);
        };

        for (const auto& p : pendingPadNotes)
            drawPending (p);

        if (keyRecordPending)
            drawPending ({ recordNote, recordStartBeat, getKeyRecordLength() });
    }
}

juce::String PianoRollComponent::formatBarFraction (int position, int stepsPerBar)
{
    // The start of a bar has no fraction, and the empty result tells the ruler to draw none.
    if (position <= 0 || stepsPerBar <= 0)
        return {};

    int a = position, b = stepsPerBar;
    // Euclid's algorithm: 6 of 16 runs through (16, 6), (6, 4), (4, 2) and (2, 0), leaving 2, so
    // the label is "3/8".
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
    // Sits at the right end but not over the key column. At 800 pixels with the bar shown, a
    // 58-pixel label starts at 788 - 58 - 4 = 726. In a narrow view the width below shrinks
    // towards zero, and paintRuler skips the label at 24 or less.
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
        // Ruler text stops four pixels short of the grid label, so the two do not run into each
        // other.
        const int limit = juce::jmax (keys, pill.getX() - 4);
        // At zoom 1 and 120 bpm a beat is 50 pixels, too narrow for beat numbers, and a quarter of
        // it is 12.5, too narrow for fractions.
        const double beatPx = zoom * 100.0 * spb;
        const bool showBeatNumbers = beatPx >= 65.0;
        const int stepsPerBar = 4 * d;
        const double subPx = beatPx / d;
        const bool showFractions = subPx >= 22.0;
        const auto first = (juce::int64) juce::jmax (std::floor (juce::jmax (scrollSeconds, 0.0) / spb * d) - stepsPerBar, 0.0);
        const auto last = (juce::int64) std::ceil ((juce::jmax (right - keys, 1) / (zoom * 100.0) + scrollSeconds) / spb * d)
                          + stepsPerBar;

        const juce::Font barFont (13.0f, juce::Font::bold), beatFont (10.0f), fractionFont (9.0f);
        // Measured with the highest bar number in reach, so the spacing holds for every number
        // drawn.
        const auto widest = juce::jmax (barFont.getStringWidthFloat ("99"),
                                        barFont.getStringWidthFloat (juce::String (last / stepsPerBar + 1)));
        const int w = juce::jmax ((int) std::ceil (widest) + 10, 32);
        int k = 32;
        // Finds the smallest step between numbered bars that leaves enough room: with 5-pixel
        // beats a bar is 20 pixels, so a width of 32 needs every second one. If none is enough, it
        // stays at 32.
        for (int candidate : { 1, 2, 4, 8, 16, 32 })
            if (w <= candidate * 4 * beatPx)
            {
                k = candidate;
                break;
            }
        // Names every second step when d is 4, or fewer if they would be under 20 pixels apart,
        // but at least one a bar.
        const int fractionStep = juce::jmin (juce::jmax (d < 4 ? 1 : d / 2, juce::jmax ((int) std::ceil (20.0 / subPx), 1)),
                                             stepsPerBar);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (keys, headerHeight, juce::jmax (limit - keys, 0), rulerBottom - headerHeight);
        // Far to the left, so the first number and the first fraction pass their distance tests.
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
            UI::PaintedText::draw (g, label, juce::Rectangle<float> (x + 2.0f, (float) headerHeight, 34.0f, 12.0f),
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
                // Bars count from zero but are shown from one: with k = 2, bars 0, 2 and 4 read 1,
                // 3 and 5.
                if (bar % k == 0)
                {
                    const auto number = juce::String (bar + 1);
                    const float tw = barFont.getStringWidthFloat (number);
                    // A number that would touch the last one or pass the limit is left out whole,
                    // and its bar keeps just the tick.
                    if (x + 3.0f >= lastBarNumberEnd + 4.0f && x + 3.0f + tw + 4.0f <= (float) limit)
                    {
                        g.setColour (juce::Colour (text).withAlpha ((juce::uint8) 0xf2));
                        g.setFont (barFont);
                        UI::PaintedText::draw (g, number, juce::Rectangle<float> (x + 3.0f, (float) headerHeight, tw + 4.0f, 12.0f),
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
                    UI::PaintedText::draw (g, juce::String ((i / d) % 4 + 1), juce::Rectangle<float> (x + 2.0f, 42.0f, 16.0f, 12.0f),
                                juce::Justification::centredLeft, true);
                }
                else if (! showBeatNumbers)
                {
                    // Beats too narrow for their number may carry a fraction instead: with two
                    // steps a beat, step 2 of 8 reads "1/4".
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
        UI::PaintedText::draw (g, getGridLabel(), pill, juce::Justification::centred, false);
    }

    // Position readout in the ruler's left corner.
    g.setColour (juce::Colour (0xffe67e22));
    // Painted after the ruler's own strip, whose fill also covers this corner.
    g.fillRect (0, headerHeight, keys, rulerBottom - headerHeight);
    g.setColour (juce::Colour (text));
    g.setFont (juce::Font (11.0f));
    UI::PaintedText::draw (g, formatBarsBeatsTicks (playheadSeconds), juce::Rectangle<int> (4, headerHeight, keys - 8, rulerBottom - headerHeight),
                juce::Justification::centred, true);
}

void PianoRollComponent::paintPlayhead (juce::Graphics& g) const
{
    const auto area = getNoteArea();
    const float x = timeToX (playheadSeconds);

    // A playhead scrolled out of view is not drawn, rather than being held at the edge.
    if (x < (float) area.getX() || x > (float) area.getRight())
        return;

    const float top = embedded ? 0.0f : (float) headerHeight;
    g.setColour (juce::Colour (playhead));
    // The line is moved to a whole pixel, which keeps it one pixel wide and sharp; the triangle
    // keeps the exact position.
    g.fillRect ((float) (int) x, top, 1.0f, (float) area.getBottom() - top);
    juce::Path triangle;
    triangle.addTriangle (x - 5.0f, top, x + 5.0f, top, x, top + 8.0f);
    g.fillPath (triangle);
}
