#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace hxv
{
struct InstrumentPresetRecord;
}

namespace UI
{
/** The one list of instrument choices behind every track header's picker. Immutable once built and
    shared by pointer on the message thread; a rebuild makes a new one. */
struct SharedInstrumentCatalog
{
    struct Entry
    {
        juce::String id, displayName, category, source;
    };

    struct SourceGroup
    {
        juce::String source;
        std::vector<int> entryIndices;
    };

    struct CategoryGroup
    {
        juce::String category;
        int totalCount = 0;
        std::vector<SourceGroup> sources;
    };

    std::vector<Entry> entries;
    std::unordered_map<std::string, int> indexById;
    std::vector<CategoryGroup> groups;
};

using PresetsByCategory = std::map<juce::String, std::vector<const hxv::InstrumentPresetRecord*>>;

std::shared_ptr<SharedInstrumentCatalog> buildSharedInstrumentCatalog (
    const PresetsByCategory& expansionPresets,
    const std::vector<SharedInstrumentCatalog::Entry>& hostEntries);

std::shared_ptr<SharedInstrumentCatalog> assembleSharedInstrumentCatalog (
    const std::vector<SharedInstrumentCatalog::Entry>& expansionEntries,
    const std::vector<SharedInstrumentCatalog::Entry>& hostEntries);

/** Built on first use from the built-in presets only; its groups are empty. */
std::shared_ptr<SharedInstrumentCatalog> getDefaultSharedInstrumentCatalog();

juce::String normaliseInstrumentCategory (const juce::String& category);
int instrumentCategoryRank (const juce::String& category);
juce::String cleanExpansionPresetName (const juce::String& name, const juce::String& category);
/** Strips a leading word followed by a blank, "-" or "_"; true when it did. */
bool stripLeadingWord (juce::String& text, const juce::String& word);
} // namespace UI
