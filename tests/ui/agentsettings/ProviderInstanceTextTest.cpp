/*
 * Pins how text typed for a new provider becomes ids, argument lists, environment maps and the
 * JSON objects built from them. The smaller helpers are tested alone first. The two builders,
 * which show the same slug, splitting and override rules in their results, are then compared as
 * whole JSON strings. Those comparisons are literal, so property order and spacing count as well
 * as values.
 */
#include "ui/agentsettings/ProviderInstanceText.h"

#include "support/TestSupport.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace T = ProviderInstanceText;

TEST (ProviderInstanceText, SlugsKeepLettersDigitsAndSingleUnderscores)
{
    // A run of blanks, hyphens and underscores collapses to one underscore, and none is left at
    // either end: "a  _ - b" gives "a_b". The two UTF-8 bytes of the accented letter are one
    // character that is dropped without leaving a separator, hence "caf_bot".
    const std::pair<const char*, const char*> cases[] = {
        { "My Gemma 26B", "my_gemma_26b" },
        { "--Claude Work--", "claude_work" },
        { "My-Model", "my_model" },
        { "my model", "my_model" },
        { "a  _ - b", "a_b" },
        { "Caf\xc3\xa9 Bot", "caf_bot" },
    };

    for (const auto& [name, slug] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (T::makeInstanceIdSlug (juce::String::fromUTF8 (name), "byok"), slug);
    }

    for (const auto* prefix : { "byok", "acp" })
    {
        const auto slug = T::makeInstanceIdSlug ("???", prefix);
        // With no usable character left, the id is the prefix, an underscore and six hex digits,
        // so "byok" gives 4 + 7 = 11 characters. The digits themselves are not pinned, just their
        // number and alphabet.
        ASSERT_EQ (slug.length(), juce::String (prefix).length() + 7) << slug;
        EXPECT_TRUE (slug.startsWith (juce::String (prefix) + "_"));
        EXPECT_TRUE (slug.fromFirstOccurrenceOf ("_", false, false).containsOnly ("0123456789abcdef")) << slug;
    }
}

