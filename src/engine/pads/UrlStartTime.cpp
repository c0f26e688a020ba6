/*
 * Turns the start parameter of a web address into seconds. parseUrlStartTime splits the address
 * into query and fragment, findIn picks the parameter out of one of them, and parseTimeText
 * converts its value. The fragment is looked at only when the query yields no readable time, and a
 * failure at any stage ends in a result that is not found.
 */
#include "engine/pads/UrlStartTime.h"

namespace
{
// "90", "90s", "1m30s", "2h", "1h2m3.5s"; false for anything else.
bool parseTimeText (const juce::String& text, double& seconds)
{
    const auto t = text.trim().toLowerCase();

    if (t.isEmpty())
        return false;

    if (t.containsOnly ("0123456789."))
    {
        if (t.indexOfChar ('.') != t.lastIndexOfChar ('.') || t == ".")
            return false;

        seconds = t.getDoubleValue();
        return std::isfinite (seconds);
    }

    double total = 0.0;
    juce::String digits;
    bool anyUnit = false;

    for (auto c : t)
    {
        if ((c >= '0' && c <= '9') || c == '.')
        {
            digits += juce::String::charToString (c);
            continue;
        }

        const double scale = c == 'h' ? 3600.0 : c == 'm' ? 60.0 : c == 's' ? 1.0 : -1.0;

        if (scale < 0.0 || digits.isEmpty() || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.'))
            return false;

        // Each unit closes the digits gathered so far: "1m30s" adds 1 * 60, then 30 * 1, giving
        // 90.
        total += digits.getDoubleValue() * scale;
        digits.clear();
        anyUnit = true;
    }

    // Digits left over have no unit, so "1m30" is refused rather than guessed at.
    if (!anyUnit || digits.isNotEmpty() || !std::isfinite (total))
        return false;

    seconds = total;
    return true;
}

bool findIn (const juce::String& parameters, double& seconds)
{
    juce::StringArray parts;
    parts.addTokens (parameters, "&", {});

    for (const auto& part : parts)
    {
        const auto name = part.upToFirstOccurrenceOf ("=", false, false).trim();

        // The first matching parameter decides: in "t=x&start=5" the unreadable "t" ends the
        // search.
        if ((name.equalsIgnoreCase ("t") || name.equalsIgnoreCase ("start")) && part.containsChar ('='))
            return parseTimeText (part.fromFirstOccurrenceOf ("=", false, false), seconds);
    }

    return false;
}
} // namespace

UrlStartTime parseUrlStartTime (const juce::String& address)
{
    const auto s = address.trim();
    const auto beforeFragment = s.upToFirstOccurrenceOf ("#", false, false);
    const auto fragment = s.fromFirstOccurrenceOf ("#", false, false);
    const auto query = beforeFragment.fromFirstOccurrenceOf ("?", false, false);

    double seconds = 0.0;

    if ((query.isNotEmpty() && findIn (query, seconds)) || (fragment.isNotEmpty() && findIn (fragment, seconds)))
        if (seconds >= 0.0)
            return { true, seconds };

    return {};
}
