/*
 * Tests the neural stems card from its outgoing JSON-RPC calls to the texts it shows for each
 * reply. Most call tests send real HTTP to a FakeRpcServer, whose thread records the request and
 * answers it, and then wait with runUntil until the reply has reached the card or the host's
 * status text. The status and configuration tests mostly hand parsed JSON straight to the card and
 * check it at once. Waiting for a recorded request proves that a call was sent, not that its reply
 * was applied; for that, the tests wait for a text or a state.
 */
#include "FakeRpcServer.h"
#include "SettingsTestHost.h"
#include "backend/JsonRpcClient.h"
#include "support/TestSupport.h"
#include "ui/agentsettings/AgentSettingsLook.h"
#include "ui/agentsettings/NeuralStemsCard.h"
#include "util/FileManagerLauncher.h"
#include "util/Json.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
using testsupport::FakeRpcServer;

juce::var json (const char* text)
{
    return util::parseJson (text);
}

// A card on a client that points at a fake server answering every call with `result`.
struct CardOnFakeServer
{
    // An empty responder is replaced by one that answers each call with ok. The client needs the
    // server's port, so the server has to be declared, and thereby built, before it. Destruction
    // runs the other way: the card goes first and the server, which joins its thread, goes last.
    explicit CardOnFakeServer (FakeRpcServer::Responder responder = {})
        : server (responder != nullptr ? std::move (responder)
                                       : [] (const juce::var& request)
                                         { return FakeRpcServer::Answer { 200, FakeRpcServer::resultBody (request, "{\"ok\": true}") }; }),
          client (server.getEndpoint())
    {
        host.host->rpcClient = &client;
        card = std::make_unique<NeuralStemsCard> (host.host);
        card->setSize (640, 282);
    }

    // n counts all requests since the server started, not those since the last wait. Gives up
    // after 20 seconds and returns false.
    bool waitForRequests (size_t n) { return testsupport::runUntil ([this, n] { return server.getRequests().size() >= n; }, 20000); }

    FakeRpcServer server;
    JsonRpcClient client;
    testsupport::SettingsTestHost host;
    std::unique_ptr<NeuralStemsCard> card;
};
} // namespace

TEST (NeuralStemsCardCalls, IdsCountPerCardAcrossMethodsAndStartAgainForANewCard)
{
    CardOnFakeServer f;
    // Five calls through five different methods, with no wait in between, so that their ids must
    // come from one counter.
    f.card->probe (true);
    f.card->requestServerStatus();
    f.card->offloadVram();
    f.card->extendWarmth();
    f.card->saveConfig();
    ASSERT_TRUE (f.waitForRequests (5));

    juce::StringArray ids, methods;
    for (const auto& r : f.server.getRequests())
    {
        ids.add (r["id"].toString());
        methods.add (r["method"].toString());
        EXPECT_EQ (r["jsonrpc"].toString(), "2.0");
        // The version has to be the first key of the params, not just present.
        EXPECT_EQ (testsupport::keysOf (r["params"])[0], "schema_version");
        EXPECT_EQ ((int) r["params"]["schema_version"], 1);
    }
    // The ids are sorted before they are compared, so the order in which the calls arrive does not
    // matter.
    ids.sort (true);
    EXPECT_EQ (ids.joinIntoString (","), "stem_rpc_1,stem_rpc_2,stem_rpc_3,stem_rpc_4,stem_rpc_5");
    EXPECT_TRUE (methods.contains ("stems/configure") && methods.contains ("stems/offload_vram"));

    // This card shares the host and the client with the first, yet begins at 1 again: the counter
    // belongs to the card. Two cards can therefore use the same id at the same time.
    NeuralStemsCard second (f.host.host);
    second.probe (false);
    ASSERT_TRUE (f.waitForRequests (6));
    EXPECT_EQ (f.server.getRequests().back()["id"].toString(), "stem_rpc_1");
}

