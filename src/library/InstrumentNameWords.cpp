/*
 * Splits names into lower-case words, tests those words against keywords, and tidies display
 * names, tags and family names. The word tests compare with case, so they rely on the lower case
 * that splitNameWords produces and on keywords written the same way. cleanDisplayName works on the
 * raw name instead, because it has to see the separators.
 */
#include "library/InstrumentNameWords.h"

#include <cstring>

namespace hxv
{
namespace
{
// Digits belong to words, which keeps names such as "dx7" and "b3" whole.
bool isWordCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetter (c) || juce::CharacterFunctions::isDigit (c);
}

bool isPieceSeparator (juce::juce_wchar c) { return c == ' ' || c == '-' || c == '_'; }

bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

/** Strips one leading "inst", "rnb", "mpc" or "exp" with its separator; true when it did. */
bool stripNamePrefix (juce::String& text)
{
    for (auto* prefix : { "inst", "rnb", "mpc", "exp" })
    {
        const int length = (int) std::strlen (prefix);

        // The separator is required, so "Instrument" or "Expo" keeps its beginning.
        if (text.length() > length && text.startsWithIgnoreCase (prefix) && isPieceSeparator (text[length]))
        {
            text = text.substring (length + 1).trim();
            return true;
        }
    }

    return false;
}

/** Strips a leading number of one to three digits with its separator, unless it names a machine
    ("808", "909", "303", "707"); true when it did. */
bool stripNumberPrefix (juce::String& text)
{
    int digits = 0;
    while (digits < text.length() && isAsciiDigit (text[digits]))
        ++digits;

    if (digits < 1 || digits > 3 || digits >= text.length() || ! isPieceSeparator (text[digits]))
        return false;

    const auto number = text.substring (0, digits);
    if (number == "808" || number == "909" || number == "303" || number == "707")
        return false;

    text = text.substring (digits + 1).trim();
    return true;
}

// "ep" becomes "EP" and "rHODES" becomes "Rhodes".
juce::String capitalisePiece (const juce::String& piece)
{
    static const juce::StringArray keptUpper { "FX", "GF", "WC", "EP", "FM", "DX", "B3", "RNB", "808", "909", "303" };
    const auto upper = piece.toUpperCase();

    if (keptUpper.contains (upper) || piece.length() == 1)
        return upper;

    return piece.substring (0, 1).toUpperCase() + piece.substring (1).toLowerCase();
}
} // namespace

// "WarmPad_02" gives "warm", "pad" and "02". A new word also starts where a capital follows a
// small letter, but not after a digit or another capital, so "TR808Kick" stays the one word
// "tr808kick".
juce::StringArray splitNameWords (const juce::String& text)
{
    juce::StringArray words;
    juce::String current;
    bool lastWasLower = false;

    const auto finishWord = [&]
    {
        if (current.isNotEmpty())
            words.add (current.toLowerCase());
        current.clear();
        lastWasLower = false;
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (! isWordCharacter (c))
        {
            finishWord();
            continue;
        }

        if (lastWasLower && juce::CharacterFunctions::isUpperCase (c))
            finishWord();

        current += c;
        lastWasLower = juce::CharacterFunctions::isLowerCase (c);
    }

    // The last word has no separator after it to end it.
    finishWord();
    return words;
}

// Lets numbered names through: "bass2" matches "bass", but "bassoon" does not.
bool wordMatchesKeyword (const juce::String& word, const juce::String& keyword)
{
    if (word == keyword)
        return true;

    // Past this test the word is longer than the keyword, so the pointer below stays inside the
    // text.
    if (word.length() <= keyword.length() || ! word.startsWith (keyword))
        return false;

    for (auto p = word.getCharPointer() + keyword.length(); ! p.isEmpty(); ++p)
        if (! isAsciiDigit (*p))
            return false;

    return true;
}

bool anyWordMatches (const juce::StringArray& words, std::initializer_list<const char*> keywords)
{
    for (const auto& word : words)
        for (auto* keyword : keywords)
            if (wordMatchesKeyword (word, keyword))
                return true;

    return false;
}

// An empty keyword list matches nothing, so a table row may leave it empty.
bool anyWordContains (const juce::StringArray& words, std::initializer_list<const char*> keywords)
{
    for (const auto& word : words)
        for (auto* keyword : keywords)
            if (word.contains (keyword))
                return true;

    return false;
}

// Unlike wordMatchesKeyword this refuses trailing digits: "g3" is not "g".
bool hasExactWord (const juce::StringArray& words, const char* keyword) { return words.contains (keyword); }

// Lower-casing before the search makes "Warm" and "warm" one tag.
void addTag (juce::StringArray& tags, const juce::String& text)
{
    const auto tag = text.trim().toLowerCase();

    if (tag.isNotEmpty() && ! tags.contains (tag))
        tags.add (tag);
}

juce::String cleanDisplayName (const juce::String& name)
{
    const auto trimmed = name.trim();
    auto text = trimmed;

    // Prefixes may follow one another: "01_INST_warm_pad" loses the number, then "INST_", and ends
    // as "Warm Pad". Each strip shortens the text, so the loop ends.
    while (text.isNotEmpty() && (stripNamePrefix (text) || stripNumberPrefix (text)))
    {
    }

    auto pieces = juce::StringArray::fromTokens (text.replaceCharacters ("_-", "  "), " \t", {});
    pieces.removeEmptyStrings();

    // A name made of prefixes alone, such as "01_", would come out empty and is returned as it
    // was, only trimmed.
    if (pieces.isEmpty())
        return trimmed;

    for (auto& piece : pieces)
        piece = capitalisePiece (piece);

    return pieces.joinIntoString (" ");
}

// The whole text must equal a spelling: "horns" gives "Brass", while "ethnic" is not in the table
// and becomes "Ethnic". Empty text gives "Unknown".
juce::String normaliseFamilyName (const juce::String& text)
{
    struct Row
    {
        std::initializer_list<const char*> spellings;
        const char* family;
    };

    static const Row rows[] = {
        { { "drums", "drum", "drumkits", "percussion" }, "Drums" },
        { { "bass", "sub" }, "Bass" },
        { { "keys", "key", "piano", "organ" }, "Keys" },
        { { "lead", "leads", "synth", "synths" }, "Lead" },
        { { "pad", "pads" }, "Pad" },
        { { "strings", "string" }, "Strings" },
        { { "brass", "horns", "horn" }, "Brass" },
        { { "guitar", "guitars" }, "Guitar" },
        { { "fx", "sfx", "vocals", "vocal" }, "FX" },
        { { "unknown" }, "Unknown" },
    };

    const auto key = text.trim().toLowerCase();
    if (key.isEmpty())
        return "Unknown";

    for (const auto& row : rows)
        for (auto* spelling : row.spellings)
            if (key == spelling)
                return row.family;

    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept.
const juce::StringArray& getFamilyNames()
{
    static const juce::StringArray names { "Drums", "Bass", "Keys", "Lead", "Pad", "Strings", "Brass", "Guitar", "FX", "Unknown" };
    return names;
}
} // namespace hxv
