#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** What a pack item's names say about it. */
struct InstrumentClassification
{
    /** One of the ten names of getFamilyNames. */
    juce::String family { "Unknown" };
    /** A snake-case role such as "rhodes" or "808_bass"; "unknown" when no word decides. */
    juce::String canonicalRole { "unknown" };
    juce::String displayName;
    /** Lower-case, without duplicates, in the order added. */
    juce::StringArray tags;
};

/** Family, role, display name and genre tags of a sample file, instrument file or note-named
    folder, from its own name and the folders between it and the pack root (the root's own name
    never counts). The program type is that of an MPC program and empty for other kinds. Looks
    only at whether the pack root exists; any thread. */
InstrumentClassification classifySampleSource (const juce::File& source, const juce::File& packRoot,
                                               const juce::String& programType);
} // namespace hxv
