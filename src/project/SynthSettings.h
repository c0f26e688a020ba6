#pragma once

/*  The synthesiser settings of the project's MIDI tracks, kept as properties of each track's node:
    the default synth's parameters, the deep parameters as one JSON text, and the eight macros.

    What it owns: those properties. A setter is a named undo step of its own, or (newStep false)
    part of the open step of the gesture that turns the knob; an audio track has none of them.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;

class SynthSettings
{
public:
    explicit SynthSettings (ProjectState& owner) : project (owner) {}

    /** A "Set Default Synth Parameter" step of its own, or (newStep false) in the open step of the
        gesture that turns the knob. */
    void setDefaultSynthParameter (int trackIndex, const juce::Identifier& property, const juce::var& value,
                                   bool newStep = true);
    /** With undo, a "Set Synth Deep Params" step of its own, or (newStep false) in the open step
        of the gesture that turns the knob. */
    void setSynthDeepParams (int trackIndex, const juce::String& json, bool useUndo, bool newStep = true);
    juce::String getSynthDeepParamsJson (int trackIndex) const;
    /** With undo, a "Set Synth Macro" step of its own, or (newStep false) in the open step
        of the gesture that turns the knob. */
    void setSynthMacro (int trackIndex, int macro, float value, bool useUndo, bool newStep = true);
    float getSynthMacro (int trackIndex, int macro, float fallback) const;
    bool hasSynthMacro (int trackIndex, int macro) const;
    bool hasSynthMacroValues (int trackIndex) const;
    void resetSynthMacros (int trackIndex, bool useUndo);

private:
    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthSettings)
};
} // namespace Project
