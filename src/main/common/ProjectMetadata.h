#pragma once

#include "backend/GenerationResult.h"

#include <juce_core/juce_core.h>

/** What the backend's "project_metadata.json" (written by the backend, only read here), the render
    report beside a MIDI file and the file's own name say about the generation that made it.

    The metadata file is parsed once per change of its path, modification time or size; the index
    is shared by every thread and guarded by its own lock. */

/** The generation entry of the MIDI file ("current" over "generation_history" over "history");
    void when there is none. */
juce::var readProjectMetadataEntry (const juce::File& midiFile);

/** The same for a MIDI path as the backend names it; void for an empty path. */
juce::var readProjectMetadataEntryForPath (const juce::String& midiPath);

/** The rendered audio of the MIDI file: the metadata's output, else a file of the same name with
    an audio extension; none when nothing exists. */
juce::File findCompanionAudioFile (const juce::File& midiFile);

/** Fills prompt, genre, key, scale, the tempo (only while it is below 1) and the result's
    instrument details from the metadata, then the render report, then the file name. */
void loadGenerationContextFromMetadata (const juce::File& midiFile,
                                        juce::String& prompt,
                                        juce::String& genre,
                                        juce::String& key,
                                        juce::String& scale,
                                        GenerationResult* result = nullptr,
                                        int* tempo = nullptr);

/** Reads "<genre words>_<tempo>bpm_<key><scale>[_major|_minor]..." into the values still empty
    (the tempo only while it is below 1). */
void inferGenerationContextFromFileName (const juce::File& midiFile,
                                         juce::String& genre,
                                         juce::String& key,
                                         juce::String& scale,
                                         int* tempo = nullptr);
