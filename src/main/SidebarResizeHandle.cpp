/*
 * Paints the sidebar's drag handle: a thin vertical line with a rounded grip at its centre, both
 * coloured by state, where dragging takes precedence over hovering.
 */
#include "main/MainComponent.h"

#include "ui/Palette.h"

using Handle = MainComponent::SidebarResizeHandle;

Handle::SidebarResizeHandle() : DragHandle (Axis::horizontal) {}

void Handle::paint (juce::Graphics& g)
{
    const bool dragging = isDragging(), hovering = isHovered();
    const auto line = dragging   ? Palette::colour (Palette::accent)
                      : hovering ? Palette::colour (Palette::secondaryText).withAlpha ((juce::uint8) 191)
                                 : Palette::colour (Palette::frameOutline).withAlpha ((juce::uint8) 140);
    g.setColour (line);
    // Centred and 2 px wide, with 8 px left free at each end; at a height of 16 or less the length
    // becomes 0 instead of negative.
    g.fillRect ((float) getWidth() * 0.5f - 1.0f, 8.0f, 2.0f, juce::jmax (0.0f, (float) getHeight() - 16.0f));

    const auto grip = dragging   ? juce::Colour (0xff1e90ff)
                      : hovering ? Palette::colour (Palette::primaryText)
                                 : Palette::colour (Palette::secondaryText).withAlpha ((juce::uint8) 0x99);
    g.setColour (grip);
    g.fillRoundedRectangle (
        juce::Rectangle<float> (4.0f, 40.0f).withCentre (getLocalBounds().toFloat().getCentre()),
        2.0f);
}
