/*
 * Builds the generate payload as one JSON object, adding the properties in the order in which they
 * are to appear. Fields that carry JSON text are parsed first and written as objects, not as
 * strings. The length settings and the genre mix can go in twice, at the top level and in an
 * options object merged from the caller's options.
 */
#include "backend/GenerationRequest.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

#include <cmath>

using namespace jsonfields;

juce::String GenerationRequest::toJson() const
{
    // NaN, infinity, zero and negative values do not count as a duration, so by themselves they do
    // not cause the merged options below.
    const bool hasDuration = std::isfinite (durationSeconds) && durationSeconds > 0.0;
    const auto mixObject = parseObject (genreMix);
    const auto planObject = parseObject (scorePlan);
    const auto provider = plannerProvider.trim();
    const auto providerLabel = plannerProviderLabel.trim();

    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("request_id", requestId);
    o->setProperty ("schema_version", schemaVersion);
    o->setProperty ("prompt", prompt);
    o->setProperty ("genre", genre);
    o->setProperty ("bpm", bpm);
    o->setProperty ("bars", bars);

    writeLengthOptions (*o, durationSeconds, explicitDuration, vocalPocket);
    o->setProperty ("num_takes", numTakes);
    o->setProperty ("key", key);

    if (mode.isNotEmpty())
        o->setProperty ("mode", mode);

    o->setProperty ("output_dir", outputDir);
    o->setProperty ("soundfont", soundfont);
    o->setProperty ("reference_url", referenceUrl);

    // Zero stands for no reference tempo, and the key is then left out.
    if (referenceBpm > 0)
        o->setProperty ("reference_bpm", referenceBpm);

    if (referenceKey.isNotEmpty())
        o->setProperty ("reference_key", referenceKey);

    if (referenceGenre.isNotEmpty())
        o->setProperty ("reference_genre", referenceGenre);

    if (isObject (planObject))
        o->setProperty ("score_plan", planObject);

    if (provider.isNotEmpty())
        o->setProperty ("planner_provider", provider);

    if (providerLabel.isNotEmpty())
        o->setProperty ("planner_provider_label", providerLabel);

    if (isObject (mixObject))
        o->setProperty ("genre_mix", mixObject);

    // In this branch "options" is written as an object whatever the caller gave; an array
    // contributes nothing here, while the branch below passes it through whole.
    if (hasDuration || explicitDuration || vocalPocket || isObject (mixObject))
    {
        // these values stand both at the top level and inside "options"
        auto merged = newObject();
        auto* m = merged.getDynamicObject();

        // Copied property by property into a new object, because a var shares its object: writing
        // into the given one would change the caller's options from a const method.
        if (auto* given = options.getDynamicObject())
            for (auto& property : given->getProperties())
                m->setProperty (property.name, property.value);

        // Comes after the copy so that the request's own values replace options of the same name,
        // as the genre mix does below.
        writeLengthOptions (*m, durationSeconds, explicitDuration, vocalPocket);

        if (isObject (mixObject))
            m->setProperty ("genre_mix", mixObject);

        o->setProperty ("options", merged);
    }
    else if (isObjectOrArray (options))
    {
        o->setProperty ("options", options);
    }

    o->setProperty ("render_audio", renderAudio);
    o->setProperty ("export_stems", exportStems);
    o->setProperty ("export_mpc", exportMpc);
    o->setProperty ("verbose", verbose);
    o->setProperty ("instruments", stringArrayToVar (instruments));

    return util::toJson (result);
}
