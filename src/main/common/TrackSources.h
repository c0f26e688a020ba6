#pragma once

#include <juce_core/juce_core.h>

/** A source text that names an instrument: "analog:", "sf2:", "sfz:", "xpm:", "expansion:" or
    "vst3:" in front, or a ".sf2", ".sfz" or ".xpm" file (any case, blanks around ignored). */
bool isInstrumentSource (const juce::String& source);

/** A source text that names an audio sample: a ".wav", ".wave", ".aif", ".aiff", ".flac", ".mp3" or
    ".ogg" file, with or without a leading "sample:". */
bool isAudioSampleSource (const juce::String& source);

/** Whether a track keeps the instrument its source names rather than one chosen by its role:
    exactly when the source is an instrument source. The other arguments do not change that. */
bool keepsExplicitInstrumentSource (const juce::String& trackName,
                                    const juce::String& role,
                                    int program,
                                    bool isDrumTrack,
                                    const juce::String& source);

/** A track name from an audio file's name: "_" and "-" become blanks, runs of blanks one, at most
    36 characters; "Audio Track" when nothing is left. Names from Windows peers split at "\" too. */
juce::String trackNameFromAudioFile (const juce::String& path);

/** With copyIntoFolder, copies an existing audio file into the imports folder under a free name
    ("kick.wav", then "kick_1.wav", ...) and returns the copy's path; a file already inside the
    folder, a missing file or no copy flag give the source back. Empty when the copy fails. */
juce::String copyAudioIntoImports (const juce::String& sourcePath, const juce::File& importsFolder, bool copyIntoFolder);
