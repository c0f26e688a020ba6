#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How a chat card lays out and measures its texts and flowed buttons. Message thread. */

/** The text in the plain font of that height, word-wrapped at max(40, maxWidth), shrunk to its lines. */
juce::TextLayout layoutCardText (const juce::String& text, float fontHeight, juce::Colour colour, int maxWidth);

/** 0 for empty text, else the wrapped height rounded up plus 2. */
int measureCardTextHeight (const juce::String& text, float fontHeight, int maxWidth);

/** The width a button wants in a flowed row: its text in its "fontSize" (plus 1.5, at least 11.5;
    13.5 without one), bold, plus 26; never below 52 nor, above that, wider than `available`. */
int preferredChipWidth (const juce::Component& component, int available);

/** The height the components take when flowed left to right into rows; 0 when there are none
    or the width is below 21. */
int flowLayoutHeight (const juce::Array<juce::Component*>& components, int width, int rowHeight, int gapX, int gapY);

/** Places the components as flowLayoutHeight counts them, from x0, with the last row ending at `bottom`. */
void flowComponents (const juce::Array<juce::Component*>& components, int x0, int width, int bottom, int rowHeight,
                     int pitch, int gapX);