TEST (NeuralStemsCardCalls, WithoutARouteEveryCallEndsAtOnceAsBridgeOffline)
{
    JsonRpcClient switchedOff ("http://127.0.0.1:9/");
    switchedOff.networkEnabled = false;
    JsonRpcClient noEndpoint ("");
    // Three ways to have no route: a client that is switched off, one with an empty address, and
    // no client at all. The card must treat them alike.
    const std::pair<const char*, JsonRpcClient*> routes[] = { { "switched off", &switchedOff },
                                                              { "empty endpoint", &noEndpoint },
                                                              { "no client", nullptr } };
    for (const auto& [name, client] : routes)
    {
        SCOPED_TRACE (name);
        testsupport::SettingsTestHost host;
        host.host->rpcClient = client;
        NeuralStemsCard card (host.host);

        bool answered = false;
        juce::String error;
        // Nothing waits between this call and the checks, so the callback has to run before
        // callStems returns. It also writes to local variables by reference, which relies on the
        // same thing.
        card.callStems ("stems/probe", settingsObject ({ { "schema_version", 1 } }),
                        [&] (bool ok, const juce::var&, const juce::String& e)
                        {
                            // Stays false if the callback reports success, so the check below
                            // covers both that it ran and that it failed.
                            answered = ! ok;
                            error = e;
                        });
        EXPECT_TRUE (answered);
        EXPECT_EQ (error, "JSON-RPC bridge offline");

        card.probe (true);
        EXPECT_EQ (card.statusLabel.getText(), "Unavailable: JSON-RPC bridge offline");
        EXPECT_EQ (host.statusText, "Neural Stems probe error: JSON-RPC bridge offline");
        card.saveConfig();
        EXPECT_EQ (host.statusText, "Neural Stems save error: JSON-RPC bridge offline");
        // A failed enable is told twice, as the reason for the stopped state on the card and as an
        // error in the host's status text. A failed stop below uses the words "Stop error" on the
        // card instead.
        card.enableAndStartLocalGpu();
        EXPECT_EQ (card.serverStateLabel.getText(), "Stopped (JSON-RPC bridge offline)");
        EXPECT_EQ (host.statusText, "Enable Local GPU error: JSON-RPC bridge offline");
        card.startLocalServer();
        EXPECT_EQ (host.statusText, "Start GPU error: JSON-RPC bridge offline");
        card.stopLocalServer();
        EXPECT_EQ (card.serverStateLabel.getText(), "Stop error: JSON-RPC bridge offline");
    }
}

TEST (NeuralStemsCardCalls, TransportFailuresReachTheCardWithTheirTexts)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        const char* expected;
    };
    // The order of precedence shows here. An error object in the body wins over the HTTP status,
    // so 500 gives "GPU missing". A body that is not JSON gives the payload text. A well-formed
    // result under 409 still counts as a failure and names the status. An error whose message is
    // blank leaves the card to use its own "Probe failed".
    const Case cases[] = {
        { "rpc error under 500", 500, "{\"jsonrpc\": \"2.0\", \"id\": \"x\", \"error\": {\"code\": -32010, \"message\": \"GPU missing\"}}",
          "Unavailable: GPU missing" },
        { "html page", 404, "<html>not here</html>", "Unavailable: Invalid JSON-RPC response payload" },
        { "success under 409", 409, "{\"jsonrpc\": \"2.0\", \"id\": \"x\", \"result\": {\"probe\": {}}}",
          "Unavailable: HTTP status 409" },
        { "empty error text", 200, "{\"jsonrpc\": \"2.0\", \"id\": \"x\", \"error\": {\"code\": 1, \"message\": \"  \"}}",
          "Unavailable: Probe failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CardOnFakeServer f ([&c] (const juce::var&) { return FakeRpcServer::Answer { c.status, c.body }; });
        f.card->probe (true);
        // The interim text is set before probe() returns, so the wait below can take any other
        // text as the answer.
        EXPECT_EQ (f.card->statusLabel.getText(), "Probing Neural Stems...");
        ASSERT_TRUE (testsupport::runUntil ([&] { return f.card->statusLabel.getText() != "Probing Neural Stems..."; }, 20000));
        EXPECT_EQ (f.card->statusLabel.getText(), c.expected);
    }

    // Nothing listens on the port.
    int closedPort = 0;
    {
        juce::StreamingSocket s;
        s.createListener (0, "127.0.0.1");
        closedPort = s.getBoundPort();
    }
    JsonRpcClient client ("http://127.0.0.1:" + juce::String (closedPort) + "/");
    testsupport::SettingsTestHost host;
    host.host->rpcClient = &client;
    NeuralStemsCard card (host.host);
    card.saveConfig();
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.isNotEmpty(); }, 20000));
    EXPECT_EQ (host.statusText, "Neural Stems save error: Unable to connect to JSON-RPC bridge");
}

