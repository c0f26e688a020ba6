/*
 * Tests the plug-in host's bookkeeping without loading a real plug-in: instrument ids, lookup, the
 * blacklist, and the files for known plug-ins, search paths and crashes. Descriptions are made by
 * hand and added to a host, which is then queried by id or asked to create an instrument. Files
 * live in a temporary folder per test, and a second host often reads what the first one wrote, so
 * that only the file can carry the result over. The crash list file has to be set before a list is
 * loaded or a scan is run, as both use it.
 */
#include "instruments/PluginHostManager.h"
#include "instruments/Vst3HostedInstrument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace hxv;

namespace
{
// Fills in just the fields these tests depend on. The defaults describe an instrument, so a test
// for effects has to clear isInstrument itself, and descriptions that keep the default file share
// one path.
juce::PluginDescription describe (const juce::String& name, int uniqueId, int deprecatedUid = 0,
                                  const juce::String& file = "/plugins/a.vst3")
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = file;
    d.uniqueId = uniqueId;
    d.deprecatedUid = deprecatedUid;
    d.isInstrument = true;
    return d;
}

// 32-bit FNV-1a, worked out here so the expected id does not come from the code under test. The
// cast to an unsigned byte keeps characters above 0x7F from being sign-extended, and the
// multiplication relies on unsigned wrap-around.
juce::uint32 fnv1a (const char* text)
{
    juce::uint32 hash = 0x811C9DC5u;
    for (auto* p = text; *p != 0; ++p)
        hash = (hash ^ (juce::uint8) *p) * 0x01000193u;
    return hash;
}
} // namespace

