/*
 * Checks how a sample-library listing becomes the list of instrument choices, first through the
 * separate rules for category, display name and pack, then through the parser whose results show
 * all three. The helpers build the input: files in a temporary folder, JSON entries naming them
 * and a payload that groups the entries by category. The parser tests need files on disk, since an
 * entry whose path is missing or is a folder must yield no choice. The rule tests for category and
 * display name work from JSON and a path alone.
 */
#include "backend/SampleLibraryEntry.h"
#include "main/instruments/InstrumentLibraryChoices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Creates each file (with its folders) under the temporary folder; returns the full paths. */
juce::File touch (const testsupport::TempFolder& temp, const juce::String& relative)
{
    const auto file = temp.getChildFile (relative);
    // The folders have to exist before the write, which does not create them. The content is not
    // audio, so the parser tests also show that listing a file does not depend on decoding it.
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}

juce::var entry (const juce::File& file, const juce::String& fields = {})
{
    // JSON::toString quotes and escapes the path, so backslashes in it stay valid JSON. The extra
    // fields are raw members without braces, such as "display_name": "Atmos", and follow the path
    // after a comma.
    return juce::JSON::parse ("{\"absolute_path\": " + juce::JSON::toString (file.getFullPathName())
                              + (fields.isNotEmpty() ? ", " + fields : juce::String()) + "}");
}

juce::var payload (std::initializer_list<std::pair<const char*, juce::Array<juce::var>>> categories)
{
    // DynamicObject is reference counted: the var wrapped around it below takes ownership, so
    // nothing here deletes it.
    auto* instruments = new juce::DynamicObject();

    for (const auto& [name, list] : categories)
        instruments->setProperty (name, list);

    auto* root = new juce::DynamicObject();
    root->setProperty ("instruments", juce::var (instruments));
    return juce::var (root);
}

SampleLibraryEntry libraryEntry (const juce::String& json)
{
    SampleLibraryEntry e;
    e.readFromVar (juce::JSON::parse (json));
    return e;
}
} // namespace

TEST (InstrumentLibraryChoices, CategoriesComeFromTheFirstKeywordGroupFound)
{
    // The order of the keyword groups decides when several match: "808" gives Bass although the
    // category says Drums, and "Choir" gives Pad although a tag says synth. With no keyword at all
    // the result is Other.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"category": "Drums", "subcategory": "808"})", "Bass" },
        { R"({"category": "Keys", "display_name": "Rhodes"})", "Keys" },
        { R"({"display_name": "Choir Aahs", "tags": ["synth"]})", "Pad" },
        { R"({"filename": "riser_01.wav"})", "FX" },
        { R"({"display_name": "Something", "tags": ["pluck"]})", "Synth" },
        { R"({"display_name": "Mystery"})", "Other" },
    };

    for (const auto& [json, label] : cases)
    {
        SCOPED_TRACE (json);
        EXPECT_EQ (classifyLibraryCategory (libraryEntry (json)), label);
    }
}

TEST (InstrumentLibraryChoices, DisplayNamesLoseLibraryPrefixesAndOneCategoryWord)
{
    // At most one category word goes, so "Kick Snare Combo" keeps "Snare". Only whole words count,
    // which leaves "Bassline" alone, and a name that is nothing but the category word stays as it
    // is.
    const struct
    {
        const char* displayName;
        const char* category;
        const char* expected;
    } cases[] = {
        { "Inst_RnB Keys Rhodes Mk1", "Keys", "Rhodes Mk1" },
        { "Kick Snare Combo", "Drums", "Snare Combo" },
        { "Bass", "Bass", "Bass" },
        { "Bass_Deep", "Bass", "Deep" },
        { "Bassline Funk", "Bass", "Bassline Funk" },
        { "Pad Warm", "Synth", "Pad Warm" },
        { "Synth Lead", "Synth \xc2\xb7 Lead", "Lead" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayName);
        // The category with a separator holds non-ASCII bytes, which a plain juce::String
        // constructor does not read as UTF-8.
        const auto category = juce::String (juce::CharPointer_UTF8 (c.category));
        EXPECT_EQ (makeChoiceDisplayName (libraryEntry ("{\"display_name\": \"" + juce::String (c.displayName) + "\"}"),
                                          juce::File ("/x/y.wav"), category),
                   c.expected);
    }

    // Without a display name the file's own name is used, and it loses its category word in the
    // same way.
    EXPECT_EQ (makeChoiceDisplayName (libraryEntry ("{}"), juce::File ("/lib/Keys_Grand.wav"), "Keys"), "Grand");
}

