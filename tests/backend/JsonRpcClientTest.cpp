/*
 * Exercises the JSON-RPC client at two levels. The parsing and params tests call free functions on
 * plain values, without a network. The client tests talk over loopback to FakeJsonRpcServer, which
 * is told how to answer and records what it received. Network replies arrive asynchronously, so
 * these tests run the message loop with runUntil until a Reply has counted a callback, and then
 * look at what it stored.
 */
#include "backend/JsonRpcClient.h"

#include "FakeJsonRpcServer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace
{
// Stores what a callback delivered and on which thread. The lambda holds a pointer to this object,
// so a Reply must stay in place and outlive the calls it was given to. The response is empty until
// the first callback, hence the ASSERT on calls before it is dereferenced.
struct Reply
{
    std::optional<JsonRpcResponse> response;
    bool onMessageThread = false;
    int calls = 0;

    JsonRpcCallback callback()
    {
        return [this] (const JsonRpcResponse& r)
        {
            response = r;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls;
        };
    }
};

// Port 0 lets the system pick an unused port. The socket closes when the function returns, which
// leaves the number of a port where nothing listens.
int freeTcpPort()
{
    juce::StreamingSocket s;
    s.createListener (0, "127.0.0.1");
    return s.getBoundPort();
}
} // namespace

