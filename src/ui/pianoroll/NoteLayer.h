#pragma once

#include <juce_graphics/juce_graphics.h>

/** The piano roll's note area as an RGB image kept between frames, with the part of it that still
    shows the view it was drawn for. A paint with the same view draws nothing again; a step of whole
    rows moves the pixels and draws only the rows it uncovers. The layer writes solid and
    see-through rectangles straight into its pixels with the software renderer's own blend, so a
    frame of a hundred thousand notes matches what Graphics::fillRect gives without its per-call
    clip and state work. Message thread only. */
class NoteLayer
{
public:
    NoteLayer() = default;

    /** Everything besides the notes that decides the layer's pixels. */
    struct View
    {
        juce::Rectangle<int> area;
        double scrollSeconds = 0.0, loopStart = 0.0, loopEnd = 0.0;
        float zoom = 0.0f, rowHeight = 0.0f;
        int centreKey = 0, bpm = 0, activeTrack = 0;
        bool ghostNotes = false;
        juce::uint32 contentVersion = 0; // bumped whenever notes, selection, hover or colours change

        bool operator== (const View& other) const noexcept;
        bool operator!= (const View& other) const noexcept { return !operator== (other); }
    };

    /** A colour ready for writing: its premultiplied components and what is left of the pixel under it. */
    struct Ink
    {
        juce::uint8 red = 0, green = 0, blue = 0;
        juce::uint32 keep = 0; // 256 less the alpha; 0 for an opaque colour
        bool isOpaque() const noexcept { return keep == 0; }
        static Ink of (juce::Colour colour) noexcept;

        /** Sets one pixel of the layer to the colour's components. */
        void writeTo (juce::uint8* p) const noexcept
        {
            p[redByte] = red;
            p[greenByte] = green;
            p[blueByte] = blue;
        }

        /** Lays the colour over one pixel of the layer, as the framework blends it. */
        void blendOnto (juce::uint8* p) const noexcept
        {
            p[redByte] = mix (red, p[redByte]);
            p[greenByte] = mix (green, p[greenByte]);
            p[blueByte] = mix (blue, p[blueByte]);
        }

    private:
        // The byte order of the framework's RGB pixel on little-endian desktops.
        static constexpr int blueByte = 0, greenByte = 1, redByte = 2;

        juce::uint8 mix (juce::uint8 source, juce::uint8 under) const noexcept
        {
            return (juce::uint8) juce::jmin (255u, (juce::uint32) source + (((juce::uint32) under * keep) >> 8));
        }
    };

    /** Makes the layer cover noteArea and returns the parts of dirty it must draw again. When kept
        is false (a lane as wide as the song) nothing is kept: only dirty is covered and drawn. */
    const juce::RectangleList<int>& prepare (juce::Rectangle<int> noteArea, juce::Rectangle<int> dirty, const View& view,
                                             bool kept);
    /** What lies in area, in the roll's coordinates as the next prepare's view places it, is drawn
        again by that prepare; the rest of what was kept stays. */
    void markStale (juce::Rectangle<int> area) { stale.add (area); }
    /** The parts prepare returned are drawn now. */
    void markDrawn();
    /** Nothing drawn before is used again. */
    void forget() noexcept;

    juce::Image& getImage() noexcept { return image; }
    /** The part of the roll the image covers now. */
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    /** Where the image's top left sits, in the roll's coordinates. */
    juce::Point<int> getOrigin() const noexcept { return bounds.getPosition(); }
    /** The image's part for a rectangle of the roll inside the layer. */
    juce::Image getPart (juce::Rectangle<int> area) const;

    /** Writes rectangles into the layer, in the roll's coordinates, inside one clip rectangle. Any
        thread may write while the message thread waits for it: the pixels are reached through
        what prepare found, as making the image's bitmap data tells the image's listeners. */
    class Writer
    {
    public:
        Writer (NoteLayer& layer, juce::Rectangle<int> clip);

        juce::Rectangle<int> getClip() const noexcept { return clip; }

        void fill (int x, int y, int w, int h, const Ink& ink) noexcept
        {
            const int x0 = juce::jmax (x, clip.getX()), x1 = juce::jmin (x + w, clip.getRight());
            const int y0 = juce::jmax (y, clip.getY()), y1 = juce::jmin (y + h, clip.getBottom());

            if (x0 >= x1 || y0 >= y1)
                return;

            for (int row = y0; row < y1; ++row)
            {
                auto* p = pixel (x0, row);

                if (ink.isOpaque())
                    for (int i = x0; i < x1; ++i, p += 3)
                        ink.writeTo (p);
                else
                    for (int i = x0; i < x1; ++i, p += 3)
                        ink.blendOnto (p);
            }
        }

        void fill (int x, int y, int w, int h, juce::Colour colour) noexcept { fill (x, y, w, h, Ink::of (colour)); }

        /** Copies a row of pixels of the layer's width (from clip's left) into the rows y0..y1. */
        void copyRow (const juce::uint8* source, int y0, int y1) noexcept;

        juce::uint8* pixel (int x, int y) const noexcept
        {
            return base + (y - origin.y) * lineStride + (x - origin.x) * 3;
        }

    private:
        juce::uint8* base = nullptr;
        int lineStride = 0;
        juce::Point<int> origin;
        juce::Rectangle<int> clip;
    };

private:
    /** Moves the kept pixels down by dy (up when negative). */
    void shiftRows (int dy);

    juce::Image image;
    juce::uint8* pixels = nullptr; // the image's first pixel, found by prepare
    int lineStride = 0;
    juce::Rectangle<int> bounds; // the part of the roll the image covers, from its top left
    juce::RectangleList<int> valid, toDraw, stale;
    View drawnView;
    bool hasView = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteLayer)
};
