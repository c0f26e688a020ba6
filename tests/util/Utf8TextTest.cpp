/*
 * Pins down how raw bytes become text: which sequences count as valid UTF-8, and what each policy
 * makes of the rest. One table runs the same bytes through the validity check and three policies,
 * so the check and the decoder cannot disagree on a row unnoticed. The other tests cover strings
 * built from unchecked bytes, a character lying across the checker's piece boundary, and files,
 * whose error messages are compared word for word.
 */
#include "util/Utf8Text.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const juce::String replacementCharacter = juce::String::charToString ((juce::juce_wchar) 0xfffd);

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (Utf8Text, DecodesBadBytesByThePolicyOfTheBorder)
{
    struct Case
    {
        const char* name;
        // A std::string carries its own length, so a row can hold bytes after a zero: "ab\0\xff"
        // is built with length 4 and still expects "ab", because decoding stops at the zero.
        std::string bytes;
        bool valid;
        // One replacement character stands for each bad byte, not for each broken sequence: a, e2,
        // 82, z becomes a, two replacements, z.
        juce::String replaced;   // expected text with replacement characters
        // Latin-1 turns a byte into the code point of the same number, so 0xff becomes U+00FF,
        // written c3 bf in UTF-8. Valid rows expect their ordinary UTF-8 reading here, since the
        // fallback applies to invalid input.
        juce::String latin1;     // expected text read as Latin-1
    };

    const auto r = replacementCharacter;
    const Case cases[] = {
        { "ASCII", "abc", true, "abc", "abc" },
        { "two- to four-byte characters", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", true,
          utf8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9"), utf8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9") },
        { "a lone 0xFF", "\xff", false, r, utf8 ("\xc3\xbf") },
        { "a four-byte lead at the end", "<P>\xf4", false, "<P>" + r, utf8 ("<P>\xc3\xb4") },
        { "a lead byte before the zero", std::string ("r\xff\0\0", 4), false, "r" + r, utf8 ("r\xc3\xbf") },
        { "a lone continuation byte", "/\xaf", false, "/" + r, utf8 ("/\xc2\xaf") },
        { "a truncated sequence inside", "a\xe2\x82z", false, "a" + r + r + "z", utf8 ("a\xc3\xa2\xc2\x82z") },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false, r + r + r + r, utf8 ("\xc3\xb4\xc2\x90\xc2\x80\xc2\x80") },
        // Not UTF-8 as Unicode defines it, though JUCE's own check passes them.
        { "an overlong four-byte form", "\xf0\x8f\xbf\xbf", false, r + r + r + r,
          utf8 ("\xc3\xb0\xc2\x8f\xc2\xbf\xc2\xbf") },
        { "an overlong two-byte zero", "a\xc0\x80", false, "a" + r + r, utf8 ("a\xc3\x80\xc2\x80") },
        { "an overlong three-byte form", "\xe0\x9f\xbf", false, r + r + r, utf8 ("\xc3\xa0\xc2\x9f\xc2\xbf") },
        { "a surrogate", "\xed\xa0\x80", false, r + r + r, utf8 ("\xc3\xad\xc2\xa0\xc2\x80") },
        { "a lead byte above U+10FFFF", "\xf5\x80\x80\x80", false, r + r + r + r,
          utf8 ("\xc3\xb5\xc2\x80\xc2\x80\xc2\x80") },
        { "the edges that are well-formed", "\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf\xe0\xa0\x80", true,
          utf8 ("\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf\xe0\xa0\x80"),
          utf8 ("\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf\xe0\xa0\x80") },
        { "text ends at a zero byte", std::string ("ab\0\xff", 4), true, "ab", "ab" },
        { "a byte-order mark is dropped", "\xef\xbb\xbfx", true, "x", "x" },
        { "nothing", "", true, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto* data = c.bytes.data();
        const auto size = c.bytes.size();
        EXPECT_EQ (util::isValidUtf8 (data, size), c.valid);

        const auto refused = util::textFromBytes (data, size, util::BadUtf8::refuse);
        // Refusing must agree with the validity check: a value comes back exactly when the bytes
        // are valid, including an empty text for empty input.
        EXPECT_EQ (refused.has_value(), c.valid);

        for (auto [policy, expected] : { std::pair { util::BadUtf8::replace, c.replaced },
                                         std::pair { util::BadUtf8::readAsLatin1, c.latin1 } })
        {
            const auto text = util::textFromBytes (data, size, policy);
            ASSERT_TRUE (text.has_value());
            EXPECT_EQ (*text, expected);
            EXPECT_TRUE (util::isValidUtf8 (*text)) << "what comes out is always safe to walk";
        }
    }
}

