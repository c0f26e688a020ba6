#include "backend/AgentToolActivity.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

AgentToolActivity AgentToolActivity::fromVar (const juce::var& value)
{
    AgentToolActivity activity;

    if (! isObject (value))
        return activity;

    activity.toolCallId = text (value, "tool_call_id");
    activity.title = text (value, "title");
    activity.name = text (value, "name");
    activity.kind = text (value, "kind");
    activity.status = text (value, "status");
    activity.summary = text (value, "summary");
    activity.elapsedMs = integer (value, "elapsed_ms");

    if (activity.title.isEmpty())
        activity.title = activity.name.isNotEmpty() ? activity.name : juce::String ("Tool");

    if (activity.status.isEmpty())
        activity.status = "completed";

    return activity;
}

juce::var AgentToolActivity::toVar() const
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("tool_call_id", toolCallId);
    o->setProperty ("title", title);
    o->setProperty ("name", name);
    o->setProperty ("kind", kind);
    o->setProperty ("status", status);
    o->setProperty ("summary", summary);
    o->setProperty ("elapsed_ms", elapsedMs);
    return result;
}
