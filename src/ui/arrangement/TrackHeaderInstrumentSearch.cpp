/*
 * Finds instruments by typed words and offers the matches, or a browsable list, as popup menus.
 * The dialog hands its query to a later message, which opens the results, or the browse menu if
 * the query is blank; "Search Again..." leads back to the dialog. Everything runs asynchronously,
 * so the callbacks check that the header still exists. Each popup's callback also holds the
 * catalogue its item numbers were made from, because a number is 200000 plus an index into it.
 */
#include "ui/arrangement/TrackHeaderComponent.h"

#include "ui/arrangement/TrackInstrumentMenuSections.h"
#include "ui/window/BoxShowing.h"

namespace UI
{
namespace
{
constexpr int maxShownMatches = 120;

juce::PopupMenu::Options optionsFor (juce::Component& target, int minimumWidth)
{
    return juce::PopupMenu::Options().withTargetComponent (&target).withMinimumWidth (minimumWidth);
}
} // namespace

// With 120 shown of 300, "pad" gives: Search Results for "pad" (120 of 300). When all 7 matches
// are shown it ends in (7).
juce::String TrackHeaderComponent::formatSearchResultsHeader (const juce::String& query, int shown, int total)
{
    auto text = "Search Results for \"" + query + "\" (" + juce::String (shown);
    if (shown < total)
        text << " of " << total;
    return text + ")";
}

void TrackHeaderComponent::showInstrumentSearchDialog()
{
    auto* window = UI::makeBox ("Search Instruments",
                                          "Enter part of an instrument name or category. Multiple words narrow the search.",
                                          juce::MessageBoxIconType::QuestionIcon, this);
    window->addTextEditor ("query", {}, "Search:");
    window->addButton ("Search", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Both the header and the dialog may be gone by the time the callback runs, so neither is held
    // by a plain pointer.
    juce::WeakReference<TrackHeaderComponent> self (this);
    juce::Component::SafePointer<juce::AlertWindow> dialog (window);
    UI::showBox (*window, juce::ModalCallbackFunction::create ([self, dialog] (int result) {
                                 if (result != 1 || self == nullptr || dialog == nullptr)
                                     return;
                                 // Read while the dialog still exists; the posted message carries
                                 // only the text.
                                 const auto query = dialog->getTextEditorContents ("query").trim();
                                 // Run after the dialog has gone, so the menu does not open under it.
                                 juce::MessageManager::callAsync ([self, query] {
                                     // Checked again, since the header may be deleted between
                                     // posting the message and running it.
                                     if (self == nullptr)
                                         return;
                                     if (query.isNotEmpty())
                                         self->showInstrumentSearchResults (query);
                                     else
                                         self->showInstrumentBrowseMenu();
                                 });
                             }),
                             true);
}

// An entry matches when its name, category and source together contain every word, in any order
// and as part of a longer word. With no words, each entry that isn't skipped matches.
juce::PopupMenu TrackHeaderComponent::buildSearchResultsMenu (const juce::String& query) const
{
    auto catalogue = instrumentCatalog != nullptr ? instrumentCatalog : getDefaultSharedInstrumentCatalog();

    juce::StringArray words;
    words.addTokens (query.toLowerCase(), " \t\r\n", "\"'");
    words.trim();
    words.removeEmptyStrings (true);

    // The map sorts the submenus by category; within one, the indices keep catalogue order.
    std::map<std::string, std::pair<juce::String, std::vector<int>>> byCategory;
    int total = 0;
    for (int i = 0; i < (int) catalogue->entries.size(); ++i)
    {
        const auto& entry = catalogue->entries[(size_t) i];
        // selectCatalogEntryFrom refuses General MIDI ids, so listing them would give items that
        // do nothing.
        if (entry.id.isEmpty() || entry.id == "default_sine" || entry.id.startsWith ("gm_program:")
            || entry.id.startsWith ("midi:"))
            continue;
        // The spaces stop a word from matching across the end of one field and the start of the
        // next.
        const auto text = (entry.displayName + " " + entry.category + " " + entry.source).toLowerCase();
        bool matches = true;
        for (auto& word : words)
            matches = matches && text.contains (word);
        if (! matches)
            continue;
        // Only the listing stops at the limit; total goes on counting so the header can say "120
        // of 300".
        if (total < maxShownMatches)
        {
            const auto category = normaliseInstrumentCategory (entry.category);
            auto& slot = byCategory[category.toStdString()];
            slot.first = category;
            slot.second.push_back (i);
        }
        ++total;
    }

    juce::PopupMenu menu;
    menu.addItem (1000004, "Search Again...");
    menu.addSeparator();
    // Added as disabled, so it serves as a heading and can't be chosen.
    menu.addItem (1000007, formatSearchResultsHeader (query, juce::jmin (total, maxShownMatches), total), false);
    if (total == 0)
    {
        menu.addItem (1000005, "No matching instruments", false);
        return menu;
    }
    for (auto& [key, category] : byCategory)
    {
        juce::PopupMenu sub;
        for (int index : category.second)
            sub.addItem (200000 + index, catalogue->entries[(size_t) index].displayName, true,
                         catalogue->entries[(size_t) index].id == instrumentId);
        menu.addSubMenu (category.first, sub);
    }
    if (total > maxShownMatches)
    {
        menu.addSeparator();
        menu.addItem (1000006, "Refine search to see more than " + juce::String (maxShownMatches) + " matches", false);
    }
    return menu;
}

void TrackHeaderComponent::showInstrumentSearchResults (const juce::String& query)
{
    // Must run before the menu is built: the builder falls back to the default when the member is
    // null, and builtFrom has to be the same catalogue.
    ensureCatalogue();
    auto builtFrom = instrumentCatalog;
    juce::WeakReference<TrackHeaderComponent> self (this);
    buildSearchResultsMenu (query).showMenuAsync (optionsFor (instrumentCombo, 260), [self, builtFrom] (int result) {
        if (self == nullptr || result == 0)
            return;
        // Tested first, because 1000004 is also above 200000 and would otherwise be read as a
        // catalogue index.
        if (result == 1000004)
            self->showInstrumentSearchDialog();
        else if (result >= 200000)
            self->selectCatalogEntryFrom (builtFrom, result - 200000);
    });
}

// Uses the same item ids as the full combo menu, so handleCatalogMenuResult can decode a choice
// from either.
juce::PopupMenu TrackHeaderComponent::buildBrowseMenu() const
{
    auto catalogue = instrumentCatalog != nullptr ? instrumentCatalog : getDefaultSharedInstrumentCatalog();
    juce::PopupMenu menu;
    addAnalogPresetMenu (menu, instrumentId);
    addStudioPresetMenu (menu, instrumentId);
    addVst3InstrumentMenu (menu, vst3Instruments, instrumentId);
    menu.addSeparator();
    menu.addItem (1000004, "Search Instruments...");
    menu.addSeparator();
    addCatalogCategoryMenus (menu, *catalogue, instrumentId);
    return menu;
}

void TrackHeaderComponent::showInstrumentBrowseMenu()
{
    ensureCatalogue();
    auto builtFrom = instrumentCatalog;
    juce::WeakReference<TrackHeaderComponent> self (this);
    buildBrowseMenu().showMenuAsync (optionsFor (instrumentCombo, 240), [self, builtFrom] (int result) {
        if (self == nullptr || result == 0)
            return;
        // Covers the search item, both preset ranges and the plug-ins; catalogue items go straight
        // to the catalogue this popup holds.
        if (result == 1000004 || (result >= 1001000 && result <= 1002999))
            self->handleCatalogMenuResult (result, builtFrom);
        else if (result >= 200000 && result <= 999999)
            self->selectCatalogEntryFrom (builtFrom, result - 200000);
    });
}
} // namespace UI
