#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** How one MIDI input device is treated for a selection (empty = every device, "none" = no
    device, else one identifier). Pad controllers stay enabled whatever is chosen, so that
    their lights keep a port, but only a wanted one lets the controller output connect. */
struct MidiInputChoice
{
    bool wanted = false;
    bool isController = false;
    bool keepEnabled = false;
};

MidiInputChoice chooseMidiInput (const juce::String& selection, const juce::String& identifier,
                                 const juce::String& portName);

/** Whether a message from the port with this identifier is read under the selection. */
bool acceptsMidiFrom (const juce::String& selection, const juce::String& portIdentifier);

/** The note-repeat rate 0..9 a knob value 0..127 selects. */
int noteRepeatRateIndexForKnob (int value);
} // namespace hxv
