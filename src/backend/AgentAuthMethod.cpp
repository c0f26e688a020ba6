#include "backend/AgentAuthMethod.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

AgentAuthMethod AgentAuthMethod::fromVar (const juce::var& value)
{
    AgentAuthMethod method;

    if (! isObject (value))
        return method;

    method.id = text (value, "id");
    method.name = text (value, "name");
    method.description = text (value, "description");
    method.kind = text (value, "kind");
    method.command = text (value, "command");
    method.args = textArray (get (value, "args"));
    return method;
}
