/*
 * Drives an OSCBridge against a test peer and checks both directions: which incoming OSC messages
 * reach the listener, and what text the request methods put on the wire. BridgeRig holds the
 * bridge, the peer and a listener that records callbacks as short texts such as "progress 1
 * mastering m". prepare() brings a rig into a starting state; a test then delivers messages or
 * calls the bridge and compares events, connection state and pending ids. Request ids tie the
 * directions together, so a test that expects an agent reply or an analysis result has to send the
 * request first. Requests reach the peer asynchronously, hence the runUntil waits before its
 * record is read.
 */
#include "OSCBridgeTestSupport.h"

#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::BridgeRig;
using testsupport::runUntil;

namespace
{
// The situation the bridge is in before a case delivers its message. The same message can be
// accepted in one and dropped in another: an acknowledgement without an id is reported while idle
// but ignored while "g1" is pending.
enum class Start
{
    idle,          // Connected, nothing pending
    generating,    // a generation "g1" is pending
    connecting     // the peer never answered a ping
};

// Returns void because the ASSERT_ macros need that in a helper function.
void prepare (BridgeRig& rig, Start setup)
{
    // Watchdogs far longer than their real lengths, so that none fires while a case runs, even
    // on a machine so loaded that the first pong comes seconds late.
    OSCBridge::Timings patient;
    patient.connectTimeoutMs = 60000;
    patient.pongTimeoutMs = 60000;
    patient.ackTimeoutMs = 60000;
    patient.silenceTimeoutMs = 120000;
    // Set before connecting, so the connection attempt already runs under the long limits.
    rig.bridge->setTimings (patient);

    if (setup == Start::connecting)
    {
        // Must be switched off before connect(), or a pong could finish the connection and the
        // Connecting state would be lost.
        rig.peer.answerPings = false;
        ASSERT_TRUE (rig.bridge->connect());
        return;
    }

    ASSERT_TRUE (rig.connectAndWait (60000));

    if (setup == Start::generating)
    {
        GenerationRequest request;
        request.requestId = "g1";
        ASSERT_TRUE (rig.bridge->sendGenerate (request));
    }

    // Connecting and sending leave state events of their own. Dropping them here lets a test
    // compare the list with just what its own message caused.
    rig.listener.events.clear();
}

juce::OSCMessage textMessage (const juce::String& address, const juce::String& text)
{
    return juce::OSCMessage (juce::OSCAddressPattern (address), text);
}

// Carries an int32 where the handlers look for text, to show what a wrong argument type does. The
// cast picks the 32-bit OSC integer argument.
juce::OSCMessage numberMessage (const juce::String& address)
{
    return juce::OSCMessage (juce::OSCAddressPattern (address), (juce::int32) 5);
}
} // namespace

