#pragma once

#include <juce_graphics/juce_graphics.h>

/** The kinds of file the studio files panel lists. 0 is also "no kind filter". */
enum StudioFileKind
{
    allFiles = 0,
    projects = 1,
    exportsAndMasters = 2,
    generatedSongs = 3,
    stemsAndTakes = 4,
    importsAndVocals = 5
};

/** The kind of a file: by extension, then by the folders it lies in below the studio folder,
    then by its name. Pure; any thread. */
int classifyStudioFile (const juce::File& file, const juce::File& studioFolder);

juce::String kindFilterName (int kind);
juce::String kindBadge (int kind);
juce::Colour kindColour (int kind);
int clampStudioFileKind (int kind);
/** Each of red, green and blue moved towards white: 255 - (255 - v) / factor. */
juce::Colour liftTowardsWhite (juce::Colour colour, float factor);

/** A folder name that decides a kind on its own ("exports", "stems", ...); 0 for any other. */
int kindForFolderName (const juce::String& lowerCaseName);
bool isMasterLikeName (const juce::String& lowerCaseName);
bool isStemOrTakeName (const juce::String& lowerCaseName);

bool isStudioProjectFile (const juce::File& file);
bool isStudioMidiFile (const juce::File& file);
bool isStudioAudioFile (const juce::File& file);

/** The file name without its extension; a name whose only dot is its first character keeps it. */
juce::String studioBaseName (const juce::File& file);

juce::String formatFileSize (juce::int64 bytes);
juce::String formatRelativeAge (juce::int64 modifiedMs, juce::int64 nowMs);

/** True when a folder on the way ("a/_old/x.wav", "a/.cache/x.wav") or the file itself (".x.wav")
    is private; the path uses "/" between names. */
bool isHiddenRelativePath (const juce::String& relativePath);

/** The text after the last "\" or "/": the file name of a path a peer wrote on any system. */
juce::String fileNameFromPath (const juce::String& path);
