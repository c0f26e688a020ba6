#include "ui/window/UnsavedChangesPrompt.h"

#include "ui/window/OwnerWindow.h"

namespace UnsavedChangesPrompt
{
juce::MessageBoxOptions options (const juce::String& beforeWhat)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::QuestionIcon)
        .withTitle ("Unsaved Changes")
        .withMessage ("You have unsaved changes (recorded notes or project edits). Do you want to save before "
                      + beforeWhat + "?")
        .withButton ("Save")
        .withButton ("Don't Save")
        .withButton ("Cancel");
}

void show (const juce::String& beforeWhat, juce::Component& owner, std::function<void (int)> answered)
{
    show (beforeWhat, &owner, std::move (answered));
}

void show (const juce::String& beforeWhat, juce::Component* owner, std::function<void (int)> answered)
{
    const auto box = options (beforeWhat);
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();

    // Built as the framework's own async box is (on the desktop, not yet shown), but told its owner
    // before it is mapped: a manager reads the hint then, and may put a box it does not focus
    // below the window the user is busy in.
    std::unique_ptr<juce::AlertWindow> window (lf.createAlertWindow (box.getTitle(), box.getMessage(), box.getButtonText (0),
                                                                     box.getButtonText (1), box.getButtonText (2),
                                                                     box.getIconType(), box.getNumButtons(), nullptr));

    // The framework makes the box's native window before its buttons are added and resizes it for
    // them afterwards; a window manager that answers the resize late can leave the box its first,
    // button-less height, below which a click on a button is lost. Made again at its final size.
    window->removeFromDesktop();
    window->addToDesktop();
    if (owner != nullptr)
        UI::setOwnerWindow (*window, *owner);

    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (answered)), true);
    window.release();
}
} // namespace UnsavedChangesPrompt
