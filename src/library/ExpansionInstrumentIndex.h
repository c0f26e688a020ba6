#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace hxv
{
/** One sample zone of an instrument preset. */
struct PresetSampleZone
{
    juce::String samplePath;
    int rootNote = 60;
    int lowNote = 0, highNote = 127;
    int lowVelocity = 1, highVelocity = 127;
    float tuneSemitones = 0.0f;
    float gainDb = 0.0f;
};

/** A copyable record of one instrument preset of an expansion pack. */
struct InstrumentPresetRecord
{
    juce::String id, displayName, category, packName, filePath, packFolder, instrumentType;
    std::vector<PresetSampleZone> zones;
    bool isDrumProgram = false;
    bool isOneShot = false;
    float attackSeconds = 0.0f, decaySeconds = 0.0f, sustainLevel = 1.0f, releaseSeconds = 0.1f;
    int numVoices = 16;
};

/** The engine's index of expansion-pack presets. Its own lock guards the map; callers copy a
    record out rather than keep a pointer into it, because a scan rebuilds the map.
*/
class ExpansionInstrumentIndex
{
public:
    ExpansionInstrumentIndex() = default;

    /** Indexes the ".xpm" programs below the folder; returns the number of packs (child folders
        with at least one program, or the folder itself). Message thread. */
    int scanExpansionsFolder (const juce::File& folder);

    std::map<juce::String, std::vector<InstrumentPresetRecord>>&
    getPresetsByCategory (std::map<juce::String, std::vector<InstrumentPresetRecord>>& out) const;

    /** To be called with getLock() held. */
    const InstrumentPresetRecord* findPreset (const juce::String& presetId) const;

    /** A copy taken under the lock; any thread. */
    std::optional<InstrumentPresetRecord> copyPreset (const juce::String& presetId) const;

    /** Fills the record from an MPC program file, after resetting it to its defaults. */
    static bool readPresetFromXpm (const juce::File& programFile, InstrumentPresetRecord& record);

    void addPreset (const InstrumentPresetRecord& record);
    int getNumPresets() const;
    juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    mutable juce::CriticalSection lock;
    std::map<juce::String, InstrumentPresetRecord> presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionInstrumentIndex)
};
} // namespace hxv
