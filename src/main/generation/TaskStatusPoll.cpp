/*
 * Asks the backend for the status of a task with one JSON-RPC POST and turns the outcome into a
 * TaskPollReply. The blocking poll builds the request, refuses a loopback port held by another
 * user, then reads a bounded answer and parses it. The starter runs that poll on a worker thread
 * and passes the reply to the message thread. Nothing is retried here; a caller that wants a newer
 * status starts another poll.
 */
#include "main/generation/TaskStatusPoll.h"

#include "backend/BoundedHttpRead.h"
#include "backend/JsonRpcClient.h"
#include "backend/PosixSocketOwner.h"
#include "util/Json.h"

#include <juce_events/juce_events.h>

#include <exception>

namespace
{
bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost");
}

// Results name files that get loaded, so another user's listener on the port is never asked.
bool endpointHeldByAnotherUser (const juce::URL& url)
{
    // Evaluated left to right, so the port's owner is looked up only for a loopback host with a
    // port written in the URL; getPort gives 0 without one. Only the otherUser result blocks the
    // poll.
    return isLoopbackHost (url.getDomain()) && url.getPort() > 0
           && SocketOwner::tcpListenerOwnership (url.getPort()) == SocketOwner::Ownership::otherUser;
}
} // namespace

juce::String buildTaskStatusRequest (const juce::String& taskId)
{
    auto params = juce::var (new juce::DynamicObject());
    params.getDynamicObject()->setProperty ("task_id", taskId);

    auto request = juce::var (new juce::DynamicObject());
    auto* o = request.getDynamicObject();
    o->setProperty ("jsonrpc", "2.0");
    // A fixed id is enough, since each exchange carries a single request and the reply is not
    // matched by id here.
    o->setProperty ("id", 1);
    o->setProperty ("method", "get_status");
    o->setProperty ("params", params);
    return util::toJson (request, true);
}

TaskPollReply runTaskStatusPoll (const juce::String& endpoint, const juce::String& taskId, int connectionTimeoutMs)
{
    TaskPollReply reply;
    reply.taskId = taskId;

    // The poll runs as a thread's work, where an escaping exception could end the process, so
    // failures become error text.
    try
    {
        const auto url = juce::URL (endpoint).withPOSTData (buildTaskStatusRequest (taskId));

        if (endpointHeldByAnotherUser (url))
        {
            reply.error = "JSON-RPC network transport disabled";
            return reply;
        }

        // The answer names files that get loaded, and a reply without end must not fill the memory.
        const HttpExchange exchange { url, true, "Content-Type: application/json\r\n", connectionTimeoutMs };
        const auto answer = readBoundedHttp (exchange, jsonRpcReplyLimits (connectionTimeoutMs));

        // A complete answer leaves error empty whatever the parse produced, so a receiver has to
        // check the shape of response too.
        if (answer.isComplete())
            reply.response = util::parseJson (juce::String::createStringFromData (answer.body.getData(),
                                                                                  (int) answer.body.getSize()));
        else if (const auto problem = jsonRpcReplyProblem (answer.outcome, connectionTimeoutMs); problem.isNotEmpty())
            reply.error = problem;
        else
            reply.error = "No response (connection failed)";
    }
    catch (const std::exception& e)
    {
        reply.error = "Exception: " + juce::String (e.what());
    }
    catch (...)
    {
        reply.error = "Unknown exception";
    }

    return reply;
}

bool startTaskStatusPoll (util::TaskThreads& threads,
                          const juce::String& endpoint,
                          const juce::String& taskId,
                          int connectionTimeoutMs,
                          std::function<void (const TaskPollReply&)> onReply)
{
    return threads.start ([endpoint, taskId, connectionTimeoutMs, onReply = std::move (onReply)]
                                 {
                                     auto reply = runTaskStatusPoll (endpoint, taskId, connectionTimeoutMs);
                                     // The callback runs later on the message thread, possibly
                                     // after the code that started the poll is gone, so onReply
                                     // must not rely on that code still existing.
                                     juce::MessageManager::callAsync ([onReply, reply = std::move (reply)]
                                                                      { onReply (reply); });
                                 });
}
