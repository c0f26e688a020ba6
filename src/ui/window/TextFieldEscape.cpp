/*
 * Follows the keyboard focus across the application and listens for keys on at most one text
 * editor, the focused one inside its window, detaching from the previous one first.
 */
#include "ui/window/TextFieldEscape.h"

TextFieldEscape::TextFieldEscape (juce::Component& windowToWatch, std::function<bool (const juce::KeyPress&)> keys)
    : window (windowToWatch), windowKeys (std::move (keys))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TextFieldEscape::~TextFieldEscape()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    detach();
}

void TextFieldEscape::globalFocusChanged (juce::Component* focused)
{
    auto* editor = dynamic_cast<juce::TextEditor*> (focused);

    if (editor != nullptr && editor == field.getComponent())
        return;

    detach();

    // Each window leaves its own fields; a dialog's fields keep their own Escape.
    if (editor != nullptr && window.isParentOf (editor))
    {
        field = editor;
        editor->addKeyListener (this);
    }
}

bool TextFieldEscape::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Returning false, for other keys or when the window's keys decline Escape, lets the editor
    // handle the key itself.
    return key.getKeyCode() == juce::KeyPress::escapeKey && windowKeys != nullptr && windowKeys (key);
}

void TextFieldEscape::detach()
{
    // The safe pointer turns null when the editor is deleted, so a destroyed field is never
    // touched.
    if (auto* editor = field.getComponent())
        editor->removeKeyListener (this);

    field = nullptr;
}
