#include "backend/AgentSessionContext.h"

#include "backend/JsonFields.h"

#include <cmath>

using namespace jsonfields;

juce::var AgentSessionContext::toVar() const
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("attached", attached);
    o->setProperty ("bpm", bpm);

    if (referenceBpm >= 40)
        o->setProperty ("reference_bpm", referenceBpm);

    o->setProperty ("key", key);
    o->setProperty ("genre", genre);
    o->setProperty ("bars", bars);

    if (std::isfinite (durationSeconds) && durationSeconds > 0.0)
        o->setProperty ("duration_seconds", durationSeconds);

    if (vocalPocket)
        o->setProperty ("vocal_pocket", true);

    o->setProperty ("num_takes", numTakes);
    o->setProperty ("selected_clip", selectedClip);
    o->setProperty ("active_browser_url", activeBrowserUrl);
    o->setProperty ("project_name", projectName);
    o->setProperty ("tracks", stringArrayToVar (tracks, true));

    if (isObjectOrArray (dawState))
        o->setProperty ("daw_state", dawState);

    return result;
}
