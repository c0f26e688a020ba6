/*
 * Applies a batch of agent actions in two passes: each action is first checked and turned into a
 * deferred change, then the accepted changes run inside a single undo transaction. The checks
 * write into one shared outcome, which is returned with the counts of applied and refused actions.
 * The AppState overload wraps the project one: it puts a settings snapshot at the front of the
 * transaction, then re-reads the state from the project and announces the change. The names given
 * to transactions here are also what later decides whether the last step may be taken back as an
 * agent batch.
 */
#include "agent/AgentActionBatch.h"

#include "agent/AgentActionChecks.h"
#include "dsp/MixLimits.h"
#include "state/AppState.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <cmath>

namespace IDs = Project::IDs;

const char* const agentDawActionsUndoName = "Orvane Agent DAW Actions";
const char* const agentAutoDawActionsUndoName = "Orvane Agent Auto DAW Actions";
const char* const agentParametersUndoName = "Update Generation Data";

namespace
{
const juce::String agentUndoPrefix { "Agent: " };
constexpr int batchLimit = 16;

// Entries must be lower case, since the lookup lowers the tool name and then compares exactly.
const juce::StringArray destructiveTools { "delete_track", "remove_track", "delete_audio_clip", "delete_clip",
                                           "clear_notes", "clear_project", "delete_notes", "delete_project",
                                           "delete_file" };

// Ensures the step gets a name that isAgentUndoName recognises, or undoLastAgentBatch would refuse
// it: "Add bass" becomes "Agent: Add bass", while a name already recognised is kept.
juce::String transactionName (const juce::String& undoName)
{
    const auto name = undoName.trim();

    if (name.isEmpty())
        return agentDawActionsUndoName;

    return isAgentUndoName (name) ? name : agentUndoName (name);
}
} // namespace

bool isDestructiveAgentTool (const juce::String& toolName)
{
    return destructiveTools.contains (toolName.trim().toLowerCase());
}

float agentDbToGain (float decibels)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends as
    // silence.
    if (! (decibels >= -60.0f))
        return 0.0f;

    const float d = juce::jmin (decibels, Audio::maxMixDb);

    if (d <= -59.9f)
        return 0.0f;

    // Multiplying by 0.05 divides by 20, the amplitude form of decibels: -6 dB gives 10^-0.3,
    // about 0.501.
    return Audio::limitMixGain (std::pow (10.0f, d * 0.05f));
}

juce::String agentUndoName (const juce::String& summary)
{
    return agentUndoPrefix + (summary.trim().isNotEmpty() ? summary.trim() : juce::String ("actions"));
}

bool isAgentUndoName (const juce::String& name)
{
    return name.startsWith (agentUndoPrefix) || name == agentDawActionsUndoName || name == agentAutoDawActionsUndoName;
}

