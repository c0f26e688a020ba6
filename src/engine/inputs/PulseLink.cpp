/*
 * Turns PulseAudio's asynchronous client API into blocking calls with a time limit. A query hands
 * libpulse a callback and a small struct on the caller's stack, then finish() pumps the main loop
 * through runUntil() and iterate() until the callback sets the struct's finished flag. Callbacks
 * run inside the dispatch step on the calling thread, so the structs need no lock. connect() has
 * to succeed first; until the context is ready the queries return failure or an empty name.
 */
#include "engine/inputs/PulseLink.h"

#include <pulse/pulseaudio.h>

namespace Audio
{
namespace
{
// found and finished are separate because the entry and the end marker arrive in different
// callbacks; a lookup that ends without an entry leaves found false.
struct SinkQuery
{
    PulseLink::SinkFormat* result = nullptr;
    bool found = false, finished = false;
};

struct SinkInputQuery
{
    std::vector<PulseLink::SinkInput>* result = nullptr;
    bool finished = false;
};

struct ServerQuery
{
    juce::String defaultSink;
    bool finished = false;
};

juce::String property (pa_proplist* list, const char* key)
{
    if (list == nullptr)
        return {};
    // A missing key gives an empty string, which getIntValue() later turns into process id 0.
    if (const char* value = pa_proplist_gets (list, key))
        return juce::String::fromUTF8 (value);
    return {};
}

void onSinkInfo (pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto& query = *static_cast<SinkQuery*> (user);
    // eol is positive at the end of the list and negative on an error; info carries no entry in
    // either case, and both must end the wait.
    if (eol != 0)
    {
        query.finished = true;
        return;
    }
    if (info == nullptr || query.found)
        return;
    // libpulse owns info only for the duration of the callback, so the strings are copied here.
    query.found = true;
    query.result->name = juce::String::fromUTF8 (info->name);
    query.result->monitorSource = juce::String::fromUTF8 (info->monitor_source_name);
    query.result->index = info->index;
    query.result->sampleRate = static_cast<double> (info->sample_spec.rate);
    query.result->channels = info->sample_spec.channels;
}

void onSinkInputInfo (pa_context*, const pa_sink_input_info* info, int eol, void* user)
{
    auto& query = *static_cast<SinkInputQuery*> (user);
    if (eol != 0)
    {
        query.finished = true;
        return;
    }
    if (info == nullptr)
        return;
    PulseLink::SinkInput input;
    input.index = info->index;
    input.sinkIndex = info->sink;
    input.processId = property (info->proplist, PA_PROP_APPLICATION_PROCESS_ID).getIntValue();
    input.binary = property (info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    input.mediaName = property (info->proplist, PA_PROP_MEDIA_NAME);
    input.appName = property (info->proplist, PA_PROP_APPLICATION_NAME);
    input.corked = info->corked != 0;
    query.result->push_back (std::move (input));
}

void onServerInfo (pa_context*, const pa_server_info* info, void* user)
{
    auto& query = *static_cast<ServerQuery*> (user);
    if (info != nullptr && info->default_sink_name != nullptr)
        query.defaultSink = juce::String::fromUTF8 (info->default_sink_name);
    // Set even when info is null, so that the wait ends at once with an empty name instead of
    // running to its timeout.
    query.finished = true;
}

bool contextFailed (pa_context* ctx)
{
    const auto state = pa_context_get_state (ctx);
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}
} // namespace

PulseLink::PulseLink() = default;

PulseLink::~PulseLink()
{
    // The context uses the loop's API and must go before the loop. The two are tested separately
    // because a connect() that failed half way can leave a loop without a context.
    if (ctx != nullptr)
    {
        pa_context_disconnect (ctx);
        pa_context_unref (ctx);
    }
    if (loop != nullptr)
        pa_mainloop_free (loop);
}

bool PulseLink::runUntil (const std::function<bool()>& done, int timeoutMs)
{
    // done() is tested before the clock, so a timeout of 0 still succeeds when the condition
    // already holds.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, timeoutMs));
    while (! done())
    {
        if (ctx == nullptr || contextFailed (ctx) || (cancel != nullptr && cancel->load()))
            return false;
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        // Waiting in slices of at most 10 ms lets the cancel flag be noticed soon. A silent server
        // with a 25 ms limit gets waits of about 10, 10 and 5 ms.
        if (! iterate (juce::jmin (10, static_cast<int> (deadline - now))))
            return false;
    }
    return true;
}

bool PulseLink::iterate (int timeoutMs)
{
    if (loop == nullptr)
        return false;
    // The loop takes microseconds, so 10 ms becomes 10000. The clamp matters because a negative
    // timeout would block without limit.
    if (pa_mainloop_prepare (loop, juce::jmax (0, timeoutMs) * 1000) < 0)
        return false;
    if (pa_mainloop_poll (loop) < 0)
        return false;
    return pa_mainloop_dispatch (loop) >= 0 && ! contextFailed (ctx);
}

bool PulseLink::connect (const char* clientName, int timeoutMs)
{
    loop = pa_mainloop_new();
    if (loop == nullptr)
        return false;
    ctx = pa_context_new (pa_mainloop_get_api (loop), clientName);
    if (ctx == nullptr)
        return false;
    // Never spawn a server on the user's behalf: capturing must not change their audio setup.
    if (pa_context_connect (ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    // pa_context_connect only starts the handshake; the loop has to run for the state to reach
    // READY.
    return runUntil ([this] { return pa_context_get_state (ctx) == PA_CONTEXT_READY; }, timeoutMs);
}

// finished is taken by reference so that the loop sees the callback's write. The operation's
// reference is dropped on success and on failure alike, since cancelling does not release it.
bool PulseLink::finish (pa_operation* operation, const bool& finished, int timeoutMs)
{
    if (operation == nullptr)
        return false;
    // A cancelled operation calls back no more, so the query on the caller's stack may go.
    const bool ok = runUntil ([&finished] { return finished; }, timeoutMs);
    if (! ok)
        pa_operation_cancel (operation);
    pa_operation_unref (operation);
    return ok;
}

bool PulseLink::isReady() const noexcept
{
    return ctx != nullptr && pa_context_get_state (ctx) == PA_CONTEXT_READY;
}

juce::String PulseLink::defaultSinkName (int timeoutMs)
{
    if (! isReady())
        return {};
    ServerQuery query;
    if (! finish (pa_context_get_server_info (ctx, onServerInfo, &query), query.finished, timeoutMs))
        return {};
    return query.defaultSink;
}

bool PulseLink::querySink (const juce::String& name, juce::uint32 index, SinkFormat& result, int timeoutMs)
{
    if (! isReady())
        return false;
    SinkQuery query;
    query.result = &result;
    // A non-empty name wins over index. The result may already be filled when false is returned,
    // if the entry came but the end marker did not.
    auto* op = name.isNotEmpty() ? pa_context_get_sink_info_by_name (ctx, name.toRawUTF8(), onSinkInfo, &query)
                                 : pa_context_get_sink_info_by_index (ctx, index, onSinkInfo, &query);
    return finish (op, query.finished, timeoutMs) && query.found;
}

bool PulseLink::listSinkInputs (std::vector<SinkInput>& result, int timeoutMs)
{
    if (! isReady())
        return false;
    SinkInputQuery query;
    // Entries are appended, so what the vector held before stays, and a wait that times out may
    // leave part of the list in it.
    query.result = &result;
    auto* op = pa_context_get_sink_input_info_list (ctx, onSinkInputInfo, &query);
    return finish (op, query.finished, timeoutMs);
}
} // namespace Audio
