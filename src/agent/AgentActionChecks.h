#pragma once

#include "agent/AgentActionBatch.h"

#include <functional>

/** The nodes one batch works on; any of them may be missing, and none is created. */
struct AgentBatchNodes
{
    juce::ValueTree generation, mixer, notes, fxChains;
};

/** One checked action's write; it runs later, inside the batch's undo step, so it reads the values
    earlier actions of the batch left. */
using AgentChange = std::function<void (juce::UndoManager&)>;

/** Checks one action against the project. Passing gives its change (none for a sandbox script,
    which writes nothing) and sets the outcome's flags; refusing gives false and one reason. */
bool checkAgentAction (const AgentBatchNodes& nodes, const AgentAction& action, AgentApplyOutcome& flags,
                       AgentChange& change, juce::String& reason);
