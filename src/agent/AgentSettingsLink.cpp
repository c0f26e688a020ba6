/*
 * Carries settings changes out through callbacks and spreads parsed replies to registered
 * handlers. Each send method first passes one guard that wants both its callback and a route, and
 * shows the offline text if either is missing; delivering a reply needs no route.
 */
#include "agent/AgentSettingsLink.h"

#include "util/Json.h"
#include "util/ThreadChecks.h"

bool AgentSettingsLink::hasRoute() const
{
    return rpcClient != nullptr && rpcClient->hasRoute();
}

void AgentSettingsLink::showStatus (const juce::String& text, bool isError) const
{
    if (onStatusMessage)
        onStatusMessage (text, isError);
}

bool AgentSettingsLink::routeOrReport (bool callbackSet) const
{
    // The dialog redraws from the next snapshot, so a change that never left must say so now.
    if (callbackSet && hasRoute())
        return true;

    showStatus (offlineText, true);
    return false;
}

bool AgentSettingsLink::sendSettingsUpdate (const juce::String& action, const juce::var& value)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! routeOrReport (onSettingsUpdate != nullptr))
        return false;

    // Reached only with the callback set, as calling an empty std::function throws. Returning true
    // means the message was handed over, not that the backend accepted it.
    onSettingsUpdate (toSingleLineJson (singleKeyObject (action, value)));
    return true;
}

bool AgentSettingsLink::sendMemoryFeedback (const juce::var& feedback)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! routeOrReport (onMemoryFeedback != nullptr))
        return false;

    onMemoryFeedback (toSingleLineJson (feedback));
    return true;
}

bool AgentSettingsLink::sendUsageReset (const juce::String& hostId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! routeOrReport (onUsageReset != nullptr))
        return false;

    onUsageReset (hostId);
    return true;
}

void AgentSettingsLink::addReplyHandler (Reply kind, ReplyHandler handler)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The enum value is the slot number, so a new Reply kind needs a larger array. Empty handlers
    // are dropped because deliver calls each entry untested.
    if (handler)
        handlers[(size_t) kind].push_back (std::move (handler));
}

bool AgentSettingsLink::deliver (Reply kind, const juce::String& jsonText) const
{
    const auto parsed = util::parseJson (jsonText);

    if (parsed.getDynamicObject() == nullptr)
        return false;

    // Handlers share one parsed object, so a change made by one is seen by the next. None may add
    // a handler of the same kind from here, as growing the vector can invalidate this loop.
    for (const auto& handler : handlers[(size_t) kind])
        handler (parsed);

    return true;
}

juce::String AgentSettingsLink::toSingleLineJson (const juce::var& value)
{
    return util::toJson (value, true);
}

juce::var AgentSettingsLink::singleKeyObject (const juce::String& key, const juce::var& value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty (key, value);
    return juce::var (object);
}
