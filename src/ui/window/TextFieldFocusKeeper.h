#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** Keeps the keyboard with the text field the user clicked into last. A window that lost the
    display's focus (a menu or dialog was open) gets it back a moment after the click, and the
    framework then hands the keyboard to whatever had it before the window lost it, away from the
    field just clicked: typed words would reach the window's single-key shortcuts. This gives the
    keyboard back to the field in that case, and to what last held it in the window when the
    hand-back goes to the window itself. Message thread only; one per application. */
class TextFieldFocusKeeper : private juce::MouseListener, private juce::FocusChangeListener
{
public:
    TextFieldFocusKeeper();
    ~TextFieldFocusKeeper() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;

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
    juce::uint32 regainTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldFocusKeeper)
};
} // namespace UI
