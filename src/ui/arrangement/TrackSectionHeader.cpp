/*
 * Paints a dark row with a bold title and a fainter line along its bottom edge, both in the accent
 * colour fixed at construction.
 */
#include "ui/arrangement/TrackSectionHeader.h"

#include "ui/window/PaintedText.h"

namespace UI
{
TrackSectionHeader::TrackSectionHeader (const juce::String& titleText, juce::Colour accent)
    : title (titleText)
    , accentColour (accent)
{
    // Clicks go through to whatever lies beneath the row.
    setInterceptsMouseClicks (false, false);
}

void TrackSectionHeader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));

    auto textArea = getLocalBounds();
    textArea.removeFromLeft (juce::jmin (8, textArea.getWidth()));
    textArea.removeFromRight (juce::jmin (8, textArea.getWidth()));
    g.setColour (accentColour);
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    UI::PaintedText::draw (g, title, textArea, juce::Justification::centredLeft, true);

    if (getWidth() > 0)
    {
        // An alpha of 76 out of 255 draws the line at about 30 percent.
        g.setColour (accentColour.withAlpha ((juce::uint8) 76));
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }
}
} // namespace UI
