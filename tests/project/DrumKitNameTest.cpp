/*
 * Runs a table of names and instrument ids through Project::isDrumKitName and compares each answer
 * with the row's expected value.
 */
#include "project/DrumKitName.h"

#include <gtest/gtest.h>

namespace
{
struct DrumCase
{
    const char* name;
    const char* instrumentId;
    bool expected;
};

TEST (DrumKitName, NamesAndInstrumentIds)
{
    // An id can settle the answer against the name: "Bass" with " drums " is a kit, "Drums" with
    // mpc_pads is not, whatever the id's case or padding. "Steel Drums" and "Drummer" show that
    // containing the letters is not enough.
    const DrumCase cases[] = {
        { "Drums", "mpc_pads", false },
        { "Drums", "  MPC_Pads ", false },
        { "Steel Drums", "", false },
        { "Drummer", "", false },
        { "", "", false },
        { "Bass", "", false },
        { "Drum Kit 2", "", true },
        { "My Drumkit", "", true },
        { "Perc (Drum)", "", true },
        { "  DRUMS: Acoustic  ", "", true },
        { "drum", "", true },
        { "drums 2", "", true },
        { "Bass", "GM_Program:Drums", true },
        { "Bass", "sfz:drum_kit_01", true },
        { "Bass", " drums ", true },
        { "Bass", "midi:drums", true },
        { "Bass", "sf2:MyDrumKit.sf2", true },
        { "Bass", "gm_program:33", false },
        { "Steel Drum", "drums", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.instrumentId);
        EXPECT_EQ (Project::isDrumKitName (c.name, c.instrumentId), c.expected);
    }
}
} // namespace
