/*
 * Converts the project's agent chat between its ValueTree and a JSON file. Saving writes the whole
 * document from the stored threads; loading checks the JSON, clears the chat's children, rebuilds
 * them thread by thread, picks the active one and then reports through links.loaded. Both
 * directions use the same keys, so a field added to messageToVar needs its counterpart in
 * messageFromVar to survive a reload. A change is saved at once, and the flags it sets are read
 * again by saveOnClose.
 */
#include "ui/prompt/AgentThreadsFile.h"

#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "state/AppState.h"
#include "ui/prompt/PromptText.h"
#include "util/DamagedFile.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"
#include "util/ThreadChecks.h"

#include <algorithm>

namespace IDs = Project::IDs;

namespace
{
// A missing key, or a value that is not an object, gives an empty string, so callers test for
// emptiness and not for presence.
juce::String text (const juce::var& object, const char* key) { return object.getProperty (key, {}).toString(); }

juce::String nowText() { return juce::Time::getCurrentTime().toISO8601 (true); }

// Turns list text into a real array, so it nests in the document and is not written as a quoted
// string. Anything that is not an array becomes an empty list.
juce::var parsedList (const juce::String& json)
{
    auto parsed = util::parseJson (json);
    return parsed.isArray() ? parsed : juce::var (juce::Array<juce::var>());
}

juce::var messageToVar (const Project::AgentChatMessage& m)
{
    auto* message = new juce::DynamicObject();
    message->setProperty ("message_id", m.id);
    message->setProperty ("role", m.role);
    message->setProperty ("header", m.title);
    // The body is written under two keys; messageFromVar prefers "body" and reads "text" when that
    // is empty.
    message->setProperty ("text", m.body);
    message->setProperty ("body", m.body);

    if (const auto prompt = stripMemoryTags (m.suggestedPrompt); prompt.isNotEmpty())
        message->setProperty ("suggested_prompt", prompt);

    if (m.providerId.isNotEmpty())
        message->setProperty ("provider_id", m.providerId);

    if (m.updatedAt.isNotEmpty())
        message->setProperty ("timestamp", m.updatedAt);

    // The counts go together: one positive count writes all of them with the estimated flag, zeros
    // included, and otherwise none is written.
    if (m.inputTokens > 0 || m.outputTokens > 0 || m.totalTokens > 0)
    {
        message->setProperty ("input_tokens", m.inputTokens);
        message->setProperty ("output_tokens", m.outputTokens);
        message->setProperty ("total_tokens", m.totalTokens);
        message->setProperty ("tokens_estimated", m.tokensEstimated);
    }

    if (! m.toolActivities.empty())
        message->setProperty ("tool_activities", parsedList (Project::toolActivitiesToJson (m.toolActivities)));

    if (! m.actionCards.empty())
        message->setProperty ("action_cards", parsedList (Project::actionCardsToJson (m.actionCards)));

    if (! m.dawActions.empty())
        message->setProperty ("daw_actions", parsedList (Project::dawActionsToJson (m.dawActions)));

    if (m.regenerationRevert.present)
        message->setProperty ("regeneration_revert", m.regenerationRevert.toVar());

    if (m.actionsApplied)
        message->setProperty ("actions_applied", true);

    // A negative count is left out, while the applied flag above is still written.
    if (m.actionsApplied && m.actionsAppliedCount >= 0)
        message->setProperty ("actions_applied_count", m.actionsAppliedCount);

    return juce::var (message);
}

// Builds a detached node and fills gaps as it goes: a fresh id when none is given, the role
// "agent", and the thread's time for a message without a timestamp. No undo manager is passed, so
// none of this enters the undo history.
juce::ValueTree messageFromVar (const juce::var& m, const juce::String& threadTime)
{
    juce::ValueTree node (IDs::AGENT_MESSAGE);
    const auto id = text (m, "message_id");
    const auto role = text (m, "role");
    const auto body = text (m, "body");
    node.setProperty (IDs::id, id.isNotEmpty() ? id : juce::Uuid().toString(), nullptr);
    node.setProperty (IDs::role, role.isNotEmpty() ? role : juce::String ("agent"), nullptr);
    node.setProperty (IDs::title, text (m, "header"), nullptr);
    node.setProperty (IDs::body, body.isNotEmpty() ? body : text (m, "text"), nullptr);

    if (const auto prompt = stripMemoryTags (text (m, "suggested_prompt")); prompt.isNotEmpty())
        node.setProperty (IDs::suggestedPrompt, prompt, nullptr);

    if (const auto provider = text (m, "provider_id"); provider.isNotEmpty())
        node.setProperty (IDs::providerId, provider, nullptr);

    const auto stamp = text (m, "timestamp");
    node.setProperty (IDs::updatedAt, stamp.isNotEmpty() ? stamp : threadTime, nullptr);

    const int input = m.getProperty ("input_tokens", 0);
    const int output = m.getProperty ("output_tokens", 0);
    const int total = m.getProperty ("total_tokens", 0);

    if (input > 0 || output > 0 || total > 0)
    {
        node.setProperty (IDs::inputTokens, input, nullptr);
        node.setProperty (IDs::outputTokens, output, nullptr);
        node.setProperty (IDs::totalTokens, total, nullptr);
        node.setProperty (IDs::tokensEstimated, (bool) m.getProperty ("tokens_estimated", false), nullptr);
    }

    // The reverse of parsedList: the tree keeps these lists as JSON text, so each array is written
    // back to a string. A missing, empty or non-array value sets no property.
    const std::pair<const char*, juce::Identifier> lists[] = { { "tool_activities", IDs::toolActivitiesJson },
                                                               { "action_cards", IDs::actionCardsJson },
                                                               { "daw_actions", IDs::dawActionsJson } };

    for (const auto& [key, property] : lists)
        if (const auto* list = m[key].getArray(); list != nullptr && ! list->isEmpty())
            node.setProperty (property, util::toJson (m[key], true), nullptr);

    if (const auto revert = Project::RegenerationRevertRecord::fromVar (m["regeneration_revert"]); revert.present)
        node.setProperty (IDs::regenerationRevertJson, revert.toJson(), nullptr);

    // The type is tested because a juce::var converts loosely: the number 1 or the text "true"
    // would also read as true. Only a real JSON boolean counts.
    if (m.getProperty ("actions_applied", false).isBool() && (bool) m.getProperty ("actions_applied", false))
    {
        node.setProperty (IDs::actionsApplied, true, nullptr);

        // The range is checked in 64 bits before narrowing, so 4294967301 is ignored and does not
        // become 5. A fraction such as 2.5 is ignored too, and the applied flag stays set.
        if (const auto count = m.getProperty ("actions_applied_count", {}); count.isInt() || count.isInt64())
            if ((juce::int64) count >= 0 && (juce::int64) count <= 100000)
                node.setProperty (IDs::actionsAppliedCount, (int) (juce::int64) count, nullptr);
    }

    return node;
}

juce::File defaultThreadsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".orvane")
        .getChildFile ("agent_threads.json");
}
} // namespace

