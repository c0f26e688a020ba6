#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace testsupport
{
/** A JSON object with the properties in the order given. */
inline juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (auto& p : properties)
        o->setProperty (p.first, p.second);

    return juce::var (o);
}
} // namespace testsupport
