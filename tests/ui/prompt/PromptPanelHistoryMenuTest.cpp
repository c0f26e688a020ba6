/*
 * Fills the panel's prompt history through a file and checks the menu built from it, from texts
 * and item ids to the effect of a choice. One test clicks through the shown menu, one reads the
 * built menu without showing it, and one passes ids straight to the handler. The ids link these
 * steps: build assigns them, and the handler turns an id back into an entry, so both must agree on
 * the numbering.
 */
#include "support/ShownMenus.h"
#include "support/UserInput.h"
#include "ui/prompt/PromptPanelTestSupport.h"
#include "util/Json.h"

using testsupport::PromptPanelTest;

namespace
{
struct Entry
{
    // A bpm of 0 means no tempo: the menu text gets no "(… BPM)" and choosing the entry leaves the
    // project's tempo alone. An empty key likewise changes nothing.
    juce::String prompt;
    int bpm;
    bool favourite;
    juce::String key = {};
};

/** The panel's history replaced by these entries, newest first as listed. */
void fillHistory (PromptPanel& panel, const juce::File& scratch, const std::vector<Entry>& entries)
{
    juce::Array<juce::var> items;
    // Counts down by one per entry, so timestamps are distinct and the first listed is the newest,
    // without relying on the clock. The cast comes before the shift because 1 << 40 does not fit a
    // 32-bit int.
    juce::int64 timestamp = (juce::int64) 1 << 40;

    for (const auto& e : entries)
    {
        PromptHistoryEntry entry;
        entry.prompt = e.prompt;
        entry.bpm = e.bpm;
        entry.key = e.key;
        entry.genre = "trap";
        entry.isFavorite = e.favourite;
        entry.timestamp = timestamp--;
        items.add (entry.toVar());
    }

    // The history is loaded from a file, so the entries have to be on disk before load is called.
    scratch.replaceWithText (util::toJson (juce::var (items)));
    panel.getPromptHistory().load (scratch);
}

/** The menu is a window of its own, which tests sharing the display could cover or dismiss. */
class HistoryMenuOnItsOwnDisplay : public PromptPanelTest
{
protected:
    juce::StringArray openMenu()
    {
        testsupport::UserInput::click (panel->getHistoryButton());
        // Not a fatal assertion, since those cannot be used in a function that returns a value; if
        // no menu appears, the failure is recorded and the test goes on.
        EXPECT_TRUE (testsupport::waitForShownMenu());
        return testsupport::shownMenuItems();
    }
};
} // namespace

TEST_F (HistoryMenuOnItsOwnDisplay, TheButtonListsFavouritesAndRecentPromptsAndAChoiceFillsTheComposer)
{
    // The clicks are simulated user input, so the panel has to be on the desktop before the button
    // is used.
    testsupport::UserInput::showOnDesktop (*panel);
    EXPECT_TRUE (panel->getHistoryButton().isEnabled());
    EXPECT_EQ (panel->getHistoryButton().getTooltip(), "Show recent prompts (favorites and history)");

    // The two sides of the length limit: 48 characters are shown whole, 49 are cut to 45 plus
    // "...", which makes 48 again. The tempo is added after the cut.
    const juce::String exactly48 = juce::String::repeatedString ("a", 48);
    const juce::String of49 = juce::String::repeatedString ("b", 49);
    std::vector<Entry> entries;

    // Two more than the five the favourites part shows. The last two can still be reached, as
    // favourites are also listed under Recent Prompts, without the star.
    for (int i = 0; i < 7; ++i)
        entries.push_back ({ "favourite " + juce::String (i), 0, true });

    entries.push_back ({ exactly48, 0, false });
    entries.push_back ({ of49, 92, false });
    entries.push_back ({ "dusty boom bap", 300, false, "D minor" });
    fillHistory (*panel, temp.getChildFile ("history.json"), entries);

    auto items = openMenu();
    const juce::StringArray expected {
        "Favorites",       "* favourite 0",   "* favourite 1",   "* favourite 2",   "* favourite 3",
        "* favourite 4",   "Recent Prompts",  "favourite 0",     "favourite 1",     "favourite 2",
        "favourite 3",     "favourite 4",     "favourite 5",     "favourite 6",     exactly48,
        juce::String::repeatedString ("b", 45) + "... (92 BPM)", "dusty boom bap (300 BPM)", "Clear History",
    };
    EXPECT_EQ (items, expected) << items.joinIntoString ("|");
    testsupport::writeSnapshotWithMenus (*panel, "prompt_panel_history_menu");

    // A recent prompt comes back with its tempo and key; its genre does not.
    appState.setGenre ("house");
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("dusty boom bap (300 BPM)"));
    // The choice takes effect through the message loop, so the test waits for the composer text
    // before it reads tempo and key.
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel->getComposerEditor().getText() == "dusty boom bap"; }));
    EXPECT_EQ (appState.getBpm(), 300) << "not clamped here";
    EXPECT_EQ (appState.getKey(), "D minor");
    EXPECT_EQ (appState.getGenre(), "house");
    EXPECT_EQ (panel->getHistoryMenu().getLastPrompt(), "dusty boom bap");

    // "Clear History" keeps the favourites, in their order, and saves.
    openMenu();
    ASSERT_TRUE (testsupport::chooseShownMenuItem ("Clear History"));
    // Ten entries were loaded and three are not favourites, hence seven; the wait ends once the
    // clearing has happened.
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel->getPromptHistory().getStoredEntries().size() == 7; }));
    const auto kept = panel->getPromptHistory().getStoredEntries();
    EXPECT_EQ (kept.front().prompt, "favourite 0");
    EXPECT_EQ (kept.back().prompt, "favourite 6");
    // Read back from disk, so this checks the saved file and not just the list in memory.
    const auto saved = util::parseJson (panel->getPromptHistory().getHistoryFile().loadFileAsString());
    ASSERT_TRUE (saved.isArray());
    EXPECT_EQ (saved.size(), 7);
}

