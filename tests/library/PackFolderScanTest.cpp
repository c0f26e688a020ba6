/*
 * Checks the walk that turns a pack folder into catalogue items, and the ids those items get.
 * Scanning, fingerprinting and copying are run on the same trees, because they must agree on the
 * depth limit, on links and on cancelling. Real files, links and permissions are set up in
 * temporary folders, and results are compared as ordered lists of kind and file name. The id, note
 * name and program type helpers are tested first, on their own.
 */
#include "library/PackFolderScan.h"

#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
/** Writes the files (relative paths) with a few bytes each. */

juce::StringArray kindsOf (const std::vector<hxv::InstrumentCatalogItem>& items)
{
    // One "kind filename" entry per item in scan order, so comparing the joined string checks
    // kinds, names and order at once.
    juce::StringArray kinds;
    for (const auto& item : items)
        kinds.add (item.source_type + " " + juce::File (item.path).getFileName());
    return kinds;
}

// Builds a relative path of the given depth: nested (3) is "d1/d2/d3".
juce::String nested (int levels)
{
    juce::StringArray parts;
    for (int i = 1; i <= levels; ++i)
        parts.add ("d" + juce::String (i));
    return parts.joinIntoString ("/");
}
} // namespace

TEST (PackFolderScan, IdsJoinKindPackNameAndAHashOfTheRelativePath)
{
    // The parts are kind, pack name, file name without extension, and hash. The path "." stands
    // for the pack root itself and has no name part, so that id has three parts instead of four.
    const struct
    {
        const char *kind, *pack, *relative, *expected;
    } cases[] = {
        { "audio", "My Pack", "Kicks/Kick 01.wav", "audio:my_pack:kick_01:cd9cda9a" },
        { "multisample_folder", "My Pack", ".", "multisample_folder:my_pack:c25ecfc9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hxv::makeCatalogItemId (c.kind, c.pack, c.relative), c.expected) << c.relative;

    // Equal names in two folders differ only in the hash; long pack names are cut to 24 characters.
    const auto a = hxv::makeCatalogItemId ("audio", "An Extremely Long Pack Name Indeed", "Kicks/Kick 01.wav");
    const auto b = hxv::makeCatalogItemId ("audio", "An Extremely Long Pack Name Indeed", "Loops/Kick 01.wav");
    EXPECT_TRUE (a.startsWith ("audio:an_extremely_long_pack_n:kick_01:")) << a;
    // Compares everything up to and including the last colon, which is the whole id except the
    // hash.
    EXPECT_EQ (a.upToLastOccurrenceOf (":", true, false), b.upToLastOccurrenceOf (":", true, false));
    EXPECT_NE (a, b);

    // A run of symbols becomes one underscore, and none is left at the end: " (" gives "_" and the
    // closing bracket nothing.
    EXPECT_EQ (hxv::makeIdSlug ("Grand-Piano/V2 (x)"), "grand_piano_v2_x");
    EXPECT_EQ (hxv::hashHex8 ("").length(), 8);
    EXPECT_EQ (hxv::hashHex8 (""), "811c9dc5");
}

TEST (PackFolderScan, NoteNamedStemsAndProgramTypes)
{
    // The octave is a single digit, so "C10" is no note, and H is not a note letter. Three digits
    // alone are not enough: "060" counts and "023" does not.
    const struct
    {
        const char* stem;
        bool noteNamed;
    } stems[] = { { "Piano_C4", true },  { "Strings F#2 soft", true }, { "Pad-Db3", true },   { "Bass 060", true },
                  { "x bb1", true },     { "Cs5", true },              { "Bass 60", false },  { "Lead_C10", false },
                  { "Kick 01", false },  { "Bass 023", false },        { "H4 hit", false },   { "", false } };
    for (const auto& s : stems)
        EXPECT_EQ (hxv::isNoteNamedStem (s.stem), s.noteNamed) << s.stem;

    testsupport::TempFolder temp;
    // Tag and attribute names match in any case and the value is trimmed, but it must stand in
    // double quotes. In the last row the tag ends 2061 characters in and is not found, since only
    // the start of a file is read.
    const struct
    {
        juce::String text;
        const char* type;
    } programs[] = {
        { "<?xml version=\"1.0\"?>\n<MPCVObject><Program type=\" Keygroup \">", "Keygroup" },
        { "<MPCVObject><program TYPE=\"Drum\"><Name>x</Name></program>", "Drum" },
        { "<Program type='Keygroup'>", "" },
        { "<Program name=\"x\">", "" },
        { juce::String::repeatedString (" ", 2040) + "<Program type=\"Drum\">", "" },
    };
    int n = 0;
    for (const auto& p : programs)
    {
        const auto file = temp.getChildFile ("p" + juce::String (n++) + ".xpm");
        ASSERT_TRUE (file.replaceWithText (p.text));
        EXPECT_EQ (hxv::readXpmProgramType (file), p.type) << p.text.substring (0, 40);
    }
    EXPECT_EQ (hxv::readXpmProgramType (temp.getChildFile ("missing.xpm")), "");
}

TEST (PackFolderScan, FoldersGiveTheirKindsInDepthFirstOrder)
{
    testsupport::TempFolder temp;
    const auto seven = temp.getChildFile ("Seven");
    ASSERT_TRUE (testsupport::writeFiles (seven, { "Piano_C1.wav", "Piano_C2.wav", "Piano_C3.wav", "Piano_C4.wav", "Piano_C5.wav", "Piano_C6.wav",
                         "Piano_C7.wav" }));
    // Seven note-named samples collapse into one item for the folder itself, which is why its id
    // is made from ".".
    const auto items = hxv::scanPackFolder (seven, "My Pack");
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].source_type, "multisample_folder");
    EXPECT_EQ (items[0].id, hxv::makeCatalogItemId ("multisample_folder", "My Pack", "."));
    EXPECT_EQ (items[0].pack_name, "My Pack");
    EXPECT_TRUE (items[0].tags.contains ("multisample_folder"));

    // Six files stay six samples although every one is note-named, while the folder of ten below
    // passes with six notes. The minimum size therefore counts all samples in the folder, and the
    // share of note names is a separate condition.
    const auto six = temp.getChildFile ("Six");
    ASSERT_TRUE (testsupport::writeFiles (six, { "Piano_C1.wav", "Piano_C2.wav", "Piano_C3.wav", "Piano_C4.wav", "Piano_C5.wav", "Piano_C6.wav" }));
    EXPECT_EQ (kindsOf (hxv::scanPackFolder (six, "P")).joinIntoString (","),
               "audio Piano_C1.wav,audio Piano_C2.wav,audio Piano_C3.wav,audio Piano_C4.wav,audio Piano_C5.wav,audio Piano_C6.wav");

    // Ten files, six note-named: exactly 60 % is one instrument; five are ten samples.
    const auto ten = temp.getChildFile ("Ten");
    ASSERT_TRUE (testsupport::writeFiles (ten, { "a C1.wav", "b C2.wav", "c C3.wav", "d C4.wav", "e C5.wav", "f C6.wav", "g.wav", "h.wav", "i.wav", "j.wav" }));
    EXPECT_EQ (hxv::scanPackFolder (ten, "P").size(), 1u);
    // The rename keeps ten files but leaves five notes, 50 %, which is under the limit.
    temp.getChildFile ("Ten/f C6.wav").moveFileTo (temp.getChildFile ("Ten/f.wav"));
    EXPECT_EQ (hxv::scanPackFolder (ten, "P").size(), 10u);

    // A program with its Samples folder gives the program only; a folder named otherwise is listed.
    const auto kit = temp.getChildFile ("Kit");
    // A folder's programs come first, then its subfolders by name. Beside.wav is dropped because
    // it lies next to a program. Directly inside Samples, K1 and K2 are dropped too, but
    // Samples/Kicks is still walked and gives Deep.wav. Sub holds just an sf2 bank, which does not
    // claim its Samples folder, so S.wav is listed. The folders _Archive, .git and __MACOSX are
    // not entered.
    ASSERT_TRUE (testsupport::writeFiles (kit, { "Kit.xpm", "Beside.wav", "Samples/K1.wav", "Samples/K2.wav", "Samples/Kicks/Deep.wav", "Drums/Snare.wav",
                       "._Hidden.wav", "_Kick.wav", "_Archive/A.wav", ".git/G.wav", "__MACOSX/M.wav", "Loop.mp3", "Bank.sf2",
                       "Sub/Piano.sf2", "Sub/Samples/S.wav", "Zed.sfz" }));
    EXPECT_EQ (kindsOf (hxv::scanPackFolder (kit, "P")).joinIntoString (","),
               "xpm Kit.xpm,sfz Zed.sfz,sf2 Bank.sf2,audio Snare.wav,audio Deep.wav,sf2 Piano.sf2,audio S.wav");

    // A folder that is missing or a file gives nothing.
    EXPECT_TRUE (hxv::scanPackFolder (temp.getChildFile ("none"), "P").empty());
    EXPECT_TRUE (hxv::scanPackFolder (temp.getChildFile ("Kit/Kit.xpm"), "P").empty());
}

