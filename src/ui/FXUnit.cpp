/*
 * Carries effect units between memory and JSON. Text enters through parseFxChain, which hands each
 * array element to parseProcessorDescriptor; the way back runs from chainToVar through
 * FXUnit::toVar. Reading fills gaps with defaults and makes up a missing id, so a unit that is
 * read and written again can still be addressed.
 */
#include "ui/FXUnit.h"
#include "util/Json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace
{
/** The double nearest the float's shortest decimal form, so JSON text reads 0.3, not
    0.30000001192092896; it reads back as the same float. */
double shortestDecimal (float value)
{
    // to_chars writes no terminator, so one byte is kept back for the '\0' that strtod needs.
    char text[32] = {};
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value);

    if (result.ec != std::errc())
        return (double) value;

    *result.ptr = '\0';
    return std::strtod (text, nullptr);
}
} // namespace

juce::String makeFxUnitId() { return juce::Uuid().toString().removeCharacters ("-").toLowerCase(); }

juce::var FXUnit::toVar() const
{
    // The id goes with the unit, so the engine and the project address the same unit after a
    // whole-chain edit.
    auto* object = new juce::DynamicObject();

    if (id.isNotEmpty())
        object->setProperty ("id", id);

    object->setProperty ("type", type);
    object->setProperty ("display_name", displayName);
    object->setProperty ("enabled", enabled);

    auto* values = new juce::DynamicObject();

    // JSON has no NaN or infinity, so such a value is written as 0.
    for (const auto& [name, value] : parameters)
        values->setProperty (name, std::isfinite (value) ? shortestDecimal (value) : 0.0);

    object->setProperty ("parameters", juce::var (values));
    return juce::var (object);
}

FXUnit parseProcessorDescriptor (const juce::var& value)
{
    FXUnit unit;
    const auto* object = value.getDynamicObject();

    // The id is settled before the early return below, so even an element that is no object yields
    // a unit with an id.
    unit.id = object != nullptr ? value.getProperty ("id", {}).toString() : juce::String();

    if (unit.id.isEmpty())
        unit.id = makeFxUnitId();

    if (object == nullptr)
        return unit;

    // Only the case is changed here: an alias such as "comp" stays as it is until the catalogue
    // looks it up.
    unit.type = value.getProperty ("type", {}).toString().toLowerCase();
    // A missing name falls back to the type, but a name that is present and empty stays empty.
    unit.displayName =
        object->hasProperty ("display_name") ? value.getProperty ("display_name", {}).toString() : unit.type;
    unit.enabled = object->hasProperty ("enabled") ? (bool) value.getProperty ("enabled", true) : true;

    auto parameterValue = value.getProperty ("parameters", {});

    if (auto* parameters = parameterValue.getDynamicObject())
        for (const auto& property : parameters->getProperties())
            unit.parameters[property.name.toString()] = (float) (double) property.value;

    return unit;
}

juce::Array<FXUnit> parseFxChain (const juce::String& jsonText)
{
    juce::Array<FXUnit> chain;
    // Must stay alive through the loop, because list points into it.
    const auto parsed = util::parseJson (jsonText);

    if (const auto* list = parsed.getArray())
        for (const auto& element : *list)
            chain.add (parseProcessorDescriptor (element));

    return chain;
}

juce::var chainToVar (const juce::Array<FXUnit>& chain)
{
    juce::Array<juce::var> list;

    for (const auto& unit : chain)
        list.add (unit.toVar());

    return list;
}