TEST (PromptHistoryMenu, ItemsCarryTheIdsTheirChoiceIsReadBy)
{
    // Writes a menu as one line: headers in brackets, separators as dashes, other items as id,
    // "(off)" if disabled, then text. That makes ids and order comparable in a single check.
    const auto describe = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator        ? juce::String ("---")
                       : item.isSectionHeader ? "[" + item.text + "]"
                                              : juce::String (item.itemID) + (item.isEnabled ? " " : " (off) ") + item.text);
        }

        return items.joinIntoString ("|");
    };

    // With both lists empty there is one disabled line and no Clear History.
    EXPECT_EQ (describe (PromptHistoryMenu::build ({}, {})), "1 (off) (No prompt history)");

    std::vector<PromptHistoryEntry> favourites (7), recent (2);

    for (size_t i = 0; i < favourites.size(); ++i)
        favourites[i].prompt = "f" + juce::String ((int) i);

    recent[0].prompt = "r0";
    recent[0].bpm = 0;
    recent[1].prompt = "r1";
    recent[1].bpm = 92;
    // Favourites count from 100 and recent prompts from 200, each id being the base plus the
    // index. f5 and f6 are left out, so favourite ids end at 104.
    EXPECT_EQ (describe (PromptHistoryMenu::build (recent, favourites)),
               "[Favorites]|100 * f0|101 * f1|102 * f2|103 * f3|104 * f4|---|[Recent Prompts]|200 r0|201 r1 (92 BPM)|---|999 Clear History");
    // Without favourites their header and separator go too, but recent ids still start at 200.
    EXPECT_EQ (describe (PromptHistoryMenu::build (recent, {})),
               "[Recent Prompts]|200 r0|201 r1 (92 BPM)|---|999 Clear History");
}

TEST_F (PromptPanelTest, HistoryChoicesAreCheckedAgainstWhatTheMenuShowed)
{
    // The favourite is in the recent list as well, so ids 200 to 202 are the three entries in this
    // order, 203 is one past the end, and 100 is the sole favourite.
    fillHistory (*panel, temp.getChildFile ("history.json"),
                 { { "kept favourite", 0, true }, { "plain", 0, false, "" }, { "with key", 0, false, "F# minor" } });
    // The handler gets this list along with the id, so a recent id is read against the entries as
    // they were listed.
    const auto recent = panel->getPromptHistory().getRecentEntries();
    appState.setBpm (97);
    appState.setKey ("C major");
    panel->getComposerEditor().setText ("typed");

    struct Case
    {
        const char* name;
        int id;
        const char* composer;
        int bpm;
        const char* key;
    };
    // The rows share state and their order matters: "F# minor" from the fifth row is still
    // expected in the last, because the favourite has no key of its own. The first three must
    // leave the typed text as it was.
    const Case cases[] = {
        { "dismissed", 0, "typed", 97, "C major" },
        { "a favourite that is gone", 105, "typed", 97, "C major" },
        { "a recent id past the list", 203, "typed", 97, "C major" },
        { "bpm 0 leaves the tempo", 201, "plain", 97, "C major" },
        { "a key is applied", 202, "with key", 97, "F# minor" },
        { "the first favourite", 100, "kept favourite", 97, "F# minor" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel->getHistoryMenu().handleResult (c.id, recent);
        EXPECT_EQ (panel->getComposerEditor().getText(), c.composer);
        EXPECT_EQ (appState.getBpm(), c.bpm);
        EXPECT_EQ (appState.getKey(), c.key);
    }

    // A blank prompt is put in but does not become the prompt "New Variation" reuses.
    panel->getHistoryMenu().setComposerText ("   ");
    // Still the prompt chosen by the last row above.
    EXPECT_EQ (panel->getHistoryMenu().getLastPrompt(), "kept favourite");
}
