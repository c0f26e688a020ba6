/*
 * Checks how approval modes, tool activities and action cards are read from loose input and
 * written back. Mode text is parsed into one of three values, with one_click as the fallback in
 * both directions. Activities and cards are built by fromVar, which treats an object with missing
 * keys differently from a value that is no object at all. Writing with toVar is compared as exact
 * JSON text, so key order and defaults are fixed too.
 */
#include "backend/AgentActionCard.h"
#include "backend/AgentApprovalMode.h"
#include "backend/AgentToolActivity.h"
#include "util/Json.h"

#include <gtest/gtest.h>

TEST (AgentApprovalModeTest, ParsesAndWritesTheModes)
{
    struct Case
    {
        const char* text;
        int mode;
    };

    // Spaces around the word and its case do not matter, but the word itself must match: AUTOPILOT
    // gives 3, while Auto-Pilot with its hyphen and autonomous are unknown and fall back to 2.
    const Case cases[] = {
        { "ask", 1 },       { "  Confirm \n", 1 }, { "auto", 3 },      { "AUTOPILOT", 3 },
        { "Auto-Pilot", 2 }, { "auto-pilot", 2 },   { "One-Click", 2 }, { "", 2 },
        { "autonomous", 2 }, { "ASK", 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ ((int) parseApprovalMode (c.text), c.mode);
    }

    for (int mode : { 0, 2, 7, -1 })
        EXPECT_EQ (approvalModeToText ((AgentApprovalMode) mode), "one_click") << mode;

    // The three real modes must survive being written and parsed again.
    for (int mode : { 1, 2, 3 })
        EXPECT_EQ ((int) parseApprovalMode (approvalModeToText ((AgentApprovalMode) mode)), mode);
}

TEST (AgentToolActivityTest, ReadsWithFallbacks)
{
    struct Case
    {
        const char* name;
        juce::var value;
        juce::String title, kind, status;
        int elapsed;
    };

    // For an object, the title falls back to the name and then to Tool, and a missing kind stays
    // empty. Plain text takes the other path: its title is empty and its kind is tool. An elapsed
    // time of 1e12 does not fit an int and becomes 0, not the largest int.
    const Case cases[] = {
        { "empty object", util::parseJson ("{}"), "Tool", "", "completed", 0 },
        { "only a name", util::parseJson ("{\"name\": \"search\"}"), "search", "", "completed", 0 },
        { "plain text", juce::var ("hello"), "", "tool", "completed", 0 },
        { "all fields",
          util::parseJson ("{\"tool_call_id\": \"c\", \"title\": \"Scan\", \"name\": \"scan\", \"kind\": \"read\", "
                           "\"status\": \"running\", \"summary\": \"s\", \"elapsed_ms\": \"250\"}"),
          "Scan", "read", "running", 250 },
        { "huge elapsed time", util::parseJson ("{\"elapsed_ms\": 1e12}"), "Tool", "", "completed", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto activity = AgentToolActivity::fromVar (c.value);
        EXPECT_EQ (activity.title, c.title);
        EXPECT_EQ (activity.kind, c.kind);
        EXPECT_EQ (activity.status, c.status);
        EXPECT_EQ (activity.elapsedMs, c.elapsed);
    }

    // The title stays empty here, as the fallbacks apply on reading and not on writing.
    AgentToolActivity activity;
    activity.toolCallId = "c1";
    activity.elapsedMs = 12;
    EXPECT_EQ (util::toJson (activity.toVar()),
               "{\"tool_call_id\": \"c1\", \"title\": \"\", \"name\": \"\", \"kind\": \"tool\", \"status\": \"completed\", "
               "\"summary\": \"\", \"elapsed_ms\": 12}");
}

TEST (AgentActionCardTest, ReadsWithFallbacks)
{
    struct Case
    {
        const char* name;
        juce::var value;
        juce::String type, label, prompt;
        bool confirm, undoable;
        int bpm, bars;
    };

    // An empty object leaves type and label empty, while the number 3 gives the defaults generate
    // and Generate This. A missing undoable means true, so only an explicit false turns it off.
    // Prompt, bpm and bars come from params, where 120.9 becomes 120 and the text 16 a number; an
    // array there is ignored.
    const Case cases[] = {
        { "empty object", util::parseJson ("{}"), "", "", "", false, true, 0, 0 },
        { "not undoable", util::parseJson ("{\"undoable\": false}"), "", "", "", false, false, 0, 0 },
        { "not an object", juce::var (3), "generate", "Generate This", "", false, true, 0, 0 },
        { "params as array", util::parseJson ("{\"params\": [1], \"label\": \"L\"}"), "", "L", "", false, true, 0, 0 },
        { "params object",
          util::parseJson ("{\"action_type\": \"set_bpm\", \"requires_confirmation\": true, "
                           "\"params\": {\"prompt\": \"p\", \"bpm\": 120.9, \"bars\": \"16\"}}"),
          "set_bpm", "", "p", true, true, 120, 16 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto card = AgentActionCard::fromVar (c.value);
        EXPECT_EQ (card.actionType, c.type);
        EXPECT_EQ (card.label, c.label);
        EXPECT_EQ (card.prompt, c.prompt);
        EXPECT_EQ (card.requiresConfirmation, c.confirm);
        EXPECT_EQ (card.undoable, c.undoable);
        EXPECT_EQ (card.bpm, c.bpm);
        EXPECT_EQ (card.bars, c.bars);
    }

    AgentActionCard card;
    card.genre = "trap";
    card.bpm = 140;
    auto json = util::toJson (card.toVar());
    EXPECT_EQ (json, "{\"action_id\": \"\", \"action_type\": \"generate\", \"label\": \"Generate This\", \"description\": \"\", "
                     "\"requires_confirmation\": false, \"undoable\": true, \"params\": {\"prompt\": \"\", "
                     "\"negative_prompt\": \"\", \"genre\": \"trap\", \"bpm\": 140, \"bars\": 0}}");
    // Reading the written text and writing it again must give the same text, so no field is lost
    // or changed on the way.
    EXPECT_EQ (util::toJson (AgentActionCard::fromVar (util::parseJson (json)).toVar()), json);
}
