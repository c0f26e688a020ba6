#pragma once

#include <juce_core/juce_core.h>

/** The instrument folders of the "lastInstrumentPath" setting, one text separated by ";", and the
    folder list an instrument scan asks the backend for. */
namespace instrumentfolders
{
/** The folder a path names when it is absolute and exists, else no file. */
juce::File existingFolder (const juce::String& path);

/** The list with the folder appended unless an entry already names it (trimmed, in any letter
    case); with dropMissing, entries that are no existing folders go first. */
juce::String withFolder (const juce::String& list, const juce::File& folder, bool dropMissing);

/** The folders to scan: the setting's existing folders, then the "instruments" and "expansions"
    folders of each start folder and up to seven of its parents, without repeats in any letter case. */
juce::StringArray scanFolders (const juce::String& list, const juce::Array<juce::File>& startFolders);
} // namespace instrumentfolders
