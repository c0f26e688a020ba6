#pragma once

#include "support/JsonObjects.h"
#include "util/Json.h"

#include <juce_core/juce_core.h>

namespace recordtest
{
/** The property names of a JSON object, in the order they were written. */
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    if (auto* o = object.getDynamicObject())
        for (auto& property : o->getProperties())
            keys.add (property.name.toString());

    return keys;
}

inline juce::StringArray keysOf (const juce::String& json)
{
    return keysOf (util::parseJson (json));
}

/** The one-line JSON of one property, "null" when it is missing. */
inline juce::String jsonOf (const juce::var& object, const char* key)
{
    return util::toJson (object.getProperty (key, juce::var()));
}

using testsupport::object;
} // namespace recordtest
