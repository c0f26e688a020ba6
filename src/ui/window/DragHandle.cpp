/*
 * Turns mouse events on the bar into drag distances for its callbacks. mouseDown stores the
 * pointer's position and mouseDrag reports the difference from it, so each value is the total
 * since the press, not a step since the last event.
 */
#include "ui/window/DragHandle.h"

DragHandle::DragHandle (Axis dragAxis) : axis (dragAxis)
{
    setMouseCursor (axis == Axis::horizontal ? juce::MouseCursor::LeftRightResizeCursor
                                             : juce::MouseCursor::UpDownResizeCursor);
}

int DragHandle::position (const juce::MouseEvent& e) const
{
    // Never in the handle's own coordinates: the handle moves under the pointer while it resizes.
    if (axis == Axis::horizontal)
        return e.getEventRelativeTo (getTopLevelComponent()).x;

    // Screen y grows downward, so the sign is flipped: pressed at 500 and dragged to 480 gives
    // -480 + 500 = 20, upward.
    return -e.getScreenPosition().y;
}

void DragHandle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void DragHandle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void DragHandle::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    dragStart = position (e);

    if (onDragStart != nullptr)
        onDragStart();

    repaint();
}

void DragHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag != nullptr)
        onDrag (position (e) - dragStart);
}

void DragHandle::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void DragHandle::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick != nullptr)
        onDoubleClick();
}
