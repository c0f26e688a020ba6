#include "backend/ProcessorDescriptor.h"

#include "backend/JsonFields.h"

juce::var ProcessorDescriptor::toVar() const
{
    auto values = jsonfields::newObject();

    for (auto& [parameter, value] : parameters)
        if (parameter.isNotEmpty())
            values.getDynamicObject()->setProperty (parameter, (double) value);

    auto result = jsonfields::newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("id", id);
    o->setProperty ("type", type);
    o->setProperty ("display_name", displayName);
    o->setProperty ("enabled", enabled);
    o->setProperty ("parameters", values);
    return result;
}