// Returns a reference that callers can assign to. The constructor copies the path, so a change
// affects only objects created afterwards.
juce::String& getAgentThreadsFileOverride()
{
    static juce::String path;
    return path;
}

// The given path wins, then the override, then the file in the home directory. The choice is made
// once and is not checked here; save() and loadFile() refuse a path that is not absolute.
AgentThreadsFile::AgentThreadsFile (const juce::String& given, Links linksToUse)
    : links (std::move (linksToUse)),
      path (given.isNotEmpty()                               ? given
            : getAgentThreadsFileOverride().isNotEmpty() ? getAgentThreadsFileOverride()
                                                         : defaultThreadsFile().getFullPathName())
{
}

juce::var AgentThreadsFile::toJson() const
{
    auto& project = links.appState.getProjectState();
    const auto chat = project.getAgentChat().findAgentChatNode();
    auto active = project.getAgentChat().getStoredActiveAgentThreadId();

    // An active id that is stored but empty is replaced by the one the links report. A chat node
    // without the property keeps the value read above.
    if (chat.isValid() && chat.hasProperty (IDs::activeThreadId) && chat[IDs::activeThreadId].toString().isEmpty())
        active = links.activeThreadId();

    auto* root = new juce::DynamicObject();
    root->setProperty ("schema_version", 1);
    root->setProperty ("active_thread_id", active);
    root->setProperty ("agency_mode", approvalModeToText (project.getAgentChat().getAgencyMode()));
    root->setProperty ("attach_session_context", project.getAgentChat().getAttachContext());
    const auto [boxPresetId, boxSeconds] = links.durationChoice();
    root->setProperty ("duration_preset_id", boxPresetId);

    // Seconds are written only when positive, and loading ignores other values, so a missing key
    // and 0 mean the same.
    if (boxSeconds > 0.0)
        root->setProperty ("duration_seconds", boxSeconds);

    root->setProperty ("updated_at", nowText());

    juce::Array<juce::var> threads;

    for (const auto& info : project.getAgentChat().listAgentThreads())
    {
        auto* thread = new juce::DynamicObject();
        thread->setProperty ("thread_id", info.threadId);
        thread->setProperty ("title", info.title);
        thread->setProperty ("provider_id", info.providerId);
        thread->setProperty ("agency_mode", approvalModeToText (info.agencyMode));
        // Both keys carry the same time; load() reads "created_at" only when "updated_at" is
        // empty.
        thread->setProperty ("created_at", info.updatedAt);
        thread->setProperty ("updated_at", info.updatedAt);

        // The duration choice is read from the thread's own node. If the chat or the thread is not
        // found, the invalid tree returns the defaults, which count as no choice.
        const auto node = chat.getChildWithProperty (IDs::threadId, info.threadId);
        int presetId = node.getProperty (IDs::durationPresetId, 0);
        double seconds = node.getProperty (IDs::durationSeconds, 0.0);

        // The thread on screen without a choice of its own has the box's.
        if (presetId < 1 && info.threadId == active)
        {
            // Preset and seconds are taken together, so the thread does not pair the box's preset
            // with seconds of its own.
            presetId = boxPresetId;
            seconds = boxSeconds;
        }

        if (presetId >= 1)
            thread->setProperty ("duration_preset_id", presetId);

        if (seconds > 0.0)
            thread->setProperty ("duration_seconds", seconds);

        juce::Array<juce::var> messages;

        for (const auto& m : project.getAgentChat().getAgentMessages (info.threadId))
            messages.add (messageToVar (m));

        thread->setProperty ("messages", messages);
        threads.add (juce::var (thread));
    }

    root->setProperty ("threads", threads);
    return juce::var (root);
}

