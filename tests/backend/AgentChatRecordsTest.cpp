/*
 * Pins down the JSON that agent chat requests, session contexts and actions are written as, and
 * how replies, stream events, usage and actions are read back. Writing is compared as exact text
 * or as a list of keys, so key order and the leaving out of optional keys are part of what is
 * checked. Reading is fed missing keys, wrong types, numbers as text and values too large for an
 * int, and must give defaults instead of failing. Most tests walk a table of cases, with
 * SCOPED_TRACE naming the row that failed.
 */
#include "backend/AgentChatRequest.h"
#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "backend/RecordTestUtils.h"

#include <gtest/gtest.h>

using recordtest::jsonOf;
using recordtest::keysOf;

TEST (AgentChatRequestTest, DefaultRequestWritesItsKeysInOrder)
{
    AgentChatRequest request;
    // The whole text is compared, so a changed default, a moved key or different spacing fails
    // here. Optional keys such as project_id and history are absent because their fields are
    // unset.
    EXPECT_EQ (request.toJson(),
               "{\"request_id\": \"\", \"schema_version\": 1, \"thread_id\": \"default\", \"provider_id\": \"orvane_local\", "
               "\"mode\": \"chat\", \"agency_mode\": \"one_click\", \"message\": \"\", \"active_prompt\": \"\", "
               "\"negative_prompt\": \"\", \"genre\": \"\", \"bpm\": 0, \"key\": \"\", \"bars\": 8, \"num_takes\": 1, "
               "\"stream\": true, \"session_context\": {\"attached\": true, \"bpm\": 0, \"key\": \"\", \"genre\": \"\", "
               "\"bars\": 8, \"num_takes\": 1, \"selected_clip\": \"\", \"active_browser_url\": \"\", \"project_name\": \"\", "
               "\"tracks\": []}}");
}

