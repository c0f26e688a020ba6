#pragma once

#include <juce_core/juce_core.h>

/** The text rules of the add-instance forms of the providers page. */
namespace ProviderInstanceText
{
/** Lower-case letters, digits and single underscores; an empty result becomes prefix + "_" + 6 random hex digits. */
juce::String makeInstanceIdSlug (const juce::String& name, const juce::String& prefix);
/** "A=1, B='x y'" or one pair a line, into an object of string values; pieces without a key are skipped. */
juce::var parseEnvOverrides (const juce::String& text);
/** The first non-empty trimmed "id" of the objects of an array; empty otherwise. */
juce::String firstNonEmptyItemId (const juce::var& list);
/** Splits at each single separator outside double quotes; quotes stay, empty tokens stay. */
juce::StringArray splitOutsideQuotes (const juce::String& text, juce::juce_wchar separator);
/** Drops a leading quote (double or single) and then a trailing one. */
juce::String unquote (const juce::String& token);

struct Preset
{
    int itemId;
    const char* itemText;
    const char* presetId;
    const char* defaultBaseUrl;
    const char* defaultModel;
    bool exampleHints; // "e.g." rather than "default:"
};

/** Item ids 2, 3 and 4 pick their preset; anything else is preset 1. */
const Preset& presetFor (int itemId);
juce::String baseUrlHint (const Preset& preset);
juce::String modelHint (const Preset& preset);
/** Plain http to 127.0.0.1 or localhost, judged on the text's start, ignoring case. */
bool isLoopbackHttp (const juce::String& baseUrl);

/** The provider-instance objects the three forms send, keys in the order the backend reads them. */
juce::var buildByokInstance (const juce::String& name, int presetItemId, const juce::String& modelId,
                             const juce::String& baseUrl);
juce::var buildCustomAcpHost (const juce::String& name, const juce::String& commandLine, const juce::String& envText);
} // namespace ProviderInstanceText
