/*
 * Text and number helpers that work on their arguments alone, keep no state and do not call one
 * another. They turn ids into display words or planner families, tidy text for one line or without
 * memory tags, and derive a signature and a bar count. The pair from inferTimeSignature fits the
 * last two arguments of barsForSeconds. Input they cannot use leads to a default or passes
 * through, not to an error.
 */
#include "ui/prompt/PromptText.h"

#include <cmath>

namespace
{
// Works on single bytes, so the bytes of a non-ASCII UTF-8 character count as neither letter nor
// digit.
bool isAsciiLetterOrDigit (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit (char c) noexcept { return c >= '0' && c <= '9'; }

/** A run of digits as an int; -1 when it has more digits than any valid signature part needs. */
int digitRunValue (const std::string& text, size_t start, size_t end)
{
    // Leading zeros go while at least one digit remains: "007" is read as 7 and "000" as 0.
    while (start < end && text[start] == '0' && end - start > 1)
        ++start;

    // Three digits at most also keep the sum below from overflowing. "1234" gives -1, which fails
    // the caller's range checks.
    if (end - start > 3)
        return -1;

    int value = 0;

    for (auto i = start; i < end; ++i)
        value = value * 10 + (text[i] - '0');

    return value;
}

bool isBlankOrTab (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t'; }

juce::String collapseBlankLines (juce::String text, const char* three, const char* two)
{
    // One pass is not enough for long runs: five line breaks become four, then three, then two.
    // Each pass shortens the text, so `two` must be shorter than `three` for the loop to end.
    while (text.contains (three))
        text = text.replace (three, two);

    return text;
}
} // namespace

juce::String formatGenreIdForPrompt (const juce::String& genreId)
{
    if (genreId.isEmpty())
        return {};

    juce::StringArray words;
    // Characters are replaced one for one, so both strings need the same length. Doubled
    // separators leave empty tokens, which the next line removes.
    words.addTokens (genreId.replaceCharacters ("_-", "  "), " ", {});
    words.removeEmptyStrings();

    juce::StringArray result;

    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];

        if (word.equalsIgnoreCase ("rnb"))
            result.add ("R&B");
        else if (word.equalsIgnoreCase ("g") && i + 1 < words.size() && words[i + 1].equalsIgnoreCase ("funk"))
            result.add ("G");
        else
            result.add (word.substring (0, 1).toUpperCase() + word.substring (1).toLowerCase());
    }

    return result.joinIntoString (" ");
}

TimeSignature inferTimeSignature (const juce::String& prompt, const juce::String& genre)
{
    const auto text = prompt.toLowerCase().toStdString();

    // The bounds guarantee a character on both sides of the slash, and adding to the index instead
    // of subtracting from the size keeps an empty text from wrapping around.
    for (size_t slash = 1; slash + 1 < text.size(); ++slash)
    {
        if (text[slash] != '/')
            continue;

        auto leftStart = slash;

        while (leftStart > 0 && isAsciiDigit (text[leftStart - 1]))
            --leftStart;

        auto rightEnd = slash + 1;

        while (rightEnd < text.size() && isAsciiDigit (text[rightEnd]))
            ++rightEnd;

        if (leftStart == slash || rightEnd == slash + 1)
            continue;

        // A letter or digit touching either end rules the match out: "7/8th" is skipped, "(7/8)"
        // is taken.
        if ((leftStart > 0 && isAsciiLetterOrDigit (text[leftStart - 1]))
            || (rightEnd < text.size() && isAsciiLetterOrDigit (text[rightEnd])))
            continue;

        const int numerator = digitRunValue (text, leftStart, slash);
        const int denominator = digitRunValue (text, slash + 1, rightEnd);

        // A pair out of range does not end the search: in "24/7 in 5/4" the 24 is too large, and
        // the scan goes on to 5/4.
        if (numerator >= 2 && numerator <= 16
            && (denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16))
            return { numerator, denominator };
    }

    const auto words = (prompt + " " + genre).toLowerCase();

    // Reached only when no valid signature was spelled out. The names match inside longer words,
    // so "ethio" also finds "Ethiopian".
    for (const auto* groove : { "tezeta", "tizita", "eskista", "ethio", "bati", "ambassel", "anchihoye" })
        if (words.contains (groove))
            return { 6, 8 };

    return { 4, 4 };
}

