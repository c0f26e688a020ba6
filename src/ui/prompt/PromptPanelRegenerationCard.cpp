/*
 * Stores the card of a finished regeneration in the project's agent thread and gives it a working
 * Revert, both when it is new and when it is restored. keepRegenerationCard writes the message
 * with its revert record, and bindRestoredRegenerationRevert later picks the card's state from
 * that record. Either Revert action ends in noteRegenerationReverted, which finds the message by
 * thread and message id and marks its record.
 */
#include "ui/prompt/PromptPanel.h"

#include "project/AgentChatRecords.h"
#include "ui/prompt/ChatMessageCard.h"

// The "Regeneration Complete" card kept in the thread, so that its Revert survives a restart.

namespace
{
const juce::String filesGoneTooltip { "The earlier MIDI and Master WAV files are no longer there" };
} // namespace

// Header and body are copied from the card, so the card must already hold its final text. The new
// id is what later ties a click on Revert to the stored message.
void PromptPanel::keepRegenerationCard (ChatMessageCard& card, bool offerRevert)
{
    Project::AgentChatMessage message;
    message.id = juce::Uuid().toString();
    message.role = "system";
    message.title = card.getHeaderText();
    message.body = card.getBodyText();

    // Without the files from before, a restored card could not revert: it keeps no record.
    if (offerRevert && regenerationRevert.present)
        message.regenerationRevert = regenerationRevert;

    // With no thread active in the panel yet, the project's active one is adopted. The handler
    // below captures the id by value, as another thread may be open when Revert is clicked.
    if (activeThreadId.isEmpty())
        activeThreadId = appState.getProjectState().getActiveAgentThreadId();

    const auto threadId = activeThreadId;
    appState.getProjectState().appendAgentMessage (threadId, message);
    markThreadsChangedAndSave();

    if (! offerRevert)
        return;

    card.setRevertAction ([safeThis = juce::Component::SafePointer<PromptPanel> (this), threadId, id = message.id]
                          {
                              if (safeThis == nullptr)
                                  return;

                              if (safeThis->onRevertRegeneration)
                                  safeThis->onRevertRegeneration();

                              // Tested a second time because the revert callback may itself have
                              // led to the panel's deletion.
                              if (safeThis != nullptr)
                                  safeThis->noteRegenerationReverted (threadId, id);
                          });
}

void PromptPanel::bindRestoredRegenerationRevert (ChatMessageCard& card, const juce::String& threadId,
                                                  const Project::AgentChatMessage& message)
{
    card.onLayoutChanged = [safeThis = juce::Component::SafePointer<PromptPanel> (this)]
    {
        if (safeThis != nullptr)
            safeThis->layoutChatCards (false, nullptr);
    };

    const auto& record = message.regenerationRevert;

    // Tested before the files, so a card that was already reverted says so even when the earlier
    // files have since gone.
    if (record.reverted)
    {
        card.showReverted();
        return;
    }

    if (! record.previousFilesExist())
    {
        card.setRevertUnavailable (filesGoneTooltip);
        return;
    }

    // The record is captured by value because the message is only borrowed for this call. A
    // restored card passes it along, whereas a new card's callback takes no argument.
    card.setRevertAction ([safeThis = juce::Component::SafePointer<PromptPanel> (this), threadId, id = message.id, record]
                          {
                              if (safeThis == nullptr)
                                  return;

                              if (safeThis->onRevertStoredRegeneration)
                                  safeThis->onRevertStoredRegeneration (record);

                              if (safeThis != nullptr)
                                  safeThis->noteRegenerationReverted (threadId, id);
                          });
}

void PromptPanel::noteRegenerationReverted (const juce::String& threadId, const juce::String& messageId)
{
    auto& project = appState.getProjectState();

    // A message with another id or without a revert record is passed over, and if none fits
    // nothing is written.
    for (const auto& m : project.getAgentMessages (threadId))
    {
        if (m.id != messageId || ! m.regenerationRevert.present)
            continue;

        auto record = m.regenerationRevert;
        record.reverted = true;

        // Saves only if the project took the changed copy. The return below then ends the search
        // at the first match.
        if (project.setAgentMessageRegenerationRevert (threadId, messageId, record))
            markThreadsChangedAndSave();

        return;
    }
}
