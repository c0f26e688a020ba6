#pragma once

#include "util/TaskThreads.h"

#include <juce_core/juce_core.h>

#include <functional>

/** One answer of the backend's "get_status" for a task, handed from the worker to the message thread. */
struct TaskPollReply
{
    juce::String taskId;     // the task that was asked about
    juce::var response;      // the parsed answer, void when none came
    juce::String error;      // empty on success
};

/** {"jsonrpc": "2.0", "id": 1, "method": "get_status", "params": {"task_id": ...}} as one line. */
juce::String buildTaskStatusRequest (const juce::String& taskId);

/** One POST of the request to the endpoint, read to its end within the bounds of a JSON-RPC reply
    (jsonRpcReplyLimits); a reply past them is an error, not a response. Blocks the calling thread at
    most that long. Never throws. */
TaskPollReply runTaskStatusPoll (const juce::String& endpoint, const juce::String& taskId, int connectionTimeoutMs);

/** Runs one poll on a thread of the given owner's and posts its reply to the message thread, where
    onReply runs. The worker touches only its own copies and the network. False when no thread
    could be started; onReply is then never called. */
bool startTaskStatusPoll (util::TaskThreads& threads,
                          const juce::String& endpoint,
                          const juce::String& taskId,
                          int connectionTimeoutMs,
                          std::function<void (const TaskPollReply&)> onReply);
