#pragma once

#include <juce_core/juce_core.h>

/** The stem roles a project's tracks play, read from their names, for the chat's highlight chips. Pure. */

/** The canonical role of one role word ("vox" gives "Vocals"); another word comes back capitalised. */
juce::String canonicalStemRole (const juce::String& word);

/** The role a track name points to, or an empty text when it names none ("Track 3", "Master"). */
juce::String inferStemRoleFromTrackName (const juce::String& trackName);

/** The roles of the names: the known ones in a fixed order, then the others as found, each once. */
juce::StringArray collectStemRoles (const juce::StringArray& trackNames);
