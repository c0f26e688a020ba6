#pragma once

#include <juce_core/juce_core.h>

/** Lenient readers shared by the payload records.

    They follow the framework's variant conversions (text from any value, numbers from text or
    numbers, bools from numbers or text) but never hit undefined behaviour: a number that is not
    finite or does not fit the target type, and a container where a scalar is expected, give the
    fallback instead. A missing key is a void value, which reads as empty text, 0 or false. */
namespace jsonfields
{
/** The object of a var, or nullptr when it holds none. */
const juce::DynamicObject* asObject (const juce::var& value) noexcept;

bool isObject (const juce::var& value) noexcept;
bool isObjectOrArray (const juce::var& value) noexcept;
bool has (const juce::var& object, const juce::Identifier& key);

/** The property, or void when the value is no object or lacks the key. */
juce::var get (const juce::var& object, const juce::Identifier& key);

/** Text of any value; objects and arrays give their one-line JSON text, void and undefined "". */
juce::String toText (const juce::var& value);
int toInt (const juce::var& value, int fallback = 0);
double toDouble (const juce::var& value, double fallback = 0.0);
float toFloat (const juce::var& value, float fallback = 0.0f);
bool toBool (const juce::var& value, bool fallback = false);

juce::String text (const juce::var& object, const juce::Identifier& key);
juce::String trimmedText (const juce::var& object, const juce::Identifier& key);
int integer (const juce::var& object, const juce::Identifier& key, int fallback = 0);
double number (const juce::var& object, const juce::Identifier& key, double fallback = 0.0);
float floatNumber (const juce::var& object, const juce::Identifier& key, float fallback = 0.0f);
bool boolean (const juce::var& object, const juce::Identifier& key, bool fallback = false);

/** Each element's text when the value is an array (empty texts kept); nothing otherwise. */
juce::StringArray textArray (const juce::var& value, bool skipEmpty = false);

/** Bar numbers from the backend are clamped to this range before any arithmetic on them. */
constexpr int maxBarNumber = 100000;
int barNumber (const juce::var& value);

/** Parses text and returns it only when it is a JSON object; void otherwise. */
juce::var parseObject (const juce::String& text);

juce::var newObject();

/** The length options chat and generation requests share, in wire order: "duration_seconds" when
    finite and positive, then "explicit_duration" and "vocal_pocket" only when true. */
void writeLengthOptions (juce::DynamicObject& object,
                         double durationSeconds,
                         bool explicitDuration,
                         bool vocalPocket);
juce::var stringArrayToVar (const juce::StringArray& strings, bool skipEmpty = false);
} // namespace jsonfields
