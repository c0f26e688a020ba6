/*
 * Collects the audio files directly inside a folder, sorts them by stem, keeps one file per MIDI
 * note and divides the keyboard between the kept notes. The ordered map carries the last step:
 * walking it in ascending note order lets a zone start right above the previous one, so the zones
 * neither overlap nor leave gaps.
 */
#include "library/MultisampleFolderPreset.h"

#include "library/PackFolderScan.h"

#include <algorithm>
#include <map>

namespace hxv
{
InstrumentPresetRecord makeMultisampleFolderPreset (const juce::File& folder, const juce::String& id,
                                                    const juce::String& displayName)
{
    InstrumentPresetRecord record;
    record.id = id;
    record.displayName = displayName.isNotEmpty() ? displayName : folder.getFileName();
    record.sourcePath = folder.getFullPathName();
    record.voiceCount = 16; // a played chord with its release tails
    record.releaseSeconds = 0.25f;

    if (! folder.isDirectory())
        return record;

    std::vector<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (! isSkippedFileName (file.getFileName())
            && file.hasFileExtension (".wav;.flac;.aif;.aiff"))
            files.push_back (file);
    }

    // By name without the extension, so that "Piano_C4" comes before "Piano_C4 soft".
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               {
                   const int byStem = a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension());
                   // Equal stems are settled by the full name, so "Piano_C4.aif" takes the note
                   // before "Piano_C4.wav" in whatever order the directory was listed.
                   return byStem != 0 ? byStem < 0 : a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
               });

    std::map<int, juce::File> byNote;
    for (const auto& file : files)
        if (const int note = noteNumberOfStem (file.getFileNameWithoutExtension()); note >= 0)
            byNote.emplace (note, file); // the first file on a note keeps it

    for (auto it = byNote.begin(); it != byNote.end(); ++it)
    {
        InstrumentSampleZone zone;
        zone.samplePath = it->second.getFullPathName();
        zone.name = it->second.getFileNameWithoutExtension();
        zone.rootNote = it->first;

        const auto next = std::next (it);
        zone.lowNote = it == byNote.begin() ? 0 : record.zones.back().highNote + 1;
        // The halving rounds down: roots 60 and 65 meet at 62, so the upper zone starts at 63.
        // Neighbours 60 and 61 give 60, which still leaves both samples their own key.
        zone.highNote = next == byNote.end() ? 127 : (it->first + next->first) / 2;
        record.zones.push_back (zone);
    }

    return record;
}
} // namespace hxv
