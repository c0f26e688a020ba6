/*
 * Checks the row of three buttons that planAgentTurnButtons derives from the facts of a turn, and
 * the row shown once actions are applied. Label and action are compared slot by slot, since a
 * mismatch would put one action under the wording of another.
 */
#include "agent/AgentTurnButtons.h"

#include <gtest/gtest.h>

TEST (AgentTurnButtons, TheApprovalModeDecidesWhatTheCardOffers)
{
    struct Case
    {
        int mode;
        const char* status;
        int actions;
        bool prompt;
        bool autoParameters;
        const char* tempo;
        juce::StringArray labels;
        std::array<AgentTurnAction, 3> does;
    };
    using A = AgentTurnAction;
    // A sign-in or key problem takes over the front of the row: auth_required in mode 3 with 2
    // actions offers no undo. With no actions, mode 2 puts the tempo label in the last slot, while
    // mode 3 with parameters already applied puts Undo Auto there and, lacking a prompt, leaves
    // the first two slots empty.
    const Case cases[] = {
        { 1, "ok", 2, true, false, "", { "Confirm & Apply (2)", "Confirm & Generate", "Edit Prompt" },
          { A::confirmApply, A::generate, A::editPrompt } },
        { 2, "ok", 1, true, false, "", { "Apply 1 DAW Action", "Undo", "Generate This" },
          { A::applyActions, A::undo, A::generate } },
        { 2, "ok", 3, false, false, "", { "Apply 3 DAW Actions", "Undo", "" }, { A::applyActions, A::undo, A::none } },
        { 3, "ok", 1, true, false, "", { "Undo Auto", "Generate This", "Edit Prompt" },
          { A::undo, A::generate, A::editPrompt } },
        { 2, "ok", 0, true, false, "Set 96 BPM", { "Generate This", "Edit Prompt", "Set 96 BPM" },
          { A::generate, A::editPrompt, A::keepTempo } },
        { 3, "ok", 0, false, true, "Set 96 BPM", { "", "", "Undo Auto" }, { A::none, A::none, A::undo } },
        { 3, "auth_required", 2, true, false, "", { "Sign In", "Open Settings", "Generate This" },
          { A::signIn, A::openSettings, A::generate } },
        { 2, "missing_key", 2, false, false, "", { "Open Settings", "", "" }, { A::openSettings, A::none, A::none } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + c.status + " " + juce::String (c.actions));
        AgentTurnFacts facts;
        facts.approvalMode = c.mode;
        facts.status = c.status;
        facts.actionCount = c.actions;
        facts.hasPrompt = c.prompt;
        facts.autoParametersApplied = c.autoParameters;
        facts.tempoLabel = c.tempo;
        const auto buttons = planAgentTurnButtons (facts);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (buttons[(size_t) i].label, c.labels[i]);
            EXPECT_EQ (buttons[(size_t) i].action, c.does[(size_t) i]);
        }
    }

    // The count of 1 shows up in the first label, and Undo keeps the second slot it has in mode 2
    // before applying.
    const auto applied = appliedAgentTurnButtons (1, true);
    EXPECT_EQ (applied[0].label, "Applied (1)");
    EXPECT_EQ (applied[1].label, "Undo");
    EXPECT_EQ (applied[2].label, "Confirm & Generate");
}
