#pragma once

/*  The "Regeneration Complete" cards of the agent chat, kept in the thread so that their Revert
    survives a restart.

    What it owns: the notice the next finished generation shows as a regeneration card (its title,
    message and whether the song from before was kept), the record that card stores for its
    Revert, and the two Revert callbacks the window sets.

    Threads: the message thread only.
*/

#include "project/RegenerationRevertRecord.h"
#include "ui/prompt/PromptPanel.h"

#include <functional>

class PromptPanel::RegenerationCards
{
public:
    /** What the cards reach of the panel. */
    struct Links
    {
        AppState& appState;
        /** The thread a kept card goes to (the project's active one when the panel has none yet). */
        std::function<juce::String()> activeThreadId;
        /** The threads changed: mark them and save the file. */
        std::function<void()> threadsChanged;
        /** The chat's cards laid out again in place. */
        std::function<void()> layoutCards;
    };

    /** What the next finished generation shows; empty for a plain generation. */
    struct Notice
    {
        juce::String title, message;
        bool hasBackup = false;

        bool isRegeneration() const { return title.isNotEmpty() || message.isNotEmpty() || hasBackup; }
    };

    explicit RegenerationCards (Links links);

    void setRegenerationNotice (const juce::String& title, const juce::String& message, bool hasBackup);
    /** The notice for the generation that just finished, which it clears. */
    Notice takeNotice();
    /** What the next regeneration card keeps for its Revert after a restart. */
    void setRegenerationRevertRecord (const Project::RegenerationRevertRecord& record) { revert = record; }
    void clearRevertRecord() { revert = {}; }

    /** Keeps a live regeneration card in the active thread and gives it Revert when it offers one. */
    void keepRegenerationCard (ChatMessageCard& card, bool offerRevert);
    /** The Revert of a card restored from the thread: working, done, or disabled when its files are gone. */
    void bindRestoredRegenerationRevert (ChatMessageCard& card, const juce::String& threadId,
                                         const Project::AgentChatMessage& message);

    std::function<void()> onRevertRegeneration;
    /** Revert of a card that came back from the threads file, with what it stored. */
    std::function<void (const Project::RegenerationRevertRecord&)> onRevertStoredRegeneration;

private:
    void noteRegenerationReverted (const juce::String& threadId, const juce::String& messageId);

    Links links;
    Notice notice;
    Project::RegenerationRevertRecord revert;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RegenerationCards)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegenerationCards)
};
