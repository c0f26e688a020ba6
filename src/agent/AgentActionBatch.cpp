#include "agent/AgentActionBatch.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <functional>

namespace IDs = Project::IDs;

namespace
{
const juce::String agentUndoPrefix { "Agent: " };

bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

juce::ValueTree trackAt (Project::ProjectState& project, const juce::var& index)
{
    if (! isNumber (index))
        return {};

    int position = 0;
    const int wanted = (int) index;

    for (auto node : project.getMixerNode())
        if (node.hasType (IDs::TRACK) && position++ == wanted)
            return node;

    return {};
}

using Change = std::function<void (juce::UndoManager&)>;

/** The change an action makes, checked against the project; empty with a reason when it cannot. */
Change changeFor (Project::ProjectState& project, const AgentAction& action, AgentApplyOutcome& outcome,
                  juce::String& reason)
{
    const auto& p = action.params;
    const auto& tool = action.toolName;

    if (tool == "set_bpm")
    {
        const auto bpm = p.getProperty ("bpm", {});

        if (! isNumber (bpm) || ! std::isfinite ((double) bpm) || (double) bpm < 40.0 || (double) bpm > 240.0)
        {
            reason = "tempo must be 40..240 BPM";
            return {};
        }

        const int tempo = juce::roundToInt ((double) bpm);
        outcome.tempoChanged = true;
        outcome.tempo = tempo;
        auto generation = project.getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr);
        return [generation, tempo] (juce::UndoManager& undo) mutable { generation.setProperty (IDs::bpm, tempo, &undo); };
    }

    if (tool == "set_key" || tool == "set_genre")
    {
        const auto text = p.getProperty (tool == "set_key" ? "key" : "genre", {}).toString().trim();

        if (text.isEmpty())
        {
            reason = "no value given";
            return {};
        }

        if (tool == "set_genre")
        {
            outcome.genreChanged = true;
            outcome.genre = text;
        }

        const auto& property = tool == "set_key" ? IDs::key : IDs::genre;
        auto generation = project.getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr);
        return [generation, &property, text] (juce::UndoManager& undo) mutable
        { generation.setProperty (property, text, &undo); };
    }

    if (tool == "set_track_mute" || tool == "set_track_solo")
    {
        const bool mute = tool == "set_track_mute";
        const auto value = p.getProperty (mute ? "muted" : "solo", {});
        auto track = trackAt (project, p.getProperty ("track", {}));

        if (! track.isValid() || ! value.isBool())
        {
            reason = track.isValid() ? "no on/off value given" : "no such track";
            return {};
        }

        const bool on = (bool) value;
        return [track, mute, on] (juce::UndoManager& undo) mutable
        { track.setProperty (mute ? IDs::mute : IDs::solo, on, &undo); };
    }

    reason = "not available in this version";
    return {};
}
} // namespace

juce::String agentUndoName (const juce::String& summary)
{
    return agentUndoPrefix + (summary.trim().isNotEmpty() ? summary.trim() : juce::String ("actions"));
}

bool isAgentUndoName (const juce::String& name) { return name.startsWith (agentUndoPrefix); }

AgentApplyOutcome applyAgentActions (Project::ProjectState& project, const std::vector<AgentAction>& actions,
                                     const juce::String& undoName)
{
    AgentApplyOutcome outcome;
    std::vector<Change> changes;
    juce::StringArray refused;

    for (const auto& action : actions)
    {
        juce::String reason;

        if (auto change = changeFor (project, action, outcome, reason))
            changes.push_back (std::move (change));
        else
            refused.add ((action.summary.isNotEmpty() ? action.summary : action.toolName) + ": " + reason);
    }

    if (actions.empty())
        outcome.error = "No actions to apply";

    if (! refused.isEmpty())
    {
        outcome.skippedCount = refused.size();
        outcome.skippedText = refused.joinIntoString ("\n");
        outcome.error = "Nothing applied: " + refused.joinIntoString ("; ");
    }

    if (outcome.error.isNotEmpty())
    {
        outcome.tempoChanged = outcome.genreChanged = false;
        return outcome;
    }

    auto& undo = project.getUndoManager();
    undo.beginNewTransaction (isAgentUndoName (undoName) ? undoName : agentUndoName (undoName));

    for (auto& change : changes)
        change (undo);

    // A later edit must start its own step, not join this one.
    undo.beginNewTransaction();
    outcome.appliedCount = (int) changes.size();
    project.setDirty (true);
    return outcome;
}

bool undoLastAgentBatch (juce::UndoManager& undoManager)
{
    if (! undoManager.canUndo() || ! isAgentUndoName (undoManager.getUndoDescription()))
        return false;

    return undoManager.undo();
}
