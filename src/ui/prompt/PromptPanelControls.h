#pragma once

#include "ui/prompt/PromptPanel.h"
#include "ui/window/DragHandle.h"

/** The thin bar above the composer that the user drags to change the composer's height. */
class PromptPanel::ComposerResizeHandle : public DragHandle
{
public:
    ComposerResizeHandle();

    void paint (juce::Graphics&) override;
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
