/*
 * Keeps the known VST3 plug-ins, the user's extra search folders and the crash blacklist, and
 * turns a plug-in id into a prepared instrument. The state sits in one shared object; its
 * managerLock is held for short copies in and out, so callers work on their own copies. The lists
 * are read from and written to files given by the caller, with default places in one folder under
 * the home directory. Ids are not stored: each listing or lookup derives them again from the
 * plug-in's description, so a change to that derivation breaks ids kept elsewhere.
 */
#include "instruments/PluginHostManager.h"

#include "instruments/PluginHostShared.h"
#include "instruments/Vst3HostedInstrument.h"
#include "util/DamagedFile.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"
#include "util/XmlText.h"

#include <algorithm>
#include <cmath>

namespace hxv
{
namespace
{
juce::File orvaneFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane");
}

// Linux paths compare exactly: two folders differing in case are two folders.
void addFolderIfAbsent (juce::StringArray& list, const juce::String& path)
{
    // The trimmed text serves only for this test; the list gets the path exactly as passed.
    if (path.trim().isEmpty())
        return;

    // The first spelling of a folder keeps its place, so the order of calls sets the search order.
    for (const auto& entry : list)
        if (juce::File::createFileWithoutCheckingPath (entry) == juce::File::createFileWithoutCheckingPath (path))
            return;

    list.add (path);
}

// Runs of other characters become one underscore, and none is left at either end: "Grand  Piano
// (v2)" gives "grand_piano_v2". Letters outside a-z count as separators too.
juce::String makeIdSlug (const juce::String& baseName)
{
    juce::String slug;
    bool lastWasSeparator = false;

    const auto lower = baseName.trim().toLowerCase();

    for (auto p = lower.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            slug += c;
            lastWasSeparator = false;
        }
        else if (slug.isNotEmpty() && ! lastWasSeparator)
        {
            slug += '_';
            lastWasSeparator = true;
        }
    }

    while (slug.endsWithChar ('_'))
        slug = slug.dropLastCharacters (1);

    // A name without any ASCII letter or digit still needs a readable part, so it becomes
    // "plugin"; the number that follows it in the id tells such plug-ins apart.
    return slug.isNotEmpty() ? slug : juce::String ("plugin");
}

// 32-bit FNV-1a over the UTF-8 bytes. It gives the same number in every session, which ids need,
// and the unsigned multiplication wraps as the hash expects.
juce::uint32 fnv1a (const juce::String& text)
{
    juce::uint32 hash = 0x811C9DC5u;
    const auto utf8 = text.toUTF8();

    for (auto* p = utf8.getAddress(); *p != 0; ++p)
    {
        // The cast keeps a byte above 127 from being sign-extended, which would flip the upper 24
        // bits of the hash as well.
        hash ^= (juce::uint8) *p;
        hash *= 0x01000193u;
    }

    return hash;
}
} // namespace

juce::File getKnownPluginsFile() { return PluginHostManager::getKnownPluginsFile(); }

//==============================================================================
juce::File PluginHostManager::getKnownPluginsFile() { return orvaneFolder().getChildFile ("vst3_plugins.xml"); }
juce::File PluginHostManager::getSearchPathsFile() { return orvaneFolder().getChildFile ("vst3_paths.json"); }
juce::File PluginHostManager::getDefaultCrashListFile() { return orvaneFolder().getChildFile ("vst3_deadmanspedal.txt"); }

juce::File PluginHostManager::getCrashListFile() const
{
    const juce::ScopedLock sl (shared->managerLock);
    return shared->crashListFile;
}

void PluginHostManager::setCrashListFile (const juce::File& file)
{
    const juce::ScopedLock sl (shared->managerLock);
    shared->crashListFile = file;
}

void PluginHostManager::setScanHelper (const juce::File& helper)
{
    const juce::ScopedLock sl (shared->managerLock);
    shared->scanHelper = helper;
}

juce::File PluginHostManager::getScanHelper() const
{
    const juce::ScopedLock sl (shared->managerLock);
    return shared->scanHelper;
}

juce::String PluginHostManager::getLastScanError() const
{
    const juce::ScopedLock sl (shared->managerLock);
    return shared->lastScanError;
}

// Read without managerLock, so polling it does not wait for whoever holds the lock.
bool PluginHostManager::isScanning() const noexcept { return shared->scanning.load(); }

//==============================================================================
bool PluginHostManager::loadKnownPluginList (const juce::File& file)
{
    // A file that does not exist yet is an ordinary first start: false, and no entry among the
    // load problems.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    juce::String error;
    const auto xml = util::parseXmlFile (file, util::BadUtf8::replace, error);

    if (xml == nullptr)
    {
        setAsideDamagedList (file, "VST3 plug-in list", "starting with no known plug-ins until the next scan");
        return false;
    }

    shared->knownPlugins.recreateFromXml (*xml);
    // This has to follow recreateFromXml, which clears the blacklist before filling it from the
    // XML; crash entries added earlier would be lost.
    applyCrashBlacklist (getCrashListFile());
    return true;
}

