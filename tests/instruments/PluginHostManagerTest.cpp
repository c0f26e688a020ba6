#include "instruments/PluginHostManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (PluginHostManager, CreateFailsWithTheReasonAndLeavesTheSlotEmpty)
{
    testsupport::TempFolder temp;
    hxv::PluginHostManager host;

    juce::PluginDescription synth;
    synth.name = "Fake Synth";
    synth.pluginFormatName = "VST3";
    synth.fileOrIdentifier = temp.getChildFile ("Fake.vst3").getFullPathName();
    synth.uniqueId = 42;
    synth.isInstrument = true;
    juce::KnownPluginList list;
    list.addType (synth);
    const auto listFile = temp.getChildFile ("vst3_plugins.xml");
    ASSERT_TRUE (list.createXml()->writeTo (listFile));
    ASSERT_TRUE (host.loadKnownPluginList (listFile));
    EXPECT_FALSE (host.loadKnownPluginList (temp.getChildFile ("none.xml")));
    EXPECT_FALSE (host.loadKnownPluginList (temp.getFolder()));

    struct Case { juce::String id; const char* errorStart; };
    const Case cases[] = { { "vst3:nothing", "VST3 plugin not found in known plugin list: " },
                           { "vst3:", "VST3 plugin not found in known plugin list: " },
                           { "vst3:" + synth.createIdentifierString(), "Failed to instantiate VST3 plugin: " } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        std::unique_ptr<hxv::IHostedInstrument> instrument;
        juce::String error;
        host.createInstrument (instrument, c.id, 0.0, 0, error);
        EXPECT_EQ (instrument, nullptr);
        EXPECT_TRUE (error.startsWith (c.errorStart)) << error;
    }
}

TEST (PluginHostManager, ReadsSearchPathsFromJson)
{
    testsupport::TempFolder temp;
    hxv::PluginHostManager host;
    const auto json = temp.getChildFile ("vst3_paths.json");
    json.replaceWithText ("{\"paths\": [\"" + temp.getFolder().getFullPathName() + "\", \"relative\", 3]}");
    host.loadSearchPaths (json);
    ASSERT_EQ (host.getSearchPaths().getNumPaths(), 1);
    EXPECT_EQ (host.getSearchPaths()[0], temp.getFolder());

    host.loadSearchPaths (temp.getChildFile ("missing.json"));
    EXPECT_EQ (host.getSearchPaths().getNumPaths(), 1) << "a missing file changes nothing";
    EXPECT_TRUE (hxv::getKnownPluginsFile().getFullPathName().endsWith (".orvane/vst3_plugins.xml"));
}
