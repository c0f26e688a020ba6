#include "backend/AnalysisResult.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

AnalysisResult AnalysisResult::fromJson (const juce::String& text)
{
    AnalysisResult result;
    result.rawJson = text;

    auto object = parseObject (text);

    if (! isObject (object))
        return result;

    result.requestId = jsonfields::text (object, "request_id");
    result.success = boolean (object, "success");
    result.promptHints = jsonfields::text (object, "prompt_hints");

    auto analysis = get (object, "analysis");

    if (! isObject (analysis))
        return result;

    result.bpm = floatNumber (analysis, "bpm");
    result.bpmConfidence = floatNumber (analysis, "bpm_confidence");
    result.key = jsonfields::text (analysis, "key");
    result.mode = jsonfields::text (analysis, "mode");
    result.keyConfidence = floatNumber (analysis, "key_confidence");
    result.estimatedGenre = jsonfields::text (analysis, "estimated_genre");
    result.genreConfidence = floatNumber (analysis, "genre_confidence");
    result.styleTags = textArray (get (analysis, "style_tags"));
    return result;
}
