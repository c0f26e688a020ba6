#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** One instrument of the catalogue; a plain value. The field names are the catalogue file's keys. */
struct InstrumentCatalogItem
{
    /** "analog:", "studio:" and "vst3:" ids, or a pack item's id; compared case-sensitively. */
    juce::String id;
    juce::String display_name;
    /** One of the families of getFamilyNames, or a family read from the file. */
    juce::String family;
    juce::String canonical_role;
    juce::String pack_name;
    /** "orvane_analog", "orvane_studio", "vst3", "xpm", "sfz", "sf2", "audio",
        "multisample_folder" (and "multisample", "sample" from older files). */
    juce::String source_type;
    /** With '/' separators; empty for built-in presets. */
    juce::String path;
    /** When set, the item is the user's default for this role; no two items share one. */
    juce::String pinned_role;
    juce::StringArray tags;
    bool favorite = false;
    bool user_edited = false;
};

/** One indexed pack folder. */
struct InstrumentCatalogSource
{
    juce::String root_path;
    juce::String pack_name;
    bool copied_to_library = false;
    /** Newest modification time of the folder tree when it was last indexed. */
    juce::int64 dir_mtime_ns = 0;
    int file_count = 0;
};

/** The user's edits of one item, kept by item id so that they outlive re-indexing. Empty texts and
    an empty tag list keep the item's own values; the favourite flag and the pin always apply. */
struct InstrumentCatalogUserOverride
{
    juce::String display_name;
    juce::String family;
    juce::String canonical_role;
    juce::StringArray tags;
    bool favorite = false;
    juce::String pinned_role;
};
} // namespace hxv
