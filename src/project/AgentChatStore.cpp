/*
 * Stores the agent chat in the project's tree: one AGENT_CHAT node holds the chat-wide settings
 * and the thread nodes, and a thread node holds its messages. Methods that write get the chat node
 * from getAgentChatNode, which makes it when missing, or look up an existing node and give up
 * without it; const readers use findAgentChatNode and fall back to defaults. Edits pass a null
 * undo manager, so chat changes do not enter the undo history. Lists inside a message are kept as
 * JSON text in properties and turned back into records on reading.
 */
#include "project/AgentChatStore.h"

#include "project/ProjectState.h"

#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

namespace Project
{
namespace
{
constexpr int maxMessagesPerThread = 120;
constexpr int historyMessageCount = 10;
constexpr int historyTextLength = 500;
constexpr int maxTitleLength = 36;

const juce::String defaultThreadTitle{ "Session Thread" };
const juce::String defaultProviderId{ "orvane_local" };
const juce::String defaultActiveThreadId{ "default" };

juce::String now() { return juce::Time::getCurrentTime().toISO8601 (true); }

// The id is "thread_" and the first 8 hex digits of a fresh UUID, 15 characters in all.
juce::String newThreadId() { return "thread_" + juce::Uuid().toString().substring (0, 8); }

// Tells titles that the program gave from ones worth keeping: a thread with one of these is
// renamed after the user's message in appendAgentMessage. A new automatic title has to be added
// here, or its threads will keep it.
bool isPlaceholderTitle (const juce::String& title)
{
    return title.isEmpty() || title == "Main Thread" || title == "New Thread" || title == defaultThreadTitle;
}

template <typename Record>
juce::String listToJson (const std::vector<Record>& records)
{
    // Empty text rather than "[]" lets appendAgentMessage leave the property out altogether.
    if (records.empty())
        return {};

    juce::Array<juce::var> items;

    for (const auto& record : records)
        items.add (record.toVar());

    return util::toJson (juce::var (items), true);
}

// Reads an array item by item with the given reader. Text that is empty, does not parse or holds
// something other than an array gives an empty list; single items are not filtered, so the list is
// as long as the array.
template <typename Record, typename Reader>
std::vector<Record> listFromJson (const juce::String& json, Reader&& read)
{
    std::vector<Record> records;

    if (json.isEmpty())
        return records;

    const auto parsed = util::parseJson (json);

    if (const auto* items = parsed.getArray())
        for (const auto& item : *items)
            records.push_back (read (item));

    return records;
}
} // namespace

juce::String toolActivitiesToJson (const std::vector<AgentToolActivity>& activities)
{
    return listToJson (activities);
}

juce::String actionCardsToJson (const std::vector<AgentActionCard>& cards) { return listToJson (cards); }

juce::String dawActionsToJson (const std::vector<AgentAction>& actions) { return listToJson (actions); }

std::vector<AgentToolActivity> toolActivitiesFromJson (const juce::String& json)
{
    return listFromJson<AgentToolActivity> (json, AgentToolActivity::fromVar);
}

std::vector<AgentActionCard> actionCardsFromJson (const juce::String& json)
{
    return listFromJson<AgentActionCard> (json, AgentActionCard::fromVar);
}

std::vector<AgentAction> dawActionsFromJson (const juce::String& json)
{
    return listFromJson<AgentAction> (json, parseAgentAction);
}

//==============================================================================
juce::ValueTree AgentChatStore::findAgentChatNode() const
{
    // The result is an invalid tree when the project has no chat yet. Looping over it or reading
    // properties from it is harmless and gives nothing or the default, which the readers rely on.
    return project.tree.getChildWithName (IDs::AGENT_CHAT);
}

juce::ValueTree AgentChatStore::getAgentChatNode()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto chat = findAgentChatNode();

    if (!chat.isValid())
    {
        chat = juce::ValueTree (IDs::AGENT_CHAT);
        project.tree.appendChild (chat, nullptr);
    }

