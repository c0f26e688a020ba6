/*
 * Turns a refined stem from the chat into the kind of request the workspace sends, so that both
 * enter the same job with trimmed text and clamped bars.
 */
#include "main/stems/StemRefineForwarding.h"

juce::String normaliseStemConditioning (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    if (t == "drums_bass_only" || t == "full_mix" || t == "prompt_only" || t == "rhythm_bed")
        return t;

    return t == "none" ? "prompt_only" : "rhythm_bed";
}

VisualizationPanel::NeuralStemUiRequest makeStemRefineUiRequest (const PromptPanel::StemRefineContext& context,
                                                                 const juce::String& prompt,
                                                                 const juce::String& conditioning, bool inPlace)
{
    VisualizationPanel::NeuralStemUiRequest request;
    const auto role = context.role.trim();
    request.role = role.isNotEmpty() ? role : juce::String ("lead");
    request.prompt = prompt.trim();
    request.startBar = juce::jmax (1, context.startBar);
    request.bars = juce::jlimit (1, 32, context.barCount);
    // Only a blank choice falls back to the stem's own mode; an unknown one such as "foo" becomes
    // "rhythm_bed" even when the context says "full_mix".
    request.conditioningMode = normaliseStemConditioning (conditioning.trim().isNotEmpty() ? conditioning
                                                                                           : context.conditioningMode);
    request.muteMatchingMidiTrack = false;

    // finishNeuralStemJob takes a target track of 0 or more as a replacement, so the indices are
    // copied for in-place requests alone.
    if (inPlace)
    {
        request.targetTrackIndex = context.trackIndex;
        request.targetClipIndex = context.clipIndex;
    }

    return request;
}
