#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** Keeps the keyboard with the text field the user clicked into last. A window that lost the
    display's focus (a menu or dialog was open) gets it back a moment after the click, and the
    framework then hands the keyboard to whatever had it before the window lost it, away from the
    field just clicked: typed words would reach the window's single-key shortcuts. This gives the
    keyboard back to the field in that case, and to what last held it in the window when the
    hand-back goes to the window itself. When a dialog or tool window closes, the window it was
    opened from gets the keyboard back. Message thread only; one per application. */
class TextFieldFocusKeeper : private juce::MouseListener, private juce::FocusChangeListener, private juce::Timer
{
public:
    TextFieldFocusKeeper();
    ~TextFieldFocusKeeper() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    /** A dialog or tool window that closed with the keyboard leaves it with no window of the
        application (without a window manager, with none at all): the window it was opened from
        gets it back, as desktops do for a window's own dialogs. */
    void timerCallback() override;

    juce::Component::SafePointer<juce::TextEditor> clickedField;
    juce::uint32 clickTime = 0;
    juce::Component::SafePointer<juce::Component> focusBeforeLoss, lastFocused;
    bool windowLostFocus = false;

    /** Gives the keyboard back when the framework's late focus-in handed it to the window itself;
        true when it did. */
    bool handBackToWindowItself (juce::Component& focused);

    struct Held
    {
        juce::Component::SafePointer<juce::Component> window, component;
    };

    // What last held the keyboard in each window, other than the window itself.
    juce::Array<Held> heldInWindow;
    juce::Component::SafePointer<juce::Component> regainedWindow;
    // The window that had the keyboard before the one that has it now.
    juce::Component::SafePointer<juce::Component> windowBefore;
    juce::uint32 regainTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldFocusKeeper)
};
} // namespace UI
