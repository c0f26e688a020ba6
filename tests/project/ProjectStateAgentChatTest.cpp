#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <gtest/gtest.h>

#include <regex>

namespace IDs = Project::IDs;

namespace
{
Project::AgentChatMessage message (const juce::String& role, const juce::String& body)
{
    Project::AgentChatMessage m;
    m.role = role;
    m.body = body;
    return m;
}

bool isThreadId (const juce::String& id)
{
    return id.length() == 15 && id.startsWith ("thread_")
           && id.substring (7).containsOnly ("0123456789abcdef");
}

TEST (AgentChatStore, FirstResolutionMakesAMainThread)
{
    Project::ProjectState state;
    EXPECT_TRUE (state.listAgentThreads().empty());
    EXPECT_FALSE (state.findAgentChatNode().isValid()); // listing creates nothing
    EXPECT_EQ (state.getStoredActiveAgentThreadId(), "default");
    EXPECT_EQ (state.getAgencyMode(), AgentApprovalMode::OneClick);
    EXPECT_TRUE (state.getAttachContext());
    EXPECT_FALSE (state.dirty);

    state.setAgencyMode (AgentApprovalMode::Auto);
    const auto id = state.getActiveAgentThreadId();
    EXPECT_TRUE (isThreadId (id)) << id;
    EXPECT_EQ (state.getActiveAgentThreadId(), id);
    EXPECT_EQ (state.getStoredActiveAgentThreadId(), id);

    const auto threads = state.listAgentThreads();
    ASSERT_EQ (threads.size(), 1u);
    EXPECT_EQ (threads[0].title, "Main Thread");
    EXPECT_EQ (threads[0].providerId, "orvane_local");
    EXPECT_EQ (threads[0].agencyMode, AgentApprovalMode::Auto);
    EXPECT_EQ (threads[0].messageCount, 0);
    EXPECT_TRUE (state.dirty);                  // chat edits count as changes
    EXPECT_FALSE (state.undoManager.canUndo()); // but are never undone
}

TEST (AgentChatStore, AppendingFindsOrMakesTheThread)
{
    Project::ProjectState state;
    const auto active = state.getActiveAgentThreadId();

    state.appendAgentMessage ({}, message ("system", "hello"));
    state.appendAgentMessage ("thread_custom", message ("agent", "reply"));

    EXPECT_EQ (state.getAgentMessages (active).size(), 1u);
    EXPECT_TRUE (state.getAgentMessages ({}).empty()); // no fallback when reading
    const auto threads = state.listAgentThreads();
    ASSERT_EQ (threads.size(), 2u);
    EXPECT_EQ (threads[1].threadId, "thread_custom");
    EXPECT_EQ (threads[1].title, "Session Thread");
    EXPECT_EQ (threads[1].messageCount, 1);
    EXPECT_EQ (state.getActiveAgentThreadId(), active); // the new thread does not become active

    const auto stored = state.getAgentMessages ("thread_custom").front();
    EXPECT_EQ (stored.id.length(), 32);
    EXPECT_EQ (stored.role, "agent");
    // Local time with milliseconds and the UTC offset, or "Z" for none.
    const std::regex stamp (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))");
    EXPECT_TRUE (std::regex_match (stored.updatedAt.toStdString(), stamp)) << stored.updatedAt;
    EXPECT_EQ (state.listAgentThreads()[1].updatedAt, stored.updatedAt);
}

