#pragma once

#include "backend/AgentAction.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace Project
{
class ProjectState;
}

/** What applying a batch of agent actions did. */
struct AgentApplyOutcome
{
    int appliedCount = 0;
    int skippedCount = 0;
    juce::String skippedText;   // one line per action that could not be applied
    bool tempoChanged = false;
    int tempo = 0;
    bool genreChanged = false;
    juce::String genre;
    juce::String error;         // empty when the batch was applied
};

/** Applies an agent's DAW actions to the project as one undo step named `undoName`. The batch is
    checked first and applied whole or not at all: one action that cannot be applied leaves the
    project untouched and the outcome names it. Message thread. */
AgentApplyOutcome applyAgentActions (Project::ProjectState& project, const std::vector<AgentAction>& actions,
                                     const juce::String& undoName);

/** The undo name of agent batches begins with this, so an agent undo never takes a user's edit. */
juce::String agentUndoName (const juce::String& summary);
bool isAgentUndoName (const juce::String& name);

/** Undoes the last step only when it is an agent batch; false (and nothing undone) otherwise. */
bool undoLastAgentBatch (juce::UndoManager& undoManager);