TEST (JsonRpcResponseParsing, ReadsResultErrorAndInvalidBodies)
{
    struct Case
    {
        const char* body;
        bool ok;
        int code;
        const char* message;
        const char* resultJson; // expected result written as JSON, when ok
        const char* id;
    };

    // The id "req" passed in is a default that an id in the body replaces, with 7 turned into "7".
    // An object with neither result nor error counts as success and is itself the result; a null
    // result is a success too. Text that isn't a complete JSON object gets -32700, the JSON-RPC
    // code for a parse error.
    const Case cases[] = {
        { R"({"result": 5})", true, 0, "", "5", "req" },
        { R"({"jsonrpc": "2.0", "a": 1})", true, 0, "", R"({"jsonrpc": "2.0", "a": 1})", "req" },
        { R"({"error": {"code": -32010, "message": "No previous stable checkpoint"}})", false, -32010,
          "No previous stable checkpoint", nullptr, "req" },
        { R"({"id": "other", "result": null})", true, 0, "", "null", "other" },
        { R"({"id": 7, "result": {}})", true, 0, "", "{}", "7" },
        { "[1, 2]", false, -32700, "Invalid JSON-RPC response payload", nullptr, "req" },
        { "", false, -32700, "Invalid JSON-RPC response payload", nullptr, "req" },
        { R"({"result": "cut)", false, -32700, "Invalid JSON-RPC response payload", nullptr, "req" },
        { "42", false, -32700, "Invalid JSON-RPC response payload", nullptr, "req" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        const auto r = parseJsonRpcResponse ("m", "req", c.body);
        EXPECT_EQ (r.ok, c.ok);
        EXPECT_EQ (r.errorCode, c.code);
        EXPECT_EQ (r.errorMessage, juce::String (c.message));
        EXPECT_EQ (r.method, "m");
        EXPECT_EQ (r.id, juce::String (c.id));

        if (c.resultJson != nullptr)
        {
            // The expected text is wrapped in an array because JUCE's parser wants an array or
            // object at the top level, and 5 or null is neither.
            EXPECT_EQ (juce::JSON::toString (r.result, true),
                       juce::JSON::toString (juce::JSON::parse ("[" + juce::String (c.resultJson) + "]")[0], true));
        }
    }
}

TEST (JsonRpcResponseParsing, ReadsHostileRepliesWithoutUndefinedBehaviour)
{
    struct Case
    {
        const char* name;
        juce::String body;
        int code;
        const char* message;
    };

    // The million open brackets must be refused without recursing into them, which would exhaust
    // the stack. An error code that doesn't fit an int becomes 0, but the reply remains an error
    // with its message, so callers must test ok and not the code.
    const Case cases[] = {
        { "nesting deep enough to overflow a recursive parser",
          R"({"result": )" + juce::String::repeatedString ("[", 1000000), -32700,
          "Invalid JSON-RPC response payload" },
        { "an error code far outside int", R"({"error": {"code": 1e30, "message": "big"}})", 0, "big" },
        { "an error code of many digits", R"({"error": {"code": "99999999999999999999", "message": "x"}})", 0,
          "x" },
        { "an error code as text", R"({"error": {"code": "-32601", "message": "Method not found"}})", -32601,
          "Method not found" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = parseJsonRpcResponse ("m", "req", c.body);
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.errorCode, c.code);
        EXPECT_EQ (r.errorMessage, juce::String (c.message));
    }
}

TEST (JsonRpcRequestBuilding, WritesMembersInOrderAndReplacesScalarParams)
{
    juce::Array<juce::var> list { 1, 2 };
    // JSON-RPC allows params to be an object or an array, so void, 3 and "text" are replaced with
    // {} while the list and the object pass through.
    const std::pair<juce::var, const char*> cases[] = {
        { juce::var(), "{}" },
        { juce::var (3), "{}" },
        { juce::var ("text"), "{}" },
        { juce::var (list), "[1, 2]" },
        { juce::JSON::parse (R"({"a": true})"), R"({"a": true})" },
    };

    for (const auto& [params, expected] : cases)
    {
        SCOPED_TRACE (expected);
        const auto text = juce::JSON::toString (buildJsonRpcRequest ("rsi/model_status", params, "id1"), true);
        EXPECT_EQ (text, juce::String (R"({"jsonrpc": "2.0", "method": "rsi/model_status", "params": )") + expected
                             + R"(, "id": "id1"})");
    }

    // Without an id one is generated: "rsi_" and eight hex digits, 12 characters in all.
    const auto generated = buildJsonRpcRequest ("m", {}, {})["id"].toString();
    EXPECT_TRUE (generated.startsWith ("rsi_"));
    EXPECT_EQ (generated.length(), 12);
    EXPECT_TRUE (generated.substring (4).containsOnly ("0123456789abcdef"));
}

TEST (JsonRpcParams, BuildersFollowTheirOptionalRules)
{
    // The builders differ in what they do with an empty argument: output_dir and bundle_id are
    // left out, a checkpoint rollback gets the reason "manual", and a pack rollback writes an
    // empty genre_id. The leakage mode is trimmed and put in lower case, with "filter" for an
    // empty one. An allowlist that is text is dropped; an object is written, and merge_allowlist
    // comes with it.
    const std::pair<juce::var, const char*> cases[] = {
        { buildExportDistillBundleParams ({}, "  RAISE ", {}),
          R"({"schema_version": 1, "strict_leakage_mode": "raise"})" },
        { buildExportDistillBundleParams ("/out", "", "b1"),
          R"({"schema_version": 1, "output_dir": "/out", "strict_leakage_mode": "filter", "bundle_id": "b1"})" },
        { buildDistillOptInParams (true, juce::var ("not a list")),
          R"({"schema_version": 1, "rsi_frontier_distill_opt_in": true})" },
        { buildDistillOptInParams (false, juce::JSON::parse (R"({"p": true})")),
          R"({"schema_version": 1, "rsi_frontier_distill_opt_in": false, "rsi_distill_provider_allowlist": {"p": true}, "merge_allowlist": false})" },
        { buildRollbackCheckpointParams ({}, {}), R"({"schema_version": 1, "reason": "manual"})" },
        { buildRollbackPackParams ({}, {}), R"({"schema_version": 1, "genre_id": ""})" },
        { buildRejectProposalParams ("p1", {}), R"({"schema_version": 1, "proposal_id": "p1"})" },
        { buildListProposalsParams ({}, "pending"), R"({"schema_version": 1, "status": "pending"})" },
        { buildListGenrePacksParams(), R"({"schema_version": 1, "include_abstract": false})" },
    };

    for (const auto& [params, expected] : cases)
    {
        SCOPED_TRACE (expected);
        EXPECT_EQ (juce::JSON::toString (params, true), juce::String (expected));
    }
}

TEST (JsonRpcClientCalls, DeliversRepliesAndHttpErrorsOnTheMessageThread)
{
    testsupport::FakeJsonRpcServer server;
    ASSERT_GT (server.getPort(), 0);
    JsonRpcClient client (server.getEndpoint());

    struct Case
    {
        int status;
        const char* body;
        bool ok;
        int code;
        const char* message;
    };

    // The body of an HTTP error is still read: a JSON-RPC error in it wins over the status, while
    // a result sent with status 500 is reported as error 500 and not as a success.
    const Case cases[] = {
        { 200, R"({"jsonrpc": "2.0", "id": "x", "result": 5})", true, 0, "" },
        { 500, R"({"result": 1})", false, 500, "HTTP status 500" },
        { 500, R"({"error": {"code": -32601, "message": "Method not found"}})", false, -32601, "Method not found" },
        { 200, "[1]", false, -32700, "Invalid JSON-RPC response payload" },
        { 200, "", false, -32700, "Invalid JSON-RPC response payload" },
        // Bytes that are not UTF-8 are refused before anything walks them as text.
        { 200, "{\"result\": \"\xff", false, -32700, "Invalid JSON-RPC response payload" },
        { 200, "\xff", false, -32700, "Invalid JSON-RPC response payload" },
    };

    int callNumber = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        // Raw bytes are needed because some bodies aren't valid UTF-8. strlen gives their full
        // length, as none holds a zero byte.
        server.setReplyBytes (c.status, juce::MemoryBlock (c.body, std::strlen (c.body)));
        Reply reply;

        const auto request = client.getModelStatus ({}, reply.callback());
        ++callNumber;
        // The request is returned at once, and its id is numbered per client from 1, so the loop
        // count predicts it.
        EXPECT_EQ (request["id"].toString(), "rsi_rpc_" + juce::String (callNumber));

        ASSERT_TRUE (testsupport::runUntil ([&] { return reply.calls > 0; }, 10000));
        EXPECT_TRUE (reply.onMessageThread);
        EXPECT_EQ (reply.response->ok, c.ok);
        EXPECT_EQ (reply.response->errorCode, c.code);
        EXPECT_EQ (reply.response->errorMessage, juce::String (c.message));
        EXPECT_EQ (reply.response->method, "rsi/model_status");

        if (c.ok)
        {
            EXPECT_EQ ((int) reply.response->result, 5);
            EXPECT_EQ (reply.response->id, "x");
        }

        EXPECT_EQ (server.getLastBody(), R"({"jsonrpc": "2.0", "method": "rsi/model_status", "params": {"schema_version": 1}, "id": "rsi_rpc_)"
                                             + juce::String (callNumber) + "\"}");
        EXPECT_TRUE (server.getLastHeaders().containsIgnoreCase ("Content-Type: application/json"));
        EXPECT_TRUE (server.getLastHeaders().startsWith ("POST / "));
    }
}

