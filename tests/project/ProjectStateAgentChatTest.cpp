/*
 * Checks how a project's agent chat is stored, working through ProjectState::getAgentChat(). Tests
 * build a fresh ProjectState, drive the store's calls and compare what comes back from lists,
 * messages and history. Some tests also read or write the underlying tree node directly, to check
 * the stored text or to plant values the calls would not write. Resolving the active thread
 * usually comes first, because that is what creates and stores the first thread. Chat nodes hold
 * threads as children, and threads hold messages as children.
 */
#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <gtest/gtest.h>

#include <regex>

namespace IDs = Project::IDs;

namespace
{
// Sets the role and body only. The other fields keep their defaults, so a test can check the id
// and timestamp found on the stored message.
Project::AgentChatMessage message (const juce::String& role, const juce::String& body)
{
    Project::AgentChatMessage m;
    m.role = role;
    m.body = body;
    return m;
}

bool isThreadId (const juce::String& id)
{
    // "thread_" is 7 characters, so a total of 15 leaves exactly 8 lowercase hex digits. The
    // length check is needed because containsOnly also accepts an empty string, which would let a
    // bare "thread_" pass.
    return id.length() == 15 && id.startsWith ("thread_")
           && id.substring (7).containsOnly ("0123456789abcdef");
}

TEST (AgentChatStore, FirstResolutionMakesAMainThread)
{
    Project::ProjectState state;
    EXPECT_TRUE (state.getAgentChat().listAgentThreads().empty());
    EXPECT_FALSE (state.getAgentChat().findAgentChatNode().isValid()); // listing creates nothing
    // "default" is what the stored id reads as while no thread has been resolved. This getter only
    // reads, whereas getActiveAgentThreadId creates a thread when there is none.
    EXPECT_EQ (state.getAgentChat().getStoredActiveAgentThreadId(), "default");
    EXPECT_EQ (state.getAgentChat().getAgencyMode(), AgentApprovalMode::OneClick);
    EXPECT_TRUE (state.getAgentChat().getAttachContext());
    // Must come before the first setter or resolution below, since those mark the project as
    // changed.
    EXPECT_FALSE (state.dirty);

    // Set before any thread exists, so the Auto expected on the thread below shows that a new
    // thread takes over the chat-wide mode. The default, OneClick, would not prove that.
    state.getAgentChat().setAgencyMode (AgentApprovalMode::Auto);
    const auto id = state.getAgentChat().getActiveAgentThreadId();
    EXPECT_TRUE (isThreadId (id)) << id;
    // A second call returns the same id because the first one stored it.
    EXPECT_EQ (state.getAgentChat().getActiveAgentThreadId(), id);
    EXPECT_EQ (state.getAgentChat().getStoredActiveAgentThreadId(), id);

    const auto threads = state.getAgentChat().listAgentThreads();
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
    const auto active = state.getAgentChat().getActiveAgentThreadId();

    // When appending, an empty thread id means the active thread. An unknown id, as on the next
    // line, makes a thread under exactly that id, even though it lacks the generated form.
    state.getAgentChat().appendAgentMessage ({}, message ("system", "hello"));
    state.getAgentChat().appendAgentMessage ("thread_custom", message ("agent", "reply"));

    EXPECT_EQ (state.getAgentChat().getAgentMessages (active).size(), 1u);
    EXPECT_TRUE (state.getAgentChat().getAgentMessages ({}).empty()); // no fallback when reading
    const auto threads = state.getAgentChat().listAgentThreads();
    ASSERT_EQ (threads.size(), 2u);
    EXPECT_EQ (threads[1].threadId, "thread_custom");
    EXPECT_EQ (threads[1].title, "Session Thread");
    EXPECT_EQ (threads[1].messageCount, 1);
    EXPECT_EQ (state.getAgentChat().getActiveAgentThreadId(), active); // the new thread does not become active

    // auto copies the message, so it stays usable after the list it came from is gone.
    const auto stored = state.getAgentChat().getAgentMessages ("thread_custom").front();
    EXPECT_EQ (stored.id.length(), 32);
    EXPECT_EQ (stored.role, "agent");
    // Local time with milliseconds and the UTC offset, or "Z" for none.
    const std::regex stamp (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))");
    EXPECT_TRUE (std::regex_match (stored.updatedAt.toStdString(), stamp)) << stored.updatedAt;
    // The thread's own time follows that of its newest message.
    EXPECT_EQ (state.getAgentChat().listAgentThreads()[1].updatedAt, stored.updatedAt);
}

