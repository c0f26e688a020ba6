/*
 * Keeps a unit's parameters as typed properties of an FX_PARAMETERS child, and converts them from
 * and to the JSON text form held in the unit's parameters property. typeFxParameters turns the
 * text into nodes across a whole tree, and packFxParameters does the reverse on the tree's XML,
 * leaving the tree alone. Text that does not parse to an object stays on its unit until a write
 * replaces it.
 */
#include "project/FxUnitParameters.h"

#include "project/Identifiers.h"
#include "util/Json.h"

#include <cmath>

namespace Project
{
namespace
{
// Visits units exactly at root, FX_CHAINS, FX_BUS, FX_UNIT depth. Each is passed as a handle to
// the shared node, so the visitor's edits reach the tree; it may change a unit's children, but not
// add or remove units in the bus being looped over.
template <typename Visit>
void forEachUnit (const juce::ValueTree& root, Visit&& visit)
{
    for (const auto& chains : root)
        if (chains.hasType (IDs::FX_CHAINS))
            for (const auto& bus : chains)
                if (bus.hasType (IDs::FX_BUS))
                    for (const auto& unit : bus)
                        if (unit.hasType (IDs::FX_UNIT))
                            visit (unit);
}
} // namespace

juce::var readFxParameters (const juce::ValueTree& unit)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    // A unit without this child gives an empty object rather than a void var, since an invalid
    // node has no properties.
    const auto node = unit.getChildWithName (IDs::FX_PARAMETERS);

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        object->setProperty (name, node.getProperty (name));
    }

    return result;
}

// Makes the node hold exactly the given set: names that are absent are removed, the others set.
// Anything but an object clears all parameters.
void writeFxParameters (juce::ValueTree unit, const juce::var& parameters, juce::UndoManager* undo)
{
    auto node = unit.getOrCreateChildWithName (IDs::FX_PARAMETERS, undo);
    auto* object = parameters.getDynamicObject();

    // Runs backwards because removing a property shifts the ones after it.
    for (int i = node.getNumProperties(); --i >= 0;)
        if (const auto name = node.getPropertyName (i); object == nullptr || ! object->hasProperty (name))
            node.removeProperty (name, undo);

    if (object != nullptr)
        for (const auto& entry : object->getProperties())
            node.setProperty (entry.name, entry.value, undo);

    // A text that never parsed is replaced by what the unit now holds.
    unit.removeProperty (IDs::parameters, undo);
}

bool setFxParameter (juce::ValueTree unit, const juce::Identifier& parameter, double value, juce::UndoManager* undo)
{
    if (! unit.isValid() || parameter.isNull() || ! std::isfinite (value))
        return false;

    // Creates the child on first use, and leaves the unit's other parameters as they are.
    unit.getOrCreateChildWithName (IDs::FX_PARAMETERS, undo).setProperty (parameter, value, undo);
    unit.removeProperty (IDs::parameters, undo);
    return true;
}

void typeFxParameters (juce::ValueTree root)
{
    forEachUnit (root,
                 [] (juce::ValueTree unit)
                 {
                     const auto* text = unit.getPropertyPointer (IDs::parameters);

                     if (text == nullptr)
                         return;

                     // "{}" is an object too, so it becomes an empty node and the text goes. The
                     // change is made without undo, so no undo step can bring the text form back.
                     if (const auto parsed = util::parseJson (text->toString()); parsed.getDynamicObject() != nullptr)
                         writeFxParameters (unit, parsed, nullptr);
                 });
}

// The XML must come from this same root, unchanged since, because elements are matched to nodes by
// index alone.
void packFxParameters (const juce::ValueTree& root, juce::XmlElement& xml)
{
    // createXml gives each node's children as elements in the same order.
    for (int c = 0; c < root.getNumChildren(); ++c)
    {
        const auto chains = root.getChild (c);
        auto* chainsXml = xml.getChildElement (c);

        if (! chains.hasType (IDs::FX_CHAINS) || chainsXml == nullptr)
            continue;

        for (int b = 0; b < chains.getNumChildren(); ++b)
        {
            const auto bus = chains.getChild (b);
            auto* busXml = chainsXml->getChildElement (b);

            if (busXml == nullptr)
                continue;

            for (int u = 0; u < bus.getNumChildren(); ++u)
            {
                const auto unit = bus.getChild (u);
                auto* unitXml = busXml->getChildElement (u);

                if (unitXml == nullptr || ! unit.hasType (IDs::FX_UNIT))
                    continue;

                if (auto* parametersXml = unitXml->getChildByName (IDs::FX_PARAMETERS))
                {
                    // Only a child inside the unit's element is removed, so the indices of the
                    // sibling units still match. A unit without the child keeps whatever
                    // parameters attribute it has, including text that never parsed.
                    unitXml->removeChildElement (parametersXml, true);
                    unitXml->setAttribute (IDs::parameters, util::toJson (readFxParameters (unit), true));
                }
            }
        }
    }
}
} // namespace Project
