/*
 * Gives sample paths to the classifier and checks the family, role, display name and tags that
 * come back. The first test is a table in which the file name, its folders inside the pack and the
 * program type compete. The second fixes what counts as part of the name: the pack root's own name
 * does not, and a folder's name is used whole, dots included.
 */
#include "library/InstrumentClassification.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (InstrumentClassification, SampleNamesGiveFamilyRoleNameAndTags)
{
    testsupport::TempFolder pack;

    // The rows pin which clue wins. "808 Kick" is a kick although "808" alone is a bass, and "Saw
    // Bass" is a lead. Program type Drum makes "Rhodes Chords" a drum kit, while Keygroup leaves
    // it to the name. "Kicks" as a file name gives nothing, yet as a folder it makes "Heavy" a
    // drum.
    const struct
    {
        const char* path;   // inside the pack root
        const char* programType;
        const char* family;
        const char* role;
        const char* display;
        const char* tags;
    } cases[] = {
        // Only the folder says drums; the sub-role looks at name words alone.
        { "Kicks/Heavy.wav", "", "Drums", "percussion", "Heavy", "drums,percussion" },
        { "808 Kick.wav", "", "Drums", "kick", "808 Kick", "drums,kick" },
        { "808.wav", "", "Bass", "808_bass", "808", "bass,808_bass" },
        { "Contrabass Long.wav", "", "Bass", "bass", "Contrabass Long", "bass" },
        { "Bass/Pluck 01.wav", "", "Bass", "bass", "Pluck 01", "bass" },
        { "Saw Bass.wav", "", "Lead", "synth_lead", "Saw Bass", "lead,synth_lead" },
        { "Rhodes Chords.xpm", "Drum", "Drums", "drum_kit", "Rhodes Chords", "drums,drum_kit" },
        { "Rhodes Chords.xpm", "Keygroup", "Keys", "rhodes", "Rhodes Chords", "keys,rhodes" },
        { "G-Funk Whine C3.wav", "", "Lead", "whine_lead", "G Funk Whine C3", "g_funk,funk,lead,whine_lead" },
        { "Kick2.wav", "", "Drums", "kick", "Kick2", "drums,kick" },
        { "Kicks.wav", "", "Unknown", "unknown", "Kicks", "" },
        { "Warm Pad Strings.wav", "", "Pad", "warm_pad", "Warm Pad Strings", "warm,pad,strings" },
        { "West Coast/Moog Lead.wav", "", "Lead", "synth_lead", "Moog Lead", "west_coast,lead,synth_lead" },
        { "Soul Keys/Wurli Dusty.wav", "", "Keys", "wurlitzer", "Wurli Dusty", "rnb,lofi,keys,wurlitzer" },
        { "Horns/Alto Sax.wav", "", "Brass", "sax", "Alto Sax", "brass,sax" },
        { "Choir Ahh.wav", "", "FX", "vocal", "Choir Ahh", "fx" },
        { "Synths/Glass Arp.wav", "", "Lead", "synth_lead", "Glass Arp", "synth" },
        { "Drill Sub.wav", "", "Bass", "sub_bass", "Drill Sub", "trap,bass,sub_bass" },
        { "Hats/OpenHat 2.wav", "", "Drums", "hihat", "Openhat 2", "drums,hihat" },
        { "inst_rnb_keys_01.wav", "", "Keys", "piano", "Keys 01", "rnb,keys,piano" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.path) + " (" + c.programType + ")");
        // Only the pack folder exists on disk; the samples are never written, so the result has to
        // come from the path and the program type.
        const auto result = hxv::classifySampleSource (pack.getChildFile (c.path), pack.getFolder(), c.programType);
        EXPECT_EQ (result.family, c.family);
        EXPECT_EQ (result.canonicalRole, c.role);
        EXPECT_EQ (result.displayName, c.display);
        // Joining the tags checks their order too: in "rnb,lofi,keys,wurlitzer" the style tags
        // come before family and role.
        EXPECT_EQ (result.tags.joinIntoString (","), c.tags);
    }
}

TEST (InstrumentClassification, ThePackRootsOwnNameNeverDecidesAndAFolderUsesItsWholeName)
{
    testsupport::TempFolder temp;
    const auto root = temp.getChildFile ("Drums Vol 1");
    // This also creates the root itself, which has to exist for folder names to count.
    ASSERT_TRUE (root.getChildFile ("Rhodes.Mk1 Samples").createDirectory());

    // A folder's own name is its base name, dots included.
    const auto folder = hxv::classifySampleSource (root.getChildFile ("Rhodes.Mk1 Samples"), root, {});
    EXPECT_EQ (folder.family, "Keys");
    EXPECT_EQ (folder.canonicalRole, "rhodes");
    EXPECT_EQ (folder.displayName, "Rhodes.mk1 Samples");

    // A root that does not exist leaves only the file's own name.
    const auto loose = hxv::classifySampleSource (temp.getChildFile ("gone/Kicks/Heavy.wav"),
                                                  temp.getChildFile ("gone"), {});
    EXPECT_EQ (loose.family, "Unknown");
    EXPECT_TRUE (loose.tags.isEmpty());
}
