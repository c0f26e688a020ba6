#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace UI
{
/**
    The ruler's bar numbers, each laid out once in its font and box width, then only placed in its
    box as Graphics::drawText places it, with the same pixels. drawText lays the text out again
    whenever its box moves, which every zoom step and sideways scroll does to every number.
    Message thread only.
*/
class BarNumberGlyphs
{
public:
    /** Draws the number as drawText (text, area, justification, false) draws it in g's font. */
    void draw (juce::Graphics& g, int barNumber, juce::Rectangle<float> area, juce::Justification justification);

private:
    juce::Font font;
    float width = -1.0f;
    std::map<int, juce::GlyphArrangement> laidOut;
    juce::GlyphArrangement placed; // kept between numbers for its storage
};
} // namespace UI