TEST (AgentChatStore, UserMessagesTitlePlaceholderThreads)
{
    // 36 characters is the longest title kept whole. One more and the title becomes the first 33
    // characters plus "...", which is 36 again.
    const juce::String thirtySix ("abcdefghijklmnopqrstuvwxyz0123456789");
    struct Case
    {
        const char* startTitle;
        juce::String role, body, expectedTitle;
    };
    // A user message replaces an empty or placeholder title with its trimmed text. Blank text,
    // other roles and titles already chosen leave the title alone.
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
        const auto id = state.getAgentChat().getActiveAgentThreadId();
        // Child 0 exists only because the active thread was resolved just above. The title is
        // written straight into the tree, with no undo manager, to set up the starting state.
        state.getAgentChat().getAgentChatNode().getChild (0).setProperty (IDs::title, c.startTitle, nullptr);
        state.getAgentChat().appendAgentMessage (id, message (c.role, c.body));
        EXPECT_EQ (state.getAgentChat().listAgentThreads().front().title, c.expectedTitle);
    }

    Project::ProjectState state;
    const auto id = state.getAgentChat().getActiveAgentThreadId();
    state.getAgentChat().appendAgentMessage (id, message ("user", "first words"));
    // "first words" is no longer a placeholder, so this second message must not rename the thread.
    state.getAgentChat().appendAgentMessage (id, message ("user", "second words"));
    EXPECT_EQ (state.getAgentChat().listAgentThreads().front().title, "first words");
}

TEST (AgentChatStore, ThreadsHoldAtMost120Messages)
{
    Project::ProjectState state;
    const auto id = state.getAgentChat().getActiveAgentThreadId();

    // One message over the limit: message 1 is dropped from the front, leaving 2 to 121.
    for (int i = 1; i <= 121; ++i)
        state.getAgentChat().appendAgentMessage (id, message ("agent", juce::String (i)));

    const auto messages = state.getAgentChat().getAgentMessages (id);
    ASSERT_EQ (messages.size(), 120u);
    EXPECT_EQ (messages.front().body, "2");
    EXPECT_EQ (messages.back().body, "121");
}

TEST (AgentChatStore, HistoryWindow)
{
    struct Case
    {
        int messages;
        // Number of the oldest message expected in the history, counting from 1. It is not used
        // when the history is empty.
        int firstInHistory;
        size_t historySize;
    };
    // The history holds the last 10 messages at most: of 25, those are 16 to 25. With 3 messages
    // all are included.
    const Case cases[] = { { 3, 1, 3 }, { 25, 16, 10 }, { 0, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.messages);
        Project::ProjectState state;
        const auto id = state.getAgentChat().getActiveAgentThreadId();
        for (int i = 1; i <= c.messages; ++i)
            state.getAgentChat().appendAgentMessage (id, message (i % 2 == 0 ? "agent" : "user", "m" + juce::String (i)));

        const auto history = state.getAgentChat().buildAgentHistory (id);
        // Even a thread without messages must give an array, not a void value.
        ASSERT_TRUE (history.isArray());
        ASSERT_EQ ((size_t) history.size(), c.historySize);
        // An empty history has no entry 0 to look at.
        if (c.historySize > 0)
        {
            EXPECT_EQ (history[0]["text"].toString(), "m" + juce::String (c.firstInHistory));
        }
    }

    Project::ProjectState state;
    const auto id = state.getAgentChat().getActiveAgentThreadId();
    state.getAgentChat().appendAgentMessage (id, message ("user", juce::String::repeatedString ("x", 800)));
    const auto entry = state.getAgentChat().buildAgentHistory (id)[0];
    // Long text is cut to 500 characters with no "..." added, unlike titles.
    EXPECT_EQ (entry["text"].toString().length(), 500);
    // Comparing the whole JSON text also fixes the key order and shows that nothing but role and
    // text goes into an entry.
    EXPECT_EQ (juce::JSON::toString (entry, true),
               "{\"role\": \"user\", \"text\": \"" + juce::String::repeatedString ("x", 500) + "\"}");
}

