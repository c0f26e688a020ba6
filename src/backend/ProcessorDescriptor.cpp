#include "backend/ProcessorDescriptor.h"

#include "backend/JsonFields.h"

#include <charconv>

namespace
{
// The double nearest the float's shortest decimal form, so 0.05f goes out as 0.05 rather than
// 0.05000000074505806; reading it back as a float gives the same float.
double toCleanDouble (float value)
{
    char buffer[32];
    auto written = std::to_chars (buffer, buffer + sizeof (buffer), value);
    double result = (double) value;
    std::from_chars (buffer, written.ptr, result);
    return result;
}
} // namespace

juce::var ProcessorDescriptor::toVar() const
{
    auto values = jsonfields::newObject();

    for (auto& [parameter, value] : parameters)
        if (parameter.isNotEmpty())
            values.getDynamicObject()->setProperty (parameter, toCleanDouble (value));

    auto result = jsonfields::newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("id", id);
    o->setProperty ("type", type);
    o->setProperty ("display_name", displayName);
    o->setProperty ("enabled", enabled);
    o->setProperty ("parameters", values);
    return result;
}