TEST (Utf8Text, ChecksStringsBuiltFromUncheckedBytes)
{
    // JUCE copies the bytes as they are, so the String itself holds the bad lead byte.
    const char bytes[] = "{\"a\": \"\xff";
    // The array's size counts the terminating zero; taking one off makes 0xff the last byte handed
    // over.
    const auto unchecked = juce::String::fromUTF8 (bytes, (int) sizeof (bytes) - 1);
    EXPECT_FALSE (util::isValidUtf8 (unchecked));
    EXPECT_TRUE (util::isValidUtf8 (juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9"))));
}

TEST (Utf8Text, LongTextsAreCheckedAcrossPieces)
{
    // The check works in pieces of a megabyte; a character may straddle the boundary.
    for (size_t offset : { (size_t) 0, (size_t) 1, (size_t) 2, (size_t) 3 })
    {
        SCOPED_TRACE (offset);
        // The four-byte character starts offset bytes before 1048576. With offset 0 it begins
        // right on the boundary; with 1 to 3 that many of its bytes fall before the boundary and
        // the others after it.
        std::string text ((1u << 20) - offset, 'a');
        text += "\xf0\x9f\x8e\xb9";
        text += std::string (100, 'b');
        EXPECT_TRUE (util::isValidUtf8 (text.data(), text.size()));

        // The bad byte sits at the very end, well past the boundary, so a check that stopped after
        // the first piece would wrongly accept the text.
        text.back() = '\xff';
        EXPECT_FALSE (util::isValidUtf8 (text.data(), text.size()));
    }
}

TEST (Utf8Text, ReadsFilesOrSaysWhyNot)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("bad.txt");
    ASSERT_TRUE (file.replaceWithData ("ok\xfe", 3));

    juce::String error;
    EXPECT_FALSE (util::readTextFile (file, util::BadUtf8::refuse, &error).has_value());
    EXPECT_EQ (error, "Not valid UTF-8 text: " + file.getFullPathName());

    // The string still holds the message from the refused read, so the emptiness check below also
    // proves that a successful read clears it.
    const auto replaced = util::readTextFile (file, util::BadUtf8::replace, &error);
    ASSERT_TRUE (replaced.has_value());
    EXPECT_EQ (*replaced, "ok" + replacementCharacter);
    EXPECT_TRUE (error.isEmpty());

    const auto missing = temp.getChildFile ("missing.txt");
    EXPECT_FALSE (util::readTextFile (missing, util::BadUtf8::replace, &error).has_value());
    EXPECT_EQ (error, "Could not read " + missing.getFullPathName());
}

TEST (Utf8Text, FilesAboveTheirReadersLimitAreRefusedUnread)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("big.json");
    constexpr juce::int64 limit = 1024 * 1024;

    // The limit is inclusive: 1048576 bytes are read and 1048577 are refused. The same file is
    // overwritten for the second size.
    for (const auto& [size, readable] : { std::pair { limit, true }, std::pair { limit + 1, false } })
    {
        SCOPED_TRACE (size);
        juce::MemoryBlock bytes;
        bytes.setSize ((size_t) size, false);
        bytes.fillWith ('a');
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        juce::String error;
        const auto text = util::readTextFile (file, util::BadUtf8::refuse, &error, limit);
        EXPECT_EQ (text.has_value(), readable);
        EXPECT_EQ (error, readable ? juce::String() : "Could not read " + file.getFullPathName() + ": larger than 1 MiB");
    }
}
