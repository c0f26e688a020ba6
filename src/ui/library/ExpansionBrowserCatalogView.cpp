/*
 * Fills the browser panel from the instrument catalog and carries the user's edits back to it.
 * refreshCatalogView builds the pack cards and then calls refreshCatalogTable, which narrows the
 * rows by family, search text and pack. Favourite, pin and re-tag actions, from buttons or menus,
 * all go through applyOverride, which changes the catalog, saves it, rebuilds the view and tells
 * the listeners. Without a catalog these methods do nothing or fall back to the table's own
 * filter.
 */
#include "ui/library/ExpansionBrowserPanel.h"

#include "library/InstrumentNameWords.h"
#include "util/ThreadChecks.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
// Card ids are this one or "pack:" plus the pack name. refreshCatalogTable gets the name back by
// cutting off the prefix, so both must keep that form.
const juce::String allPacksId ("__all__");
const juce::String analogPackName ("Orvane Analog");
const juce::String analogCardId ("pack:Orvane Analog");

// The order matters: a role's position plus 100 is its number in the context menu, and
// contextMenuResult turns it back into the name.
const juce::StringArray& pinRoleNames()
{
    static const juce::StringArray names { "drums", "bass", "keys", "lead", "pad", "brass", "strings", "guitar", "fx" };
    return names;
}

hxv::ExpansionManifest packCard (const juce::String& id, const juce::String& name, const juce::String& path, int count,
                                 const juce::String& badge)
{
    hxv::ExpansionManifest card;
    card.id = id;
    card.name = name;
    card.path = path;
    card.instrumentCount = count;
    card.targetGenres.add (badge);
    card.enabled = true;
    return card;
}

hxv::ExpansionInstrument rowFor (const hxv::InstrumentCatalogItem& item)
{
    hxv::ExpansionInstrument row;
    row.id = item.id;
    row.displayName = item.display_name;
    row.name = item.display_name;
    row.path = item.path;
    row.expansion = item.pack_name;
    row.category = item.family;
    row.role = item.canonical_role;
    row.tags = item.tags;
    row.sourceType = item.source_type;
    row.pinnedRole = item.pinned_role;
    row.favorite = item.favorite;
    row.userEdited = item.user_edited;
    return row;
}

// The role, or the family when there is no role, in lower case: an empty role with family "Bass"
// gives "bass".
juce::String ownRoleOf (const hxv::ExpansionInstrument& row)
{
    return (row.role.isNotEmpty() ? row.role : row.category).toLowerCase();
}
} // namespace

// Cards come in a fixed order: all packs, the analog pack if it has items, the catalog's sources,
// then other pack names found on items.
void ExpansionBrowserPanel::refreshCatalogView()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (catalog == nullptr)
        return;

    // The second map counts only "vst3" items. A further pack is marked as native when both counts
    // agree, so 12 of 12 qualifies and 11 of 12 does not.
    std::map<juce::String, int> counts, pluginCounts;
    for (const auto& item : catalog->getItems())
    {
        ++counts[item.pack_name];
        if (item.source_type == "vst3")
            ++pluginCounts[item.pack_name];
    }
    // Uses find because operator[] would add an entry for a missing name, and counts is walked
    // again below.
    const auto countOf = [] (const std::map<juce::String, int>& map, const juce::String& name)
    {
        const auto found = map.find (name);
        return found != map.end() ? found->second : 0;
    };

    juce::Array<hxv::ExpansionManifest> cards;
    cards.add (packCard (allPacksId, "All Packs", {}, (int) catalog->getItems().size(), "Unified Catalog"));

    // Names already given a card. The analog name is in from the start, so neither loop can add it
    // again; insert reports false for a name seen before.
    std::set<juce::String> shown { analogPackName };
    if (counts.count (analogPackName) > 0)
        cards.add (packCard (analogCardId, analogPackName, {}, counts[analogPackName], "Built-in VA Synth"));

    // A source gets its card even when no item belongs to it, with a count of 0.
    for (const auto& source : catalog->getSources())
        if (shown.insert (source.pack_name).second)
            cards.add (packCard ("pack:" + source.pack_name, source.pack_name, source.root_path, countOf (counts, source.pack_name),
                                 source.copied_to_library ? "Orvane Library Copy" : "Zero-Copy Link"));

    // std::map orders the further names by code, as the cards want.
    for (const auto& [name, count] : counts)
        if (name.isNotEmpty() && shown.insert (name).second)
            cards.add (packCard ("pack:" + name, name, {}, count,
                                 countOf (pluginCounts, name) == count ? "Native VST3" : "Indexed Pack"));

    expansions = cards;
    expansionList.setEmptyText ("No packs in catalog yet. Import or scan a folder.");
    expansionList.setExpansions (cards);

    // Only an unset filter becomes "all"; an existing choice survives the rebuild and is selected
    // again once the list has its new cards.
    if (packFilterId.isEmpty())
        packFilterId = allPacksId;
    expansionList.setSelectedId (packFilterId);

    refreshCatalogTable();
    updateCurationButtons();
}

