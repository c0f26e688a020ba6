/*
 * Ties the cards that report a regeneration to messages stored in the thread, so that a revert is
 * offered on a new card and on one restored later. keepRegenerationCard stores the message and
 * arms the new card; bindRestoredRegenerationRevert arms a restored one from its record. Both
 * actions end in noteRegenerationReverted, which marks the stored record. A notice is held
 * separately until it is taken.
 */
#include "ui/prompt/RegenerationCards.h"

#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/ThreadChecks.h"

namespace
{
const juce::String filesGoneTooltip { "The earlier MIDI and Master WAV files are no longer there" };
} // namespace

PromptPanel::RegenerationCards::RegenerationCards (Links l) : links (std::move (l))
{
}

void PromptPanel::RegenerationCards::setRegenerationNotice (const juce::String& title, const juce::String& message,
                                                            bool hasBackup)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    notice = { title, message, hasBackup };
}

PromptPanel::RegenerationCards::Notice PromptPanel::RegenerationCards::takeNotice()
{
    // Taking the notice leaves an empty one behind, so it is handed out once.
    return std::exchange (notice, {});
}

void PromptPanel::RegenerationCards::keepRegenerationCard (ChatMessageCard& card, bool offerRevert)
{
    Project::AgentChatMessage message;
    // The id is made here because the revert action later finds the stored message by it.
    message.id = juce::Uuid().toString();
    message.role = "system";
    message.title = card.getHeaderText();
    message.body = card.getBodyText();

    // Without the files from before, a restored card could not revert: it keeps no record.
    if (offerRevert && revert.present)
        message.regenerationRevert = revert;

    // The id is fixed now and captured below, so a revert clicked after a switch of threads still
    // marks the message in its own thread.
    const auto threadId = links.activeThreadId();
    links.appState.getProjectState().getAgentChat().appendAgentMessage (threadId, message);
    links.threadsChanged();

    // The message is stored in either case; only the revert action depends on the offer.
    if (! offerRevert)
        return;

    card.setRevertAction ([safeThis = juce::WeakReference<RegenerationCards> (this), threadId, id = message.id]
                          {
                              if (safeThis == nullptr)
                                  return;

                              if (safeThis->onRevertRegeneration)
                                  safeThis->onRevertRegeneration();

                              // The weak reference is checked again because the callback above may
                              // have destroyed this object.
                              if (auto* self = safeThis.get())
                                  self->noteRegenerationReverted (threadId, id);
                          });
}

void PromptPanel::RegenerationCards::bindRestoredRegenerationRevert (ChatMessageCard& card, const juce::String& threadId,
                                                                     const Project::AgentChatMessage& message)
{
    card.onLayoutChanged = [safeThis = juce::WeakReference<RegenerationCards> (this)]
    {
        if (auto* self = safeThis.get())
            self->links.layoutCards();
    };

    const auto& record = message.regenerationRevert;

    // Tested before the files, so a card already reverted says so even when the earlier files are
    // gone.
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

    // The record is captured by copy, so this card reverts to its own earlier files whatever later
    // regenerations put into `revert`. The action for a new card passes no record.
    card.setRevertAction ([safeThis = juce::WeakReference<RegenerationCards> (this), threadId, id = message.id, record]
                          {
                              if (safeThis == nullptr)
                                  return;

                              if (safeThis->onRevertStoredRegeneration)
                                  safeThis->onRevertStoredRegeneration (record);

                              if (auto* self = safeThis.get())
                                  self->noteRegenerationReverted (threadId, id);
                          });
}

void PromptPanel::RegenerationCards::noteRegenerationReverted (const juce::String& threadId, const juce::String& messageId)
{
    auto& project = links.appState.getProjectState();

    for (const auto& m : project.getAgentChat().getAgentMessages (threadId))
    {
        // A message kept without a revert record is skipped, so nothing is written or saved for
        // it.
        if (m.id != messageId || ! m.regenerationRevert.present)
            continue;

        // Changed as a copy and written back through the chat; the threads are reported as changed
        // only when that write succeeds.
        auto record = m.regenerationRevert;
        record.reverted = true;

        if (project.getAgentChat().setAgentMessageRegenerationRevert (threadId, messageId, record))
            links.threadsChanged();

        return;
    }
}
