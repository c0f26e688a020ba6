/*
 * Checks both directions of AgentSettingsLink: replies come in through deliver, which parses the
 * text and passes objects to the handlers of that reply kind, and changes go out through the send
 * methods, which hand JSON or a host name to callbacks. A send needs an enabled client with an
 * endpoint, plus a callback for the change; otherwise it returns false and reports an error
 * status.
 */
#include "agent/AgentSettingsLink.h"

#include <gtest/gtest.h>

namespace
{
// Records what the link passes out, so a test can compare whole lists. The callbacks capture this,
// so a fixture must not be copied or moved.
struct LinkFixture
{
    LinkFixture()
    {
        link.onStatusMessage = [this] (const juce::String& text, bool isError) { statuses.add ((isError ? "E:" : "I:") + text); };
        link.onSettingsUpdate = [this] (const juce::String& json) { sent.add (json); };
        link.onMemoryFeedback = [this] (const juce::String& json) { sent.add (json); };
        link.onUsageReset = [this] (const juce::String& host) { sent.add ("reset:" + host); };
    }

    // Declared before the link, so it outlives the link that is given a pointer to it.
    AgentBridgeClient client{ "http://127.0.0.1:1" };
    AgentSettingsLink link;
    juce::StringArray sent, statuses;
};
} // namespace

TEST (AgentSettingsLink, OnlyJsonObjectsReachTheHandlersInTheOrderTheyWereAdded)
{
    AgentSettingsLink link;
    juce::StringArray calls;
    link.addReplyHandler (AgentSettingsLink::Reply::settings, [&] (const juce::var& v) { calls.add ("first:" + v["a"].toString()); });
    link.addReplyHandler (AgentSettingsLink::Reply::settings, [&] (const juce::var& v) { calls.add ("second:" + v["a"].toString()); });
    link.addReplyHandler (AgentSettingsLink::Reply::usage, [&] (const juce::var&) { calls.add ("usage"); });

    // An array, a string, a number and null are valid JSON too, but handlers look up keys, so they
    // must get objects alone.
    for (const auto* dropped : { "[1, 2]", "\"text\"", "", "{not json", "42", "null" })
    {
        SCOPED_TRACE (dropped);
        EXPECT_FALSE (link.deliver (AgentSettingsLink::Reply::settings, dropped));
    }
    EXPECT_TRUE (calls.isEmpty());

    EXPECT_TRUE (link.deliver (AgentSettingsLink::Reply::settings, R"({"a": 7})"));
    EXPECT_EQ (calls.joinIntoString ("|"), "first:7|second:7");
    // A kind nobody registered for is still a valid reply, just unheard.
    EXPECT_TRUE (link.deliver (AgentSettingsLink::Reply::probe, R"({"a": 1})"));
    EXPECT_EQ (calls.size(), 2);
}

TEST (AgentSettingsLink, ChangesLeaveOnlyWithARouteAndSayWhenTheyDoNot)
{
    LinkFixture f;
    const auto value = AgentSettingsLink::singleKeyObject ("provider_id", "x");

    // No client at all, then a client switched off (backend offline), then one without endpoint.
    EXPECT_FALSE (f.link.sendSettingsUpdate ("toggle_provider_instance", value));
    f.link.rpcClient = &f.client;
    f.client.networkEnabled = false;
    EXPECT_FALSE (f.link.sendMemoryFeedback (value));
    EXPECT_FALSE (f.link.sendUsageReset ("h"));
    f.client.networkEnabled = true;
    f.client.setEndpoint ({});
    EXPECT_FALSE (f.link.sendSettingsUpdate ("toggle_provider_instance", value));
    EXPECT_TRUE (f.sent.isEmpty());
    // One message for each of the four refused sends; a refusal that stayed silent or reported
    // twice would change the count.
    ASSERT_EQ (f.statuses.size(), 4);
    for (const auto& s : f.statuses)
        EXPECT_EQ (s, "E:Backend offline - not sent");

    f.client.setEndpoint ("http://127.0.0.1:1");
    // Drops the four earlier errors, so the later emptiness check speaks for the successful sends
    // alone.
    f.statuses.clear();
    EXPECT_TRUE (f.link.sendSettingsUpdate ("toggle_provider_instance", value));
    EXPECT_TRUE (f.link.sendUsageReset ("h"));
    EXPECT_EQ (f.sent.joinIntoString ("|"), R"({"toggle_provider_instance": {"provider_id": "x"}}|reset:h)");
    EXPECT_TRUE (f.statuses.isEmpty());

    // With a route but no callback the change cannot leave either.
    f.link.onSettingsUpdate = nullptr;
    EXPECT_FALSE (f.link.sendSettingsUpdate ("remove_provider_instance", "x"));
    EXPECT_EQ (f.statuses.joinIntoString ("|"), "E:Backend offline - not sent");
}
