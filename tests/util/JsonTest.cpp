/*
 * Pins the exact text that the JSON writer produces, and the values, error messages and limits of
 * the parser. One table of values feeds both the direct comparison and the trip through a Python
 * interpreter, so a row added there is checked by both. The layout is compared with juce::JSON for
 * a value both write alike. The parser tests mostly write the parsed value out again, which shows
 * its type and content in one string.
 */
#include "util/Json.h"
#include "util/PythonJson.h"

#include "support/JsonObjects.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using testsupport::object;

// An empty list gives an empty array, which is written as "[]", and not a void value, which is
// written as "null".
juce::var array (std::initializer_list<juce::var> items)
{
    return juce::var (juce::Array<juce::var> (items));
}

// Decodes explicitly, because the plain juce::String constructor expects ASCII and the literals
// here contain bytes above 127.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// One value with its expected one-line text. The multi-line form has no column, since Python must
// read both forms back as the same data.
struct WriteCase
{
    const char* name;
    juce::var value;
    juce::String oneLine;
    juce::String python; // how Python's json reads it back (ensure_ascii dump); empty = same as oneLine
};

std::vector<WriteCase> writeCases()
{
    // JSON has no notation for infinity or NaN, so the rows that use these two expect null, at the
    // top level and inside containers alike.
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so that row fails if 64-bit
    // integers pass through one. The keyboard emoji, U+1F3B9, is written raw, while Python's ASCII
    // dump shows it as the surrogate pair d83c and dfb9. Whole doubles keep ".0" so that they read
    // back as doubles, but "1e+20" needs none because of its exponent.
    return {
        { "void", juce::var(), "null", {} },
        { "undefined", juce::var::undefined(), "null", {} },
        { "true", true, "true", {} },
        { "false", false, "false", {} },
        { "int", -42, "-42", {} },
        { "int64", (juce::int64) 9007199254740993LL, "9007199254740993", {} },
        { "whole double keeps a point", 364.0, "364.0", {} },
        { "short double", 0.1, "0.1", {} },
        { "negative zero", -0.0, "-0.0", {} },
        { "float widened", (double) 0.05f, "0.05000000074505806", {} },
        { "needs 17 digits", 0.30000000000000004, "0.30000000000000004", {} },
        { "large double", 1.0e20, "1e+20", "1e+20" },
        { "tiny double", 1.5e-7, "1.5e-07", "1.5e-07" },
        { "infinity", inf, "null", {} },
        { "minus infinity", -inf, "null", {} },
        { "nan", nan, "null", {} },
        { "escapes", "q\"b\\s/\b\f\n\r\t", "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\"", {} },
        { "bel and other controls", juce::String ("a\a") + juce::String::charToString (1) + juce::String::charToString (0x1f),
          "\"a\\u0007\\u0001\\u001f\"", {} },
        { "delete", juce::String::charToString (0x7f), "\"\\u007f\"", {} },
        { "raw utf-8", utf8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb9"), utf8 ("\"caf\xc3\xa9 \xf0\x9f\x8e\xb9\""),
          "\"caf\\u00e9 \\ud83c\\udfb9\"" },
        { "empty object", object ({}), "{}", {} },
        { "empty array", array ({}), "[]", {} },
        { "object keeps insertion order", object ({ { "z", 1 }, { "a", "x" }, { "m", juce::var() } }),
          "{\"z\": 1, \"a\": \"x\", \"m\": null}", {} },
        { "nested", object ({ { "list", array ({ 1, 2.5, array ({}), object ({ { "k", false } }) }) } }),
          "{\"list\": [1, 2.5, [], {\"k\": false}]}", {} },
        { "non-finite inside containers", array ({ nan, object ({ { "v", inf } }), juce::var::undefined() }),
          "[null, {\"v\": null}, null]", {} },
        { "escaped key", object ({ { "a\"b\n", 1 } }), "{\"a\\\"b\\n\": 1}", {} },
        { "binary data", juce::var (juce::MemoryBlock ("ab", 2)), "null", {} },
    };
}
} // namespace

TEST (JsonTest, WritesStrictOneLineJson)
{
    for (auto& c : writeCases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (util::toJson (c.value), c.oneLine);
    }
}

TEST (JsonTest, MatchesJuceLayoutWhereJuceIsValid)
{
    // Holds integers, a bool, plain text and containers, but no doubles or control characters.
    // Empty containers are included because the multi-line form treats them specially.
    auto value = object ({ { "schema_version", 1 },
                           { "name", "take" },
                           { "list", array ({ 1, true, "x", array ({}), object ({}) }) },
                           { "inner", object ({ { "a", array ({ object ({ { "b", 2 } }) }) } }) } });

    for (bool oneLine : { true, false })
    {
        SCOPED_TRACE (oneLine ? "one line" : "multi-line");
        EXPECT_EQ (util::toJson (value, oneLine), juce::JSON::toString (value, oneLine));
    }
}

