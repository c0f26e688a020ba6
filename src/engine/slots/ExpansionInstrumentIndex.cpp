/*
 * Reads instrument programs from expansion folders and keeps them as preset records by id. A scan
 * parses every program it finds into a local map first, then takes the lock and exchanges the
 * presets that came from the same folder for the new ones. A second map remembers which folder
 * gave each preset, which lets several folders share the index and be rescanned separately.
 */
#include "engine/slots/ExpansionInstrumentIndex.h"

#include "util/XmlText.h"

namespace hxv
{
// Returns null for an unknown id. The pointer leads into the map itself, so it must not be kept
// across a rescan of the folder that gave the preset.
const InstrumentPresetRecord* ExpansionInstrumentIndex::findPreset (const juce::String& presetId) const
{
    const auto found = presets.find (presetId);
    return found != presets.end() ? &found->second : nullptr;
}

namespace
{
// Accepts plain digits only, after trimming: " 64 " gives 64, while "-5" and "1.5" give the
// fallback. The separate test for empty text is needed because containsOnly is true for an empty
// string.
int childInt (const juce::XmlElement& parent, const char* name, int fallback)
{
    const auto* child = parent.getChildByName (name);
    return child != nullptr && child->getAllSubText().trim().containsOnly ("0123456789")
                   && child->getAllSubText().trim().isNotEmpty()
               ? child->getAllSubText().trim().getIntValue()
               : fallback;
}

juce::String childText (const juce::XmlElement& parent, const char* name)
{
    const auto* child = parent.getChildByName (name);
    return child != nullptr ? child->getAllSubText().trim() : juce::String();
}

/** A sample named by a layer, found beside the program; names without an extension are WAV files. */
juce::File sampleBeside (const juce::File& programFile, const juce::String& sampleName)
{
    // Only the file name counts, so a program can never point outside its own folder.
    auto name = juce::File::createLegalFileName (sampleName.fromLastOccurrenceOf ("/", false, false)
                                                     .fromLastOccurrenceOf ("\\", false, false));

    // Only the listed extensions count, so "Kick.aif" stays, while "C:\Packs\Kick" ends as
    // "Kick.wav" and "kick.v2" as "kick.v2.wav".
    if (! juce::File::createFileWithoutCheckingPath (name).hasFileExtension ("wav;aif;aiff;flac"))
        name << ".wav";

    return programFile.getSiblingFile (name);
}
} // namespace

// The record is emptied first, so after a failure it holds nothing from an earlier use. A missing
// file, unreadable XML or a missing Program element gives false; a program without instruments
// still succeeds, with no zones.
bool ExpansionInstrumentIndex::readPresetFromXpm (const juce::File& programFile, InstrumentPresetRecord& record)
{
    record = {};

    if (programFile.getFullPathName().isEmpty() || ! programFile.existsAsFile())
        return false;

    // Program files come from outside packs: the checked reader never loops on broken text.
    juce::String error;
    const auto root = util::parseXmlFile (programFile, util::BadUtf8::replace, error);

    if (root == nullptr)
        return false;

    // Program may be the root element or a direct child of it.
    const auto* program = root->hasTagName ("Program") ? root.get() : root->getChildByName ("Program");

    if (program == nullptr)
        return false;

    record.isDrumKit = program->getStringAttribute ("type").equalsIgnoreCase ("Drum");
    record.displayName = childText (*program, "ProgramName");

    if (record.displayName.isEmpty())
        record.displayName = programFile.getFileNameWithoutExtension();

    record.category = record.isDrumKit ? "Drums" : "Instruments";
    record.oneShot = record.isDrumKit;
    record.sourcePath = programFile.getFullPathName();

    if (const auto* instruments = program->getChildByName ("Instruments"))
    {
        for (const auto* instrument : instruments->getChildWithTagNameIterator ("Instrument"))
        {
            const int low = juce::jlimit (0, 127, childInt (*instrument, "LowNote", 0));
            // The upper note is never below the lower one: LowNote 72 with HighNote 60 gives the
            // single note 72. A missing range covers all 128 notes.
            const int high = juce::jlimit (low, 127, childInt (*instrument, "HighNote", 127));
            const auto* layers = instrument->getChildByName ("Layers");

            if (layers == nullptr)
                continue;

            for (const auto* layer : layers->getChildWithTagNameIterator ("Layer"))
            {
                const auto sampleName = childText (*layer, "SampleName");

                if (sampleName.isEmpty())
                    continue;

                // Each layer with a sample name becomes one zone. Layers share their instrument's
                // key range but have their own root note and velocity range.
                InstrumentSampleZone zone;
                zone.samplePath = sampleBeside (programFile, sampleName).getFullPathName();
                zone.rootNote = juce::jlimit (0, 127, childInt (*layer, "RootNote", 60));
                zone.lowNote = low;
                zone.highNote = high;
                // Velocities start at 1, so a VelStart of 0 becomes 1; the upper limit is then
                // kept at or above it.
                zone.lowVelocity = juce::jlimit (1, 127, childInt (*layer, "VelStart", 1));
                zone.highVelocity = juce::jlimit (zone.lowVelocity, 127, childInt (*layer, "VelEnd", 127));
                record.zones.push_back (zone);
            }
        }
    }

    return true;
}

// Returns how many packs held at least one readable program, not the number of presets.
int ExpansionInstrumentIndex::scanExpansionsFolder (const juce::File& folder)
{
    std::map<juce::String, InstrumentPresetRecord> found;
    int packs = 0;

    if (folder.isDirectory())
    {
        // Every sub-folder is one pack; programs lying in the folder itself form a pack of their own.
        auto packFolders = folder.findChildFiles (juce::File::findDirectories, false);
        packFolders.sort();
        packFolders.insert (0, folder);

        for (const auto& pack : packFolders)
        {
            // The folder itself is searched without its sub-folders; otherwise each pack's
            // programs would be found twice and counted for an extra pack.
            const bool recursive = pack != folder;
            bool any = false;

            for (const auto& entry : juce::RangedDirectoryIterator (pack, recursive, "*.xpm"))
            {
                InstrumentPresetRecord record;

                if (! readPresetFromXpm (entry.getFile(), record))
                    continue;

                record.expansionName = pack.getFileName();
                // The path is relative to the scanned folder, so Jazz/Keys/Piano.xpm becomes
                // "xpm:Jazz/Keys/Piano.xpm". Turning backslashes round gives the same id on every
                // platform.
                record.id = "xpm:" + entry.getFile().getRelativePathFrom (folder).replaceCharacter ('\\', '/');
                found[record.id] = record;
                any = true;
            }

            if (any)
                ++packs;
        }
    }

    // Several catalogue sources are scanned one after another: a scan replaces only what this folder gave.
    const auto root = folder.getFullPathName();
    // Taken only now, with all files read, so other users of the index do not wait for the disk.
    const juce::ScopedLock sl (lock);

    // This also runs when the folder is gone: nothing was found then, and the presets it once gave
    // disappear.
    for (auto it = folderOfPreset.begin(); it != folderOfPreset.end();)
    {
        if (it->second == root)
        {
            // The preset goes first, because erasing the iterator's entry also destroys the id it
            // is looked up by.
            presets.erase (it->first);
            it = folderOfPreset.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (auto& [id, record] : found)
    {
        // If another folder gave the same id, the latest scan takes over both the record and its
        // ownership.
        folderOfPreset[id] = root;
        presets[id] = std::move (record);
    }

    return packs;
}

std::map<juce::String, juce::StringArray> ExpansionInstrumentIndex::getPresetsByCategory() const
{
    std::map<juce::String, juce::StringArray> byCategory;
    const juce::ScopedLock sl (lock);

    // The map is walked in key order, so the ids in each category come out sorted.
    for (const auto& [id, record] : presets)
        byCategory[record.category].add (id);

    return byCategory;
}
} // namespace hxv
