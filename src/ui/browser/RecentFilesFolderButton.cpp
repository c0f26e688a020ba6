#include "ui/browser/RecentFilesFolderButton.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"

namespace
{
constexpr juce::uint32 hoverFace = 0xff303036;
constexpr juce::uint32 pillFace = 0xff1a1a1f;
} // namespace

RecentFilesPanel::FolderButton::FolderButton (int k, const juce::String& filter, const juce::String& shortText,
                                              juce::Colour accentColour)
    : juce::Button (filter)
    , kind (k)
    , filterLabel (filter)
    , shortLabel (shortText)
    , accent (accentColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Filter by " + filterLabel);
}

void RecentFilesPanel::FolderButton::setCompact (bool shouldBeCompact)
{
    if (std::exchange (compact, shouldBeCompact) != shouldBeCompact)
        repaint();
}

void RecentFilesPanel::FolderButton::setActive (bool shouldBeActive)
{
    if (std::exchange (active, shouldBeActive) != shouldBeActive)
        repaint();
}

void RecentFilesPanel::FolderButton::setCount (int newCount)
{
    newCount = juce::jmax (0, newCount);

    if (std::exchange (count, newCount) != newCount)
        repaint();
}

void RecentFilesPanel::FolderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (active)
    {
        g.setColour (accent.withAlpha (down ? 0.28f : 0.18f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 6.0f, 1.0f);
    }
    else if (highlighted || down)
    {
        g.setColour (juce::Colour (hoverFace).withAlpha (down ? 0.95f : 0.72f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    }

    const auto textColour = juce::Colour (active ? Palette::primaryText : Palette::secondaryText);

    if (compact)
    {
        const int inner = juce::jmax (0, getHeight() - 4);
        g.setColour (accent);
        g.fillEllipse (5.0f, 2.0f + (float) inner / 2.0f - 3.0f, 6.0f, 6.0f);

        const int m = juce::jmax (0, getWidth() - 10);
        const int a = juce::jmin (8, m);
        const int b = juce::jmin (3, m - a);
        g.setColour (textColour);
        g.setFont (juce::Font (11.0f, active ? juce::Font::bold : juce::Font::plain));
        UI::PaintedText::draw (g, shortLabel + " (" + juce::String (count) + ")", 5 + a + b, 2, m - a - b, inner,
                    juce::Justification::centredLeft, true);
        return;
    }

    if (active)
    {
        g.setColour (accent);
        g.fillRoundedRectangle (0.0f, 3.0f, 3.0f, (float) juce::jmax (0, getHeight() - 6), 1.5f);
    }

    auto box = juce::Rectangle<int> (8, 3, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 6));
    const int v = box.getHeight();
    const int gap = juce::jmin (2, box.getWidth());
    box.removeFromLeft (gap);
    box.removeFromLeft (12);
    box.removeFromLeft (5);

    g.setColour (accent);
    g.fillEllipse ((float) (9 + gap), 3.0f + (float) v / 2.0f - 4.0f, 8.0f, 8.0f);

    const auto countText = juce::String (count);
    const int pillWidth = juce::jmax (22, 7 * countText.length() + 12);
    const auto slot = box.removeFromRight (pillWidth);
    const auto pill = juce::Rectangle<float> ((float) slot.getCentreX() - (float) pillWidth / 2.0f,
                                              3.0f + (float) (v - 18) / 2.0f, (float) pillWidth, 18.0f);
    g.setColour (active ? accent.withAlpha ((juce::uint8) 0x42) : juce::Colour (pillFace));
    g.fillRoundedRectangle (pill, 9.0f);
    g.setColour (active ? liftTowardsWhite (accent, 1.25f) : juce::Colour (Palette::secondaryText));
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    UI::PaintedText::draw (g, countText, pill, juce::Justification::centred, false);

    box.removeFromRight (juce::jmin (4, box.getWidth()));
    g.setColour (textColour);
    g.setFont (juce::Font (12.0f, active ? juce::Font::bold : juce::Font::plain));
    UI::PaintedText::draw (g, filterLabel, box.getX(), 3, box.getWidth(), v, juce::Justification::centredLeft, true);
}