TEST (NeuralStemsCardCalls, TheKeyTravelsOnlyInASaveWithAKeyAndNeverInEnable)
{
    CardOnFakeServer f ([] (const juce::var& request)
                        {
                            return FakeRpcServer::Answer {
                                200, FakeRpcServer::resultBody (request, "{\"probe\": {\"available\": true, \"api_key_set\": true}}") };
                        });
    // The first key is just spaces and must not be sent at all; the second must arrive without the
    // spaces around it.
    const char* keys[] = { "   ", " sk-test-123 " };
    for (const auto* key : keys)
        {
            f.card->apiKeyEditor.setText (key, true);
            // An empty model field is sent as the default, ace-step-v1.
            f.card->modelEditor.setText ("", true);
            f.card->saveConfig();
            ASSERT_TRUE (f.waitForRequests (f.server.getRequests().size() + 1));
        }
    // The card clears the key field once a save that carried a key has been answered.
    ASSERT_TRUE (testsupport::runUntil ([&] { return f.card->apiKeyEditor.isEmpty(); }, 20000));

    // A key is waiting in the field when the local GPU is enabled, so its absence from the third
    // request shows that enabling leaves it out.
    f.card->apiKeyEditor.setText ("sk-other", true);
    f.card->enableAndStartLocalGpu();
    ASSERT_TRUE (f.waitForRequests (3));

    const auto requests = f.server.getRequests();
    // The key is left out as a whole when it is blank, rather than sent as an empty string.
    EXPECT_EQ (testsupport::keysOf (requests[0]["params"]).joinIntoString (","), "schema_version,backend,endpoint_url,model_id");
    EXPECT_EQ (requests[0]["params"]["model_id"].toString(), "ace-step-v1");
    EXPECT_EQ (testsupport::keysOf (requests[1]["params"]).joinIntoString (","),
               "schema_version,backend,endpoint_url,model_id,api_key");
    EXPECT_EQ (requests[1]["params"]["api_key"].toString(), "sk-test-123");
    EXPECT_EQ (requests[2]["method"].toString(), "stems/configure");
    EXPECT_FALSE (requests[2]["params"].hasProperty ("api_key"));
    // Enabling sends the local backend and its loopback address, whatever the fields were set to
    // before.
    EXPECT_EQ (requests[2]["params"]["backend"].toString(), "local_gpu_http");
    EXPECT_EQ (requests[2]["params"]["endpoint_url"].toString(), "http://127.0.0.1:8790/");
}

