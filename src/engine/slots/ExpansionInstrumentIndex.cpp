#include "engine/slots/ExpansionInstrumentIndex.h"

namespace hxv
{
const InstrumentPresetRecord* ExpansionInstrumentIndex::findPreset (const juce::String& presetId) const
{
    const auto found = presets.find (presetId);
    return found != presets.end() ? &found->second : nullptr;
}

bool ExpansionInstrumentIndex::readPresetFromXpm (const juce::File& programFile, InstrumentPresetRecord& record)
{
    record = {};

    if (programFile.getFullPathName().isEmpty() || ! programFile.existsAsFile())
        return false;

    // The MPC program reader is not built yet.
    return false;
}

int ExpansionInstrumentIndex::scanExpansionsFolder (const juce::File& folder)
{
    std::map<juce::String, InstrumentPresetRecord> found;

    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.xpm"))
        {
            InstrumentPresetRecord record;

            if (readPresetFromXpm (entry.getFile(), record) && record.id.isNotEmpty())
                found[record.id] = record;
        }

    const juce::ScopedLock sl (lock);
    presets.swap (found);
    return (int) presets.size();
}

std::map<juce::String, juce::StringArray> ExpansionInstrumentIndex::getPresetsByCategory() const
{
    std::map<juce::String, juce::StringArray> byCategory;
    const juce::ScopedLock sl (lock);

    for (const auto& [id, record] : presets)
        byCategory[record.category].add (id);

    return byCategory;
}
} // namespace hxv
