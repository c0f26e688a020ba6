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

void TrackDeviceStrip::changed()
{
    // The owner's layout depends on the strip's form.
    if (auto* parent = getParentComponent())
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
    g.drawText (collapsed ? "Devices (collapsed)" : "Devices",
                getLocalBounds().reduced (10, 4).removeFromTop (20),
                juce::Justification::centredLeft);
}
} // namespace UI
