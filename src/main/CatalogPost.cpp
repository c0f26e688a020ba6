/*
 * Builds the parameter objects for the backend's catalogue calls as juce::var trees and sends a
 * JSON-RPC call without waiting for its outcome. The property names are the keys the backend
 * reads.
 */
#include "main/CatalogPost.h"

#include "backend/JsonRpcClient.h"

juce::var CatalogPost::registerVst3Params (const std::vector<hxv::PluginInstrumentInfo>& plugins)
{
    juce::Array<juce::var> list;

    for (const auto& info : plugins)
    {
        // DynamicObject is reference counted: the var made from it below takes ownership, so it is
        // never deleted by hand.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", info.id);
        entry->setProperty ("display_name", info.displayName);
        entry->setProperty ("manufacturer", info.manufacturer);
        entry->setProperty ("category", info.category);
        entry->setProperty ("file_or_identifier", info.fileOrIdentifier);
        list.add (juce::var (entry));
    }

    auto* params = new juce::DynamicObject();
    params->setProperty ("plugins", list);
    return juce::var (params);
}

juce::var CatalogPost::importParams (const juce::File& folder, bool copyIntoLibrary)
{
    auto* params = new juce::DynamicObject();
    // For example, C:\Packs\Drums is sent as C:/Packs/Drums.
    params->setProperty ("folder", folder.getFullPathName().replaceCharacter ('\\', '/'));
    params->setProperty ("copy_into_library", copyIntoLibrary);
    return juce::var (params);
}

void CatalogPost::post (const juce::String& endpoint, const juce::String& method, const juce::var& params)
{
    // The call keeps going once the client is gone; only its answer is dropped, which is all we want.
    JsonRpcClient client (endpoint);
    // The empty last argument means no callback, so the caller never learns of a failure.
    client.call (method, params, {});
}
