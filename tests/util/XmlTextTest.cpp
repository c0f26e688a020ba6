#include "util/XmlText.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (XmlText, RefusesWhatJuceCannotReadAndReadsTheRest)
{
    struct Case
    {
        const char* text;
        const char* hazard;   // empty: JUCE's reader is given the text
    };

    const Case cases[] = {
        // JUCE 7.0.5 never returns from these.
        { "<A><?x?>n", "a processing instruction inside an element" },
        { "<PROPERTIES><?x?>n", "a processing instruction inside an element" },
        { "<?xmss_\"?>\n<PROPERTIES>VALS><?x8E\"?>\n n", "a processing instruction inside an element" },
        { "<A>text<?x?>more</A>", "a processing instruction inside an element" },
        { "<A><B><?x?> </B></A>", "a processing instruction inside an element" },
        // Entities declared here would be expanded without bounds.
        { "<!DOCTYPE A [<!ENTITY e \"<B><?x?>n</B>\">]><A>&e;</A>", "a document type declaration" },
        { "<A <?x?> b=\"1\"/>", "a '<' inside a tag" },
        // Well-made documents, and damage JUCE reports by itself.
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?other?><!-- note --><A b=\"&lt;?x?&gt;\"/>", "" },
        { "<A b='<?x?>' c=\"1>2\"><!-- <?x?> --><![CDATA[<?x?>]]><B/>text</A>", "" },
        { "<A/><?after the root?>n", "" },
        { "<A></A><?after the root?>", "" },
        { "<A><!-- unterminated", "" },
        { "<A>", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (util::findXmlHazard (c.text), c.hazard);

        juce::String error;
        const auto xml = util::parseXml (c.text, error);

        if (juce::String (c.hazard).isNotEmpty())
        {
            EXPECT_EQ (xml, nullptr);
            EXPECT_EQ (error, "unreadable XML (" + juce::String (c.hazard) + ")");
        }
        else
        {
            EXPECT_EQ (xml != nullptr, error.isEmpty()) << error;
        }
    }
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
    ASSERT_TRUE (file.replaceWithData ("<A b=\"\xff\"/>", 10));

    juce::String error;
    EXPECT_EQ (util::parseXmlFile (file, util::BadUtf8::refuse, error), nullptr);
    EXPECT_EQ (error, "Not valid UTF-8 text: " + file.getFullPathName());

    const auto xml = util::parseXmlFile (file, util::BadUtf8::replace, error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::charToString ((juce::juce_wchar) 0xfffd));

    // A String made from unchecked bytes is refused before JUCE walks it.
    EXPECT_EQ (util::parseXml (juce::String::fromUTF8 ("<A>\xf4", 4), error), nullptr);
    EXPECT_EQ (error, "not valid UTF-8 text");
}
