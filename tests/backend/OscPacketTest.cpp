/*
 * Feeds hand-built OSC datagrams to decodeOscPacket and checks the two outcomes it can have: a
 * list of messages with an empty error, or an error with no messages. The byte helpers build the
 * input, and describe turns a decoded message back into a line of text, so a table of expected
 * strings covers types, values and order together. Well-formed input, malformed input and the
 * bundle nesting limit are covered in turn.
 */
#include "backend/OscPacket.h"

#include "support/OscBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using testsupport::oscbytes::bundle;
using testsupport::oscbytes::int32;
using testsupport::oscbytes::message;

// In the OSC format a string ends in a zero byte and is zero-padded to a multiple of four, so "{}"
// fills four bytes and "/status" eight.
std::string oscString (const std::string& text)
{
    return testsupport::oscbytes::string (text);
}

// The address followed by one type letter and value per argument, such as "/x i7 f1.00". An
// argument of a type not tested for below adds nothing, so it shows up as a gap in the comparison.
std::string describe (const juce::OSCMessage& m)
{
    auto text = m.getAddressPattern().toString();

    for (const auto& a : m)
    {
        // A blob gives its size alone, so these tests don't compare its bytes. Floats are rounded
        // to two decimals to keep the expected text stable.
        if (a.isInt32())        text << " i" << a.getInt32();
        else if (a.isFloat32()) text << " f" << juce::String (a.getFloat32(), 2);
        else if (a.isString())  text << " s" << a.getString();
        else if (a.isBlob())    text << " b" << (int) a.getBlob().getSize();
        else if (a.isColour())  text << " r" << (int) a.getColour().toInt32();
    }

    return text.toStdString();
}
} // namespace

TEST (OscPacket, DecodesMessagesAndFlattensBundles)
{
    struct Case
    {
        const char* name;
        std::string datagram;
        std::vector<std::string> messages;
    };

    const auto complete = message ("/complete", ",s", oscString ("{\"request_id\": \"r1\"}"));
    // In the case with five types, 0x3f800000 is the float 1.0, the five blob bytes need three
    // zeros to reach a multiple of four, and 0x11223344 is 287454020 in decimal.
    const Case cases[] = {
        { "a string argument", complete, { "/complete s{\"request_id\": \"r1\"}" } },
        { "no arguments", message ("/pong", ",", ""), { "/pong" } },
        { "every type JUCE takes", message ("/x", ",ifsbr", int32 (7) + int32 (0x3f800000) + oscString ("t")
                                                                + int32 (5) + "abcde" + std::string (3, '\0')
                                                                + int32 (0x11223344)),
          { "/x i7 f1.00 st b5 r287454020" } },
        { "UTF-8 text", message ("/agent/reply", ",s", oscString ("caf\xc3\xa9")), { "/agent/reply scaf\xc3\xa9" } },
        { "a bundle in a bundle, depth first",
          bundle ({ message ("/a", ",", ""), bundle ({ message ("/b", ",i", int32 (1)) }), message ("/c", ",", "") }),
          { "/a", "/b i1", "/c" } },
        { "an empty bundle", bundle ({}), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto packet = decodeOscPacket (c.datagram.data(), c.datagram.size());
        // An empty bundle also yields no messages, so the empty error is what tells it from a
        // refused datagram.
        EXPECT_TRUE (packet.error.isEmpty()) << packet.error;

        std::vector<std::string> decoded;
        for (const auto& m : packet.messages)
            decoded.push_back (describe (m));

        // Comparing whole vectors checks the count and the order too: "/b" sits in the inner
        // bundle and must come between "/a" and "/c".
        EXPECT_EQ (decoded, c.messages);
    }
}

// Refusal is all or nothing: the bundle holding a bad message has a good one in front of it, and
// that one must not come out either.
TEST (OscPacket, RefusesBadlyMadeDatagramsWhole)
{
    struct Case
    {
        const char* name;
        std::string datagram;
    };

    const auto good = message ("/status", ",s", oscString ("{}"));
    // Literals with zero bytes inside are given an explicit length, as std::string would otherwise
    // stop at the first zero. As a signed number 0xfffffffc is -4. The wrong-size element claims
    // 20 bytes: the 16 of the good message and four zeros that belong to nothing.
    const auto cases = std::vector<Case> {
        { "address \"/\" and 0xAF", std::string ("/\xaf\0\0,\0\0\0", 8) },
        { "address with a control byte", message ("/a\x01", ",", "") },
        { "address without '/'", message ("status", ",", "") },
        { "address with a space", message ("/a b", ",", "") },
        { "string ending in 0xFF", message ("/complete", ",s", oscString ("{\"request_id\":\"r\xff")) },
        { "string with a lone continuation byte", message ("/status", ",s", oscString ("\x80")) },
        { "string with an overlong form", message ("/expansion/list", ",s", oscString ("{\"name\":\"rnb \xf0\x8f\xbf\xbf\"}")) },
        { "string with a surrogate", message ("/status", ",s", oscString ("\xed\xb0\x80")) },
        { "no type tags", oscString ("/status") },
        { "type tags without ','", message ("/status", "s", oscString ("{}")) },
        { "an unknown type", message ("/status", ",d", std::string (8, '\0')) },
        { "string without its terminator", oscString ("/status") + oscString (",s") + "{}}}" },
        { "padding that is not zero", oscString ("/status") + oscString (",s") + std::string ("ab\0x", 4) },
        { "int cut short", message ("/x", ",i", std::string (2, '\0')) },
        { "blob longer than the datagram", message ("/x", ",b", int32 (100) + "abcd") },
        { "blob of negative size", message ("/x", ",b", int32 (0xfffffffc)) },
        { "bytes after the message", good + int32 (0) },
        { "bundle element too long", oscString ("#bundle") + std::string (8, '\0') + int32 (400) + good },
        { "bundle element too short", oscString ("#bundle") + std::string (8, '\0') + int32 (2) + "ab" },
        { "bundle element of the wrong size", oscString ("#bundle") + std::string (8, '\0')
                                                  + int32 ((uint32_t) good.size() + 4) + good + int32 (0) },
        { "bundle holding a bad message", bundle ({ good, message ("/a", ",s", oscString ("\xf4")) }) },
        { "bundle without its time tag", oscString ("#bundle") },
        { "bundles nested too deeply",
          bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ good }) }) }) }) }) }) }) }) }) },
        { "neither message nor bundle", "xyz\0" },
        { "nothing", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto packet = decodeOscPacket (c.datagram.data(), c.datagram.size());
        EXPECT_TRUE (packet.error.startsWith ("OSC datagram refused: ")) << packet.error;
        EXPECT_TRUE (packet.messages.empty());
    }

    // Eight levels are still read.
    const auto deep = bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ bundle ({ good }) }) }) }) }) }) }) });
    // The refused table holds the same message nine bundles deep, so the two together fix the
    // limit from both sides.
    EXPECT_EQ (decodeOscPacket (deep.data(), deep.size()).messages.size(), 1u);
}
