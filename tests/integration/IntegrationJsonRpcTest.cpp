/*
 * Sends a table of JSON-RPC calls through JsonRpcClient to a backend process started for the test,
 * once per endpoint path, and compares each answer with what its row expects. The loop passes a
 * row's call to waitForRpc, whose outcome holds the request that went out, the response if one
 * came, and whether the callback ran on the message thread. The backend has to stay up until the
 * loop is done, because the last part kills it and expects a connection error in place of an
 * answer.
 */
#include "StandInRig.h"

#include "support/FakeOscPeer.h"

#include <gtest/gtest.h>

namespace
{
struct RpcCase
{
    const char* name;
    // Takes the client as an argument so that one row serves both paths. The returned value is the
    // request as sent, from which the loop reads the method and id that the response must carry.
    std::function<juce::var (JsonRpcClient&, JsonRpcCallback)> call;
    bool ok;
    int errorCode;
    // Null leaves the message unchecked, as for the unknown method. An empty string is still
    // compared, so a successful call must come back with no message at all.
    const char* errorMessage;
    std::function<void (const juce::var& result)> checkResult;
};
} // namespace

TEST (IntegrationJsonRpc, StandInAnswersTheClientsCallsOnTheMessageThread)
{
    testsupport::HarmobackProcess backend (testsupport::freeUdpPort());
    ASSERT_TRUE (backend.start()) << backend.getLog();

    const RpcCase cases[] = {
        { "model status",
          [] (JsonRpcClient& c, JsonRpcCallback cb) { return c.getModelStatus ({}, std::move (cb)); },
          true, 0, "",
          [] (const juce::var& r) { EXPECT_EQ (r["active_version"].toString(), "standin-e4b-1"); } },
        { "genre packs",
          [] (JsonRpcClient& c, JsonRpcCallback cb) { return c.listGenrePacks (std::move (cb)); },
          true, 0, "",
          [] (const juce::var& r)
          {
              // A failed ASSERT_TRUE leaves only this lambda: the size check is skipped and the
              // loop goes on with the next row.
              ASSERT_TRUE (r["genres"].isArray());
              EXPECT_GT (r["genres"].size(), 0);
          } },
        { "feedback", [] (JsonRpcClient& c, JsonRpcCallback cb)
          { return c.recordFeedback (PreferenceFeedback {}, std::move (cb)); },
          true, 0, "",
          [&backend] (const juce::var& r)
          {
              EXPECT_TRUE (r["feedback_id"].toString().isNotEmpty());
              EXPECT_TRUE (backend.getHome().getChildFile (".orvane/standin_feedback.jsonl").existsAsFile());
          } },
        { "rollback without a checkpoint", [] (JsonRpcClient& c, JsonRpcCallback cb)
          { return c.rollbackCheckpoint ("manual", {}, std::move (cb)); },
          false, -32010, "No previous stable checkpoint", nullptr },
        { "unknown method", [] (JsonRpcClient& c, JsonRpcCallback cb)
          { return c.call ("orvane/no_such_method", juce::var(), std::move (cb)); },
          false, -32601, nullptr, nullptr },
    };

    // Both paths the application posts to.
    for (const auto* path : { "/", "/jsonrpc" })
    {
        JsonRpcClient client (backend.getEndpoint (path));

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (path) + " " + c.name);
            const auto outcome =
                testsupport::waitForRpc ([&] (JsonRpcCallback cb) { return c.call (client, std::move (cb)); });
            // Must hold before the optional is dereferenced below; a call that got no response
            // ends the whole test here.
            ASSERT_TRUE (outcome.response.has_value()) << backend.getLog();
            const auto& response = *outcome.response;

            EXPECT_TRUE (outcome.onMessageThread);
            EXPECT_EQ (response.method, outcome.request["method"].toString());
            EXPECT_EQ (response.id, outcome.request["id"].toString());
            EXPECT_EQ (response.ok, c.ok) << response.getErrorText();
            EXPECT_EQ (response.errorCode, c.errorCode);

            if (c.errorMessage != nullptr)
            {
                EXPECT_EQ (response.errorMessage, c.errorMessage);
            }

            // Skipped for a failed call, so that an unexpected error is reported by the checks
            // above and not a second time through a missing result.
            if (c.checkResult != nullptr && response.ok)
                c.checkResult (response.result);
        }
    }

    // Once the service is gone, the client reports the missing server, still on the message thread.
    backend.kill();
    JsonRpcClient client (backend.getEndpoint());
    const auto outcome = testsupport::callAndWait (client, "rsi/model_status", juce::var());
    ASSERT_TRUE (outcome.response.has_value());
    EXPECT_TRUE (outcome.onMessageThread);
    EXPECT_FALSE (outcome.response->ok);
    EXPECT_EQ (outcome.response->errorCode, -32001);
    EXPECT_EQ (outcome.response->errorMessage, "Unable to connect to JSON-RPC endpoint");
}
