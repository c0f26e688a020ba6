#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A thin bar the user drags to resize a neighbour: hover and drag state, the three callbacks and
    the distance measure. Subclasses only paint. */
class DragHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum class Axis
    {
        /** Left-right drags; the distance grows to the right, in top-level coordinates. */
        horizontal,
        /** Up-down drags; the distance grows upward, in screen coordinates. */
        vertical
    };

    explicit DragHandle (Axis dragAxis);

    std::function<void()> onDragStart;
    /** The distance from where the drag started, in pixels. */
    std::function<void (int)> onDrag;
    std::function<void()> onDoubleClick;

    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    int position (const juce::MouseEvent&) const;

    const Axis axis;
    bool hovered = false;
    bool dragging = false;
    int dragStart = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragHandle)
};
