/*
 * Turns text typed for a provider into the juce::var objects that describe it: one builder for
 * HTTP providers based on a preset, one for hosts started from a command line. Both trim their
 * input and derive the id from the name, and the second also splits and unquotes its command and
 * environment text. The functions keep no state; the preset table is constant.
 */
#include "ui/agentsettings/ProviderInstanceText.h"

namespace ProviderInstanceText
{
// Lower-cases the name, drops characters outside the kept set and joins words with single
// underscores: "My GPT-4 (test)" becomes "my_gpt_4_test". Different names can give the same id, as
// "My Host" and "my-host" do.
juce::String makeInstanceIdSlug (const juce::String& name, const juce::String& prefix)
{
    auto slug = name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789_ -");
    slug = slug.replaceCharacter (' ', '_').replaceCharacter ('-', '_');

    // One pass isn't enough for longer runs: "a - b" is "a___b" here, then "a__b", then "a_b".
    while (slug.contains ("__"))
        slug = slug.replace ("__", "_");

    slug = slug.trimCharactersAtStart ("_").trimCharactersAtEnd ("_");

    // A name with no usable character gets the prefix and six characters of a random Uuid, so each
    // call gives a different id.
    if (slug.isEmpty())
        return prefix + "_" + juce::Uuid().toString().substring (0, 6);

    return slug;
}

// Quotes stay in the tokens, so callers unquote afterwards. Only double quotes protect a
// separator, and an unclosed one protects the rest of the text.
juce::StringArray splitOutsideQuotes (const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray tokens;
    juce::String current;
    bool quoted = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '"')
            quoted = ! quoted;

        if (c == separator && ! quoted)
        {
            tokens.add (current);
            current.clear();
            continue;
        }

        current += c;
    }

    // Empty text gives no tokens, but a trailing separator gives a final empty one: "a;" becomes
    // "a" and "".
    if (current.isNotEmpty() || ! tokens.isEmpty())
        tokens.add (current);

    return tokens;
}

// Strips quotes only from a token that starts with one, so --path="a b" comes back unchanged.
juce::String unquote (const juce::String& token)
{
    if (! (token.startsWithChar ('"') || token.startsWithChar ('\'')))
        return token;

    auto inner = token.substring (1);

    if (inner.endsWithChar ('"') || inner.endsWithChar ('\''))
        inner = inner.dropLastCharacters (1);

    return inner;
}

// Reads KEY=value pairs separated by line breaks, commas or semicolons. A=1, B="x;y" gives A as
// "1" and B as "x;y". If a key is repeated, the last value wins.
juce::var parseEnvOverrides (const juce::String& text)
{
    auto* object = new juce::DynamicObject();
    const auto joined = text.replace ("\r\n", ";").replace ("\n", ";").replace (",", ";");

    for (const auto& rawPiece : splitOutsideQuotes (joined, ';'))
    {
        const auto piece = rawPiece.trim();
        const int eq = piece.indexOfChar ('=');

        // Skips pieces with no equals sign or nothing before it. Only the first sign splits, so
        // OPTS=a=b keeps "a=b" as its value.
        if (eq <= 0)
            continue;

        const auto key = piece.substring (0, eq).trim();

        if (key.isNotEmpty())
            object->setProperty (key, unquote (piece.substring (eq + 1).trim()));
    }

    return juce::var (object);
}

// Returns an empty string if list isn't an array or no object in it has a non-blank id.
juce::String firstNonEmptyItemId (const juce::var& list)
{
    if (const auto* items = list.getArray())
        for (const auto& item : *items)
            if (item.getDynamicObject() != nullptr)
                if (const auto id = item.getProperty ("id", {}).toString().trim(); id.isNotEmpty())
                    return id;

    return {};
}

namespace
{
// The three public presets use each provider's documented API root.
const Preset presets[] = {
    { 1, "Gemini AI Studio", "gemini_api", "https://generativelanguage.googleapis.com/v1beta", "gemini-2.5-flash", false },
    { 2, "Anthropic Claude", "anthropic_api", "https://api.anthropic.com/v1", "claude-sonnet-4-20250514", false },
    { 3, "OpenAI", "openai_api", "https://api.openai.com/v1", "gpt-4o-mini", false },
    { 4, "OpenAI-Compatible / Remote", "openai_compatible", "http://127.0.0.1:8080/v1", "gemma-4-26b-it", true },
};
} // namespace