TEST (JsonRpcClientCalls, ReportsTransportFailures)
{
    {
        SCOPED_TRACE ("nothing listens");
        JsonRpcClient client ("http://127.0.0.1:" + juce::String (freeTcpPort()));
        Reply reply;
        client.call ("genre/list_packs", {}, reply.callback());
        ASSERT_TRUE (testsupport::runUntil ([&] { return reply.calls > 0; }, 10000));
        EXPECT_TRUE (reply.onMessageThread);
        EXPECT_EQ (reply.response->errorCode, -32001);
        EXPECT_EQ (reply.response->errorMessage, "Unable to connect to JSON-RPC endpoint");
        EXPECT_EQ (reply.response->id, "rsi_rpc_1");
    }

    const std::pair<bool, juce::String> disabledCases[] = { { false, "http://127.0.0.1:1" }, { true, "" } };

    for (const auto& [enabled, endpoint] : disabledCases)
    {
        SCOPED_TRACE (endpoint);
        testsupport::FakeJsonRpcServer server;
        // The endpoint text in the table merely selects the case. The disabled client gets the
        // address of a live server, so a request count of zero proves that the switch held the
        // call back. The enabled client has an empty endpoint and is answered in the same way.
        JsonRpcClient client (endpoint.isEmpty() ? endpoint : server.getEndpoint());
        client.networkEnabled = enabled;
        Reply reply;
        client.listGenrePacks (reply.callback());

        // Answered inside the call, before any message runs.
        ASSERT_EQ (reply.calls, 1);
        EXPECT_EQ (reply.response->errorCode, -32000);
        EXPECT_EQ (reply.response->errorMessage, "JSON-RPC network transport disabled");
        // No call of any client is still on its way: what was sent has reached the server.
        ASSERT_TRUE (JsonRpcClient::waitForCallsInFlight (30000));
        EXPECT_EQ (server.getRequestCount(), 0);
    }
}

