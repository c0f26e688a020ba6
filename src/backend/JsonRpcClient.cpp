/*
 * Sends JSON-RPC requests over HTTP and turns each outcome, good or bad, into a JsonRpcResponse.
 * JsonRpcClient::call builds the request and starts a detached worker, which blocks in
 * postJsonRpcRequest and passes the response to deliver, normally for the message thread to run
 * the callback. Workers hold copies of what they need and share only an alive flag with the
 * client, so the client may be destroyed while calls are running. A process-wide counter tracks
 * those workers so that waitForCallsInFlight can wait for them. The named methods at the end only
 * choose a method name and its params.
 */
#include "backend/JsonRpcClient.h"

#include "backend/BoundedHttpRead.h"
#include "backend/JsonFields.h"
#include "backend/PosixSocketOwner.h"
#include "util/Json.h"
#include "util/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
// These codes share errorCode with codes sent in replies and with HTTP statuses. wasCutOff
// recognises a reply that was too large or too slow by its code alone, so those two must stay
// distinct from the rest.
constexpr int transportDisabledCode = -32000;
constexpr int noConnectionCode = -32001;
constexpr int replyTooLargeCode = -32002;
constexpr int replyTooSlowCode = -32003;
constexpr int invalidPayloadCode = -32700;
constexpr int connectionTimeoutMs = 2500;

const char* const transportDisabledText = "JSON-RPC network transport disabled";
const char* const noConnectionText = "Unable to connect to JSON-RPC endpoint";
const char* const invalidPayloadText = "Invalid JSON-RPC response payload";

using AliveFlag = std::shared_ptr<std::atomic<bool>>;

JsonRpcResponse makeError (const juce::String& method, const juce::String& id, int code, const juce::String& text)
{
    JsonRpcResponse r;
    r.method = method;
    r.id = id;
    r.errorCode = code;
    r.errorMessage = text;
    return r;
}

// Hands the reply to the message thread; dropped when the client is gone by then.
void deliver (const AliveFlag& alive, const JsonRpcCallback& callback, JsonRpcResponse response)
{
    // Testing the flag here saves posting a message that nobody would receive.
    if (callback == nullptr || ! alive->load())
        return;

    // Without a message manager nothing would ever run a posted message, so the callback runs at
    // once on the calling thread, which may be a worker.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        callback (response);
        return;
    }

    juce::MessageManager::callAsync ([alive, callback, response = std::move (response)]
                                     {
                                         // The flag is read again because the client may be
                                         // destroyed between the posting and the moment the
                                         // message runs.
                                         if (alive->load())
                                             callback (response);
                                     });
}

// Compares the spelling only and resolves no names. The IPv6 address is matched with and without
// brackets, as a URL host may carry them.
bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "::1" || host == "[::1]";
}

// A loopback listener that belongs to another user must not receive project data or paths.
bool endpointHeldByAnotherUser (const juce::URL& url)
{
    const auto port = url.getPort();

    // The owner lookup concerns a listener on this machine and needs a port number, so other hosts
    // and ports of 0 or less skip it.
    if (! isLoopbackHost (url.getDomain()) || port <= 0)
        return false;

    return SocketOwner::tcpListenerOwnership (port) == SocketOwner::Ownership::otherUser;
}

/** Calls still on their worker threads, of every client. */
struct CallsInFlight
{
    // Guards count. Each add must be matched by exactly one remove, or waiters would either never
    // see zero or see it too early.
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;

    void add()
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++count;
    }

    void remove()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            --count;
        }
        // Notifying after the lock is released lets a woken waiter take it without blocking again.
        changed.notify_all();
    }
};

// Never destroyed, so a worker finishing during static destruction still finds it.
CallsInFlight& callsInFlight()
{
    static auto* calls = new CallsInFlight();
    return *calls;
}

// Everything one call needs, copied in so that the worker never touches the client, which may be
// gone by then. Only the alive flag is shared.
struct JsonRpcHttpJob
{
    juce::String endpoint;
    juce::String body;
    juce::String method;
    juce::String id;
    AliveFlag alive;
    JsonRpcCallback callback;

    void run()
    {
        deliver (alive, callback,
                 postJsonRpcRequest (endpoint, body, method, id, connectionTimeoutMs, noConnectionText));
    }
};

using jsonfields::newObject;

// The var must hold a dynamic object, as one from newObject does; there is no null check. The
// reference lasts only as long as the object.
juce::DynamicObject& objectOf (juce::var& v)
{
    return *v.getDynamicObject();
}
} // namespace