    return chat;
}

juce::ValueTree AgentChatStore::findAgentThread (const juce::String& threadId) const
{
    // Gives an invalid tree when the id is unknown; callers test isValid before they write.
    for (const auto& child : findAgentChatNode())
        if (child.hasType (IDs::AGENT_THREAD) && child.getProperty (IDs::threadId).toString() == threadId)
            return child;

    return {};
}

juce::ValueTree AgentChatStore::findEmptyAgentThread() const
{
    // A thread counts as empty when it has an id but no message child, so one emptied by
    // clearAgentThread is found too.
    for (const auto& child : findAgentChatNode())
        if (child.hasType (IDs::AGENT_THREAD) && child.getProperty (IDs::threadId).toString().isNotEmpty()
            && !child.getChildWithName (IDs::AGENT_MESSAGE).isValid())
            return child;

    return {};
}

// Adds a thread without looking for one to reuse and makes it the active one. createAgentThread
// and getActiveAgentThreadId come here when they have found nothing suitable.
juce::String AgentChatStore::createNewAgentThread (const juce::String& title,
                                                   const juce::String& providerId,
                                                   AgentApprovalMode mode)
{
    auto chat = getAgentChatNode();
    const auto id = newThreadId();

    juce::ValueTree thread (IDs::AGENT_THREAD);
    thread.setProperty (IDs::threadId, id, nullptr);
    thread.setProperty (IDs::title, title.isNotEmpty() ? title : defaultThreadTitle, nullptr);
    thread.setProperty (IDs::providerId, providerId.isNotEmpty() ? providerId : defaultProviderId, nullptr);
    thread.setProperty (IDs::agencyMode, approvalModeToText (mode), nullptr);
    thread.setProperty (IDs::updatedAt, now(), nullptr);

    chat.appendChild (thread, nullptr);
    chat.setProperty (IDs::activeThreadId, id, nullptr);
    return id;
}

// Not a plain getter: it repairs the stored id. If that id is empty or names a thread that is
// gone, the first thread with an id becomes active, and if there is none a "Main Thread" is made.
// getStoredActiveAgentThreadId is the one that changes nothing.
juce::String AgentChatStore::getActiveAgentThreadId()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto chat = getAgentChatNode();
    const auto stored = chat.getProperty (IDs::activeThreadId).toString();

    if (stored.isNotEmpty() && findAgentThread (stored).isValid())
        return stored;

    for (const auto& child : chat)
    {
        if (!child.hasType (IDs::AGENT_THREAD))
            continue;

        const auto id = child.getProperty (IDs::threadId).toString();

        if (id.isNotEmpty())
        {
            chat.setProperty (IDs::activeThreadId, id, nullptr);
            return id;
        }
    }

    return createNewAgentThread ("Main Thread", defaultProviderId, getAgencyMode());
}

void AgentChatStore::setActiveAgentThreadId (const juce::String& threadId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The id is stored without checking that such a thread exists; getActiveAgentThreadId checks
    // it on the next read.
    getAgentChatNode().setProperty (IDs::activeThreadId,
                                    threadId.isNotEmpty() ? threadId : defaultActiveThreadId,
                                    nullptr);
}

juce::String AgentChatStore::getStoredActiveAgentThreadId() const
{
    // May name a thread that does not exist, "default" among them when nothing has been stored.
    const auto stored = findAgentChatNode().getProperty (IDs::activeThreadId).toString();
    return stored.isNotEmpty() ? stored : defaultActiveThreadId;
}

