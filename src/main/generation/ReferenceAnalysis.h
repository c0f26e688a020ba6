#pragma once

#include "backend/AnalysisResult.h"

#include <juce_core/juce_core.h>

/** The texts and stored values of a reference analysis result: pure, any thread. */

/** "BPM 127.5 | Key Am | Genre lofi | Tags dusty, warm"; a fixed sentence when it holds nothing. */
juce::String buildReferenceSummary (const AnalysisResult& result);

/** The hint line of the mastering suite's reference tab. */
juce::String buildReferenceHintText (const AnalysisResult& result);

/** The message of the "Analyze Result" dialog, ending in the question whether to apply it. */
juce::String buildAnalyzeResultMessage (const AnalysisResult& result);

/** Where the analysed audio came from, as the reply names it; empty when it names nothing. */
juce::String referenceSourceOf (const AnalysisResult& result);

/** The key with "m" added for the mode "minor" exactly ("A" minor gives "Am"). */
juce::String referenceKeyOf (const AnalysisResult& result);

/** The estimated tempo rounded to the nearest integer, halves up; 0 for one that is not finite. */
int referenceBpmOf (const AnalysisResult& result);