// Typing in the search box or changing packs reuses the cached rows and only works out new
// indices. The rows are built again when the catalog object, its change count or the family
// differs from the cached one.
void ExpansionBrowserPanel::refreshCatalogTable()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (catalog == nullptr)
        return;

    if (catalogRows.source != catalog || catalogRows.changeCount != catalog->getChangeCount()
        || catalogRows.family != familyFilter || catalogRows.rows == nullptr)
    {
        catalogRows.source = catalog;
        catalogRows.changeCount = catalog->getChangeCount();
        catalogRows.family = familyFilter;
        catalogRows.base = catalog->makeSearchBase (familyFilter);

        // Rows are added in the order of base.items, so one index means the same instrument in
        // both. A new vector is made each time instead of changing the old one, which the table
        // may still share.
        auto rows = std::make_shared<std::vector<hxv::ExpansionInstrument>>();
        rows->reserve (catalogRows.base.items.size());
        for (const auto& item : catalogRows.base.items)
            rows->push_back (rowFor (*item));
        catalogRows.rows = std::move (rows);
    }

    // The result is a list of indices into base.items, not items; the pack filter below removes
    // indices from it.
    auto shown = hxv::InstrumentCatalog::search (catalogRows.base, searchBox.getText());
    const bool restricted = packFilterId.isNotEmpty() && packFilterId != allPacksId && packFilterId.startsWith ("pack:");
    // Drops the five characters of the prefix: "pack:Strings" becomes "Strings". The comparison
    // below ignores case.
    const auto packName = restricted ? packFilterId.substring (5) : juce::String();

    if (restricted)
        shown.erase (std::remove_if (shown.begin(), shown.end(),
                                     [this, &packName] (int index)
                                     { return ! catalogRows.base.items[(size_t) index]->pack_name.equalsIgnoreCase (packName); }),
                     shown.end());

    // Read now, because the list is moved into the table a few lines further on.
    const auto count = shown.size();
    // The rows arrive already filtered, so the table's own family and text filters are reset to
    // keep them from cutting the result a second time.
    instrumentTable.setFamilyFilter ("All");
    instrumentTable.setSearchText ({});
    instrumentTable.setRows (catalogRows.rows, std::move (shown));
    updateCurationButtons();

    juce::String status ("Showing " + juce::String (count) + " catalog instruments");
    if (! familyFilter.equalsIgnoreCase ("All"))
        status << " [" << familyFilter << "]";
    if (restricted)
        status << " in " << packName;
    status << " (right-click any row to Favorite, Pin Default, or Re-Tag).";
    setStatus (status);
}

// An empty name counts as "All". With no catalog the table does the filtering itself and the pack
// filter is left alone.
void ExpansionBrowserPanel::setFamilyFilter (const juce::String& family)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    familyFilter = family.isNotEmpty() ? family : juce::String ("All");
    updateFamilyButtonColours();

    if (catalog == nullptr)
    {
        instrumentTable.setFamilyFilter (familyFilter);
        return;
    }

    // Some family and pack pairs are not kept: "VST3" drops the analog card, and "Analog" drops
    // any other single pack. Both go back to all packs, and the list selection is moved too so
    // that it agrees with the filter.
    bool fallBack = false;
    if (familyFilter.equalsIgnoreCase ("VST3"))
        fallBack = packFilterId == analogCardId;
    else if (familyFilter.equalsIgnoreCase ("Analog"))
        fallBack = packFilterId.isNotEmpty() && packFilterId != allPacksId && packFilterId != analogCardId;

    if (fallBack)
    {
        packFilterId = allPacksId;
        expansionList.setSelectedId (allPacksId);
    }

    refreshCatalogTable();
}

