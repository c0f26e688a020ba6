/*
 * Builds the JSON parameters for orchestrating a vocal take. A field still at its empty or zero
 * default is left out, so the receiver sees a missing key instead of a blank value.
 */
#include "backend/ScorePlanRequest.h"

#include "backend/JsonFields.h"

#include <cmath>

using namespace jsonfields;

juce::var ScorePlanRequest::toVar() const
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("schema_version", 1);

    if (wavPath.isNotEmpty())
        o->setProperty ("wav_path", wavPath);

    if (genreId.isNotEmpty())
        o->setProperty ("genre_id", genreId);

    // A NaN, infinite, zero or negative tempo counts as unknown.
    if (std::isfinite (bpm) && bpm > 0.0)
        o->setProperty ("bpm", bpm);

    if (timeSignatureNumerator > 0 && timeSignatureDenominator > 0)
        o->setProperty ("time_signature", juce::Array<juce::var> { timeSignatureNumerator, timeSignatureDenominator });

    if (totalBars > 0)
        o->setProperty ("total_bars", totalBars);

    if (isObjectOrArray (scorePlan))
        o->setProperty ("score_plan", scorePlan);

    if (isObjectOrArray (dawState))
        o->setProperty ("daw_state", dawState);

    // One key carries two shapes: the settings object or a bare boolean.
    o->setProperty ("vocal_pocket", sendPocketSettings ? vocalPocket.toVar() : juce::var (vocalPocketWanted));
    return result;
}