TEST (NeuralStemsCardCalls, IdleChoicesAndExtendSendTheirSeconds)
{
    CardOnFakeServer f;
    // Pairs of combo item and seconds: 15 minutes is 900, 30 is 1800, never is 0 and 7 is 420.
    // Item 1 comes after another choice because a juce::ComboBox sends no change for the item that
    // is already selected.
    const std::pair<int, int> choices[] = { { 2, 900 }, { 3, 1800 }, { 4, 0 }, { 1, 420 } };
    for (const auto& [item, seconds] : choices)
    {
        f.card->idleCombo.setSelectedId (item, juce::sendNotificationSync);
        ASSERT_TRUE (f.waitForRequests (f.server.getRequests().size() + 1));
        const auto params = f.server.getRequests().back()["params"];
        EXPECT_EQ ((int) params["idle_offload_seconds"], seconds) << "item " << item;
        EXPECT_EQ (f.card->getIdleOffloadSeconds(), seconds);
    }
    // Waits for the reply to the last choice, 420 / 60 = 7 minutes, so that none of these texts
    // can be mistaken for the one from the extend button.
    ASSERT_TRUE (testsupport::runUntil ([&] { return f.host.statusText == "VRAM idle offload set to 7 min."; }, 20000));

    testsupport::clickAndWait (f.card->extendButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return f.host.statusText.startsWith ("Extended"); }, 20000));
    EXPECT_EQ (f.host.statusText, "Extended GPU VRAM warmth by +10 min.");
    // The ten minutes in the text are sent as 600 seconds, by the same method that sets the idle
    // period.
    EXPECT_EQ ((int) f.server.getRequests().back()["params"]["extend_seconds"], 600);
    EXPECT_EQ (f.server.getRequests().back()["method"].toString(), "stems/set_idle_policy");
}

TEST (NeuralStemsCardCalls, AStartReplyAfterStopAndARepliesForADeletedCardChangeNothing)
{
    // Both are used by the server's thread through references, so they are declared before the
    // fixture and outlive the join in its destructor.
    std::atomic<int> answered { 0 };
    juce::WaitableEvent release;
    CardOnFakeServer f ([&] (const juce::var& request)
                        {
                            // Holds the start reply back until the test has asked for the stop.
                            // The limit of 20 seconds lets the thread end, and the server be
                            // joined, even if the test fails before it signals.
                            if (request["method"].toString() == "stems/start_local")
                                release.wait (20000);
                            ++answered;
                            const auto result = request["method"].toString() == "stems/start_local"
                                                    ? "{\"ok\": true, \"state\": \"starting\", \"running\": true}"
                                                    : "{\"ok\": true, \"stopped\": true, \"state\": \"stopped\", \"running\": false}";
                            return FakeRpcServer::Answer { 200, FakeRpcServer::resultBody (request, result) };
                        });
    // The fake server answers one connection at a time, so Stop waits behind Start: let Start go first.
    f.card->startLocalServer();
    // The request is recorded just before the responder runs, so from here on the server is busy
    // with Start and the stop call has to queue behind it.
    ASSERT_TRUE (f.waitForRequests (1));
    f.card->stopLocalServer();
    release.signal();
    ASSERT_TRUE (testsupport::runUntil ([&] { return f.host.statusText == "Local GPU Stem Server stopped."; }, 20000));
    // Both replies must have been made, and the messages posted so far must have run, before the
    // state is checked. Otherwise a late start reply, which says running, could still change the
    // card after the checks had passed.
    testsupport::runUntil ([&] { return answered.load() >= 2; }, 20000);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (f.card->serverStateLabel.getText(), "Stopped");
    EXPECT_FALSE (f.card->isPolling());

    // A card that goes while its call waits is never called back.
    f.card->requestServerStatus();
    // The card goes while its status call is out; the third answer, after start and stop, belongs
    // to that call.
    f.card.reset();
    EXPECT_TRUE (testsupport::runUntil ([&] { return answered.load() >= 3; }, 20000));
    // Its worker has returned and what it posted has run.
    ASSERT_TRUE (JsonRpcClient::waitForCallsInFlight (30000));
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
}

