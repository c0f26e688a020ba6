/*
 * Works out the family, role, display name and tags of a sample source from the words in its name
 * and folders. wordsOf splits the path, familyGroup picks a group from a table of keywords, and
 * classifySampleSource turns the group into a family and asks the matching role function for the
 * detail. Drum roles depend on the item's own name alone, while lead, bass, keys and brass roles
 * also use the folder words. The functions keep no state between calls beyond the constant table.
 */
#include "library/InstrumentClassification.h"

#include "library/InstrumentNameWords.h"

namespace hxv
{
namespace
{
using Keywords = std::initializer_list<const char*>;

// drumKit comes from the program type and drumShot from the words; both end up as "Drums", but
// drumKit forces the role "drum_kit".
enum class Group
{
    drumKit,
    drumShot,
    pad,
    lead,
    bass,
    keys,
    brass,
    strings,
    guitar,
    fx,
    synth,
    unknown
};

// Lower-case words of the item's own name, of its folders below the pack root, and of both
// together with the folders first.
struct Words
{
    juce::StringArray name, folder, all;
};

// With the root "/packs/A", the file "/packs/A/Keys/EP_Warm.xpm" gives the name words "ep" and
// "warm" and the folder word "keys". Without an existing root there are no folder words.
Words wordsOf (const juce::File& source, const juce::File& packRoot)
{
    // A folder keeps its full name, since a dot in it doesn't start an extension.
    const auto baseName = source.isDirectory() ? source.getFileName() : source.getFileNameWithoutExtension();
    const auto relative = packRoot.isDirectory() ? source.getRelativePathFrom (packRoot).replaceCharacter ('\\', '/')
                                                 : source.getFileName();
    // Without a slash upToLastOccurrenceOf returns the whole text, which would make a file at the
    // top of the pack its own folder.
    const auto folderPath = relative.containsChar ('/') ? relative.upToLastOccurrenceOf ("/", false, false)
                                                        : juce::String();

    Words words;
    words.name = splitNameWords (baseName);
    words.folder = splitNameWords (folderPath);
    words.all = words.folder;
    words.all.addArray (words.name);
    return words;
}

// The tests are independent, so one item can get several tags: "GFunk Vinyl Keys" gets "g_funk"
// and "lofi".
void addGenreTags (juce::StringArray& tags, const juce::StringArray& all)
{
    // "G-Funk" is split into "g" and "funk", hence the test for the pair. It needs the exact word,
    // because a keyword "g" would also match the note name "g3".
    if (anyWordMatches (all, { "gf", "gfunk" }) || (hasExactWord (all, "g") && hasExactWord (all, "funk")))
        addTag (tags, "g_funk");
    if (anyWordMatches (all, { "wc", "westcoast" }) || (hasExactWord (all, "west") && hasExactWord (all, "coast")))
        addTag (tags, "west_coast");
    if (anyWordMatches (all, { "rnb", "soul" }))
        addTag (tags, "rnb");
    if (anyWordMatches (all, { "lofi", "vinyl", "dusty" }))
        addTag (tags, "lofi");
    if (anyWordMatches (all, { "trap", "drill" }))
        addTag (tags, "trap");
    if (anyWordMatches (all, { "funk", "funky" }))
        addTag (tags, "funk");
    if (anyWordMatches (all, { "warm", "analog", "vintage", "retro" }))
        addTag (tags, "warm");
}

Group familyGroup (const Words& w, const juce::String& programType)
{
    // The program type outranks every name: a drum program called "Bass" is still a kit.
    if (programType.trim().toLowerCase().contains ("drum"))
        return Group::drumKit;

    // One line of the table. onName selects the name words or the folder words; matches wants a
    // whole word, with trailing digits allowed, while contains accepts the text anywhere inside a
    // word.
    struct Row
    {
        bool onName;
        Keywords matches;
        Keywords contains;
        Group group;
    };

    // First hit decides; each family's name row comes before its folder row.
    static const Row rows[] = {
        { true,
          { "drum", "drums", "drumkit", "kit", "kits", "kick", "bd", "snare", "sd", "clap", "cp", "hat", "hats",
            "hihat", "hh", "openhat", "closedhat", "perc", "percussion", "rim", "rimshot", "tom", "toms", "cym",
            "cymbal", "crash", "ride", "shaker", "cowbell", "tamb", "conga", "bongo", "break" },
          {},
          Group::drumShot },
        { false, { "drum", "drums", "drumkits", "kits", "kicks", "snares", "hihats", "perc", "percussion" }, {}, Group::drumShot },
        { true, { "pad", "pads", "atmos", "atmosphere", "ambient", "drone", "swell", "texture" }, {}, Group::pad },
        { false, { "pad", "pads", "atmospheres", "ambient" }, {}, Group::pad },
        { true, { "lead", "leads", "ld", "whine", "whistle", "talkbox", "vocoder", "mono", "saw", "sq", "square" }, {}, Group::lead },
        { false, { "lead", "leads", "synthlead", "synthleads" }, {}, Group::lead },
        { true, { "bass", "bs", "sub", "808", "moog", "reese", "slapbass", "upright" }, { "bass", "808" }, Group::bass },
        { false, { "bass", "basses", "sub", "subs", "808", "808s" }, {}, Group::bass },
        { true,
          { "keys", "key", "piano", "pno", "rhodes", "rhds", "wurli", "wurlitzer", "ep", "epiano", "clav", "clavinet",
            "organ", "org", "b3", "hammond", "harpsichord", "celesta", "electricpiano", "dx7" },
          { "rhodes", "rhds", "wurli", "piano", "clav", "organ" },
          Group::keys },
        { false, { "keys", "keyboards", "piano", "pianos", "rhodes", "organs", "ep" }, {}, Group::keys },
        { true,
          { "brass", "brs", "horn", "horns", "trumpet", "trp", "sax", "saxophone", "trombone", "tuba", "stab",
            "stabs", "flugel" },
          {},
          Group::brass },
        { false, { "brass", "horns", "woodwinds" }, {}, Group::brass },
        { true,
          { "strings", "string", "str", "violin", "viola", "cello", "contrabass", "orch", "orchestra", "orchestral",
            "ensemble", "pizz", "pizzicato", "harp" },
          {},
          Group::strings },
        { false, { "strings", "orchestral", "orchestra" }, {}, Group::strings },
        { true,
          { "guitar", "guitars", "gtr", "gt", "acoustic", "nylon", "strat", "tele", "funkgtr", "wah", "pluck",
            "plucks", "krar", "oud", "sitar", "banjo", "ukulele" },
          { "guitar", "gtr" },
          Group::guitar },
        { false, { "guitar", "guitars", "gtr", "plucks" }, {}, Group::guitar },
        { true,
          { "fx", "sfx", "riser", "sweep", "impact", "downlifter", "uplifter", "transition", "noise", "vox", "vocal",
            "vocals", "choir", "chant", "vinyl" },
          {},
          Group::fx },
        { false, { "fx", "sfx", "effects", "risers", "vocals", "vox" }, {}, Group::fx },
        { true, { "synth", "syn", "poly", "arp", "bell", "bells", "mallet", "marimba", "vibe", "vibraphone" }, {}, Group::synth },
        { false, { "synth", "synths", "arps", "bells", "mallets" }, {}, Group::synth },
    };

    // An earlier family's folder row beats a later family's name row: "Drums/Bass 1.wav" is a drum
    // sound, because the drum folder is tested before the bass name. Moving a row changes such
    // results.
    for (const auto& row : rows)
    {
        const auto& words = row.onName ? w.name : w.folder;
        if (anyWordMatches (words, row.matches) || anyWordContains (words, row.contains))
            return row.group;
    }

    return Group::unknown;
}

// Looks at the name without the folders; otherwise "Drums/Kick 01.wav" would become a kit instead
// of a "kick".
juce::String drumRole (const juce::StringArray& name, bool kitMode)
{
    if (anyWordMatches (name, { "kit", "drumkit", "drums" }) || kitMode)
        return "drum_kit";
    if (anyWordMatches (name, { "kick", "bd" }))
        return "kick";
    if (anyWordMatches (name, { "snare", "sd", "rim", "rimshot" }))
        return "snare";
    if (anyWordMatches (name, { "clap", "cp" }))
        return "clap";
    if (anyWordMatches (name, { "hat", "hats", "hihat", "hh", "openhat", "closedhat" }))
        return "hihat";
    if (anyWordMatches (name, { "cym", "cymbal", "crash", "ride" }))
        return "cymbal";
    // Toms, shakers and sounds known as drums only by their folder end here.
    return "percussion";
}

// Genre words decide too, so "GF Lead 2" becomes a "whine_lead".
juce::String leadRole (const juce::StringArray& all)
{
    if (anyWordMatches (all, { "talkbox", "vocoder" }))
        return "talkbox_lead";
    if (anyWordMatches (all, { "whine", "whistle", "gf", "gfunk", "wc", "westcoast" }))
        return "whine_lead";
    return "synth_lead";
}

// Goes from specific to general: "808 Sub" is an "808_bass", not a "sub_bass". The first test
// looks inside words to catch "808s" and "tr808", which a whole-word match would miss.
juce::String bassRole (const juce::StringArray& all)
{
    if (anyWordContains (all, { "808" }))
        return "808_bass";
    if (anyWordMatches (all, { "moog", "minimoog" }))
        return "moog_bass";
    if (anyWordMatches (all, { "sub" }))
        return "sub_bass";
    if (anyWordMatches (all, { "synth", "reese", "analog" }))
        return "synth_bass";
    return "bass";
}

// The tests inside words catch joined names such as "softrhodes". Whatever no test claims, a plain
// "keys" included, counts as "piano".
juce::String keysRole (const juce::StringArray& all)
{
    if (anyWordMatches (all, { "rhodes", "rhds", "ep", "epiano" }) || anyWordContains (all, { "rhds", "rhodes" }))
        return "rhodes";
    if (anyWordMatches (all, { "wurli", "wurlitzer" }) || anyWordContains (all, { "wurli" }))
        return "wurlitzer";
    if (anyWordMatches (all, { "clav", "clavinet" }) || anyWordContains (all, { "clav" }))
        return "clavinet";
    if (anyWordMatches (all, { "organ", "org", "b3", "hammond" }))
        return "organ";
    return "piano";
}

// Other horns, such as a trombone or tuba, share the role "brass_stabs".
juce::String brassRole (const juce::StringArray& all)
{
    if (anyWordMatches (all, { "sax", "saxophone" }))
        return "sax";
    if (anyWordMatches (all, { "trumpet", "trp" }))
        return "trumpet";
    return "brass_stabs";
}
} // namespace

InstrumentClassification classifySampleSource (const juce::File& source, const juce::File& packRoot,
                                               const juce::String& programType)
{
    const auto words = wordsOf (source, packRoot);

    InstrumentClassification result;
    result.displayName = cleanDisplayName (source.isDirectory() ? source.getFileName()
                                                                : source.getFileNameWithoutExtension());
    // Added before the family and role tags, which fixes the order of the list.
    addGenreTags (result.tags, words.all);

    // The family must be one of the names in getFamilyNames. addTag drops repeats, so a bass with
    // the role "bass" gets that tag once.
    const auto setFamily = [&result] (const char* family, const juce::String& role,
                                      std::initializer_list<juce::String> tagsInOrder)
    {
        result.family = family;
        result.canonicalRole = role;
        for (const auto& tag : tagsInOrder)
            addTag (result.tags, tag);
    };

    switch (const auto group = familyGroup (words, programType))
    {
        case Group::drumKit:
        case Group::drumShot:
        {
            const auto role = drumRole (words.name, group == Group::drumKit);
            setFamily ("Drums", role, { "drums", role });
            break;
        }
        case Group::pad:
            setFamily ("Pad", "warm_pad", { "pad" });
            // Pads are tested before strings, so "String Pad" is a pad; the tag keeps it findable
            // as strings.
            if (anyWordMatches (words.all, { "str", "string", "strings" }))
                addTag (result.tags, "strings");
            break;
        case Group::lead:
        {
            const auto role = leadRole (words.all);
            setFamily ("Lead", role, { "lead", role });
            break;
        }
        case Group::bass:
        {
            const auto role = bassRole (words.all);
            setFamily ("Bass", role, { "bass", role });
            break;
        }
        case Group::keys:
        {
            const auto role = keysRole (words.all);
            setFamily ("Keys", role, { "keys", role });
            break;
        }
        case Group::brass:
        {
            const auto role = brassRole (words.all);
            setFamily ("Brass", role, { "brass", role });
            break;
        }
        case Group::strings: setFamily ("Strings", "strings", { "strings" }); break;
        case Group::guitar:  setFamily ("Guitar", "guitar", { "guitar" }); break;
        case Group::fx:
            // The FX group also takes in voices, and the role tells them apart from effects.
            setFamily ("FX", anyWordMatches (words.all, { "vox", "vocal", "vocals", "choir" }) ? "vocal" : "fx", { "fx" });
            break;
        // General synth words have no family of their own and count as leads.
        case Group::synth:   setFamily ("Lead", "synth_lead", { "synth" }); break;
        // Any genre tags found earlier remain.
        case Group::unknown: setFamily ("Unknown", "unknown", {}); break;
    }

    return result;
}
} // namespace hxv
