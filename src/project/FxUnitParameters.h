#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
class XmlElement;
}

/** An effect unit's knob values in the tree: one FX_PARAMETERS child of its FX_UNIT, one typed
    property per parameter, so a knob step changes one value and a listener hears which.

    The project file keeps the form it always had, one JSON text in the unit's "parameters"
    attribute: it is read into the child when a file is opened and written back when one is saved.
    Message thread only, like the rest of the tree. */
namespace Project
{
/** The unit's parameters as a JSON object; an empty one when it holds none. */
juce::var readFxParameters (const juce::ValueTree& unit);

/** Makes the unit hold exactly these parameters (a JSON object; anything else holds none). An
    equal value records nothing, so only the values that differ make undo steps and notifications. */
void writeFxParameters (juce::ValueTree unit, const juce::var& parameters, juce::UndoManager* undo);

/** One parameter; false for an empty name or a non-finite value. */
bool setFxParameter (juce::ValueTree unit, const juce::Identifier& parameter, double value, juce::UndoManager* undo);

/** A freshly read project's units: each "parameters" text that holds a JSON object becomes the
    typed child. A text that is not one stays as it is, so saving gives back the bytes it had. */
void typeFxParameters (juce::ValueTree root);

/** The reverse for a file being written: xml is root.createXml(), and each unit's child becomes its
    "parameters" text again, in the place and the form a saved project has always had. */
void packFxParameters (const juce::ValueTree& root, juce::XmlElement& xml);
} // namespace Project