//==============================================================================
JsonRpcResponse postJsonRpcRequest (const juce::String& endpoint, const juce::String& body, const juce::String& method,
                                    const juce::String& id, int timeoutMs, const juce::String& noConnectionMessage)
{
    const auto url = juce::URL (endpoint).withPOSTData (body);

    // This has to come before the exchange, since by the time a reply arrives the body has already
    // been sent.
    if (endpointHeldByAnotherUser (url))
        return makeError (method, id, transportDisabledCode, transportDisabledText);

    const HttpExchange exchange { url, true, "Content-Type: application/json\r\n", timeoutMs };
    const auto reply = readBoundedHttp (exchange, jsonRpcReplyLimits (timeoutMs));
    const auto status = reply.status;

    switch (reply.outcome)
    {
        case HttpReply::Outcome::complete:
            break;

        case HttpReply::Outcome::tooLarge:
            return makeError (method, id, replyTooLargeCode, jsonRpcReplyProblem (reply.outcome, timeoutMs));

        case HttpReply::Outcome::tooSlow:
            return makeError (method, id, replyTooSlowCode, jsonRpcReplyProblem (reply.outcome, timeoutMs));

        case HttpReply::Outcome::noConnection:
        case HttpReply::Outcome::refusedBySink:
            return makeError (method, id, noConnectionCode, noConnectionMessage);
    }

    // Bytes that are not UTF-8 are no JSON; refused here, they read as an invalid payload.
    const auto& bytes = reply.body;
    // Refused bytes leave no text, and the empty string that stands in for it fails to parse as an
    // object, which yields the invalid payload error.
    const auto text = util::textFromBytes (bytes.getData(), bytes.getSize(), util::BadUtf8::refuse);
    auto response = parseJsonRpcResponse (method, id, text.value_or (juce::String()));

    // Only a reply that parsed as a success is overridden, so a more exact error from the body
    // survives. With status 500, {"result":1} becomes error 500, while {"error":{"code":5}} keeps
    // code 5.
    if (status > 399 && response.ok)
    {
        response.ok = false;
        response.errorCode = status;
        response.errorMessage = "HTTP status " + juce::String (status);
    }

    return response;
}

// The time limit is the connection timeout plus a fixed reading allowance; a negative timeout
// counts as 0. jsonRpcReplyProblem repeats this sum for its message, so change both together.
HttpReplyLimits jsonRpcReplyLimits (int timeoutMs)
{
    return HttpReplyLimits::within (jsonRpcMaxReplyBytes, juce::jmax (0, timeoutMs) + jsonRpcReadAllowanceMs);
}

// Gives the message for a reply that was cut off, and empty text for other outcomes. Milliseconds
// are rounded up to whole seconds: a total of 12500 gives 13499 / 1000 = 13, and 12000 gives 12.
juce::String jsonRpcReplyProblem (HttpReply::Outcome outcome, int timeoutMs)
{
    if (outcome == HttpReply::Outcome::tooLarge)
        return "JSON-RPC reply " + describeByteLimit (jsonRpcMaxReplyBytes);

    if (outcome == HttpReply::Outcome::tooSlow)
        return "JSON-RPC reply did not arrive within "
               + juce::String ((juce::jmax (0, timeoutMs) + jsonRpcReadAllowanceMs + 999) / 1000) + " seconds";

    return {};
}

bool JsonRpcResponse::wasCutOff() const
{
    return ! ok && (errorCode == replyTooLargeCode || errorCode == replyTooSlowCode);
}

juce::String JsonRpcResponse::getErrorText() const
{
    if (ok)
        return {};

    return errorMessage.isNotEmpty() ? errorMessage : "JSON-RPC error " + juce::String (errorCode);
}

juce::var buildJsonRpcRequest (const juce::String& method, const juce::var& params, const juce::String& id)
{
    auto request = newObject();
    auto& o = objectOf (request);
    o.setProperty ("jsonrpc", "2.0");
    o.setProperty ("method", method);
    // JSON-RPC allows only an object or an array as params, so void or a plain value is replaced
    // by an empty object.
    o.setProperty ("params", (params.isObject() || params.isArray()) ? params : newObject());
    // An empty id would leave the reply with nothing to match, so a random one is made from the
    // first eight characters of a UUID.
    o.setProperty ("id", id.isNotEmpty() ? id : "rsi_" + juce::Uuid().toString().substring (0, 8));
    return request;
}