AgentApplyOutcome applyAgentActions (Project::ProjectState& project, const std::vector<AgentAction>& actions,
                                     const juce::String& undoName, std::unique_ptr<juce::UndoableAction> alsoInStep)
{
    AgentApplyOutcome outcome;

    if (actions.empty())
    {
        outcome.error = "No actions to apply";
        return outcome;
    }

    // A project without generation settings gets its node inside the batch's step, and only when
    // an action writes it, so that undoing the batch leaves the tree as it was.
    auto& root = project.getTree();
    auto generation = root.getChildWithName (IDs::GENERATION);
    const bool generationIsNew = ! generation.isValid();

    // ValueTree copies share one node, so changes that capture this detached node still write to
    // the one appended below.
    if (generationIsNew)
        generation = juce::ValueTree (IDs::GENERATION);

    const AgentBatchNodes nodes { generation, project.getMixerNode(), root.getChildWithName (IDs::NOTES),
                                  root.getChildWithName (IDs::FX_CHAINS) };

    // A refused action is only reported: the others still apply, together as one undo step.
    AgentApplyOutcome checked;
    // All checks run before the first change, so an action is judged against the project as it
    // stood before the batch.
    std::vector<AgentChange> changes;
    juce::StringArray refused;

    for (size_t i = 0; i < actions.size(); ++i)
    {
        const auto& action = actions[i];
        AgentChange change;
        juce::String reason;

        // The limit counts positions, including refused actions: of 18 actions, the last two are
        // refused whatever became of the first 16.
        if ((int) i >= batchLimit)
            reason = "Batch limit (" + juce::String (batchLimit) + ") exceeded for " + action.toolName;
        else if (checkAgentAction (nodes, action, checked, change, reason))
        {
            // An accepted sandbox script leaves the change empty; it only sets fields in the
            // outcome.
            if (change)
                changes.push_back (std::move (change));

            continue;
        }

        refused.add (reason);
    }

    outcome = checked;
    outcome.appliedCount = (int) actions.size() - refused.size();
    outcome.skippedCount = refused.size();
    outcome.skippedReasons = refused;
    outcome.skippedText = refused.joinIntoString ("\n");

    if (outcome.appliedCount == 0)
    {
        outcome.error = "Nothing applied: " + refused.joinIntoString ("; ");
        return outcome;
    }

    // A batch of nothing but a sandbox script writes nothing, so it leaves no undo step.
    if (changes.empty())
        return outcome;

    auto& undo = project.getUndoManager();
    undo.beginNewTransaction (transactionName (undoName));

    // Undo runs a transaction backwards, so the action performed first is undone last, after the
    // tree has its old values back. The undo manager takes ownership.
    if (alsoInStep != nullptr)
        undo.perform (alsoInStep.release());

    for (auto& change : changes)
        change (undo);

    if (generationIsNew && (generation.getNumProperties() > 0 || generation.getNumChildren() > 0))
        root.appendChild (generation, &undo);

    // A later edit must start its own step, not join this one.
    undo.beginNewTransaction();
    project.setDirty (true);
    return outcome;
}

namespace
{
/** The first action of a batch's step: its undo gives the state the settings it had before the
    batch, also those the project held no value of (undoing the batch removes them from the tree). */
class SettingsBeforeBatch : public juce::UndoableAction
{
public:
    // Copies the settings at construction, so it must be built before the batch changes anything.
    explicit SettingsBeforeBatch (AppState& state)
        : appState (state), bpm (state.getBpm()), bars (state.getBars()), key (state.getKey()), genre (state.getGenre())
    {
    }

    // Nothing to do, but false would make the undo manager drop the action.
    bool perform() override { return true; }

    bool undo() override
    {
        appState.restoreGenerationSettings (bpm, key, genre, bars);
        return true;
    }

private:
    // Held by reference: the state must outlive the undo steps that contain this action.
    AppState& appState;
    const int bpm, bars;
    const juce::String key, genre;
};
} // namespace

AgentApplyOutcome applyAgentActions (AppState& appState, const std::vector<AgentAction>& actions,
                                     const juce::String& undoName)
{
    if (actions.empty())
        return applyAgentActions (appState.getProjectState(), actions, undoName);

    const auto outcome = applyAgentActions (appState.getProjectState(), actions, undoName,
                                            std::make_unique<SettingsBeforeBatch> (appState));

    if (outcome.appliedCount > 0)
    {
        // The state must hold the new values before the change is announced.
        appState.syncFromProject();
        appState.sendStateChanged();
    }

    return outcome;
}

bool undoLastAgentBatch (juce::UndoManager& undoManager, bool alsoParameters)
{
    const auto last = undoManager.getUndoDescription();

    // The description is that of the step undo would take next, so a user's later edit blocks the
    // agent undo.
    if (! undoManager.canUndo() || ! (isAgentUndoName (last) || (alsoParameters && last == agentParametersUndoName)))
        return false;

    return undoManager.undo();
}

juce::String summarizeAgentDawActions (const std::vector<AgentAction>& actions)
{
    if (actions.empty())
        return {};

    juce::StringArray items;

    // Nine actions show six entries and "+3 more".
    for (size_t i = 0; i < actions.size() && i < 6; ++i)
    {
        const auto& a = actions[i];
        const auto summary = a.summary.trim();
        items.add (summary.isNotEmpty()           ? summary
                   : a.target.trim().isNotEmpty() ? a.toolName + " (" + a.target.trim() + ")"
                                                  : a.toolName);
    }

    if (actions.size() > 6)
        items.add ("+" + juce::String ((int) actions.size() - 6) + " more");

    return "[DAW Actions: " + items.joinIntoString (" | ") + "]";
}
