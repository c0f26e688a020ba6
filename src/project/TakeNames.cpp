/*
 * Takes names apart by plain text rules so that a take can be matched to a track. parseTakeName
 * splits off the take number, and takeNameKey reduces a name to a form that takeRoleWord can look
 * up. The role table is lower case, so takeRoleWord needs such a key and not a raw name.
 */
#include "project/TakeNames.h"

#include <limits>

namespace Project
{
bool parseTakeName (const juce::String& name, juce::String& base, int& takeNumber)
{
    const auto trimmed = name.trim();
    const int length = trimmed.length();

    // The shortest name is one base character, the six of "_take_" and one digit, which makes 8.
    if (length < 8)
        return false;

    int digitsStart = length;

    while (digitsStart > 0 && juce::CharacterFunctions::isDigit (trimmed[digitsStart - 1]))
        --digitsStart;

    if (digitsStart == length || digitsStart < 7)
        return false;

    // In "Bass_take_12" digitsStart is 10, so characters 4 to 9 are compared and "Bass" is left as
    // the base.
    if (!trimmed.substring (digitsStart - 6, digitsStart).equalsIgnoreCase ("_take_"))
        return false;

    const auto parsedBase = trimmed.substring (0, digitsStart - 6).trim();

    if (parsedBase.isEmpty())
        return false;

    // A run of digits too long for an int must not wrap around into a valid-looking number.
    const auto digits = trimmed.substring (digitsStart).trimCharactersAtStart ("0");

    // All zeros trim to nothing, so take 0 is refused. Ten digits fit in 64 bits, which keeps the
    // comparison exact.
    if (digits.isEmpty() || digits.length() > 10
        || digits.getLargeIntValue() > std::numeric_limits<int>::max())
        return false;

    const auto number = digits.getLargeIntValue();

    base = parsedBase;
    takeNumber = (int) number;
    return true;
}

juce::String takeNameKey (const juce::String& name)
{
    auto key = name;

    // Each cut works on what the last one left: "(Lead) [A]" loses "[A]" but keeps its leading '('
    // and gives "(lead)".
    for (auto separator : { ':', '[', '(' })
    {
        const int position = key.indexOfChar ((juce::juce_wchar) separator);

        if (position > 0)
            key = key.substring (0, position);
    }

    return key.trim().toLowerCase();
}

juce::String takeRoleWord (const juce::String& key)
{
    struct Role
    {
        const char* role;
        std::initializer_list<const char*> words;
    };

    static const Role roles[] = {
        { "drums", { "drum", "drums", "perc", "percussion", "kit" } },
        { "bass", { "bass", "808", "sub" } },
        { "keys", { "keys", "key", "chords", "chord", "piano", "rhodes", "wurlitzer" } },
        { "lead", { "lead", "melody", "synth", "whistle" } },
        { "pad", { "pad", "pads", "strings", "atmos" } },
    };

    // The whole key must match: "rhodes" gives "keys", but "rhodes 2" comes back unchanged.
    for (const auto& role : roles)
        for (auto* word : role.words)
            if (key == word)
                return role.role;

    return key;
}

juce::String stripBracketedText (const juce::String& name)
{
    juce::String result;
    int depth = 0;

    for (auto character : name)
    {
        // A stray ']' is dropped and leaves the depth at 0; an unclosed '[' drops the rest of the
        // name.
        if (character == '[')
            ++depth;
        else if (character == ']')
            depth = juce::jmax (0, depth - 1);
        else if (depth == 0)
            result += juce::String::charToString (character);
    }

    return result.trim();
}
} // namespace Project