TEST (InstrumentLibraryChoices, PacksAreFoundUpToThreeFoldersAboveTheFile)
{
    testsupport::TempFolder temp;
    // From the file's own folder c, "Soul Pack" is three steps up (b, a, Soul Pack). The extra
    // folder d below makes it four, so the result falls back to the file's own folder.
    const auto near = touch (temp, "expansions/Soul Pack/a/b/c/hit.wav");
    const auto far = touch (temp, "expansions/Soul Pack/a/b/c/d/hit.wav");
    const auto loose = touch (temp, "loose/hit.wav");

    EXPECT_EQ (derivePackName (near), "Soul Pack");
    EXPECT_EQ (derivePackName (far), "d");
    EXPECT_EQ (derivePackName (loose), "loose");
    EXPECT_EQ (derivePackName (touch (temp, "Samples/Vinyl/hit.wav")), "Vinyl");
}

TEST (InstrumentLibraryChoices, AListingBecomesSortedChoicesWithoutMissingOrRepeatedFiles)
{
    testsupport::TempFolder temp;
    const auto rhodes = touch (temp, "instruments/Keys Pack/Rhodes.wav");
    const auto rhodesUpper = touch (temp, "instruments/Keys Pack/RHODES.wav");
    const auto bass = touch (temp, "instruments/Low/Sub.wav");
    const auto pad = touch (temp, "instruments/Air/Atmos.wav");
    const auto lead = touch (temp, "instruments/Air/Lead.wav");
    const auto drum = touch (temp, "instruments/Kit/Kick.wav");
    const auto other = touch (temp, "instruments/Misc/Thing.wav");

    // The groups are deliberately not in the expected output order, and "Lead" sits under Pads
    // while its own category field makes it Synth.
    const auto listing = payload ({
        { "Keys", { entry (rhodes), entry (rhodesUpper), entry (juce::File ("/missing/x.wav")),
                    entry (temp.getFolder()) } },
        { "Pads", { entry (pad, R"("display_name": "Atmos")"), entry (lead, R"("display_name": "Lead", "category": "Synth")") } },
        { "Drums", { entry (drum, R"("subcategory": "kick")") } },
        { "Misc", { entry (other, R"("category": "misc", "display_name": "Thing")") } },
        { "Bass", { entry (bass, R"("display_name": "Sub")") } },
        { "NotAList", {} },
    });

    const auto choices = parseInstrumentLibraryChoices (listing);

    juce::StringArray summary;

    for (const auto& c : choices)
        summary.add (c.category + ":" + c.displayName + "@" + c.pack);

    // Paths that differ only in case count once; Synth sorts before Pad.
    EXPECT_EQ (summary.joinIntoString (" | "),
               "Bass:Sub@Low | Keys:Rhodes@Keys Pack | Drums:Kick@Kit | Synth:Lead@Air | Pad:Atmos@Air | Other:Thing@Misc");
    // A failed EXPECT_EQ lets the test run on, so an empty list has to stop it here before an
    // element is read.
    ASSERT_FALSE (choices.empty());
    // Of two paths differing only in case, the one listed first supplies the id.
    EXPECT_EQ (choices[1].id, "sample:" + rhodes.getFullPathName());
}

TEST (InstrumentLibraryChoices, AManifestFileStandsInForThePayload)
{
    testsupport::TempFolder temp;
    const auto sample = touch (temp, "instruments/Pack/Piano.wav");
    const auto manifest = temp.getChildFile ("listing.json");
    manifest.replaceWithText (juce::JSON::toString (payload ({ { "Keys", { entry (sample) } } })));
    temp.getChildFile ("broken.json").replaceWithText ("{ not json");

    const auto via = [] (const juce::String& path)
    {
        return juce::JSON::parse ("{\"manifest_path\": " + juce::JSON::toString (path) + "}");
    };

    EXPECT_EQ (parseInstrumentLibraryChoices (via (manifest.getFullPathName())).size(), 1u);
    // A folder, a missing file, malformed JSON and a void payload each give an empty list.
    EXPECT_TRUE (parseInstrumentLibraryChoices (via (temp.getFolder().getFullPathName())).empty());
    EXPECT_TRUE (parseInstrumentLibraryChoices (via ("/no/such/listing.json")).empty());
    EXPECT_TRUE (parseInstrumentLibraryChoices (via (temp.getChildFile ("broken.json").getFullPathName())).empty());
    EXPECT_TRUE (parseInstrumentLibraryChoices ({}).empty());
}