TEST (JsonTest, MultiLineLayout)
{
    // Shows the parts of the layout that are easy to break: lines end in "\r\n", each level
    // indents by two spaces, and an empty object still puts its closing brace on a line of its
    // own.
    auto value = object ({ { "a", array ({ 1, 2 }) }, { "b", object ({}) } });
    EXPECT_EQ (util::toJson (value, false),
               "{\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ],\r\n  \"b\": {\r\n  }\r\n}");
}

TEST (JsonTest, DoublesReadBackEqual)
{
    // Includes the largest finite double, 1.7976931348623157e308, the smallest positive one,
    // 4.9e-324, and 0.1 + 0.2, which needs 17 digits to differ from 0.3.
    for (double d : { 0.1, 1.0 / 3.0, 2.0 / 3.0, 123456.789, 1.0e-300, 1.7976931348623157e308,
                      4.9e-324, 0.1 + 0.2, 120.0, -1.25, 3.141592653589793 })
    {
        SCOPED_TRACE (d);
        auto text = util::formatJsonDouble (d);
        double readBack = 0.0;
        // from_chars rounds correctly and ignores the locale, so a digit too few shows up as a
        // different value. If it fails, readBack stays 0.0, which equals none of the inputs.
        std::from_chars (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8(), readBack);
        EXPECT_EQ (readBack, d) << text;
    }

    // 15 digits suffice for these, so no noise digits appear
    EXPECT_EQ (util::formatJsonDouble (0.2), "0.2");
    EXPECT_EQ (util::formatJsonDouble (128.5), "128.5");
}

TEST (JsonTest, PythonAcceptsAndReadsTheOutput)
{
    // Kept in a variable because the results are matched to the rows by index further down.
    auto cases = writeCases();
    juce::StringArray texts;

    for (auto& c : cases)
        texts.add (util::toJson (c.value));

    for (auto& c : cases)
        texts.add (util::toJson (c.value, false));

    // The texts go over in one call: first the one-line forms, then the multi-line forms in the
    // same order.
    auto python = testjson::readWithPython (texts);

    if (! python.available)
        GTEST_SKIP() << "python3 not available";

    // The sizes must agree before the loop below indexes into the dumps.
    ASSERT_TRUE (python.ok) << python.error;
    ASSERT_EQ (python.dumps.size(), texts.size());

    // With n rows, dump i comes from the one-line form of row i and dump i + n from its multi-line
    // form. Both must match the same text, since white space is lost in parsing.
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        auto expected = cases[i].python.isNotEmpty() ? cases[i].python : cases[i].oneLine;
        EXPECT_EQ (python.dumps[(int) i], expected);
        EXPECT_EQ (python.dumps[(int) (i + cases.size())], expected);
    }
}

TEST (JsonTest, PythonRejectsJuceBelEscape)
{
    // guards the checker itself: JUCE's own writer output must fail it
    auto python = testjson::readWithPython ({ juce::JSON::toString (juce::var ("a\a")) });

    // Checked before ok, so that a machine without Python skips the test instead of passing for
    // one where Python refused the text.
    if (! python.available)
        GTEST_SKIP() << "python3 not available";

    EXPECT_FALSE (python.ok);
}

