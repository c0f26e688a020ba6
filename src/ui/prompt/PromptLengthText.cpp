/*
 * Scans free text for tempo, bar counts and durations. Bars and durations are read forwards over
 * lower-case UTF-8 bytes: nextFreeNumber finds a number that stands on its own, then the word
 * after it decides what it means. The tempo scan works the other way, finding "bpm" and walking
 * back to the number in front of it. A candidate with the wrong range or neighbours is skipped and
 * the scan moves on, so a later one can still match.
 */
#include "ui/prompt/PromptLengthText.h"

#include <cwctype>
#include <locale.h>
#include <string>

namespace
{
// These three test ASCII bytes, so the bytes of a multi-byte UTF-8 character count as neither
// letter nor digit.
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isLetter (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLetterOrDigit (char c) noexcept { return isDigit (c) || isLetter (c); }

// The process stays in the "C" locale, where accented letters are no letters; the tempo scan
// classifies with a UTF-8 locale of its own instead of switching the process's.
locale_t wideLocale()
{
    // Created once, on first use, and kept for the life of the process. If the system has no
    // "C.UTF-8" locale, the plain "C" one is used.
    static const locale_t loc = []
    {
        auto l = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) 0);
        return l != (locale_t) 0 ? l : newlocale (LC_CTYPE_MASK, "C", (locale_t) 0);
    }();
    return loc;
}

bool isWideLetterOrDigit (juce::juce_wchar c) { return iswalnum_l ((wint_t) c, wideLocale()) != 0; }
bool isWideSpace (juce::juce_wchar c) { return iswspace_l ((wint_t) c, wideLocale()) != 0; }
bool isWideDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// Sets sawDash when a '-' is passed but does not reset it, so the caller must start it at false.
size_t skipSeparators (const std::string& s, size_t i, bool* sawDash)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '-'))
    {
        if (s[i] == '-' && sawDash != nullptr)
            *sawDash = true;
        ++i;
    }

    return i;
}

size_t letterRunEnd (const std::string& s, size_t i)
{
    while (i < s.size() && isLetter (s[i]))
        ++i;

    return i;
}

/** The value of a run of digits, or -1 when it is longer than any accepted number. */
long digitRunValue (const std::string& s, size_t start, size_t end)
{
    // Leading zeros do not count towards the length: "0016" gives 16. The last digit is kept, so
    // "000" gives 0.
    while (start + 1 < end && s[start] == '0')
        ++start;

    // The -1 falls below the minimum parseExplicitBars accepts, so an overlong number is passed
    // over like one out of range.
    if (end - start > 6)
        return -1;

    long value = 0;

    for (auto i = start; i < end; ++i)
        value = value * 10 + (s[i] - '0');

    return value;
}

// Finds the first m:ss or mm:ss time and returns it in seconds, or 0. "1:30" gives 1 * 60 + 30 =
// 90. "12:30:45" gives 0, because each of its colons has another one next to its digits.
double clockSeconds (const std::string& s)
{
    if (s.size() < 4)
        return 0.0;

    for (size_t c = 1; c + 1 < s.size(); ++c)
    {
        if (s[c] != ':' || s[c - 1] == ':' || s[c + 1] == ':')
            continue;

        size_t before = c;

        // Counts up to three digits although two are allowed, so that "123:45" is seen as too long
        // instead of being read as 23:45.
        while (before > 0 && c - before < 3 && isDigit (s[before - 1]))
            --before;

        const size_t minuteDigits = c - before;

        if (minuteDigits < 1 || minuteDigits > 2)
            continue;

        if (before > 0 && (isLetterOrDigit (s[before - 1]) || s[before - 1] == ':' || s[before - 1] == '.'))
            continue;

        if (c + 2 >= s.size() || ! isDigit (s[c + 1]) || ! isDigit (s[c + 2]))
            continue;

        // Rejects "1:300" and "1:30pm", where the digits belong to something longer.
        if (c + 3 < s.size() && (isLetterOrDigit (s[c + 3]) || s[c + 3] == ':'))
            continue;

        const long minutes = digitRunValue (s, before, c);
        const long seconds = (s[c + 1] - '0') * 10 + (s[c + 2] - '0');

        if (minutes <= 30 && seconds <= 59 && minutes * 60 + seconds > 0)
            return (double) (minutes * 60 + seconds);
    }

    return 0.0;
}

/** Finds the next run of digits from `i` that no letter, digit, '.', '/' (or, with
    `colonGlues`, ':') stands right before; false when there is none. */
bool nextFreeNumber (const std::string& s, size_t& i, size_t& start, size_t& end, bool colonGlues)
{
    for (; i < s.size(); ++i)
    {
        if (! isDigit (s[i]))
            continue;

        start = i;
        end = i;

        while (end < s.size() && isDigit (s[end]))
            ++end;

        const char before = start > 0 ? s[start - 1] : ' ';

        if (isLetterOrDigit (before) || before == '.' || before == '/' || (colonGlues && before == ':'))
        {
            // Jumps to the last digit of the rejected run; the loop's increment then steps past
            // it. Otherwise the 08 in "tr808" would be tried again.
            i = end - 1;
            continue;
        }

        // i still points at the number's first digit, so the caller must move it on before calling
        // again or it gets the same number back.
        return true;
    }

    return false;
}

