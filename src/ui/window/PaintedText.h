#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The one road for text a component paints itself, so that a text drawn shortened can be seen:
    while watching is on, each text that does not fit its box whole is noted with its box. */
namespace PaintedText
{
/** One line in the box in the graphics' current font, as Graphics::drawText draws it: shortened
    with an ellipsis (or clipped without) when it is wider than the box. */
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification,
           bool useEllipses = true);
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
           bool useEllipses = true);
void draw (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
           juce::Justification justification, bool useEllipses = true);

/** Up to `maxLines` lines squeezed down to `minimumScale` as Graphics::drawFittedText draws them,
    shortened with an ellipsis when they still do not fit. */
void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                 juce::Justification justification, int maxLines, float minimumScale = 0.0f);
void drawFitted (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                 juce::Justification justification, int maxLines, float minimumScale = 0.0f);

/** One line that must be read whole in a narrow box: squeezed down to `squeeze` of its width, and
    drawn smaller than the current font (down to `minimumHeight`) where squeezing alone does not
    fit it. */
void drawShrunk (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                 juce::Justification justification, float minimumHeight = 7.5f, float squeeze = 0.7f);

/** For text laid out by other means: notes it when one line in the font is wider than its box. */
void noteIfCut (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box);

/** True when one line of the text in the font is wider than `width`. */
bool isCut (const juce::Font& font, const juce::String& text, float width);

/** True between startWatching and stopWatching. */
bool isWatching();

/** Starts noting shortened texts afresh (message thread). */
void startWatching();

/** Stops noting and hands back each shortened text since startWatching, as
    "<text>" (<box>). */
juce::StringArray stopWatching();
} // namespace PaintedText
} // namespace UI
