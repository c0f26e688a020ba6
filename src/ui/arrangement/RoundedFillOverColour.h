#pragma once

#include <juce_graphics/juce_graphics.h>

namespace UI
{
/**
    Fills a rounded rectangle in a see-through colour over pixels that hold one opaque colour, with
    the pixels fillRoundedRectangle would give. Where the shape covers whole pixels over that colour
    the result is one opaque colour, drawn as plain solid fills, which replace pixels instead of
    blending each; only the rim goes through the path, its rows between the corners as columns.

    `uniform` is where the pixels hold `under` (empty: nowhere, so the whole shape is filled as a
    path). On return it holds where the pixels now hold the returned colour, so a second shape
    drawn over this one can be given both. On a scaled display, or with a see-through `under`, the
    shape is filled as a path and `uniform` comes back empty.

    `coveredNext` is where the caller fills solid next, from the returned colour alone: those solid
    pixels are not filled here, though `uniform` still counts them.
*/
juce::Colour fillRoundedOverColour (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize,
                                    juce::Colour colour, juce::Colour under, juce::RectangleList<int>& uniform,
                                    const juce::RectangleList<int>& coveredNext = {});

/** drawRoundedRectangle's pixels in this colour, with the rows between the corners drawn as columns
    instead of through an edge table down the whole height. */
void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize, float thickness,
                         juce::Colour colour);

/** Where fillRoundedOverColour, given the same, fills solid: what lies there beforehand is covered. */
juce::RectangleList<int> solidPixelsOf (const juce::Graphics&, juce::Rectangle<float> bounds, float cornerSize,
                                        juce::Colour under, const juce::RectangleList<int>& uniform);
} // namespace UI
