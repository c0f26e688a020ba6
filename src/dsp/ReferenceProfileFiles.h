#pragma once

#include "dsp/ReferenceProfile.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace hxv
{
class TonalBalanceAnalyser;

/** Ends the analyser's capture and makes a custom profile from it; false (output untouched)
    with fewer than three captured frames. Runs on the thread that calls the analyser's update. */
bool finishCapture (TonalBalanceAnalyser& analyser, const juce::String& name, ReferenceProfile& profile);

/** Profiles up to ten minutes of an audio file with a private analyser; any thread. */
bool profileFromAudioFile (const juce::File& file, const juce::String& name, ReferenceProfile& profile,
                           juce::String* error = nullptr);

/** The valid profiles of the folder's "*.json" files, sorted by name ignoring case. */
std::vector<ReferenceProfile> loadProfilesFromFolder (const juce::File& folder);

/** Writes the profile into the folder through a temporary file swapped in at the end. */
bool saveToJsonFile (const ReferenceProfile& profile, const juce::File& folder);

juce::var toJson (const ReferenceProfile& profile);

/** Reads a profile file's object; false leaves the output untouched. */
bool readFromJson (const juce::var& json, ReferenceProfile& profile);

/** The file a profile of this name is saved as, e.g. "my_mix__v2.json". */
juce::String profileFileName (const juce::String& name);

/** "custom_" and the cleaned name, with a time suffix for captured profiles. */
juce::String customProfileId (const juce::String& name, bool withTimeSuffix);
} // namespace hxv
