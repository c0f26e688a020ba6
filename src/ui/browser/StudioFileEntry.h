#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>

/** One listed file of the studio files panel: its file, the texts of its row, its kind and what
    is known of how it was made. A plain value. */
struct StudioFileEntry
{
    juce::File file;
    juce::String displayName;
    juce::String ageText;
    juce::String sizeText;
    juce::String folder; // relative to the studio folder, "/" between names; empty at its top
    juce::int64 modifiedMs = 0;
    int kind = 3;
    juce::String prompt;
    juce::String generatedAt;
    juce::int64 seed = 0;
    double genreMatchScore = -1.0;
    bool drumsPresent = false;
    bool hasGenreMatchScore = false;
    bool isProject = false;
    bool isMidi = false;
    bool isAudio = false;
    juce::String genre;
    int bpm = 0;
    juce::String key;
};

/** What the studio folder's "project_metadata.json" says of one generated MIDI file. */
struct StudioMidiMetadata
{
    juce::String prompt;
    juce::String generatedAt;
    juce::int64 seed = 0;
    juce::String genre;
    int bpm = 0;
    juce::String key;
};

/** An entry built earlier, with the stamps it was built from. */
struct StudioCachedEntry
{
    juce::int64 modifiedMs = 0, sizeBytes = 0, metadataVersion = 0, reportMs = 0, reportSize = -1;
    StudioFileEntry entry;
};

/** One candidate file of a scan. */
struct StudioScanItem
{
    juce::File file;
    juce::String relativePath;
    juce::int64 modifiedMs = 0, sizeBytes = 0, reportMs = 0, reportSize = -1;
};

struct StudioScanResult
{
    juce::Array<StudioFileEntry> entries;
    int totalCount = 0;
    bool changed = true;
    juce::String walkNote; // why the walk stopped early; empty when it saw the whole folder
};

/** What survives from one scan to the next. Shared by the panel's scan jobs, which take the lock;
    the message thread never touches it. */
struct StudioScanCache
{
    juce::CriticalSection lock;
    juce::String cachedFolder;
    juce::String metadataPath;
    juce::int64 metadataMs = 0;
    juce::int64 metadataSize = -1;
    juce::int64 metadataVersion = 0;
    std::unordered_map<std::string, StudioMidiMetadata> midiMetadata; // lower-case MIDI file name
    std::unordered_map<std::string, StudioCachedEntry> entries;       // full path
    juce::String lastSignature;
};
