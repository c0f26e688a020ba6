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

/** The colour whose premultiplied pixel is exactly this one; false when there is none. */
bool colourForPremultiplied (juce::PixelARGB pixel, juce::Colour& result) noexcept;
} // namespace UI
