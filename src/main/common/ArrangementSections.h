#pragma once

#include "backend/ArrangementSection.h"
#include "backend/GenerationResult.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The song form of a generation (Intro, Verse 1, ...), from the best source there is: the result's
    own sections, its render report, the project metadata, its section names, or a default form
    spread over the song's length. Bar numbers from outside are clamped before any arithmetic. */
namespace ArrangementSections
{
/** Appends the sections of a JSON array; a cursor places sections that give only their length. */
void parse (const juce::var& value, std::vector<ArrangementSection>& sections);

/** What the song length and the sources are read from. */
struct Sources
{
    const GenerationResult* result = nullptr;   // may be absent
    juce::String currentMidiPath;               // used when the result names no MIDI file
    double loadedAudioSeconds = 0.0;            // the rendered audio in the engine
    double engineTotalSeconds = 0.0;
    double renderedTempo = 0.0;                 // the tempo the loaded audio was rendered at, 0 when none
    int appTempo = 120;
    int appBars = 8;
};

/** The song length in bars, 4..256, for the default form. */
int songLengthBars (const Sources& sources);

/** Names with a repeated name numbered ("Verse", "Verse" gives "Verse", "Verse 2"). */
juce::StringArray numberRepeatedNames (const juce::StringArray& names);

/** The default song form for a length: five, seven or ten sections. */
juce::StringArray defaultFormNames (int totalBars);

/** The names spread over totalBars; the last section takes what is left. */
std::vector<ArrangementSection> spread (const juce::StringArray& names, int totalBars);

std::vector<ArrangementSection> read (const Sources& sources);
} // namespace ArrangementSections