// Reuses a thread without messages if there is one, so repeated calls do not pile up blank
// threads. The title is used only when a new thread is made; a reused one keeps its own.
juce::String AgentChatStore::createAgentThread (const juce::String& title,
                                                const juce::String& providerId,
                                                AgentApprovalMode mode)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto empty = findEmptyAgentThread();

    if (!empty.isValid())
        return createNewAgentThread (title, providerId, mode);

    // An empty provider id means keep the one the thread has.
    if (providerId.isNotEmpty())
        empty.setProperty (IDs::providerId, providerId, nullptr);

    empty.setProperty (IDs::agencyMode, approvalModeToText (mode), nullptr);
    empty.setProperty (IDs::updatedAt, now(), nullptr);

    const auto id = empty.getProperty (IDs::threadId).toString();
    getAgentChatNode().setProperty (IDs::activeThreadId, id, nullptr);
    return id;
}

// Refuses to remove the last thread, an unknown id or an empty one, and returns false with the
// tree unchanged.
bool AgentChatStore::deleteAgentThread (const juce::String& threadId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto chat = findAgentChatNode();

    if (!chat.isValid() || threadId.isEmpty())
        return false;

    int threadCount = 0;
    juce::ValueTree target;

    for (const auto& child : chat)
    {
        if (!child.hasType (IDs::AGENT_THREAD))
            continue;

        // Counts before anything is removed, and counts threads without an id as well. With two
        // threads, one can go; with one, threadCount is 1 and the call is refused.
        ++threadCount;

        if (child.getProperty (IDs::threadId).toString() == threadId)
            target = child;
    }

    if (threadCount <= 1 || !target.isValid())
        return false;

    chat.removeChild (target, nullptr);

    // If the active thread was the one removed, the first remaining thread with an id takes over.
    // Deleting another thread leaves the choice alone.
    if (chat.getProperty (IDs::activeThreadId).toString() == threadId)
    {
        for (const auto& child : chat)
        {
            const auto id = child.getProperty (IDs::threadId).toString();

            if (child.hasType (IDs::AGENT_THREAD) && id.isNotEmpty())
            {
                chat.setProperty (IDs::activeThreadId, id, nullptr);
                break;
            }
        }
    }

    return true;
}

void AgentChatStore::clearAgentThread (const juce::String& threadId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto thread = findAgentThread (threadId);

    // Messages go, while the thread keeps its id, title, provider and mode.
    if (thread.isValid())
        thread.removeAllChildren (nullptr);
}

void AgentChatStore::setAgentThreadProviderAndMode (const juce::String& threadId,
                                                    const juce::String& providerId,
                                                    AgentApprovalMode mode)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto thread = findAgentThread (threadId);

    if (!thread.isValid())
        return;

    if (providerId.isNotEmpty())
        thread.setProperty (IDs::providerId, providerId, nullptr);

    // The mode is written on every call, unlike the provider. The thread's updatedAt stays, as
    // changing settings is not chat activity.
    thread.setProperty (IDs::agencyMode, approvalModeToText (mode), nullptr);
}

std::vector<AgentThreadInfo> AgentChatStore::listAgentThreads() const
{
    std::vector<AgentThreadInfo> threads;

    for (const auto& child : findAgentChatNode())
    {
        if (!child.hasType (IDs::AGENT_THREAD))
            continue;

        AgentThreadInfo info;
        info.threadId = child.getProperty (IDs::threadId).toString();

        // A thread without an id could not be looked up again, so it is left out of the list.
        if (info.threadId.isEmpty())
            continue;

        // The fallbacks here apply when the property is absent; one stored as empty text comes
        // back empty.
        info.title = child.getProperty (IDs::title, defaultThreadTitle).toString();
        info.providerId = child.getProperty (IDs::providerId, defaultProviderId).toString();
        info.agencyMode = parseApprovalMode (child.getProperty (IDs::agencyMode, "one_click").toString());
        // Counts message children alone, so a child of another type does not raise the number.
        for (const auto& message : child)
            info.messageCount += message.hasType (IDs::AGENT_MESSAGE) ? 1 : 0;

        info.updatedAt = child.getProperty (IDs::updatedAt).toString();
        threads.push_back (std::move (info));
    }

    return threads;
}

