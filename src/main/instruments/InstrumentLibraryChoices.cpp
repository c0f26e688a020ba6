/*
 * Turns the backend's instrument listing into the choices a track can pick from.
 * parseInstrumentLibraryChoices first swaps in a manifest file's content if the payload names one,
 * then walks the categories and makes a choice from each new entry whose file exists. The category
 * is worked out before the display name, because the name loses the words its category already
 * says. Last, the choices are sorted by category rank and text. No state is kept between calls,
 * but the result depends on the files on disk at that moment.
 */
#include "main/instruments/InstrumentLibraryChoices.h"

#include "backend/SampleLibraryEntry.h"
#include "util/Json.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
// Keywords are written in lower case, as they are looked for in lower-cased text.
struct CategoryGroup
{
    const char* label;
    std::initializer_list<const char*> keywords;
};

// The first group with a match wins, so the order counts: a text with both "bass" and "guitar" is
// "Bass". Keywords match inside longer words too, so "key" finds "keyboard".
const CategoryGroup categoryGroups[] = {
    { "Bass", { "bass", "808", "sub" } },
    { "Keys", { "key", "keys", "piano", "rhodes", "clav", "epiano", "organ", "hammond" } },
    { "Guitar", { "guitar", "gtr" } },
    { "Strings", { "string", "strings", "violin", "viola", "cello", "ensemble" } },
    { "Brass", { "brass", "horn", "trumpet", "trombone", "sax" } },
    { "Drums", { "drum", "kick", "snare", "clap", "hat", "hihat", "perc", "percussion", "tom", "cymbal", "rim" } },
    { "FX", { "fx", "sfx", "effect", "riser", "impact", "sweep", "noise", "texture" } },
    { "Pad", { "pad", "atmos", "choir", "voice", "vocal" } },
    { "Synth", { "synth", "lead", "pluck", "arp", "analog" } },
};

/** The label's text before the first middle dot, trimmed and lower-cased. */
juce::String labelHead (const juce::String& label)
{
    const int dot = label.indexOf (juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")));
    return (dot >= 0 ? label.substring (0, dot) : label).trim().toLowerCase();
}

// Trimmed again so that a name left with only blanks counts as empty for the fallbacks in
// makeChoiceDisplayName.
juce::String cleanedName (const juce::String& text)
{
    return stripLeadingTagWords (text).trim();
}
} // namespace

juce::var resolveInstrumentManifest (const juce::var& payload)
{
    if (payload.isVoid() || ! payload.isObject())
        return payload;

    const auto manifest = payload.getProperty ("manifest_path", {});

    if (! manifest.isString())
        return payload;

    const auto path = manifest.toString();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return payload;

    const auto parsed = util::parseJsonFile (juce::File (path));
    // A void result from the parse leaves the payload itself in use.
    return parsed.isVoid() ? payload : parsed;
}

juce::String classifyLibraryCategory (const SampleLibraryEntry& entry)
{
    // The fields are joined only to be searched; which of them holds a keyword makes no
    // difference. An entry of category "Drums" named "Sub Kick" becomes "Bass", because "sub" is
    // tested before the drum words.
    auto text = entry.category + " " + entry.subcategory + " " + entry.displayName + " " + entry.fileName;

    if (! entry.tags.isEmpty())
        text << " " << entry.tags.joinIntoString (" ");

    text = text.toLowerCase();

    for (const auto& group : categoryGroups)
        for (auto* keyword : group.keywords)
            if (text.contains (keyword))
                return group.label;

    return "Other";
}

bool stripLeadingWord (juce::String& text, const juce::String& word)
{
    const auto trimmed = text.trim();

    // The text must be longer than the word, so that there is a character after it to test and a
    // name that is just "Bass" stays whole.
    if (word.isEmpty() || trimmed.length() <= word.length() || ! trimmed.startsWithIgnoreCase (word))
        return false;

    const auto next = trimmed[word.length()];

    // Only a separator ends the word: "Bass_Deep" becomes "Deep", while "Bassline" is left alone.
    if (next != ' ' && next != '-' && next != '_')
        return false;

    text = trimmed.substring (word.length() + 1).trim();
    return true;
}

