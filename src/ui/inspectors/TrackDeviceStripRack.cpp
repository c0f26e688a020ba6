/*
 * Paints the two passive parts of the device strip: the bus summary card and the rack background
 * with its arrows. Both read public members when they paint and neither stores anything, so
 * whoever changes those members has to ask for a repaint. The bus card cuts its text areas from
 * one padded box, while the canvas works out its arrows from the current bounds of the cards.
 */
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/inspectors/TrackDeviceStripCards.h"
#include "ui/window/PaintedText.h"

namespace UI
{
namespace
{
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }
} // namespace

// A total below 1, negative included, gives the hint text; the active count then plays no part.
juce::String TrackDeviceStrip::CompactBusCard::getStatusText() const
{
    if (totalInserts < 1)
        return "No bus inserts - click '+'";

    return juce::String (activeInserts) + " / " + juce::String (totalInserts) + " active inserts";
}

void TrackDeviceStrip::CompactBusCard::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const auto box = juce::Rectangle<float> (1, 1, (float) juce::jmax (0, W - 2), (float) juce::jmax (0, H - 2));
    g.setColour (colour (FxColours::busCardBackground));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xbf));
    g.fillRoundedRectangle (2, 2, (float) (juce::jmax (0, W - 2) - 2), 3, 1.5f);
    g.setColour (colour (FxColours::outline));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    // Everything below lies in a box with 8 pixels of padding, and each part is capped by what is
    // left of it, so no size goes negative on a tiny card.
    const int cw = juce::jmax (0, W - 16), ch = juce::jmax (0, H - 16);
    const juce::Rectangle<int> badge (8, 8, juce::jmin (36, cw), juce::jmin (18, ch));
    g.setColour (accent.withAlpha ((juce::uint8) 61));
    g.fillRoundedRectangle (badge.toFloat(), 3.0f);
    g.setColour (accent.brighter (0.25f));
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    UI::PaintedText::draw (g, "BUS", badge, juce::Justification::centred, false);

    // The gap of 6 shrinks with the room left. At W 200 the badge ends at 44, the title starts at
    // 50 and is 142 wide.
    const int titleX = badge.getRight() + juce::jmin (6, cw - badge.getWidth());
    g.setColour (colour (FxColours::brightText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    UI::PaintedText::draw (g, title, titleX, 8, juce::jmax (0, 8 + cw - titleX), badge.getHeight(), juce::Justification::centredLeft, true);

    const int statusY = badge.getHeight() + juce::jmin (6, ch - badge.getHeight()) + 8;
    const int contentBottom = 8 + ch;
    const int statusH = juce::jmin (18, juce::jmax (0, contentBottom - statusY));
    g.setColour (colour (FxColours::secondaryText));
    g.setFont (juce::Font (10.5f));
    UI::PaintedText::draw (g, getStatusText(), 8, statusY, cw, statusH, juce::Justification::centredLeft, true);

    // The footer hangs from the bottom and takes only what the status line leaves. H 90 gives the
    // full 16; at H 50 the status gets 10 and the footer 0.
    const int footerH = juce::jmin (16, juce::jmax (0, contentBottom - (statusY + statusH)));
    g.setColour (colour (FxColours::dimText));
    g.setFont (juce::Font (9.5f));
    // The literal holds non-ASCII bytes, so it has to go through fromUTF8.
    UI::PaintedText::draw (g, juce::String::fromUTF8 ("Signal flow \xe2\x86\x92 Inline FX"),
                           8,
                           contentBottom - footerH,
                           cw,
                           footerH,
                           juce::Justification::centredLeft,
                           true);
}

void TrackDeviceStrip::FxRackCanvas::paint (juce::Graphics& g)
{
    g.fillAll (colour (FxColours::rackBackground));

    if (cards == nullptr)
        return;

    g.setColour (colour (FxColours::secondaryText).withAlpha ((juce::uint8) 0x99));
    // Card bounds are relative to the parent, which the cards are taken to share with this canvas,
    // so the canvas position is subtracted to get its own coordinates.
    const auto origin = getPosition();

    for (int i = 0; i < cards->size(); ++i)
    {
        const auto card = (*cards)[i]->getBounds() - origin;
        // The last card points to the following component, or gets no arrow when there is none.
        const juce::Component* next = i + 1 < cards->size() ? (*cards)[i + 1] : followingComponent;

        if (next == nullptr)
            continue;

        const float y = (float) (card.getY() + card.getHeight() / 2);
        const float x1 = (float) card.getRight() + 2, x2 = (float) (next->getX() - origin.x) - 2;

        // With 2 pixels kept free at both ends, an arrow needs a gap of more than 7: from 100 to
        // 120 it runs from 102 to 118, from 100 to 107 it is left out.
        if (x2 > x1 + 3)
            g.drawArrow ({ x1, y, x2, y }, 1.4f, 5.0f, 4.5f);
    }
}
} // namespace UI
