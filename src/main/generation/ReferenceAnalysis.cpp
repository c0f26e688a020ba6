/*
 * Turns an analysis result into display texts and into the source, key and tempo to be stored for
 * a reference. The text builders leave out values that are zero or empty, so a partial result
 * still reads well. Each function works from the result alone and changes nothing.
 */
#include "main/generation/ReferenceAnalysis.h"

#include "backend/JsonFields.h"

#include <cmath>

juce::String buildReferenceSummary (const AnalysisResult& result)
{
    juce::StringArray parts;

    if (result.bpm > 0.0f)
        parts.add ("BPM " + juce::String (result.bpm, 1));

    // Minor is written as a suffix, major is left unsaid and other modes are spelled out: "A"
    // minor gives "Am", "C" major gives "C" and "D" dorian gives "D dorian".
    if (result.key.isNotEmpty())
    {
        auto key = result.key;

        if (result.mode == "minor")
            key << "m";
        else if (result.mode.isNotEmpty() && result.mode != "major")
            key << " " << result.mode;

        parts.add ("Key " + key);
    }

    if (result.estimatedGenre.isNotEmpty())
        parts.add ("Genre " + result.estimatedGenre);

    if (! result.styleTags.isEmpty())
        parts.add ("Tags " + result.styleTags.joinIntoString (", "));

    return parts.isEmpty() ? juce::String ("Reference hints returned via /analyze.") : parts.joinIntoString (" | ");
}

juce::String buildReferenceHintText (const AnalysisResult& result)
{
    // The backend's own hints take the place of the fixed sentences, which differ only by whether
    // style tags were found.
    if (result.promptHints.isNotEmpty())
        return "Prompt hints: " + result.promptHints;

    return result.styleTags.isEmpty() ? "Hints only - no auto-apply, no in-panel spectrum/apply path."
                                      : "Hints only - no settings have been auto-applied.";
}

juce::String buildAnalyzeResultMessage (const AnalysisResult& result)
{
    juce::String message ("Analysis complete!\n\n");

    // A tempo of zero or below, or one that is not a number, fails this test and gets no line.
    if (result.bpm > 0.0f)
        message << "BPM: " << juce::String (result.bpm, 1) << " (conf " << juce::String (result.bpmConfidence, 2) << ")\n";

    if (result.key.isNotEmpty())
        message << "Key: " << result.key << " " << result.mode << " (conf " << juce::String (result.keyConfidence, 2)
                << ")\n";

    if (result.estimatedGenre.isNotEmpty())
        message << "Estimated genre: " << result.estimatedGenre << " (conf "
                << juce::String (result.genreConfidence, 2) << ")\n";

    if (! result.styleTags.isEmpty())
        message << "Style tags: " << result.styleTags.joinIntoString (", ") << "\n";

    if (result.promptHints.isNotEmpty())
        message << "\nPrompt hints: " << result.promptHints;

    message << "\n\nWould you like to apply these settings to the current session?";
    return message;
}

juce::String referenceSourceOf (const AnalysisResult& result)
{
    // The source is read from the raw reply. Text that does not parse to a JSON object gives an
    // empty source.
    const auto reply = jsonfields::parseObject (result.rawJson);

    if (! jsonfields::isObject (reply))
        return {};

    const auto analysis = jsonfields::get (reply, "analysis");

    // The address inside "analysis" wins over the top-level fields, which are then tried in the
    // listed order until one is not empty.
    if (jsonfields::isObject (analysis))
        if (auto url = jsonfields::text (analysis, "source_url"); url.isNotEmpty())
            return url;

    for (auto* key : { "source_path", "source_url", "path", "url" })
        if (auto text = jsonfields::text (reply, key); text.isNotEmpty())
            return text;

    return {};
}

juce::String referenceKeyOf (const AnalysisResult& result)
{
    // Modes other than minor are dropped here, so "D" dorian is stored as "D", while the summary
    // shows "D dorian".
    return result.mode == "minor" ? result.key + "m" : result.key;
}

int referenceBpmOf (const AnalysisResult& result)
{
    const double bpm = result.bpm;

    if (! std::isfinite (bpm))
        return 0;

    // The limit comes before the cast because converting a double outside the range of int is
    // undefined. 127.5 becomes 128, and 127.4 becomes 127.
    return (int) std::floor (juce::jlimit (-1.0e6, 1.0e6, bpm) + 0.5);
}