TEST (JsonTest, ParsesValuesAndReportsErrors)
{
    struct Case
    {
        const char* text;
        bool ok;
        juce::String reWritten;
    };

    // An escaped surrogate pair becomes one character, while doubled backslashes leave the same
    // letters as plain text. Refused input returns a void value, written as "null", so only the
    // error tells it from the valid text null.
    const Case cases[] = {
        { "{\"a\": 1, \"b\": [true, null]}", true, "{\"a\": 1, \"b\": [true, null]}" },
        { "  [1, 2.5]  ", true, "[1, 2.5]" },
        { "\"text\"", true, "\"text\"" },
        { "12", true, "12" },
        { "null", true, "null" },
        { "\"\\uD83C\\uDFB9\"", true, utf8 ("\"\xf0\x9f\x8e\xb9\"") },
        { "\"\\\\uD83C\\\\uDFB9\"", true, "\"\\\\uD83C\\\\uDFB9\"" },
        { "{\"a\": ", false, "null" },
        { "not json", false, "null" },
        { "", false, "null" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Starts non-empty, so a successful parse must clear it and not just leave it alone.
        juce::String error = "unset";
        auto value = util::parseJson (c.text, &error);
        EXPECT_EQ (error.isEmpty(), c.ok) << error;
        EXPECT_EQ (util::toJson (value), c.reWritten);
    }
}

TEST (JsonTest, RefusesHostileNestingInsteadOfOverflowingTheStack)
{
    // A depth of 3 with brackets gives "[[[]]]".
    auto nested = [] (int depth, const char* open, const char* close)
    {
        return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
    };

    juce::String error;
    EXPECT_TRUE (util::parseJson (nested (65000, "[", "]"), &error).isVoid());
    EXPECT_EQ (error, "JSON nested too deeply");

    EXPECT_TRUE (util::parseJson (nested (65000, "{\"a\":", "}"), &error).isVoid());
    EXPECT_FALSE (error.isEmpty());

    // Ordinary nesting must still pass. The variable holds the message of the refusal above, so
    // the next check also shows that success clears it.
    EXPECT_TRUE (util::parseJson (nested (100, "[", "]"), &error).isArray());
    EXPECT_TRUE (error.isEmpty()) << error;

    // brackets inside strings do not count, escaped quotes do not end them
    auto text = "[\"" + juce::String::repeatedString ("[", 5000) + "\\\"\"]";
    EXPECT_TRUE (util::parseJson (text, &error).isArray());
    EXPECT_TRUE (error.isEmpty()) << error;
}

TEST (JsonTest, ReadsLongNumbersAsDoublesInsteadOfOverflowing)
{
    struct Case
    {
        const char* text;
        juce::String reWritten;
    };

    // Eighteen digits fit a 64-bit integer and stay exact; twenty nines exceed its maximum of
    // 9223372036854775807 and become the nearest double, 1e+20. Digits inside a string stay text,
    // even after an escaped quote. A hugely negative exponent gives zero and keeps the sign, as in
    // "-0.0", and 1.99999999999999999999 rounds to 2.0.
    const Case cases[] = {
        { "[123456789012345678]", "[123456789012345678]" },
        { "[99999999999999999999]", "[1e+20]" },
        { "{\"a\": -99999999999999999999, \"b\": \"99999999999999999999\"}", "{\"a\": -1e+20, \"b\": \"99999999999999999999\"}" },
        { "[25e-1234567890123456789]", "[0.0]" },
        { "[-1e-99999999999]", "[-0.0]" },
        { "[12e+00000000000000000005]", "[1200000.0]" },   // leading zeros of an exponent are harmless
        { "[123456789012345678901234567890.5e-10]", "[1.2345678901234567e+19]" },
        { "[1.99999999999999999999]", "[2.0]" },
        { "[\"\\\"\", 99999999999999999999]", "[\"\\\"\", 1e+20]" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        auto value = util::parseJson (c.text, &error);
        EXPECT_TRUE (error.isEmpty()) << error;
        EXPECT_EQ (util::toJson (value), c.reWritten);
    }
}

// An exponent beyond the range is refused by itself, even in 0e123456, where the digits before it
// are zero. The remaining rows break the number grammar of JSON, which allows no leading zero,
// bare point, plus sign, NaN or Infinity.
TEST (JsonTest, RefusesNumbersNoDoubleHoldsAndBrokenNumbers)
{
    // The parser refuses a positive exponent past a double's range instead of guessing its value.
    for (const char* text : { "[1e99999999999]", "[0e123456]", "[1.5e400]", "[1e-99999e-9999999999]", "[-]",
                              "-", "[01]", "[1.]", "[.5]", "[+1]", "[NaN]", "[Infinity]" })
    {
        SCOPED_TRACE (text);
        juce::String error;
        EXPECT_TRUE (util::parseJson (text, &error).isVoid());
        EXPECT_FALSE (error.isEmpty());
    }
}

// 0xff cannot occur in UTF-8 at all. 0xf4 announces four bytes and 0xc3 two, but a closing quote
// follows each, so a reader that trusted the lead byte would swallow the quote and, for 0xf4, run
// beyond the end.
TEST (JsonTest, RefusesTextThatIsNotUtf8)
{
    // JUCE keeps the bytes as they came, so a lead byte before the end would be walked past it.
    for (const char* bytes : { "\xff", "{\"request_id\":\"r\xff", "[\"\xf4\"]", "{\"a\": \"\xc3\"}" })
    {
        SCOPED_TRACE (bytes);
        juce::String error;
        EXPECT_TRUE (util::parseJson (juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)), &error).isVoid());
        EXPECT_EQ (error, "Not valid UTF-8 text");
    }

    juce::String error;
    // The same lead byte 0xc3 followed by a proper second byte is accepted, so the check does not
    // refuse every byte above 127.
    EXPECT_EQ (util::parseJson (juce::String::fromUTF8 ("[\"caf\xc3\xa9\"]"), &error)[0].toString(),
               juce::String::fromUTF8 ("caf\xc3\xa9"));
    EXPECT_TRUE (error.isEmpty());
}
