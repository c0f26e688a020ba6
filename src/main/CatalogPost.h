#pragma once

#include "instruments/PluginInstrumentInfo.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    Fire-and-forget JSON-RPC notices to the backend: the scanned VST3 instruments and indexed
    sample pack folders for its instrument catalogue, and take ratings. Each goes out on a worker
    of the JSON-RPC client; its answer and any failure are dropped.
*/
struct CatalogPost
{
    static constexpr const char* defaultEndpoint = "http://127.0.0.1:8765/jsonrpc";

    /** The "catalog/register_vst3" params, its "plugins" in scan order (empty when none). */
    static juce::var registerVst3Params (const std::vector<hxv::PluginInstrumentInfo>& plugins);
    /** The "catalog/import" params with the folder's path in '/' form. */
    static juce::var importParams (const juce::File& folder, bool copyIntoLibrary);

    /** Sends the call and forgets it. */
    static void post (const juce::String& endpoint, const juce::String& method, const juce::var& params);
};
