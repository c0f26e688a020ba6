#include "instruments/PluginHostManager.h"

#include "util/Json.h"
#include "util/XmlText.h"

namespace hxv
{
juce::File getKnownPluginsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane")
        .getChildFile ("vst3_plugins.xml");
}

PluginHostManager::~PluginHostManager()
{
    stopScan();
}

void PluginHostManager::createInstrument (std::unique_ptr<IHostedInstrument>& instrument,
                                          const juce::String& instrumentId, double sampleRate, int blockSize,
                                          juce::String& error)
{
    instrument.reset();
    juce::ignoreUnused (sampleRate, blockSize); // prepared for once hosting exists

    const auto key = instrumentId.trim().fromFirstOccurrenceOf (":", false, false).trim();
    const juce::PluginDescription* found = nullptr;
    const auto types = knownPlugins.getTypes();

    for (const auto& type : types)
        if (type.pluginFormatName == "VST3"
            && (type.createIdentifierString() == key || type.fileOrIdentifier == key || type.name == key))
        {
            found = &type;
            break;
        }

    if (! isVst3InstrumentId (instrumentId) || found == nullptr)
    {
        error = "VST3 plugin not found in known plugin list: " + instrumentId;
        return;
    }

    if (knownPlugins.getBlacklistedFiles().contains (found->fileOrIdentifier))
    {
        error = "VST3 plugin is blacklisted after a previous crash: " + found->name;
        return;
    }

    error = "Failed to instantiate VST3 plugin: " + found->name + " (plug-in hosting is not built yet)";
}

bool PluginHostManager::loadKnownPluginList (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    juce::String error;
    const auto xml = util::parseXmlFile (file, util::BadUtf8::replace, error);

    if (xml == nullptr || ! xml->hasTagName ("KNOWNPLUGINS"))
        return false;

    knownPlugins.recreateFromXml (*xml);
    return true;
}

void PluginHostManager::loadSearchPaths (const juce::File& jsonFile)
{
    if (! jsonFile.existsAsFile())
        return;

    const auto text = util::readTextFile (jsonFile, util::BadUtf8::replace);
    const auto parsed = text.has_value() ? util::parseJson (*text) : juce::var();

    if (! parsed.isObject() || ! parsed["paths"].isArray())
        return;

    juce::FileSearchPath paths;

    for (const auto& entry : *parsed["paths"].getArray())
        if (entry.isString() && juce::File::isAbsolutePath (entry.toString()))
            paths.add (juce::File (entry.toString()));

    searchPaths = paths;
}

void PluginHostManager::stopScan()
{
    // No scan worker exists in this form, so there is nothing to wait for.
    scanning = false;
}
} // namespace hxv