TEST (OSCBridgeCatalogue, DecodesIncomingMessagesAndMatchesThemToThePendingRequest)
{
    struct Case
    {
        const char* name;
        Start setup;
        juce::OSCMessage message;
        // The exact events in their exact order. An empty list means the message must be dropped
        // without a callback.
        juce::StringArray expected;
        OSCBridge::ConnectionState stateAfter;
        // Empty when no generation may be pending any more, "g1" when the message must not have
        // ended it.
        const char* pendingAfter;
    };

    // percent is a fraction, so 1 is the upper end and passes, while 42 and -0.5 drop the whole
    // message, text included. While "g1" is pending, progress and errors without an id are still
    // reported, but a completion or acknowledgement without one is ignored, and such an error
    // leaves "g1" pending. When a message does end the generation, "state 2" comes before
    // "complete g1" or "error 7 bad": listeners are told after the state has already changed.
    // Schema versions fall back to 0 when missing or out of range, so 1e30 gives 0, while the text
    // "2" is read as 2.
    const Case cases[] = {
        { "progress of another request", Start::generating,
          textMessage ("/progress", R"({"request_id": "other", "percent": 0.5})"), {}, OSCBridge::Generating, "g1" },
        { "progress past 100 %", Start::generating,
          textMessage ("/progress", R"({"request_id": "g1", "percent": 42, "message": "evil"})"), {},
          OSCBridge::Generating, "g1" },
        { "progress below 0 %", Start::generating,
          textMessage ("/progress", R"({"request_id": "g1", "percent": -0.5, "message": "evil"})"), {},
          OSCBridge::Generating, "g1" },
        { "progress at 100 %", Start::generating,
          textMessage ("/progress", R"({"request_id": "g1", "step": "mastering", "percent": 1, "message": "m"})"),
          { "progress 1 mastering m" }, OSCBridge::Generating, "g1" },
        { "progress without an id", Start::generating,
          textMessage ("/progress", R"({"step": "planning", "percent": 0.5, "message": "m"})"),
          { "progress 0.5 planning m" }, OSCBridge::Generating, "g1" },
        { "completion of another request", Start::generating,
          textMessage ("/complete", R"({"request_id": "other"})"), {}, OSCBridge::Generating, "g1" },
        { "completion of the pending request", Start::generating,
          textMessage ("/regenerate_complete", R"({"request_id": "g1"})"), { "state 2", "complete g1" },
          OSCBridge::Connected, "" },
        { "completion without an id during a generation", Start::generating,
          textMessage ("/complete", R"({"success": true})"), {}, OSCBridge::Generating, "g1" },
        { "completion while nothing is pending", Start::idle, textMessage ("/complete", "not json"), {},
          OSCBridge::Connected, "" },
        { "completion of some request while nothing is pending", Start::idle,
          textMessage ("/regenerate_complete", R"({"request_id": "g1"})"), {}, OSCBridge::Connected, "" },
        { "completion while still connecting", Start::connecting,
          textMessage ("/complete", R"({"request_id": "late"})"), {}, OSCBridge::Connecting, "" },
        { "error without an id during a generation", Start::generating,
          textMessage ("/error", R"({"code": 500, "message": "boom"})"), { "error 500 boom" },
          OSCBridge::Generating, "g1" },
        { "error of the pending generation", Start::generating,
          textMessage ("/error", R"({"request_id": "g1", "code": 7, "message": "bad"})"), { "state 2", "error 7 bad" },
          OSCBridge::Connected, "" },
        { "acknowledgement", Start::generating,
          textMessage ("/status", R"({"status": "generation_started", "request_id": "g1", "task_id": "t9"})"),
          { "ack g1 t9" }, OSCBridge::Generating, "g1" },
        { "acknowledgement without an id while pending", Start::generating,
          textMessage ("/status", R"({"status": "regeneration_started"})"), {}, OSCBridge::Generating, "g1" },
        { "acknowledgement without an id while idle", Start::idle,
          textMessage ("/status", R"({"status": "generation_started", "task_id": "t"})"), { "ack  t" },
          OSCBridge::Connected, "" },
        { "cancelled", Start::generating, textMessage ("/status", R"({"status": "cancelled", "request_id": "g1"})"),
          { "state 2" }, OSCBridge::Connected, "" },
        { "cancelled for another request", Start::generating,
          textMessage ("/status", R"({"status": "cancelled", "request_id": "x"})"), {}, OSCBridge::Generating, "g1" },
        { "schema warning without versions", Start::idle,
          textMessage ("/status", R"({"status": "schema_version_warning", "message": "hi"})"), { "schema 0 0 hi" },
          OSCBridge::Connected, "" },
        { "schema warning with versions out of range and as text", Start::idle,
          textMessage ("/status", R"({"status": "schema_version_warning", "client_version": 1e30, )"
                                  R"("server_version": "2", "message": "m"})"),
          { "schema 0 2 m" }, OSCBridge::Connected, "" },
        { "status that is not JSON", Start::idle, textMessage ("/status", "[1]"), {}, OSCBridge::Connected, "" },
        { "genres with a number", Start::idle, numberMessage ("/genres"), {}, OSCBridge::Connected, "" },
        { "genres response", Start::idle, textMessage ("/genres_response", "{}"), { "genres {}" },
          OSCBridge::Connected, "" },
        { "instruments with a number", Start::idle, numberMessage ("/instruments_loaded"), { "instruments " },
          OSCBridge::Connected, "" },
        { "analysis result nobody asked for", Start::idle,
          textMessage ("/analyze_result", R"({"request_id": "a9", "success": false})"), {}, OSCBridge::Connected, "" },
        { "take selected", Start::idle, textMessage ("/take/selected", R"({"track": "Bass", "take_id": "t2"})"),
          { "take selected Bass t2" }, OSCBridge::Connected, "" },
        { "take rendered that is not JSON", Start::idle, textMessage ("/take/rendered", "oops"), {},
          OSCBridge::Connected, "" },
        { "expansion list", Start::idle, textMessage ("/expansion/list_response", "[]"), { "expansion list []" },
          OSCBridge::Connected, "" },
        { "agent stream of a chat never sent", Start::idle,
          textMessage ("/agent/stream", R"({"request_id": "r1", "delta": "hi"})"), {}, OSCBridge::Connected, "" },
        { "agent reply of a chat never sent", Start::idle,
          textMessage ("/agent/reply", R"({"request_id": "r1", "daw_actions": [{"tool_name": "set_bpm"}]})"), {},
          OSCBridge::Connected, "" },
        { "agent reply with a number", Start::idle, numberMessage ("/agent/reply"), {}, OSCBridge::Connected, "" },
        { "provider login", Start::idle, textMessage ("/agent/provider/login_response", R"({"provider_id": "p"})"),
          { R"(login {"provider_id": "p"})" }, OSCBridge::Connected, "" },
        { "browser info", Start::idle, textMessage ("/agent/browser/info_response", "{}"), { "browser {}" },
          OSCBridge::Connected, "" },
        { "unknown address", Start::generating, textMessage ("/agent/unknown", "{}"), {}, OSCBridge::Generating,
          "g1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case, so that no pending id or state carries over from the one
        // before.
        BridgeRig rig;
        prepare (rig, c.setup);
        // Needed for Start::connecting, where prepare() returns before its own clear.
        rig.listener.events.clear();

        rig.deliver (c.message);
        EXPECT_EQ (rig.listener.events, c.expected);
        EXPECT_EQ (rig.bridge->getConnectionState(), c.stateAfter);
        EXPECT_EQ (rig.bridge->getPendingRequestId(), juce::String (c.pendingAfter));
    }
}

// Elements of a bundle are handled in the order they were added, and a nested bundle is finished
// before its next sibling. With a, then a bundle holding b, then c, the result is a, b, c; putting
// off nested bundles would give a, c, b.
TEST (OSCBridgeCatalogue, WalksBundlesDepthFirst)
{
    BridgeRig rig;
    prepare (rig, Start::idle);

    juce::OSCBundle inner;
    inner.addElement (textMessage ("/genres_loaded", "b"));
    juce::OSCBundle outer;
    outer.addElement (textMessage ("/genres_loaded", "a"));
    outer.addElement (inner);
    outer.addElement (textMessage ("/genres_loaded", "c"));

    rig.peer.send (outer);
    // The bundle goes out through the peer directly, so the rig is flushed before the events are
    // read.
    rig.flush();
    EXPECT_EQ (rig.listener.events, juce::StringArray ({ "genres a", "genres b", "genres c" }));
}

// Uses one id for an analysis and a generation at once, which is the only way to see which of them
// claims an error that fits both.
TEST (OSCBridgeCatalogue, AnAnalysisErrorGoesOnlyToAnalysisFailed)
{
    testsupport::TempFolder temp;
    const auto reference = temp.getChildFile ("reference.wav");
    // The file has to exist for analyzeReference to accept it, but these four bytes are enough:
    // the content is not checked before sending.
    ASSERT_TRUE (reference.replaceWithText ("RIFF"));

    BridgeRig rig;
    prepare (rig, Start::idle);
    // A folder and an empty path are both refused, so neither may send a message; the wait below
    // relies on exactly one /analyze.
    EXPECT_FALSE (rig.bridge->analyzeReference (temp.getFolder().getFullPathName()));
    EXPECT_FALSE (rig.bridge->analyzeReference ({}));
    ASSERT_TRUE (rig.bridge->analyzeReference (reference.getFullPathName()));

    // The bridge makes up this id itself, so it is read back here and then compared with the one
    // the peer received.
    const auto analysisId = rig.bridge->getPendingAnalysisId();
    ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/analyze") == 1; }));
    const auto sent = util::parseJson (rig.peer.lastTextOf ("/analyze"));
    EXPECT_EQ (sent["request_id"].toString(), analysisId);
    EXPECT_EQ (sent["path"].toString(), reference.getFullPathName());

    // The same id as a pending generation: the analysis wins, and the generation ends too.
    GenerationRequest request;
    request.requestId = analysisId;
    ASSERT_TRUE (rig.bridge->sendGenerate (request));
    // Starting the generation changes the state, and that event does not belong to the error under
    // test.
    rig.listener.events.clear();

    // The id is known only at run time, so the JSON is joined from two raw strings around it.
    rig.deliver ("/error", R"({"request_id": ")" + analysisId + R"(", "code": 415, "message": "no"})");
    // "state 2" comes from the generation ending, and the failure goes to the analysis callback
    // alone: there is no "error 415 no" in the list.
    EXPECT_EQ (rig.listener.events, juce::StringArray ({ "state 2", "analysis failed 415 no" }));
    EXPECT_EQ (rig.bridge->getPendingAnalysisId(), "");
    EXPECT_EQ (rig.bridge->getPendingRequestId(), "");
}

// Large replies arrive as numbered parts that share a message id. The joined text must then be
// treated as if it had come whole to the inner address, including the check that its request id
// was really sent.
TEST (OSCBridgeCatalogue, ReassemblesChunkedRepliesFromThePeer)
{
    BridgeRig rig;
    prepare (rig, Start::idle);
    AgentChatRequest chat;
    chat.requestId = "r7";
    // Without this chat the rebuilt reply would be dropped, since replies are taken only for a
    // request id that is waiting for one.
    ASSERT_TRUE (rig.bridge->sendAgentChat (chat));
    rig.listener.events.clear();

    const juce::String reply = R"({"request_id": "r7", "reply_text": "hello", "status": "ok"})";
    // substring excludes its end index, so the parts cover characters 0 to 9, 10 to 29 and 30
    // onwards, and join without gap or overlap.
    const juce::String parts[] = { reply.substring (0, 10), reply.substring (10, 30), reply.substring (30) };

    // Argument order on the wire: inner address, message id, index from 0, number of parts, text.
    auto chunk = [] (const juce::String& inner, const juce::String& id, int index, int count, const juce::String& text)
    {
        juce::OSCMessage m ("/agent/chunk");
        m.addString (inner);
        m.addString (id);
        m.addInt32 (index);
        m.addInt32 (count);
        m.addString (text);
        return m;
    };

    // Sent in the order 2, 0, 1. Nothing may be reported while part 1 is missing, and the text
    // must be joined by index, not by arrival.
    rig.deliver (chunk ("/agent/reply", "m1", 2, 3, parts[2]));
    rig.deliver (chunk ("/agent/reply", "m1", 0, 3, parts[0]));
    EXPECT_TRUE (rig.listener.events.isEmpty());
    rig.deliver (chunk ("/agent/reply", "m1", 1, 3, parts[1]));
    ASSERT_EQ (rig.listener.events, juce::StringArray ({ "reply r7" }));
    EXPECT_EQ (rig.listener.replies.front().replyText, "hello");

    // Parts that break the rules never complete anything.
    juce::OSCMessage wrongTypes ("/agent/chunk");
    wrongTypes.addString ("/agent/reply");
    wrongTypes.addString ("m2");
    // The index is a float here, while the chunk format uses int32 for index and count.
    wrongTypes.addFloat32 (0.0f);
    wrongTypes.addInt32 (1);
    wrongTypes.addString (reply);
    rig.deliver (wrongTypes);
    // These three break one field each: an inner address the bridge does not know, an empty
    // message id, and a count of 513 parts.
    rig.deliver (chunk ("/agent/unknown", "m3", 0, 1, reply));
    rig.deliver (chunk ("/agent/reply", "", 0, 1, reply));
    rig.deliver (chunk ("/agent/reply", "m4", 0, 513, reply));
    // Still just the reply rebuilt from "m1".
    EXPECT_EQ (rig.listener.events.size(), 1);

    // A single part with count 1 completes at once. Unlike an agent reply, a usage response needs
    // no request sent before it.
    rig.deliver (chunk ("/agent/usage_response", "u1", 0, 1, "{}"));
    EXPECT_EQ (rig.listener.events.size(), 2);
    EXPECT_EQ (rig.listener.events[1], "usage {}");

    // Expansion instruments come in their own form: id, index, count, text.
    auto expansion = [] (const juce::String& id, int index, int count, const juce::String& text)
    {
        juce::OSCMessage m ("/expansion/instruments_chunk");
        m.addString (id);
        m.addInt32 (index);
        m.addInt32 (count);
        m.addString (text);
        return m;
    };

    rig.deliver (expansion ("x1", 1, 2, "2]"));
    // Shares the id "x1" with a part already held. Dropping it must leave that part alone, because
    // the next message has to complete the pair: "[1, " and "2]" give "[1, 2]".
    rig.deliver (expansion ("x1", 0, 2147483647, "[")); // would allocate 2^31 parts; dropped
    rig.deliver (expansion ("x1", 0, 2, "[1, "));
    // StringArray returns an empty string for an index past its end, so a missing event fails the
    // comparison instead of reading out of bounds.
    EXPECT_EQ (rig.listener.events[2], "expansion instruments [1, 2]");
}

// Pins the wire format of the requests: address, key order, spacing and which optional fields are
// left out. The payloads are compared as text, so even a reordered key fails.
TEST (OSCBridgeCatalogue, SendsEachRequestWithItsPayload)
{
    BridgeRig rig;
    prepare (rig, Start::idle);
    // The lambdas in the table capture this reference, so the rig has to outlive the table.
    auto& b = *rig.bridge;

    struct Case
    {
        std::function<bool()> send;
        const char* address;
        const char* payload;   // "<id>" stands for a new 32-digit request id
        // True where the payload goes out as indented JSON. The test then checks for a line break
        // and rewrites the text on one line, so that the expected payloads can stay short.
        bool multiLine;
    };

    // Empty arguments are not handled alike: an empty host id or key list leaves the field out, an
    // empty cache folder is left out too, but an empty list of instrument paths is still sent as
    // []. requestExpansionList sends an empty text, not {}. The cases share one bridge, and the
    // shutdown request comes last.
    const Case cases[] = {
        { [&] { return b.requestGenres(); }, "/genres", "{}", false },
        { [&] { return b.requestExpansionList(); }, "/expansion/list", "", false },
        { [&] { return b.cancelAgentChat ("r1"); }, "/agent/cancel", R"({"schema_version": 1, "request_id": "r1"})", false },
        { [&] { return b.resetAgentUsage ({}); }, "/agent/usage/reset", "{}", false },
        { [&] { return b.resetAgentUsage ("h"); }, "/agent/usage/reset", R"({"host_id": "h"})", false },
        { [&] { return b.requestAgentMemory ("p9"); }, "/agent/memory/get", R"({"project_id": "p9"})", false },
        { [&] { return b.updateAgentSettings ({}); }, "/agent/settings/update", "{}", false },
        { [&] { return b.sendMemoryFeedback (R"({"a":1})"); }, "/agent/memory/feedback", R"({"a":1})", false },
        { [&] { return b.probeProvider ("p"); }, "/agent/provider/probe", R"({"provider_id": "p"})", false },
        { [&] { return b.loginProvider ("p", "m"); }, "/agent/provider/login",
          R"({"provider_id": "p", "method_id": "m"})", false },
        { [&] { return b.setProviderKey ("p", "k"); }, "/agent/provider/key_set",
          R"({"provider_id": "p", "api_key": "k"})", false },
        { [&] { return b.deleteProviderKey ("p"); }, "/agent/provider/key_delete", R"({"provider_id": "p"})", false },
        { [&] { return b.requestAgentProviders(); }, "/agent/providers", "{}", false },
        { [&] { return b.requestAgentSettings(); }, "/agent/settings/get", "{}", false },
        { [&] { return b.requestAgentUsage(); }, "/agent/usage/get", "{}", false },
        { [&] { return b.requestAgentRegistry(); }, "/agent/registry/get", "{}", false },
        { [&] { return b.requestAgentBrowserInfo(); }, "/agent/browser/info", "{}", false },
        { [&] { return b.setControlOverrides (util::parseJson (R"({"a": 1})")); }, "/controls/set",
          R"({"request_id": "<id>", "schema_version": 1, "overrides": {"a": 1}})", false },
        { [&] { return b.clearControlOverrides ({}); }, "/controls/clear",
          R"({"request_id": "<id>", "schema_version": 1})", false },
        { [&] { return b.clearControlOverrides ({ "x" }); }, "/controls/clear",
          R"({"request_id": "<id>", "schema_version": 1, "keys": ["x"]})", false },
        { [&] { return b.selectTake ("Bass", "t1"); }, "/take/select",
          R"({"request_id": "<id>", "track": "Bass", "take_id": "t1"})", false },
        { [&] { return b.analyzeReferenceUrl ("http://x"); }, "/analyze",
          R"({"request_id": "<id>", "schema_version": 1, "path": "", "url": "http://x", "verbose": false})", false },
        { [&] { return b.loadInstruments ({}, {}); }, "/instruments", R"({"paths": []})", true },
        { [&] { return b.loadInstruments ({ "/a" }, "/c"); }, "/instruments", R"({"paths": ["/a"], "cache_dir": "/c"})",
          true },
        { [&] { return b.sendFxChain (R"({"chains": []})"); }, "/fx_chain",
          R"({"schema_version": 1, "fx_chain": {"chains": []}})", true },
        { [&] { return b.scanExpansions ("/e"); }, "/expansion/scan", R"({"directory": "/e"})", true },
        { [&] { return b.importExpansion ("/e.zip"); }, "/expansion/import", R"({"path": "/e.zip"})", true },
        { [&] { return b.resolveExpansionInstrument ("piano", "jazz"); }, "/expansion/resolve",
          R"({"instrument": "piano", "genre": "jazz"})", true },
        { [&] { return b.requestExpansionInstruments ("e1"); }, "/expansion/instruments",
          R"({"expansion_id": "e1"})", true },
        { [&] { return b.setExpansionEnabled ("e1", true); }, "/expansion/enable",
          R"({"expansion_id": "e1", "enabled": true})", true },
        { [&] { return b.requestShutdown(); }, "/shutdown", R"({"request_id": "<id>"})", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address + juce::String (" ") + c.payload);
        // Some addresses occur twice, such as /controls/clear. Waiting for the count to rise above
        // this value makes sure that lastTextOf returns the new message and not the one from an
        // earlier case.
        const auto before = rig.peer.countOf (c.address);
        ASSERT_TRUE (c.send());
        ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf (c.address) > before; }));

        auto received = rig.peer.lastTextOf (c.address);

        if (c.multiLine)
        {
            EXPECT_TRUE (received.contains ("\n"));
            // Parsing and writing again removes the layout but keeps the key order, so the order
            // is still checked.
            received = util::toJson (util::parseJson (received), true);
        }

        // Read before the replacement below. It is empty for payloads without an id, and for
        // /agent/cancel it is the caller's own "r1"; neither is used, because their expected text
        // has no "<id>".
        const auto id = util::parseJson (received)["request_id"].toString();

        if (juce::String (c.payload).contains ("<id>"))
        {
            // The length is checked first because the replacement needs a real id to search for.
            // New ids are 32 lowercase hex digits without dashes.
            EXPECT_EQ (id.length(), 32);
            EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
            received = received.replace (id, "<id>");
        }

        EXPECT_EQ (received, juce::String (c.payload));
    }

    // Left over from analyzeReferenceUrl: no result was delivered, so its id is still pending
    // after the later requests.
    EXPECT_EQ (b.getPendingAnalysisId().length(), 32);
}