juce::String categoryKey (const juce::String& categoryLabel)
{
    const auto head = labelHead (categoryLabel);
    // A label that begins with the dot has no head, so the whole label serves as the key.
    return head.isNotEmpty() ? head : categoryLabel.trim().toLowerCase();
}

juce::String stripCategoryWords (const juce::String& displayName, const juce::String& categoryLabel)
{
    auto name = displayName.trim();

    // Each removal shortens the name, so the loop ends; "Inst RnB Bass Deep" comes down to "Bass
    // Deep".
    while (name.isNotEmpty() && (stripLeadingWord (name, "Inst") || stripLeadingWord (name, "RnB")))
    {
    }

    const auto key = categoryKey (categoryLabel);

    if (key == "drums" || key == "drumkits")
    {
        // At most one drum word goes: "Kick Snare Tight" becomes "Snare Tight".
        for (auto* word : { "Kick", "Snare", "Hat", "Clap" })
            if (stripLeadingWord (name, word))
                break;
    }
    else
    {
        const std::pair<const char*, const char*> words[] = { { "bass", "Bass" },     { "keys", "Keys" },
                                                              { "synth", "Synth" },   { "pad", "Pad" },
                                                              { "guitar", "Guitar" }, { "strings", "Strings" },
                                                              { "brass", "Brass" },   { "fx", "FX" } };

        for (const auto& [k, word] : words)
            if (key == k)
            {
                stripLeadingWord (name, word);
                break;
            }
    }

    // A name can be used up, as "Bass-" in category "Bass" is; the name as it was given is
    // returned then.
    return name.isNotEmpty() ? name : displayName;
}

juce::String makeChoiceDisplayName (const SampleLibraryEntry& entry, const juce::File& sampleFile,
                                    const juce::String& categoryLabel)
{
    auto name = cleanedName (entry.displayName);

    if (name.isEmpty())
        name = cleanedName (entry.name);

    if (name.isEmpty())
        name = cleanedName (sampleFile.getFileNameWithoutExtension());

    if (name.isEmpty())
    {
        const auto full = sampleFile.getFullPathName();
        name = full.substring (full.lastIndexOfChar ('\\') + 1);
    }

    return stripCategoryWords (name, categoryLabel);
}

juce::String derivePackName (const juce::File& sampleFile)
{
    auto folder = sampleFile.getParentDirectory();

    // Looks for the folder that sits directly in one of the three library folders, trying at most
    // four levels. For "expansions/Soul/Keys/a.wav" the first level is "Keys" in "Soul", the
    // second "Soul" in "expansions", which gives "Soul".
    for (int level = 0; level < 4; ++level)
    {
        if (folder.getFullPathName().isEmpty() || ! folder.exists())
            break;

        const auto parentName = folder.getParentDirectory().getFileName().toLowerCase();

        if (parentName == "expansions" || parentName == "instruments" || parentName == "samples")
            return folder.getFileName();

        folder = folder.getParentDirectory();
    }

    const auto own = sampleFile.getParentDirectory().getFileName();
    return own.isNotEmpty() ? own : juce::String ("User Library");
}

int categorySortRank (const juce::String& categoryLabel)
{
    static const char* const order[] = { "bass", "keys", "guitar", "strings", "brass", "drums", "fx", "synth", "pad" };
    const auto head = labelHead (categoryLabel);

    for (int i = 0; i < (int) std::size (order); ++i)
        if (head == order[i])
            return i;

    // One past the last index, so "Other" and unknown labels come after "pad" at 8.
    return 9;
}

