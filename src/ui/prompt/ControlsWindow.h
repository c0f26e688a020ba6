#pragma once

#include "ui/window/TextFieldEscape.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AppState;
class ControlsPanel;

/** The "Generation Controls" window: the controls panel in a vertically scrolling host. Made on
    first use and kept; closing only hides it, so the panel keeps its values. Message thread only. */
class ControlsWindow : public juce::DocumentWindow
{
public:
    /** Holds the panel in a viewport, never narrower than 520 nor lower than 710 pixels. */
    class ScrollableHost : public juce::Component
    {
    public:
        /** The viewport takes ownership of `content`. */
        explicit ScrollableHost (juce::Component* content);

        juce::Viewport& getViewport() noexcept { return viewport; }
        void resized() override;

    private:
        juce::Viewport viewport;
        juce::Component* content;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollableHost)
    };

    /** Hidden and off the desktop until presented, centred at 640 by 700. */
    explicit ControlsWindow (AppState& appState);

    ControlsPanel* getControlsPanel() const;

    /** Centred over `reference` the first time, afterwards kept where the user left it. */
    void present (juce::Component* reference);
    void closeButtonPressed() override;
    /** Escape closes the window (in a text field it first leaves the field); the application's
        shortcuts work here as in every tool window. */
    bool keyPressed (const juce::KeyPress&) override;

    juce::BorderSize<int> getContentComponentBorder() override;
    void resized() override;
    juce::Button& getCloseControl() noexcept { return closeControl; }

    static constexpr int defaultWidth = 640, defaultHeight = 700;

private:
    bool hasBeenPositioned = false;
    juce::TextButton closeControl { "Close" };
    TextFieldEscape fieldEscape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsWindow)
};
