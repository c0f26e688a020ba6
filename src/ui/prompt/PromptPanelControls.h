#pragma once

#include "ui/prompt/PromptPanel.h"

/** The thin bar above the composer that the user drags to change the composer's height. */
class PromptPanel::ComposerResizeHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    ComposerResizeHandle();

    std::function<void()> onDragStart;
    /** Pixels dragged upward since the drag started (negative downward). */
    std::function<void (int)> onDrag;
    std::function<void()> onDoubleClick;

    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool hovered = false;
    bool dragging = false;
    int dragStartY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComposerResizeHandle)
};

/** The chevron that collapses and expands the sidebar; it points right while collapsed. */
class PromptPanel::CollapseChevronButton : public juce::Button
{
public:
    CollapseChevronButton();

    void setPointsRight (bool shouldPointRight);
    bool pointsRight() const noexcept { return right; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool right = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollapseChevronButton)
};
