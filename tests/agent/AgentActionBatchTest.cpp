#include "agent/AgentActionBatch.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/Track.h"

#include <gtest/gtest.h>

namespace IDs = Project::IDs;

namespace
{
AgentAction action (const juce::String& tool, const juce::String& paramsJson)
{
    AgentAction a;
    a.toolName = tool;
    a.summary = tool;
    a.params = juce::JSON::parse (paramsJson);
    return a;
}

struct AgentBatchTest : ::testing::Test
{
    AgentBatchTest()
    {
        project.resetToDefaultProject();
        generation().setProperty (IDs::bpm, 90, nullptr);
        project.getUndoManager().clearUndoHistory();
    }

    juce::ValueTree generation() { return project.getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr); }
    juce::ValueTree track (int index) { return project.getMixerNode().getChild (index); }

    Project::ProjectState project;
};
} // namespace

TEST_F (AgentBatchTest, ABatchIsOneUndoStepThatTheAgentUndoTakesBackWhole)
{
    const auto outcome = applyAgentActions (project,
                                            { action ("set_bpm", R"({"bpm": 96})"),
                                              action ("set_track_mute", R"({"track": 1, "muted": true})") },
                                            "Set tempo, mute");

    ASSERT_TRUE (outcome.error.isEmpty()) << outcome.error;
    EXPECT_EQ (outcome.appliedCount, 2);
    EXPECT_TRUE (outcome.tempoChanged);
    EXPECT_EQ (outcome.tempo, 96);
    EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 96);
    EXPECT_TRUE (Project::Track (track (1)).isMuted());

    ASSERT_TRUE (undoLastAgentBatch (project.getUndoManager()));
    EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 90);
    EXPECT_FALSE (Project::Track (track (1)).isMuted());
    EXPECT_FALSE (undoLastAgentBatch (project.getUndoManager())) << "nothing of the agent's is left to undo";
}

TEST_F (AgentBatchTest, AgentUndoNeverTakesTheUsersOwnLastEdit)
{
    applyAgentActions (project, { action ("set_track_solo", R"({"track": 0, "solo": true})") }, "Solo");

    auto& undo = project.getUndoManager();
    undo.beginNewTransaction ("Rename track");
    Project::Track (track (2)).setName ("Mine", &undo);

    EXPECT_FALSE (undoLastAgentBatch (undo));
    EXPECT_EQ (Project::Track (track (2)).getName(), "Mine");
    EXPECT_TRUE (Project::Track (track (0)).isSoloed());
}

TEST_F (AgentBatchTest, OneBadActionLeavesTheProjectUntouched)
{
    struct Case
    {
        const char* label;
        AgentAction bad;
    };
    const Case cases[] = {
        { "tempo out of range", action ("set_bpm", R"({"bpm": 900})") },
        { "tempo not a number", action ("set_bpm", R"({"bpm": "fast"})") },
        { "no such track", action ("set_track_mute", R"({"track": 40, "muted": true})") },
        { "mute without a value", action ("set_track_mute", R"({"track": 0})") },
        { "unknown tool", action ("launch_rockets", "{}") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto outcome = applyAgentActions (project, { action ("set_bpm", R"({"bpm": 120})"), c.bad }, "Batch");

        EXPECT_TRUE (outcome.error.startsWith ("Nothing applied: ")) << outcome.error;
        EXPECT_EQ (outcome.appliedCount, 0);
        EXPECT_EQ (outcome.skippedCount, 1);
        EXPECT_FALSE (outcome.tempoChanged);
        EXPECT_EQ ((int) generation().getProperty (IDs::bpm), 90);
        EXPECT_FALSE (project.getUndoManager().canUndo());
    }

    EXPECT_FALSE (applyAgentActions (project, {}, "Empty").error.isEmpty());
}