juce::String AgentThreadsFile::toJsonText() const { return util::toJson (toJson(), true); }

// Returns false, with nothing written, for an empty or relative path or a folder that cannot be
// created.
bool AgentThreadsFile::save()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    // createDirectory also makes missing parents and succeeds when the folder exists, so a first
    // save needs no setup.
    if (! file.getParentDirectory().createDirectory())
        return false;

    // A failure, a full disk among them, leaves the old file whole.
    return util::replaceFileWithText (file, toJsonText()).wasOk();
}

bool AgentThreadsFile::load (const juce::var& json, bool restore)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Indexing a var that is not an object gives a void value, so this yields null and is harmless
    // before the object test below.
    const auto* threads = json["threads"].getArray();

    // Tested before anything is cleared, so a document without threads leaves the current chat as
    // it was.
    if (json.getDynamicObject() == nullptr || threads == nullptr || threads->isEmpty())
        return false;

    auto& project = links.appState.getProjectState();
    auto chat = project.getAgentChat().getAgentChatNode();
    // Removes the threads but not the chat's own properties. Below, a setting missing from the
    // JSON therefore keeps its present value.
    chat.removeAllChildren (nullptr);

    const auto* rootObject = json.getDynamicObject();
    const auto rootMode = text (json, "agency_mode");

    if (rootMode.isNotEmpty())
        chat.setProperty (IDs::agencyMode, rootMode, nullptr);

    // Presence is tested, not truth, so a stored false is applied and a missing key is not taken
    // for false.
    if (rootObject->hasProperty ("attach_session_context"))
        chat.setProperty (IDs::attachContext, (bool) json["attach_session_context"], nullptr);

    if (const int preset = json.getProperty ("duration_preset_id", 0); preset > 0)
        chat.setProperty (IDs::durationPresetId, preset, nullptr);

    if (const double seconds = json.getProperty ("duration_seconds", 0.0); seconds > 0.0)
        chat.setProperty (IDs::durationSeconds, seconds, nullptr);

    juce::String firstId, activeId;
    const auto wantedActive = text (json, "active_thread_id");

    for (const auto& thread : *threads)
    {
        if (thread.getDynamicObject() == nullptr)
            continue;

        auto id = text (thread, "thread_id").trim();

        if (id.isEmpty())
            id = "thread_" + juce::Uuid().toString().substring (0, 8);

        const auto title = text (thread, "title");
        const auto provider = text (thread, "provider_id");
        const auto mode = text (thread, "agency_mode");
        auto time = text (thread, "updated_at");

        // Falls back from the update time to the creation time to now. The result also becomes the
        // time of each message that has none.
        if (time.isEmpty())
            time = text (thread, "created_at");

        if (time.isEmpty())
            time = nowText();

        juce::ValueTree node (IDs::AGENT_THREAD);
        node.setProperty (IDs::threadId, id, nullptr);
        node.setProperty (IDs::title, title.isNotEmpty() ? title : juce::String ("Session Thread"), nullptr);
        node.setProperty (IDs::providerId, provider.isNotEmpty() ? provider : juce::String ("orvane_local"), nullptr);
        // The thread's own mode wins, then the document's, then "one_click".
        node.setProperty (IDs::agencyMode,
                          mode.isNotEmpty()       ? mode
                          : rootMode.isNotEmpty() ? rootMode
                                                  : juce::String ("one_click"),
                          nullptr);
        node.setProperty (IDs::updatedAt, time, nullptr);

        if (const int preset = thread.getProperty ("duration_preset_id", 0); preset > 0)
            node.setProperty (IDs::durationPresetId, preset, nullptr);

        if (const double seconds = thread.getProperty ("duration_seconds", 0.0); seconds > 0.0)
            node.setProperty (IDs::durationSeconds, seconds, nullptr);

        if (const auto* messages = thread["messages"].getArray())
            for (const auto& m : *messages)
                if (m.getDynamicObject() != nullptr)
                    node.appendChild (messageFromVar (m, time), nullptr);

        // Attached once its messages are in, so a listener on the chat sees one complete thread
        // added.
        chat.appendChild (node, nullptr);

        if (firstId.isEmpty())
            firstId = id;

        if (wantedActive.isNotEmpty() && id == wantedActive)
            activeId = id;
    }

    // No entry was an object, so there is no thread to make active and links.loaded is not called.
    if (firstId.isEmpty())
        return false;

    // Set after the threads exist and before links.loaded runs. A wanted id that matches none
    // falls back to the first thread: "t9" among "t1" and "t2" gives "t1".
    project.getAgentChat().setActiveAgentThreadId (activeId.isNotEmpty() ? activeId : firstId);
    links.loaded (restore);

    return true;
}

