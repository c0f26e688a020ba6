#pragma once

#include "agent/AgentActionBatch.h"
#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "backend/ArrangementSection.h"
#include "backend/GenerationResult.h"
#include "backend/JsonRpcClient.h"
#include "main/AreaContext.h"
#include "main/BackendLink.h"
#include "main/agent/SectionRepairRules.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/workspace/VisualizationPanel.h"

#include <memory>
#include <vector>

/** The agent and its repair flows: the chat's turns and DAW actions (one undo step each, undone
    only as that step), the agent settings' requests and replies, the targeted section repair, the
    critique feedback and the verifier's one-click repair, and what the chat learns of an applied
    result. It answers the prompt panel's agent side and the workspace's browser pages; the frame
    keeps the rest of those panels' callbacks and hands over the backend's agent notices.
    Message thread only.
*/
class AgentArea : public AgentRequests,
                  private AreaAnnouncements::Listener,
                  private PromptPanel::Listener,
                  private VisualizationPanel::Listener
{
public:
    explicit AgentArea (AreaContext& context);
    ~AgentArea() override;

    /** Applies the agent's DAW actions as one undo step and brings the engine and views along. */
    AgentApplyOutcome applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                             const juce::String& undoName) override;
    /** An agent-chosen genre: the selector, the theme and the next request follow it. */
    void followGenre (const juce::String& genre);
    /** Undoes the last agent batch only; a user's own edit on top is left alone. */
    bool undoAgentActions();
    /** Sends an agent turn while the backend is connected, filling the genre, tempo and key (and
        the project snapshot of an attached context) that the request leaves open. */
    void requestAgentChat (const AgentChatRequest& request);
    /** A tempo (used only within 40..240) and genre chosen in the chat. */
    void applyChatTempoAndGenre (int bpm, const juce::String& genre);
    /** An undo or redo moved onto this step: an agent batch's or a chain edit's project is followed. */
    void undoStepMoved (const juce::String& stepName);
    /** After an agent batch was undone or redone: the engine, the views and the backend follow the project. */
    void followProjectAfterAgentUndo();

    /** The prompt panel's repair of highlighted bars, sections or tracks after a critique. */
    void runTargetedSectionRepair (const ProducerFeedbackPayload& payload);
    /** Stores a critique, like, dislike or manual-edit outcome with the backend. */
    void recordManualEditFeedback (const ProducerFeedbackPayload& payload);
    /** Sends a one-click repair of the verifier's faults as an agent refine turn. */
    void dispatchVerifierRepair (const juce::String& reportJson);
    /** Sends the repair and feedback calls to another endpoint than the prompt panel's client. */
    void setRepairRpcEndpoint (const juce::String& endpoint);

    /** The result's song sections, verifier audit and pending genre-pack proposals, for the chat. */
    void showResultInChat (const GenerationResult& result, const std::vector<ArrangementSection>& songSections);

    // The backend's agent notices, handed over by the frame's bridge listener.
    void agentReplyReceived (const AgentReply& reply);
    void agentStreamReceived (const AgentStreamEvent& event);
    void agentProvidersReceived (const juce::String& json);
    void agentSettingsReceived (const juce::String& json);
    void agentUsageReceived (const juce::String& json);
    void agentMemoryReceived (const juce::String& json);
    void agentProviderProbeReceived (const juce::String& json);
    void agentProviderLoginReceived (const juce::String& json);
    void agentRegistryReceived (const juce::String& json);
    void agentBrowserInfoReceived (const juce::String& json);

    /** What the frame adds to the announcements: an applied result shows in the chat, and a link
        that came up asks for the chat's listings. */
    AreaAnnouncements::Listener& getAnnouncementListener() noexcept { return *this; }

private:
    // AreaAnnouncements::Listener
    void resultApplied (const GenerationResult& result, const AppliedGeneration&) override;
    void backendLinkChanged (bool up) override;

    // PromptPanel::Listener: the agent side. Generation, cancel and analysis are the frame's.
    void generateRequested (const juce::String&) override {}
    void cancelRequested() override {}
    void analyzeFileRequested (const juce::File&) override {}
    void analyzeUrlRequested (const juce::String&) override {}
    void agentChatRequested (const AgentChatRequest& request) override { requestAgentChat (request); }
    void agentCancelRequested (const juce::String& requestId) override;
    void agentSettingsRequested() override;
    void agentSettingsUpdateRequested (const juce::String& settingsJson) override;
    void agentUsageRequested() override;
    void agentUsageResetRequested (const juce::String& hostId) override;
    void agentMemoryRequested (const juce::String& projectId) override;
    void agentMemoryFeedbackSent (const juce::String& feedbackJson) override;
    void providerProbeRequested (const juce::String& providerId) override;
    void providerLoginRequested (const juce::String& providerId, const juce::String& methodId) override;
    void providerKeySetRequested (const juce::String& providerId, const juce::String& key) override;
    void providerKeyDeleteRequested (const juce::String& providerId) override;
    void registryRequested() override;
    AgentApplyOutcome agentActionsRequested (const std::vector<AgentAction>& actions,
                                             const juce::String& undoName) override
    {
        return applyAgentActionBatch (actions, undoName);
    }
    void agentUndoRequested() override { undoAgentActions(); }
    void tempoGenreChangeRequested (int bpm, const juce::String& genre) override { applyChatTempoAndGenre (bpm, genre); }
    /** After a genre-pack decision, the genre's other pending proposals are listed into the chat. */
    void genrePackProposalResolved (const juce::String& method, const juce::String& proposalId,
                                    const juce::String& genreId) override;

    // VisualizationPanel::Listener: the studio browser's pages that go with agent turns.
    void fileOpenRequested (const juce::File&) override {}
    void activeBrowserPageChanged (bool active, const juce::String& address) override;
    void referencePageOpened (const juce::String& address, const juce::String& question) override;

    /** After the agent changed the project (or its step was undone): chains, notes, slots and views follow. */
    void followProjectAfterAgentChange (bool fxChanged, bool notesChanged);

    /** The bridge exists and the link is up or busy with a generation. */
    bool isRepairBackendConnected() const;
    JsonRpcClient& repairRpcClient();
    void showRepairStatus (const juce::String& text, juce::Colour colour);
    /** What a repair call was for, kept until its reply comes back. */
    struct PendingRepair
    {
        ProducerFeedbackPayload payload;
        RepairBarRange range;
    };
    void handleHighlightedRepairReply (const PendingRepair& pending, const JsonRpcResponse& response);
    void handleCritiqueSaved (const juce::String& savedText, bool rating, const JsonRpcResponse& response);
    FeedbackDefaults feedbackDefaults() const;
    void clearRepairOverlays();

    /** Sends over the bridge only while the backend is connected. */
    template <typename Send>
    void sendWhileConnected (Send&& send)
    {
        if (frame.isBackendConnected() && context.backend.getBridge() != nullptr)
            send (*context.backend.getBridge());
    }

    AreaContext& context;
    AppState& appState;
    AreaFrame& frame;
    const AreaPanels& panels;
    std::unique_ptr<JsonRpcClient> repairRpcOverride;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AgentArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentArea)
};
