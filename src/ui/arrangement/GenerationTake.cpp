/*
 * Turns the loosely written texts of a take (its id, variation type, file path and track name)
 * into labels, numbers, matching keys and colours. Take numbers go through parseTakeNumber, where
 * 0 means that none was found, and makeTakeLabel then falls back to the raw id. Track names first
 * lose bracketed text and a numbered take suffix, then are cut at the first colon, once for
 * display and once as a lower-case key. No function keeps state between calls, so they can be
 * called in any order.
 */
#include "ui/arrangement/GenerationTake.h"

#include "project/TakeNames.h"

namespace
{
bool isDigitsOnly (const juce::String& text)
{
    // containsOnly is true for an empty text, so emptiness has to be ruled out separately.
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

int positiveValue (const juce::String& digits)
{
    const auto value = digits.getIntValue();
    return value > 0 ? value : 0;
}

int takeNumberAfterTakeWord (const juce::String& lower)
{
    // Expects lower-case text. "take" also counts inside a longer word, and an occurrence without
    // a positive number after it is passed over: "take_a take 3b" skips the first and gives 3.
    for (int from = lower.indexOf ("take"); from >= 0; from = lower.indexOf (from + 4, "take"))
    {
        int i = from + 4;

        while (i < lower.length() && juce::String ("_- :#").containsChar (lower[i]))
            ++i;

        int end = i;

        while (end < lower.length() && juce::CharacterFunctions::isDigit (lower[end]))
            ++end;

        if (end > i)
            if (const auto value = positiveValue (lower.substring (i, end)); value > 0)
                return value;
    }

    return 0;
}

juce::String canonicalVariation (const juce::String& variationType)
{
    return variationType.trim().toLowerCase();
}
} // namespace

TakeRating clampTakeRating (int rating) noexcept
{
    return rating > 0 ? TakeRating::liked : (rating < 0 ? TakeRating::disliked : TakeRating::none);
}

GenerationTake GenerationTake::fromVar (const juce::var& value)
{
    // Keys that are absent leave empty texts and a seed of 0, the same values a default take has.
    GenerationTake take;

    if (!value.isObject())
        return take;

    take.takeId = value.getProperty ("take_id", {}).toString();
    take.track = value.getProperty ("track", {}).toString();
    take.seed = (int) value.getProperty ("seed", 0);
    take.variationType = value.getProperty ("variation_type", {}).toString();
    take.midiPath = value.getProperty ("midi_path", {}).toString();
    return take;
}

int parseTakeNumber (const juce::String& reference)
{
    const auto s = reference.trim();

    if (s.isEmpty())
        return 0;

    // Caught before the trailing-digit scan below, which would read "-3" as take 3.
    if (s.startsWithChar ('-') && isDigitsOnly (s.substring (1)))
        return 0;

    if (isDigitsOnly (s))
        return positiveValue (s);

    // Walks back over the digits at the end: "bass_take_12" stops after the last '_' and gives 12.
    int k = s.length();

    while (k > 0 && juce::CharacterFunctions::isDigit (s[k - 1]))
        --k;

    if (k < s.length())
    {
        // "bass_-2" is a negative number, not take 2.
        if (k >= 2 && s[k - 1] == '-' && (s[k - 2] == '_' || s[k - 2] == ' '))
            return 0;

        // A '-' straight after a letter is a separator, so "bass-2" gives 2. Digits at the end
        // settle the result even when they are 0; the word "take" is then not searched for.
        return positiveValue (s.substring (k));
    }

    return takeNumberAfterTakeWord (s.toLowerCase());
}

juce::String makeTakeLabel (const GenerationTake& take, int index)
{
    // A positive index wins over whatever the id says. Without one, "bass_take_3" becomes "Take
    // 3", an id with no number is shown as it is, and a blank id becomes "Take 1".
    if (index > 0)
        return "Take " + juce::String (index);

    if (const auto number = parseTakeNumber (take.takeId); number > 0)
        return "Take " + juce::String (number);

    const auto id = take.takeId.trim();
    return id.isNotEmpty() ? id : juce::String ("Take 1");
}

juce::String makeTakeTooltip (const juce::String& label, const GenerationTake& take, const juce::String& variationName)
{
    auto tooltip = label;

    if (take.takeId.isNotEmpty() && take.takeId != label)
        tooltip << " (" << take.takeId << ")";

    if (variationName.isNotEmpty())
        tooltip << " | Variation: " << variationName;

    // Seed 0 stands for no seed, as fromVar leaves it when the key is absent.
    if (take.seed != 0)
        tooltip << " | Seed: " << take.seed;

    if (take.midiPath.isNotEmpty())
    {
        // fromLastOccurrenceOf returns the whole text when the separator is missing, so the two
        // cuts handle either kind of slash. A path that ends in a slash leaves nothing and is
        // shown whole.
        auto fileName = take.midiPath.fromLastOccurrenceOf ("/", false, false);
        fileName = fileName.fromLastOccurrenceOf ("\\", false, false);

        if (fileName.isEmpty())
            fileName = take.midiPath;

        tooltip << " | File: " << fileName;
    }

    return tooltip;
}

juce::String variationDisplayName (const juce::String& variationType)
{
    const auto type = canonicalVariation (variationType);

    if (type.isEmpty() || type == "original" || type == "base")
        return "Original";
    if (type == "combined") return "Combined";
    if (type == "rhythm") return "Rhythm";
    if (type == "melody") return "Melody";
    if (type == "pitch") return "Pitch";
    if (type == "timing") return "Timing";
    if (type == "velocity" || type == "dynamics") return "Dynamics";
    if (type == "harmony") return "Harmony";

    return prettifyName (variationType);
}

juce::String variationBadgeText (const juce::String& variationType)
{
    // The names tested here mirror those in variationDisplayName; a type added to one list only
    // would get a badge that doesn't match its name.
    const auto type = canonicalVariation (variationType);

    if (type.isEmpty() || type == "original" || type == "base")
        return "Orig";
    if (type == "combined") return "Mix";
    if (type == "rhythm") return "Rhy";
    if (type == "melody") return "Mel";
    if (type == "pitch") return "Pit";
    if (type == "timing") return "Tim";
    if (type == "velocity" || type == "dynamics") return "Dyn";
    if (type == "harmony") return "Har";

    return prettifyName (variationType).substring (0, 3);
}

juce::String prettifyName (const juce::String& text)
{
    // replaceCharacters swaps character for character, so the replacement needs one space for each
    // of the two separators. Neighbouring separators then yield empty tokens, which are removed:
    // "deep__SUB-bass" gives "Deep Sub Bass".
    const auto spaced = text.trim().replaceCharacters ("_-", "  ");
    juce::StringArray words;
    words.addTokens (spaced, " ", {});
    words.removeEmptyStrings();

    for (auto& word : words)
        word = word.substring (0, 1).toUpperCase() + word.substring (1).toLowerCase();

    return words.joinIntoString (" ").trim();
}

juce::String stripTakeSuffix (const juce::String& text)
{
    const auto position = text.toLowerCase().lastIndexOf ("_take_");

    // A suffix at position 0 is kept, as cutting it would leave no name. In "Bass_take_3" the
    // suffix starts at 4 and the digits at 4 + 6 = 10.
    if (position >= 1 && isDigitsOnly (text.substring (position + 6).trim()))
        return text.substring (0, position).trim();

    return text.trim();
}

TrackDisplayName splitTrackDisplayName (const juce::String& trackName)
{
    auto base = stripTakeSuffix (Project::stripBracketedText (trackName));

    if (base.isEmpty())
        base = trackName.trim();

    if (base.isEmpty())
        return { "Track", {} };

    const auto colon = base.indexOfChar (':');

    if (colon < 0)
    {
        // A name made only of separators, such as "--", prettifies to nothing and is shown
        // unchanged.
        const auto title = prettifyName (base);
        return { title.isNotEmpty() ? title : base, {} };
    }

    TrackDisplayName name { prettifyName (base.substring (0, colon).trim()),
                            prettifyName (base.substring (colon + 1).trim()) };

    // An empty title takes over the subtitle, so ":lead" shows as "Lead"; a subtitle that only
    // repeats the title, as in "Bass: bass", is dropped.
    if (name.title.isEmpty())
    {
        name.title = name.subtitle.isNotEmpty() ? name.subtitle : juce::String ("Track");
        name.subtitle.clear();
    }
    else if (name.subtitle.equalsIgnoreCase (name.title))
    {
        name.subtitle.clear();
    }

    return name;
}

juce::String makeTrackDisplayLabel (const juce::String& trackName)
{
    const auto name = splitTrackDisplayName (trackName);
    return name.subtitle.isNotEmpty() ? name.title + " - " + name.subtitle : name.title;
}

juce::String normaliseTrackBaseName (const juce::String& trackName)
{
    auto base = stripTakeSuffix (Project::stripBracketedText (trackName));

    // A leading colon is not cut at, since the key would be empty. A blank track name still gives
    // an empty key, unlike the display name, which becomes "Track".
    if (const auto colon = base.indexOfChar (':'); colon >= 1)
        base = base.substring (0, colon);

    return base.trim().toLowerCase();
}

juce::Colour laneAccentColourForTrack (const juce::String& trackName)
{
    struct Family
    {
        const char* words;
        juce::uint32 colour;
    };

    // Order decides when a name fits several families: "Synth Bass" matches "bass" before "synth"
    // is tried. Words match anywhere in the name and must be lower case, because the name is
    // lowered first.
    static const Family families[] = {
        { "drum perc kit kick snare hat", 0xff3b9eff },
        { "bass 808 sub", 0xff2ecc71 },
        { "key piano rhodes organ clav chord guitar gtr", 0xfff08c2e },
        { "lead synth melod arp pluck brass horn flute", 0xff9b6bff },
        { "pad string atmos ambient choir vox vocal fx", 0xffec6ba9 },
    };

    const auto name = trackName.trim().toLowerCase();

    for (const auto& family : families)
    {
        const auto words = juce::StringArray::fromTokens (family.words, " ", {});

        for (const auto& word : words)
            if (name.contains (word))
                return juce::Colour (family.colour);
    }

    return juce::Colour (0xff7b8fa6);
}
