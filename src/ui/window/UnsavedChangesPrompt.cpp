#include "ui/window/UnsavedChangesPrompt.h"

#include "ui/window/BoxShowing.h"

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

    // Shown whole: the framework's own box maps before its buttons are added, and a manager
    // answering the resize late left it button-less, a click on a button lost.
    auto* window = UI::makeBox (
        [&]
        {
            return lf.createAlertWindow (box.getTitle(),
                                         box.getMessage(),
                                         box.getButtonText (0),
                                         box.getButtonText (1),
                                         box.getButtonText (2),
                                         box.getIconType(),
                                         box.getNumButtons(),
                                         nullptr);
        });

    // Told its owner before it maps: a manager may put a box it does not focus below the window the
    // user is busy in.
    UI::showBox (*window, juce::ModalCallbackFunction::create (std::move (answered)), true, owner);
}
} // namespace UnsavedChangesPrompt
