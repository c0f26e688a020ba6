#include "ui/prompt/PromptPanel.h"

#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "project/AgentChatRecords.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptText.h"
#include "util/Json.h"

// The chat's cards, the turn replies that fill them, and the threads file that mirrors the
// project's conversations.

namespace
{
int cardRoleFor (const juce::String& messageRole)
{
    return messageRole == "user" ? 0 : messageRole == "system" ? 2 : 1;
}

juce::String text (const juce::var& object, const char* key) { return object.getProperty (key, {}).toString(); }
} // namespace

PromptPanel::ChatMessageCard& PromptPanel::addAgentMessageCard (const juce::String& header, const juce::String& body,
                                                                const juce::String& prompt,
                                                                const juce::String& firstButtonLabel, bool store)
{
    const auto cleanPrompt = stripMemoryTags (prompt);
    const auto first = firstButtonLabel.isNotEmpty() ? firstButtonLabel
                       : cleanPrompt.isNotEmpty()    ? juce::String ("New Variation")
                                                     : juce::String();
    auto* card = chatCards.add (new ChatMessageCard (2, header, body, cleanPrompt, first,
                                                     cleanPrompt.isNotEmpty() ? "Use in Composer" : "", {}));

    if (cleanPrompt.isNotEmpty())
    {
        juce::Component::SafePointer<PromptPanel> safeThis (this);
        card->onPrimaryAction = [safeThis, cleanPrompt]
        {
            if (safeThis != nullptr)
                safeThis->generateFromPrompt (cleanPrompt);
        };
        card->onSecondaryAction = [safeThis, cleanPrompt]
        {
            if (safeThis == nullptr)
                return;

            safeThis->composerEditor.setText (cleanPrompt, juce::dontSendNotification);
            safeThis->composerEditor.grabKeyboardFocus();
        };
    }

    chatContent.addAndMakeVisible (card);

    if (store)
    {
        Project::AgentChatMessage message;
        message.role = "system";
        message.title = header;
        message.body = body;
        message.suggestedPrompt = cleanPrompt;
        appState.getProjectState().appendAgentMessage (activeThreadId, message);
        markThreadsChangedAndSave();
    }

    layoutChatCards (true, nullptr);
    return *card;
}

PromptPanel::ChatMessageCard& PromptPanel::addUserMessageCard (const juce::String& messageText, bool store)
{
    auto* card = chatCards.add (new ChatMessageCard (0, "You", messageText, {}, {}, {}, {}));
    chatContent.addAndMakeVisible (card);

    if (store)
    {
        Project::AgentChatMessage message;
        message.role = "user";
        message.body = messageText;
        appState.getProjectState().appendAgentMessage (activeThreadId, message);
        markThreadsChangedAndSave();
    }

    layoutChatCards (true, nullptr);
    return *card;
}

void PromptPanel::runAgentTurnAsync (const AgentReply& reply)
{
    onMessageThread ([reply] (PromptPanel& self) { self.handleAgentReply (reply); }, false);
}

void PromptPanel::handleAgentStreamEventAsync (const AgentStreamEvent& event)
{
    onMessageThread ([event] (PromptPanel& self) { self.handleAgentStreamEvent (event); }, false);
}

void PromptPanel::handleAgentStreamEvent (const AgentStreamEvent& event)
{
    for (auto* card : chatCards)
    {
        if (card->getRequestId() != event.requestId || ! card->isStreamingTurn())
            continue;

        if (event.kind == "text")
        {
            if (event.delta.isEmpty())
                return;

            card->appendStreamText (event.delta);
        }
        else if (event.hasUsage)
        {
            card->setUsageLine (event.usage);
        }
        else if (event.hasToolActivity)
        {
            // A tool call's later updates replace its first entry.
            auto activities = card->getToolActivities();
            const auto& update = event.toolActivity;
            auto same = std::find_if (activities.begin(), activities.end(), [&update] (const AgentToolActivity& a)
                                      { return update.toolCallId.isNotEmpty() && a.toolCallId == update.toolCallId; });

            if (same != activities.end())
                *same = update;
            else
                activities.push_back (update);

            card->setToolActivities (activities);
        }
        else
        {
            return;
        }

        layoutChatCards (false, card);
        return;
    }
}

