#pragma once

#include <juce_core/juce_core.h>

/** What an agent reply to a stem refine turn asks for: its STEM_PROMPT and STEM_MODE lines. */
struct StemDirectives
{
    bool hasPrompt = false;
    bool explicitStemPrompt = false; // from a STEM_PROMPT directive, not a plain "Prompt:" line
    bool hasMode = false;
    juce::String prompt;
    juce::String mode;          // "prompt_only", "drums_bass_only", "rhythm_bed", "full_mix" or empty
    juce::String remainingText; // the reply without its directive lines
};

/** Reads the directives of a reply; a plain "Prompt:" line counts only when allowPlainPrompt is set. */
StemDirectives parseStemDirectives (const juce::String& text, bool allowPlainPrompt);

/** True when the line is "key: value" for the key, written with blanks, list marks, quotes or
    bold markers around it ("- **Stem Mode:** drums"); value is then the text after the colon. */
bool matchDirectiveLine (const juce::String& line, const juce::String& key, juce::String& value);
bool isDirectiveLine (const juce::String& line);

/** The stem prompt without memory blocks and without quotes or bold markers wrapped around it. */
juce::String cleanStemPromptText (const juce::String& text);
