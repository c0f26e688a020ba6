/*
 * Checks how a folder of note-named samples becomes one playable preset. A note is read from each
 * file name, the samples are ordered by note, and the keys are shared out among them as zones. The
 * tests cover the name reading, the zone edges and the folders that give no zones.
 */
#include "library/MultisampleFolderPreset.h"
#include "library/PackFolderScan.h"

#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (MultisampleFolderPreset, NoteNamesGiveMidiNotesWithC3AsSixty)
{
    // With C3 as 60, a note is 12 * (octave + 2) plus its semitone: F#2 is 48 + 6 = 54. G9 would
    // be 139 and is held at 127. A bare number needs three digits, so "060" counts and "60" does
    // not. Of two notes in one name the first is taken, and -1 means none.
    const struct
    {
        const char* stem;
        int note;
    } cases[] = { { "Piano_C3", 60 },        { "Strings F#2 soft", 54 }, { "Pad-Db3", 61 },  { "Bass 060", 60 },
                  { "x bb1", 46 },           { "Cs5", 85 },              { "Piano_C1", 36 }, { "Piano_C7", 108 },
                  { "a0 low", 33 },          { "Lead_G9", 127 },          { "Bass 60", -1 },  { "Kick 01", -1 },
                  { "Soft C3 then D4", 60 }, { "", -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (hxv::noteNumberOfStem (c.stem), c.note) << c.stem;
}

TEST (MultisampleFolderPreset, EachSampleCoversTheKeysHalfwayToItsNeighbours)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("Piano");
    // Eight of these files make zones. "Piano_C4 alt" shares note 72 with "Piano_C4" and gets
    // none. The "._" file, the names without a note, the text file and the sample in a subfolder
    // are left out.
    ASSERT_TRUE (testsupport::writeFiles (folder, { "Piano_C1.wav", "Piano_C2.wav", "Piano_C3.wav", "Piano_C4.wav", "Piano_C4 alt.wav",
                                                    "Piano_C5.wav", "Piano_C6.wav", "Piano_C7.flac", "Piano_F#4.aif", "._Piano_C8.wav",
                                                    "Room tone.wav", "notes.txt", "Deep/Piano_C0.wav" }));

    // With an empty name as the last argument, the preset is named after the folder.
    const auto record = hxv::makeMultisampleFolderPreset (folder, "multisample_folder:pack:00000000", {});
    EXPECT_EQ (record.displayName, "Piano");
    EXPECT_EQ (record.id, "multisample_folder:pack:00000000");

    // A zone ends at the midpoint to the next root, rounded down, and the next one starts a key
    // higher: between 72 and 78 the edge is 75, so F#4 starts at 76. The first zone reaches down
    // to 0 and the last up to 127, leaving no key silent.
    const struct
    {
        int root, low, high;
        const char* file;
    } zones[] = { { 36, 0, 42, "Piano_C1" },  { 48, 43, 54, "Piano_C2" },   { 60, 55, 66, "Piano_C3" },
                  { 72, 67, 75, "Piano_C4" }, { 78, 76, 81, "Piano_F#4" },  { 84, 82, 90, "Piano_C5" },
                  { 96, 91, 102, "Piano_C6" }, { 108, 103, 127, "Piano_C7" } };

    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ (record.zones.size(), std::size (zones));
    for (size_t i = 0; i < record.zones.size(); ++i)
    {
        const auto& zone = record.zones[i];
        SCOPED_TRACE (zones[i].file);
        EXPECT_EQ (zone.rootNote, zones[i].root);
        EXPECT_EQ (zone.lowNote, zones[i].low);
        EXPECT_EQ (zone.highNote, zones[i].high);
        EXPECT_EQ (juce::File (zone.samplePath).getFileNameWithoutExtension(), zones[i].file);
        EXPECT_EQ (juce::File (zone.samplePath).getParentDirectory(), folder);
    }
}

TEST (MultisampleFolderPreset, AFolderWithoutNoteNamedSamplesGivesNoZones)
{
    testsupport::TempFolder temp;
    ASSERT_TRUE (testsupport::writeFiles (temp.getChildFile ("Kit"), { "Kick.wav", "Snare 01.wav" }));

    // Three ways to have no zones: names without a note ("01" has too few digits), a folder that
    // does not exist, and a file given in place of a folder.
    for (const auto& folder : { temp.getChildFile ("Kit"), temp.getChildFile ("missing"), temp.getChildFile ("Kit/Kick.wav") })
        EXPECT_TRUE (hxv::makeMultisampleFolderPreset (folder, "x", "X").zones.empty()) << folder.getFullPathName();
}