std::unique_ptr<juce::XmlElement> PluginHostManager::createKnownPluginListXml() const
{
    return shared->knownPlugins.createXml();
}

bool PluginHostManager::saveKnownPluginList (const juce::File& file)
{
    const auto xml = shared->knownPlugins.createXml();
    if (xml == nullptr)
        return false;

    return writeTextFileReplacing (file, xml->toString());
}

bool PluginHostManager::writeTextFileReplacing (const juce::File& file, const juce::String& text)
{
    if (file.getFullPathName().isEmpty())
        return false;

    // On the first save the settings folder may not exist yet, so it is created here.
    if (! file.getParentDirectory().isDirectory() && ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // JUCE writes XML with CR LF line ends by default; dropping each CR leaves plain LF in the
    // file.
    return util::replaceFileWithText (file, text.removeCharacters ("\r")).wasOk();
}

bool PluginHostManager::loadSearchPaths (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto text = util::readTextFile (file, util::BadUtf8::replace);
    juce::String error;
    const auto parsed = text.has_value() ? util::parseJson (*text, &error) : juce::var();

    // Only unreadable text or broken JSON is set aside. Valid JSON of another shape stays where it
    // is and just fails the next test.
    if (! text.has_value() || error.isNotEmpty())
        setAsideDamagedList (file, "VST3 search folder list", "searching the default folders only");

    if (! parsed.isObject() || ! parsed["paths"].isArray())
        return false;

    // Collected apart from the shared list, so a load that fails leaves the earlier folders in
    // force. A good file replaces them, and an empty array clears them.
    juce::StringArray paths;

    for (const auto& entry : *parsed["paths"].getArray())
    {
        const auto path = entry.toString().trim();
        if (path.isEmpty())
            continue;

        // An absolute path passes through getChildFile as an absolute path; a relative one is
        // resolved against the current working directory, so "synths" under /home/me becomes
        // /home/me/synths.
        addFolderIfAbsent (paths, juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName());
    }

    const juce::ScopedLock sl (shared->managerLock);
    shared->userSearchPaths = paths;
    return true;
}

void PluginHostManager::setAsideDamagedList (const juce::File& file, const juce::String& what, const juce::String& then)
{
    // An empty file holds nothing to recover.
    if (file.getSize() <= 0)
        return;

    // The disk work is done before the lock is taken, so other threads do not wait on it.
    const auto notice = util::setAsideDamagedFile (file, what, then);
    const juce::ScopedLock sl (shared->managerLock);
    shared->loadProblems.add (notice);
}

juce::StringArray PluginHostManager::getLoadProblems() const
{
    const juce::ScopedLock sl (shared->managerLock);
    return shared->loadProblems;
}

juce::StringArray PluginHostManager::getUserSearchPaths() const
{
    const juce::ScopedLock sl (shared->managerLock);
    return shared->userSearchPaths;
}

juce::StringArray PluginHostManager::getDefaultVst3Folders()
{
    juce::StringArray folders;
    const auto defaults = juce::VST3PluginFormat().getDefaultLocationsToSearch();

    for (int i = 0; i < defaults.getNumPaths(); ++i)
        addFolderIfAbsent (folders, defaults[i].getFullPathName());

    return folders;
}

juce::StringArray PluginHostManager::getSearchFolders() const
{
    // Defaults come first, so a user folder that repeats one of them adds nothing and the default
    // keeps its place.
    auto folders = getDefaultVst3Folders();

    for (const auto& path : getUserSearchPaths())
        addFolderIfAbsent (folders, path);

    return folders;
}

//==============================================================================
juce::String PluginHostManager::makeInstrumentId (const juce::PluginDescription& description)
{
    juce::String base;

    if (description.name.trim().isNotEmpty())
        base = description.name;
    else if (description.descriptiveName.trim().isNotEmpty())
        base = description.descriptiveName;
    else
        base = "plugin";

    juce::uint32 number;

    // Zero means that the format gave no number. The last resort hashes the file together with the
    // name, so two plug-ins of one name in different files differ, but moving the file changes the
    // id.
    if (description.uniqueId != 0)
        number = (juce::uint32) description.uniqueId;
    else if (description.deprecatedUid != 0)
        number = (juce::uint32) description.deprecatedUid;
    else
        number = fnv1a (description.fileOrIdentifier + "|" + base);

    // "Warm Keys" with uniqueId 0x1a2b gives "vst3:warm_keys_00001a2b". Going through uint32 first
    // keeps a negative uniqueId at eight digits: -1 becomes ffffffff, not sixteen f's.
    return "vst3:" + makeIdSlug (base) + "_" + juce::String::toHexString ((juce::int64) number).paddedLeft ('0', 8);
}

std::optional<juce::PluginDescription> PluginHostManager::findPluginDescription (const juce::String& id) const
{
    const auto wanted = id.trim();
    if (wanted.isEmpty())
        return std::nullopt;

    // The list is copied under the lock and searched outside it, as an id is built for each entry
    // on the way.
    juce::Array<juce::PluginDescription> types;
    {
        const juce::ScopedLock sl (shared->managerLock);
        types = shared->knownPlugins.getTypes();
    }

    // Accepts this class's id in any case, or JUCE's own identifier string exactly. The first
    // match wins.
    for (const auto& type : types)
        if (makeInstrumentId (type).equalsIgnoreCase (wanted) || type.createIdentifierString() == wanted)
            return type;

    return std::nullopt;
}

std::vector<PluginInstrumentInfo> PluginHostManager::Shared::instrumentPlugins()
{
    juce::Array<juce::PluginDescription> types;
    {
        const juce::ScopedLock sl (managerLock);
        types = knownPlugins.getTypes();
    }

    std::vector<PluginInstrumentInfo> result;

    for (const auto& type : types)
    {
        // Effects and other formats are left out; an entry with no format name counts as VST3.
        if (! type.isInstrument
            || ! (type.pluginFormatName.isEmpty() || type.pluginFormatName.equalsIgnoreCase ("VST3")))
            continue;

        PluginInstrumentInfo info;
        info.id = makeInstrumentId (type);
        info.displayName = type.name.isNotEmpty() ? type.name : type.descriptiveName;
        info.manufacturer = type.manufacturerName;
        info.category = type.category;
        info.fileOrIdentifier = type.fileOrIdentifier;
        info.formatName = type.pluginFormatName.isNotEmpty() ? type.pluginFormatName : juce::String ("VST3");
        result.push_back (info);
    }

    std::sort (result.begin(), result.end(),
               [] (const PluginInstrumentInfo& a, const PluginInstrumentInfo& b)
               {
                   const auto byName = a.displayName.compareIgnoreCase (b.displayName);
                   // Names that differ only in case compare as equal, so the id decides and the
                   // order does not depend on the order of the known list.
                   return byName != 0 ? byName < 0 : a.id.compare (b.id) < 0;
               });
    return result;
}

std::vector<PluginInstrumentInfo> PluginHostManager::getInstrumentPlugins() const { return shared->instrumentPlugins(); }

std::unique_ptr<Vst3HostedInstrument> PluginHostManager::createInstrument (const juce::String& id, double sampleRate,
                                                                           int blockSize, juce::String& error)
{
    error.clear();
    const auto description = findPluginDescription (id);

    if (! description.has_value())
    {
        error = "VST3 plugin not found in known plugin list: " + id;
        return {};
    }

    // Lookup still finds a blacklisted plug-in, so it is refused here, before its code is loaded
    // into this process, where another crash would end the host.
    if (description->fileOrIdentifier.isNotEmpty()
        && shared->knownPlugins.getBlacklistedFiles().contains (description->fileOrIdentifier))
    {
        error = "VST3 plugin is blacklisted after a previous crash: " + description->name;
        return {};
    }

    // NaN and negative rates fail the comparison and infinity fails isfinite; all fall back to
    // 44100. A block size of zero or less becomes 1.
    const auto rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    const auto block = juce::jmax (1, blockSize);
    auto instance = shared->formatManager.createPluginInstance (*description, rate, block, error);

    if (instance == nullptr)
    {
        // The format's own message is kept when there is one, so the caller gets a reason for each
        // failure.
        if (error.isEmpty())
            error = "Failed to instantiate VST3 plugin: " + description->name;
        return {};
    }

    error.clear();
    // The instrument takes over the instance. Its id is derived anew, so a plug-in asked for by
    // JUCE's identifier string still carries the "vst3:" form.
    auto instrument = std::make_unique<Vst3HostedInstrument> (
        std::move (instance), makeInstrumentId (*description),
        description->name.isNotEmpty() ? description->name : description->descriptiveName,
        description->pluginFormatName.isNotEmpty() ? description->pluginFormatName : juce::String ("VST3"));
    // Prepared with the same corrected rate and block size that the instance was created with, not
    // the raw arguments.
    instrument->prepareToPlay (rate, block);
    return instrument;
}

//==============================================================================
void PluginHostManager::Shared::applyCrashBlacklist (const juce::File& crashList)
{
    if (crashList.getFullPathName().isEmpty() || ! crashList.existsAsFile())
        return;

    juce::StringArray lines;
    lines.addLines (crashList.loadFileAsString());

    // One path per line, with blank lines skipped. Entries are only added, so applying the same
    // file again changes nothing.
    for (const auto& line : lines)
    {
        const auto path = line.trim();
        if (path.isNotEmpty() && ! knownPlugins.getBlacklistedFiles().contains (path))
            knownPlugins.addToBlacklist (path);
    }
}

void PluginHostManager::applyCrashBlacklist (const juce::File& crashList) { shared->applyCrashBlacklist (crashList); }

juce::StringArray PluginHostManager::getBlacklist() const { return shared->knownPlugins.getBlacklistedFiles(); }

void PluginHostManager::addKnownPlugin (const juce::PluginDescription& description)
{
    // Changes the list in memory only; it reaches the disk with the next saveKnownPluginList.
    shared->knownPlugins.addType (description);
}
} // namespace hxv
