/*
 * Builds the payload of each outgoing request and hands it to sendJson under a fixed address; the
 * caller gets that call's result, or false when an earlier check refuses. Generations, analyses
 * and chats also leave their request id in the bridge, where the receiving half uses it to decide
 * which replies to accept. The first two store the id before sending and chats store it after a
 * successful send. Ids made for other requests are sent but not remembered.
 */
#include "backend/OSCBridge.h"

#include "backend/AnalyzeRequest.h"
#include "backend/RequestId.h"
#include "util/Json.h"

// The outgoing half of the message catalogue. Every payload is one JSON text (or "{}" or empty).

namespace
{
// Small builder for payloads. set returns the object itself, so a payload can be written as one
// chained expression, and the var shares ownership of the DynamicObject, so nothing has to be
// deleted.
struct JsonObject
{
    JsonObject() : value (new juce::DynamicObject()) {}

    JsonObject& set (const juce::Identifier& key, const juce::var& v)
    {
        value.getDynamicObject()->setProperty (key, v);
        return *this;
    }

    juce::String oneLine() const { return util::toJson (value, true); }
    juce::String multiLine() const { return util::toJson (value, false); }

    juce::var value;
};

juce::var arrayOf (const juce::StringArray& texts)
{
    // An empty list still becomes an array, so it is written as [] and not as null.
    juce::Array<juce::var> items;

    for (auto& t : texts)
        items.add (t);

    return items;
}

// A request the caller left without an id gets a fresh one, so every reply can be matched.
template <typename Request>
Request withRequestId (Request request)
{
    // Works on a copy, so the caller's request stays as it was; the id that was really used is
    // found only in the returned value.
    if (request.requestId.isEmpty())
        assignNewUuidString (request.requestId);

    return request;
}

// A relative path is resolved against the working directory because juce::File expects an absolute
// one: with "/work" as that directory, "refs/a.wav" becomes "/work/refs/a.wav".
juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

// Must run before the message is sent, so that a quick reply already finds its id. A new
// generation takes the place of an unfinished one, whose results awaitsResultFor then refuses, and
// the timed-out id is forgotten for the same reason.
void OSCBridge::startGeneration (const juce::String& requestId)
{
    pendingRequestId = requestId;
    timedOutRequestId = {};
    acknowledged = false;
    requestSentMs = now();
    // Both times start from one reading, so activity from before this request does not count
    // towards it.
    lastActivityMs = requestSentMs.load();
    setConnectionState (Generating);
}

bool OSCBridge::sendGenerate (const GenerationRequest& request)
{
    // The stored id and the one in the payload must be the same, so both are taken from this copy
    // and not from the caller's request, whose id may be empty.
    const auto copy = withRequestId (request);
    startGeneration (copy.requestId);
    return sendJson ("/generate", copy.toJson());
}

bool OSCBridge::sendRegenerate (const RegenerationRequest& request)
{
    const auto copy = withRequestId (request);
    startGeneration (copy.requestId);
    return sendJson ("/regenerate", copy.toJson());
}

// Leaves pendingRequestId alone: a result that overtakes the cancel is still accepted, and the
// wait ends when handleStatus sees "cancelled".
bool OSCBridge::cancelGeneration (const juce::String& payload)
{
    // Only a link that is up has a cancel on its way; a down one stays down.
    if (connected)
        setConnectionState (Cancelling);

    return sendJson ("/cancel", payload);
}

bool OSCBridge::analyzeReference (const juce::String& filePath)
{
    // A missing file or a folder is refused before pendingAnalysisId changes, so an analysis
    // already under way keeps its place.
    if (filePath.isEmpty() || ! fileFromPath (filePath).existsAsFile())
        return false;

    AnalyzeRequest request;
    request.path = filePath;
    return sendAnalysis (request);
}

bool OSCBridge::analyzeReferenceUrl (const juce::String& url)
{
    if (url.isEmpty())
        return false;

    AnalyzeRequest request;
    request.url = url;
    return sendAnalysis (request);
}

// The id is replaced even if the request has one, and is stored before sending so a fast reply can
// match. Only one analysis is awaited at a time: starting "B" while "A" runs means the result for
// "A" is dropped.
bool OSCBridge::sendAnalysis (AnalyzeRequest request)
{
    request.requestId = makeRequestId();
    pendingAnalysisId = request.requestId;
    return sendJson ("/analyze", request.toJson());
}

bool OSCBridge::setControlOverrides (const juce::var& overrides)
{
    return sendJson ("/controls/set",
                     JsonObject().set ("request_id", makeRequestId()).set ("schema_version", 1)
                         .set ("overrides", overrides).oneLine());
}

bool OSCBridge::clearControlOverrides (const juce::StringArray& keys)
{
    JsonObject payload;
    payload.set ("request_id", makeRequestId()).set ("schema_version", 1);

    // With no keys given, the property is left out altogether instead of being sent as an empty
    // array.
    if (! keys.isEmpty())
        payload.set ("keys", arrayOf (keys));

    return sendJson ("/controls/clear", payload.oneLine());
}

bool OSCBridge::loadInstruments (const juce::StringArray& paths, const juce::String& cacheFolder)
{
    JsonObject payload;
    payload.set ("paths", arrayOf (paths));

    // "paths" is sent even when empty, while "cache_dir" appears only when a folder was given.
    if (cacheFolder.isNotEmpty())
        payload.set ("cache_dir", cacheFolder);

    return sendJson ("/instruments", payload.multiLine());
}

bool OSCBridge::requestGenres()
{
    return sendJson ("/genres", "{}");
}

bool OSCBridge::sendFxChain (const juce::var& chain)
{
    auto value = chain;

    // Some callers hand over the chains already written as JSON text; the backend wants the object.
    if (chain.isString())
    {
        const auto parsed = util::parseJson (chain.toString());

        // Text that does not parse to an object leaves value as it was, so "abc" goes out as a
        // plain JSON string.
        if (parsed.isObject())
            value = parsed;
    }

    return sendJson ("/fx_chain", JsonObject().set ("schema_version", 1).set ("fx_chain", value).multiLine());
}

bool OSCBridge::requestExpansionList()
{
    return sendJson ("/expansion/list", {});
}

bool OSCBridge::scanExpansions (const juce::String& folder)
{
    return sendJson ("/expansion/scan", JsonObject().set ("directory", folder).multiLine());
}

bool OSCBridge::importExpansion (const juce::String& path)
{
    return sendJson ("/expansion/import", JsonObject().set ("path", path).multiLine());
}

bool OSCBridge::resolveExpansionInstrument (const juce::String& instrument, const juce::String& genre)
{
    return sendJson ("/expansion/resolve",
                     JsonObject().set ("instrument", instrument).set ("genre", genre).multiLine());
}

// The receiving half takes the instruments whole or in chunks, and both ways end in
// expansionInstrumentsReceived.
bool OSCBridge::requestExpansionInstruments (const juce::String& expansionId)
{
    return sendJson ("/expansion/instruments", JsonObject().set ("expansion_id", expansionId).multiLine());
}

bool OSCBridge::setExpansionEnabled (const juce::String& expansionId, bool enabled)
{
    return sendJson ("/expansion/enable",
                     JsonObject().set ("expansion_id", expansionId).set ("enabled", enabled).multiLine());
}

// The new id is not kept. The receiving half reports /take/selected by its track and take id,
// without checking which request it answers.
bool OSCBridge::selectTake (const juce::String& track, const juce::String& takeId)
{
    TakeSelectRequest request;
    request.requestId = makeRequestId();
    request.track = track;
    request.takeId = takeId;
    return sendJson ("/take/select", request.toJson());
}

bool OSCBridge::renderTake (const TakeRenderRequest& request)
{
    return sendJson ("/take/render", withRequestId (request).toJson());
}

bool OSCBridge::sendAgentChat (const AgentChatRequest& request)
{
    const auto copy = withRequestId (request);

    // The id is remembered only once the send has succeeded, so a failed chat takes none of the
    // limited places below.
    if (! sendJson ("/agent/chat", copy.toJson()))
        return false;

    // A few chats can be open at once; the oldest unanswered ones are forgotten first.
    constexpr int maxOpenChats = 32;
    // Sending again under the same id keeps its one place, and its position in the list does not
    // change.
    agentRequestIds.addIfNotAlreadyThere (copy.requestId);

    // New ids are appended, so the front holds the oldest: at 33 entries, 33 - 32 = 1 is removed
    // from index 0. Replies to a forgotten chat are dropped on arrival.
    if (agentRequestIds.size() > maxOpenChats)
        agentRequestIds.removeRange (0, agentRequestIds.size() - maxOpenChats);

    return true;
}

// The id stays in agentRequestIds, so a closing reply to the cancelled chat still reaches
// listeners.
bool OSCBridge::cancelAgentChat (const juce::String& requestId)
{
    return sendJson ("/agent/cancel", JsonObject().set ("schema_version", 1).set ("request_id", requestId).oneLine());
}

bool OSCBridge::requestAgentProviders()
{
    return sendJson ("/agent/providers", "{}");
}

bool OSCBridge::requestAgentSettings()
{
    return sendJson ("/agent/settings/get", "{}");
}

// The caller's text is sent unparsed; only empty text is replaced, so that the payload is still a
// JSON object.
bool OSCBridge::updateAgentSettings (const juce::String& jsonText)
{
    return sendJson ("/agent/settings/update", jsonText.isNotEmpty() ? jsonText : "{}");
}

bool OSCBridge::requestAgentUsage()
{
    return sendJson ("/agent/usage/get", "{}");
}

bool OSCBridge::resetAgentUsage (const juce::String& hostId)
{
    JsonObject payload;

    // Without a host id the payload is an empty object, not one holding an empty "host_id".
    if (hostId.isNotEmpty())
        payload.set ("host_id", hostId);

    return sendJson ("/agent/usage/reset", payload.oneLine());
}

bool OSCBridge::requestAgentMemory (const juce::String& projectId)
{
    JsonObject payload;

    if (projectId.isNotEmpty())
        payload.set ("project_id", projectId);

    return sendJson ("/agent/memory/get", payload.oneLine());
}

bool OSCBridge::sendMemoryFeedback (const juce::String& jsonText)
{
    return sendJson ("/agent/memory/feedback", jsonText.isNotEmpty() ? jsonText : "{}");
}

bool OSCBridge::probeProvider (const juce::String& providerId)
{
    return sendJson ("/agent/provider/probe", JsonObject().set ("provider_id", providerId).oneLine());
}

bool OSCBridge::loginProvider (const juce::String& providerId, const juce::String& methodId)
{
    return sendJson ("/agent/provider/login",
                     JsonObject().set ("provider_id", providerId).set ("method_id", methodId).oneLine());
}

// A refusal returns before the payload is built, so the key is not written into any JSON text.
bool OSCBridge::setProviderKey (const juce::String& providerId, const juce::String& apiKey)
{
    // The port may have changed hands since the last pong, so it is looked at right before a key leaves.
    if (refuseForeignPeer())
        return false;

    return sendJson ("/agent/provider/key_set",
                     JsonObject().set ("provider_id", providerId).set ("api_key", apiKey).oneLine());
}

bool OSCBridge::deleteProviderKey (const juce::String& providerId)
{
    return sendJson ("/agent/provider/key_delete", JsonObject().set ("provider_id", providerId).oneLine());
}

bool OSCBridge::requestAgentRegistry()
{
    return sendJson ("/agent/registry/get", "{}");
}

bool OSCBridge::requestAgentBrowserInfo()
{
    return sendJson ("/agent/browser/info", "{}");
}

bool OSCBridge::requestShutdown()
{
    return sendJson ("/shutdown", JsonObject().set ("request_id", makeRequestId()).multiLine());
}
