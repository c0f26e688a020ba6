#include "main/CatalogPost.h"

#include "backend/JsonRpcClient.h"

juce::var CatalogPost::buildRegisterVst3Request (const std::vector<hxv::PluginInstrumentInfo>& plugins)
{
    juce::Array<juce::var> list;

    for (const auto& info : plugins)
    {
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
    return buildJsonRpcRequest ("catalog/register_vst3", juce::var (params), {});
}

juce::var CatalogPost::buildImportRequest (const juce::File& folder, bool copyIntoLibrary)
{
    auto* params = new juce::DynamicObject();
    params->setProperty ("folder", folder.getFullPathName().replaceCharacter ('\\', '/'));
    params->setProperty ("copy_into_library", copyIntoLibrary);
    return buildJsonRpcRequest ("catalog/import", juce::var (params), {});
}

void CatalogPost::run() const
{
    try
    {
        const auto url = juce::URL (endpoint).withPOSTData (body);
        const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                 .withHttpRequestCmd ("POST")
                                 .withExtraHeaders ("Content-Type: application/json\r\n")
                                 .withConnectionTimeoutMs (connectionTimeoutMs)
                                 .withNumRedirectsToFollow (0);

        if (auto stream = url.createInputStream (options))
            stream->readEntireStreamAsString();
    }
    catch (...)
    {
    }
}

void CatalogPost::launch (const juce::String& endpoint, const juce::var& request)
{
    CatalogPost post { endpoint, juce::JSON::toString (request), timeoutMs };
    juce::Thread::launch ([post] { post.run(); });
}