bool AgentThreadsFile::loadFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    // A missing file is an ordinary start without threads: it returns false with no status or
    // notice.
    if (! file.existsAsFile())
        return false;

    juce::String error;
    const auto json = util::parseJsonFile (file, &error);

    // Damage means a file with content that produced a parse error. An empty file is not set
    // aside; it goes on to load(), which refuses it, and so does valid JSON that is not an object.
    if (json.getDynamicObject() == nullptr && file.getSize() > 0 && error.isNotEmpty())
    {
        // The threads are written back after every change: a file that cannot be read is set aside
        // first, where the user can still recover it, and the chat starts empty.
        const auto aside = util::freeDamagedNameFor (file);

        // The outcome picks the wording below. If the move fails, the messages name the original
        // file and not the new name.
        const bool moved = file.moveFileTo (aside);
        links.setStatus ("Threads file damaged",
                   moved ? "Set aside as " + aside.getFileName() : "Could not read " + file.getFileName());
        links.keepNotice (moved ? "Agent threads file was damaged - kept as " + aside.getFileName() + ", starting with no threads"
                          : "Agent threads file " + file.getFileName() + " is damaged and could not be set aside");
        return false;
    }

    return load (json, false);
}

// Sets the flags before saving and ignores the result: after a failed write the chat is still
// marked changed, so saveOnClose() tries again. A change also lifts any suppression.
void AgentThreadsFile::markChangedAndSave()
{
    dirty = true;
    saveSuppressed = false;
    save();
}

void AgentThreadsFile::saveOnClose()
{
    // Suppression comes before every other reason to save, even unsaved changes.
    if (saveSuppressed)
        return;

    const auto threads = links.appState.getProjectState().getAgentChat().listAgentThreads();
    const bool anyMessage = std::any_of (threads.begin(), threads.end(),
                                         [] (const Project::AgentThreadInfo& t) { return t.messageCount > 0; });

    // A single thread without messages is not worth a file unless something changed: one empty
    // thread writes nothing, while two empty threads, or one with a message, are saved.
    if (dirty || anyMessage || threads.size() >= 2)
        save();
}
