#pragma once

#include "instruments/InstrumentPresetRecord.h"

#include <map>

namespace hxv
{
/**
    The engine's index of expansion-pack presets, keyed by preset id (compared exactly). Callers
    take the lock and copy a record out while holding it.

    Reads the program name, type and keygroup layers of MPC ".xpm" program files; samples are
    looked up beside the program by file name only.
*/
class ExpansionInstrumentIndex
{
public:
    ExpansionInstrumentIndex() = default;

    juce::CriticalSection& getLock() noexcept { return lock; }

    /** Call under getLock(); the pointer is valid only while the lock is held. */
    const InstrumentPresetRecord* findPreset (const juce::String& presetId) const;

    /** Resets the record to its defaults first; false for an empty path, a folder, a missing file or
        a program that cannot be read. */
    static bool readPresetFromXpm (const juce::File& programFile, InstrumentPresetRecord& record);

    /** Rebuilds the map from the folder, every sub-folder one pack; returns how many packs had presets. */
    int scanExpansionsFolder (const juce::File& folder);

    /** Preset ids by category, each list in id order. */
    std::map<juce::String, juce::StringArray> getPresetsByCategory() const;

private:
    juce::CriticalSection lock;
    std::map<juce::String, InstrumentPresetRecord> presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionInstrumentIndex)
};
} // namespace hxv
