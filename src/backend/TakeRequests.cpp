/*
 * Turns take selections and render orders into JSON text. Each method fills a fresh object and
 * serialises it on the spot, so nothing is kept between calls.
 */
#include "backend/TakeRequests.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

juce::String TakeSelectRequest::toJson() const
{
    auto result = jsonfields::newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("request_id", requestId);
    o->setProperty ("track", track);
    o->setProperty ("take_id", takeId);
    return util::toJson (result);
}

juce::String TakeRenderRequest::toJson() const
{
    auto result = jsonfields::newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("request_id", requestId);
    o->setProperty ("track", track);
    o->setProperty ("take_id", takeId);
    o->setProperty ("use_comp", useComp);

    auto chosen = jsonfields::newObject();
    auto* c = chosen.getDynamicObject();

    for (auto& [trackName, take] : selectedTakes)
    {
        auto trimmedTrack = trackName.trim();
        auto trimmedTake = take.trim();

        // Names are compared only after trimming, so " bass" and "bass" share one key and the
        // entry later in map order replaces the earlier.
        if (trimmedTrack.isNotEmpty() && trimmedTake.isNotEmpty())
            c->setProperty (trimmedTrack, trimmedTake);
    }

    // With no usable pair the key is omitted, not sent as an empty object.
    if (c->getProperties().size() > 0)
        o->setProperty ("selected_takes", chosen);

    o->setProperty ("output_path", outputPath);
    return util::toJson (result);
}
