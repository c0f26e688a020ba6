#include "backend/AgentChatRequest.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

#include <cmath>

using namespace jsonfields;

juce::String AgentChatRequest::toJson() const
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("request_id", requestId);
    o->setProperty ("schema_version", schemaVersion);
    o->setProperty ("thread_id", threadId.isNotEmpty() ? threadId : juce::String ("default"));

    if (projectId.isNotEmpty())
        o->setProperty ("project_id", projectId);

    o->setProperty ("provider_id", providerId);
    o->setProperty ("mode", mode);
    o->setProperty ("agency_mode", approvalModeToText (agencyMode));
    o->setProperty ("message", message);
    o->setProperty ("active_prompt", activePrompt);
    o->setProperty ("negative_prompt", negativePrompt);
    o->setProperty ("genre", genre);
    o->setProperty ("bpm", bpm);
    o->setProperty ("key", key);
    o->setProperty ("bars", bars);

    if (std::isfinite (durationSeconds) && durationSeconds > 0.0)
        o->setProperty ("duration_seconds", durationSeconds);

    if (explicitDuration)
        o->setProperty ("explicit_duration", true);

    if (vocalPocket)
        o->setProperty ("vocal_pocket", true);

    o->setProperty ("num_takes", numTakes);
    o->setProperty ("stream", stream);
    o->setProperty ("session_context", sessionContext.toVar());

    if (! history.isEmpty())
        o->setProperty ("history", history);

    return util::toJson (result);
}
