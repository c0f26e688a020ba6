/*
 * Keeps the roll's pixels between paints and works out which parts must be drawn again. prepare
 * fits the image, keeps, shifts or drops what it holds, takes out the stale areas and returns what
 * is left of dirty. The caller draws those parts through a Writer and then calls markDrawn, which
 * counts them as valid. A Writer copies the pixel pointer and bounds when it is made, so it has to
 * be made after the prepare whose pixels it writes.
 */
#include "ui/pianoroll/NoteLayer.h"

#include "util/ThreadChecks.h"

#include <cmath>
#include <cstring>

bool NoteLayer::View::operator== (const View& other) const noexcept
{
    return area == other.area && scrollSeconds == other.scrollSeconds && loopStart == other.loopStart
           && loopEnd == other.loopEnd && zoom == other.zoom && rowHeight == other.rowHeight
           && centreKey == other.centreKey && bpm == other.bpm && activeTrack == other.activeTrack
           && ghostNotes == other.ghostNotes && contentVersion == other.contentVersion;
}

NoteLayer::Ink NoteLayer::Ink::of (juce::Colour colour) noexcept
{
    const auto argb = colour.getPixelARGB(); // premultiplied, as the renderer blends
    Ink ink;
    ink.red = argb.getRed();
    ink.green = argb.getGreen();
    ink.blue = argb.getBlue();
    // Alpha 0x80 leaves 128, so blending keeps half of the pixel below; alpha 0 leaves 256, which
    // keeps it whole. Opaque colours get 0 instead of 1 so that isOpaque can pick the plain write.
    ink.keep = argb.getAlpha() == 0xff ? 0u : 0x100u - argb.getAlpha();
    return ink;
}

const juce::RectangleList<int>& NoteLayer::prepare (juce::Rectangle<int> noteArea, juce::Rectangle<int> dirty,
                                                    const View& view, bool kept)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    toDraw.clear();
    const auto cover = kept ? noteArea : dirty;

    // The image only grows, so dirty parts of varying size allocate nothing.
    if (image.getWidth() < cover.getWidth() || image.getHeight() < cover.getHeight())
    {
        image = juce::Image (juce::Image::RGB, juce::jmax (image.getWidth(), cover.getWidth()),
                             juce::jmax (image.getHeight(), cover.getHeight()), false);
        // The new image starts with undefined pixels and nothing is copied over from the old one.
        valid.clear();
    }

    if (!kept || bounds != cover || !hasView)
    {
        valid.clear();
    }
    else if (view != drawnView)
    {
        // A step of whole rows: the same pixels lower or higher. The renderer rounds halves to
        // even, so only an even step of whole pixels keeps every rounding as it was.
        auto same = view;
        same.centreKey = drawnView.centreKey;
        // A higher centre key moves the rows down: two keys up at a row height of 15 gives 30,
        // which can be shifted, while one key gives 15, which is odd and causes a full redraw.
        const float dy = view.rowHeight * (float) (view.centreKey - drawnView.centreKey);
        const bool wholeRows = view.rowHeight == std::floor (view.rowHeight) && dy == std::floor (dy)
                               && ((int) dy % 2) == 0 && std::abs (dy) < (float) cover.getHeight();

        if (same == drawnView && wholeRows)
        {
            // shiftRows works on bounds, which equals cover in this branch. valid then moves with
            // the pixels, so the uncovered strip lies outside it and is returned for drawing.
            shiftRows ((int) dy);
            valid.offsetAll (0, (int) dy);
            valid.clipTo (cover);
        }
        else
        {
            valid.clear();
        }
    }

    // After any shift, so that what was marked stale lies where this view draws it.
    valid.subtract (stale);
    stale.clear();

    bounds = cover;
    drawnView = view;
    // An unkept prepare covers only the dirty part, so markDrawn must not record it and the next
    // prepare must start afresh.
    hasView = kept;

    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        // Writer and Ink step through the pixels three bytes at a time.
        jassert (data.pixelStride == 3);
        pixels = data.data;
        lineStride = data.lineStride;
    }

    const auto wanted = dirty.getIntersection (cover);

    if (!wanted.isEmpty())
    {
        toDraw.add (wanted);
        toDraw.subtract (valid);
    }

    return toDraw;
}

// Call this only once the returned parts are really drawn, as later paints will reuse them. The
// list that prepare returned is toDraw itself, so it is empty afterwards.
void NoteLayer::markDrawn()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (hasView)
        valid.add (toDraw);

    toDraw.clear();
}

void NoteLayer::forget() noexcept
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    valid.clear();
    stale.clear();
    hasView = false;
}

juce::Image NoteLayer::getPart (juce::Rectangle<int> area) const
{
    return image.getClippedImage (area.getIntersection (bounds) - bounds.getPosition());
}

void NoteLayer::shiftRows (int dy)
{
    if (dy == 0)
        return;

    const int height = bounds.getHeight(), rows = height - std::abs (dy);
    juce::Image::BitmapData data (image, 0, 0, bounds.getWidth(), height, juce::Image::BitmapData::readWrite);
    const auto bytes = (size_t) (bounds.getWidth() * data.pixelStride);

    // Source and target rows share one buffer, so the order matters. Moving down starts at the
    // bottom: with 100 rows and dy 20, row 79 goes to 99 first and row 0 to 20 last, so each row
    // is read before it is overwritten.
    if (dy > 0)
        for (int y = rows; --y >= 0;)
            std::memmove (data.getLinePointer (y + dy), data.getLinePointer (y), bytes);
    else
        for (int y = 0; y < rows; ++y)
            std::memmove (data.getLinePointer (y), data.getLinePointer (y - dy), bytes);
}

// Clipping to the layer's bounds keeps fill and copyRow inside the image, since pixel does no
// range check of its own.
NoteLayer::Writer::Writer (NoteLayer& layer, juce::Rectangle<int> area)
    : base (layer.pixels),
      lineStride (layer.lineStride),
      origin (layer.bounds.getPosition()),
      clip (area.getIntersection (layer.bounds))
{
}

// source must hold the clip's full width in three-byte pixels, its first one belonging at the
// clip's left edge; y1 is exclusive.
void NoteLayer::Writer::copyRow (const juce::uint8* source, int y0, int y1) noexcept
{
    y0 = juce::jmax (y0, clip.getY());
    y1 = juce::jmin (y1, clip.getBottom());
    const auto bytes = (size_t) clip.getWidth() * 3;

    for (int y = y0; y < y1; ++y)
        std::memcpy (pixel (clip.getX(), y), source, bytes);
}
