/*
 * Checks the trip of effect units from JSON to FXUnit and back: the parser fills in what the text
 * leaves out or gives in the wrong shape, and what toVar writes parses to the same id, name and
 * parameters.
 */
#include "ui/FXUnit.h"

#include <gtest/gtest.h>

namespace
{
bool isLowerHex32 (const juce::String& id) { return id.length() == 32 && id.containsOnly ("0123456789abcdef"); }
} // namespace

TEST (FXUnitRecord, ReadingFillsTheDefaultsAndANewIdEachTime)
{
    const auto object = juce::JSON::parse (R"({"type":"EQ"})");
    const auto first = parseProcessorDescriptor (object), second = parseProcessorDescriptor (object);
    EXPECT_EQ (first.type, "eq");
    EXPECT_EQ (first.displayName, "eq");
    EXPECT_TRUE (first.enabled);
    EXPECT_TRUE (first.parameters.empty());
    EXPECT_TRUE (isLowerHex32 (first.id)) << first.id;
    EXPECT_NE (first.id, second.id);

    const auto named = parseProcessorDescriptor (juce::JSON::parse (
        R"({"id":"","type":"reverb","display_name":"Big Room","enabled":false,"parameters":{"mix":0.25,"decay":2}})"));
    // An empty id counts as missing and is replaced like an absent one.
    EXPECT_TRUE (isLowerHex32 (named.id));
    EXPECT_EQ (named.displayName, "Big Room");
    EXPECT_FALSE (named.enabled);
    ASSERT_EQ (named.parameters.size(), 2u);
    // Parameters are kept in key order, so decay comes first although the text names mix first.
    EXPECT_EQ (named.parameters.begin()->first, "decay");
    EXPECT_FLOAT_EQ (named.parameters.at ("mix"), 0.25f);

    EXPECT_TRUE (parseProcessorDescriptor (juce::JSON::parse (R"({"type":"eq","parameters":[1,2]})")).parameters.empty());

    for (const auto* text : { "[1,2]", "3", "\"eq\"" })
    {
        const auto unit = parseProcessorDescriptor (juce::JSON::parse (text));
        EXPECT_TRUE (unit.type.isEmpty()) << text;
        EXPECT_TRUE (isLowerHex32 (unit.id)) << text;
    }

    const auto chain = parseFxChain (R"([{"type":"eq"},{"type":"comp"}])");
    ASSERT_EQ (chain.size(), 2);
    // An index outside the chain, -1 or 2 here, gives a default unit, whose empty id sets it apart
    // from a parsed one.
    EXPECT_TRUE (chain[-1].id.isEmpty());
    EXPECT_TRUE (chain[2].type.isEmpty());
    EXPECT_TRUE (chain[2].enabled);
}

// What the editors write reads back as the same unit, with numbers as short as they were typed.
TEST (FXUnitRecord, WritingKeepsTheIdAndShortNumbers)
{
    FXUnit unit;
    unit.id = "0123456789abcdef0123456789abcdef";
    unit.type = "delay";
    unit.displayName = "Echo";
    unit.parameters = { { "mix", 0.3f }, { "feedback", 0.38f }, { "time_ms", 283.4567f } };

    const auto text = juce::JSON::toString (unit.toVar(), true);
    // 0.3f widened to double is about 0.3000000119, so writing it unrounded would show the extra
    // digits.
    EXPECT_FALSE (text.contains ("0.30000001")) << text;

    const auto back = parseProcessorDescriptor (juce::JSON::parse (text));
    EXPECT_EQ (back.id, unit.id);
    EXPECT_EQ (back.displayName, "Echo");
    // Compared exactly, so the shortening may not change the float that is read back.
    EXPECT_EQ (back.parameters, unit.parameters);
}
