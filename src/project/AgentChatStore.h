#pragma once

/*  The agent chat, kept in the tree: its threads, each thread's messages, the thread in use, the
    approval mode, whether the session's context goes along, and the length choice.

    What it owns: the project's "AGENT_CHAT" node and what is under it. Nothing of it goes through
    the undo manager: a chat is a record of what was said, not an edit to take back.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

enum class AgentApprovalMode : int;

namespace Project
{
class ProjectState;
struct AgentChatMessage;
struct AgentThreadInfo;
struct RegenerationRevertRecord;

class AgentChatStore
{
public:
    explicit AgentChatStore (ProjectState& owner) : project (owner) {}

    juce::ValueTree getAgentChatNode();
    juce::ValueTree findAgentChatNode() const;
    juce::String getActiveAgentThreadId();
    void setActiveAgentThreadId (const juce::String& threadId);
    juce::String getStoredActiveAgentThreadId() const;
    juce::String createAgentThread (const juce::String& title, const juce::String& providerId, AgentApprovalMode mode);
    bool deleteAgentThread (const juce::String& threadId);
    void clearAgentThread (const juce::String& threadId);
    void setAgentThreadProviderAndMode (const juce::String& threadId, const juce::String& providerId,
                                        AgentApprovalMode mode);
    std::vector<AgentThreadInfo> listAgentThreads() const;
    void appendAgentMessage (const juce::String& threadId, const AgentChatMessage& message);
    std::vector<AgentChatMessage> getAgentMessages (const juce::String& threadId) const;
    /** Replaces the revert record of one stored message (an absent record removes it); false when
        the thread has no such message. */
    bool setAgentMessageRegenerationRevert (const juce::String& threadId, const juce::String& messageId,
                                            const RegenerationRevertRecord& record);
    /** Marks a stored message's DAW actions as applied (appliedCount of them; -1 when not known) and
        adds what the apply reported to its body; false when the thread has no such message. */
    bool setAgentMessageActionsApplied (const juce::String& threadId, const juce::String& messageId,
                                        const juce::String& addedBodyLines = {}, int appliedCount = -1);
    /** The last messages of a thread as [{"role", "text"}], for the language model. */
    juce::var buildAgentHistory (const juce::String& threadId) const;
    AgentApprovalMode getAgencyMode() const;
    void setAgencyMode (AgentApprovalMode mode);
    bool getAttachContext() const;
    void setAttachContext (bool shouldAttach);
    /** The length choice of the chat and of the thread (when it exists): a preset id and, when
        above 0, its length in seconds. */
    void setAgentDurationPreset (const juce::String& threadId, int presetId, double seconds);

private:
    juce::ValueTree findAgentThread (const juce::String& threadId) const;
    juce::ValueTree getOrCreateAgentThread (const juce::String& threadId);
    juce::ValueTree findEmptyAgentThread() const;
    juce::String createNewAgentThread (const juce::String& title, const juce::String& providerId,
                                       AgentApprovalMode mode);

    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentChatStore)
};
} // namespace Project
