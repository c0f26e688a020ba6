#pragma once

#include "instruments/InstrumentPresetRecord.h"
#include "ui/arrangement/SharedInstrumentCatalog.h"

#include <memory>
#include <vector>

namespace hxv
{
class ExpansionInstrumentIndex;
}

/** The engine's expansion presets as the track headers' pickers take them: copies of the records
    (without their sample zones), grouped by category. The grouping points into this object's own
    copies, so an owner keeps it alive for as long as a track list holds the grouping. */
class ExpansionPresetChoices
{
public:
    /** Copies what the index holds now, under its lock. */
    static std::unique_ptr<ExpansionPresetChoices> fromIndex (hxv::ExpansionInstrumentIndex& index);

    const UI::PresetsByCategory& byCategory() const noexcept { return grouped; }
    bool isEmpty() const noexcept { return records.empty(); }

private:
    ExpansionPresetChoices() = default;

    std::vector<hxv::InstrumentPresetRecord> records;
    UI::PresetsByCategory grouped;

    JUCE_DECLARE_NON_COPYABLE (ExpansionPresetChoices)
};
