#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Paths are absolute in memory. In the file, a path inside the project file's folder is relative to
// it, with "/"; any other stays absolute.
namespace Project
{
/** Splits "sample:", "sf2:" or "sfz:" ids (case matters) with a non-empty rest into prefix and path. */
bool splitInstrumentPath (const juce::String& instrumentId, juce::String& prefix, juce::String& path);

/** Whether the path part of an instrument id names a file relative to the folder rather than a bare
    preset name. */
bool isRelativeInstrumentPath (const juce::String& path, const juce::File& folder);

bool hasInstrumentFileExtension (const juce::String& path);

/** A stored path made absolute: absolute paths as they are, relative ones as the folder's child. */
juce::String resolveStoredPath (const juce::String& storedPath, const juce::File& folder);

/** The file form of an absolute path: relative to the folder, with "/" separators, when the file is
    inside the folder; else the absolute path as it is. */
juce::String makeFilePath (const juce::String& absolutePath, const juce::File& folder);

/** Makes the track, audio-clip and instrument paths of a project tree absolute against the folder,
    without undo. Creates "INSTRUMENTS" when missing. The caller handles "GENERATION". */
void resolveTreePaths (juce::ValueTree& root, const juce::File& folder);

/** Rewrites the track, audio-clip and instrument paths of a project tree (a copy for the file) to their
    file form. Stored relative values are read against `base`, and written relative to `target`.
    Creates "INSTRUMENTS" when missing. */
void makeTreePathsRelative (juce::ValueTree& root, const juce::File& base, const juce::File& target);
} // namespace Project
