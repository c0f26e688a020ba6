#include "backend/AnalyzeRequest.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

juce::String AnalyzeRequest::toJson() const
{
    auto result = jsonfields::newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("request_id", requestId);
    o->setProperty ("schema_version", schemaVersion);
    o->setProperty ("path", path);
    o->setProperty ("url", url);
    o->setProperty ("verbose", verbose);
    return util::toJson (result);
}
