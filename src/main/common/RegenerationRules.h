#pragma once

#include "backend/RegenerationRequest.h"

#include <juce_data_structures/juce_data_structures.h>

/** A bar range of the song: 0-based first bar, exclusive end. */
struct RegenerationBars
{
    int start = 0;
    int end = 1;
};

/** A usable range from what a caller asked: the start at least 0, the end at least one bar later. */
RegenerationBars clampRegenerationBars (int startBar, int endBar);

/** A critique as one line: line breaks become blanks, trimmed, at most 400 characters. */
juce::String cleanCritique (const juce::String& critique);

/** What the prompt of a regeneration is made from. */
struct RegenerationPromptInputs
{
    bool promptPanelPresent = false;
    juce::String editorPrompt;          // the prompt editor's text
    juce::String negativePrompt;        // the negative-prompt editor's text
    juce::String panelPrompt;           // the panel's prompt with its negative part, for an empty editor
    juce::String appStatePrompt;
    juce::String promptAtLastResult;
    juce::String lastPrompt;
    juce::String critique;
};

struct RegenerationPrompt
{
    juce::String text;
    bool fresh = false;                 // the user typed a prompt other than the last result's
    juce::String critique;              // cleaned
};

/** The prompt sent with a regeneration: a newly typed prompt, else the last one, with the critique
    and the negative prompt folded in. */
RegenerationPrompt composeRegenerationPrompt (const RegenerationPromptInputs& inputs);

/** The genre of a regeneration: a genre picked since the last result wins; a fresh prompt drops
    the last result's genre. */
juce::String chooseRegenerationGenre (const juce::String& genreId,
                                      const juce::String& genreIdAtLastResult,
                                      const juce::String& lastConcreteGenreId,
                                      bool promptFresh);

/** The instrument paths the project's MIDI tracks use (their "path", and the file of a "sample:"
    instrument), each once whatever its case; void when there are none. */
juce::var regenerationInstruments (const juce::ValueTree& mixer);

/** "Regenerating <sections or fallback> (bars a-b) [tracks]", without the ending. */
juce::String regeneratingBarsText (const juce::StringArray& sectionNames,
                                   const juce::String& fallbackWhat,
                                   int firstBar,
                                   int lastBar,
                                   const juce::StringArray& trackNames);

/** "Regenerating section (bars 5-8) [All Tracks]..." */
juce::String regenerationStatusText (RegenerationBars bars,
                                     const juce::StringArray& trackNames,
                                     const juce::StringArray& sectionNames);

/** Everything a regeneration request is built from. */
struct RegenerationInputs
{
    juce::String requestId;
    RegenerationBars bars;
    juce::StringArray trackNames;
    juce::Array<int> songTracks;        // places among the song's MIDI tracks, beside the names
    RegenerationPromptInputs prompt;
    juce::String genreId, genreIdAtLastResult, lastConcreteGenreId;
    int bpm = 0;
    juce::String lastKey, appStateKey, lastMode;
    juce::String outputDir;
    juce::String lastMidiPath;
    juce::var instruments;              // an array, or void
    juce::var overrides;                // the armed overrides object, or void
};

RegenerationRequest buildRegenerationRequest (const RegenerationInputs& inputs);

/** What a revert restores: the files and settings from before the last regeneration. */
struct RegenerationUndoSnapshot
{
    bool valid = false;
    juce::String midiPath, audioPath;
    int bpm = 0;
    juce::String genre, key, mode, prompt;
    bool midiSequenceMode = false;
};

/** The snapshot of the files and settings a regeneration is about to replace; valid when one of
    the two files exists. */
RegenerationUndoSnapshot takeRegenerationUndoSnapshot (const juce::String& generatedMidiPath,
                                                       const juce::String& lastMidiPath,
                                                       const juce::String& generatedAudioPath,
                                                       int bpm,
                                                       const juce::String& genre,
                                                       const juce::String& key,
                                                       const juce::String& mode,
                                                       const juce::String& prompt,
                                                       bool midiSequenceMode);