void ExpansionBrowserPanel::updateCurationButtons()
{
    const auto row = instrumentTable.getSelectedRow();
    const bool enabled = catalog != nullptr && row.has_value();

    for (auto* button : { &favoriteButton, &pinButton, &retagButton })
        button->setEnabled (enabled);

    // Row is an optional that may be empty. Testing enabled first keeps it from being dereferenced
    // then, here and in the line for the pin button.
    favoriteButton.setButtonText (enabled && row->favorite ? "Unfavorite" : "Favorite");
    pinButton.setButtonText (enabled && row->pinnedRole.isNotEmpty() ? "Unpin" : "Pin Default");
    retagButton.setButtonText ("Re-Tag...");
}

// A failed save is only logged, so the edit stays in memory and applyOverride still returns true.
void ExpansionBrowserPanel::saveCatalog()
{
    if (catalog != nullptr && ! catalog->save (catalogFile))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + catalogFile.getFullPathName());
}

// The one way an edit reaches the catalog. Returns false, with nothing changed, when there is no
// catalog, the id is empty or no item has it.
bool ExpansionBrowserPanel::applyOverride (const juce::String& itemId,
                                           const std::function<void (hxv::InstrumentCatalogItem&)>& change)
{
    if (catalog == nullptr || itemId.isEmpty())
        return false;

    const auto* found = catalog->findItem (itemId);
    if (found == nullptr)
        return false;

    // The change is made on a copy and handed over through setUserOverride. All editable fields go
    // along, the untouched ones with their current values, and later steps do not rely on the
    // looked-up pointer.
    auto item = *found;
    change (item);
    catalog->setUserOverride (item.id, item.family, item.canonical_role, item.display_name, item.tags, item.favorite,
                              item.pinned_role);
    saveCatalog();
    refreshCatalogView();
    // Called last, so listeners see the changed catalog and a view that has been rebuilt.
    listeners.call ([&itemId] (Listener& l) { l.catalogPreferenceChanged (itemId); });
    return true;
}

bool ExpansionBrowserPanel::toggleFavorite (const hxv::ExpansionInstrument& row)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return applyOverride (row.id, [] (hxv::InstrumentCatalogItem& item) { item.favorite = ! item.favorite; });
}

// An empty role removes the pin. The role is passed on as it is, without a check against
// pinRoleNames.
bool ExpansionBrowserPanel::setPinnedRole (const juce::String& itemId, const juce::String& role)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return applyOverride (itemId, [&role] (hxv::InstrumentCatalogItem& item) { item.pinned_role = role; });
}

// Spaces around the name are cut, so " Bass " is stored as "Bass"; a blank name is refused before
// the catalog is touched.
bool ExpansionBrowserPanel::retagFamily (const juce::String& itemId, const juce::String& family)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto trimmed = family.trim();
    if (trimmed.isEmpty())
        return false;
    return applyOverride (itemId, [&trimmed] (hxv::InstrumentCatalogItem& item) { item.family = trimmed; });
}

void ExpansionBrowserPanel::pinClicked()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto row = instrumentTable.getSelectedRow();
    if (! row.has_value())
        return;

    // Works as a switch: a pinned row loses its pin, another one is pinned to its own role.
    setPinnedRole (row->id, row->pinnedRole.isNotEmpty() ? juce::String() : ownRoleOf (*row));
}

