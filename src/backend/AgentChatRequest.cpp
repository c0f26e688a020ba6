#include "backend/AgentChatRequest.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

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

    writeLengthOptions (*o, durationSeconds, explicitDuration, vocalPocket);
    o->setProperty ("num_takes", numTakes);
    o->setProperty ("stream", stream);
    o->setProperty ("session_context", sessionContext.toVar());

    if (! history.isEmpty())
        o->setProperty ("history", history);

    return util::toJson (result);
}