TEST (AgentChatStore, MessagesKeepTokensCardsActionsAndTools)
{
    Project::ProjectState state;
    const auto id = state.getAgentChat().getActiveAgentThreadId();

    auto full = message ("agent", "done");
    full.outputTokens = 12;
    full.tokensEstimated = true;
    // A time already set on the message must be kept instead of being replaced on append.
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
    state.getAgentChat().appendAgentMessage (id, full);
    state.getAgentChat().appendAgentMessage (id, message ("user", "plain"));

    // A ValueTree refers to shared data, so the properties set through this handle further down
    // change the store itself.
    const auto thread = state.getAgentChat().getAgentChatNode().getChild (0);
    const auto stored = thread.getChild (0);
    // Fields left unset are still written, as empty strings and an empty params object.
    EXPECT_EQ (
        stored.getProperty (IDs::dawActionsJson).toString(),
        R"([{"action_id": "a1", "tool_name": "set_volume", "category": "", "target": "track_2", "summary": "", "params": {}}])");
    EXPECT_FALSE (stored.getProperty (IDs::toolActivitiesJson).toString().containsAnyOf ("\r\n"));
    // Zero token counts and empty lists are left out of the tree. They read back as 0, as checked
    // below.
    EXPECT_FALSE (thread.getChild (1).hasProperty (IDs::inputTokens));
    EXPECT_FALSE (thread.getChild (1).hasProperty (IDs::dawActionsJson));
    EXPECT_EQ (thread.getProperty (IDs::updatedAt).toString().isNotEmpty(), true);

    const auto messages = state.getAgentChat().getAgentMessages (id);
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
    // This text fails to parse at all, while the one above is valid JSON of the wrong kind. Both
    // must read as empty without affecting the tool activities.
    thread.getChild (0).setProperty (IDs::actionCardsJson, "[not json", nullptr);
    const auto broken = state.getAgentChat().getAgentMessages (id)[0];
    EXPECT_TRUE (broken.dawActions.empty());
    EXPECT_TRUE (broken.actionCards.empty());
    EXPECT_EQ (broken.toolActivities.size(), 1u);
    EXPECT_EQ (broken.body, "done");
}

