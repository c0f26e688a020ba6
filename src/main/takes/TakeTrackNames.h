#pragma once

#include <juce_core/juce_core.h>

namespace Project
{
class ProjectState;
}

/** "take_" and the number with at least three digits: 7 gives "take_007", 1234 "take_1234". */
juce::String paddedTakeId (int takeNumber);

/** "Lead Synth [A] (lead): 2" gives "lead synth"; the text before ":", "[" and "(" in lower case. */
juce::String normaliseTrackRoleName (const juce::String& name);

/** The MIDI track a take's track name means: by name, by role prefix, by containment, and last by
    the role words (drums 0, bass 1, chords 2, lead 3), which count only when that MIDI track
    exists. -1 when none. */
int findTrackIndexByName (const Project::ProjectState& project, const juce::String& name);

/** The project's own take lookup first, then findTrackIndexByName. */
int findTrackIndexForTake (const Project::ProjectState& project, const juce::String& trackName);
