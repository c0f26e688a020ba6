/*
 * Carries every JSON-RPC call of the card: callStems builds the request on the message thread, a
 * detached worker posts it and blocks for the answer, and the reply is queued back to the message
 * thread. The worker owns copies of all it needs, so the card may be destroyed while a call is
 * running.
 */
#include "ui/agentsettings/NeuralStemsCard.h"

#include "ui/agentsettings/AgentSettingsLook.h"

#include <system_error>
#include <thread>

namespace
{
const char* const bridgeOfflineText = "JSON-RPC bridge offline";
const char* const noConnectionText = "Unable to connect to JSON-RPC bridge";

// What one worker owns: copies only, so it never reads the card, and a weak reference tested on the
// message thread alone.
struct NeuralStemsRpcJob
{
    juce::WeakReference<NeuralStemsCard> card;
    juce::String endpoint, body, method, id;
    NeuralStemsCard::RpcReply reply;

    void run()
    {
        auto response = postJsonRpcRequest (endpoint, body, method, id, NeuralStemsCard::timeoutForMethod (method),
                                            noConnectionText);
        if (reply == nullptr)
            return;

        juce::MessageManager::callAsync (
            [target = card, callback = std::move (reply), response = std::move (response)]
            {
                // A card deleted in the meantime drops the answer, so the callback does not run.
                if (target.get() != nullptr)
                    callback (response.ok, response.result, response.errorMessage);
            });
    }
};
} // namespace

int NeuralStemsCard::timeoutForMethod (const juce::String& method)
{
    if (method == "stems/start_local")
        return 20000;
    if (method == "stems/stop_local" || method == "stems/offload_vram")
        return 10000;
    return 3500;
}

void NeuralStemsCard::callStems (const juce::String& method, const juce::var& params, RpcReply reply)
{
    ++rpcCounter;
    const auto id = "stem_rpc_" + juce::String (rpcCounter);
    const auto request = buildJsonRpcRequest (method, params, id);
    auto* client = host.client();

    // Here the reply runs before callStems returns, so callers must set their labels and flags
    // before calling.
    if (client == nullptr || ! client->networkEnabled || client->getEndpoint().isEmpty())
    {
        if (reply != nullptr)
            reply (false, {}, bridgeOfflineText);
        return;
    }

    NeuralStemsRpcJob job { juce::WeakReference<NeuralStemsCard> (this), client->getEndpoint(),
                            settingsJsonText (request), method, id, std::move (reply) };
    // Copied before job is moved into the thread's lambda; if the thread cannot be created, this
    // copy still delivers an answer.
    auto fallback = job.reply;

    try
    {
        std::thread ([job = std::move (job), counted = std::make_unique<JsonRpcCallInFlight>()]() mutable
                     {
                         {
                             auto owned = std::move (job); // gone before the count drops
                             owned.run();
                         }
                         // Released last, after the job and its callback are gone, so the count
                         // covers the worker's whole use of them.
                         counted.reset();
                     })
            .detach();
    }
    catch (const std::system_error&)
    {
        if (fallback != nullptr)
            fallback (false, {}, "Unable to start a worker thread for " + method);
    }
}
