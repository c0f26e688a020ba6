#pragma once

#include "ui/prompt/PromptPanel.h"
#include "ui/workspace/VisualizationPanel.h"

/** "drums_bass_only", "full_mix", "prompt_only" and "rhythm_bed" as they are (any case, trimmed);
    "none" is "prompt_only"; anything else is "rhythm_bed". */
juce::String normaliseStemConditioning (const juce::String& text);

/** The neural-stem request of a refined stem from the chat: the stem's role (else "lead"), the agent's
    prompt, its bars (1..32 long), the given conditioning or else the stem's own. In place, the new
    stem replaces the context's track and clip. */
VisualizationPanel::NeuralStemUiRequest makeStemRefineUiRequest (const PromptPanel::StemRefineContext& context,
                                                                 const juce::String& prompt,
                                                                 const juce::String& conditioning, bool inPlace);