//==============================================================================
juce::ValueTree AgentChatStore::getOrCreateAgentThread (const juce::String& threadId)
{
    // An empty id means the active thread, which getActiveAgentThreadId makes if need be.
    const auto id = threadId.isNotEmpty() ? threadId : getActiveAgentThreadId();

    if (auto existing = findAgentThread (id); existing.isValid())
        return existing;

    // An unknown id gets a thread under that very id, so the caller's id stays valid. The active
    // thread is not changed, and the mode is taken from the chat-wide setting.
    juce::ValueTree thread (IDs::AGENT_THREAD);
    thread.setProperty (IDs::threadId, id, nullptr);
    thread.setProperty (IDs::title, defaultThreadTitle, nullptr);
    thread.setProperty (IDs::providerId, defaultProviderId, nullptr);
    thread.setProperty (IDs::agencyMode, approvalModeToText (getAgencyMode()), nullptr);
    thread.setProperty (IDs::updatedAt, now(), nullptr);
    getAgentChatNode().appendChild (thread, nullptr);
    return thread;
}

// Builds the message node in full before attaching it to the thread, which is made if missing.
// Optional fields are written only when they hold something, and getAgentMessages supplies
// matching defaults for those left out. Last, the oldest children are dropped until the thread is
// within its limit.
void AgentChatStore::appendAgentMessage (const juce::String& threadId, const AgentChatMessage& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto thread = getOrCreateAgentThread (threadId);
    // One stamp serves both message and thread, so a message that brings its own updatedAt sets
    // the thread's time to that.
    const auto stamp = message.updatedAt.isNotEmpty() ? message.updatedAt : now();
    const auto role = message.role.isNotEmpty() ? message.role : juce::String ("agent");

    // A thread is named after a user message while its title is still a placeholder. After that
    // the title no longer counts as one, so later messages leave it alone.
    if (message.role == "user" && isPlaceholderTitle (thread.getProperty (IDs::title).toString()))
    {
        const auto body = message.body.trim();

        if (body.isNotEmpty())
            thread.setProperty (
                IDs::title,
                body.length() > maxTitleLength ? body.substring (0, maxTitleLength - 3) + "..." : body,
                nullptr);
    }

    juce::ValueTree node (IDs::AGENT_MESSAGE);
    node.setProperty (IDs::id, message.id.isNotEmpty() ? message.id : juce::Uuid().toString(), nullptr);
    node.setProperty (IDs::role, role, nullptr);
    node.setProperty (IDs::title, message.title, nullptr);
    node.setProperty (IDs::body, message.body, nullptr);

    if (message.suggestedPrompt.isNotEmpty())
        node.setProperty (IDs::suggestedPrompt, message.suggestedPrompt, nullptr);

    if (message.providerId.isNotEmpty())
        node.setProperty (IDs::providerId, message.providerId, nullptr);

    node.setProperty (IDs::updatedAt, stamp, nullptr);

    // One count above zero is enough to write all four, so a stored 0 beside a real number is kept
    // as such.
    if (message.inputTokens > 0 || message.outputTokens > 0 || message.totalTokens > 0)
    {
        node.setProperty (IDs::inputTokens, message.inputTokens, nullptr);
        node.setProperty (IDs::outputTokens, message.outputTokens, nullptr);
        node.setProperty (IDs::totalTokens, message.totalTokens, nullptr);
        node.setProperty (IDs::tokensEstimated, message.tokensEstimated, nullptr);
    }

    if (const auto json = toolActivitiesToJson (message.toolActivities); json.isNotEmpty())
        node.setProperty (IDs::toolActivitiesJson, json, nullptr);

    if (const auto json = actionCardsToJson (message.actionCards); json.isNotEmpty())
        node.setProperty (IDs::actionCardsJson, json, nullptr);

    if (const auto json = dawActionsToJson (message.dawActions); json.isNotEmpty())
        node.setProperty (IDs::dawActionsJson, json, nullptr);

    if (const auto json = message.regenerationRevert.toJson(); json.isNotEmpty())
        node.setProperty (IDs::regenerationRevertJson, json, nullptr);

    if (message.actionsApplied)
        node.setProperty (IDs::actionsApplied, true, nullptr);

    // The count is stored only along with the applied flag, and not when it is -1, the value for
    // not known. A count of 0 is stored, since it says that none applied.
    if (message.actionsApplied && message.actionsAppliedCount >= 0)
        node.setProperty (IDs::actionsAppliedCount, message.actionsAppliedCount, nullptr);

    thread.appendChild (node, nullptr);
    thread.setProperty (IDs::updatedAt, stamp, nullptr);

    // With 120 messages in the thread, the next one makes 121 children and the child at index 0,
    // the oldest, goes. A loop rather than one removal also brings down a thread that was longer
    // to begin with.
    while (thread.getNumChildren() > maxMessagesPerThread)
        thread.removeChild (0, nullptr);
}

