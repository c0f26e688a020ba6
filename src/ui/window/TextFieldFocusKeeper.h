#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** Keeps the keyboard with the text field the user clicked into last. A window that lost the
    display's focus (a menu or dialog was open) gets it back a moment after the click, and the
    framework then hands the keyboard to whatever had it before the window lost it, away from the
    field just clicked: typed words would reach the window's single-key shortcuts. This gives the
    keyboard back to the field in that one case. Message thread only; one per application. */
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldFocusKeeper)
};
} // namespace UI
