#pragma once

#include <juce_core/juce_core.h>

/** One sample of the backend's sample library. */
struct SampleLibraryEntry
{
    juce::String id;
    juce::String displayName;
    juce::String name;
    juce::String fileName;
    juce::String path;
    juce::String absolutePath;
    juce::String category;
    juce::String subcategory;
    juce::String key;
    float bpm = 0.0f;
    float duration = 0.0f;   // seconds ("duration_ms" on the wire)
    juce::StringArray tags;
    juce::StringArray genreHints;
    int fileSizeBytes = 0;
    bool favorite = false;
    int playCount = 0;

    /** Replaces every field from the element; a non-object leaves all at their missing-key values. */
    void readFromVar (const juce::var& value);
};

/** Removes leading "rnb"/"inst" tag words, each followed by a blank, '-' or '_'. */
juce::String stripLeadingTagWords (const juce::String& name);
