/*
 * Paints two small controls of the prompt panel from their current size and state. The drag bar
 * takes its colours from the drag and hover state it inherits, and the button draws a double
 * chevron whose direction is a flag set through setPointsRight(). Neither class handles a click or
 * a drag here, so the code that owns the button decides what a click does and must keep the flag
 * in step.
 */
#include "ui/prompt/PromptPanelControls.h"

#include "ui/Palette.h"

PromptPanel::ComposerResizeHandle::ComposerResizeHandle() : DragHandle (Axis::vertical)
{
    setTooltip ("Drag up/down to resize prompt box (double-click to reset)");
}

void PromptPanel::ComposerResizeHandle::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // Dragging is tested first here and for the grip, so the handle keeps its active colours when
    // the pointer leaves it in mid-drag.
    const bool dragging = isDragging(), hovered = isHovered();
    const auto line = dragging  ? juce::Colour (Palette::accent).withAlpha ((juce::uint8) 0xd9)
                      : hovered ? juce::Colour (Palette::secondaryText).withAlpha ((juce::uint8) 0xa6)
                                : juce::Colour (Palette::frameOutline).withAlpha ((juce::uint8) 0x8c);
    g.setColour (line);
    g.fillRoundedRectangle (8.0f, h / 2.0f - 0.75f, w - 16.0f, 1.5f, 0.75f);

    const auto grip = dragging  ? juce::Colour (0xff1e90ff)
                      : hovered ? juce::Colour (Palette::primaryText)
                                : juce::Colour (Palette::secondaryText).withAlpha ((juce::uint8) 0xb2);
    g.setColour (grip);
    g.fillRoundedRectangle (w / 2.0f - 20.0f, h / 2.0f - 2.0f, 40.0f, 4.0f, 2.0f);
}

//==============================================================================
PromptPanel::CollapseChevronButton::CollapseChevronButton() : juce::Button ("CollapseSidebar")
{
    setTooltip ("Collapse Agent sidebar");
}

void PromptPanel::CollapseChevronButton::setPointsRight (bool shouldPointRight)
{
    if (right == shouldPointRight)
        return;

    right = shouldPointRight;
    repaint();
}

void PromptPanel::CollapseChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The half-pixel inset keeps the 1 px outline inside the bounds; the clamps stop a width or
    // height of 0 from going negative.
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    g.setColour (juce::Colour (down ? Palette::windowBackground
                               : highlighted ? Palette::hoveredButtonFace
                                             : Palette::trackBackground));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (Palette::frameOutline));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    const float cx = juce::jmax (0.0f, w - 1.0f) / 2.0f + 0.5f;
    const float cy = juce::jmax (0.0f, h - 1.0f) / 2.0f + 0.5f;
    // Mirrors the x offsets about cx: pointing right, the tip lies 2 px right of its shift and the
    // ends 2.5 px left; pointing left, the reverse.
    const float d = right ? 1.0f : -1.0f;

    g.setColour (juce::Colour (Palette::primaryText));

    for (const float shift : { -2.5f, 2.5f })
    {
        juce::Path chevron;
        chevron.startNewSubPath (cx + shift - 2.5f * d, cy - 4.0f);
        chevron.lineTo (cx + shift + 2.0f * d, cy);
        chevron.lineTo (cx + shift - 2.5f * d, cy + 4.0f);
        g.strokePath (chevron,
                      juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
