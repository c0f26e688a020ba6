/*
 * Reads JSON text into expansion and instrument records, tolerating missing fields and mixed value
 * types. The parse functions check only the outer shape, then hand each element to a record
 * constructor, which pulls its fields through small typed readers. Those readers share one lookup
 * that tells an absent key from a present one.
 */
#include "library/ExpansionRecords.h"

#include "util/Json.h"
#include "util/LeadingInteger.h"

#include <cstring>
#include <limits>

namespace hxv
{
namespace
{
// The pointer leads into json's own object, so it is good only while json lives unchanged. A json
// that is not an object looks like one without the key.
const juce::var* member (const juce::var& json, const char* key)
{
    if (auto* object = json.getDynamicObject())
        if (object->hasProperty (key))
            return object->getProperties().getVarPointer (key);
    return nullptr;
}

juce::String textOf (const juce::var& json, const char* key, const juce::String& fallback = {})
{
    const auto* value = member (json, key);
    if (value == nullptr)
        return fallback;
    // A present null gives empty text, not the fallback. An undefined value is caught too, as it
    // would otherwise turn into the word "undefined".
    return value->isVoid() || value->isUndefined() ? juce::String() : value->toString();
}

int intOf (const juce::var& json, const char* key, int fallback)
{
    const auto* value = member (json, key);
    if (value == nullptr)
        return fallback;
    if (value->isString())
        return util::parseLeadingInteger (value->toString());
    // Casting a double beyond int's range is undefined behaviour, so it is limited first: 1e12
    // gives 2147483647, while 3.9 is cut to 3.
    if (value->isDouble())
        return (int) juce::jlimit (-2147483648.0, 2147483647.0, (double) *value);
    if (value->isInt() || value->isInt64() || value->isBool())
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                                   (juce::int64) *value);
    return 0;
}

bool boolOf (const juce::var& json, const char* key, bool fallback)
{
    const auto* value = member (json, key);
    if (value == nullptr)
        return fallback;
    if (value->isString())
    {
        const auto text = value->toString().trim();
        return util::parseLeadingInteger (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
    }
    if (value->isDouble())
        return (double) *value != 0.0;
    if (value->isInt() || value->isInt64() || value->isBool())
        return (juce::int64) *value != 0;
    return false;
}

juce::StringArray listOf (const juce::var& json, const char* key)
{
    juce::StringArray list;
    // A null element becomes an empty string, so the list keeps the array's length.
    if (const auto* value = member (json, key))
        if (const auto* array = value->getArray())
            for (const auto& element : *array)
                list.add (element.isVoid() ? juce::String() : element.toString());
    return list;
}

bool stripWord (juce::String& text, const char* word)
{
    const int length = (int) strlen (word);
    // The length test ensures that a character follows the word, and it has to be a separator:
    // "rnb" alone and "rnbass" stay whole. strlen counts bytes, so word must be ASCII.
    if (text.length() > length && text.startsWithIgnoreCase (word) && juce::String (" -_").containsChar (text[length]))
    {
        text = text.substring (length + 1);
        return true;
    }
    return false;
}
} // namespace

ExpansionManifest::ExpansionManifest (const juce::var& json)
    : id (textOf (json, "id")),
      name (textOf (json, "name")),
      path (textOf (json, "path")),
      author (textOf (json, "author")),
      description (textOf (json, "description")),
      instrumentCount (intOf (json, "instruments_count", 0)),
      targetGenres (listOf (json, "target_genres")),
      enabled (boolOf (json, "enabled", true)),
      priority (intOf (json, "priority", 100))
{
}

ExpansionInstrument::ExpansionInstrument (const juce::var& json)
    : id (textOf (json, "id")),
      name (textOf (json, "name")),
      path (textOf (json, "path")),
      expansion (textOf (json, "expansion")),
      category (textOf (json, "category")),
      subcategory (textOf (json, "subcategory")),
      role (textOf (json, "role")),
      tags (listOf (json, "tags")),
      sourceType (textOf (json, "source_type")),
      pinnedRole (textOf (json, "pinned_role")),
      favorite (boolOf (json, "favorite", false)),
      userEdited (boolOf (json, "user_edited", false))
{
    // Set in the body because displayName is declared before name: in the initialiser list it
    // would be built while name was not yet constructed.
    displayName = textOf (json, "display_name", stripLeadingTagWords (name));
}

juce::String stripLeadingTagWords (const juce::String& name)
{
    auto text = name;
    // Each pass shortens the text, so the loop ends: "RNB_Inst Soft Keys" becomes "Inst Soft
    // Keys", then "Soft Keys".
    while (stripWord (text, "rnb") || stripWord (text, "inst"))
    {
    }
    return text;
}

juce::Array<ExpansionManifest> parseExpansionList (const juce::String& jsonText)
{
    juce::Array<ExpansionManifest> manifests;
    const auto json = util::parseJson (jsonText);
    // An element that is not an object still adds a manifest, made of fallbacks.
    if (json.isObject())
        if (const auto* list = json.getProperty ("expansions", {}).getArray())
            for (const auto& element : *list)
                manifests.add (ExpansionManifest (element));
    return manifests;
}

juce::Array<ExpansionInstrument> parseExpansionInstruments (const juce::String& jsonText)
{
    juce::Array<ExpansionInstrument> instruments;
    // json stays in scope for the whole if, which keeps the array alive during the loop.
    if (const auto json = util::parseJson (jsonText); json.isArray())
        for (const auto& element : *json.getArray())
            instruments.add (ExpansionInstrument (element));
    return instruments;
}
} // namespace hxv