// An oversized text must be refused with false and never reach the peer, and the bridge must go on
// sending afterwards.
TEST (OSCBridgeCatalogue, RefusesTextsTooLargeForOneDatagram)
{
    BridgeRig rig;
    prepare (rig, Start::idle);

    // "x" takes one byte in UTF-8, so this text is exactly one byte over the limit.
    EXPECT_FALSE (rig.bridge->updateAgentSettings (juce::String::repeatedString ("x", OSCBridge::maxPayloadBytes + 1)));
    // Sent after the refused text as a marker: once it has arrived, the zero count for the
    // settings address means something. The trailing slash also shows that "/genres/" reaches the
    // peer as "/genres".
    EXPECT_TRUE (rig.bridge->sendJson ("/genres/", "{}"));
    ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/genres") == 1; }));
    EXPECT_EQ (rig.peer.countOf ("/agent/settings/update"), 0);

    // An empty id is accepted even though no generation is pending, and the message then carries
    // an empty text instead of JSON.
    ASSERT_TRUE (rig.bridge->cancelGeneration ({}));
    // Checked without waiting, so the state has to change inside cancelGeneration itself and not
    // on an answer from the peer.
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Cancelling);
    ASSERT_TRUE (runUntil ([&] { return rig.peer.countOf ("/cancel") == 1; }));
    EXPECT_EQ (rig.peer.lastTextOf ("/cancel"), "");
}

