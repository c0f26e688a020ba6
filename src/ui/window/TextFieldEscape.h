#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Escape in a text field of the window leaves the field, as the window's keys say: the field
    itself takes Escape before its parents see it, so the field the keyboard focus moves to gets
    this as its key listener, which hands Escape (and only Escape) to the window's keys first.
    The main window and each tool window have one each. Message thread only. */
class TextFieldEscape : private juce::FocusChangeListener, private juce::KeyListener
{
public:
    TextFieldEscape (juce::Component& window, std::function<bool (const juce::KeyPress&)> windowKeys);
    ~TextFieldEscape() override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void detach();

    juce::Component& window;
    std::function<bool (const juce::KeyPress&)> windowKeys;
    juce::Component::SafePointer<juce::TextEditor> field;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldEscape)
};
