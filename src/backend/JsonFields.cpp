/*
 * Converts loosely typed JSON values into plain C++ types without undefined casts. The keyed
 * readers fetch a property with get and pass it to the matching conversion, so a missing key and a
 * null value take the same path. The remaining functions build objects and arrays for outgoing
 * requests.
 */
#include "backend/JsonFields.h"

#include "util/Json.h"

#include <cmath>
#include <limits>

namespace jsonfields
{
namespace
{
bool fitsInt (double d) noexcept
{
    // The cast to int cuts off the fraction, so the limits lie one past the int range and are
    // themselves excluded: 2147483647.9 becomes 2147483647, while 2147483648.0 is refused.
    return std::isfinite (d) && d > -2147483649.0 && d < 2147483648.0;
}

// JUCE's String::getIntValue overflows on long digit runs, so text goes through the double reader.
double numberFromText (const juce::String& text)
{
    return text.trim().getDoubleValue();
}
} // namespace

const juce::DynamicObject* asObject (const juce::var& value) noexcept
{
    return value.getDynamicObject();
}

bool isObject (const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

bool isObjectOrArray (const juce::var& value) noexcept
{
    return isObject (value) || value.isArray();
}

// True for a key whose value is null as well; get returns void both for that and for a missing
// key, so only this function tells them apart.
bool has (const juce::var& object, const juce::Identifier& key)
{
    auto* o = asObject (object);
    return o != nullptr && o->hasProperty (key);
}

juce::var get (const juce::var& object, const juce::Identifier& key)
{
    if (auto* o = asObject (object))
        return o->getProperty (key);

    return {};
}

juce::String toText (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return {};

    if (isObjectOrArray (value))
        return util::toJson (value);

    // Dynamic objects and arrays were handled above, so isObject here matches other object types,
    // which have no useful text.
    if (value.isObject() || value.isMethod() || value.isBinaryData())
        return {};

    return value.toString();
}

// The fallback is for values that cannot be converted, not for missing ones, which give 0. With a
// fallback of 5, "7.9" gives 7, "1e12" gives 5 and void gives 0.
int toInt (const juce::var& value, int fallback)
{
    if (value.isInt() || value.isBool())
        return (int) value;

    if (value.isInt64())
    {
        // The range is compared in 64 bits, before narrowing could change the value.
        auto v = (juce::int64) value;
        return (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) ? (int) v : fallback;
    }

    double d = 0.0;

    if (value.isDouble())
        d = (double) value;
    else if (value.isString())
        d = numberFromText (value.toString());
    else if (value.isVoid() || value.isUndefined())
        return 0;
    else
        return fallback;

    return fitsInt (d) ? (int) d : fallback;
}

double toDouble (const juce::var& value, double fallback)
{
    double d = 0.0;

    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
        d = (double) value;
    else if (value.isString())
        d = numberFromText (value.toString());
    else if (value.isVoid() || value.isUndefined())
        return 0.0;
    else
        return fallback;

    return std::isfinite (d) ? d : fallback;
}

float toFloat (const juce::var& value, float fallback)
{
    auto d = toDouble (value, (double) fallback);
    // Casting a double beyond the float range is undefined, so 1e300 gives the fallback.
    return std::abs (d) <= (double) std::numeric_limits<float>::max() ? (float) d : fallback;
}

bool toBool (const juce::var& value, bool fallback)
{
    if (value.isBool() || value.isInt() || value.isInt64())
        return (bool) value;

    if (value.isDouble())
    {
        auto d = (double) value;
        return std::isnan (d) ? fallback : d != 0.0;
    }

    if (value.isString())
    {
        auto text = value.toString().trim();
        // Text needs a magnitude of at least 1, so "0.4" is false although the number 0.4 is true.
        auto d = text.getDoubleValue();
        // as the framework: integer part != 0, "true" or "yes"
        return text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes") || std::abs (d) >= 1.0;
    }

    if (value.isVoid() || value.isUndefined())
        return false;

    return fallback;
}

juce::String text (const juce::var& object, const juce::Identifier& key)
{
    return toText (get (object, key));
}

juce::String trimmedText (const juce::var& object, const juce::Identifier& key)
{
    return text (object, key).trim();
}

int integer (const juce::var& object, const juce::Identifier& key, int fallback)
{
    return toInt (get (object, key), fallback);
}

double number (const juce::var& object, const juce::Identifier& key, double fallback)
{
    return toDouble (get (object, key), fallback);
}

float floatNumber (const juce::var& object, const juce::Identifier& key, float fallback)
{
    return toFloat (get (object, key), fallback);
}

bool boolean (const juce::var& object, const juce::Identifier& key, bool fallback)
{
    return toBool (get (object, key), fallback);
}

juce::StringArray textArray (const juce::var& value, bool skipEmpty)
{
    juce::StringArray result;

    if (auto* items = value.getArray())
    {
        for (auto& item : *items)
        {
            auto t = toText (item);

            if (! (skipEmpty && t.isEmpty()))
                result.add (t);
        }
    }

    return result;
}

// The clamp comes before the cast, so any number fits an int: 1e12 gives 100000, -3 gives 0 and
// 7.9 gives 7. Values that are not finite give 0.
int barNumber (const juce::var& value)
{
    auto d = toDouble (value, 0.0);
    return (int) juce::jlimit (0.0, (double) maxBarNumber, d);
}

// Valid JSON of another kind, such as "[1,2]", also gives void, so callers need to test only for
// an object.
juce::var parseObject (const juce::String& text)
{
    if (text.trim().isEmpty())
        return {};

    auto parsed = util::parseJson (text);
    return isObject (parsed) ? parsed : juce::var();
}

juce::var newObject()
{
    // The var shares ownership of the object by reference count, so a raw pointer taken from it is
    // good only while some var still holds it.
    return juce::var (new juce::DynamicObject());
}

void writeLengthOptions (juce::DynamicObject& object,
                         double durationSeconds,
                         bool explicitDuration,
                         bool vocalPocket)
{
    // The comparison alone would let infinity through, which JSON has no number for.
    if (std::isfinite (durationSeconds) && durationSeconds > 0.0)
        object.setProperty ("duration_seconds", durationSeconds);

    if (explicitDuration)
        object.setProperty ("explicit_duration", true);

    if (vocalPocket)
        object.setProperty ("vocal_pocket", true);
}

juce::var stringArrayToVar (const juce::StringArray& strings, bool skipEmpty)
{
    juce::Array<juce::var> items;

    for (auto& s : strings)
        if (! (skipEmpty && s.isEmpty()))
            items.add (s);

    return juce::var (items);
}
} // namespace jsonfields