TEST (PluginHostManager, InstrumentIds)
{
    struct Case { juce::PluginDescription description; juce::String id; };
    auto descriptive = describe ("  ", 7);
    descriptive.descriptiveName = "Warm Pad";
    // The name becomes lower case, each run of other characters turns into one underscore, and
    // none is left at the end: "Pro Synth 2!" gives pro_synth_2. Eight hex digits follow, from
    // uniqueId, or from deprecatedUid when that is 0, so -1 becomes ffffffff. A blank name falls
    // back to descriptiveName. "!!" leaves no usable character, so the word is "plugin", and with
    // both ids 0 the digits come from a hash of path and name.
    const Case cases[] = {
        { describe ("Pro Synth 2!", 0x2A), "vst3:pro_synth_2_0000002a" },
        { describe ("Lead", 0, 0x10), "vst3:lead_00000010" },
        { describe ("Synth--X", 1), "vst3:synth_x_00000001" },
        { describe ("synth x", 1), "vst3:synth_x_00000001" },
        { describe ("Big", -1), "vst3:big_ffffffff" },
        { descriptive, "vst3:warm_pad_00000007" },
        { describe ("!!", 0, 0, "/p/x.vst3"),
          "vst3:plugin_" + juce::String::toHexString ((juce::int64) fnv1a ("/p/x.vst3|!!")).paddedLeft ('0', 8) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PluginHostManager::makeInstrumentId (c.description), c.id) << c.description.name;

    struct IdCase { const char* text; bool accepted; };
    // The prefix is matched after trimming and in any case, but needs something after it.
    for (const auto& c : { IdCase { "  VST3:x ", true }, IdCase { "vst3:", false }, IdCase { "sfz:/a.sfz", false },
                           IdCase { "vst3:pro_synth_2_0000002a", true } })
        EXPECT_EQ (PluginHostManager::isVst3InstrumentId (c.text), c.accepted) << c.text;
}

TEST (PluginHostManager, LookupAndCreationErrors)
{
    PluginHostManager host;
    testsupport::TempFolder temp;
    host.setCrashListFile (temp.getChildFile ("crash.txt"));
    // No file is ever written at this path, so the plug-in can be looked up but not loaded. Its id
    // ends in 0000002a because 42 is 0x2A.
    const auto fake = describe ("Fake Synth", 42, 0, temp.getChildFile ("Fake.vst3").getFullPathName());
    host.addKnownPlugin (fake);
    auto crashed = describe ("Crashy", 43, 0, "/plugins/crashy.vst3");
    host.addKnownPlugin (crashed);
    auto effect = describe ("Reverb", 44);
    effect.isInstrument = false;
    host.addKnownPlugin (effect);

    EXPECT_TRUE (host.findPluginDescription ("VST3:FAKE_SYNTH_0000002A").has_value()) << "ids match in any case";
    EXPECT_TRUE (host.findPluginDescription (fake.createIdentifierString()).has_value());
    EXPECT_FALSE (host.findPluginDescription ("   ").has_value());

    const auto list = host.getInstrumentPlugins();
    ASSERT_EQ (list.size(), 2u) << "effects are not offered as instruments";
    // Crashy was added after Fake Synth yet comes first, so the list does not follow the order of
    // adding.
    EXPECT_EQ (list[0].displayName, "Crashy");
    EXPECT_EQ (list[1].id, "vst3:fake_synth_0000002a");
    EXPECT_EQ (list[1].formatName, "VST3");

    temp.getChildFile ("crash.txt").replaceWithText ("  /plugins/crashy.vst3  \n\n");
    host.applyCrashBlacklist (temp.getChildFile ("crash.txt"));
    host.applyCrashBlacklist (temp.getChildFile ("crash.txt"));
    EXPECT_EQ (host.getBlacklist(), juce::StringArray ("/plugins/crashy.vst3"))
        << "trimmed, blank lines skipped, never twice";

    struct Case { juce::String id; juce::String error; };
    // One case for each stage creation can stop at: lookup, blacklist, loading. The blacklist
    // holds the path, while the message gives the plug-in's name.
    const Case cases[] = { { "vst3:nothing", "VST3 plugin not found in known plugin list: vst3:nothing" },
                           { "vst3:crashy_0000002b", "VST3 plugin is blacklisted after a previous crash: Crashy" },
                           { "vst3:fake_synth_0000002a", "" } };

    for (const auto& c : cases)
    {
        juce::String error;
        auto instrument = host.createInstrument (c.id, 0.0, 0, error);
        EXPECT_EQ (instrument, nullptr);
        if (c.error.isNotEmpty())
            EXPECT_EQ (error, c.error);
        else
            EXPECT_TRUE (error.isNotEmpty()) << "a missing plug-in file reports why it failed";
    }
}

TEST (PluginHostManager, SearchPathsFile)
{
    testsupport::TempFolder temp;
    PluginHostManager host;
    const auto json = temp.getChildFile ("vst3_paths.json");
    const auto folder = temp.getFolder().getFullPathName();

    // Four entries come down to two: the first is trimmed, the empty one is dropped, and the third
    // then equals the first.
    json.replaceWithText ("{\"paths\": [\" " + folder + " \", \"\", \"" + folder + "\", \"/usr/lib/vst3\"]}");
    ASSERT_TRUE (host.loadSearchPaths (json));
    EXPECT_EQ (host.getUserSearchPaths(), juce::StringArray (folder, "/usr/lib/vst3"));
    const auto folders = host.getSearchFolders();
    EXPECT_EQ (std::count (folders.begin(), folders.end(), juce::String ("/usr/lib/vst3")), 1) << "a default is not added twice";
    EXPECT_TRUE (folders.contains (folder));

    json.replaceWithText ("{\"paths\": \"" + folder + "\"}");
    EXPECT_FALSE (host.loadSearchPaths (json));
    EXPECT_EQ (host.getUserSearchPaths().size(), 2) << "a string instead of an array keeps the old paths";
    EXPECT_FALSE (host.loadSearchPaths (temp.getChildFile ("missing.json")));
    EXPECT_FALSE (host.loadSearchPaths (temp.getFolder()));

    // An empty array is a valid list and clears the paths, unlike the wrong type above, which
    // leaves them alone.
    json.replaceWithText ("{\"paths\": []}");
    EXPECT_TRUE (host.loadSearchPaths (json));
    EXPECT_TRUE (host.getUserSearchPaths().isEmpty());
}

TEST (PluginHostManager, DamagedListsAreSetAsideUnderFreeNamesAndSaySo)
{
    testsupport::TempFolder temp;
    const auto list = temp.getChildFile ("vst3_plugins.xml");
    const auto paths = temp.getChildFile ("vst3_paths.json");
    // Takes the first name the damaged plug-in list would get, which forces the host on to
    // vst3_plugins.xml2.damaged. The paths file finds its first name free.
    temp.getChildFile ("vst3_plugins.xml.damaged").replaceWithText ("kept from before");

    PluginHostManager host;
    // Both texts break off half way, so they fail to parse at all. That is what counts as damage
    // here, not merely unexpected content.
    list.replaceWithText ("<KNOWNPLUGINS><PLUGIN name=\"a\"");
    paths.replaceWithText ("{\"paths\": [[[[");
    EXPECT_FALSE (host.loadKnownPluginList (list));
    EXPECT_FALSE (host.loadSearchPaths (paths));
    EXPECT_EQ (host.getLoadProblems().joinIntoString (" | "),
               "VST3 plug-in list was damaged - kept as vst3_plugins.xml2.damaged, starting with no known plug-ins until "
               "the next scan | VST3 search folder list was damaged - kept as vst3_paths.json.damaged, searching the "
               "default folders only");
    EXPECT_FALSE (list.exists());
    EXPECT_FALSE (paths.exists());
    EXPECT_EQ (temp.getChildFile ("vst3_plugins.xml.damaged").loadFileAsString(), "kept from before");
    EXPECT_EQ (temp.getChildFile ("vst3_plugins.xml2.damaged").loadFileAsString(), "<KNOWNPLUGINS><PLUGIN name=\"a\"");
    EXPECT_EQ (temp.getChildFile ("vst3_paths.json.damaged").loadFileAsString(), "{\"paths\": [[[[");

    // Lists that read, or hold nothing, are left where they are.
    PluginHostManager other;
    // Well-formed JSON of the wrong shape and an empty file both fail to load, but neither is
    // reported or renamed.
    paths.replaceWithText ("{\"paths\": \"one\"}");
    list.create();
    EXPECT_FALSE (other.loadSearchPaths (paths));
    EXPECT_FALSE (other.loadKnownPluginList (list));
    EXPECT_TRUE (other.getLoadProblems().isEmpty());
    EXPECT_TRUE (paths.existsAsFile() && list.existsAsFile());
}

TEST (PluginHostManager, KnownListFilesAndTheCrashListAfterScans)
{
    testsupport::TempFolder temp;
    PluginHostManager host;
    const auto crash = temp.getChildFile ("pedal/vst3_deadmanspedal.txt");
    host.setCrashListFile (crash);
    host.addKnownPlugin (describe ("Keys", 5));

    // The test never creates the "deep" folder, so saving has to do it.
    const auto listFile = temp.getChildFile ("deep/vst3_plugins.xml");
    ASSERT_TRUE (host.saveKnownPluginList (listFile));
    const auto text = listFile.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\r')) << "line feeds only";

    PluginHostManager reloaded;
    // Set before loading, because loadKnownPluginList reads the crash list as it stood at that
    // moment.
    reloaded.setCrashListFile (crash);
    crash.getParentDirectory().createDirectory();
    crash.replaceWithText ("/plugins/bad.vst3\n");
    ASSERT_TRUE (reloaded.loadKnownPluginList (listFile));
    EXPECT_EQ (reloaded.getInstrumentPlugins().size(), 1u);
    EXPECT_TRUE (reloaded.getBlacklist().contains ("/plugins/bad.vst3")) << "loading applies the crash list";
    EXPECT_FALSE (reloaded.loadKnownPluginList (temp.getChildFile ("none.xml")));
    EXPECT_FALSE (reloaded.loadKnownPluginList (temp.getFolder()));

    // A cancelled scan keeps the crash list; a finished one empties it, even with nothing to search.
    reloaded.stopScan();
    // The stop was requested before this scan began and still cancels it. The result of 1 is the
    // Keys entry loaded earlier, as the folder holds no plug-in: the count covers what the host
    // knows, not what this scan found.
    EXPECT_EQ (reloaded.scanForPlugins ({ temp.getFolder().getFullPathName() }, {}), 1);
    EXPECT_EQ (crash.loadFileAsString().trim(), "/plugins/bad.vst3");
    EXPECT_GT (crash.getSize(), 0);

    PluginHostManager fresh;
    fresh.setCrashListFile (crash);
    EXPECT_EQ (fresh.scanForPlugins ({}, {}), 0);
    EXPECT_TRUE (crash.existsAsFile());
    EXPECT_EQ (crash.getSize(), 0);
    // The entry has to reach the blacklist before the file is emptied, or the crash would be
    // forgotten.
    EXPECT_TRUE (fresh.getBlacklist().contains ("/plugins/bad.vst3"));
}
