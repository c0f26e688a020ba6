/*
 * Turns the program files below a folder into preset records and keeps them in a map keyed by id.
 * A scan parses everything into a local map first and takes the lock only to swap it in, so a
 * reader holding the lock sees the old index or the new one, not a half-filled mix. Copies are
 * made under that lock; the one function that hands out a pointer leaves the locking to its
 * caller.
 */
#include "library/ExpansionInstrumentIndex.h"

namespace hxv
{
// The result replaces the whole index, so presets put in with addPreset go too, and a path that is
// not a folder empties it and returns 0.
int ExpansionInstrumentIndex::scanExpansionsFolder (const juce::File& folder)
{
    std::map<juce::String, InstrumentPresetRecord> found;
    juce::StringArray packs;

    if (folder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.xpm", juce::File::findFiles))
        {
            InstrumentPresetRecord record;
            if (!readPresetFromXpm (entry.getFile(), record))
                continue;

            // A pack is the folder directly holding the program: Keys/x.xpm and Keys/y.xpm make
            // one pack, Keys/Soft/z.xpm a second. Counting by full path keeps equal folder names
            // in different places apart.
            const auto packFolder = entry.getFile().getParentDirectory();
            record.packFolder = packFolder.getFullPathName();
            record.packName = packFolder.getFileName();
            packs.addIfNotAlreadyThere (record.packFolder);
            found[record.id] = std::move (record);
        }
    }

    // Declared after found, so the lock is released before the swapped-out old records are
    // destroyed.
    const juce::ScopedLock sl (lock);
    presets.swap (found);
    return packs.size();
}

std::map<juce::String, std::vector<InstrumentPresetRecord>>&
ExpansionInstrumentIndex::getPresetsByCategory (std::map<juce::String, std::vector<InstrumentPresetRecord>>& out) const
{
    // Adds to what out already holds, so passing the same map twice doubles its records.
    const juce::ScopedLock sl (lock);
    for (const auto& [id, record] : presets)
        out[record.category.isNotEmpty() ? record.category : juce::String ("Uncategorised")].push_back (record);

    return out;
}

const InstrumentPresetRecord* ExpansionInstrumentIndex::findPreset (const juce::String& presetId) const
{
    const auto it = presets.find (presetId);
    return it != presets.end() ? &it->second : nullptr;
}

std::optional<InstrumentPresetRecord> ExpansionInstrumentIndex::copyPreset (const juce::String& presetId) const
{
    // The returned copy is complete before the lock is released.
    const juce::ScopedLock sl (lock);
    if (const auto* record = findPreset (presetId))
        return *record;

    return std::nullopt;
}

bool ExpansionInstrumentIndex::readPresetFromXpm (const juce::File& programFile, InstrumentPresetRecord& record)
{
    // Fields are filled only after the last failing return, so a failed read leaves pure defaults.
    record = {};

    if (programFile.getFullPathName().isEmpty() || !programFile.existsAsFile())
        return false;

    const auto xml = juce::parseXML (programFile);
    if (xml == nullptr)
        return false;

    const auto* program = xml->hasTagName ("Program") ? xml.get() : xml->getChildByName ("Program");
    if (program == nullptr)
        return false;

    record.filePath = programFile.getFullPathName();
    record.id = "xpm:" + record.filePath;
    record.displayName = program->getChildElementAllSubText ("ProgramName", {}).trim();
    if (record.displayName.isEmpty())
        record.displayName = programFile.getFileNameWithoutExtension();

    record.instrumentType = program->getStringAttribute ("type");
    record.isDrumProgram = record.instrumentType.equalsIgnoreCase ("Drum");
    record.category = record.isDrumProgram ? "Drums" : "Instruments";

    if (auto* instruments = program->getChildByName ("Instruments"))
    {
        for (auto* instrument : instruments->getChildIterator())
        {
            // A missing element stands for the end of the full keyboard range.
            const int lowNote = instrument->getChildElementAllSubText ("LowNote", "0").getIntValue();
            const int highNote = instrument->getChildElementAllSubText ("HighNote", "127").getIntValue();

            if (auto* layers = instrument->getChildByName ("Layers"))
            {
                for (auto* layer : layers->getChildIterator())
                {
                    const auto sampleFile = layer->getChildElementAllSubText ("SampleFile", {}).trim();
                    if (sampleFile.isEmpty())
                        continue;

                    PresetSampleZone zone;
                    // A relative name starts at the program's folder; an absolute path is taken as
                    // it is. The sample's existence is not checked here.
                    zone.samplePath = programFile.getParentDirectory().getChildFile (sampleFile).getFullPathName();
                    zone.rootNote = layer->getChildElementAllSubText ("RootNote", "60").getIntValue();
                    zone.lowNote = juce::jlimit (0, 127, lowNote);
                    zone.highNote = juce::jlimit (0, 127, highNote);
                    record.zones.push_back (zone);
                }
            }
        }
    }

    // A program without usable layers still succeeds, with an empty zone list.
    return true;
}

void ExpansionInstrumentIndex::addPreset (const InstrumentPresetRecord& record)
{
    const juce::ScopedLock sl (lock);
    presets[record.id] = record;
}

int ExpansionInstrumentIndex::getNumPresets() const
{
    const juce::ScopedLock sl (lock);
    return (int) presets.size();
}
} // namespace hxv
