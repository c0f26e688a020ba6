#include "backend/AgentStreamEvent.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

AgentStreamEvent AgentStreamEvent::fromJson (const juce::String& json)
{
    AgentStreamEvent event;
    auto root = parseObject (json);

    if (! isObject (root))
        return event;

    event.requestId = text (root, "request_id");
    event.threadId = text (root, "thread_id");

    if (event.threadId.isEmpty())
        event.threadId = "default";

    event.providerId = text (root, "provider_id");
    event.sequenceNumber = integer (root, "seq");
    event.kind = text (root, "kind");
    event.delta = text (root, "delta");
    event.done = boolean (root, "done");

    auto activity = get (root, "tool_activity");

    if (isObject (activity))
    {
        event.hasToolActivity = true;
        event.toolActivity = AgentToolActivity::fromVar (activity);
    }

    auto usage = get (root, "usage");

    if (isObject (usage))
    {
        event.hasUsage = true;
        event.usage = LlmUsage::fromVar (usage);
    }

    return event;
}
