#pragma once

#include "instruments/PluginInstrumentInfo.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    Tells the backend's instrument catalogue of scanned VST3 instruments and of indexed sample
    pack folders: one JSON-RPC POST on a detached thread, whose answer and failure are dropped.
*/
struct CatalogPost
{
    static constexpr const char* defaultEndpoint = "http://127.0.0.1:8765/jsonrpc";
    static constexpr int timeoutMs = 2000;

    juce::String endpoint;
    juce::String body;
    int connectionTimeoutMs = timeoutMs;

    /** The "catalog/register_vst3" request, its "plugins" in scan order (empty when none). */
    static juce::var buildRegisterVst3Request (const std::vector<hxv::PluginInstrumentInfo>& plugins);
    /** The "catalog/import" request with the folder's path in '/' form. */
    static juce::var buildImportRequest (const juce::File& folder, bool copyIntoLibrary);

    /** Posts the body and reads the answer to its end; every failure stays silent. */
    void run() const;
    /** Runs a copy on a detached thread of its own. */
    static void launch (const juce::String& endpoint, const juce::var& request);
};
