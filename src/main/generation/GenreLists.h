#pragma once

/*  The backend's genre lists and genre mixes.

    What it is for: asks the backend for its genres and genre packs, and composes a genre mix's
    preview, telling the prompt panel and the status line how that went.
    What it must never do: change the genre a request uses (the selector and the generation area
    decide that), or block on a reply.
    Thread: the message thread; the JSON-RPC replies come back on it and are dropped once this is gone.
*/

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

class JsonRpcClient;
class OSCBridge;
struct GenreMix;
struct JsonRpcResponse;

class GenreLists
{
public:
    /** What the genre lists tell the window. Every operation has an empty default. */
    class Host
    {
    public:
        virtual ~Host() = default;

        virtual void genrePacksReceived (const juce::String& /*json*/) {}
        virtual void syncGenreToPromptPanel() {}
        virtual void setPromptPanelStatus (const juce::String& /*title*/, const juce::String& /*text*/) {}
    };

    /** linkUp says whether the link is up for the genre list's OSC request. */
    GenreLists (std::function<bool()> linkUp, std::function<void (const juce::String&)> setStatus, Host& host);

    void setBridge (OSCBridge* newBridge) noexcept { bridge = newBridge; }
    /** The prompt panel's JSON-RPC client, for the genre packs and genre mixes; may be null. */
    void setJsonRpcClient (JsonRpcClient* client) noexcept { rpcClient = client; }

    void requestGenres();
    void onGenreMixChanged (const GenreMix& mix, bool active);

private:
    void onGenrePacksReply (const JsonRpcResponse& response);
    void onGenreMixPreviewReply (const JsonRpcResponse& response, const juce::String& label);

    std::function<bool()> linkUp;
    std::function<void (const juce::String&)> setStatus;
    Host& host;
    OSCBridge* bridge = nullptr;
    JsonRpcClient* rpcClient = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GenreLists)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenreLists)
};
