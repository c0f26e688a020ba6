/*
 * Sorts incoming OSC messages by address, decodes their JSON text and passes the outcome to
 * listeners through notify. Results, analyses and agent chats are matched against the request ids
 * that the sending half stores in pendingRequestId, timedOutRequestId, pendingAnalysisId and
 * agentRequestIds, and those that match nothing are logged and dropped. Long replies can arrive in
 * parts, which are collected in expansionChunks or agentChunks; the joined text then takes the
 * same route as a reply that came whole. Stored ids are settled before listeners are called, so a
 * callback can start a new request at once.
 */
#include "backend/OSCBridge.h"

#include "backend/BackendError.h"
#include "backend/GenerationProgress.h"
#include "backend/JsonFields.h"
#include "util/Json.h"

// The incoming half of the message catalogue: addresses are tested in a fixed order, by exact text.

namespace
{
// Trailing slashes are stripped so that "/progress//" matches "/progress" after two passes of the
// loop. A bare "/" ends up empty and matches no branch.
juce::String addressOf (const juce::OSCMessage& message)
{
    auto address = message.getAddressPattern().toString();

    while (address.endsWithChar ('/'))
        address = address.dropLastCharacters (1);

    return address;
}

// Rule A: at least one argument; a first argument that is not a string reads as empty text.
bool firstTextLenient (const juce::OSCMessage& message, juce::String& text)
{
    if (message.isEmpty())
        return false;

    // A wrong type still counts as success: a message holding only the integer 5 gives empty text
    // and true, so /instruments_loaded would notify with an empty string.
    text = message[0].isString() ? message[0].getString() : juce::String();
    return true;
}

// Rule B: the first argument must be a string.
bool firstTextStrict (const juce::OSCMessage& message, juce::String& text)
{
    if (message.isEmpty() || ! message[0].isString())
        return false;

    text = message[0].getString();
    return true;
}
} // namespace

