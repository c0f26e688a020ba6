#pragma once

/*  The prompt panel's History button: its menu of favourites and recent prompts, each of which
    puts its prompt, tempo and key back, and "Clear History", which keeps only the favourites.

    What it owns: the store of every prompt generated from ("prompt_history.json") and the last
    prompt used, which a blank Generate and a stem refine fall back on. The composer and the
    button belong to the panel.

    Threads: the message thread only.
*/

#include "ui/prompt/PromptHistoryStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class AppState;

class PromptHistoryMenu
{
public:
    PromptHistoryMenu (AppState& appState, juce::TextEditor& composer, juce::Component& button);

    /** The menu under the button, with the recent prompts as they are now. */
    void show();
    static juce::PopupMenu build (const std::vector<PromptHistoryEntry>& recent,
                                  const std::vector<PromptHistoryEntry>& favourites);
    void handleResult (int result, const std::vector<PromptHistoryEntry>& recent);
    /** Puts the entry's prompt, tempo and key into the composer and the application. */
    void select (const PromptHistoryEntry& entry);
    void setComposerText (const juce::String& text);

    const juce::String& getLastPrompt() const noexcept { return lastPrompt; }
    void setLastPrompt (const juce::String& text) { lastPrompt = text; }
    PromptHistoryStore& getStore() noexcept { return store; }

private:
    AppState& appState;
    juce::TextEditor& composer;
    juce::Component& button;
    juce::String lastPrompt;
    PromptHistoryStore store;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PromptHistoryMenu)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptHistoryMenu)
};