TEST (AgentChatRequestTest, OptionalKeysAndModes)
{
    struct Case
    {
        const char* name;
        std::function<void (AgentChatRequest&)> setup;
        // Expected values are JSON text, so a string carries its own quotes: \"default\" with
        // quotes, but 45.5 and true without. The map sorts its keys by address, not by spelling,
        // so it is good for walking through but not for looking up a name.
        std::map<const char*, juce::String> values;   // "-" = key absent
    };

    // An empty thread id is written as default. The casts to 0 and 7 make modes outside the named
    // ones, and these must come out as one_click, so a bad stored number never reaches the JSON as
    // an unknown mode.
    const Case cases[] = {
        { "empty thread id", [] (auto& r) { r.threadId = ""; }, { { "thread_id", "\"default\"" } } },
        { "mode 0", [] (auto& r) { r.agencyMode = (AgentApprovalMode) 0; }, { { "agency_mode", "\"one_click\"" } } },
        { "mode 7", [] (auto& r) { r.agencyMode = (AgentApprovalMode) 7; }, { { "agency_mode", "\"one_click\"" } } },
        { "ask and auto",
          [] (auto& r) { r.agencyMode = AgentApprovalMode::Confirm; }, { { "agency_mode", "\"ask\"" } } },
        { "auto", [] (auto& r) { r.agencyMode = AgentApprovalMode::Auto; }, { { "agency_mode", "\"auto\"" } } },
        { "optional values set",
          [] (auto& r)
          {
              r.projectId = "p1";
              r.durationSeconds = 45.5;
              r.explicitDuration = true;
              r.vocalPocket = true;
              r.history.add (recordtest::object ({ { "role", "user" }, { "text", "hi" } }));
          },
          { { "project_id", "\"p1\"" }, { "duration_seconds", "45.5" }, { "explicit_duration", "true" },
            { "vocal_pocket", "true" }, { "history", "[{\"role\": \"user\", \"text\": \"hi\"}]" } } },
        { "false flags and empty history are not written", [] (auto&) {},
          { { "project_id", "-" }, { "duration_seconds", "-" }, { "explicit_duration", "-" }, { "vocal_pocket", "-" },
            { "history", "-" } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh request for each row keeps the fields set by one case from leaking into the
        // next.
        AgentChatRequest request;
        c.setup (request);
        auto parsed = util::parseJson (request.toJson());

        for (auto& [key, expected] : c.values)
        {
            // The dash has to be tested first: it means the key must not exist at all, which is
            // stricter than an empty or false value.
            if (expected == "-")
                EXPECT_FALSE (parsed.hasProperty (key)) << key;
            else
                EXPECT_EQ (jsonOf (parsed, key), expected) << key;
        }
    }

    // With every optional field set, the optional keys take fixed places: project_id follows
    // thread_id, the duration and pocket keys sit between bars and num_takes, and history comes
    // last.
    AgentChatRequest full;
    full.projectId = "p";
    full.durationSeconds = 1.0;
    full.explicitDuration = full.vocalPocket = true;
    // One void entry is enough to make the history non-empty, and that alone decides whether the
    // key is written.
    full.history.add (juce::var());
    EXPECT_EQ (keysOf (full.toJson()).joinIntoString (","),
               "request_id,schema_version,thread_id,project_id,provider_id,mode,agency_mode,message,active_prompt,"
               "negative_prompt,genre,bpm,key,bars,duration_seconds,explicit_duration,vocal_pocket,num_takes,stream,"
               "session_context,history");
}

TEST (AgentSessionContextTest, WritesOptionalKeysByTheirRules)
{
    struct Case
    {
        const char* name;
        std::function<void (AgentSessionContext&)> setup;
        juce::String keys;
    };

    // These keys are written whatever the fields hold; the cases below repeat the list with the
    // optional keys in their places.
    const juce::String base = "attached,bpm,key,genre,bars,num_takes,selected_clip,active_browser_url,project_name,tracks";

    // The reference tempo counts from 40 upwards: 39 leaves the key out and 40 writes it right
    // after bpm. daw_state is written only for an object, so plain text there is dropped without a
    // trace in the keys.
    const Case cases[] = {
        { "defaults", [] (auto&) {}, base },
        { "reference bpm 39", [] (auto& c) { c.referenceBpm = 39; }, base },
        { "reference bpm 40", [] (auto& c) { c.referenceBpm = 40; },
          "attached,bpm,reference_bpm,key,genre,bars,num_takes,selected_clip,active_browser_url,project_name,tracks" },
        { "duration, pocket and daw state",
          [] (auto& c)
          {
              c.durationSeconds = 20.0;
              c.vocalPocket = true;
              c.dawState = recordtest::object ({ { "tracks", 2 } });
          },
          "attached,bpm,key,genre,bars,duration_seconds,vocal_pocket,num_takes,selected_clip,active_browser_url,"
          "project_name,tracks,daw_state" },
        { "daw state that is text", [] (auto& c) { c.dawState = "state"; }, base },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AgentSessionContext context;
        c.setup (context);
        EXPECT_EQ (keysOf (context.toVar()).joinIntoString (","), c.keys);
    }

    AgentSessionContext context;
    // Empty names are skipped when writing, so three entries become two in the JSON.
    context.tracks = { "Drums", "", "Bass" };
    EXPECT_EQ (jsonOf (context.toVar(), "tracks"), "[\"Drums\", \"Bass\"]");
}

TEST (AgentReplyTest, ReadsEveryField)
{
    // The input mixes clean values with awkward ones on purpose: a mode with spaces and a capital,
    // a tempo as text, a fractional bar count, and lists holding entries of the wrong type.
    auto reply = AgentReply::fromJson (
        "{\"request_id\": \"r\", \"thread_id\": \"t\", \"provider_id\": \"p\", \"provider_name\": \"P\", "
        "\"agency_mode\": \" Confirm \", \"reply_text\": \"Done\", \"suggested_prompt\": \"sp\", "
        "\"suggested_negative_prompt\": \"sn\", \"suggested_action\": \"generate\", \"suggested_genre\": \"trap\", "
        "\"suggested_bpm\": \"140\", \"suggested_bars\": 16.7, \"tool_notes\": [\"a\", \"\", 1], "
        "\"tool_activities\": [{\"name\": \"search\"}, 5], \"action_cards\": [{\"label\": \"Go\"}], "
        "\"daw_actions\": [{\"tool_name\": \" Set_BPM \", \"category\": \" Tempo\", \"params\": 5}, "
        "{\"tool_name\": \"mute\", \"params\": {\"track\": \"track_1\"}}], "
        "\"usage\": {\"input_tokens\": 100, \"output_tokens\": 50, \"reasoning_tokens\": 10, \"cached_tokens\": 30}, "
        "\"memory_applied\": [\"m1\"], \"streamed\": true, \"status\": \"auth_required\", "
        "\"actual_provider_id\": \"ap\", \"actual_model_id\": \"am\", \"fallback_used\": 1, \"fallback_reason\": \"down\", "
        "\"auth_methods\": [{\"id\": \"cli\", \"name\": \"CLI\", \"args\": [\"login\", 2]}], "
        "\"verifier_diagnostic\": {\"genre_id\": \"trap\"}, \"rsi_proposals\": [{\"id\": \"pr1\"}, \"x\"]}");

    EXPECT_EQ (reply.requestId, "r");
    EXPECT_EQ (reply.threadId, "t");
    EXPECT_EQ (reply.providerName, "P");
    EXPECT_EQ (reply.agencyMode, AgentApprovalMode::Confirm);
    EXPECT_EQ (reply.replyText, "Done");
    EXPECT_EQ (reply.suggestedNegativePrompt, "sn");
    // Text holding a number is converted, so \"140\" gives 140, while the fraction of 16.7 is cut
    // off and not rounded up, giving 16.
    EXPECT_EQ (reply.suggestedBpm, 140);
    EXPECT_EQ (reply.suggestedBars, 16);
    // Unlike track names on writing, empty notes are kept on reading, and the number 1 becomes
    // text.
    EXPECT_EQ (reply.toolNotes, juce::StringArray ({ "a", "", "1" }));
    ASSERT_EQ (reply.toolActivities.size(), 2u);
    EXPECT_EQ (reply.toolActivities[0].title, "search");
    // The entry 5 is not an object, yet it still yields an activity, so list sizes and positions
    // match the JSON.
    EXPECT_EQ (reply.toolActivities[1].title, "");
    ASSERT_EQ (reply.actionCards.size(), 1u);
    EXPECT_EQ (reply.actionCards[0].label, "Go");
    ASSERT_EQ (reply.dawActions.size(), 2u);
    // Tool name and category are trimmed and put in lower case, so later comparisons can use one
    // spelling.
    EXPECT_EQ (reply.dawActions[0].toolName, "set_bpm");
    EXPECT_EQ (reply.dawActions[0].category, "tempo");
    // Parameters that are a bare number are dropped to void, while the object in the second action
    // is kept unchanged.
    EXPECT_TRUE (reply.dawActions[0].params.isVoid());
    EXPECT_EQ (util::toJson (reply.dawActions[1].params), "{\"track\": \"track_1\"}");
    EXPECT_TRUE (reply.hasUsage);
    // The JSON has no total_tokens, so it is summed: 100 + 50 + 10 = 160. The 30 cached tokens are
    // not added.
    EXPECT_EQ (reply.usage.totalTokens, 160);
    EXPECT_EQ (reply.memoryApplied, juce::StringArray ({ "m1" }));
    EXPECT_TRUE (reply.streamed);
    EXPECT_EQ (reply.status, "auth_required");
    EXPECT_EQ (reply.actualModelId, "am");
    EXPECT_TRUE (reply.fallbackUsed);
    EXPECT_EQ (reply.fallbackReason, "down");
    ASSERT_EQ (reply.authMethods.size(), 1u);
    EXPECT_EQ (reply.authMethods[0].args, juce::StringArray ({ "login", "2" }));
    EXPECT_TRUE (reply.hasVerifierDiagnostic);
    EXPECT_EQ (reply.verifierDiagnostic.genreId, "trap");
    ASSERT_EQ (reply.proposals.size(), 2u);
    EXPECT_EQ (reply.proposals[0].proposalId, "pr1");
    // The plain text entry still becomes a proposal, with pending as its status.
    EXPECT_EQ (reply.proposals[1].status, "pending");
}

TEST (AgentReplyTest, EmptyObjectAndNonJson)
{
    struct Case
    {
        const char* json;
        juce::String status;
    };

    // The status tells the two kinds of input apart: an object without a status gives an empty
    // one, while text that is no JSON, or an array, gives ok. Both kinds share the other defaults.
    // The last row has keys of the wrong type, which count as missing.
    const Case cases[] = { { "{}", "" }, { "not json", "ok" }, { "[1]", "ok" },
                           { "{\"thread_id\": \"\", \"tool_notes\": \"x\", \"usage\": [1], \"daw_actions\": {}}", "" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto reply = AgentReply::fromJson (c.json);
        EXPECT_EQ (reply.status, c.status);
        EXPECT_EQ (reply.threadId, "default");
        EXPECT_EQ (reply.agencyMode, AgentApprovalMode::OneClick);
        EXPECT_EQ (reply.requestId, "");
        EXPECT_TRUE (reply.toolNotes.isEmpty());
        EXPECT_TRUE (reply.dawActions.empty());
        EXPECT_FALSE (reply.hasUsage);
        EXPECT_FALSE (reply.hasVerifierDiagnostic);
    }
}

TEST (AgentStreamEventTest, ReadsEventsAndFlags)
{
    struct Case
    {
        const char* json;
        juce::String thread, kind, delta;
        int seq;
        bool done, hasActivity, hasUsage;
    };

    // A sequence number as text is read, so \"9\" gives 9, but 1e40 does not fit an int and gives
    // 0. The activity and usage flags are set only when the value is an object, so the text and
    // the 4 in the fourth row leave both false.
    const Case cases[] = {
        { "{\"request_id\": \"r\", \"thread_id\": \"t\", \"seq\": 3, \"kind\": \"text\", \"delta\": \"Hel\", \"done\": false}",
          "t", "text", "Hel", 3, false, false, false },
        { "{\"kind\": \"tool_call\", \"tool_activity\": {\"tool_call_id\": \"c1\", \"name\": \"scan\"}, \"seq\": \"9\"}",
          "default", "tool_call", "", 9, false, true, false },
        { "{\"kind\": \"usage\", \"usage\": {\"input_tokens\": 1, \"total_tokens\": 5}, \"done\": true}",
          "default", "usage", "", 0, true, false, true },
        { "{\"tool_activity\": \"text\", \"usage\": 4, \"seq\": 1e40}", "default", "", "", 0, false, false, false },
        { "nonsense", "default", "", "", 0, false, false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto event = AgentStreamEvent::fromJson (c.json);
        EXPECT_EQ (event.threadId, c.thread);
        EXPECT_EQ (event.kind, c.kind);
        EXPECT_EQ (event.delta, c.delta);
        EXPECT_EQ (event.sequenceNumber, c.seq);
        EXPECT_EQ (event.done, c.done);
        EXPECT_EQ (event.hasToolActivity, c.hasActivity);
        EXPECT_EQ (event.hasUsage, c.hasUsage);
    }

    // Rows are picked by index here, so a row inserted above them changes which event is read.
    auto event = AgentStreamEvent::fromJson (cases[1].json);
    EXPECT_EQ (event.toolActivity.toolCallId, "c1");
    EXPECT_EQ (event.toolActivity.title, "scan");
    EXPECT_EQ (AgentStreamEvent::fromJson (cases[2].json).usage.totalTokens, 5);
}

TEST (LlmUsageTest, TotalsAndConversions)
{
    struct Case
    {
        const char* json;
        int total;
    };

    // A given total above zero wins even when it is smaller than the parts, as with 7 against 100
    // input tokens. A total of 0 counts as missing and the sum 100 + 50 = 150 is used. Two billion
    // twice exceeds an int, so the sum stops at 2147483647 and does not wrap. A single count of
    // 1e30 is read as 0, which leaves 12.
    const Case cases[] = {
        { "{\"input_tokens\": 100, \"output_tokens\": 50, \"reasoning_tokens\": 10, \"cached_tokens\": 30}", 160 },
        { "{\"input_tokens\": 100, \"output_tokens\": 50, \"total_tokens\": 0}", 150 },
        { "{\"input_tokens\": 100, \"total_tokens\": 7}", 7 },
        { "{\"input_tokens\": 2000000000, \"output_tokens\": 2000000000}", 2147483647 },
        { "{\"input_tokens\": \"12\", \"output_tokens\": 1e30}", 12 },
        { "[1]", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (LlmUsage::fromVar (util::parseJson (c.json)).totalTokens, c.total);
    }

    // No token counts are given here; the remaining fields are read independently of them.
    auto usage = LlmUsage::fromVar (util::parseJson ("{\"provider_id\": \"p\", \"acp_host_id\": \"h\", \"model_id\": \"m\", "
                                                     "\"estimated_cost_usd\": 0.0123, \"latency_ms\": 850, \"estimated\": true}"));
    EXPECT_EQ (usage.acpHostId, "h");
    EXPECT_EQ (usage.modelId, "m");
    EXPECT_DOUBLE_EQ (usage.estimatedCostUsd, 0.0123);
    EXPECT_EQ (usage.latencyMs, 850);
    EXPECT_TRUE (usage.estimated);
}

TEST (AgentActionTest, ReadsAndWritesSixKeys)
{
    auto action = parseAgentAction (util::parseJson ("{\"action_id\": \"a1\", \"tool_name\": \"Set_BPM\", \"target\": \"track_1\", "
                                                     "\"summary\": \"Tempo\", \"params\": [1]}"));
    EXPECT_EQ (action.toolName, "set_bpm");
    // Reading keeps an array as parameters, whereas a bare number is dropped.
    EXPECT_EQ (util::toJson (action.params), "[1]");

    // an array is kept when read but written as an empty object
    EXPECT_EQ (util::toJson (action.toVar()),
               "{\"action_id\": \"a1\", \"tool_name\": \"set_bpm\", \"category\": \"\", \"target\": \"track_1\", "
               "\"summary\": \"Tempo\", \"params\": {}}");

    action.params = recordtest::object ({ { "bpm", 120 } });
    EXPECT_EQ (jsonOf (action.toVar(), "params"), "{\"bpm\": 120}");
    // Input that is not an object gives an action with an empty tool name, so callers can
    // recognise it by that.
    EXPECT_EQ (parseAgentAction (juce::var ("text")).toolName, "");
}
