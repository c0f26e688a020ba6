/*
 * Reads stem directives out of a text and returns them apart from the rest of it.
 * parseStemDirectives first goes line by line, with matchDirectiveLine finding a key and its
 * value, then searches the whole text for what is still missing. A used flag per line, set by the
 * parser and by valueFromNextLine, decides which lines are left out of the remaining text.
 * cleanStemPromptText takes markdown and quote marks off a prompt value.
 */
#include "ui/prompt/StemDirectives.h"

#include "ui/prompt/PromptText.h"
#include "ui/prompt/StemRefineRequest.h"

#include <vector>

namespace
{
juce::String dropLeading (const juce::String& s, const juce::String& prefix)
{
    return s.startsWith (prefix) ? s.substring (prefix.length()).trimStart() : s;
}

/** The value of the next non-blank line after index i when it is not a directive itself; marks it used. */
juce::String valueFromNextLine (const juce::StringArray& lines, std::vector<bool>& used, int i,
                                const std::function<bool (const juce::String&)>& accept)
{
    for (int j = i + 1; j < lines.size(); ++j)
    {
        const auto t = lines[j].trim();

        if (t.isEmpty())
            continue;

        // A rejected line is not marked used, so it stays in the remaining text. A "prompt" line
        // ends the search too, even when the parser was told not to accept plain prompts.
        if (isDirectiveLine (lines[j]) || (accept && ! accept (t)))
            return {};

        used[(size_t) j] = true;
        return t;
    }

    return {};
}

/** The text after the first marker (case ignored) up to the first of the given ends, or empty. */
juce::String searchValue (const juce::String& text, const juce::String& marker, const juce::StringArray& ends)
{
    const auto lower = text.toLowerCase();
    const int p = lower.indexOf (marker);

    if (p < 0)
        return {};

    const int start = p + marker.length();
    int end = text.length();

    // The nearest end wins, whatever the order of the list; without a hit the value runs to the
    // end of the text.
    for (const auto& e : ends)
        if (const int q = lower.indexOf (start, e); q >= 0)
            end = juce::jmin (end, q);

    return end > start ? text.substring (start, end) : juce::String();
}

juce::String cutBefore (const juce::String& line, const juce::String& marker)
{
    const int p = line.toLowerCase().indexOf (marker);
    return p >= 0 ? line.substring (0, p).trimEnd() : line;
}
} // namespace

// Writes value only on a match. A key with nothing after its colon matches too, with an empty
// value, which is the parser's cue to try the next line.
bool matchDirectiveLine (const juce::String& line, const juce::String& key, juce::String& value)
{
    auto s = line.trim();

    // Repeats until no mark is left, so nested ones such as "> - " all go.
    for (bool again = true; again;)
    {
        again = false;

        for (const auto* mark : { "- ", "* ", "+ ", "> " })
            if (s.startsWith (mark))
            {
                s = s.substring (2).trimStart();
                again = true;
            }
    }

    // Catches a quote mark with no space after it, which the loop does not match.
    s = dropLeading (s, ">");

    const int colon = s.indexOfChar (':');

    if (colon < 0)
        return false;

    const auto k = s.substring (0, colon).trim();
    const auto compared = k.removeCharacters ("*_`").trim().toLowerCase().replaceCharacter (' ', '_');

    if (compared != key.toLowerCase())
        return false;

    auto v = s.substring (colon + 1).trim();

    // When the closing emphasis stands behind the colon, it lands at the start of the value:
    // "**Stem Prompt:** dark pads" splits into "**Stem Prompt" and "** dark pads", and the value
    // is cut here to "dark pads".
    if (k.startsWith ("**") && ! k.endsWith ("**") && v.startsWith ("**"))
        v = v.substring (2).trimStart();
    else if (k.startsWith ("__") && ! k.endsWith ("__") && v.startsWith ("__"))
        v = v.substring (2).trimStart();
    else
        for (const auto* c : { "`", "*" })
            if (k.startsWith (c) && ! k.endsWith (c) && v.startsWith (c))
            {
                v = v.substring (1).trimStart();
                break;
            }

    value = v.trim();
    return true;
}

bool isDirectiveLine (const juce::String& line)
{
    juce::String ignored;
    return matchDirectiveLine (line, "stem_prompt", ignored) || matchDirectiveLine (line, "stem_mode", ignored)
           || matchDirectiveLine (line, "prompt", ignored);
}

