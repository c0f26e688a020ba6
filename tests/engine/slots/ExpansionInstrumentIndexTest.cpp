#include "engine/slots/ExpansionInstrumentIndex.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray allIds (const hxv::ExpansionInstrumentIndex& index)
{
    juce::StringArray ids;

    for (const auto& [category, presets] : index.getPresetsByCategory())
        ids.addArray (presets);

    ids.sort (false);
    return ids;
}
} // namespace

// The catalogue's sources are scanned one after another: each scan keeps what the others found
// and replaces only its own folder's presets.
TEST (ExpansionInstrumentIndex, ScanningSeveralFoldersKeepsEachFoldersPresets)
{
    testsupport::TempFolder temp;
    const auto first = temp.getChildFile ("first"), second = temp.getChildFile ("second");
    testsupport::writeMpcProgram (first.getChildFile ("Keys/Rhodes.xpm"), "Keygroup", "Rhodes");
    testsupport::writeMpcProgram (second.getChildFile ("Kits/Boom.xpm"), "Drum", "Boom");
    testsupport::writeMpcProgram (second.getChildFile ("Kits/Bap.xpm"), "Drum", "Bap");

    hxv::ExpansionInstrumentIndex index;
    EXPECT_EQ (index.scanExpansionsFolder (first), 1);
    EXPECT_EQ (index.scanExpansionsFolder (second), 1);
    EXPECT_EQ (allIds (index), juce::StringArray ({ "xpm:Keys/Rhodes.xpm", "xpm:Kits/Bap.xpm", "xpm:Kits/Boom.xpm" }));

    // A program removed from the second folder leaves it on its rescan; the first folder's stays.
    ASSERT_TRUE (second.getChildFile ("Kits/Bap.xpm").deleteFile());
    index.scanExpansionsFolder (second);
    EXPECT_EQ (allIds (index), juce::StringArray ({ "xpm:Keys/Rhodes.xpm", "xpm:Kits/Boom.xpm" }));

    // A folder that is gone drops only what it gave.
    ASSERT_TRUE (first.deleteRecursively());
    EXPECT_EQ (index.scanExpansionsFolder (first), 0);
    EXPECT_EQ (allIds (index), juce::StringArray ({ "xpm:Kits/Boom.xpm" }));

    const juce::ScopedLock sl (index.getLock());
    const auto* boom = index.findPreset ("xpm:Kits/Boom.xpm");
    ASSERT_NE (boom, nullptr);
    EXPECT_EQ (boom->displayName, "Boom");
}
