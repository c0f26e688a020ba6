
/*
 * Draws text through the graphics context and, while watching is on, records what did not fit. The
 * single-line draw() overloads compare the text's width with the box, drawFitted() compares the
 * characters a trial layout would draw, and drawShrunk() picks a smaller font before handing over
 * to drawFitted(). All of them add to one shared list, which startWatching() empties and
 * stopWatching() returns.
 */
#include "ui/window/PaintedText.h"
namespace UI::PaintedText
{
namespace
{
struct Watch
{
    bool on = false;
    juce::StringArray cut;
};

// Created on first use and shared by every caller, so there is one watch at a time, and a second
// startWatching() discards what the first had gathered.
Watch& watch()
{
    static Watch w;
    return w;
}

juce::String withoutBlanks (const juce::String& text) { return text.removeCharacters (" \t\r\n"); }

void note (const juce::String& text, juce::Rectangle<float> box)
{
    auto& w = watch();

    // Text made only of blanks loses nothing visible when shortened, so it is not noted.
    if (w.on && withoutBlanks (text).isNotEmpty())
        w.cut.add ("\"" + text + "\" (" + box.toNearestInt().toString() + ")");
}
} // namespace

bool isCut (const juce::Font& font, const juce::String& text, float width)
{
    // A hair of slack: the framework's own line fits the same width with rounding.
    return font.getStringWidthFloat (text.trim()) > width + 0.01f;
}

void noteIfCut (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box)
{
    if (watch().on && isCut (font, text, box.getWidth()))
        note (text, box);
}

void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification,
           bool useEllipses)
{
    noteIfCut (g.getCurrentFont(), text, box);

    g.drawText (text, box, justification, useEllipses);
}

void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
           bool useEllipses)
{
    draw (g, text, box.toFloat(), justification, useEllipses);
}

void draw (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
           juce::Justification justification, bool useEllipses)
{
    draw (g, text, juce::Rectangle<int> (x, y, width, height), justification, useEllipses);
}

void drawFitted (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                 juce::Justification justification, int maxLines, float minimumScale)
{
    drawFitted (g, text, juce::Rectangle<int> (x, y, width, height), justification, maxLines, minimumScale);
}

void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                 juce::Justification justification, int maxLines, float minimumScale)
{
    // The trial layout costs a second text layout per call, so it runs only while watching.
    if (watch().on)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (g.getCurrentFont(), text, (float) box.getX(), (float) box.getY(), (float) box.getWidth(),
                              (float) box.getHeight(), justification, maxLines, minimumScale);
        juce::String drawn;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        // Blanks are left out on both sides because wrapping may drop them: "Low cut" on two lines
        // gives "Lowcut" either way and is not noted, while an ellipsis or a lost letter makes the
        // two differ.
        if (drawn != withoutBlanks (text))
            note (text, box.toFloat());
    }

    g.drawFittedText (text, box, justification, maxLines, minimumScale);
}

void drawShrunk (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                 juce::Justification justification, float minimumHeight, float squeeze)
{
    auto font = g.getCurrentFont();
    const auto wide = font.getStringWidthFloat (text);
    // The widest the text may be before squeezing alone no longer fits it: a box 70 wide with
    // squeeze 0.7 has room for 100.
    const auto room = (float) box.getWidth() / squeeze;

    // Text 125 wide at height 15 with room for 100 becomes 12 high. If the minimum height wins
    // instead, the line may still be too wide, and drawFitted() shortens and notes it.
    if (wide > room && wide > 0.0f)
        g.setFont (font.withHeight (juce::jmax (minimumHeight, font.getHeight() * room / wide)));

    drawFitted (g, text, box, justification, 1, squeeze);
    // Restores the caller's font, so later drawing in the same context keeps its size.
    g.setFont (font);
}

bool isWatching() { return watch().on; }

void startWatching()
{
    watch().cut.clear();
    watch().on = true;
}

juce::StringArray stopWatching()
{
    auto& w = watch();
    w.on = false;
    auto cut = w.cut;
    w.cut.clear();
    return cut;
}
} // namespace UI::PaintedText
