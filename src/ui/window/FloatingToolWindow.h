#pragma once

#include "ui/window/TextFieldEscape.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The shared pop-out window that panels are shown in. The first presentation centres it, later
    ones only bring it back on screen, so a window the user moved stays where it is. It does not
    own its content: the creator keeps and deletes it. Message thread only. */
class FloatingToolWindow : public juce::DocumentWindow
{
public:
    /** Hidden and off the desktop until presented; `content` may be null. */
    FloatingToolWindow (const juce::String& title, juce::Colour background, juce::Component* content);
    ~FloatingToolWindow() override;

    /** Shows the window, restoring it when minimised; centred at the size over `reference` the
        first time, afterwards kept where it is as far as the display allows. */
    void present (int width, int height, juce::Component* reference);

    std::function<void()> onCloseButtonPressed;
    /** Unset, or returning false, lets the key go to the normal handling. */
    std::function<bool (const juce::KeyPress&)> onKeyPressed;
    std::function<bool (bool isKeyDown)> onKeyStateChanged;

    /** Escape closes the window as its close button does; in a text field the first Escape only
        leaves the field, as in the main window. Other keys that neither the content nor
        onKeyPressed used go to the application's shortcuts. */
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void closeButtonPressed() override;

    juce::BorderSize<int> getContentComponentBorder() override;
    void resized() override;

    juce::Button& getCloseControl() noexcept { return closeControl; }

    /** The strip above the content that holds the window's own close control: without a window
        manager there is no title bar, and with one its close button is the manager's. */
    static constexpr int closeStripHeight = 26;
    /** Styles the close control and adds it to the window, which calls `close` when it is clicked. */
    static void addCloseControl (juce::DocumentWindow& window, juce::TextButton& control, std::function<void()> close);
    /** Places the control at the right end of the strip. */
    static void placeCloseControl (juce::DocumentWindow& window, juce::Button& control);

    /** Present steps 2 to 7, which the controls window shares: un-minimise, place, show, dark
        caption, lay out again and bring to the front. The height is the content's: the close
        strip is added to it. */
    static void presentWindow (juce::DocumentWindow& window, bool& hasBeenPositioned, int width, int height,
                               juce::Component* reference);

    /** The application's shortcuts (save, quit, undo, play), which every tool window offers; the
        owner clears them before it goes. */
    static void setApplicationShortcuts (const void* owner, std::function<bool (const juce::KeyPress&)> handler);
    static void clearApplicationShortcuts (const void* owner);
    /** True when the application's shortcuts used the key. */
    static bool applicationShortcut (const juce::KeyPress& key);
    /** Escape in a tool window's text field: the keyboard leaves the field (the application's keys
        do it and say so where they are set), so the next Escape reaches the window. */
    static bool leaveTextField (const juce::KeyPress& key);

private:
    bool hasBeenPositioned = false;
    juce::TextButton closeControl { "Close" };
    TextFieldEscape fieldEscape { *this, [this] (const juce::KeyPress& key)
                                  { return (onKeyPressed && onKeyPressed (key)) || leaveTextField (key); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingToolWindow)
};
