#pragma once

#include "backend/GenerationRequest.h"

#include <juce_data_structures/juce_data_structures.h>

/** The tempo a prompt names: digits, optional blanks, then "bpm" (any case), standing as a word of
    their own, within 40..240. The first such tempo in range wins; 0 when there is none. */
int tempoFromPrompt (const juce::String& prompt);

/** The instrument paths a generation request carries: the non-empty "path" of every MIDI track of
    the mixer in track order (duplicates kept), then the instrument browser's selection unless it
    is empty or already listed. */
juce::StringArray collectInstrumentPaths (const juce::ValueTree& mixer, const juce::String& selectedInstrumentPath);

/** A new object with every property of the panel's options, then every property of the armed
    overrides on top; void when neither gives a property. */
juce::var mergeGenerationOptions (const juce::var& panelOptions, const juce::var& overrides);

/** Fills the request's bars, duration, explicit-duration and vocal-pocket fields from the merged
    options and the armed overrides, and carries the merged object as its options. */
void applyGenerationOptions (GenerationRequest& request, const juce::var& merged, const juce::var& overrides);