// Expects one JSON object as the body. An "error" object decides the outcome before "result" is
// looked at, so a reply with both is a failure.
JsonRpcResponse parseJsonRpcResponse (const juce::String& method, const juce::String& id, const juce::String& body)
{
    JsonRpcResponse response;
    response.method = method;
    response.id = id;

    // The shared parser refuses hostile nesting that would overflow JUCE's recursive parser.
    const auto reply = util::parseJson (body);

    // Arrays count as objects to var::isObject, so ask for the dynamic object itself.
    if (reply.getDynamicObject() == nullptr)
    {
        response.errorCode = invalidPayloadCode;
        response.errorMessage = invalidPayloadText;
        return response;
    }

    auto* object = reply.getDynamicObject();

    // A server may answer with a null id when it could not read the request; the caller's id is
    // kept then. A numeric id of 7 is stored as the text "7".
    if (object->hasProperty ("id") && ! object->getProperty ("id").isVoid())
        response.id = object->getProperty ("id").toString();

    const auto error = object->getProperty ("error");

    // A null "error" is no object, so a reply that carries one beside its result still counts as a
    // success.
    if (error.getDynamicObject() != nullptr)
    {
        // a code out of int range would be undefined behaviour through the framework's cast
        response.errorCode = jsonfields::integer (error, "code");
        response.errorMessage = error.getProperty ("message", {}).toString();
        return response;
    }

    response.ok = true;
    // A reply with no "result" key is handed over whole, so callers also get the data of servers
    // that answer with a bare object.
    response.result = object->hasProperty ("result") ? object->getProperty ("result") : reply;
    return response;
}

// Adds the loopback hosts to the proxy exceptions of this process, so that local requests are not
// sent to a configured proxy. The work is done once however many clients are made.
void ensureLoopbackBypassesProxy()
{
    static std::once_flag once;

    std::call_once (once, []
    {
        // Both spellings are set because HTTP libraries differ in which one they read.
        for (auto* name : { "no_proxy", "NO_PROXY" })
        {
            // An unset variable gives a null pointer, which juce::String turns into empty text.
            juce::String value (std::getenv (name));
            juce::StringArray hosts;
            hosts.addTokens (value, ",", {});
            hosts.trim();
            hosts.removeEmptyStrings();

            for (auto* host : { "127.0.0.1", "localhost", "::1" })
                hosts.addIfNotAlreadyThere (host);

            ::setenv (name, hosts.joinIntoString (",").toRawUTF8(), 1);
        }
    });
}

//==============================================================================
JsonRpcClient::JsonRpcClient (const juce::String& endpoint)
    : endpointUrl (endpoint), aliveFlag (std::make_shared<std::atomic<bool>> (true))
{
    ensureLoopbackBypassesProxy();
}

JsonRpcClient::~JsonRpcClient()
{
    // Does not wait for running workers. They finish their exchange, and deliver then drops the
    // replies because it sees the cleared flag.
    aliveFlag->store (false);
}

// An object of this type counts as one call for as long as it lives, so waitForCallsInFlight also
// waits for the code that holds it.
JsonRpcCallInFlight::JsonRpcCallInFlight() { callsInFlight().add(); }
JsonRpcCallInFlight::~JsonRpcCallInFlight() { callsInFlight().remove(); }

// Returns true once no call is left, at once if there are none, and false when the time runs out.
// It covers the calls of every client. A reply already posted to the message thread may still be
// waiting to run when this returns.
bool JsonRpcClient::waitForCallsInFlight (int timeoutMs)
{
    auto& calls = callsInFlight();
    std::unique_lock<std::mutex> guard (calls.lock);
    return calls.changed.wait_for (guard, std::chrono::milliseconds (juce::jmax (0, timeoutMs)),
                                   [&calls] { return calls.count == 0; });
}

juce::String JsonRpcClient::nextRequestId()
{
    return "rsi_rpc_" + juce::String (++requestCounter);
}

// Starts the call and returns the request that was built, not the reply, which reaches only the
// callback.
juce::var JsonRpcClient::call (const juce::String& method, const juce::var& params, JsonRpcCallback callback)
{
    const auto id = nextRequestId();
    auto request = buildJsonRpcRequest (method, params, id);

    // On this path the callback runs before call returns, on the caller's thread, so callers must
    // have their state ready and hold no lock that the callback takes.
    if (! networkEnabled || endpointUrl.isEmpty())
    {
        if (callback != nullptr)
            callback (makeError (method, id, transportDisabledCode, transportDisabledText));

        return request;
    }

    auto job = std::make_unique<JsonRpcHttpJob>();
    job->endpoint = endpointUrl;
    job->body = util::toJson (request, true);
    job->method = method;
    job->id = id;
    job->alive = aliveFlag;
    job->callback = std::move (callback);

    try
    {
        // Counted before the thread starts; if the worker did this itself, waitForCallsInFlight
        // could see zero while a call was just beginning.
        callsInFlight().add();
        std::thread ([j = job.get()]
                     {
                         {
                             // The inner scope destroys the job, with its copy of the callback,
                             // before the count drops, so a finished wait means that the jobs are
                             // gone too.
                             std::unique_ptr<JsonRpcHttpJob> owned (j);
                             owned->run();
                         }
                         callsInFlight().remove();
                     })
            .detach();
        // Ownership passes to the worker only once the thread exists. If starting it throws, this
        // is not reached and the job is still here for the handler. The worker may already have
        // deleted the job, which is harmless because release only forgets the pointer.
        job.release();
    }
    catch (const std::system_error&)
    {
        // The worker that would have lowered the count never started, so the count is taken back
        // here.
        callsInFlight().remove();
        // Out of threads: report it the way a refused connection is reported, still asynchronously.
        deliver (job->alive, job->callback, makeError (method, id, noConnectionCode, noConnectionText));
    }

    return request;
}

