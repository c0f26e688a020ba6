/*
 * Builds the instrument picker's sub-menus, turns instrument ids into display text and finds saved
 * kit files. Menu items are numbered as a fixed base plus an index into a list, so the code that
 * handles a choice has to subtract the same base and read the same list. The text functions try a
 * known name first and fall back on the id itself. Kit lists come from a worker thread: a call
 * returns what the last finished scan found and starts a new scan, whose result is stored on the
 * message thread.
 */
#include "ui/arrangement/TrackInstrumentMenuSections.h"

#include "instruments/BuiltInSynthPresets.h"
#include "project/DrumKitName.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "util/TaskThreads.h"

#include <map>
#include <set>

namespace UI
{
namespace
{
// The text up to and including the first colon is dropped, so "x:warm_pad" gives "warm pad". An id
// without a colon gives an empty string, which the callers test for before they build their text.
juce::String afterColonWithBlanks (const juce::String& id)
{
    return id.fromFirstOccurrenceOf (":", false, false).replace ("_", " ").trim();
}

juce::String upperFirst (const juce::String& text) { return text.substring (0, 1).toUpperCase(); }
} // namespace

void addAnalogPresetMenu (juce::PopupMenu& menu, const juce::String& currentId)
{
    const auto presets = hxv::getAnalogSynthPresets();
    juce::PopupMenu sub;
    // Preset 7 gets id 1001007. The studio presets start at 1001100, so this range has room for
    // 100 entries.
    for (int i = 0; i < presets.size(); ++i)
        sub.addItem (1001000 + i, presets[i].name + " [" + presets[i].category + "]", true,
                     presets[i].id.equalsIgnoreCase (currentId));
    menu.addSubMenu ("Orvane Analog (" + juce::String (presets.size()) + ")", sub);
}

void addStudioPresetMenu (juce::PopupMenu& menu, const juce::String& currentId)
{
    struct Section
    {
        int model;
        const char* label;
    };
    static constexpr Section sections[] = {
        { 1, "FM / Electric Piano" }, { 2, "Waveguide Pluck" }, { 3, "Physical Drums" }, { 4, "Ensemble" }, { 0, "808 Bass" }
    };
    const auto presets = hxv::getStudioSynthPresets();
    juce::PopupMenu outer;
    for (auto& section : sections)
    {
        juce::PopupMenu sub;
        int count = 0;
        for (int i = 0; i < presets.size(); ++i)
            if (presets[i].model == section.model)
            {
                // The id uses the preset's index in the whole list and not its place in the
                // section, so ids stay unique across sections and lead straight back to the
                // preset.
                sub.addItem (1001100 + i, presets[i].name + " [" + presets[i].category + "]", true,
                             presets[i].id.equalsIgnoreCase (currentId));
                ++count;
            }
        if (count > 0)
            outer.addSubMenu (juce::String (section.label) + " (" + juce::String (count) + ")", sub);
    }
    menu.addSubMenu ("Orvane Studio (" + juce::String (presets.size()) + ")", outer);
}

void addVst3InstrumentMenu (juce::PopupMenu& menu, const std::vector<Vst3InstrumentChoice>& instruments,
                            const juce::String& currentId)
{
    juce::PopupMenu sub;
    if (instruments.empty())
        sub.addItem (1001999, "(No VST3 plugins scanned - click Scan VST3)", false);
    for (size_t i = 0; i < instruments.size(); ++i)
    {
        auto text = instruments[i].name.trim();
        if (text.isEmpty())
            text = instruments[i].id.fromFirstOccurrenceOf (":", false, false);
        sub.addItem (1002000 + (int) i, text, true, instruments[i].id.equalsIgnoreCase (currentId));
    }
    menu.addSubMenu ("Installed VST3 (" + juce::String ((int) instruments.size()) + ")", sub);
}

void addSavedKitsMenu (juce::PopupMenu& menu, const juce::StringArray& kitPaths, const juce::String& currentKitPath)
{
    juce::PopupMenu sub;
    if (kitPaths.isEmpty())
        sub.addItem (1002999, "(No saved kits yet - use Save Kit in Pad Deck / Chop Editor)", false);
    const juce::File currentKit = juce::File::isAbsolutePath (currentKitPath) ? juce::File (currentKitPath) : juce::File();
    for (int i = 0; i < kitPaths.size(); ++i)
    {
        // Native paths: the file name without extension, compared case-sensitively as the file system does.
        const juce::File kit (kitPaths[i]);
        auto text = kit.getFileNameWithoutExtension().trim();
        if (text.isEmpty())
            text = kit.getFileName();
        // The plain text comparison can still tick a kit whose path is not absolute, and the check
        // for an empty path keeps every row unticked when no kit is set.
        const bool ticked = currentKitPath.isNotEmpty() && (currentKitPath == kitPaths[i] || currentKit == kit);
        sub.addItem (1003000 + i, text, true, ticked);
    }
    menu.addSubMenu ("Saved Sample Kits (" + juce::String (kitPaths.size()) + ")", sub);
}

// Adds one source's instruments straight into the menu when there are at most 22, or else in
// sub-menus of 22: 50 entries make runs of 22, 22 and 6. Nothing here sorts them, so a label such
// as "A-F (22)" is a true range only when entryIndices follows the names' order.
void addCatalogItemsChunked (juce::PopupMenu& menu, const SharedInstrumentCatalog::SourceGroup& sourceGroup,
                             const SharedInstrumentCatalog& catalogue, const juce::String& currentId)
{
    constexpr size_t runLength = 22;
    auto addItem = [&] (juce::PopupMenu& target, int index) {
        const auto& entry = catalogue.entries[(size_t) index];
        // The id carries the index in the catalogue's entries, so it means the same instrument
        // whichever sub-menu shows it, as long as the catalogue is unchanged.
        target.addItem (200000 + index, entry.displayName, true, entry.id == currentId);
    };
    const auto& indexes = sourceGroup.entryIndices;
    if (indexes.size() <= runLength)
    {
        for (int index : indexes)
            addItem (menu, index);
        return;
    }
    for (size_t start = 0; start < indexes.size(); start += runLength)
    {
        const size_t end = juce::jmin (indexes.size(), start + runLength);
        juce::PopupMenu run;
        for (size_t k = start; k < end; ++k)
            addItem (run, indexes[k]);
        const auto label = upperFirst (catalogue.entries[(size_t) indexes[start]].displayName) + "-"
                           + upperFirst (catalogue.entries[(size_t) indexes[end - 1]].displayName) + " ("
                           + juce::String ((int) (end - start)) + ")";
        menu.addSubMenu (label, run);
    }
}

void addCatalogCategoryMenus (juce::PopupMenu& menu, const SharedInstrumentCatalog& catalogue, const juce::String& currentId)
{
    if (catalogue.groups.empty())
    {
        menu.addItem (199995, "No scanned instruments yet (use Tools -> Instruments)", false);
        return;
    }
    for (auto& group : catalogue.groups)
    {
        juce::PopupMenu categoryMenu;
        // A lone source small enough to need no runs goes directly into the category, which saves
        // a menu level. The 22 here has to match runLength in addCatalogItemsChunked.
        if (group.sources.size() == 1 && group.totalCount <= 22)
        {
            addCatalogItemsChunked (categoryMenu, group.sources.front(), catalogue, currentId);
        }
        else
        {
            for (auto& source : group.sources)
            {
                juce::PopupMenu sourceMenu;
                addCatalogItemsChunked (sourceMenu, source, catalogue, currentId);
                categoryMenu.addSubMenu (source.source + " (" + juce::String ((int) source.entryIndices.size()) + ")",
                                         sourceMenu);
            }
        }
        menu.addSubMenu (group.category + " (" + juce::String (group.totalCount) + ")", categoryMenu);
    }
}

juce::String getGeneralMidiDrumKitName (int program) { return Project::generalMidiDrumKitName (program); }

juce::String getAnalogPresetDisplayText (const juce::String& id)
{
    for (auto& preset : hxv::getAnalogSynthPresets())
        if (preset.id.equalsIgnoreCase (id))
            return preset.name + " (Analog)";
    const auto rest = afterColonWithBlanks (id);
    return rest.isEmpty() ? juce::String ("Orvane Analog") : "Orvane Analog: " + rest;
}

juce::String getStudioPresetDisplayText (const juce::String& id)
{
    for (auto& preset : hxv::getStudioSynthPresets())
        if (preset.id.equalsIgnoreCase (id))
            return preset.name + " (Studio)";
    const auto rest = afterColonWithBlanks (id);
    return rest.isEmpty() ? juce::String ("Orvane Studio") : rest + " (Studio)";
}

// Looks for a name among the scanned plugins, then in the catalogue if there is one, then in the
// id's own text, and settles on a generic label when all are blank. A plugin with a matching id
// but a blank name is passed over.
juce::String getVst3DisplayText (const juce::String& id, const std::vector<Vst3InstrumentChoice>& instruments,
                                 const SharedInstrumentCatalog* catalogue)
{
    juce::String text;
    for (auto& choice : instruments)
        if (choice.id.equalsIgnoreCase (id) && choice.name.trim().isNotEmpty())
        {
            text = choice.name.trim();
            break;
        }
    if (text.isEmpty() && catalogue != nullptr)
        if (auto found = catalogue->indexById.find (id.toStdString()); found != catalogue->indexById.end())
            text = catalogue->entries[(size_t) found->second].displayName.trim();
    if (text.isEmpty())
        text = afterColonWithBlanks (id);
    if (text.isEmpty())
        return "VST3 Instrument (VST3)";
    return text.endsWithIgnoreCase ("(VST3)") ? text : text + " (VST3)";
}

namespace
{
juce::File resolveKitFolder (const juce::File& folder)
{
    return folder == juce::File() ? juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                        .getChildFile ("Orvane")
                                        .getChildFile ("UserKits")
                                  : folder;
}

// Message thread only: the scans' results and the folders being scanned, by full path.
struct KitScanState
{
    std::map<juce::String, juce::StringArray> lastFound;
    std::set<juce::String> running;
};

/** The scan threads, joined when the framework shuts down and before its message queue goes, so a
    scan that ends then never posts into a queue being destroyed. */
struct KitScanThreads : private juce::DeletedAtShutdown
{
    ~KitScanThreads() override { clearSingletonInstance(); }