void PromptPanel::restoreAgentChatState()
{
    auto& project = appState.getProjectState();
    activeThreadId = project.getActiveAgentThreadId();
    setAgencyMode ((int) project.getAgencyMode(), false);
    setAttachSessionContext (project.getAttachContext(), false);

    chatCards.clear();

    for (const auto& message : project.getAgentMessages (activeThreadId))
    {
        const auto prompt = stripMemoryTags (message.suggestedPrompt);
        auto* card = chatCards.add (new ChatMessageCard (cardRoleFor (message.role), message.title, message.body,
                                                         prompt, prompt.isNotEmpty() ? "New Variation" : "",
                                                         prompt.isNotEmpty() ? "Use in Composer" : "", {}));

        if (prompt.isNotEmpty())
        {
            juce::Component::SafePointer<PromptPanel> safeThis (this);
            card->onPrimaryAction = [safeThis, prompt]
            {
                if (safeThis != nullptr)
                    safeThis->generateFromPrompt (prompt);
            };
        }

        if (! message.toolActivities.empty())
            card->setToolActivities (message.toolActivities);

        LlmUsage usage;
        usage.inputTokens = message.inputTokens;
        usage.outputTokens = message.outputTokens;
        usage.totalTokens = message.totalTokens;
        usage.estimated = message.tokensEstimated;
        card->setUsageLine (usage);

        chatContent.addAndMakeVisible (card);
    }

    if (chatCards.isEmpty())
    {
        auto* welcome = chatCards.add (new ChatMessageCard (
            3, "Orvane Producer Agent",
            "Describe a song (genre, tempo, mood, length) and press Generate, or ask the agent for ideas.", {}, {}, {},
            {}));
        chatContent.addAndMakeVisible (welcome);
    }

    layoutChatCards (chatCards.size() > 1, nullptr);
}

//==============================================================================
void PromptPanel::markThreadsChangedAndSave()
{
    threadsDirty = true;
    threadsSaveSuppressed = false;
    saveAgentThreads();
}

