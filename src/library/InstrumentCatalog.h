#pragma once

#include "library/InstrumentCatalogItem.h"
#include "library/PackFolderScan.h"
#include "util/PublishedSnapshot.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace hxv
{
/** One plug-in as the catalogue takes it from the plug-in host. */
struct PluginCatalogEntry
{
    juce::String id, name, manufacturer, category, file;
};

/** A path as the catalogue compares folders: trimmed, '/' separators, no trailing '/'. Letter
    case counts where file names are case-sensitive. */
juce::String catalogPathKey (const juce::String& path);
/** Whether a pack item lies in the folder with this key; built-in presets and plug-ins never do. */
bool isItemUnderRoot (const InstrumentCatalogItem& item, const juce::String& rootKey);

/** "instrument_catalog.json" in the ".orvane" folder of the user's home folder. */
juce::File getInstrumentCatalogFile();
/** The folder "library" there, where copied packs go. */
juce::File getInstrumentLibraryDir();

/**
    The application's one list of instruments a track can be given: the eight built-in analog
    presets (always present, at the front unless the file placed them elsewhere), pack items and
    plug-ins, with the user's overrides applied. The sixteen studio presets are looked up and
    listed beside the items but are never among them. Owned by the engine.

    Every operation except findItemCopy and readItem runs on the message thread. Each change ends
    by publishing an immutable copy of the items and their id index, which those two read from any
    thread (the audio thread included) without a lock.
*/
class InstrumentCatalog
{
public:
    /** Holds exactly the eight analog presets. */
    InstrumentCatalog();
    ~InstrumentCatalog();

    /** Replaces the whole content with the file's; true when the file parsed to a JSON object.
        Otherwise only the analog presets remain. An existing file that does not parse is first
        copied to "<name>.bad" beside it, so the next save does not lose it, and problem (when
        given) gets a text for the user; a missing file is no problem. */
    bool load (const juce::File& file, juce::String* problem = nullptr);
    /** Writes the file through a temporary file swapped in; the old file stays as it was when
        anything fails. */
    bool save (const juce::File& file) const;

    /** The item with exactly this id, else the studio preset whose id matches ignoring case, else
        null. Valid until the next change of the items. */
    const InstrumentCatalogItem* findItem (const juce::String& id) const;

    /** findItem for any thread, as a copy (which allocates). */
    std::optional<InstrumentCatalogItem> findItemCopy (const juce::String& id) const;

    /** findItem for any thread without allocating: calls reader with the item while it is safe to
        read and returns whether there was one. */
    template <typename Reader>
    bool readItem (const juce::String& id, Reader&& reader) const
    {
        return published.read ([&] (const Snapshot* snapshot)
                               {
                                   const auto* item = lookUp (snapshot, id);
                                   if (item != nullptr)
                                       reader (*item);
                                   return item != nullptr;
                               });
    }

    /** Copies of the items that contain every word of the search text and pass the filter ("All",
        "Analog", "Studio", "VST3" or a family), favourites first, then pinned items, then by
        family, pack and name. */
    std::vector<InstrumentCatalogItem> listItems (const juce::String& searchText,
                                                  const juce::String& familyFilter) const;

    /** What one filter can list, already in list order, with the lower-cased text each entry is
        searched in: a search box narrows it key by key without copying or sorting the catalogue.
        The entries point into the items published when it was made (held here, so a base stays
        valid whatever the catalogue does since) and into the studio presets. */
    struct SearchBase
    {
        std::vector<const InstrumentCatalogItem*> items;
        std::vector<const juce::String*> texts;
        /** Listed only while the search has words (the studio presets beside the items). */
        std::vector<bool> searchOnly;
        std::shared_ptr<const void> itemsHeld, textsHeld;
    };

    SearchBase makeSearchBase (const juce::String& familyFilter) const;
    /** The indices into base.items of what listItems (searchText, the base's filter) lists, in its order. */
    static std::vector<int> search (const SearchBase& base, const juce::String& searchText);
    /** Goes up with every change of the items, so a view knows when what it made from them is stale. */
    int getChangeCount() const noexcept { return changeCount; }

    /** Records the user's edit of one item and applies it. Empty texts and an empty tag list keep
        the item's current values; a pinned role is taken from every other item and override. */
    void setUserOverride (const juce::String& id, const juce::String& family, const juce::String& role,
                          const juce::String& displayName, const juce::StringArray& tags, bool favorite,
                          const juce::String& pinnedRole);

    const std::vector<InstrumentCatalogSource>& getSources() const noexcept { return sources; }
    const std::vector<InstrumentCatalogItem>& getItems() const noexcept { return items; }
    const std::map<juce::String, InstrumentCatalogUserOverride>& getUserOverrides() const noexcept { return overrides; }
    /** Seconds since 1970 (UTC) with a millisecond fraction. */
    double getUpdatedAt() const noexcept { return updatedAt; }

    /** Indexes the folder, or first its copy in the library folder, as a source and returns the
        number of items found; 0 when the folder is not a directory. copiedToLibrary (when given)
        tells whether the copy really happened: a failed copy indexes the folder in place. */
    int addPackFolder (const juce::File& folder, bool copyIntoLibrary, const juce::File& libraryDir,
                       bool* copiedToLibrary = nullptr);
    /** Replaces the folder's items and source record by a fresh scan; the number of items. */
    int indexPackFolder (const juce::File& root, const juce::String& packName, bool copiedToLibrary);
    /** Indexes again every source whose folder changed since; returns how many. */
    int reindexChangedSources();
    /** The merge step of indexPackFolder for a fingerprint and scan made elsewhere (on a worker
        thread); the number of items. */
    int applyPackScan (const juce::File& root, const juce::String& packName, bool copiedToLibrary,
                       FolderFingerprint fingerprint, std::vector<InstrumentCatalogItem> scanned);

    /** Replaces every "vst3" item by one per plug-in entry; the number made. */
    int refreshVst3Items (const std::vector<PluginCatalogEntry>& plugins);

    /** An instrument id for a track named trackText in the genre, or empty. Reads files on disk to
        check that the instrument can play. */
    juce::String suggestInstrumentForTrack (const juce::String& trackText, const juce::String& genre) const;

private:
    struct Snapshot;

    void rebuildIdIndex();
    void addMissingBuiltInPresets();
    void applyUserOverrides();
    /** sameIds: only the items' values changed since the last publish, so its id index is kept. */
    void publishSnapshot (bool sameIds = false);
    /** After items were replaced or added: now as updated_at, the presets back, the overrides
        applied, the index rebuilt and a copy published. */
    void finishItemChange();
    void resetToBuiltIns();
    juce::String findBestCatalogItemForFamily (const juce::String& family, const juce::String& role,
                                               const juce::StringArray& genreWords, const juce::String& genre) const;
    juce::String playableItemIdOrEmpty (const juce::String& id) const;

    /** Whole seconds since 1970 plus the milliseconds as a fraction. */
    static double now();
    static const InstrumentCatalogItem* lookUp (const Snapshot* snapshot, const juce::String& id);

    std::vector<InstrumentCatalogSource> sources;
    std::vector<InstrumentCatalogItem> items;
    std::map<juce::String, InstrumentCatalogUserOverride> overrides;
    std::map<juce::String, size_t> idIndex;
    double updatedAt = 0.0;
    int changeCount = 0;

    util::PublishedSnapshot<Snapshot> published;
    /** The search texts of the published items, then of the studio presets, made at the first
        search base after a change. */
    mutable std::shared_ptr<const std::vector<juce::String>> searchTexts;
    mutable int searchTextsChangeCount = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentCatalog)
};
} // namespace hxv