void OSCBridge::oscMessageReceived (const juce::OSCMessage& message)
{
    // Stamped before the address is looked at, so an unknown message, or one dropped further down,
    // still counts as activity.
    lastActivityMs = now();

    const auto address = addressOf (message);
    // Counted under the trimmed address and ahead of every check, so "/pong/" and "/pong" share
    // one count and dropped messages are included.
    ++heardCounts[address];
    juce::String text;

    if (address == "/progress")
    {
        if (! firstTextLenient (message, text))
            return;

        const auto progress = GenerationProgress::fromJson (text);

        // Progress is refused only when both ids are present and differ. With "A" pending, a
        // report for "B" stops here, while a report without an id, or one that comes when nothing
        // is pending, goes on.
        if (pendingRequestId.isNotEmpty() && progress.requestId.isNotEmpty() && progress.requestId != pendingRequestId)
            return;

        // The whole report is dropped, step and message included, not just the percent.
        if (! progress.isInRange())
        {
            juce::Logger::writeToLog ("Dropped /progress with a percent outside 0-100: " + juce::String (progress.percent));
            return;
        }

        notify ([&] (Listener& l)
                        { l.generationProgressReceived (progress.percent, progress.step, progress.message); });
    }
    else if (address == "/complete" || address == "/regenerate_complete")
    {
        if (! firstTextLenient (message, text))
            return;

        GenerationResult result;
        parseGenerationResult (text, result);

        // A result replaces the song's tracks, so one that answers no request of ours is never applied.
        if (! awaitsResultFor (result.requestId))
        {
            ++droppedResults;
            juce::Logger::writeToLog ("Dropped " + address + " for request \"" + result.requestId + "\": "
                                      + (pendingRequestId.isEmpty() ? juce::String ("no generation is waiting")
                                                                    : "the generation waiting is " + pendingRequestId));
            return;
        }

        // Forgetting the timed-out id lets a late result through once; a repeat of it no longer
        // finds an id to match.
        timedOutRequestId = {};
        // The wait is ended before listeners hear of the result, so a generation started from
        // inside the callback is not finished by this call.
        finishPendingGeneration();
        notify ([&] (Listener& l) { l.generationCompleted (result); });
    }
    else if (address == "/error")
    {
        if (! firstTextLenient (message, text))
            return;

        const auto error = BackendError::fromJson (text);

        // An error that names the pending request ends the wait, and the same call is made when
        // nothing is pending. With "A" pending, an error for "B" leaves "A" waiting, yet listeners
        // are still told of it below.
        if (error.requestId == pendingRequestId || pendingRequestId.isEmpty())
            finishPendingGeneration();

        // Only an exact match with the waiting analysis is reported as analysisFailed; other
        // errors, including those without an id, go out as general backend errors.
        if (pendingAnalysisId.isNotEmpty() && error.requestId == pendingAnalysisId)
        {
            // Cleared ahead of the callback, because a listener that starts another analysis there
            // stores a new id, which clearing afterwards would wipe out.
            pendingAnalysisId = {};
            notify ([&] (Listener& l) { l.analysisFailed (error.code, error.message); });
        }
        else
        {
            notify ([&] (Listener& l) { l.backendErrorReceived (error.code, error.message); });
        }
    }
    else if (address == "/pong")
    {
        handlePong();
    }
    else if (address == "/status")
    {
        if (firstTextLenient (message, text))
            handleStatus (text);
    }
    else if (address == "/instruments_loaded")
    {
        if (firstTextLenient (message, text))
            notify ([&] (Listener& l) { l.instrumentsLoaded (text); });
    }
    else if (address == "/genres_loaded" || address == "/genres_response" || address == "/genres")
    {
        // The strict rule matters here: a message without a string is ignored instead of reaching
        // listeners as an empty genre text.
        if (firstTextStrict (message, text))
            notify ([&] (Listener& l) { l.genresReceived (text); });
    }
    else if (address == "/analyze_result")
    {
        if (! firstTextLenient (message, text))
            return;

        const auto result = AnalysisResult::fromJson (text);

        // Only the analysis the user asked for and waits on is shown; any other is logged, not boxed.
        if (pendingAnalysisId.isEmpty() || result.requestId != pendingAnalysisId)
        {
            // The id comes from the message and can have any length, so the log keeps its first 64
            // characters.
            juce::Logger::writeToLog ("Dropped /analyze_result for request \"" + result.requestId.substring (0, 64)
                                      + "\": no analysis of this application is waiting for it");
            return;
        }

        pendingAnalysisId = {};
        notify ([&] (Listener& l) { l.analysisCompleted (result); });
    }
    else if (address == "/expansion/list_response")
    {
        if (firstTextLenient (message, text))
            notify ([&] (Listener& l) { l.expansionListReceived (text); });
    }
    else if (address == "/expansion/instruments_response")
    {
        if (firstTextLenient (message, text))
            notify ([&] (Listener& l) { l.expansionInstrumentsReceived (text); });
    }
    else if (address == "/expansion/instruments_chunk")
    {
        handleExpansionChunk (message);
    }
    else if (address == "/expansion/resolve_response")
    {
        if (firstTextLenient (message, text))
            notify ([&] (Listener& l) { l.expansionResolveReceived (text); });
    }
    else if (address == "/takes/available")
    {
        if (firstTextLenient (message, text))
            notify ([&] (Listener& l) { l.takesAvailable (text); });
    }
    else if (address == "/take/selected" || address == "/take/rendered")
    {
        if (! firstTextLenient (message, text))
            return;

        const auto parsed = util::parseJson (text);

        // Text that does not yield a JSON object, such as an array, ends here without a callback.
        if (parsed.getDynamicObject() == nullptr)
            return;

        // A missing property reads as empty text and does not stop the callback, so listeners must
        // be ready for an empty track, take id or output path.
        const auto track = parsed.getProperty ("track", {}).toString();

        if (address == "/take/selected")
        {
            const auto takeId = parsed.getProperty ("take_id", {}).toString();
            notify ([&] (Listener& l) { l.takeSelected (track, takeId); });
        }
        else
        {
            const auto outputPath = parsed.getProperty ("output_path", {}).toString();
            notify ([&] (Listener& l) { l.takeRendered (track, outputPath); });
        }
    }
    else if (address == "/agent/chunk")
    {
        // This branch has to stand before the "/agent/" prefix test, which would otherwise catch
        // the chunk and pass it to deliverAgentReply, where its address is unknown.
        handleAgentChunk (message);
    }
    else if (address.startsWith ("/agent/"))
    {
        // The returned flag is not used, so an unknown "/agent/" address passes without effect.
        if (firstTextStrict (message, text))
            deliverAgentReply (address, text);
    }
}