// Mixes answers for unknown ids with answers for the two requests sent here. Just three of the
// seven messages may reach the listener, in the order in which they were delivered.
TEST (OSCBridgeCatalogue, AgentTurnsAndAnalysesAreTakenOnlyForRequestsSent)
{
    testsupport::TempFolder temp;
    const auto reference = temp.getChildFile ("reference.wav");
    ASSERT_TRUE (reference.replaceWithText ("RIFF"));

    BridgeRig rig;
    prepare (rig, Start::idle);
    AgentChatRequest chat;
    chat.requestId = "chat1";
    chat.message = "hello";
    ASSERT_TRUE (rig.bridge->sendAgentChat (chat));
    ASSERT_TRUE (rig.bridge->analyzeReference (reference.getFullPathName()));
    // Taken before the result arrives, because the accepted result clears it.
    const auto analysisId = rig.bridge->getPendingAnalysisId();
    rig.listener.events.clear();

    rig.deliver ("/agent/stream", R"({"request_id": "evil", "delta": "x"})");
    // A stream delta does not use up the chat: the reply under the same id is still accepted
    // afterwards.
    rig.deliver ("/agent/stream", R"({"request_id": "chat1", "delta": "hi"})");
    rig.deliver ("/agent/reply", R"({"request_id": "evil", "status": "ok"})");
    rig.deliver ("/agent/reply", R"({"request_id": "chat1", "status": "ok"})");
    // Answered once: a second turn under the same id is no longer waited for.
    rig.deliver ("/agent/reply", R"({"request_id": "chat1", "status": "ok"})");
    // A result for another id must neither be reported nor end the pending analysis, or the
    // matching result after it would be dropped.
    rig.deliver ("/analyze_result", R"({"request_id": "other", "success": true})");
    rig.deliver ("/analyze_result", R"({"request_id": ")" + analysisId + R"(", "success": true})");

    juce::StringArray expected { "stream chat1 hi", "reply chat1" };
    // Added separately because the bridge chose the id at run time.
    expected.add ("analysis " + analysisId);
    EXPECT_EQ (rig.listener.events, expected);
    EXPECT_EQ (rig.bridge->getPendingAnalysisId(), "");
}
