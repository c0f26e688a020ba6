/*
 * Fixes which texts the XML parser accepts, the exact error it gives for the others, and that
 * accepted content survives intact. A table covers single strings, a round trip compares documents
 * written by JUCE with what parsing gives back, and the last tests read attributes, text and
 * files. Errors come back through a string argument beside the returned element, and for files
 * that string also reports a decoding failure, which ends the work before parsing.
 */
#include "util/XmlText.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (XmlText, RefusesHostileAndBrokenTextAndReadsTheRest)
{
    struct Case
    {
        juce::String text;
        const char* error;   // empty: the document reads
    };

    // Builds depth elements inside one another: 2 gives <A><A></A></A>. The table uses it on both
    // sides of the nesting limit, where 256 levels read and 257 are refused.
    const auto nested = [] (int depth)
    { return juce::String::repeatedString ("<A>", depth) + juce::String::repeatedString ("</A>", depth); };

    // The expected messages include the parser's own wording and line number, so a change in
    // either fails the row. Among the readable rows, one has a stray n after the closed root,
    // which strict XML forbids but this parser is expected to ignore.
    const Case cases[] = {
        // JUCE 7.0.5's own reader never returns from these, or reads past the end.
        { "<A><?x?>n", "unreadable XML (no element found at line 1)" },
        { "<P><A\"<?\"?>A\"", "unreadable XML (not well-formed (invalid token) at line 1)" },
        { "<A>&#x", "unreadable XML (unclosed token at line 1)" },
        { "<A <?x?> b=\"1\"/>", "unreadable XML (not well-formed (invalid token) at line 1)" },
        // No entity is ever declared, expanded or fetched.
        { "<!DOCTYPE A [<!ENTITY e \"<B><?x?>n</B>\">]><A>&e;</A>", "unreadable XML (a document type declaration)" },
        { "<!DOCTYPE A SYSTEM \"file:///etc/passwd\"><A/>", "unreadable XML (a document type declaration)" },
        { "<A>&e;</A>", "unreadable XML (undefined entity at line 1)" },
        { "<A b='<?x?>'/>", "unreadable XML (not well-formed (invalid token) at line 1)" },
        { nested (257), "unreadable XML (elements nested too deeply)" },
        { "<A><!-- unterminated", "unreadable XML (unclosed token at line 1)" },
        { "<A>", "unreadable XML (no element found at line 1)" },
        { "", "not an XML document" },
        // Well-made documents, and what JUCE's reader also ignored.
        { nested (256), "" },
        { "<A>text<?x?>more</A>", "" },
        { "<A><B><?x?> </B></A>", "" },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?other?><!-- note --><A b=\"&lt;?x?&gt;\"/>", "" },
        { "<A b='x' c=\"1>2\"><!-- <?x?> --><![CDATA[<?x?>]]><B/>text</A>", "" },
        { "<A/><?after the root?>n", "" },
        { "<A></A><?after the root?>", "" },
    };

    for (const auto& c : cases)
    {
        // Cut to 80 characters because the deepest row is 257 times 7, or 1799, characters long.
        SCOPED_TRACE (c.text.substring (0, 80));
        // Starts non-empty so that a successful parse has to clear it; an untouched string would
        // fail the rows that expect no error.
        juce::String error = "unset";
        const auto xml = util::parseXml (c.text, error);
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (xml != nullptr, juce::String (c.error).isEmpty());
    }
}

TEST (XmlText, ReadsBackWhatJuceWritesByteForByte)
{
    // Names and values with everything JUCE's writer escapes, control characters included, which
    // it writes as references that XML 1.0 itself does not allow.
    const auto odd = juce::String::fromUTF8 ("a & b < c > \"d\" 'e'\n\tcaf\xc3\xa9 \xf0\x9f\x8e\xb9")
                     + juce::String::charToString (1) + juce::String::charToString (0x1f);

    juce::ValueTree project ("PROJECT");
    project.setProperty ("name", odd, nullptr);
    project.setProperty ("bpm", 120.5, nullptr);
    juce::ValueTree track ("TRACK");
    track.setProperty ("name", "Lead", nullptr);
    track.appendChild (juce::ValueTree ("CLIP").setProperty ("path", "/a/b c.wav", nullptr), nullptr);
    project.appendChild (track, nullptr);
    project.appendChild (juce::ValueTree ("EMPTY"), nullptr);

    juce::XmlElement withText ("NOTES");
    withText.addTextElement (odd);
    withText.createNewChildElement ("B")->addTextElement ("second");

    // Many siblings, nested ones and text between them keep their order.
    juce::XmlElement siblings ("NOTES");
    // Of the 40 notes, every seventh from 0 gets a child and every fifth is followed by text, so 0
    // and 35 have both. The number in each makes a swapped or lost node show up in the comparison.
    for (int i = 0; i < 40; ++i)
    {
        auto* note = siblings.createNewChildElement ("NOTE");
        note->setAttribute ("p", i);
        if (i % 7 == 0)
            note->createNewChildElement ("INNER")->setAttribute ("q", i);
        if (i % 5 == 0)
            siblings.addTextElement ("after " + juce::String (i));
    }

    for (const auto& written : { project.toXmlString(), withText.toString(), siblings.toString() })
    {
        SCOPED_TRACE (written);
        juce::String error;
        const auto xml = util::parseXml (written, error);
        // Asserts rather than expects, because the next line dereferences the pointer.
        ASSERT_NE (xml, nullptr) << error;
        EXPECT_EQ (xml->toString(), written);
    }

    juce::String error;
    const auto xml = util::parseXml (project.toXmlString(), error);
    ASSERT_NE (xml, nullptr) << error;
    // XML attributes carry no types, so bpm returns as the text "120.5" and must still compare
    // equal to the number 120.5.
    EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (project));
}

TEST (XmlText, ReadsAttributesAndTextOfAWellMadeDocument)
{
    juce::String error;
    const auto text = juce::String::fromUTF8 ("<?xml version=\"1.0\"?>\n<PROJECT a=\"x &amp; y\"><T>caf\xc3\xa9</T></PROJECT>");
    const auto xml = util::parseXml (text, error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getStringAttribute ("a"), "x & y");
    EXPECT_EQ (xml->getChildByName ("T")->getAllSubText(), juce::String::fromUTF8 ("caf\xc3\xa9"));
}

TEST (XmlText, FilesAreDecodedByThePolicyBeforeParsing)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("doc.xml");
    // The length is given in bytes: six before the 0xff, the bad byte itself, and three after it.
    ASSERT_TRUE (file.replaceWithData ("<A b=\"\xff\"/>", 10));

    juce::String error;
    EXPECT_EQ (util::parseXmlFile (file, util::BadUtf8::refuse, error), nullptr);
    EXPECT_EQ (error, "Not valid UTF-8 text: " + file.getFullPathName());

    // The bad byte becomes U+FFFD before the parser runs, so the document is well-formed by then
    // and the character arrives in the attribute.
    const auto xml = util::parseXmlFile (file, util::BadUtf8::replace, error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::charToString ((juce::juce_wchar) 0xfffd));

    // A String made from unchecked bytes is refused before JUCE walks it.
    EXPECT_EQ (util::parseXml (juce::String::fromUTF8 ("<A>\xf4", 4), error), nullptr);
    // No path appears here, unlike in the message for a file, since parseXml is given just the
    // text.
    EXPECT_EQ (error, "not valid UTF-8 text");
}
