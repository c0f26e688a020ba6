/*
 * Takes a snapshot of the expansion presets in two passes, first copying records under the index's
 * lock, then grouping pointers to those copies.
 */
#include "main/instruments/ExpansionPresetChoices.h"

#include "engine/slots/ExpansionInstrumentIndex.h"

std::unique_ptr<ExpansionPresetChoices> ExpansionPresetChoices::fromIndex (hxv::ExpansionInstrumentIndex& index)
{
    std::unique_ptr<ExpansionPresetChoices> choices (new ExpansionPresetChoices());
    const auto ids = index.getPresetsByCategory();
    {
        const juce::ScopedLock sl (index.getLock());

        for (const auto& [category, list] : ids)
            for (const auto& id : list)
                if (const auto* record = index.findPreset (id))
                {
                    // The zones are dropped from a copy, so the index's own record keeps them. Ids
                    // were fetched before locking, hence the null test on the lookup.
                    auto copy = *record;
                    copy.zones.clear();
                    choices->records.push_back (std::move (copy));
                }
    }

    // Pointers are taken once the vector is complete, so none moves afterwards.
    for (const auto& record : choices->records)
        choices->grouped[record.category].push_back (&record);

    return choices;
}
