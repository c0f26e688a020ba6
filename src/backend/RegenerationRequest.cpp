/*
 * Serialises a regeneration request to JSON text, with the musical settings nested under "options"
 * and the rest at the top level. The nested object is filled first from the record's four fields
 * and then from the caller's options, so the order of these two steps decides which value
 * survives: bpm 120 with an option "bpm" of 90 sends 90. Options that are not an object add
 * nothing.
 */
#include "backend/RegenerationRequest.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

using namespace jsonfields;

juce::String RegenerationRequest::toJson() const
{
    auto merged = newObject();
    auto* m = merged.getDynamicObject();
    m->setProperty ("bpm", bpm);
    m->setProperty ("key", key);
    m->setProperty ("mode", mode);
    m->setProperty ("genre", genre);

    // a caller's option wins over the record's own bpm, key, mode or genre
    if (auto* given = options.getDynamicObject())
        for (auto& property : given->getProperties())
            m->setProperty (property.name, property.value);

    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("request_id", requestId);
    o->setProperty ("schema_version", schemaVersion);
    o->setProperty ("start_bar", startBar);
    o->setProperty ("end_bar", endBar);
    o->setProperty ("seed_strategy", seedStrategy);
    o->setProperty ("prompt", prompt);
    o->setProperty ("tracks", stringArrayToVar (tracks));
    o->setProperty ("options", merged);

    return util::toJson (result);
}
