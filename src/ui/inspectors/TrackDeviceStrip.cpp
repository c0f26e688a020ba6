#include "ui/inspectors/TrackDeviceStrip.h"

#include "ui/Palette.h"

namespace UI
{
void TrackDeviceStrip::setCollapsed (bool shouldBe)
{
    if (collapsed != shouldBe)
    {
        collapsed = shouldBe;
        changed();
    }
}

void TrackDeviceStrip::setExpanded (bool shouldBe)
{
    if (expanded != shouldBe)
    {
        expanded = shouldBe;
        changed();
    }
}

void TrackDeviceStrip::setTallForm (bool shouldBe)
{
    if (tallForm != shouldBe)
    {
        tallForm = shouldBe;
        changed();
    }
}

void TrackDeviceStrip::setDockedAboveInspector (bool shouldBe)
{
    if (dockedAboveInspector != shouldBe)
    {
        dockedAboveInspector = shouldBe;
        repaint();
    }
}

void TrackDeviceStrip::setTrackHeader (const juce::String& name, const juce::String& kind, juce::Colour colour)
{
    trackName = name;
    kindLabel = kind;
    kindColour = colour;
    repaint();
}

void TrackDeviceStrip::setChain (const juce::String& key, const juce::Array<FXUnit>& units)
{
    chainKey = key;
    chain = units;
    repaint();
}

void TrackDeviceStrip::changed()
{
    // The owner's layout depends on the strip's form.
    if (onSizeChanged != nullptr)
        onSizeChanged();
    else if (auto* parent = getParentComponent())
        parent->resized();

    repaint();
}

void TrackDeviceStrip::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));
    g.setColour (Palette::colour (Palette::frameOutline));
    g.drawRect (getLocalBounds());
    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    juce::StringArray names;

    for (const auto& unit : chain)
        names.add (unit.displayName);

    auto header = getLocalBounds().reduced (10, 4).removeFromTop (20);

    if (kindLabel.isNotEmpty())
    {
        const auto badge = header.removeFromLeft (44).reduced (0, 2);
        g.setColour (kindColour.withAlpha (0.25f));
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (kindColour);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText (kindLabel, badge, juce::Justification::centred);
        header.removeFromLeft (6);
    }

    g.setColour (Palette::colour (Palette::secondaryText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    const auto title = trackName.isNotEmpty() ? trackName : juce::String ("Devices");
    g.drawText (collapsed ? title + " (collapsed)" : title + (names.isEmpty() ? "" : ": " + names.joinIntoString (", ")),
                header,
                juce::Justification::centredLeft);
}
} // namespace UI