juce::String cleanStemPromptText (const juce::String& text)
{
    auto t = stripMemoryTags (text).trim();

    // Each round takes off one pair of marks: **"dark pads"** loses the asterisks, then the
    // quotes, and the third round changes nothing and stops. At most six layers go.
    for (int round = 0; round < 6; ++round)
    {
        const auto before = t;

        // Four characters are the least that hold two separate double marks; in a shorter text the
        // two ends would overlap.
        if (t.length() >= 4 && t.startsWith ("**") && t.endsWith ("**"))
            t = t.substring (2, t.length() - 2);
        else if (t.length() >= 4 && t.startsWith ("__") && t.endsWith ("__"))
            t = t.substring (2, t.length() - 2);
        else if (t.length() >= 2)
            for (const auto c : { '`', '"', '\'', '*' })
                if (t[0] == c && t.getLastCharacter() == c)
                {
                    t = t.substring (1, t.length() - 1);
                    break;
                }

        t = t.trim();

        if (t == before)
            break;
    }

    return stripMemoryTags (t);
}

StemDirectives parseStemDirectives (const juce::String& text, bool allowPlainPrompt)
{
    StemDirectives result;

    if (text.trim().isEmpty())
        return result;

    // The pair "\r\n" is replaced first, or each one would turn into two line breaks.
    const auto unified = text.replace ("\r\n", "\n").replace ("\r", "\n");
    juce::StringArray lines;
    lines.addTokens (unified, "\n", {});
    std::vector<bool> used ((size_t) lines.size(), false);
    juce::String stemPrompt, mode, plainPrompt;

    for (int i = 0; i < lines.size(); ++i)
    {
        juce::String v;

        if (matchDirectiveLine (lines[i], "stem_prompt", v))
        {
            used[(size_t) i] = true;

            if (v.isEmpty())
                v = valueFromNextLine (lines, used, i, {});

            // A value that cleans down to nothing does not overwrite an earlier prompt; otherwise
            // the last directive wins.
            if (const auto cleaned = cleanStemPromptText (v); cleaned.isNotEmpty())
                stemPrompt = cleaned;
        }
        else if (matchDirectiveLine (lines[i], "stem_mode", v))
        {
            used[(size_t) i] = true;

            if (v.isEmpty())
                v = valueFromNextLine (lines, used, i,
                                       [] (const juce::String& t) { return normalizeStemConditioningMode (t).isNotEmpty(); });

            if (const auto m = normalizeStemConditioningMode (v); m.isNotEmpty())
                mode = m;
        }
        else if (allowPlainPrompt && matchDirectiveLine (lines[i], "prompt", v))
        {
            used[(size_t) i] = true;

            if (v.isEmpty())
                v = valueFromNextLine (lines, used, i, {});

            if (const auto cleaned = cleanStemPromptText (v); cleaned.isNotEmpty())
                plainPrompt = cleaned;
        }
    }

    // Finds a directive inside a sentence: "use stem_prompt: warm pads stem_mode: x" gives "warm
    // pads".
    if (stemPrompt.isEmpty())
        stemPrompt = cleanStemPromptText (searchValue (unified, "stem_prompt:", { "\n", "stem_mode:" }));

    if (mode.isEmpty())
        mode = normalizeStemConditioningMode (searchValue (unified, "stem_mode:", { "\n" }));

    if (stemPrompt.isNotEmpty())
    {
        result.prompt = stemPrompt;
        result.explicitStemPrompt = true;
    }
    else if (allowPlainPrompt && plainPrompt.isNotEmpty())
    {
        result.prompt = plainPrompt;
    }

    result.mode = mode;
    result.hasPrompt = result.prompt.isNotEmpty();
    result.hasMode = result.mode.isNotEmpty();

    juce::StringArray remaining;

    // A line with a directive in mid-sentence was not marked used, so it is cut at the marker and
    // keeps the words before it; the sentence above leaves "use".
    for (int i = 0; i < lines.size(); ++i)
        if (! used[(size_t) i])
            remaining.add (cutBefore (cutBefore (lines[i], "stem_prompt:"), "stem_mode:"));

    result.remainingText = stripMemoryTags (remaining.joinIntoString ("\n"));
    return result;
}
