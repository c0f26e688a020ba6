#pragma once

#include <juce_core/juce_core.h>

namespace UI
{
/** Whether a track display name is meant by any requested name (a track name or a musical role
    such as "bass"); an empty request list matches every track. */
bool trackMatchesRequestedNames (const juce::String& trackName, const juce::StringArray& requested);

/** One lower-cased requested name against one lower-cased subject; strict subjects are a role
    the track name declares, loose ones its whole name. */
bool trackRoleMatches (const juce::String& requested, const juce::String& subject, bool strict);
} // namespace UI