// Looks the id up in the list that sendAgentChat fills. A refusal is logged here, so callers just
// stop.
bool OSCBridge::awaitsAgentReplyFor (const juce::String& requestId, const juce::String& address) const
{
    // A turn's actions change the song, so one answering no chat of ours is never shown or applied.
    if (requestId.isNotEmpty() && agentRequestIds.contains (requestId))
        return true;

    juce::Logger::writeToLog ("Dropped " + address + " for request \"" + requestId.substring (0, 64)
                              + "\": no chat of this application is waiting for it");
    return false;
}

bool OSCBridge::awaitsResultFor (const juce::String& requestId) const
{
    // Needed before the comparison below: with neither id stored, an empty id would equal the
    // empty timedOutRequestId and be accepted.
    if (requestId.isEmpty())
        return false;

    // The timed-out id counts only while nothing is pending. If "A" timed out and no other
    // generation was started, a late result for "A" is still taken; once "B" is pending, only "B"
    // is.
    return requestId == (pendingRequestId.isNotEmpty() ? pendingRequestId : timedOutRequestId);
}

// Acts on the "status" property; a value not listed below has no effect.
void OSCBridge::handleStatus (const juce::String& text)
{
    const auto parsed = util::parseJson (text);

    if (parsed.getDynamicObject() == nullptr)
        return;

    const auto status = parsed.getProperty ("status", {}).toString();
    const auto requestId = parsed.getProperty ("request_id", {}).toString();
    const auto taskId = parsed.getProperty ("task_id", {}).toString();

    if (status == "generation_started" || status == "regeneration_started")
    {
        if (requestId != pendingRequestId)
            return;

        // Reset to false by startGeneration for each new request, so it speaks of the current one
        // only.
        acknowledged = true;
        notify ([&] (Listener& l) { l.generationAcknowledged (requestId, taskId); });
    }
    else if (status == "cancelled")
    {
        if (requestId == pendingRequestId || pendingRequestId.isEmpty())
            finishPendingGeneration();
    }
    else if (status == "schema_version_warning")
    {
        // the shared reader, because the framework's cast of an out-of-range number is undefined
        const int clientVersion = jsonfields::integer (parsed, "client_version");
        const int serverVersion = jsonfields::integer (parsed, "server_version");
        const auto warning = parsed.getProperty ("message", {}).toString();
        notify ([&] (Listener& l) { l.schemaVersionWarning (clientVersion, serverVersion, warning); });
    }
}