TEST (JsonRpcClientCalls, AReplyWithoutEndIsCutOffBySizeOrTimeAndSaysWhich)
{
    using Misbehaviour = testsupport::FakeJsonRpcServer::Misbehaviour;

    // Size and time have separate codes, -32002 and -32003, so a caller can tell them apart. The
    // time limit of 2.5 s plus 10 s is 12.5 s, which the message gives as 13.
    struct Case
    {
        const char* name;
        Misbehaviour misbehaviour;
        int code;
        const char* message;
    };

    // The client's calls have 2.5 s to answer and 10 s more for the body.
    const Case cases[] = {
        { "endless", Misbehaviour::endless, -32002, "JSON-RPC reply larger than 8 MiB" },
        { "declared too large", Misbehaviour::declaredHuge, -32002, "JSON-RPC reply larger than 8 MiB" },
        { "slow drip", Misbehaviour::drip, -32003, "JSON-RPC reply did not arrive within 13 seconds" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::FakeJsonRpcServer server;
        server.setMisbehaviour (c.misbehaviour);
        JsonRpcClient client (server.getEndpoint());
        Reply reply;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        client.listGenrePacks (reply.callback());

        // Waits twice as long as the 30 s allowed below, so a late reply fails with its measured
        // time and not as a missing one.
        ASSERT_TRUE (testsupport::runUntil ([&] { return reply.calls > 0; }, 60000));
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        EXPECT_TRUE (reply.onMessageThread);
        EXPECT_FALSE (reply.response->ok);
        EXPECT_EQ (reply.response->errorCode, c.code);
        EXPECT_EQ (reply.response->errorMessage, juce::String (c.message));
        EXPECT_LT (seconds, 30.0) << "the reply is given up at its bound, not when the peer stops";
    }
}

TEST (JsonRpcClientCalls, DropsRepliesOfADestroyedClient)
{
    testsupport::FakeJsonRpcServer server;
    server.setReply (200, R"({"result": 1})");
    // The order matters: the request must have arrived before the client is destroyed, and the
    // reply is held back until afterwards, so that it returns to a client that no longer exists.
    server.holdReplies();

    Reply reply;
    auto client = std::make_unique<JsonRpcClient> (server.getEndpoint());
    client->call ("rsi/model_status", {}, reply.callback());
    ASSERT_TRUE (testsupport::runUntil ([&] { return server.getRequestCount() == 1; }, 10000));

    client.reset();
    server.releaseReplies();
    ASSERT_TRUE (testsupport::runUntil ([&] { return server.getReplyCount() == 1; }, 10000));
    // The call's thread has ended and whatever it posted has been handled.
    ASSERT_TRUE (JsonRpcClient::waitForCallsInFlight (30000));
    // Without emptying the queue, a count of zero might just mean that a posted callback hadn't
    // run yet.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (reply.calls, 0);
}

TEST (JsonRpcParams, RepairHighlightedCleansTheFeedback)
{
    PreferenceFeedback feedback;
    feedback.genreId = {};
    feedback.sessionId = {};
    feedback.signalType = {};
    // A label of 2 is left out of the params, whereas the -1 set further down is written.
    feedback.binaryLabel = 2;
    feedback.providerTag = "tag";
    // Trimming comes before the cut to 2000 characters; the other way round, the leading spaces
    // would use up two places and leave 1998 letters.
    feedback.opinionMarkdown = "  " + juce::String::repeatedString ("a", 2500) + "  ";
    feedback.highlightedSections = { " verse ", "  ", "chorus" };
    // A reversed range is turned round, 7 and 3 to [3, 7], and negative bars are raised to 0.
    feedback.highlightedBarRanges = { { 7, 3 }, { -2, -1 } };
    feedback.highlightedTracks = { "Bass", "" };

    // An empty genre and session become "unknown" and "default", but an empty signal type is left
    // out. The plan is text, so it isn't sent, and without a provider argument the feedback's tag
    // is used.
    const auto params = buildRepairHighlightedParams (feedback, juce::var ("plan as text"), {}, {});
    const auto expected = R"({"schema_version": 1, "genre_id": "unknown", "session_id": "default", "opinion_markdown": ")"
                          + juce::String::repeatedString ("a", 2000)
                          + R"(", "highlighted_sections": ["verse", "chorus"], "highlighted_bar_ranges": [[3, 7], [0, 0]], )"
                            R"("highlighted_tracks": ["Bass"], "provider_id": "tag"})";
    EXPECT_EQ (juce::JSON::toString (params, true), expected);

    feedback.binaryLabel = -1;
    const auto withPlan = buildRepairHighlightedParams (feedback, juce::JSON::parse (R"({"sections": []})"), "/m.mid", "p");
    EXPECT_EQ ((int) withPlan["binary_label"], -1);
    EXPECT_TRUE (withPlan["score_plan"].getDynamicObject() != nullptr);
    EXPECT_EQ (withPlan["midi_path"].toString(), "/m.mid");
    EXPECT_EQ (withPlan["provider_id"].toString(), "p");
}

TEST (JsonRpcParams, ReadsProposalListsInEachForm)
{
    // A bare list, proposals inside result and proposals at the top level are accepted, and result
    // wins when both are there. A lone object with a genre_id counts as one proposal even without
    // a proposal_id, which gives one empty id; {"other": 1} gives none.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { R"([{"proposal_id": "a"}, {"proposal_id": "b"}])", { "a", "b" } },
        { R"({"result": {"proposals": [{"proposal_id": "c"}]}, "proposals": [{"proposal_id": "x"}]})", { "c" } },
        { R"({"proposals": [{"proposal_id": "d"}]})", { "d" } },
        { R"({"genre_id": "jazz"})", { "" } },
        { R"({"other": 1})", {} },
        { R"("text")", {} },
    };

    for (const auto& [json, ids] : cases)
    {
        SCOPED_TRACE (json);
        const auto proposals = readGenrePackProposals (juce::JSON::parse ("[" + juce::String (json) + "]")[0]);
        juce::StringArray found;

        for (auto& p : proposals)
            found.add (p.proposalId);

        EXPECT_EQ (found, ids);
    }
}
