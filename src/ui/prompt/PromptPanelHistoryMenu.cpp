/*
 * Turns prompt history into a menu and a menu choice back into panel state.
 * showPromptHistoryMenu() builds the menu and returns at once; the chosen id later reaches
 * handleHistoryMenuResult(), whose id ranges must match those used in buildPromptHistoryMenu(). A
 * chosen entry goes through promptSelected() to the composer and appState.
 */
#include "ui/prompt/PromptPanel.h"

#include "util/ThreadChecks.h"

// The History button's menu: favourites and recent prompts, each of which puts its prompt, tempo
// and key back, and "Clear History", which keeps only the favourites.

namespace
{
// An id is a base plus a list index, so 203 is recent[3]. The bases leave room for 100 favourites
// and 799 recent prompts before ids overlap.
constexpr int favouriteIdBase = 100, recentIdBase = 200, clearHistoryId = 999;
constexpr size_t maxFavouritesShown = 5;

juce::String shortenedPrompt (const juce::String& prompt)
{
    // 48 characters stay whole; 49 become 45 plus three dots, again 48.
    return prompt.length() > 48 ? prompt.substring (0, 45) + "..." : prompt;
}
} // namespace

juce::PopupMenu PromptPanel::buildPromptHistoryMenu (const std::vector<PromptHistoryEntry>& recent,
                                                     const std::vector<PromptHistoryEntry>& favourites)
{
    juce::PopupMenu menu;

    if (recent.empty())
    {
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

            // Added after shortening, so a long prompt can't cut the tempo off.
            if (recent[i].bpm > 0)
                text << " (" << recent[i].bpm << " BPM)";

            menu.addItem (recentIdBase + (int) i, text);
        }

        menu.addSeparator();
        menu.addItem (clearHistoryId, "Clear History");
    }

    return menu;
}

void PromptPanel::showPromptHistoryMenu()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto recent = promptHistory.getRecentEntries();
    auto menu = buildPromptHistoryMenu (recent, promptHistory.getFavoriteEntries());
    juce::Component::SafePointer<PromptPanel> safeThis (this);
    // recent is copied into the callback, so the ids index the list that was on screen even if the
    // history changes meanwhile.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&historyButton),
                        [safeThis, recent] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleHistoryMenuResult (result, recent);
                        });
}

void PromptPanel::handleHistoryMenuResult (int result, const std::vector<PromptHistoryEntry>& recent)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Closing the menu without a choice gives 0, which matches no branch.
    if (result >= favouriteIdBase && result < recentIdBase)
    {
        // Read again: the favourites may have changed while the menu was open.
        const auto favourites = promptHistory.getFavoriteEntries();

        if ((size_t) (result - favouriteIdBase) < favourites.size())
            promptSelected (favourites[(size_t) (result - favouriteIdBase)]);
    }
    else if (result >= recentIdBase && result < clearHistoryId)
    {
        if ((size_t) (result - recentIdBase) < recent.size())
            promptSelected (recent[(size_t) (result - recentIdBase)]);
    }
    else if (result == clearHistoryId)
    {
        promptHistory.clearNonFavorites();
    }
}

void PromptPanel::setComposerText (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    composerEditor.setText (text, true);

    // Blank text leaves lastHistoryPrompt at its earlier value.
    if (const auto trimmed = text.trim(); trimmed.isNotEmpty())
        lastHistoryPrompt = trimmed;
}

void PromptPanel::promptSelected (const PromptHistoryEntry& entry)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setComposerText (entry.prompt);

    // An entry without a tempo or key leaves the project's own value alone.
    if (entry.bpm > 0)
        appState.setBpm (entry.bpm);

    if (entry.key.isNotEmpty())
        appState.setKey (entry.key);
}