//==============================================================================
TEST (NeuralStemsCardStatus, TheStateLineFollowsEachKindOfStatus)
{
    struct Case
    {
        const char* name;
        const char* reply;
        // 420 is what a new card starts with. Any other value makes the loop send an idle period
        // of 0 first, which is the case for "warm never".
        int idleOffloadSeconds;
        const char* text;
        juce::uint32 colour;
        bool polling;
    };
    // Progress is a fraction shown as a percentage, 0.42 as 42%; 0 and values above 1 are not
    // shown. 365 seconds read as 6m 05s, and 5120.4 MB as 5120. With an idle period of 0 the
    // remaining seconds are ignored and the line says Never. The state may sit at the top, under
    // health, or under result and server_status, and its case does not matter. Polling goes on
    // just for the starting states.
    const Case cases[] = {
        { "loading", "{\"state\": \"loading_weights\", \"progress\": 0.42, \"stage_detail\": \"Loading weights\"}", 420,
          "Starting... (42%) - Loading weights", 0xffffc107, true },
        { "progress above one", "{\"state\": \"starting\", \"progress\": 1.5, \"detail\": \"Launching\"}", 420,
          "Starting... - Launching", 0xffffc107, true },
        { "progress zero", "{\"state\": \"starting\", \"progress\": 0}", 420, "Starting...", 0xffffc107, true },
        { "warm", "{\"state\": \"ready\", \"vram_mb\": 5120.4, \"idle_remaining_seconds\": 365}", 420,
          "Warm | 5120 MB VRAM | offload in 6m 05s", 0xff4caf50, false },
        { "warm never", "{\"state\": \"ready\", \"vram_mb\": 5120.4, \"idle_remaining_seconds\": 365}", 0,
          "Warm | 5120 MB VRAM | offload Never", 0xff4caf50, false },
        { "generating", "{\"state\": \"generating\", \"vram_allocated_mb\": 4000}", 420, "Warm (Generating) | 4000 MB VRAM",
          0xff4caf50, false },
        { "running cold", "{\"running\": true, \"warm\": false}", 420, "Cold (0 MB VRAM)", 0xff2196f3, false },
        { "health only", "{\"health\": {\"state\": \"ready\", \"vram_mb\": 100, \"idle_remaining_seconds\": 45}}", 420,
          "Warm | 100 MB VRAM | offload in 45s", 0xff4caf50, false },
        { "wrapped", "{\"result\": {\"server_status\": {\"state\": \"offloaded\"}}}", 420, "Offloaded (0 MB VRAM)",
          0xff00d4aa, false },
        { "error", "{\"state\": \"error\", \"detail\": \"CUDA out of memory\"}", 420, "Error: CUDA out of memory",
          0xffffc107, false },
        { "bare error", "{\"state\": \"ERROR\"}", 420, "Error", 0xffffc107, false },
        { "stopped with install", "{\"state\": \"stopped\", \"local_install_detected\": true}", 420,
          "Stopped (Local GPU detected)", 0xffa6a6b2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::SettingsTestHost host;
        NeuralStemsCard card (host.host);
        // Hiding a card ends its polling, so the card is made visible before a state that should
        // start it.
        card.setVisible (true);
        if (c.idleOffloadSeconds != 420)
            card.applyServerStatus (json ("{\"idle_offload_seconds\": 0}"));
        // Applied directly, without a client, so text, colour and polling can be checked straight
        // away.
        card.applyServerStatus (json (c.reply));
        EXPECT_EQ (card.serverStateLabel.getText(), c.text);
        EXPECT_EQ (card.serverStateLabel.findColour (juce::Label::textColourId).getARGB(), c.colour);
        EXPECT_EQ (card.isPolling(), c.polling);
    }

    // Nothing in the status that speaks of the server leaves the line alone.
    testsupport::SettingsTestHost host;
    // A new card, so the text checked below is its initial one: neither an object without known
    // keys nor an array may replace it.
    NeuralStemsCard card (host.host);
    card.applyServerStatus (json ("{\"note\": 1}"));
    card.applyServerStatus (json ("[1]"));
    EXPECT_EQ (card.serverStateLabel.getText(), "Stopped");
}

TEST (NeuralStemsCardStatus, IdlePeriodsCountdownsAndStatusPageAddresses)
{
    testsupport::SettingsTestHost host;
    NeuralStemsCard card (host.host);
    // The server may report periods that the list does not have. 600 seconds lies between 7 and 15
    // minutes and shows as 7, 1200 shows as 15, and 3600, beyond the longest choice, as 30. A
    // fraction of a second, 0.4, counts as Never.
    const std::pair<const char*, const char*> idle[] = {
        { "600", "7 min (Default)" }, { "1200", "15 min" }, { "3600", "30 min" }, { "0", "Never" }, { "0.4", "Never" }
    };
    for (const auto& [seconds, shown] : idle)
    {
        card.applyServerStatus (json ((juce::String ("{\"idle_offload_seconds\": ") + seconds + "}").toRawUTF8()));
        EXPECT_EQ (card.idleCombo.getText(), shown) << seconds;
    }
    EXPECT_EQ (host.updates.size(), 0); // showing the server's choice sends nothing back

    // Seconds are rounded before they are split into minutes: 59.6 becomes 60 and so 1m 00s, not
    // 60s. 425 is 7 * 60 + 5, with the seconds padded to two digits, and a negative rest is shown
    // as 0s.
    const std::pair<double, const char*> countdowns[] = { { 45, "45s" }, { 425, "7m 05s" }, { -3, "0s" }, { 59.6, "1m 00s" } };
    for (const auto& [seconds, text] : countdowns)
        EXPECT_EQ (NeuralStemsCard::formatCountdown (seconds), text) << seconds;

    // An address is used, trimmed, when it begins with a lower-case scheme and has no characters
    // such as spaces, quotes or $. An empty one, one without a scheme, one with the scheme in
    // capitals, and those with such characters all give the local default.
    const std::pair<const char*, const char*> urls[] = {
        { "", "http://127.0.0.1:8790" },
        { "127.0.0.1:9000", "http://127.0.0.1:8790" },
        { "HTTP://host/", "http://127.0.0.1:8790" },
        { "  https://tunnel.example.org/status  ", "https://tunnel.example.org/status" },
        { "http://127.0.0.1:8790/\"$(touch /tmp/x)\"", "http://127.0.0.1:8790" },
        { "http://host/a b", "http://127.0.0.1:8790" },
    };
    for (const auto& [endpoint, url] : urls)
        EXPECT_EQ (NeuralStemsCard::statusPageUrl (endpoint), url) << endpoint;

    // Limits in milliseconds: starting the server gets the longest, offloading half of that, and a
    // probe 3.5 seconds.
    EXPECT_EQ (NeuralStemsCard::timeoutForMethod ("stems/start_local"), 20000);
    EXPECT_EQ (NeuralStemsCard::timeoutForMethod ("stems/offload_vram"), 10000);
    EXPECT_EQ (NeuralStemsCard::timeoutForMethod ("stems/probe"), 3500);
}

TEST (NeuralStemsCardConfig, ProbeRepliesFillFieldsOnlyWhenQuietAndUntouched)
{
    testsupport::SettingsTestHost host;
    NeuralStemsCard card (host.host);
    // The backend name comes padded and in capitals, and the probe and the config sit under an
    // extra result object, so the reply also tests trimming, case and unwrapping. The status line
    // joins the model from the config with the licence from the probe.
    const auto reply = json ("{\"result\": {\"probe\": {\"available\": true, \"backend\": \" LOCAL_GPU_HTTP \", "
                             "\"license_id\": \"Apache-2.0\"}, \"config\": {\"endpoint_url\": \"http://127.0.0.1:8790/\", "
                             "\"model_id\": \"ace-step-v2\", \"api_key_set\": true}}}");

    card.applyProbeResult (reply, false); // the user's test never fills fields
    EXPECT_EQ (card.backendMode(), "disabled");
    EXPECT_EQ (card.statusLabel.getText(), "Connected: ace-step-v2 (Apache-2.0)");

    // The second argument marks a quiet probe, one the user did not ask for. The same reply that
    // left the fields alone above now fills them.
    card.applyProbeResult (reply, true);
    EXPECT_EQ (card.backendMode(), "local_gpu_http");
    EXPECT_EQ (card.endpointEditor.getText(), "http://127.0.0.1:8790/");
    EXPECT_EQ (card.modelEditor.getText(), "ace-step-v2");
    // The reply tells that a key is stored but not the key itself, so it shows as the hint of the
    // key field.
    EXPECT_EQ (card.apiKeyEditor.getTextToShowWhenEmpty(), "API key saved (enter new to replace)");

    // The user's edit wins over a later quiet probe.
    card.endpointEditor.setText ("https://my.tunnel/", true);
    EXPECT_TRUE (testsupport::runUntil ([&] { return card.isConfigDirty(); }, 20000)); // the editor posts its change
    // On an untouched card this reply would empty the address, as the next card shows; here the
    // edit keeps it. The status line is still updated.
    card.applyProbeResult (json ("{\"probe\": {\"available\": false, \"backend\": \"disabled\"}}"), true);
    EXPECT_EQ (card.endpointEditor.getText(), "https://my.tunnel/");
    EXPECT_EQ (card.statusLabel.getText(), "Unavailable: Neural Stems disabled");

    NeuralStemsCard fresh (host.host);
    // Set without a notification, the text does not count as an edit, so the quiet probe may clear
    // it.
    fresh.endpointEditor.setText ("http://old/", juce::dontSendNotification);
    fresh.applyProbeResult (json ("{\"probe\": {\"available\": false, \"backend\": \"disabled\"}}"), true);
    EXPECT_EQ (fresh.endpointEditor.getText(), "");
    // An unknown backend leaves the mode at disabled. With no reason in the reply, the line falls
    // back to a general text, while a reason, as in the next reply, is shown as it came.
    fresh.applyProbeResult (json ("{\"probe\": {\"available\": false, \"backend\": \"quantum\"}}"), true);
    EXPECT_EQ (fresh.backendMode(), "disabled");
    EXPECT_EQ (fresh.statusLabel.getText(), "Unavailable: Backend unreachable");
    fresh.applyProbeResult (json ("{\"probe\": {\"available\": false, \"backend\": \"colab_tunnel\", \"reason\": \"No tunnel\"}}"), true);
    EXPECT_EQ (fresh.statusLabel.getText(), "Unavailable: No tunnel");
}

TEST (NeuralStemsCardConfig, TheEnableButtonShowsForALocalInstallWhileDisabled)
{
    testsupport::SettingsTestHost host;
    NeuralStemsCard card (host.host);
    int layouts = 0;
    card.onLayoutChanged = [&layouts] { ++layouts; };
    EXPECT_EQ (card.getPageHeight(), 282);

    // The button needs both parts of this reply: a backend that is disabled and a local install
    // that was detected. Its row takes the page from 282 to 314, which is reported as one layout
    // change.
    card.applyProbeResult (json ("{\"probe\": {\"backend\": \"disabled\"}, \"server_status\": {\"state\": \"stopped\", "
                                 "\"local_install_detected\": true}}"),
                           true);
    EXPECT_TRUE (card.enableLocalButton.isVisible());
    EXPECT_EQ (card.getPageHeight(), 314);
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (card.serverStateLabel.getText(), "Stopped (Local GPU detected)");

    card.backendCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FALSE (card.enableLocalButton.isVisible());
    EXPECT_EQ (card.getPageHeight(), 282);
    // Going back to the disabled item brings the button back without a new status, so the card has
    // to remember that an install was detected.
    card.backendCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (card.enableLocalButton.isVisible());
}

TEST (NeuralStemsCardConfig, OpenStatusPageHandsOnlyAPlainAddressToTheBrowser)
{
    std::mutex lock;
    std::vector<juce::StringArray> started;
    // Stands in for the launch of the browser for as long as it is in scope, and records the
    // arguments. The list and its lock are declared first because the runner refers to them. The
    // lock lets the runner be called on another thread than the test's.
    util::ScopedFileManagerRunner runner ([&] (const juce::StringArray& args)
                                          {
                                              std::lock_guard<std::mutex> sl (lock);
                                              started.push_back (args);
                                              return true;
                                          });
    testsupport::SettingsTestHost host;
    NeuralStemsCard card (host.host);
    card.setSize (640, 282);
    // The last address has backticks, which a shell would run as a command, and must be replaced
    // by the default.
    const std::pair<const char*, const char*> cases[] = { { "", "http://127.0.0.1:8790" },
                                                          { "https://tunnel.example.org/", "https://tunnel.example.org/" },
                                                          { "http://x/`reboot`", "http://127.0.0.1:8790" } };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        card.endpointEditor.setText (cases[i].first, juce::dontSendNotification);
        testsupport::clickAndWait (card.statusPageButton);
        // The lock is taken anew for each look, so the runner can add its entry between two of
        // them.
        ASSERT_TRUE (testsupport::runUntil ([&] { std::lock_guard<std::mutex> sl (lock); return started.size() > i; }, 20000));
        std::lock_guard<std::mutex> sl (lock);
        // The address has to be an argument of its own, next to the program name, not part of one
        // command line.
        EXPECT_EQ (started[i], juce::StringArray ({ "xdg-open", cases[i].second })) << cases[i].first;
    }
}