bool compareInstrumentChoices (const TrackInstrumentChoice& a, const TrackInstrumentChoice& b)
{
    const int rankA = categorySortRank (a.category), rankB = categorySortRank (b.category);

    if (rankA != rankB)
        return rankA < rankB;

    for (const auto& [x, y] : { std::pair (a.category, b.category), std::pair (a.displayName, b.displayName),
                                std::pair (a.id, b.id) })
        if (const int order = x.toLowerCase().compare (y.toLowerCase()); order != 0)
            return order < 0;

    return false;
}

std::vector<TrackInstrumentChoice> parseInstrumentLibraryChoices (const juce::var& payload)
{
    std::vector<TrackInstrumentChoice> choices;
    const auto resolved = resolveInstrumentManifest (payload);
    const auto instruments = resolved.isObject() ? resolved.getProperty ("instruments", {}) : juce::var();
    auto* categories = instruments.getDynamicObject();

    if (categories == nullptr)
        return choices;

    std::set<juce::String> seenPaths, seenIds;
    std::map<juce::String, juce::String> packByFolder; // files of one folder share their pack

    for (const auto& category : categories->getProperties())
    {
        const auto* list = category.value.getArray();

        if (list == nullptr)
            continue;

        for (const auto& element : *list)
        {
            SampleLibraryEntry entry;
            entry.readFromVar (element);

            if (entry.category.isEmpty())
                entry.category = category.name.toString();

            const auto& path = entry.absolutePath;

            if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
                continue;

            const juce::File file (path);
            const auto id = "sample:" + file.getFullPathName();
            const auto lowerPath = file.getFullPathName().toLowerCase();
            const auto lowerId = id.toLowerCase();

            // The first entry met keeps its place: a later one whose path differs only in letter
            // case is dropped, even under another category.
            if (seenPaths.count (lowerPath) > 0 || seenIds.count (lowerId) > 0)
                continue;

            seenPaths.insert (lowerPath);
            seenIds.insert (lowerId);

            TrackInstrumentChoice choice;
            choice.id = id;
            choice.category = classifyLibraryCategory (entry);
            choice.displayName = makeChoiceDisplayName (entry, file, choice.category);
            const auto folder = file.getParentDirectory().getFullPathName();
            // derivePackName asks the disk about the folders it climbs, and its answer depends
            // only on the file's parent folder, so one lookup serves every file in it.
            auto pack = packByFolder.find (folder);

            if (pack == packByFolder.end())
                pack = packByFolder.emplace (folder, derivePackName (file)).first;

            choice.pack = pack->second;
            choices.push_back (std::move (choice));
        }
    }

    // The order of compareInstrumentChoices, with each choice's lower-cased keys made once.
    struct SortKey
    {
        int rank;
        juce::String category, name, id;
        size_t choice;
    };

    // Keys are sorted instead of the choices, which saves lower-casing the same texts at each
    // comparison. A change to the order here must be made in compareInstrumentChoices as well, or
    // the two disagree.
    std::vector<SortKey> keys;
    keys.reserve (choices.size());

    for (size_t i = 0; i < choices.size(); ++i)
        keys.push_back ({ categorySortRank (choices[i].category), choices[i].category.toLowerCase(),
                          choices[i].displayName.toLowerCase(), choices[i].id.toLowerCase(), i });

    std::sort (keys.begin(), keys.end(), [] (const SortKey& a, const SortKey& b)
    {
        if (a.rank != b.rank)
            return a.rank < b.rank;

        for (const auto& [x, y] : { std::pair (&a.category, &b.category), std::pair (&a.name, &b.name),
                                    std::pair (&a.id, &b.id) })
            if (const int order = x->compare (*y); order != 0)
                return order < 0;

        return false;
    });

    std::vector<TrackInstrumentChoice> sorted;
    sorted.reserve (choices.size());

    // Each index occurs in exactly one key, so no choice is moved from twice.
    for (const auto& key : keys)
        sorted.push_back (std::move (choices[key.choice]));

    return sorted;
}
