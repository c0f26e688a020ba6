/*
 * Turns a blended genre into the JSON object that goes to the backend and counts the roles it
 * fills. writeGenreMix writes the schema version and base genre unconditionally, then adds each
 * optional part only when it holds something, leaving the role slots to GenreMixSlots::toVar.
 */
#include "backend/GenreMix.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

bool GenreMixSlots::isEmpty() const
{
    return rhythm.isEmpty() && harmony.isEmpty() && bass.isEmpty() && lead.isEmpty() && form.isEmpty()
           && mixTargets.isEmpty();
}

juce::var GenreMixSlots::toVar() const
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    // Pointers spare a copy of each string, and the table order is the key order in the JSON. With
    // rhythm "house" and bass "dub" the result is {"rhythm":"house","bass":"dub"}.
    const std::pair<const char*, const juce::String*> slots[] = { { "rhythm", &rhythm }, { "harmony", &harmony },
                                                                  { "bass", &bass },     { "lead", &lead },
                                                                  { "form", &form },     { "mix_targets", &mixTargets } };

    for (auto& [key, genre] : slots)
        if (genre->isNotEmpty())
            o->setProperty (key, *genre);

    return result;
}

int GenreMix::countActiveSlots() const
{
    int count = 0;

    for (const auto* slot : { &slots.rhythm, &slots.harmony, &slots.bass, &slots.lead, &slots.form, &slots.mixTargets })
        count += slot->isNotEmpty() ? 1 : 0;

    return count;
}

juce::var writeGenreMix (const GenreMix& mix)
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("schema_version", 1);
    o->setProperty ("base_genre", mix.baseGenre);

    // Without this test a mix with no roles would carry an empty "slots" object.
    if (! mix.slots.isEmpty())
        o->setProperty ("slots", mix.slots.toVar());

    if (! mix.blendWeights.empty())
    {
        auto weights = newObject();

        // A genre listed twice ends up with its last weight, because setProperty overwrites.
        for (auto& [genre, weight] : mix.blendWeights)
            if (genre.isNotEmpty())
                weights.getDynamicObject()->setProperty (genre, weight);

        o->setProperty ("blend_weights", weights);
    }

    if (mix.displayName.isNotEmpty())
        o->setProperty ("display_name", mix.displayName);

    if (mix.mixId.isNotEmpty())
        o->setProperty ("mix_id", mix.mixId);

    return result;
}