TEST (NeuralStemsCardCalls, OffloadAndStopRepliesGiveTheirWarnings)
{
    struct Case
    {
        const char* method;
        const char* result;
        // The text that the host's status line must show for the result.
        const char* tabLine;
    };
    // An ok of true is not enough: a busy flag, at the top or under health, an offloaded or
    // stopped of false, and a state of error each turn the reply into a warning or an error. A
    // text from the server is used where there is one; otherwise the card supplies its own.
    const Case cases[] = {
        { "stems/offload_vram", R"({"ok": true, "busy": true})",
          "Free VRAM warning: GPU server is currently busy (loading weights or generating); wait or click Stop." },
        { "stems/offload_vram", R"({"health": {"busy": true, "error": "Busy loading"}})",
          "Free VRAM warning: GPU server is currently busy (Busy loading)." },
        { "stems/offload_vram", R"({"busy": true, "detail": "server busy now"})", "Free VRAM warning: server busy now" },
        { "stems/offload_vram", R"({"ok": true, "offloaded": false})", "Free VRAM warning: GPU VRAM was not offloaded." },
        { "stems/offload_vram", R"({"ok": true, "state": "offloaded"})", "GPU VRAM offloaded (0 MB VRAM)." },
        { "stems/stop_local", R"({"ok": false})", "Stop GPU warning: Local GPU Stem Server did not stop cleanly." },
        { "stems/stop_local", R"({"ok": true, "stopped": false, "error": "pid 42 still alive"})",
          "Stop GPU warning: pid 42 still alive" },
        { "stems/start_local", R"({"ok": true, "state": "error", "error": "CUDA missing"})", "Start GPU error: CUDA missing" },
        { "stems/start_local", R"({"ok": false})", "Start GPU error: Unable to start local GPU server" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        CardOnFakeServer f ([&c] (const juce::var& request)
                            { return FakeRpcServer::Answer { 200, FakeRpcServer::resultBody (request, c.result) }; });
        const juce::String method (c.method);
        if (method == "stems/offload_vram")
            f.card->offloadVram();
        else if (method == "stems/stop_local")
            f.card->stopLocalServer();
        else
            f.card->startLocalServer();
        // The host's text is empty until the reply has been applied, so the first text to appear
        // is the one to check.
        ASSERT_TRUE (testsupport::runUntil ([&] { return f.host.statusText.isNotEmpty(); }, 20000));
        EXPECT_EQ (f.host.statusText, c.tabLine);
        // The server records a request before it answers, so the entry is there by the time the
        // reply shows.
        EXPECT_EQ (f.server.getRequests()[0]["method"].toString(), method);
    }
}