// Serves both whole replies and those joined by handleAgentChunk. The return value says whether
// the address is known, not whether a listener was called: a reply dropped for its id still gives
// true.
bool OSCBridge::deliverAgentReply (const juce::String& address, const juce::String& text)
{
    using Handler = void (Listener::*) (const juce::String&);

    // Pairs an exact address with the Listener method that takes its raw text. An address added
    // here must also go into innerAddresses in handleAgentChunk if it is to arrive in parts.
    static const std::pair<const char*, Handler> textReplies[] = {
        { "/agent/providers_response", &Listener::agentProvidersReceived },
        { "/agent/settings_response", &Listener::agentSettingsReceived },
        { "/agent/usage_response", &Listener::agentUsageReceived },
        { "/agent/memory_response", &Listener::agentMemoryReceived },
        { "/agent/provider/probe_response", &Listener::agentProviderProbeReceived },
        { "/agent/provider/login_response", &Listener::agentProviderLoginReceived },
        { "/agent/registry_response", &Listener::agentRegistryReceived },
        { "/agent/browser/info_response", &Listener::agentBrowserInfoReceived },
    };

    if (address == "/agent/stream")
    {
        const auto event = AgentStreamEvent::fromJson (text);

        // The id stays in agentRequestIds, since further events and the closing reply of the same
        // chat still need it.
        if (awaitsAgentReplyFor (event.requestId, address))
            notify ([&] (Listener& l) { l.agentStreamReceived (event); });

        return true;
    }

    if (address == "/agent/reply")
    {
        const auto reply = AgentReply::fromJson (text);

        if (! awaitsAgentReplyFor (reply.requestId, address))
            return true;

        // The reply closes the chat: with the id gone, a second reply or a late stream event for
        // it is dropped.
        agentRequestIds.removeString (reply.requestId);
        notify ([&] (Listener& l) { l.agentReplyReceived (reply); });
        return true;
    }

    for (const auto& [name, handler] : textReplies)
    {
        if (address == name)
        {
            // The handler is copied by an init capture because before C++20 a lambda cannot
            // capture a structured binding directly.
            notify ([&, handler = handler] (Listener& l) { (l.*handler) (text); });
            return true;
        }
    }

    return false;
}

// Uses the injected clock if one is set, otherwise JUCE's millisecond counter, whose fraction the
// cast cuts off. That counter does not follow changes to the system's date and time.
juce::int64 OSCBridge::chunkClockNow() const
{
    return clock ? clock() : (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

// Expects id, part index, part count and text, in that order. Listeners hear nothing until addPart
// hands back a joined text, which goes to the same callback as /expansion/instruments_response.
void OSCBridge::handleExpansionChunk (const juce::OSCMessage& message)
{
    if (message.size() < 4)
        return;

    const auto id = message[0].isString() ? message[0].getString() : juce::String();
    // An index or count of another type becomes 0 and is left for addPart to judge, whereas
    // handleAgentChunk turns such a message away itself.
    const auto index = message[1].isInt32() ? message[1].getInt32() : 0;
    const auto count = message[2].isInt32() ? message[2].getInt32() : 0;
    const auto part = message[3].isString() ? message[3].getString() : juce::String();

    if (id.isEmpty())
        return;

    if (auto joined = expansionChunks.addPart (id.toStdString(), index, count, part, chunkClockNow()))
        notify ([&] (Listener& l) { l.expansionInstrumentsReceived (*joined); });
}

// Expects the inner address, id, part index, part count and text. A joined text is delivered as if
// it had arrived whole under the inner address.
void OSCBridge::handleAgentChunk (const juce::OSCMessage& message)
{
    // Holds the addresses deliverAgentReply knows, so parts for any other address are turned away
    // before they are stored.
    static const juce::StringArray innerAddresses {
        "/agent/stream", "/agent/reply", "/agent/providers_response", "/agent/settings_response",
        "/agent/usage_response", "/agent/memory_response", "/agent/provider/probe_response",
        "/agent/provider/login_response", "/agent/registry_response", "/agent/browser/info_response"
    };

    if (message.size() < 5 || ! message[0].isString() || ! message[1].isString() || ! message[2].isInt32()
        || ! message[3].isInt32() || ! message[4].isString())
        return;

    const auto inner = message[0].getString();
    const auto id = message[1].getString();

    if (! innerAddresses.contains (inner) || id.isEmpty())
        return;

    // The address is part of the key so that a stream event and a reply with the same id do not
    // mix: "/agent/stream|42" and "/agent/reply|42" are collected apart.
    const auto key = (inner + "|" + id).toStdString();
    if (auto joined = agentChunks.addPart (key, message[2].getInt32(), message[3].getInt32(), message[4].getString(),
                                           chunkClockNow()))
        deliverAgentReply (inner, *joined);
}