// Like the methods after it, this returns the request from call and moves the callback on, so the
// outcome, including a disabled transport, arrives only through the callback.
juce::var JsonRpcClient::exportDistillBundle (const juce::String& outputDir, const juce::String& leakageMode,
                                              const juce::String& bundleId, JsonRpcCallback callback)
{
    return call ("rsi/export_distill_bundle", buildExportDistillBundleParams (outputDir, leakageMode, bundleId),
                 std::move (callback));
}

juce::var JsonRpcClient::setDistillOptIn (bool optIn, const juce::var& providerAllowlist, JsonRpcCallback callback)
{
    return call ("rsi/set_distill_opt_in", buildDistillOptInParams (optIn, providerAllowlist), std::move (callback));
}

juce::var JsonRpcClient::rollbackCheckpoint (const juce::String& reason, const juce::String& registryPath,
                                             JsonRpcCallback callback)
{
    return call ("rsi/rollback_checkpoint", buildRollbackCheckpointParams (reason, registryPath),
                 std::move (callback));
}

juce::var JsonRpcClient::getModelStatus (const juce::String& registryPath, JsonRpcCallback callback)
{
    return call ("rsi/model_status", buildModelStatusParams (registryPath), std::move (callback));
}

juce::var JsonRpcClient::rollbackGenrePack (const juce::String& genreId, const juce::String& targetVersion,
                                            JsonRpcCallback callback)
{
    return call ("rsi/rollback_pack", buildRollbackPackParams (genreId, targetVersion), std::move (callback));
}

juce::var JsonRpcClient::rejectProposal (const juce::String& proposalId, const juce::String& reason,
                                         JsonRpcCallback callback)
{
    return call ("rsi/reject_proposal", buildRejectProposalParams (proposalId, reason), std::move (callback));
}

juce::var JsonRpcClient::approveProposal (const juce::String& proposalId, JsonRpcCallback callback)
{
    return call ("rsi/approve_proposal", buildApproveProposalParams (proposalId), std::move (callback));
}

juce::var JsonRpcClient::listProposals (const juce::String& genreId, const juce::String& status,
                                        JsonRpcCallback callback)
{
    return call ("rsi/list_proposals", buildListProposalsParams (genreId, status), std::move (callback));
}

juce::var JsonRpcClient::listGenrePacks (JsonRpcCallback callback)
{
    return call ("genre/list_packs", buildListGenrePacksParams(), std::move (callback));
}

// The request writes its own params. They must come out as an object or array, because
// buildJsonRpcRequest would send {} in place of anything else.
juce::var JsonRpcClient::orchestrateVocalOverdub (const ScorePlanRequest& request, JsonRpcCallback callback)
{
    return call ("vocal/orchestrate_overdub", request.toVar(), std::move (callback));
}

// A mix with base genre "jazz" and only the bass slot set to "dub" sends
// {"schema_version":1,"base_genre":"jazz","slots":{"bass":"dub"}} as params.
juce::var JsonRpcClient::composeGenreMix (const GenreMix& mix, JsonRpcCallback callback)
{
    return call ("genre/compose_mix", writeGenreMix (mix), std::move (callback));
}

juce::var JsonRpcClient::repairHighlighted (const PreferenceFeedback& feedback, const juce::var& scorePlan,
                                            const juce::String& midiPath, const juce::String& providerId,
                                            JsonRpcCallback callback)
{
    return call ("rsi/repair_highlighted", buildRepairHighlightedParams (feedback, scorePlan, midiPath, providerId),
                 std::move (callback));
}

juce::var JsonRpcClient::recordFeedback (const PreferenceFeedback& feedback, JsonRpcCallback callback)
{
    return call ("rsi/record_feedback", feedback.toVar(), std::move (callback));
}
