#pragma once

#include <memory>

#include "backend/AgentAction.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class AppState;

namespace Project
{
class ProjectState;
}

/** What applying a batch of agent actions did, and what the caller must bring along. */
struct AgentApplyOutcome
{
    int appliedCount = 0;
    int skippedCount = 0;
    juce::String skippedText;       // one line per action that could not be applied
    juce::StringArray skippedReasons;
    juce::StringArray adjustedValues; // one line per action applied with another value than it asked
    bool tempoChanged = false;
    int tempo = 0;
    bool genreChanged = false;
    juce::String genre;
    bool notesChanged = false;
    bool fxChanged = false;         // an effect unit's enabled flag or parameters
    bool masteringChanged = false;
    juce::String masteringPreset;
    bool sandboxRequested = false;
    juce::String sandboxTitle, sandboxScript;
    int sandboxTimeoutSeconds = 15;
    juce::String error;             // empty when the batch was applied
};

/** The undo step of a click-applied batch, and the one of a batch applied by itself in auto mode. */
extern const char* const agentDawActionsUndoName;
extern const char* const agentAutoDawActionsUndoName;
/** The step a tempo and genre change leaves, which "Undo Auto" takes back after auto-applied parameters. */
extern const char* const agentParametersUndoName;

/** Applies an agent's DAW actions to the project as one undo step named `undoName`. An action that
    cannot be applied is skipped and named in the outcome; the others still apply. Message thread. */
AgentApplyOutcome applyAgentActions (Project::ProjectState& project, const std::vector<AgentAction>& actions,
                                     const juce::String& undoName,
                                     std::unique_ptr<juce::UndoableAction> alsoInStep = nullptr);

/** As above; after a batch that applied something the state re-reads its generation settings from
    the project, and the batch's undo gives the state back the settings it had before (a setting the
    project did not hold is not written into it). */
AgentApplyOutcome applyAgentActions (AppState& appState, const std::vector<AgentAction>& actions,
                                     const juce::String& undoName);

/** The undo name of agent batches; an agent undo never takes a step with another name. */
juce::String agentUndoName (const juce::String& summary);
bool isAgentUndoName (const juce::String& name);

/** Undoes the last step only when it is an agent batch (or, when asked, the agent's tempo and
    genre change); false (and nothing undone) otherwise. */
bool undoLastAgentBatch (juce::UndoManager& undoManager, bool alsoParameters = false);

/** The line a reply shows for its actions: "[DAW Actions: a | b | ...]", empty for none. */
juce::String summarizeAgentDawActions (const std::vector<AgentAction>& actions);

/** The gain of a decibel value as the volume action writes it: 0 below about -60 dB, at most +12 dB. */
float agentDbToGain (float decibels);

/** Whether the agent may use a tool: each supported tool has its check (AgentActionChecks.cpp). */
bool isSupportedAgentTool (const juce::String& toolName);
juce::StringArray supportedAgentTools();
bool isDestructiveAgentTool (const juce::String& toolName);
