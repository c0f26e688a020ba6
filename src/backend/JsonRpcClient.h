#pragma once

#include "backend/BoundedHttpRead.h"
#include "backend/GenreMix.h"
#include "backend/GenrePackProposal.h"
#include "backend/PreferenceFeedback.h"
#include "backend/ScorePlanRequest.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/** One reply of a JSON-RPC call, or the transport failure that replaced it. */
struct JsonRpcResponse
{
    bool ok = false;
    juce::String method;
    juce::String id;
    juce::var result;
    int errorCode = 0;
    juce::String errorMessage;

    /** The error as one text for views that show a single line; empty when ok. */
    juce::String getErrorText() const;
    /** The reply came but was cut off: past the size or time bound of a reply. */
    bool wasCutOff() const;
};

using JsonRpcCallback = std::function<void (const JsonRpcResponse&)>;

/** Builds {"jsonrpc", "method", "params", "id"}; params that are neither object nor array become {}.
    An empty id becomes "rsi_" and the first 8 hex digits of a new UUID. */
juce::var buildJsonRpcRequest (const juce::String& method, const juce::var& params, const juce::String& id);

/** Reads a reply body; never fails (a body that is not a JSON object gives -32700). */
JsonRpcResponse parseJsonRpcResponse (const juce::String& method, const juce::String& id, const juce::String& body);

/** A reply body past this, the largest a real reply of any method needs by far, is refused. */
constexpr juce::int64 jsonRpcMaxReplyBytes = 8 * 1024 * 1024;
/** The whole exchange may take the answer time given to the call plus this much for the body. */
constexpr int jsonRpcReadAllowanceMs = 10000;

/** The bounds of one reply to a call with this answer time. */
HttpReplyLimits jsonRpcReplyLimits (int timeoutMs);
/** The error text of a reply refused by those bounds; empty for other outcomes. */
juce::String jsonRpcReplyProblem (HttpReply::Outcome outcome, int timeoutMs);

/** One blocking POST of a finished request body; worker threads only. A loopback port held by
    another user's program gets -32000, no answer -32001 with the given text, a reply past
    jsonRpcMaxReplyBytes -32002 and one still arriving at the end of jsonRpcReplyLimits -32003. */
JsonRpcResponse postJsonRpcRequest (const juce::String& endpoint, const juce::String& body, const juce::String& method,
                                    const juce::String& id, int timeoutMs, const juce::String& noConnectionMessage);

/** Makes loopback HTTP skip any proxy named in the environment (curl honours http_proxy).
    Call on the message thread before the first request; later calls do nothing. */
void ensureLoopbackBypassesProxy();

/** Counts one HTTP call made on a thread of its own outside JsonRpcClient while it lives, so that
    JsonRpcClient::waitForCallsInFlight waits for it at quit too. */
class JsonRpcCallInFlight
{
public:
    JsonRpcCallInFlight();
    ~JsonRpcCallInFlight();

    JUCE_DECLARE_NON_COPYABLE (JsonRpcCallInFlight)
};

/** Asynchronous JSON-RPC 2.0 over HTTP POST. Every call runs on a detached thread of its own; the
    reply reaches the callback on the message thread and is dropped once the client is gone. */
class JsonRpcClient
{
public:
    explicit JsonRpcClient (const juce::String& endpoint);
    ~JsonRpcClient();

    /** Sends the call (or answers -32000 at once when the transport is off); returns the request built. */
    juce::var call (const juce::String& method, const juce::var& params, JsonRpcCallback callback);

    juce::String nextRequestId();

    /** Waits, at most the time given, until no call of any client is still on its thread; the
        application calls it at quit so no worker outlives the framework it posts through. */
    static bool waitForCallsInFlight (int timeoutMs);

    const juce::String& getEndpoint() const noexcept { return endpointUrl; }
    /** Message thread; calls already sent keep the address they were sent to. */
    void setEndpoint (const juce::String& endpoint) { endpointUrl = endpoint; }

    juce::var exportDistillBundle (const juce::String& outputDir, const juce::String& leakageMode,
                                   const juce::String& bundleId, JsonRpcCallback callback);
    juce::var setDistillOptIn (bool optIn, const juce::var& providerAllowlist, JsonRpcCallback callback);
    juce::var rollbackCheckpoint (const juce::String& reason, const juce::String& registryPath,
                                  JsonRpcCallback callback);
    juce::var getModelStatus (const juce::String& registryPath, JsonRpcCallback callback);
    juce::var rollbackGenrePack (const juce::String& genreId, const juce::String& targetVersion,
                                 JsonRpcCallback callback);
    juce::var rejectProposal (const juce::String& proposalId, const juce::String& reason, JsonRpcCallback callback);
    juce::var approveProposal (const juce::String& proposalId, JsonRpcCallback callback);
    juce::var listProposals (const juce::String& genreId, const juce::String& status, JsonRpcCallback callback);
    juce::var listGenrePacks (JsonRpcCallback callback);
    juce::var orchestrateVocalOverdub (const ScorePlanRequest& request, JsonRpcCallback callback);
    juce::var composeGenreMix (const GenreMix& mix, JsonRpcCallback callback);
    juce::var repairHighlighted (const PreferenceFeedback& feedback, const juce::var& scorePlan,
                                 const juce::String& midiPath, const juce::String& providerId,
                                 JsonRpcCallback callback);
    juce::var recordFeedback (const PreferenceFeedback& feedback, JsonRpcCallback callback);

    /** Written by the owner on the message thread; calls go out only while it is true. */
    bool networkEnabled = true;

    /** True while a call would leave: the transport is on and there is an address to send to. */
    bool hasRoute() const noexcept { return networkEnabled && endpointUrl.isNotEmpty(); }

private:
    juce::String endpointUrl;
    std::atomic<int> requestCounter { 0 };
    std::shared_ptr<std::atomic<bool>> aliveFlag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JsonRpcClient)
};

using AgentBridgeClient = JsonRpcClient;

juce::var buildExportDistillBundleParams (const juce::String& outputDir, const juce::String& leakageMode,
                                          const juce::String& bundleId);
juce::var buildDistillOptInParams (bool optIn, const juce::var& providerAllowlist);
juce::var buildRollbackCheckpointParams (const juce::String& reason, const juce::String& registryPath);
juce::var buildModelStatusParams (const juce::String& registryPath);
juce::var buildRollbackPackParams (const juce::String& genreId, const juce::String& targetVersion);
juce::var buildRejectProposalParams (const juce::String& proposalId, const juce::String& reason);
juce::var buildApproveProposalParams (const juce::String& proposalId);
juce::var buildListProposalsParams (const juce::String& genreId, const juce::String& status);
juce::var buildListGenrePacksParams();
juce::var buildRepairHighlightedParams (const PreferenceFeedback& feedback, const juce::var& scorePlan,
                                        const juce::String& midiPath, const juce::String& providerId);

/** Reads a proposal list: an array, {"result": {"proposals": [...]}}, {"proposals": [...]} or one proposal. */
std::vector<GenrePackProposal> readGenrePackProposals (const juce::var& value);