void ExpansionBrowserPanel::showRetagMenu (const hxv::ExpansionInstrument& row)
{
    if (catalog == nullptr || row.id.isEmpty())
        return;
    const auto* item = catalog->findItem (row.id);
    if (item == nullptr)
        return;

    // Entries are numbered from 1 because a menu closed without a choice reports 0. The tick
    // follows the catalog's current family, not the one in the row.
    const auto families = hxv::getFamilyNames();
    juce::PopupMenu menu;
    for (int i = 0; i < families.size(); ++i)
        menu.addItem (i + 1, families[i], true, families[i].equalsIgnoreCase (item->family));

    // The menu returns before the user chooses, so the callback keeps copies of the id and the
    // names and checks that the panel still exists.
    juce::Component::SafePointer<ExpansionBrowserPanel> safeThis (this);
    const auto id = row.id;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&retagButton),
                        [safeThis, id, families] (int choice)
                        {
                            if (safeThis != nullptr && choice >= 1 && choice <= families.size())
                                safeThis->retagFamily (id, families[choice - 1]);
                        });
}

// Numbers its entries by range: 1 favourite, 2 pin or unpin, from 100 the roles, 199 clear pin,
// from 200 the families. contextMenuResult depends on the same numbers, and the role list must
// stay short enough not to reach 199.
void ExpansionBrowserPanel::showInstrumentContextMenu (const hxv::ExpansionInstrument& row)
{
    if (catalog == nullptr || row.id.isEmpty())
        return;

    const auto ownRole = ownRoleOf (row);
    const auto families = hxv::getFamilyNames();

    juce::PopupMenu menu;
    menu.addSectionHeader (row.displayName + " (" + row.category + ")");
    menu.addItem (1, row.favorite ? "Remove Favorite" : "Mark as Favorite", true, row.favorite);
    if (row.pinnedRole.isNotEmpty())
        menu.addItem (2, "Unpin Default (" + row.pinnedRole + ")", true, true);
    else
        menu.addItem (2, "Pin as Default for " + ownRole);

    juce::PopupMenu pinMenu;
    for (int i = 0; i < pinRoleNames().size(); ++i)
        pinMenu.addItem (100 + i, pinRoleNames()[i], true, pinRoleNames()[i].equalsIgnoreCase (row.pinnedRole));
    pinMenu.addSeparator();
    pinMenu.addItem (199, "Clear Pin", row.pinnedRole.isNotEmpty());
    menu.addSubMenu ("Pin as Default for Role", pinMenu);

    juce::PopupMenu familyMenu;
    for (int i = 0; i < families.size(); ++i)
        familyMenu.addItem (200 + i, families[i], true, families[i].equalsIgnoreCase (row.category));
    menu.addSubMenu ("Re-Tag Family", familyMenu);

    juce::Component::SafePointer<ExpansionBrowserPanel> safeThis (this);
    // The pin state is kept as it was when the menu opened, so entry 2 does what its text said
    // even if the item has changed since.
    const auto id = row.id, pinned = row.pinnedRole;
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safeThis, id, ownRole, pinned] (int choice)
                        {
                            if (safeThis != nullptr && choice != 0)
                                safeThis->contextMenuResult (choice, id, ownRole, pinned);
                        });
}

// Turns a menu number back into an edit: 104 pins "pad", the fifth role, and 203 re-tags to the
// fourth family. The family names are fetched again, so their order must match the one the menu
// was built with.
void ExpansionBrowserPanel::contextMenuResult (int choice, const juce::String& itemId, const juce::String& ownRole,
                                               const juce::String& pinnedRole)
{
    const auto families = hxv::getFamilyNames();

    if (choice == 1)
    {
        if (catalog != nullptr)
            if (const auto* item = catalog->findItem (itemId))
            {
                // Only the id is filled in, as toggleFavorite uses nothing else. The flag that
                // gets flipped is the catalog's current one.
                hxv::ExpansionInstrument row;
                row.id = item->id;
                toggleFavorite (row);
            }
    }
    else if (choice == 2)
        setPinnedRole (itemId, pinnedRole.isNotEmpty() ? juce::String() : ownRole);
    else if (choice >= 100 && choice < 100 + pinRoleNames().size())
        setPinnedRole (itemId, pinRoleNames()[choice - 100]);
    else if (choice == 199)
        setPinnedRole (itemId, {});
    else if (choice >= 200 && choice < 200 + families.size())
        retagFamily (itemId, families[choice - 200]);
}
