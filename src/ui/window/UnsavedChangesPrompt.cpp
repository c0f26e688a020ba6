#include "ui/window/UnsavedChangesPrompt.h"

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
} // namespace UnsavedChangesPrompt
