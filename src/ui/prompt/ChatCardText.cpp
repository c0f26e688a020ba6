/*
 * Measures and places what a chat card shows: wrapped text, and buttons flowed into rows. Text
 * goes through one layout function for both drawing and measuring, so a measured height fits the
 * text drawn with the same font height and width. Buttons take their width from one function, and
 * the row count and the placement break rows by the same rule; changing that rule in one place
 * only would make the reserved height disagree with the rows.
 */
#include "ui/prompt/ChatCardText.h"

#include "ui/Palette.h"

namespace
{
const juce::Identifier fontSizeProperty { "fontSize" };

/** The word as lines no wider than `width`, each cut after a separator of a file name or path
    where one lies in its second half, else where the line is full. */
juce::String brokenWord (juce::String word, const juce::Font& font, float width)
{
    juce::String lines;

    // Each pass cuts off at least one character, even when that character alone is wider than the
    // line, so the loop ends.
    while (word.length() > 1 && font.getStringWidthFloat (word) > width)
    {
        int fit = 1;
        while (fit < word.length() && font.getStringWidthFloat (word.substring (0, fit + 1)) <= width)
            ++fit;

        int cut = fit;
        // Here i is the number of characters kept, so word[i - 1] is the last one on the line.
        // With fit at 10 the search runs from 10 down to 6, and the separator stays at the line's
        // end.
        for (int i = fit; i > fit / 2; --i)
            if (juce::String ("_-./\\").containsChar (word[i - 1]))
            {
                cut = i;
                break;
            }

        lines << word.substring (0, cut) << "\n";
        word = word.substring (cut);
    }

    return lines + word;
}

/** The framework's layout wraps only at spaces, so a word wider than the line (a long file name)
    would run past the card's edge: such a word is broken into lines that fit. */
juce::String withLongWordsBroken (const juce::String& text, const juce::Font& font, float width)
{
    juce::String result, word;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            // The whitespace character itself is copied, so line breaks and runs of spaces in the
            // text survive.
            result << brokenWord (word, font, width) << juce::String::charToString (c);
            word.clear();
        }
        else
        {
            word << juce::String::charToString (c);
        }
    }

    return result + brokenWord (word, font, width);
}
} // namespace

juce::TextLayout layoutCardText (const juce::String& text, float fontHeight, juce::Colour colour, int maxWidth)
{
    juce::TextLayout layout;

    if (text.isEmpty())
        return layout;

    // Backend text is shown as it is: an attributed string has no markup and no links.
    const juce::Font font (fontHeight);
    const auto width = (float) juce::jmax (40, maxWidth);
    juce::AttributedString attributed;
    // Words are broken one pixel narrower than the layout, which leaves a piece that just fits
    // some slack against being wrapped again.
    attributed.append (withLongWordsBroken (text, font, width - 1.0f), font, colour);
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    layout.createLayout (attributed, width, 10000000.0f);
    return layout;
}

int measureCardTextHeight (const juce::String& text, float fontHeight, int maxWidth)
{
    if (text.isEmpty())
        return 0;

    return (int) std::ceil (layoutCardText (text, fontHeight, juce::Colour (Palette::primaryText), maxWidth).getHeight())
           + 2;
}

int preferredChipWidth (const juce::Component& component, int available)
{
    const auto& props = component.getProperties();
    const float height =
        props.contains (fontSizeProperty) ? juce::jmax (11.5f, (float) (double) props[fontSizeProperty] + 1.5f) : 13.5f;
    const auto* button = dynamic_cast<const juce::Button*> (&component);
    const auto text = button != nullptr ? button->getButtonText() : juce::String();
    const int w = (int) std::ceil (juce::Font (height, juce::Font::bold).getStringWidthFloat (text)) + 26;
    // The minimum wins over the space: with 40 available the result is still 52, while a text
    // needing 200 with 120 available gets 120.
    return w < 52 ? 52 : juce::jmin (w, juce::jmax (52, available));
}

int flowLayoutHeight (const juce::Array<juce::Component*>& components, int width, int rowHeight, int gapX, int gapY)
{
    if (components.isEmpty() || width < 21)
        return 0;

    int rows = 1, x = 0;

    for (auto* c : components)
    {
        const int w = c != nullptr ? preferredChipWidth (*c, width) : 0;

        // A row's first component never wraps, however wide, so no row stays empty. With width
        // 200, gap 6 and chips of 90, 90 and 60, the third would start at 192 and end at 252, so
        // it opens row two.
        if (x > 0 && x + w > width)
        {
            ++rows;
            x = 0;
        }

        x += w + gapX;
    }

    return rowHeight * rows + gapY * (rows - 1);
}

void flowComponents (const juce::Array<juce::Component*>& components, int x0, int width, int bottom, int rowHeight,
                     int pitch, int gapX)
{
    if (components.isEmpty())
        return;

    const int right = x0 + width;
    const auto widthOf = [width] (juce::Component* c) { return c != nullptr ? preferredChipWidth (*c, width) : 0; };
    // The first pass only counts rows, because the top row's y depends on how many there are.
    int rows = 1, x = x0;

    for (auto* c : components)
    {
        const int w = widthOf (c);

        if (x > x0 && x + w > right)
        {
            ++rows;
            x = x0;
        }

        x += w + gapX;
    }

    // Only the last row has no gap below it: two rows with pitch 28, height 24 and bottom 100
    // start at 48 and 76. To match flowLayoutHeight, the pitch must be rowHeight plus its gapY.
    int y = bottom - (rows * pitch - (pitch - rowHeight));
    x = x0;

    for (auto* c : components)
    {
        const int w = widthOf (c);

        if (x > x0 && x + w > right)
        {
            x = x0;
            y += pitch;
        }

        // The width is cut at the right edge, since a chip's minimum of 52 can exceed the whole
        // row.
        if (c != nullptr)
            c->setBounds (x, y, juce::jmax (0, juce::jmin (w, right - x)), rowHeight);

        x += w + gapX;
    }
}