TEST (AgentChatStore, UserMessagesTitlePlaceholderThreads)
{
    const juce::String thirtySix ("abcdefghijklmnopqrstuvwxyz0123456789");
    struct Case
    {
        const char* startTitle;
        juce::String role, body, expectedTitle;
    };
    const Case cases[] = {
        { "Main Thread", "user", "  make it darker  ", "make it darker" },
        { "New Thread", "user", thirtySix, thirtySix },
        { "Session Thread", "user", thirtySix + "!", thirtySix.substring (0, 33) + "..." },
        { "", "user", "hi", "hi" },
        { "Main Thread", "user", " \n\t ", "Main Thread" },
        { "Main Thread", "agent", "sure", "Main Thread" },
        { "Main Thread", "system", "note", "Main Thread" },
        { "Late night mix", "user", "again", "Late night mix" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        Project::ProjectState state;
        const auto id = state.getActiveAgentThreadId();
        state.getAgentChatNode().getChild (0).setProperty (IDs::title, c.startTitle, nullptr);
        state.appendAgentMessage (id, message (c.role, c.body));
        EXPECT_EQ (state.listAgentThreads().front().title, c.expectedTitle);
    }

    Project::ProjectState state;
    const auto id = state.getActiveAgentThreadId();
    state.appendAgentMessage (id, message ("user", "first words"));
    state.appendAgentMessage (id, message ("user", "second words"));
    EXPECT_EQ (state.listAgentThreads().front().title, "first words");
}

TEST (AgentChatStore, ThreadsHoldAtMost120Messages)
{
    Project::ProjectState state;
    const auto id = state.getActiveAgentThreadId();

    for (int i = 1; i <= 121; ++i)
        state.appendAgentMessage (id, message ("agent", juce::String (i)));

    const auto messages = state.getAgentMessages (id);
    ASSERT_EQ (messages.size(), 120u);
    EXPECT_EQ (messages.front().body, "2");
    EXPECT_EQ (messages.back().body, "121");
}

TEST (AgentChatStore, HistoryWindow)
{
    struct Case
    {
        int messages;
        int firstInHistory;
        size_t historySize;
    };
    const Case cases[] = { { 3, 1, 3 }, { 25, 16, 10 }, { 0, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.messages);
        Project::ProjectState state;
        const auto id = state.getActiveAgentThreadId();
        for (int i = 1; i <= c.messages; ++i)
            state.appendAgentMessage (id, message (i % 2 == 0 ? "agent" : "user", "m" + juce::String (i)));

        const auto history = state.buildAgentHistory (id);
        ASSERT_TRUE (history.isArray());
        ASSERT_EQ ((size_t) history.size(), c.historySize);
        if (c.historySize > 0)
        {
            EXPECT_EQ (history[0]["text"].toString(), "m" + juce::String (c.firstInHistory));
        }
    }

    Project::ProjectState state;
    const auto id = state.getActiveAgentThreadId();
    state.appendAgentMessage (id, message ("user", juce::String::repeatedString ("x", 800)));
    const auto entry = state.buildAgentHistory (id)[0];
    EXPECT_EQ (entry["text"].toString().length(), 500);
    EXPECT_EQ (juce::JSON::toString (entry, true),
               "{\"role\": \"user\", \"text\": \"" + juce::String::repeatedString ("x", 500) + "\"}");
}

TEST (AgentChatStore, MessagesKeepTokensCardsActionsAndTools)
{
    Project::ProjectState state;
    const auto id = state.getActiveAgentThreadId();

    auto full = message ("agent", "done");
    full.outputTokens = 12;
    full.tokensEstimated = true;
    full.updatedAt = "2026-01-02T03:04:05.006+01:00";
    AgentToolActivity tool;
    tool.toolCallId = "t1";
    tool.name = "set_tempo";
    tool.title = "Tempo";
    tool.elapsedMs = 40;
    full.toolActivities = { tool };
    AgentActionCard card;
    card.actionId = "c1";
    card.bpm = 128;
    full.actionCards = { card };
    AgentAction action;
    action.actionId = "a1";
    action.toolName = "set_volume";
    action.target = "track_2";
    full.dawActions = { action };
    state.appendAgentMessage (id, full);
    state.appendAgentMessage (id, message ("user", "plain"));

    const auto thread = state.getAgentChatNode().getChild (0);
    const auto stored = thread.getChild (0);
    EXPECT_EQ (
        stored.getProperty (IDs::dawActionsJson).toString(),
        R"([{"action_id": "a1", "tool_name": "set_volume", "category": "", "target": "track_2", "summary": "", "params": {}}])");
    EXPECT_FALSE (stored.getProperty (IDs::toolActivitiesJson).toString().containsAnyOf ("\r\n"));
    EXPECT_FALSE (thread.getChild (1).hasProperty (IDs::inputTokens));
    EXPECT_FALSE (thread.getChild (1).hasProperty (IDs::dawActionsJson));
    EXPECT_EQ (thread.getProperty (IDs::updatedAt).toString().isNotEmpty(), true);

    const auto messages = state.getAgentMessages (id);
    ASSERT_EQ (messages.size(), 2u);
    const auto& read = messages[0];
    EXPECT_EQ (read.updatedAt, "2026-01-02T03:04:05.006+01:00");
    EXPECT_EQ (read.inputTokens, 0);
    EXPECT_EQ (read.outputTokens, 12);
    EXPECT_TRUE (read.tokensEstimated);
    ASSERT_EQ (read.toolActivities.size(), 1u);
    EXPECT_EQ (read.toolActivities[0].title, "Tempo");
    EXPECT_EQ (read.toolActivities[0].elapsedMs, 40);
    ASSERT_EQ (read.actionCards.size(), 1u);
    EXPECT_EQ (read.actionCards[0].bpm, 128);
    ASSERT_EQ (read.dawActions.size(), 1u);
    EXPECT_EQ (read.dawActions[0].target, "track_2");
    EXPECT_EQ (messages[1].outputTokens, 0);
    EXPECT_FALSE (messages[1].tokensEstimated);

    // Stored JSON that is not an array reads as no actions; the rest of the message is kept.
    thread.getChild (0).setProperty (IDs::dawActionsJson, R"({"action_id": "a1"})", nullptr);
    thread.getChild (0).setProperty (IDs::actionCardsJson, "[not json", nullptr);
    const auto broken = state.getAgentMessages (id)[0];
    EXPECT_TRUE (broken.dawActions.empty());
    EXPECT_TRUE (broken.actionCards.empty());
    EXPECT_EQ (broken.toolActivities.size(), 1u);
    EXPECT_EQ (broken.body, "done");
}

TEST (AgentChatStore, CreatingDeletingAndClearingThreads)
{
    Project::ProjectState state;
    const auto first = state.getActiveAgentThreadId();
    EXPECT_FALSE (state.deleteAgentThread (first)); // the last thread stays

    // An empty thread is reused instead of making a new one.
    EXPECT_EQ (state.createAgentThread ("New Thread", "remote", AgentApprovalMode::Confirm), first);
    EXPECT_EQ (state.listAgentThreads().front().title, "Main Thread");
    EXPECT_EQ (state.listAgentThreads().front().providerId, "remote");
    EXPECT_EQ (state.listAgentThreads().front().agencyMode, AgentApprovalMode::Confirm);

    state.appendAgentMessage (first, message ("user", "hello"));
    const auto second = state.createAgentThread ("New Thread", {}, AgentApprovalMode::OneClick);
    EXPECT_NE (second, first);
    EXPECT_TRUE (isThreadId (second));
    EXPECT_EQ (state.getActiveAgentThreadId(), second);
    EXPECT_EQ (state.listAgentThreads().size(), 2u);

    EXPECT_TRUE (state.deleteAgentThread (second)); // the active one: the other becomes active
    EXPECT_EQ (state.getStoredActiveAgentThreadId(), first);
    const auto third = state.createAgentThread ({}, {}, AgentApprovalMode::Auto);
    EXPECT_EQ (state.listAgentThreads().back().title, "Session Thread");
    state.setActiveAgentThreadId (first);
    EXPECT_TRUE (state.deleteAgentThread (third));
    EXPECT_EQ (state.getStoredActiveAgentThreadId(), first);
    EXPECT_FALSE (state.deleteAgentThread ({}));

    state.setAgentThreadProviderAndMode (first, {}, AgentApprovalMode::Auto);
    EXPECT_EQ (state.listAgentThreads().front().providerId, "remote");
    EXPECT_EQ (state.listAgentThreads().front().agencyMode, AgentApprovalMode::Auto);

    state.clearAgentThread (first);
    state.clearAgentThread ("thread_nothing");
    EXPECT_TRUE (state.getAgentMessages (first).empty());
    EXPECT_EQ (state.listAgentThreads().front().title, "hello");

    state.setActiveAgentThreadId ({});
    EXPECT_EQ (state.getStoredActiveAgentThreadId(), "default");
    EXPECT_EQ (state.getActiveAgentThreadId(), first);
    EXPECT_EQ (state.getStoredActiveAgentThreadId(), first);
}

TEST (AgentChatStore, ChatWideSettingsReadTheirText)
{
    struct Case
    {
        const char* stored;
        AgentApprovalMode mode;
    };
    const Case cases[] = {
        { " Confirm ", AgentApprovalMode::Confirm },
        { "AutoPilot", AgentApprovalMode::Auto },
        { "auto-pilot", AgentApprovalMode::OneClick },
        { "", AgentApprovalMode::OneClick },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        Project::ProjectState state;
        state.getAgentChatNode().setProperty (IDs::agencyMode, c.stored, nullptr);
        EXPECT_EQ (state.getAgencyMode(), c.mode);
    }

    Project::ProjectState state;
    state.setAgencyMode (AgentApprovalMode::Confirm);
    state.setAttachContext (false);
    EXPECT_EQ (state.findAgentChatNode().getProperty (IDs::agencyMode).toString(), "ask");
    EXPECT_FALSE (state.getAttachContext());
    state.setAgencyMode ((AgentApprovalMode) 7);
    EXPECT_EQ (state.findAgentChatNode().getProperty (IDs::agencyMode).toString(), "one_click");
}
} // namespace