TEST (PackFolderScan, WalksStopSixteenLevelsDownAndNeverFollowLinksBackUp)
{
    testsupport::TempFolder temp;
    const auto root = temp.getChildFile ("Deep");
    // The raw pointers come from temporary strings, which live until the end of this full
    // statement. Moving the list into a variable of its own would leave the pointers dangling.
    ASSERT_TRUE (testsupport::writeFiles (root, { (nested (16) + "/Listed.wav").toRawUTF8(), (nested (17) + "/Hidden.wav").toRawUTF8() }));
    EXPECT_EQ (kindsOf (hxv::scanPackFolder (root, "P")).joinIntoString (","), "audio Listed.wav");
    EXPECT_EQ (hxv::computeFolderFingerprint (root).fileCount, 1);

    // Copying stops with a failure at the same depth, keeping what it copied.
    const auto copy = temp.getChildFile ("Copy");
    EXPECT_FALSE (hxv::copyPackFolder (root, copy));
    EXPECT_TRUE (copy.getChildFile (nested (16) + "/Listed.wav").existsAsFile());

    // Two links back up the tree would multiply the walk; they are skipped.
    const auto looped = temp.getChildFile ("Looped");
    ASSERT_TRUE (testsupport::writeFiles (looped, { "a/One.wav", "b/Two.wav" }));
    ASSERT_EQ (symlink (looped.getFullPathName().toRawUTF8(), looped.getChildFile ("a/up").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (looped.getFullPathName().toRawUTF8(), looped.getChildFile ("b/up").getFullPathName().toRawUTF8()), 0);
    // This link points to a sibling and not to a parent, so it is followed: Two.wav is found
    // through a/sideways and again in b, giving three files in all.
    ASSERT_EQ (symlink (looped.getChildFile ("b").getFullPathName().toRawUTF8(),
                        looped.getChildFile ("a/sideways").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (kindsOf (hxv::scanPackFolder (looped, "P")).joinIntoString (","), "audio One.wav,audio Two.wav,audio Two.wav");
    EXPECT_EQ (hxv::computeFolderFingerprint (looped).fileCount, 3);
    EXPECT_TRUE (hxv::copyPackFolder (looped, temp.getChildFile ("LoopCopy")));
    EXPECT_FALSE (temp.getChildFile ("LoopCopy/a/up").exists());

    // An unreadable folder gives nothing and stops nothing (unless the tests run as root).
    const auto locked = temp.getChildFile ("Locked");
    ASSERT_TRUE (testsupport::writeFiles (locked, { "Open/Fine.wav", "Shut/Never.wav" }));
    locked.getChildFile ("Shut").setExecutePermission (false);
    // Mode 0 takes away reading and entering for everyone. Root is not held back by these bits,
    // hence the check of the user id below.
    ASSERT_EQ (chmod (locked.getChildFile ("Shut").getFullPathName().toRawUTF8(), 0), 0);
    const auto found = kindsOf (hxv::scanPackFolder (locked, "P"));
    EXPECT_TRUE (found.contains ("audio Fine.wav"));
    if (geteuid() != 0)
    {
        EXPECT_FALSE (found.contains ("audio Never.wav"));
    }
    // Gives the rights back so that the folder can be listed and deleted again.
    chmod (locked.getChildFile ("Shut").getFullPathName().toRawUTF8(), 0755);
}

TEST (PackFolderScan, ACancelledWalkStopsEarlyAndCountsWhatItSaw)
{
    testsupport::TempFolder temp;
    const auto root = temp.getChildFile ("Many");
    // Twenty folders of ten files. The names "s0" to "s9" must not be note names, or each folder
    // would collapse into one item and the scan would give 20 instead of 200.
    for (int folder = 0; folder < 20; ++folder)
        for (int file = 0; file < 10; ++file)
            ASSERT_TRUE (root.getChildFile ("f" + juce::String (folder) + "/s" + juce::String (file) + ".wav").create());

    std::atomic<bool> cancel { false };
    std::atomic<int> seen { 0 };
    // Holds pointers to both atomics, so they must outlive it. Setting cancel later therefore
    // reaches the next calls through this same const object.
    const hxv::FolderWalkControl control { &cancel, &seen };
    EXPECT_EQ (hxv::scanPackFolder (root, "P", control).size(), 200u);
    EXPECT_EQ (seen.load(), 200);

    cancel = true;
    // With the flag already set, the three calls end without doing the work: no items, a file
    // count of 0, and false from the copy, so a caller can tell it is not complete.
    EXPECT_TRUE (hxv::scanPackFolder (root, "P", control).empty());
    EXPECT_EQ (hxv::computeFolderFingerprint (root, control).fileCount, 0);
    EXPECT_FALSE (hxv::copyPackFolder (root, temp.getChildFile ("Copy"), control));
}
