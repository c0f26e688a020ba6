#pragma once

#include <juce_graphics/juce_graphics.h>

namespace UI
{
/**
    Fills a path of upright bars that covers every row from top to bottom alike (integer top and
    bottom, no slanted edges) with the pixels fillPath would give, as one plain fill per pixel
    column. fillPath builds and walks an edge table row by row down the whole height; here one row
    of it is built and each column's blend is carried out as a solid fill.

    Returns false, having drawn nothing, when a column's pixel has no solid colour that premultiplies
    to it, or on a scaled display; the caller then fills the path itself.
*/
bool fillColumnPath (juce::Graphics& g, const juce::Path& bars, juce::Colour colour, int top, int bottom);

/** As fillColumnPath, with the path drawn shiftX pixels to the right, and each bar given the pixels
    it has when drawn whole: its edges are never held at the clip's sides. Bars placed alike thus
    get the same pixels at any whole-pixel shift, through any clip. The path lies right of x = 2, as
    an edge table reads no pixel left of 0. */
bool fillColumnPathWhole (juce::Graphics& g, const juce::Path& bars, juce::Colour colour, int top, int bottom,
                          int shiftX);

/** Fills a path with the pixels fillPath gives, where only upright edges cross the rows from alikeTop
    to alikeBottom (a rounded rectangle's sides between its corners, or their outline): those rows
    as one row's columns, the rows above and below through the path filler in bands of their own.
    A tall shape then costs its corners and a few columns instead of an edge table down its height. */
void fillPathWithAlikeRows (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int alikeTop, int alikeBottom);

/** The colour whose premultiplied pixel is exactly this one; false when there is none. */
bool colourForPremultiplied (juce::PixelARGB pixel, juce::Colour& result) noexcept;
} // namespace UI