// Returns copies in stored order, oldest first, so changing them does not touch the project. An
// empty or unknown thread id gives an empty list; unlike in appendAgentMessage, empty does not
// stand for the active thread.
std::vector<AgentChatMessage> AgentChatStore::getAgentMessages (const juce::String& threadId) const
{
    std::vector<AgentChatMessage> messages;

    if (threadId.isEmpty())
        return messages;

    for (const auto& node : findAgentThread (threadId))
    {
        if (!node.hasType (IDs::AGENT_MESSAGE))
            continue;

        AgentChatMessage message;
        message.id = node.getProperty (IDs::id).toString();
        message.role = node.getProperty (IDs::role, "agent").toString();
        message.title = node.getProperty (IDs::title).toString();
        message.body = node.getProperty (IDs::body).toString();
        message.suggestedPrompt = node.getProperty (IDs::suggestedPrompt).toString();
        message.providerId = node.getProperty (IDs::providerId).toString();
        message.updatedAt = node.getProperty (IDs::updatedAt).toString();
        message.inputTokens = node.getProperty (IDs::inputTokens, 0);
        message.outputTokens = node.getProperty (IDs::outputTokens, 0);
        message.totalTokens = node.getProperty (IDs::totalTokens, 0);
        message.tokensEstimated = node.getProperty (IDs::tokensEstimated, false);
        message.toolActivities =
            toolActivitiesFromJson (node.getProperty (IDs::toolActivitiesJson).toString());
        message.actionCards = actionCardsFromJson (node.getProperty (IDs::actionCardsJson).toString());
        message.dawActions = dawActionsFromJson (node.getProperty (IDs::dawActionsJson).toString());
        message.regenerationRevert =
            RegenerationRevertRecord::fromJson (node.getProperty (IDs::regenerationRevertJson).toString());
        message.actionsApplied = node.getProperty (IDs::actionsApplied, false);
        // Any negative number stored reads as -1, so callers have one value to test for not known.
        message.actionsAppliedCount = juce::jmax (-1, (int) node.getProperty (IDs::actionsAppliedCount, -1));
        messages.push_back (std::move (message));
    }

    return messages;
}

bool AgentChatStore::setAgentMessageRegenerationRevert (const juce::String& threadId,
                                                        const juce::String& messageId,
                                                        const RegenerationRevertRecord& record)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An unknown thread gives an invalid tree, whose child lookup is invalid too, so the one test
    // below covers both a missing thread and a missing message.
    auto node = findAgentThread (threadId).getChildWithProperty (IDs::id, messageId);

    if (!node.isValid() || messageId.isEmpty())
        return false;

    // A record that gives no JSON removes the property, so passing an empty record is how a revert
    // is cleared.
    if (const auto json = record.toJson(); json.isNotEmpty())
        node.setProperty (IDs::regenerationRevertJson, json, nullptr);
    else
        node.removeProperty (IDs::regenerationRevertJson, nullptr);

    return true;
}

