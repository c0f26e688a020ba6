#include "ui/library/InstrumentCardStyle.h"

#include "backend/SampleLibraryEntry.h"
#include "ui/window/PaintedText.h"

#include <cmath>

juce::String sourceBadgeFor (const SampleLibraryEntry& entry)
{
    const auto hay = (entry.path + " " + entry.absolutePath).toLowerCase();

    if (hay.contains ("expansion"))
        return "Expansion";
    if (hay.contains ("instrument"))
        return "Library";
    if (entry.absolutePath.isNotEmpty())
        return "Local";
    if (entry.fileName.isNotEmpty())
        return "Sample";
    return {};
}

juce::Colour categoryColourFor (const juce::String& categoryId)
{
    struct Row
    {
        std::initializer_list<const char*> keys;
        juce::uint32 argb;
    };

    static const Row rows[] = {
        { { "drums", "drum" }, 0xffff6b6b },       { { "bass" }, 0xff5dade2 },
        { { "guitar", "guitars" }, 0xffffb74d },   { { "keys", "piano", "organ" }, 0xffffd166 },
        { { "synths", "synth" }, 0xffb388ff },     { { "strings" }, 0xff66bb6a },
        { { "fx", "effects" }, 0xfff48fb1 },       { { "ethiopian" }, 0xff2ecc71 },
    };

    const auto key = categoryId.trim().toLowerCase();
    for (const auto& row : rows)
        for (auto* k : row.keys)
            if (key == k)
                return juce::Colour (row.argb);

    return juce::Colour (0xff8a8f98);
}

juce::String categoryDisplayNameFor (const juce::String& categoryId)
{
    const auto key = categoryId.trim().toLowerCase();

    if (key.isEmpty())
        return "Other";
    if (key == "fx")
        return "FX";
    if (key == "synths")
        return "Synth";
    if (key == "ethiopian")
        return "Ethiopian";

    return key.substring (0, 1).toUpperCase() + key.substring (1);
}

void drawBadge (juce::Graphics& g, juce::Rectangle<int>& row, const juce::String& text, juce::Colour colour)
{
    if (text.isEmpty() || row.getWidth() <= 43)
        return;

    const juce::Font font (10.0f, juce::Font::bold);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (text));
    const int w = juce::jlimit (44, row.getWidth(), textWidth + 16);

    const juce::Rectangle<int> badge (row.getRight() - w, row.getY(), w, 18);
    row.setWidth (row.getWidth() - w - juce::jmin (row.getWidth() - w, 4));

    g.setColour (colour.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle (badge.toFloat(), 4.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 184));
    g.drawRoundedRectangle (badge.toFloat(), 4.0f, 1.0f);
    g.setColour (juce::Colour (0xffe6e6ec));
    g.setFont (font);
    UI::PaintedText::draw (g, text, badge.getX() + 4, row.getY(), juce::jmax (w - 8, 0), 18, juce::Justification::centred, true);
}