// An unknown id, such as 0, falls back to the first preset, so callers always get a valid
// reference into the static table.
const Preset& presetFor (int itemId)
{
    for (const auto& p : presets)
        if (p.itemId == itemId)
            return p;

    return presets[0];
}

juce::String baseUrlHint (const Preset& preset)
{
    return juce::String (preset.exampleHints ? "Base URL (e.g. " : "Base URL (default: ") + preset.defaultBaseUrl + ")";
}

// With exampleHints the model is offered as an example, "Model ID (e.g. gemma-4-26b-it)";
// otherwise it is called the default.
juce::String modelHint (const Preset& preset)
{
    return juce::String (preset.exampleHints ? "Model ID (e.g. " : "Model ID (default: ") + preset.defaultModel + ")";
}

// Covers plain http only; an https URL to the same machine gives false.
bool isLoopbackHttp (const juce::String& baseUrl)
{
    return baseUrl.startsWithIgnoreCase ("http://127.0.0.1") || baseUrl.startsWithIgnoreCase ("http://localhost");
}

juce::var buildByokInstance (const juce::String& name, int presetItemId, const juce::String& modelId,
                             const juce::String& baseUrl)
{
    const auto& preset = presetFor (presetItemId);
    const auto trimmedName = name.trim();
    auto url = baseUrl.trim();
    auto model = modelId.trim();

    // Defaults go in before the key check below, which must see the final URL.
    if (url.isEmpty())
        url = preset.defaultBaseUrl;

    if (model.isEmpty())
        model = preset.defaultModel;

    const bool compatible = juce::String (preset.presetId) == "openai_compatible";
    auto* o = new juce::DynamicObject();
    o->setProperty ("provider_id", makeInstanceIdSlug (trimmedName, "byok"));
    o->setProperty ("display_name", trimmedName);
    o->setProperty ("driver_kind", "byok_http");
    o->setProperty ("provider_preset", juce::String (preset.presetId));
    o->setProperty ("base_url", url);
    o->setProperty ("model_id", model);
    // Only the compatible preset on a loopback URL goes without a key. Preset 4 with a blank URL
    // takes its loopback default and gets false; preset 3 gets true even on localhost.
    o->setProperty ("requires_api_key", ! (compatible && isLoopbackHttp (url)));
    o->setProperty ("enabled", true);
    o->setProperty ("custom", true);
    return juce::var (o);
}

// Returns a void var if the name or command is blank, so callers must check for that.
juce::var buildCustomAcpHost (const juce::String& name, const juce::String& commandLine, const juce::String& envText)
{
    const auto trimmedName = name.trim();
    const auto tokens = splitOutsideQuotes (commandLine.trim(), ' ');

    if (trimmedName.isEmpty() || commandLine.trim().isEmpty() || tokens.isEmpty())
        return {};

    juce::Array<juce::var> args;

    // The first token is the command and the rest are arguments, unquoted only after splitting:
    // "my tool" --in "b c" gives command my tool with arguments --in and b c.
    for (int i = 1; i < tokens.size(); ++i)
        args.add (unquote (tokens[i]));

    auto* o = new juce::DynamicObject();
    o->setProperty ("provider_id", makeInstanceIdSlug (trimmedName, "acp"));
    o->setProperty ("display_name", trimmedName);
    o->setProperty ("driver_kind", "acp_stdio");
    o->setProperty ("command", unquote (tokens[0]));
    o->setProperty ("args", args);

    // Blank text leaves the property out altogether, whereas text without a valid pair stores an
    // empty object.
    if (const auto env = envText.trim(); env.isNotEmpty())
        o->setProperty ("env_overrides", parseEnvOverrides (env));

    o->setProperty ("enabled", true);
    o->setProperty ("custom", true);
    return juce::var (o);
}
} // namespace ProviderInstanceText
