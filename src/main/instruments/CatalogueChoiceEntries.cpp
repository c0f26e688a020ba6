/*
 * Copies four fields of each item in the catalogue's "All" listing into a new vector, one entry
 * per item in the same order.
 */
#include "main/instruments/CatalogueChoiceEntries.h"

#include "library/InstrumentCatalog.h"

std::vector<UI::SharedInstrumentCatalog::Entry> catalogueChoiceEntries (const hxv::InstrumentCatalog& catalogue)
{
    const auto items = catalogue.listItems ({}, "All");

    std::vector<UI::SharedInstrumentCatalog::Entry> entries;
    entries.reserve (items.size());

    for (const auto& item : items)
        entries.push_back ({ item.id, item.display_name, item.family, item.pack_name });

    return entries;
}
