#include "ui/library/InstrumentCard.h"

#include "ui/library/InstrumentCardStyle.h"
#include "ui/window/PaintedText.h"

namespace
{
juce::String tooltipFor (const SampleLibraryEntry& entry)
{
    juce::StringArray lines { entry.displayName };
    const auto badge = sourceBadgeFor (entry);

    if (badge.isNotEmpty())
        lines.add ("Source badge: " + badge);
    if (entry.name.isNotEmpty() && entry.name != entry.displayName)
        lines.add ("Original name: " + entry.name);
    if (entry.absolutePath.isNotEmpty())
        lines.add ("Path: " + entry.absolutePath);

    lines.add ("Manual browse selection only - no smart fallback is implied here.");
    return lines.joinIntoString ("\n");
}

juce::String infoLineFor (const SampleLibraryEntry& entry)
{
    juce::StringArray parts;
    if (entry.subcategory.isNotEmpty())
        parts.add (entry.subcategory);
    if (entry.key.isNotEmpty())
        parts.add (entry.key);
    if (entry.bpm > 0.0f)
        parts.add (juce::String (juce::roundToInt (entry.bpm)) + " BPM");
    if (entry.duration > 0.0f)
        parts.add (juce::String (entry.duration, 2) + "s");
    return parts.joinIntoString (" | ");
}
} // namespace

InstrumentCard::InstrumentCard()
{
    star.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff303036));
    star.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3e3e42));
    star.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffc107));
    // The star only shows the mark; its clicks reach neither the card nor the list.
    star.onClick = [] {};
    addAndMakeVisible (star);
    setEntry ({}, -1);
}

void InstrumentCard::setEntry (const SampleLibraryEntry& newEntry, int newRow)
{
    entry = newEntry;
    row = newRow;
    setTooltip (tooltipFor (entry));
    star.setColour (juce::TextButton::textColourOffId, juce::Colour (entry.favorite ? 0xffffc107 : 0xffa6a6b2));
    repaint();
}

void InstrumentCard::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;

    selected = shouldBeSelected;
    repaint();
}

void InstrumentCard::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void InstrumentCard::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void InstrumentCard::mouseDown (const juce::MouseEvent&)
{
    if (listener != nullptr)
        listener->cardClicked (*this);
}

void InstrumentCard::mouseDoubleClick (const juce::MouseEvent&)
{
    if (listener != nullptr)
        listener->cardDoubleClicked (*this);
}

void InstrumentCard::resized()
{
    const int s = juce::jmin (getWidth(), 30);
    star.setBounds (getWidth() - s + 5, 5, juce::jmax (s - 10, 0), juce::jmax (getHeight() - 10, 0));
}

void InstrumentCard::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> r (2, 2, juce::jmax (getWidth() - 4, 0), juce::jmax (getHeight() - 4, 0));

    g.setColour (juce::Colour (selected ? 0xff263b54 : hovered ? 0xff34343c : 0xff303036));
    g.fillRoundedRectangle (r.toFloat(), 6.0f);

    if (selected)
        g.setColour (juce::Colour (0xff5dade2).withAlpha ((juce::uint8) 0xe6));
    else
        g.setColour (juce::Colour (0xff34343a).withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (r.toFloat(), 6.0f, selected ? 2.0f : 1.0f);

    g.setColour (categoryColourFor (entry.category));
    g.fillRoundedRectangle (2.0f, 6.0f, 4.0f, (float) (r.getHeight() - 8), 2.0f);

    int cw = juce::jmax (r.getWidth() - 24, 0);
    const int ch = juce::jmax (r.getHeight() - 8, 0);
    cw -= juce::jmin (cw, 32);
    const int badgeW = juce::jmin (cw / 2, 170, cw);
    const int nameW = cw - badgeW;

    auto row = juce::Rectangle<int> (14 + nameW, 6 + juce::jmin (1, ch), badgeW, ch - juce::jmin (1, ch));
    drawBadge (g, row, sourceBadgeFor (entry), juce::Colour (0x664fc3f7));
    drawBadge (g, row, categoryDisplayNameFor (entry.category), categoryColourFor (entry.category));

    const int nameH = juce::jmin (20, ch);
    g.setColour (juce::Colour (0xffe6e6ec));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    UI::PaintedText::draw (g, entry.displayName, 14, 6, nameW, nameH, juce::Justification::centredLeft, true);

    // The smaller lines keep the bold face of the name, at a smaller height.
    const int infoH = juce::jmin (18, ch - nameH);
    g.setColour (juce::Colour (0xffa6a6b2));
    g.setFont (g.getCurrentFont().withHeight (11.0f));
    UI::PaintedText::draw (g, infoLineFor (entry), 14, nameH + 6, nameW, infoH, juce::Justification::centredLeft, true);

    if (! entry.tags.isEmpty())
    {
        const int tagsH = juce::jmin (16, ch - nameH - infoH);
        g.setColour (juce::Colour (0xff1e90ff).withAlpha ((juce::uint8) 0xbf));
        UI::PaintedText::draw (g, entry.tags.joinIntoString (" | "), 14, nameH + 6 + infoH, nameW, tagsH,
                               juce::Justification::centredLeft, true);
    }
}
