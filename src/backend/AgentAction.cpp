#include "backend/AgentAction.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

juce::var AgentAction::toVar() const
{
    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("action_id", actionId);
    o->setProperty ("tool_name", toolName);
    o->setProperty ("category", category);
    o->setProperty ("target", target);
    o->setProperty ("summary", summary);
    o->setProperty ("params", isObject (params) ? params : newObject());
    return result;
}

AgentAction parseAgentAction (const juce::var& value)
{
    AgentAction action;

    if (! isObject (value))
        return action;

    action.actionId = text (value, "action_id");
    action.toolName = trimmedText (value, "tool_name").toLowerCase();
    action.category = trimmedText (value, "category").toLowerCase();
    action.target = text (value, "target");
    action.summary = text (value, "summary");

    auto params = get (value, "params");

    if (isObjectOrArray (params))
        action.params = params;

    return action;
}
