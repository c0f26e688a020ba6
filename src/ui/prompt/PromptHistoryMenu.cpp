/*
 * Turns the stored prompt history into a popup menu and the chosen item back into application
 * state. Item ids carry the choice: build numbers favourites from 100 and recent prompts from 200,
 * and handleResult subtracts the same base to get an index. A chosen entry goes through select,
 * which fills the composer and then sets tempo and key. The id ranges in build and handleResult
 * must therefore change together.
 */
#include "ui/prompt/PromptHistoryMenu.h"

#include "state/AppState.h"
#include "util/ThreadChecks.h"

namespace
{
constexpr int favouriteIdBase = 100, recentIdBase = 200, clearHistoryId = 999;
constexpr size_t maxFavouritesShown = 5;

// Cuts long prompts for the menu alone; select still receives the full text. 49 characters become
// 45 plus "...", so a label's prompt part is at most 48 long.
juce::String shortenedPrompt (const juce::String& prompt)
{
    return prompt.length() > 48 ? prompt.substring (0, 45) + "..." : prompt;
}
} // namespace

PromptHistoryMenu::PromptHistoryMenu (AppState& state, juce::TextEditor& composerEditor, juce::Component& historyButton)
    : appState (state), composer (composerEditor), button (historyButton)
{
}

juce::PopupMenu PromptHistoryMenu::build (const std::vector<PromptHistoryEntry>& recent,
                                          const std::vector<PromptHistoryEntry>& favourites)
{
    juce::PopupMenu menu;

    if (recent.empty())
    {
        // Disabled, and its id 1 lies below the ranges handleResult acts on.
        menu.addItem (1, "(No prompt history)", false);
    }
    else
    {
        if (! favourites.empty())
        {
            menu.addSectionHeader ("Favorites");

            for (size_t i = 0; i < juce::jmin (favourites.size(), maxFavouritesShown); ++i)
                menu.addItem (favouriteIdBase + (int) i, "* " + shortenedPrompt (favourites[i].prompt));

            menu.addSeparator();
        }

        menu.addSectionHeader ("Recent Prompts");

        for (size_t i = 0; i < recent.size(); ++i)
        {
            auto text = shortenedPrompt (recent[i].prompt);

            if (recent[i].bpm > 0)
                text << " (" << recent[i].bpm << " BPM)";

            menu.addItem (recentIdBase + (int) i, text);
        }

        menu.addSeparator();
        menu.addItem (clearHistoryId, "Clear History");
    }

    return menu;
}

void PromptHistoryMenu::show()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto recent = store.getRecentEntries();
    auto menu = build (recent, store.getFavoriteEntries());
    // The menu answers later, when this object may be gone. The callback also keeps its own copy
    // of recent, so an id still indexes the list that was displayed.
    juce::WeakReference<PromptHistoryMenu> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                        [safeThis, recent] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleResult (result, recent);
                        });
}

void PromptHistoryMenu::handleResult (int result, const std::vector<PromptHistoryEntry>& recent)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // 100 to 199 is a favourite, 200 to 998 a recent prompt. A dismissed menu gives 0, which
    // matches no branch.
    if (result >= favouriteIdBase && result < recentIdBase)
    {
        // Read again: the favourites may have changed while the menu was open.
        const auto favourites = store.getFavoriteEntries();

        if ((size_t) (result - favouriteIdBase) < favourites.size())
            select (favourites[(size_t) (result - favouriteIdBase)]);
    }
    else if (result >= recentIdBase && result < clearHistoryId)
    {
        if ((size_t) (result - recentIdBase) < recent.size())
            select (recent[(size_t) (result - recentIdBase)]);
    }
    else if (result == clearHistoryId)
    {
        store.clearNonFavorites();
    }
}

void PromptHistoryMenu::setComposerText (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    composer.setText (text, true);

    // Blank text clears the composer but keeps the previous lastPrompt.
    if (const auto trimmed = text.trim(); trimmed.isNotEmpty())
        lastPrompt = trimmed;
}

void PromptHistoryMenu::select (const PromptHistoryEntry& entry)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setComposerText (entry.prompt);

    // An entry without a tempo or key leaves the application's current value alone.
    if (entry.bpm > 0)
        appState.setBpm (entry.bpm);

    if (entry.key.isNotEmpty())
        appState.setKey (entry.key);
}
