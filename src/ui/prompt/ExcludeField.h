#pragma once

/*  The prompt panel's exclusions (the negative prompt): the Exclude button that shows and hides
    the field in Chat mode, the field, and the "Exclude (optional)" label over it in Builder mode.

    What it owns: the three controls (children of the panel, placed by its layout) and whether the
    field is open in Chat mode. What the text does in a request is the panel's.

    Threads: the message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ExcludeField
{
public:
    /** `toggled` follows the button once the field opened or closed; `returnPressed` follows
        Return in the field. */
    ExcludeField (std::function<void()> toggled, std::function<void()> returnPressed);

    void addTo (juce::Component& parent);
    /** Chat: the button, and the field while it is open. */
    void placeButton (juce::Rectangle<int> area);
    void placeField (juce::Rectangle<int> area);
    /** Builder: the label over the field. */
    void placeLabel (juce::Rectangle<int> area);

    /** Whether the button has the field open in Chat mode. */
    bool isOpen() const noexcept { return open; }
    juce::String getText() const { return editor.getText(); }
    void setText (const juce::String& text) { editor.setText (text, juce::dontSendNotification); }
    void setFieldEnabled (bool enabled) { editor.setEnabled (enabled); }

    juce::TextButton& getButton() noexcept { return button; }
    juce::TextEditor& getEditor() noexcept { return editor; }

private:
    juce::Label label;
    juce::TextEditor editor;
    juce::TextButton button{ "Exclude" };
    bool open = false;
    std::function<void()> toggled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExcludeField)
};
