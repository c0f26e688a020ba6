#pragma once

#include <juce_core/juce_core.h>

namespace Project
{
/** True for the name of an effect-chain step (message thread). The chain's steps are named for
    what changed ("Add Comp", "Bypass EQ", "Drive on Bass", "Remove Reverb"; "Update FX Chain" for
    a change of many units at once). */
bool isFxChainStepName (const juce::String& stepName);
} // namespace Project
