/*
 * Draws one pack as a card and reports clicks and toggle changes to a single optional listener.
 * The card works on its own copy of the manifest, so a toggle change reaches the outside through
 * the listener. A click does not select the card by itself; the owner answers it with setSelected.
 */
#include "ui/library/ExpansionCard.h"

#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

namespace
{
/** 255 - (255 - c) / factor per channel, truncated. */
juce::Colour brighterBy (juce::Colour colour, float factor)
{
    // Dividing the distance to white lightens dark colours gently: for 0x25 (37) and 1.1, 218 /
    // 1.1 is cut to 198, giving 57.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) / factor)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}
} // namespace

ExpansionCard::ExpansionCard (const hxv::ExpansionManifest& m) : manifest (m)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    enableToggle.setButtonText ({});
    enableToggle.setToggleState (manifest.enabled, juce::dontSendNotification);
    enableToggle.onClick = [this]
    {
        // The manifest is updated before the listener is called, so a listener that reads
        // getManifest sees the new state.
        manifest.enabled = enableToggle.getToggleState();
        if (listener != nullptr)
            listener->cardEnabledChanged (*this, manifest.enabled);
        repaint();
    };

    // These two ids get no toggle. It stays a hidden child, and paint then reserves no room for
    // it.
    const bool builtIn = manifest.id == "__all__" || manifest.id == "pack:Orvane Analog";
    addChildComponent (enableToggle);
    enableToggle.setVisible (! builtIn);
}

void ExpansionCard::setSelected (bool shouldBeSelected)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    selected = shouldBeSelected;
    repaint();
}

void ExpansionCard::resized()
{
    const auto area = getLocalBounds().reduced (8);
    // The square shrinks with a small card: 60 x 30 leaves an area of 44 x 14, so the side is 14
    // and x is 52 - 14 = 38.
    const int side = juce::jmax (0, juce::jmin (24, area.getWidth(), area.getHeight()));
    enableToggle.setBounds (area.getRight() - side, area.getY(), side, side);
}

void ExpansionCard::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().reduced (2).toFloat();
    const juce::Colour base (0xff252526);

    g.setColour (selected ? juce::Colour (0xff007acc).withAlpha ((juce::uint8) 0x4c) : hovered ? brighterBy (base, 1.1f) : base);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (selected ? juce::Colour (0xff007acc) : juce::Colour (0xff3f3f46));
    g.drawRoundedRectangle (box, 6.0f, selected ? 2.0f : 1.0f);

    auto column = juce::Rectangle<int> (10, 10, getWidth() - 20, getHeight() - 20);
    // Each call cuts its band off the top of what is left, so the order of calls is the order on
    // the card. With 30 pixels in the column, the name takes 20, the count gets 10 and the genres
    // get none.
    const auto line = [&] (int height, const juce::String& text, juce::Font font, juce::Colour colour)
    {
        const auto band = column.removeFromTop (juce::jmin (height, column.getHeight()));
        g.setFont (font);
        g.setColour (colour);
        UI::PaintedText::draw (g, text, band, juce::Justification::centredLeft, true);
    };

    line (20, manifest.name, juce::Font (14.0f, juce::Font::bold), juce::Colour (0xffe6e6ec));
    line (16, juce::String (manifest.instrumentCount) + " instruments", juce::Font (11.0f), juce::Colour (0xffa6a6b2));
    if (! manifest.targetGenres.isEmpty())
        line (14, manifest.targetGenres.joinIntoString (", "), juce::Font (10.0f), juce::Colour (0xff007acc));

    if (! manifest.enabled)
    {
        g.setFont (juce::Font (10.0f));
        g.setColour (juce::Colour (0xffff0000).withAlpha ((juce::uint8) 0x80));
        // Beside the toggle rather than under it.
        const auto corner = box.toNearestInt().reduced (6, 4).withTrimmedRight (enableToggle.isVisible() ? enableToggle.getWidth() + 6 : 0);
        UI::PaintedText::draw (g, "(Disabled)", corner, juce::Justification::topRight, false);
    }
}

void ExpansionCard::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ExpansionCard::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ExpansionCard::mouseDown (const juce::MouseEvent&)
{
    if (listener != nullptr)
        listener->cardClicked (*this);
}
