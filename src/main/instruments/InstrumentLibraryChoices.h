#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct SampleLibraryEntry;

/** One sample instrument a track's instrument chooser offers. */
struct TrackInstrumentChoice
{
    juce::String id;            // "sample:" + the file's full path
    juce::String displayName;
    juce::String category;      // "Bass", "Keys", "Guitar", "Strings", "Brass", "Drums", "FX", "Pad", "Synth", "Other"
    juce::String pack;          // the expansion or library folder, or "User Library"
};

/** The backend's instrument listing as sorted choices: entries whose file is missing, or that repeat
    an earlier path or id in any letter case, are left out. Reads the file system; never fails. */
std::vector<TrackInstrumentChoice> parseInstrumentLibraryChoices (const juce::var& payload);

/** The listing a payload's "manifest_path" file holds in its place, else the payload itself. */
juce::var resolveInstrumentManifest (const juce::var& payload);

juce::String classifyLibraryCategory (const SampleLibraryEntry& entry);
juce::String makeChoiceDisplayName (const SampleLibraryEntry& entry, const juce::File& sampleFile,
                                    const juce::String& categoryLabel);
juce::String stripCategoryWords (const juce::String& displayName, const juce::String& categoryLabel);
/** Removes a leading word followed by a blank, '-' or '_' (ignoring case); true when it did. */
bool stripLeadingWord (juce::String& text, const juce::String& word);
juce::String categoryKey (const juce::String& categoryLabel);
juce::String derivePackName (const juce::File& sampleFile);
int categorySortRank (const juce::String& categoryLabel);
/** The sort order of the instrument choices: category rank, then category, name and id, ignoring case. */
bool compareInstrumentChoices (const TrackInstrumentChoice& a, const TrackInstrumentChoice& b);