// Marks a message's actions as applied and can add lines to its body. Returns false, with nothing
// written, when the message is not found.
bool AgentChatStore::setAgentMessageActionsApplied (const juce::String& threadId, const juce::String& messageId,
                                                   const juce::String& addedBodyLines, int appliedCount)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto node = findAgentThread (threadId).getChildWithProperty (IDs::id, messageId);

    if (!node.isValid() || messageId.isEmpty())
        return false;

    node.setProperty (IDs::actionsApplied, true, nullptr);

    // A negative count leaves a count stored earlier in place.
    if (appliedCount >= 0)
        node.setProperty (IDs::actionsAppliedCount, appliedCount, nullptr);

    // Joined on as given, so the caller supplies any line break. Each call adds its lines again,
    // even if the message was already marked.
    if (addedBodyLines.isNotEmpty())
        node.setProperty (IDs::body, node.getProperty (IDs::body).toString() + addedBodyLines, nullptr);

    return true;
}

// Gives the newest messages, oldest of them first, as an array of objects with role and text. Tool
// activities, cards and actions are left out.
juce::var AgentChatStore::buildAgentHistory (const juce::String& threadId) const
{
    const auto messages = getAgentMessages (threadId);
    // With 25 messages, first is 15 and entries 15 to 24 are sent; with 10 or fewer it is 0. The
    // size is compared before subtracting because size_t would wrap round below zero.
    const size_t first =
        messages.size() > (size_t) historyMessageCount ? messages.size() - historyMessageCount : 0;
    juce::Array<juce::var> history;

    for (size_t i = first; i < messages.size(); ++i)
    {
        auto entry = juce::var (new juce::DynamicObject());
        entry.getDynamicObject()->setProperty ("role", messages[i].role);
        // Cuts the body to its first 500 characters; a shorter one is taken whole.
        entry.getDynamicObject()->setProperty ("text", messages[i].body.substring (0, historyTextLength));
        history.add (entry);
    }

    return history;
}

//==============================================================================
AgentApprovalMode AgentChatStore::getAgencyMode() const
{
    // Reads without making the chat node, so asking for the mode does not alter a project that has
    // no chat.
    const auto chat = findAgentChatNode();

    if (!chat.isValid())
        return AgentApprovalMode::OneClick;

    return parseApprovalMode (chat.getProperty (IDs::agencyMode, "one_click").toString());
}

void AgentChatStore::setAgencyMode (AgentApprovalMode mode)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Sets the chat-wide mode, which threads made later by default take over. Modes already stored
    // on threads stay as they are.
    getAgentChatNode().setProperty (IDs::agencyMode, approvalModeToText (mode), nullptr);
}

bool AgentChatStore::getAttachContext() const
{
    const auto chat = findAgentChatNode();
    // The context is attached unless the project says otherwise: with no chat node or no stored
    // value the answer is true.
    return !chat.isValid() || (bool) chat.getProperty (IDs::attachContext, true);
}

void AgentChatStore::setAttachContext (bool shouldAttach)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    getAgentChatNode().setProperty (IDs::attachContext, shouldAttach, nullptr);
}

void AgentChatStore::setAgentDurationPreset (const juce::String& threadId, int presetId, double seconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The node is passed by value, but a ValueTree is a handle to shared data, so the writes reach
    // the tree in the project.
    const auto apply = [presetId, seconds] (juce::ValueTree node)
    {
        node.setProperty (IDs::durationPresetId, presetId, nullptr);

        // Zero or less means no explicit length, and an older value is removed so that it cannot
        // linger beside the new preset id.
        if (seconds > 0.0)
            node.setProperty (IDs::durationSeconds, seconds, nullptr);
        else
            node.removeProperty (IDs::durationSeconds, nullptr);
    };

    // The choice goes to the chat node in any case, and also to the thread when the id names an
    // existing one. An unknown id does not make a thread.
    apply (getAgentChatNode());

    if (threadId.isNotEmpty())
        if (auto thread = findAgentThread (threadId); thread.isValid())
            apply (thread);
}
} // namespace Project