double unitSeconds (const std::string& s)
{
    size_t i = 0, start = 0, end = 0;

    while (nextFreeNumber (s, i, start, end, true))
    {
        // Takes in a decimal part, so "1.5 minutes" is read as 1.5 and gives 90 seconds. A full
        // stop without a digit after it ends the number.
        if (end + 1 < s.size() && s[end] == '.' && isDigit (s[end + 1]))
        {
            ++end;

            while (end < s.size() && isDigit (s[end]))
                ++end;
        }

        // A fraction or time signature such as "3/4" is no duration; the part after the slash is
        // rejected by nextFreeNumber.
        if (end < s.size() && s[end] == '/')
        {
            i = end + 1;
            continue;
        }

        bool sawDash = false;
        const size_t unitStart = skipSeparators (s, end, &sawDash);
        const size_t unitEnd = letterRunEnd (s, unitStart);

        if (unitEnd == unitStart)
        {
            i = unitStart;
            continue;
        }

        const auto numberText = s.substr (start, end - start);
        const auto unit = s.substr (unitStart, unitEnd - unitStart);
        // Moved on before the checks below, so each way back to the loop makes progress.
        i = unitEnd;

        // Longer than any accepted value: pass it over rather than risk an overflow.
        if (numberText.size() > 12)
            continue;

        char* parsedEnd = nullptr;
        const double number = std::strtod (numberText.c_str(), &parsedEnd);

        if (parsedEnd == numberText.c_str())
            continue;

        const bool glued = unitStart == end;

        // A lone "m" counts only when attached or joined by a dash: "2m" and "2-m" give 120, "2 m"
        // does not. A number out of range does not return, and the scan continues.
        if (unit == "min" || unit == "mins" || unit == "minute" || unit == "minutes" || (unit == "m" && (glued || sawDash)))
        {
            if (number > 0.0 && number <= 30.0)
                return number * 60.0;
        }
        else if (unit == "sec" || unit == "secs" || unit == "second" || unit == "seconds")
        {
            if (number > 0.0 && number <= 1800.0)
                return number;
        }
        else if (unit == "s" && glued)
        {
            // "808s" and friends are drum machines, not durations.
            const long rounded = std::lround (number);

            if (rounded != 303 && rounded != 606 && rounded != 707 && rounded != 808 && rounded != 909 && number > 0.0
                && number <= 600.0)
                return number;
        }
    }

    return 0.0;
}
} // namespace

// An example: "300 bpm, then 128 bpm" skips 300 as out of range and returns 128.
int detectPromptBpm (const juce::String& text, int fallback)
{
    const int result = fallback >= 40 && fallback <= 240 ? fallback : 120;
    const auto lower = text.toLowerCase();
    // UTF-32 gives one element per character, so the positions from indexOf can index s directly.
    // The pointer is valid while lower lives unchanged.
    const auto chars = lower.toUTF32();
    const int length = (int) lower.length();
    const juce::juce_wchar* s = chars.getAddress();

    for (int at = lower.indexOf ("bpm"); at >= 0; at = lower.indexOf (at + 1, "bpm"))
    {
        if (at + 3 < length && isWideLetterOrDigit (s[at + 3]))
            continue;

        int end = at;

        while (end > 0 && isWideSpace (s[end - 1]))
            --end;

        int start = end;

        while (start > 0 && isWideDigit (s[start - 1]))
            --start;

        // Skips a "bpm" with no number before it, a number attached to a letter such as "x120
        // bpm", and runs longer than six digits.
        if (start == end || (start > 0 && isWideLetterOrDigit (s[start - 1])) || end - start > 6)
            continue;

        const int value = lower.substring (start, end).getIntValue();

        if (value >= 40 && value <= 240)
            return value;
    }

    return result;
}

int parseExplicitBars (const juce::String& text)
{
    const std::string s = text.toLowerCase().toStdString();
    size_t i = 0, start = 0, end = 0;

    // Colons do not bind here, so "loop:16 bars" gives 16. In "2 bars, then 8 bars" the 2 is below
    // the minimum and 8 is returned.
    while (nextFreeNumber (s, i, start, end, false))
    {
        const size_t wordStart = skipSeparators (s, end, nullptr);
        const size_t wordEnd = letterRunEnd (s, wordStart);
        const auto word = s.substr (wordStart, wordEnd - wordStart);
        const long number = digitRunValue (s, start, end);

        if ((word == "bar" || word == "bars" || word == "measure" || word == "measures") && number >= 4 && number <= 256)
            return (int) number;

        i = wordEnd;
    }

    return 0;
}

double parseExplicitSeconds (const juce::String& text)
{
    const std::string s = text.toLowerCase().toStdString();

    // A clock time wins wherever it stands: "90 seconds or 2:00" gives 120.
    if (const double clock = clockSeconds (s); clock > 0.0)
        return clock;

    return unitSeconds (s);
}

double secondsOfDurationPreset (int presetId)
{
    // The 0 for other ids tells applyDurationPreset to treat the id as a bar count.
    switch (presetId)
    {
        case 1060: return 60.0;
        case 1120: return 120.0;
        case 1180: return 180.0;
        case 1240: return 240.0;
        default: return 0.0;
    }
}
