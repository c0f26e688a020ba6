#include "ui/window/TextFieldFocusKeeper.h"

namespace UI
{
namespace
{
/** How long after the click the display's late hand-back may still arrive. */
constexpr juce::uint32 handBackWindowMs = 3000;

juce::TextEditor* editableFieldAt (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (c))
            return editor->isEnabled() && ! editor->isReadOnly() ? editor : nullptr;

    return nullptr;
}
} // namespace

TextFieldFocusKeeper::TextFieldFocusKeeper()
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TextFieldFocusKeeper::~TextFieldFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void TextFieldFocusKeeper::mouseDown (const juce::MouseEvent& e)
{
    // Any other click moves the keyboard as that click does.
    auto* field = editableFieldAt (e.originalComponent);
    clickedField = field;
    clickTime = juce::Time::getMillisecondCounter();

    if (field == nullptr || ! windowLostFocus)
        clickedField = nullptr;
}

void TextFieldFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr)
    {
        // The window let go of the keyboard; the framework gives it back to this one later.
        if (! windowLostFocus)
            focusBeforeLoss = lastFocused;

        windowLostFocus = true;
        return;
    }

    auto* field = clickedField.getComponent();

    // The click's own focus change; the hand-back may still follow.
    if (field != nullptr && focused == field)
        return;

    const bool staleHandBack = field != nullptr && focused != field && focused == focusBeforeLoss.getComponent()
                               && field->isShowing() && field->getPeer() == focused->getPeer()
                               && juce::Time::getMillisecondCounter() - clickTime < handBackWindowMs;

    windowLostFocus = false;
    focusBeforeLoss = nullptr;
    clickedField = nullptr;

    if (staleHandBack)
    {
        field->grabKeyboardFocus();
        return;
    }

    lastFocused = focused;
}
} // namespace UI