TEST (ProviderInstanceText, CommandLinesSplitAtSingleSpacesOutsideQuotes)
{
    struct Case
    {
        const char* line;
        const char* command;
        juce::StringArray args;
    };
    // Quotes of either kind group words and are removed from the result. Two spaces in a row
    // enclose an empty argument, which is kept: "agy  acp" yields "" and then "acp".
    const Case cases[] = {
        { "gemini --acp -e none", "gemini", { "--acp", "-e", "none" } },
        { "\"/opt/my tools/agent\" acp", "/opt/my tools/agent", { "acp" } },
        { "agy  acp", "agy", { "", "acp" } },
        { "solo", "solo", {} },
        { "'x' \"y\"", "x", { "y" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto host = T::buildCustomAcpHost ("Host", c.line, {});
        ASSERT_NE (host.getDynamicObject(), nullptr);
        EXPECT_EQ (host["command"].toString(), c.command);
        juce::StringArray args;
        // The array is dereferenced unchecked, so "args" has to be present as an array even for a
        // bare command such as "solo".
        for (const auto& a : *host["args"].getArray())
            args.add (a.toString());
        EXPECT_EQ (args, c.args);
        EXPECT_FALSE (host.getDynamicObject()->hasProperty ("env_overrides"));
    }

    // Missing name or command line: nothing to send.
    EXPECT_TRUE (T::buildCustomAcpHost ("  ", "gemini", {}).isVoid());
    EXPECT_TRUE (T::buildCustomAcpHost ("Host", "   ", {}).isVoid());
}

TEST (ProviderInstanceText, EnvironmentOverridesParseLinesCommasAndQuotes)
{
    // Commas turn into semicolons first, then entries split at semicolons and line ends outside
    // quotes. "C" has no equals sign and "=5" has no key, so both are dropped. The second A
    // changes the value but not the position, which leaves A, B, D.
    const auto env = T::parseEnvOverrides ("A=1, B = 'x y'\nC\r\n=5;D=\"1,2\";A=3");
    EXPECT_EQ (testsupport::keysOf (env), juce::StringArray ({ "A", "B", "D" }));
    EXPECT_EQ (env["A"].toString(), "3"); // a later key overwrites in place
    EXPECT_EQ (env["B"].toString(), "x y");
    EXPECT_EQ (env["D"].toString(), "1;2"); // commas become separators even inside quotes

    EXPECT_TRUE (testsupport::keysOf (T::parseEnvOverrides ("novalue")).isEmpty());

    // Name and override text arrive padded and are trimmed. "env_overrides" now appears between
    // "args" and "enabled", whereas the empty text in the test above leaves the property out
    // altogether.
    const auto host = T::buildCustomAcpHost (" Gem ", "gemini --acp", " K=v ");
    EXPECT_EQ (testsupport::keysOf (host),
               juce::StringArray ({ "provider_id", "display_name", "driver_kind", "command", "args", "env_overrides",
                                    "enabled", "custom" }));
    EXPECT_EQ (util::toJson (host, true),
               R"({"provider_id": "gem", "display_name": "Gem", "driver_kind": "acp_stdio", "command": "gemini", )"
               R"("args": ["--acp"], "env_overrides": {"K": "v"}, "enabled": true, "custom": true})");
}

TEST (ProviderInstanceText, ByokInstancesTakePresetDefaultsAndJudgeTheKeyNeed)
{
    struct Case
    {
        int preset;
        const char* baseUrl;
        const char* expectedUrl;
        bool requiresKey;
    };
    // A key is optional just for preset 4 with a plain http loopback address, matched without
    // regard to case. The same host over https, a remote host, or preset 3 on the loopback address
    // all need one. Preset 0 gets the URL of preset 1.
    const Case cases[] = {
        { 4, "", "http://127.0.0.1:8080/v1", false },
        { 4, "HTTP://LocalHost:9000/v1", "HTTP://LocalHost:9000/v1", false },
        { 4, "https://remote.example.invalid/v1", "https://remote.example.invalid/v1", true },
        { 4, "https://127.0.0.1/v1", "https://127.0.0.1/v1", true },
        { 3, "http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1", true },
        { 1, "", "https://generativelanguage.googleapis.com/v1beta", true },
        { 0, "", "https://generativelanguage.googleapis.com/v1beta", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " " + c.baseUrl);
        const auto o = T::buildByokInstance ("X", c.preset, {}, c.baseUrl);
        EXPECT_EQ (o["base_url"].toString(), c.expectedUrl);
        EXPECT_EQ ((bool) o["requires_api_key"], c.requiresKey);
    }

    // The key need is judged on the URL after defaults are filled in: the empty URL becomes the
    // loopback default, so "requires_api_key" is false.
    const auto o = T::buildByokInstance ("  My Remote 26B ", 4, "", "");
    EXPECT_EQ (util::toJson (o, true),
               R"({"provider_id": "my_remote_26b", "display_name": "My Remote 26B", "driver_kind": "byok_http", )"
               R"("provider_preset": "openai_compatible", "base_url": "http://127.0.0.1:8080/v1", )"
               R"("model_id": "gemma-4-26b-it", "requires_api_key": false, "enabled": true, "custom": true})");

    // The hints show the value each preset falls back to.
    for (int id = 1; id <= 4; ++id)
    {
        const auto& p = T::presetFor (id);
        EXPECT_TRUE (T::baseUrlHint (p).contains (p.defaultBaseUrl));
        EXPECT_TRUE (T::modelHint (p).contains (p.defaultModel));
    }
    // Preset 4 words its fallback as an example, preset 2 as a default.
    EXPECT_EQ (T::modelHint (T::presetFor (4)), "Model ID (e.g. gemma-4-26b-it)");
    EXPECT_EQ (T::modelHint (T::presetFor (2)), "Model ID (default: claude-sonnet-4-20250514)");
}

TEST (ProviderInstanceText, FirstNonEmptyItemIdSkipsBlanksAndNonObjects)
{
    // The number, the blank id and the object without an id are passed over, and " web " is
    // returned trimmed.
    EXPECT_EQ (T::firstNonEmptyItemId (util::parseJson (R"([1, {"id": "  "}, {"name": "n"}, {"id": " web "}, {"id": "b"}])")), "web");
    // A numeric id is accepted as its text. A lone object or a void value is not searched and
    // gives an empty string.
    EXPECT_EQ (T::firstNonEmptyItemId (util::parseJson (R"([{"id": 42}])")), "42");
    EXPECT_EQ (T::firstNonEmptyItemId (util::parseJson (R"({"id": "x"})")), "");
    EXPECT_EQ (T::firstNonEmptyItemId ({}), "");
}
