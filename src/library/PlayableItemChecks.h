#pragma once

#include "library/InstrumentCatalogItem.h"

namespace hxv
{
/** Whether the item's files on disk can make sound: built-in presets and plug-ins always; an MPC
    program with an active layer whose sample is found; an SFZ file naming an existing sample; a
    note-sample folder with an audio file directly inside; an existing, non-empty file otherwise.
    Reads files, keeps nothing; any thread. */
bool isItemPlayable (const InstrumentCatalogItem& item);

/** An existing, non-empty .wav, .flac, .aif or .aiff file. */
bool isNonEmptyAudioFile (const juce::File& file);
/** The named child (subfolders allowed), or it with an audio extension appended. */
bool findSampleInFolder (const juce::File& folder, const juce::String& name);
/** The file findSampleInFolder finds, or a default File. */
juce::File locateSampleInFolder (const juce::File& folder, const juce::String& name);
/** A program's sample reference, looked for beside the program, in its "Samples" folders and one
    level up, then by its bare file name. */
bool findXpmSampleFile (const juce::File& programFolder, const juce::String& reference);
/** The file findXpmSampleFile finds, or a default File. */
juce::File locateXpmSampleFile (const juce::File& programFolder, const juce::String& reference);
/** Some active Layer below the element names a sample that is found. */
bool xpmElementHasPlayableSample (const juce::XmlElement& element, const juce::File& programFolder);
/** Some "sample=" opcode of the file (with "default_path=" before it) names an existing,
    non-empty file. */
bool sfzHasPlayableSample (const juce::File& sfzFile);
} // namespace hxv