int barsForSeconds (double seconds, double bpm, int numerator, int denominator)
{
    // The comparisons are negated so that a NaN, which fails every comparison, also ends up at the
    // default.
    if (! (seconds > 0.0) || ! (bpm > 0.0) || numerator <= 0 || denominator <= 0)
        return 8;

    // The tempo counts quarter notes, and 4 / denominator is the beat's length in quarters: 6/8 at
    // 120 BPM gives 0.5 * 6 * 60 / 120 = 1.5 seconds.
    const double barSeconds = (4.0 / denominator) * numerator * 60.0 / bpm;

    if (! (barSeconds > 0.0))
        return 8;

    // Adding 0.5 before the floor rounds to the nearest group: 30 seconds of 2-second bars are
    // 3.75 groups, which become 4, so 16 bars.
    const double groups = std::floor (seconds / barSeconds / 4.0 + 0.5);

    // Checked before the cast below, because an infinite or huge double has no int value. 64
    // groups are the 256 bar maximum.
    if (! std::isfinite (groups) || groups > 64.0)
        return 256;

    return juce::jlimit (4, 256, 4 * (int) groups);
}

juce::String toSingleLineSnippet (const juce::String& text, int limit)
{
    const auto oneLine = text.replaceCharacters ("\n\r\t", "   ");
    juce::String collapsed;
    collapsed.preallocateBytes ((size_t) oneLine.getNumBytesAsUTF8());
    bool lastWasBlank = true; // drops the blanks at the start

    for (auto p = oneLine.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == ' ')
        {
            if (! lastWasBlank)
                collapsed << ' ';

            lastWasBlank = true;
        }
        else
        {
            collapsed << juce::String::charToString (c);
            lastWasBlank = false;
        }
    }

    collapsed = collapsed.trim();
    const int length = juce::jmax (8, limit);

    // The dots count towards the limit: with 24, at most 21 characters of text remain before them.
    if (collapsed.length() > length)
        return collapsed.substring (0, length - 3).trimEnd() + "...";

    return collapsed;
}

juce::String stripMemoryTags (const juce::String& text)
{
    auto result = text;

    for (;;)
    {
        // Searching a lower-case copy finds the tag in any case. Each pass removes at least the
        // opening it found, so the loop ends.
        const int start = result.toLowerCase().indexOf ("[memory:");

        if (start < 0)
            break;

        const int close = result.indexOfChar (start, ']');
        const auto before = result.substring (0, start);
        auto after = close >= 0 ? result.substring (close + 1) : juce::String();
        auto trimmed = before;

        while (trimmed.isNotEmpty() && isBlankOrTab (trimmed.getLastCharacter()))
            trimmed = trimmed.dropLastCharacters (1);

        // A tag on a line of its own takes its line break with it; one inside a line leaves the
        // words on both sides one blank apart.
        if (trimmed.isEmpty() || trimmed.endsWithChar ('\n'))
        {
            if (after.startsWith ("\r\n"))
                after = after.substring (2);
            else if (after.startsWithChar ('\n'))
                after = after.substring (1);

            // With nothing but blanks behind the tag, the line breaks ahead of it go too.
            if (after.trim().isEmpty())
                trimmed = trimmed.trimEnd();

            result = trimmed + after;
        }
        else
        {
            if (before.endsWithChar (' ') && after.startsWithChar (' '))
                after = after.substring (1);

            result = before + after;
        }
    }

    // Two passes are needed, since the carriage returns keep a run of Windows line breaks from
    // ever containing "\n\n\n".
    result = collapseBlankLines (result, "\r\n\r\n\r\n", "\r\n\r\n");
    result = collapseBlankLines (result, "\n\n\n", "\n\n");
    return result.trim();
}

juce::String plannerProviderFamilyFor (const juce::String& providerId)
{
    const auto id = providerId.trim().toLowerCase();

    struct Family
    {
        const char* family;
        const char* ids[4];
    };

    // Ids are compared whole, not by prefix, so "openai_codex" belongs to "codex" and not to
    // "openai". Unused places are null and skipped by the loop.
    static const Family families[] = {
        { "orvane_local", { "", "orvane_local", "local", "default" } },
        { "antigravity_acp", { "antigravity_cli", "antigravity_acp", "antigravity", nullptr } },
        { "claude", { "claude_sdk", "claude_acp", "anthropic_api", "claude" } },
        { "gemini", { "gemini_cli", "gemini_acp", "gemini_api", "gemini" } },
        { "openai", { "openai_api", "openai", nullptr, nullptr } },
        { "codex", { "openai_codex", "codex_acp", "codex", nullptr } },
        { "copilot", { "copilot_cli", "copilot_acp", "copilot", nullptr } },
    };

    for (const auto& family : families)
        for (const auto* member : family.ids)
            if (member != nullptr && id == member)
                return family.family;

    return id;
}
