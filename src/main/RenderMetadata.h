#pragma once

#include <juce_core/juce_core.h>

struct GenerationResult;

/** What the backend wrote down about the generation that produced a MIDI file. */
struct RenderMetadata
{
    juce::String prompt, genre, key, mode;
    int tempo = 0; // 0 when nothing gave one
};

/** Reads the project metadata entry and the render report beside a MIDI file. A genre of "auto"
    is not taken. With a result, its renderer path, instrument patches, instruments used, genre and
    resolved stage preset are filled where the files give them. False when neither file gave
    anything. */
bool readRenderMetadata (const juce::File& midiFile, RenderMetadata& out, GenerationResult* result = nullptr);

/** The mastered audio the backend rendered beside a MIDI file: the render report's "outputs"
    "audio" (as given, else that name in the MIDI file's folder), else a same-named ".wav",
    ".wave", ".flac", ".aiff" or ".aif". Empty when none exists. */
juce::String findSiblingMasteredAudio (const juce::File& midiFile);
