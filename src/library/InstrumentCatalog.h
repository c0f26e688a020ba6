#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace hxv
{
/** One instrument of the catalogue. The source type is written in lower case: "sf2", "sfz",
    "xpm", "audio", "sample", "vst3", "orvane_analog", "orvane_studio". */
struct InstrumentCatalogItem
{
    juce::String id;
    juce::String displayName;
    juce::String family { "Unknown" };
    juce::String canonicalRole;
    juce::String sourceType;
    juce::String path;
};

/** A pack folder the catalogue indexes, with the folder's time when it was last indexed. */
struct InstrumentCatalogSource
{
    juce::String folder;
    juce::int64 indexedTime = 0;
};

/** "instrument_catalog.json" in the ".orvane" folder of the user's home folder. */
juce::File getInstrumentCatalogFile();
/** The folder "library" there, where copied packs go. */
juce::File getInstrumentLibraryDir();

/** The application's one instrument catalogue; owned by the engine. Message thread. */
class InstrumentCatalog
{
public:
    InstrumentCatalog() = default;

    /** Reads the file; a missing or unreadable file leaves the catalogue empty. */
    juce::Result load (const juce::File& file);
    /** Writes the sources and items; creates the folder when needed. */
    juce::Result save (const juce::File& file) const;

    /** Indexes the folder (or its copy in the library folder) as a source, replacing the items it
        had; false when the folder does not exist or the copy fails. */
    bool addPackFolder (const juce::File& folder, bool copyIntoLibrary, const juce::File& libraryDir);
    /** Indexes again every source whose folder changed since; returns how many. */
    int reindexChangedSources();
    const std::vector<InstrumentCatalogSource>& getSources() const noexcept { return sources; }

    /** Exact id through the id index; else, for a non-empty id, a built-in preset whose id
        matches ignoring case; else null. Takes no lock. */
    const InstrumentCatalogItem* findItem (const juce::String& instrumentId) const;

    const std::vector<InstrumentCatalogItem>& getItems() const noexcept { return items; }
    void addBuiltInPreset (const InstrumentCatalogItem& item) { builtInPresets.push_back (item); }

private:
    void rebuildIndex();
    void indexSource (InstrumentCatalogSource& source);

    std::vector<InstrumentCatalogSource> sources;

    std::vector<InstrumentCatalogItem> items;
    std::vector<InstrumentCatalogItem> builtInPresets;
    std::map<juce::String, size_t> idIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentCatalog)
};
} // namespace hxv