bool PromptPanel::saveAgentThreads()
{
    if (threadsFile.isEmpty() || ! juce::File::isAbsolutePath (threadsFile))
        return false;

    const juce::File file (threadsFile);

    if (! file.getParentDirectory().createDirectory())
        return false;

    auto& project = appState.getProjectState();
    auto* root = new juce::DynamicObject();
    root->setProperty ("schema_version", 1);
    root->setProperty ("active_thread_id", project.getStoredActiveAgentThreadId());
    root->setProperty ("agency_mode", approvalModeToText (project.getAgencyMode()));
    root->setProperty ("attach_session_context", project.getAttachContext());
    root->setProperty ("duration_preset_id", durationBox.getSelectedId());

    if (durationSeconds > 0.0)
        root->setProperty ("duration_seconds", durationSeconds);

    root->setProperty ("updated_at", juce::Time::getCurrentTime().toISO8601 (true));

    juce::Array<juce::var> threads;

    for (const auto& info : project.listAgentThreads())
    {
        auto* thread = new juce::DynamicObject();
        thread->setProperty ("thread_id", info.threadId);
        thread->setProperty ("title", info.title);
        thread->setProperty ("provider_id", info.providerId);
        thread->setProperty ("agency_mode", approvalModeToText (info.agencyMode));
        thread->setProperty ("created_at", info.updatedAt);
        thread->setProperty ("updated_at", info.updatedAt);

        juce::Array<juce::var> messages;

        for (const auto& m : project.getAgentMessages (info.threadId))
        {
            auto* message = new juce::DynamicObject();
            message->setProperty ("message_id", m.id);
            message->setProperty ("role", m.role);
            message->setProperty ("header", m.title);
            message->setProperty ("text", m.body);
            message->setProperty ("body", m.body);

            if (const auto prompt = stripMemoryTags (m.suggestedPrompt); prompt.isNotEmpty())
                message->setProperty ("suggested_prompt", prompt);

            if (m.providerId.isNotEmpty())
                message->setProperty ("provider_id", m.providerId);

            if (m.updatedAt.isNotEmpty())
                message->setProperty ("timestamp", m.updatedAt);

            messages.add (juce::var (message));
        }

        thread->setProperty ("messages", messages);
        threads.add (juce::var (thread));
    }

    root->setProperty ("threads", threads);

    juce::TemporaryFile temp (file);

    if (! temp.getFile().replaceWithText (util::toJson (juce::var (root), true), false, false, "\n"))
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

bool PromptPanel::loadAgentThreads (const juce::var& json, bool restore)
{
    const auto* threads = json["threads"].getArray();

    if (json.getDynamicObject() == nullptr || threads == nullptr || threads->isEmpty())
        return false;

    auto& project = appState.getProjectState();

    for (const auto& info : project.listAgentThreads())
        project.deleteAgentThread (info.threadId);

    const auto rootMode = text (json, "agency_mode");

    if (rootMode.isNotEmpty())
        project.setAgencyMode (parseApprovalMode (rootMode));

    if (json.getDynamicObject()->hasProperty ("attach_session_context"))
        project.setAttachContext ((bool) json["attach_session_context"]);

    juce::String firstId, activeId;
    const auto wantedActive = text (json, "active_thread_id");

    for (const auto& thread : *threads)
    {
        if (thread.getDynamicObject() == nullptr)
            continue;

        auto id = text (thread, "thread_id").trim();

        if (id.isEmpty())
            id = "thread_" + juce::Uuid().toString().substring (0, 8);

        const auto* messages = thread["messages"].getArray();

        if (messages == nullptr || messages->isEmpty())
            continue;

        for (const auto& m : *messages)
        {
            if (m.getDynamicObject() == nullptr)
                continue;

            Project::AgentChatMessage message;
            message.id = text (m, "message_id");
            message.role = text (m, "role").isNotEmpty() ? text (m, "role") : juce::String ("agent");
            message.title = text (m, "header");
            message.body = text (m, "body").isNotEmpty() ? text (m, "body") : text (m, "text");
            message.suggestedPrompt = stripMemoryTags (text (m, "suggested_prompt"));
            message.providerId = text (m, "provider_id");
            message.updatedAt = text (m, "timestamp");
            project.appendAgentMessage (id, message);
        }

        const auto mode = text (thread, "agency_mode");
        project.setAgentThreadProviderAndMode (
            id, text (thread, "provider_id"),
            parseApprovalMode (mode.isNotEmpty() ? mode : rootMode.isNotEmpty() ? rootMode : juce::String ("one_click")));

        if (firstId.isEmpty())
            firstId = id;

        if (wantedActive.isNotEmpty() && id == wantedActive)
            activeId = id;
    }

    if (firstId.isEmpty())
        return false;

    project.setActiveAgentThreadId (activeId.isNotEmpty() ? activeId : firstId);

    if (restore)
        restoreAgentChatState();

    return true;
}

bool PromptPanel::loadAgentThreadsFile()
{
    if (threadsFile.isEmpty() || ! juce::File::isAbsolutePath (threadsFile))
        return false;

    const juce::File file (threadsFile);

    if (! file.existsAsFile())
        return false;

    juce::String error;
    const auto json = util::parseJsonFile (file, &error);

    // The threads are written back after every change, so a file that cannot be read is kept beside
    // it first, where the user can still recover it.
    if (error.isNotEmpty() && file.getSize() > 0)
        file.copyFileTo (file.getSiblingFile (file.getFileName() + ".damaged"));

    return loadAgentThreads (json, false);
}
