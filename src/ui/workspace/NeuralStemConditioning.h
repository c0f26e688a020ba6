#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/* The rules that turn a neural stem's role, conditioning mode and bed follow into the generator's
   parameters, its default prompts, and the words the workspace shows about the project's tracks.
   Pure functions, any thread. */

/** "drums_bass_only", "full_mix", "prompt_only" and "rhythm_bed" stay; "none" is "prompt_only";
    anything else (empty too) is "rhythm_bed". */
juce::String normaliseConditioningMode (const juce::String& mode);

/** "balanced", "independent" and "tight" stay; anything else is "balanced". */
juce::String normaliseBedFollow (const juce::String& bedFollow);

/** Roles that carry a melody line, which a dense bed would swamp ("pad" is not one). */
bool isMelodicStemRole (const juce::String& role);

struct NeuralStemBedProfile
{
    juce::String bedFollow;
    double conditioningMixLevel = 0.0;
    double guidanceScale = 10.0;
};

/** The bed strength and guidance a stem gets when the request leaves them to us. */
NeuralStemBedProfile computeNeuralStemBedProfile (const juce::String& role, const juce::String& bedFollow,
                                                  const juce::String& mode);

struct NeuralStemRoleDefaults
{
    juce::String conditioningMode;
    juce::String bedFollow;
    double conditioningMixLevel = 0.0;
    double guidanceScale = 10.0;
};

/** Melodic roles start prompt-only; the others on the rhythm bed. */
NeuralStemRoleDefaults neuralStemRoleDefaults (const juce::String& role, const juce::String& bedFollow);

juce::String defaultNeuralStemPrompt (const juce::String& role, const juce::String& style);
/** True for an empty prompt or one of the built-in defaults, so a role change may replace it. */
bool isDefaultNeuralStemPrompt (const juce::String& prompt, const juce::String& style);

/** The "name", else "Audio N" or "Track N" from the "index" (or the position) plus one. */
juce::String trackDisplayName (const juce::ValueTree& track, int position);
/** The instrument id, else "midi:drums" on channel 10, else "gm_program:N"; empty for audio. */
juce::String trackInstrumentDescriptor (const juce::ValueTree& track);
/** The first four names joined by " + ", then " + N more". */
juce::String summariseTrackNames (const juce::StringArray& names);
