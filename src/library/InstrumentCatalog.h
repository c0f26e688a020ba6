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

/** "instrument_catalog.json" in the ".orvane" folder of the user's home folder. */
juce::File getInstrumentCatalogFile();

/** The application's one instrument catalogue; owned by the engine. Message thread. */
class InstrumentCatalog
{
public:
    InstrumentCatalog() = default;

    /** Reads the file; a missing or unreadable file leaves the catalogue empty. */
    juce::Result load (const juce::File& file);

    /** Exact id through the id index; else, for a non-empty id, a built-in preset whose id
        matches ignoring case; else null. Takes no lock. */
    const InstrumentCatalogItem* findItem (const juce::String& instrumentId) const;

    const std::vector<InstrumentCatalogItem>& getItems() const noexcept { return items; }
    void addBuiltInPreset (const InstrumentCatalogItem& item) { builtInPresets.push_back (item); }

private:
    void rebuildIndex();

    std::vector<InstrumentCatalogItem> items;
    std::vector<InstrumentCatalogItem> builtInPresets;
    std::map<juce::String, size_t> idIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentCatalog)
};
} // namespace hxv