    util::TaskThreads threads;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (KitScanThreads)
};

JUCE_IMPLEMENT_SINGLETON (KitScanThreads)

KitScanState& kitScanState()
{
    static KitScanState state;
    return state;
}
} // namespace

juce::StringArray getUserKitFilesAndRescan (const juce::File& folder)
{
    const auto root = resolveKitFolder (folder);
    // An empty folder and the spelled-out default folder resolve to the same key, so they share
    // one scan and one result.
    const auto key = root.getFullPathName();
    auto& state = kitScanState();

    // The walk goes down every sub-folder, which can take long on a large or network folder.
    if (state.running.insert (key).second)
    {
        // The thread gets copies of root and key because it outlives this call, and it leaves
        // KitScanState alone. Only the posted message touches that state, which is why no lock is
        // needed.
        const bool launched = KitScanThreads::getInstance()->threads.start ([root, key] {
            auto found = listUserKitFiles (root);
            juce::MessageManager::callAsync ([key, found = std::move (found)] {
                auto& s = kitScanState();
                // The list is stored and the running mark removed in one message, so code on the
                // message thread never sees the scan as ended with its result still absent.
                s.lastFound[key] = found;
                s.running.erase (key);
            });
        });
        if (! launched)
        {
            // No message will come to remove the mark, and leaving it would block later scans of
            // this folder.
            state.running.erase (key);
            juce::Logger::writeToLog ("Could not start the saved kit scan of " + key);
        }
    }

    const auto found = state.lastFound.find (key);
    return found != state.lastFound.end() ? found->second : juce::StringArray();
}

bool isUserKitScanRunning (const juce::File& folder)
{
    return kitScanState().running.count (resolveKitFolder (folder).getFullPathName()) > 0;
}

// Runs on the scan thread, so it must not use the message thread's scan state. A folder that does
// not exist gives an empty list.
juce::StringArray listUserKitFiles (const juce::File& folder)
{
    const auto root = resolveKitFolder (folder);
    juce::StringArray paths;
    if (! root.isDirectory())
        return paths;
    for (auto& file : root.findChildFiles (juce::File::findFiles, true, "*.xpm"))
        paths.add (file.getFullPathName());
    // The false means that case counts, so "B.xpm" comes before "a.xpm" in the same folder.
    paths.sort (false);
    return paths;
}
} // namespace UI
