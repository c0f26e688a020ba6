/*
 * Asks the backend for its genres and genre packs and has genre mixes composed, turning the
 * outcome into texts for the status line and the prompt panel. The genre request goes out on two
 * independent channels, OSC and JSON-RPC, while a mix uses JSON-RPC alone. Replies come later, so
 * each callback holds a weak reference and does nothing once this object is gone.
 */
#include "main/generation/GenreLists.h"

#include "backend/GenreMix.h"
#include "backend/JsonRpcClient.h"
#include "backend/OSCBridge.h"
#include "util/Json.h"

GenreLists::GenreLists (std::function<bool()> linkUpTest, std::function<void (const juce::String&)> statusSetter,
                        Host& owner)
    : linkUp (std::move (linkUpTest)), setStatus (std::move (statusSetter)), host (owner)
{
}

void GenreLists::requestGenres()
{
    // Only the OSC request depends on the link test. The JSON-RPC request below needs just a
    // client, so either one can go out without the other.
    if (bridge != nullptr && linkUp())
        bridge->requestGenres();

    if (rpcClient != nullptr)
        rpcClient->listGenrePacks ([weak = juce::WeakReference<GenreLists> (this)] (const JsonRpcResponse& r)
                                   {
                                       if (auto* self = weak.get())
                                           self->onGenrePacksReply (r);
                                   });
}

void GenreLists::onGenrePacksReply (const JsonRpcResponse& response)
{
    // Success alone is not enough: the result must also be a JSON object, or the host gets
    // nothing.
    if (response.ok && response.result.getDynamicObject() != nullptr)
    {
        host.genrePacksReceived (util::toJson (response.result, true));
        return;
    }

    // An offline backend is told elsewhere; a reply that came and was refused is told here.
    if (response.wasCutOff())
    {
        const auto text = "Genre packs not loaded: " + response.getErrorText();
        juce::Logger::writeToLog (text);
        setStatus (text);
    }
}

void GenreLists::onGenreMixChanged (const GenreMix& mix, bool active)
{
    // Clearing a mix sends no request; it only updates the panel and the status line.
    if (! active)
    {
        setStatus ("Genre mix cleared");
        host.syncGenreToPromptPanel();
        host.setPromptPanelStatus ("Genre Mix", "Cleared - single genre mode");
        return;
    }

    // A mix without a display name goes by its base genre, so an empty name with base "lofi" shows
    // "Genre mix active: lofi". The callback below keeps its own copy of this label, because the
    // mix reference need not outlive this call.
    const auto label = mix.displayName.isNotEmpty() ? mix.displayName : mix.baseGenre;
    setStatus ("Genre mix active: " + label);
    host.syncGenreToPromptPanel();
    host.setPromptPanelStatus ("Genre Mix", "Composing " + label + "...");

    if (rpcClient != nullptr)
        rpcClient->composeGenreMix (mix, [weak = juce::WeakReference<GenreLists> (this), label] (const JsonRpcResponse& r)
                                    {
                                        if (auto* self = weak.get())
                                            self->onGenreMixPreviewReply (r, label);
                                    });
}

void GenreLists::onGenreMixPreviewReply (const JsonRpcResponse& response, const juce::String& label)
{
    if (response.ok && response.result.getDynamicObject() != nullptr)
    {
        // A reply without "display_name" gives an empty text here, and the label from the request
        // takes its place.
        auto name = response.result.getProperty ("display_name", {}).toString();

        if (name.isEmpty())
            name = label;

        setStatus ("Genre mix ready: " + name);
        host.setPromptPanelStatus ("Genre Mix", "Ready: " + name);
    }
    else if (response.errorMessage.isNotEmpty())
    {
        // The mix stays active and travels with the next request all the same.
        setStatus ("Genre mix preview offline: " + label);
        host.setPromptPanelStatus ("Genre Mix", "Active locally: " + label);
    }
}
