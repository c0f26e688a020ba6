/*
 * Decides which MIDI inputs stay enabled and are read for a device selection, and turns a knob
 * value into a note-repeat rate.
 */
#include "engine/pads/PadControllerMapping.h"

#include "instruments/PadControllerOutput.h"

namespace hxv
{
namespace
{
const juce::String noDevice ("none");
}

MidiInputChoice chooseMidiInput (const juce::String& selection, const juce::String& identifier,
                                 const juce::String& portName)
{
    MidiInputChoice choice;
    choice.wanted = (selection.isEmpty() || selection == identifier) && selection != noDevice;
    choice.isController = isPadControllerPortName (portName);
    choice.keepEnabled = choice.wanted || choice.isController;
    return choice;
}

bool acceptsMidiFrom (const juce::String& selection, const juce::String& portIdentifier)
{
    if (selection == noDevice)
        return false;

    // A message without a port identifier passes under any selection except "none".
    return selection.isEmpty() || portIdentifier.isEmpty() || portIdentifier == selection;
}

int noteRepeatRateIndexForKnob (int value)
{
    // Ten nearly equal steps: 0 to 12 give 0, 64 gives 5 and 127 gives 9.
    return juce::jlimit (0, 9, (juce::jlimit (0, 127, value) * 10) / 128);
}
} // namespace hxv