TEST (AgentChatStore, CreatingDeletingAndClearingThreads)
{
    Project::ProjectState state;
    const auto first = state.getAgentChat().getActiveAgentThreadId();
    EXPECT_FALSE (state.getAgentChat().deleteAgentThread (first)); // the last thread stays

    // An empty thread is reused instead of making a new one.
    EXPECT_EQ (state.getAgentChat().createAgentThread ("New Thread", "remote", AgentApprovalMode::Confirm), first);
    // Reuse keeps the old title but takes the new provider and mode.
    EXPECT_EQ (state.getAgentChat().listAgentThreads().front().title, "Main Thread");
    EXPECT_EQ (state.getAgentChat().listAgentThreads().front().providerId, "remote");
    EXPECT_EQ (state.getAgentChat().listAgentThreads().front().agencyMode, AgentApprovalMode::Confirm);

    // Gives the first thread a message, so the next create call cannot reuse it. It also titles
    // the thread "hello", which is checked after clearing.
    state.getAgentChat().appendAgentMessage (first, message ("user", "hello"));
    const auto second = state.getAgentChat().createAgentThread ("New Thread", {}, AgentApprovalMode::OneClick);
    EXPECT_NE (second, first);
    EXPECT_TRUE (isThreadId (second));
    EXPECT_EQ (state.getAgentChat().getActiveAgentThreadId(), second);
    EXPECT_EQ (state.getAgentChat().listAgentThreads().size(), 2u);

    EXPECT_TRUE (state.getAgentChat().deleteAgentThread (second)); // the active one: the other becomes active
    EXPECT_EQ (state.getAgentChat().getStoredActiveAgentThreadId(), first);
    // An empty title falls back to "Session Thread", and the new thread goes to the end of the
    // list.
    const auto third = state.getAgentChat().createAgentThread ({}, {}, AgentApprovalMode::Auto);
    EXPECT_EQ (state.getAgentChat().listAgentThreads().back().title, "Session Thread");
    // Creating the third thread made it active. Switching back first means the deletion below
    // removes an inactive thread, which must not change the active id.
    state.getAgentChat().setActiveAgentThreadId (first);
    EXPECT_TRUE (state.getAgentChat().deleteAgentThread (third));
    EXPECT_EQ (state.getAgentChat().getStoredActiveAgentThreadId(), first);
    EXPECT_FALSE (state.getAgentChat().deleteAgentThread ({}));

    // An empty provider leaves the current one in place, while the mode is still applied.
    state.getAgentChat().setAgentThreadProviderAndMode (first, {}, AgentApprovalMode::Auto);
    EXPECT_EQ (state.getAgentChat().listAgentThreads().front().providerId, "remote");
    EXPECT_EQ (state.getAgentChat().listAgentThreads().front().agencyMode, AgentApprovalMode::Auto);

    // Clearing removes the messages but keeps the thread and its title.
    state.getAgentChat().clearAgentThread (first);
    state.getAgentChat().clearAgentThread ("thread_nothing");
    EXPECT_TRUE (state.getAgentChat().getAgentMessages (first).empty());
    EXPECT_EQ (state.getAgentChat().listAgentThreads().front().title, "hello");

    // An empty id resets the stored value. The next resolution then picks the existing thread and
    // stores its id again, without making a new thread.
    state.getAgentChat().setActiveAgentThreadId ({});
    EXPECT_EQ (state.getAgentChat().getStoredActiveAgentThreadId(), "default");
    EXPECT_EQ (state.getAgentChat().getActiveAgentThreadId(), first);
    EXPECT_EQ (state.getAgentChat().getStoredActiveAgentThreadId(), first);
}

TEST (AgentChatStore, ChatWideSettingsReadTheirText)
{
    struct Case
    {
        const char* stored;
        AgentApprovalMode mode;
    };
    // Stored text is matched without regard to case or outer spaces. Unknown text, such as
    // "auto-pilot" with its hyphen, reads as OneClick.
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
        // getAgentChatNode creates the node when needed. findAgentChatNode would give an invalid
        // tree here, as the state is new.
        state.getAgentChat().getAgentChatNode().setProperty (IDs::agencyMode, c.stored, nullptr);
        EXPECT_EQ (state.getAgentChat().getAgencyMode(), c.mode);
    }

    Project::ProjectState state;
    state.getAgentChat().setAgencyMode (AgentApprovalMode::Confirm);
    state.getAgentChat().setAttachContext (false);
    // Confirm is written as "ask", although "confirm" is also understood when reading.
    EXPECT_EQ (state.getAgentChat().findAgentChatNode().getProperty (IDs::agencyMode).toString(), "ask");
    EXPECT_FALSE (state.getAgentChat().getAttachContext());
    // A value outside the enum is written as "one_click", so the stored text stays a known mode.
    state.getAgentChat().setAgencyMode ((AgentApprovalMode) 7);
    EXPECT_EQ (state.getAgentChat().findAgentChatNode().getProperty (IDs::agencyMode).toString(), "one_click");
}
} // namespace
