/*
 * Turns free-form track names into a short list of roles. Each name is lowercased and tried
 * against ever looser hints: text in brackets, a role word before a colon, then keywords anywhere
 * in it. The results are merged without regard to case and put into a fixed order.
 */
#include "agent/StemRoles.h"

namespace
{
void appendUniqueIgnoringCase (juce::StringArray& list, const juce::String& text)
{
    // Names without a role arrive here as empty text and are dropped.
    if (text.isNotEmpty() && ! list.contains (text, true))
        list.add (text);
}

// Matches parts of words and is case-sensitive, so the text has to be lowercase already.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* w : words)
        if (text.contains (w))
            return true;

    return false;
}

bool isRoleWord (const juce::String& word)
{
    static const juce::StringArray words { "drums", "drum",   "percussion", "bass",   "keys",  "key",    "harmony",
                                           "chords", "lead",  "melody",     "pad",    "pads",  "strings", "string",
                                           "brass",  "horns", "guitar",     "gtr",    "vocals", "vocal", "vox" };
    return words.contains (word);
}
} // namespace

juce::String canonicalStemRole (const juce::String& word)
{
    const auto w = word.trim().toLowerCase();

    if (w.isEmpty())
        return {};

    struct Entry
    {
        std::initializer_list<const char*> words;
        const char* role;
    };
    static const Entry table[] = {
        { { "drums", "drum", "percussion", "perc" }, "Drums" }, { { "bass" }, "Bass" },
        { { "keys", "key", "harmony", "chords" }, "Keys" },      { { "lead", "melody" }, "Lead" },
        { { "pad", "pads" }, "Pad" },                            { { "strings", "string" }, "Strings" },
        { { "brass", "horns" }, "Brass" },                       { { "guitar", "gtr" }, "Guitar" },
        { { "vocals", "vocal", "vox", "voice" }, "Vocals" },
    };

    for (const auto& entry : table)
        for (const auto* candidate : entry.words)
            if (w == candidate)
                return entry.role;

    // An unknown word is kept rather than rejected: "bANJO" becomes "Banjo".
    const auto trimmed = word.trim();
    return trimmed.substring (0, 1).toUpperCase() + trimmed.substring (1).toLowerCase();
}

juce::String inferStemRoleFromTrackName (const juce::String& trackName)
{
    const auto n = trackName.trim().toLowerCase();

    if (n.isEmpty() || n == "master" || n == "conductor" || n == "tempo")
        return {};

    // "Track 3" and "Audio 2" name a slot, not a part.
    if (n.startsWith ("track ") || n.startsWith ("audio "))
        if (n.fromFirstOccurrenceOf (" ", false, false).trim().containsOnly ("0123456789"))
            return {};

    // The last brackets count, and they need at least one character between them. In "(Banjo)"
    // open is 0 and close is 6, so "banjo" is read and "Banjo" returned, known role or not.
    const int open = n.lastIndexOfChar ('('), close = n.lastIndexOfChar (')');

    if (open >= 0 && close > open + 1)
        if (const auto inner = n.substring (open + 1, close).trim(); inner.isNotEmpty())
            return canonicalStemRole (inner);

    // Only a listed role word counts before the colon: "Keys: verse" gives "Keys", while other
    // prefixes fall through to the keywords.
    if (const int colon = n.indexOfChar (':'); colon >= 1 && colon <= 16)
        if (const auto before = n.substring (0, colon).trim(); isRoleWord (before))
            return canonicalStemRole (before);

    struct Row
    {
        std::initializer_list<const char*> words;
        const char* role;
    };
    // Row order decides when several keywords match. "Bass Drum" meets the drum row first and
    // gives "Drums"; "Synth Bass" gives "Bass" because the general "synth" row comes last.
    static const Row rows[] = {
        { { "drum", "kit", "perc", "kick", "snare", "hat" }, "Drums" },
        { { "bass", "808", "sub" }, "Bass" },
        { { "pad" }, "Pad" },
        { { "string", "violin", "cello", "viola" }, "Strings" },
        { { "brass", "horn", "trumpet", "trombone" }, "Brass" },
        { { "key", "piano", "rhodes", "wurl", "organ", "clav", "chord", "harm", "rhythm" }, "Keys" },
        { { "vocal", "vox", "voice", "choir", "sing" }, "Vocals" },
        { { "lead", "melod", "solo", "flute", "sax", "whistle", "whine" }, "Lead" },
        { { "guitar", "gtr" }, "Guitar" },
        { { "synth" }, "Lead" },
    };

    for (const auto& row : rows)
        if (containsAny (n, row.words))
            return row.role;

    return {};
}

juce::StringArray collectStemRoles (const juce::StringArray& trackNames)
{
    juce::StringArray found;

    for (const auto& name : trackNames)
        appendUniqueIgnoringCase (found, inferStemRoleFromTrackName (name));

    // Known roles are added in the order of this list, then the leftovers in track order. The
    // names "(Banjo)", "Vox" and "Kick" give Drums, Vocals, Banjo.
    juce::StringArray roles;

    for (const auto* canonical : { "Drums", "Bass", "Keys", "Lead", "Pad", "Strings", "Brass", "Guitar", "Vocals" })
        if (found.contains (canonical, true))
            roles.add (canonical);

    for (const auto& role : found)
        appendUniqueIgnoringCase (roles, role);

    return roles;
}
