/*
 * Checks how an imported MIDI track gets its shown name, instrument name and instrument id, how
 * loose instrument words and program numbers become readable names, and which controller numbers
 * an import keeps. The tests pass literal input to free functions in Project and compare what
 * comes back, so they share no state and can run in any order.
 */
#include "project/MidiImportNames.h"

#include <gtest/gtest.h>

namespace
{
TEST (MidiImportNames, DescribeImportedTrack)
{
    struct Case
    {
        const char* name;
        int program;
        bool drums;
        const char* display;
        const char* instrumentName;
        const char* instrumentId;
    };
    // A program of -1 stands for no program. "Lead: masenqo" is turned round to "Masenqo (Lead)";
    // adding program 73 changes the id to "gm_program:73" but the name still comes from the word.
    // A name with nothing before or after the colon stays as typed.
    const Case cases[] = {
        { "Lead: masenqo", -1, false, "Masenqo (Lead)", "Masenqo", "gm_program:masenqo" },
        { "Lead: masenqo", 73, false, "Masenqo (Lead)", "Masenqo", "gm_program:73" },
        { "Keys: e_piano [take a]", -1, true, "Electric Piano (Keys)", "Electric Piano", "gm_program:drums" },
        { "rhodes: Rhodes", -1, false, "Rhodes", "Rhodes", "gm_program:rhodes" },
        { "Lead: steel_drum", -1, false, "Steel Drum (Lead)", "Steel Drum", "gm_program:steel_drum" },
        { "Piano", 0, false, "Piano", "Acoustic Grand Piano", "gm_program:0" },
        { "Beat", -1, true, "Beat", "Drums", "gm_program:drums" },
        { " Pad [x] ", -1, false, "Pad", "", "" },
        { ":odd", -1, false, ":odd", "", "" },
        { "Lead:", 5, false, "Lead:", "Electric Piano 2", "gm_program:5" },
        { "[x]", -1, false, "[x]", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto naming = Project::describeImportedTrack (c.name, c.program, c.drums);
        EXPECT_EQ (naming.displayName, c.display);
        EXPECT_EQ (naming.instrumentName, c.instrumentName);
        EXPECT_EQ (naming.instrumentId, c.instrumentId);
    }
}

TEST (MidiImportNames, InstrumentWordsProgramsAndControllers)
{
    EXPECT_EQ (Project::prettyInstrumentName ("  MASINKO "), "Masenqo");
    EXPECT_EQ (Project::prettyInstrumentName ("808"), "808 Bass");
    EXPECT_EQ (Project::prettyInstrumentName ("big__brass  section"), "Big Brass Section");
    EXPECT_EQ (Project::prettyInstrumentName ("   "), "");

    EXPECT_EQ (Project::gmProgramName (0), "Acoustic Grand Piano");
    EXPECT_EQ (Project::gmProgramName (33), "Electric Bass Finger");
    EXPECT_EQ (Project::gmProgramName (127), "Gunshot");
    EXPECT_EQ (Project::gmProgramName (128), "GM Program 128");
    EXPECT_EQ (Project::gmProgramName (-1), "GM Program -1");

    juce::Array<int> kept;
    // Trying the whole 0 to 127 range makes an extra controller fail the comparison just as a
    // missing one does.
    for (int controller = 0; controller < 128; ++controller)
        if (Project::isImportedController (controller))
            kept.add (controller);
    EXPECT_EQ (kept, juce::Array<int> ({ 0, 1, 5, 7, 10, 11, 32, 64, 65, 74 }));
}
} // namespace
