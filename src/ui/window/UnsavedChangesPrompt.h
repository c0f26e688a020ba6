#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one "Unsaved Changes" box: quitting, opening a project and a new song all ask with it, so the
    user meets the same three choices wherever work would be replaced. */
namespace UnsavedChangesPrompt
{
/** The answers, as the three-button message box returns them. */
enum Answer
{
    cancel = 0,
    save = 1,
    dontSave = 2
};

/** The box for an action named as it ends the question: "quitting", "opening song.hxv". */
juce::MessageBoxOptions options (const juce::String& beforeWhat);

/** Shows the box as belonging to `owner`'s window, so a window manager keeps it above that window
    and gives it the keyboard even when it maps it while the user is still busy there; `answered`
    gets the Answer. */
void show (const juce::String& beforeWhat, juce::Component& owner, std::function<void (int)> answered);

/** The same where there may be no window to belong to (quitting before the main window shows). */
void show (const juce::String& beforeWhat, juce::Component* owner, std::function<void (int)> answered);
} // namespace UnsavedChangesPrompt
