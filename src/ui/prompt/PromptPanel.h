#pragma once

#include "agent/AgentActionBatch.h"
#include "agent/AgentTurnButtons.h"
#include "state/AppState.h"
#include "backend/AgentAction.h"
#include "backend/AgentChatRequest.h"
#include "backend/AgentSessionContext.h"
#include "backend/DiagnosticsReport.h"
#include "backend/GenrePackProposal.h"
#include "backend/JsonRpcClient.h"
#include "backend/PreferenceFeedback.h"
#include "project/RegenerationRevertRecord.h"
#include "ui/prompt/AgentThreadsFile.h"
#include "ui/prompt/AgentTurnState.h"
#include "ui/prompt/ChatSongSection.h"
#include "ui/prompt/DurationControls.h"
#include "ui/prompt/ExcludeField.h"
#include "ui/prompt/PromptHistoryMenu.h"
#include "ui/prompt/PromptOptions.h"
#include "ui/prompt/PromptStatusLine.h"
#include "ui/prompt/QuickTags.h"
#include "ui/prompt/StemRefineTurns.h"
#include "ui/prompt/TakesControls.h"
#include "ui/prompt/UpdateChecks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

using ProducerFeedbackPayload = PreferenceFeedback;
struct AgentReply;
struct AgentStreamEvent;
class AgentSettingsContent;
class AgentSettingsDialogWindow;
struct GenreMix;
struct GenerationResult;
struct ScorePlanRequest;

namespace Project
{
struct AgentChatMessage;
}

/** The agent sidebar at the window's left edge: the prompt composer and generation options, the
    agent chat and a two-part status line, in a Chat and a Builder mode. It can collapse to a thin
    strip. Message thread only, except setStatus, which any thread may call. */
class PromptPanel : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    private AppState::Listener
{
public:
    class AgentSettingsHost;
    class ChatCards;
    class ChatMessageCard;
    class ComposerResizeHandle;
    class CollapseChevronButton;
    class GenrePackProposals;
    class RegenerationCards;

    using StemRefineContext = ::StemRefineContext;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void generateRequested (const juce::String& prompt) = 0;
        virtual void cancelRequested() = 0;
        virtual void analyzeFileRequested (const juce::File& audioFile) = 0;
        virtual void analyzeUrlRequested (const juce::String& url) = 0;
        virtual void agentChatRequested (const AgentChatRequest&) {}
        virtual void agentCancelRequested (const juce::String& /*requestId*/) {}
        virtual void agentSettingsRequested() {}
        virtual void agentSettingsUpdateRequested (const juce::String& /*settingsJson*/) {}
        virtual void agentUsageRequested() {}
        virtual void agentUsageResetRequested (const juce::String& /*hostId*/) {}
        virtual void agentMemoryRequested (const juce::String& /*projectId*/) {}
        virtual void agentMemoryFeedbackSent (const juce::String& /*feedbackJson*/) {}
        virtual void providerProbeRequested (const juce::String& /*providerId*/) {}
        virtual void providerLoginRequested (const juce::String& /*providerId*/, const juce::String& /*methodId*/) {}
        virtual void providerKeySetRequested (const juce::String& /*providerId*/, const juce::String& /*key*/) {}
        virtual void providerKeyDeleteRequested (const juce::String& /*providerId*/) {}
        virtual void registryRequested() {}
        virtual void tempoGenreChangeRequested (int /*bpm*/, const juce::String& /*genre*/) {}
        /** Applies the batch as one undo step and reports what applied and why the rest was refused. */
        virtual AgentApplyOutcome agentActionsRequested (const std::vector<AgentAction>&,
                                                         const juce::String& /*undoName*/)
        {
            return {};
        }
        virtual void agentUndoRequested() {}
        virtual void genrePackProposalResolved (const juce::String& /*method*/, const juce::String& /*proposalId*/,
                                                const juce::String& /*genreId*/)
        {
        }
        virtual void agentSidebarToggled (bool /*collapsed*/) {}
    };

    /** An empty path selects ".orvane/agent_threads.json" in the home folder. */
    PromptPanel (AppState& appState, const juce::String& threadsFile);
    ~PromptPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================
    // Header
    void setSidebarCollapsed (bool collapsed);
    bool isSidebarCollapsed() const noexcept { return sidebarCollapsed; }
    /** 0 Chat, 1 Builder. */
    void setWorkspaceMode (int mode);
    int getWorkspaceMode() const noexcept { return workspaceMode; }
    bool selectProvider (const juce::String& providerId);
    juce::String getProviderDisplayName (const juce::String& providerId) const;
    juce::String getSelectedProviderId() const;
    juce::String getPlannerProviderFamily() const;
    juce::String getPlannerProviderLabel() const;
    void setAgencyMode (int mode, bool persist);
    /** 1 ask, 2 one click, 3 auto. */
    int getAgencyMode() const noexcept { return agencyMode; }
    const juce::String& getActiveThreadId() const noexcept { return activeThreadId; }
    void setAttachSessionContext (bool attach, bool persist);
    void refreshContextButton();
    /** What goes with an agent turn as "session_context", read from the state and the project now. */
    AgentSessionContext buildSessionContext() const;
    void setActiveBrowserUrl (const juce::String& address);
    /** The roles result cards offer, from the project's track names. */
    void refreshStemRolesFromProject();
    void setStemRoles (const juce::StringArray& roles);
    /** The agent settings dialog, its reply cache and the Sign In throttle (ui/prompt/AgentSettingsHost.h). */
    AgentSettingsHost& getAgentSettings() noexcept { return *agentSettings; }
    /** Opens the one agent settings dialog (or brings the open one back). */
    void openAgentSettings (bool showFirstTab);
    /** Asks the agent to write the prompt of one stem, or drafts one itself while the backend is offline. */
    void requestStemRefine (const StemRefineContext& context);
    /** The reply the panel gives a stem refine turn while the backend is offline. */
    static AgentReply draftOfflineStemReply (const AgentChatRequest& request, const StemRefineContext& context);
    /** The stem refine turns asked for and the last stem asked about. */
    const StemRefineTurns& getStemRefines() const noexcept { return stemRefines; }
    /** Deletes the dialog; replies arriving later are only cached. */
    void closeAgentSettings();
    AgentSettingsDialogWindow* getAgentSettingsDialog() const noexcept;

    //==============================================================================
    // Prompt and options
    /** Empty means the composer's text; nothing happens while a generation runs. */
    void generateFromPrompt (const juce::String& prompt);
    /** Starts an agent turn from the composer text; a blank text starts nothing. */
    void sendAgentMessage();
    /** Ends the running turn and marks its card "[Cancelled]"; false when no turn runs. */
    bool cancelAgentTurn();
    /** Ends the running turn without touching its card, before the chat is switched or cleared. */
    void abandonAgentTurn();
    /** Empties the active thread and the chat, and shows the starter card. */
    void clearAgentConversation();
    void updateAgentSendButton();
    /** The running turn, the cancelled ones and the prompt the next message refines (ui/prompt/AgentTurnState.h). */
    AgentTurnState& getAgentTurn() noexcept { return agentTurn; }
    bool isAgentTurnBusy() const noexcept { return agentTurn.isBusy(); }
    const juce::String& getPendingRequestId() const noexcept { return agentTurn.getRequestId(); }
    /** The suggested prompt the next message refines; empty for a plain chat turn. */
    const juce::String& getRefineBasePrompt() const noexcept { return agentTurn.getRefineBase(); }
    /** The composer's trimmed text (or the last prompt used), with " negative prompt: " and the exclusions. */
    juce::String getPromptWithNegative() const;
    juce::String getComposerText() const { return composerEditor.getText(); }
    /** The Exclude button, the negative prompt's field and its label (ui/prompt/ExcludeField.h). */
    ExcludeField& getExclude() noexcept { return exclude; }
    const ExcludeField& getExclude() const noexcept { return exclude; }
    void appendToComposer (const juce::String& text);
    void useReferencePage (const juce::String& title, const juce::String& url);
    /** The length, genre and vocal pocket a request takes, kept with the duration controls
        (ui/prompt/PromptOptions.h). */
    PromptOptions& getOptions() noexcept { return options; }
    const PromptOptions& getOptions() const noexcept { return options; }
    /** The duration box, the label and the bars slider (ui/prompt/DurationControls.h). */
    DurationControls& getDurationControls() noexcept { return durationControls; }
    /** The takes box, the label and the takes slider (ui/prompt/TakesControls.h). */
    TakesControls& getTakesControls() noexcept { return takesControls; }
    void noteTargetedRegeneration (const juce::String& title, const juce::String& message);
    /** The regeneration cards: the next one's notice and Revert (ui/prompt/RegenerationCards.h). */
    RegenerationCards& getRegenerationCards() noexcept { return *regenerationCards; }

    juce::var requestVocalOverdub (const ScorePlanRequest& request, JsonRpcCallback callback);
    /** Asks the backend to compose a genre mix into a pack (JSON-RPC "genre/compose_mix"). */
    juce::var requestGenreMixComposition (const GenreMix& mix, JsonRpcCallback callback);

    //==============================================================================
    // Status line
    /** Any thread; the pill shows the status cut to 24 characters and the detail cut to 64. */
    void setStatus (const juce::String& status, const juce::String& detail);
    juce::String getStatusText() const { return statusLine.getStatusLabel().getText(); }
    juce::String getStatusDetail() const { return statusLine.getDetailLabel().getText(); }
    juce::Label& getStatusLabel() noexcept { return statusLine.getStatusLabel(); }
    juce::Label& getStatusDetailLabel() noexcept { return statusLine.getDetailLabel(); }
    juce::Colour getStatusColour() const { return statusLine.getStatusLabel().findColour (juce::Label::textColourId); }
    bool isGenerating() const noexcept { return generating; }

    //==============================================================================
    // Chat
    /** The chat's cards, their viewport and their layout (ui/prompt/ChatCards.h). */
    ChatCards& getChatCards() noexcept { return *chatCards; }
    const ChatCards& getChatCards() const noexcept { return *chatCards; }
    /** A system card; with a prompt it offers the given first button (or "New Variation") and
        "Use in Composer". With `store` the card is kept in the active thread too. */
    ChatMessageCard& addAgentMessageCard (const juce::String& header, const juce::String& body,
                                          const juce::String& prompt, const juce::String& firstButtonLabel,
                                          bool store);
    ChatMessageCard& addUserMessageCard (const juce::String& text, bool store);
    /** The card an empty conversation shows, with three example prompts that start a generation. */
    ChatMessageCard& showStarterPrompts();
    /** True when a neural-stem request with this key may start now; refuses a repeat within 1.5 s. */
    bool acceptNeuralStemRequest (juce::int64 requestKey);
    /** Gives a result card its feedback controls, with this song's sections and roles, and wires them. */
    void bindSectionPickerToCard (ChatMessageCard& card, const juce::String& genre);
    /** The sections result cards offer: the song's own, or a default form of the project's length. */
    std::vector<ChatSongSection> getSongSections() const;
    juce::StringArray getStemRolesForCards() const;
    void setHighlightedSections (const std::vector<ChatSongSection>& sections);
    ProducerFeedbackPayload buildFeedbackPayload (int signal, const juce::String& critique,
                                                  const juce::StringArray& sections,
                                                  const std::vector<std::pair<int, int>>& barRanges,
                                                  const juce::StringArray& roles) const;

    /** Any thread: the verifier report and audio audit of a generation, on its chat card. */
    void showGenerationAudit (const juce::String& reportJson, const juce::String& auditJson);
    void presentGenerationAudit (const juce::String& reportJson, const juce::String& auditJson);
    /** Any thread: a new "Verifier Audit" card for a result that carries a report. */
    void showGenerationResultAudit (const GenerationResult& result);
    /** Any thread, always posted: the "Reference Analysis" card with "Generate From Hints". */
    void postReferenceAnalysisCard (const juce::String& summary, const juce::String& hints);
    void showReferenceAnalysisCard (const juce::String& summary, const juce::String& hints);
    void showAnalyzeUrlDialog();
    juce::AlertWindow* getAnalyzeUrlDialog() const noexcept { return analyzeUrlDialog.getComponent(); }
    /** The genre-pack proposal cards and their decisions (ui/prompt/GenrePackProposals.h). */
    GenrePackProposals& getProposals() noexcept { return *proposals; }
    /** Any thread: the reply or stream event of an agent turn, handled on the message thread. */
    void runAgentTurnAsync (const AgentReply& reply);
    void handleAgentStreamEventAsync (const AgentStreamEvent& event);
    void handleAgentReply (const AgentReply& reply);
    void handleAgentStreamEvent (const AgentStreamEvent& event);
    /** A turn card's outcome ("kept" 1, "undone" -1) as preference feedback, to the backend and the listeners. */
    void recordTurnOutcomeFeedback (const juce::String& outcome, int signal, const juce::String& genre,
                                    const juce::String& provider, double verifierReward, double dwellSeconds);
    void restoreAgentChatState();
    /** The "Threads" button's menu: new, clear, delete, the vocal entries and the saved threads. */
    void showThreadsMenu();
    void handleThreadsMenuResult (int result);
    /** Creates (or reuses the first empty) thread with the current provider and mode, and shows it. */
    juce::String newThread();
    /** False when the store refused (no such thread, or the only one). */
    bool deleteCurrentThread();
    void selectThread (const juce::String& threadId);
    /** The chat's cards rebuilt from the thread's stored messages; the starter card when it has none. */
    void rebuildThreadCards (const juce::String& threadId);
    void setVocalPocketMode (bool enabled);
    void requestVocalOverdub();
    juce::TextButton& getThreadsButton() noexcept { return threadsButton; }
    /** The threads file that mirrors the project's conversations (ui/prompt/AgentThreadsFile.h). */
    AgentThreadsFile& getThreadsFile() noexcept { return threadsFile; }

    /** Rebuilds the provider box from an "/agent/providers" reply; a reply without providers changes nothing. */
    void handleAgentProviders (const juce::String& json);

    //==============================================================================
    /** The update check and download behind the settings' update card. */
    UpdateChecks& getUpdates() noexcept { return updates; }

    /** The History button's menu and the prompt store behind it (ui/prompt/PromptHistoryMenu.h). */
    PromptHistoryMenu& getHistoryMenu() noexcept { return historyMenu; }
    juce::TextButton& getHistoryButton() noexcept { return historyButton; }

    //==============================================================================
    // Parts of the panel, for the window and for tests
    AgentBridgeClient& getRpcClient() noexcept { return rpcClient; }
    /** Every prompt generated from, kept in "prompt_history.json". */
    PromptHistoryStore& getPromptHistory() noexcept { return historyMenu.getStore(); }

    /** A notice the user must read (a file of the panel's set aside at start): it goes to this
        callback, or waits for takePendingNotices while the callback is unset. */
    std::function<void (const juce::String&)> onNoticeToKeep;
    juce::StringArray takePendingNotices();
    juce::TextEditor& getComposerEditor() noexcept { return composerEditor; }
    juce::TextButton& getGenerateButton() noexcept { return generateButton; }
    juce::TextButton& getAskButton() noexcept { return askButton; }
    juce::ComboBox& getAgencyModeBox() noexcept { return agencyModeBox; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getAnalyzeButton() noexcept { return analyzeButton; }
    /** The "Quick Tags" label and the tag buttons (ui/prompt/QuickTags.h). */
    QuickTags& getQuickTags() noexcept { return quickTags; }
    ComposerResizeHandle& getResizeHandle() noexcept { return *resizeHandle; }
    CollapseChevronButton& getCollapseButton() noexcept { return *collapseButton; }
    int getComposerHeight() const noexcept { return composerHeight; }
    void setComposerHeight (int height);

    std::function<void (const juce::StringArray&, const std::vector<std::pair<int, int>>&, const juce::StringArray&)>
        onHighlightMarksChanged;
    std::function<void (const ProducerFeedbackPayload&)> onPreferenceFeedback;
    std::function<void (const ProducerFeedbackPayload&)> onRepairHighlightedSections;
    std::function<void (const StemRefineContext&, const juce::String&, const juce::String&)> onRefineStemInPlace;
    std::function<void (const StemRefineContext&, const juce::String&, const juce::String&)> onNewStem;
    std::function<bool()> isGenerationRunning;
    /** Asked before a generation is started: why none can start now (the window's status line
        says so too), or empty. A refused Generate leaves the composer, the chat and the project
        as they were. */
    std::function<juce::String()> refuseGeneration;
    /** Before a Generate touches anything: the window asks about unsaved work and calls `generate`
        once the song may be replaced, or never. Unset, Generate goes ahead. */
    std::function<void (std::function<void()> generate)> beforeNewSong;
    std::function<bool()> isStemGenerationRunning;
    std::function<void()> onGenrePacksChanged;
    std::function<void()> onVocalOverdubRequested;
    std::function<void (const juce::String&)> onRepairRequested;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    /** Generate once the window has let the song be replaced. */
    void startGenerationFromPrompt (const juce::String& prompt);
    void createHeader();
    void createComposer();
    void createOptions();
    void createActions();
    void layoutChat (int top, int height);
    void layoutBuilder (int top, int height);
    int composerLimitFor (int columnHeight, bool oneRow) const;

    void submitFromComposer();
    void submitToGeneration();
    /** Generate with nothing typed: the status says what to type. */
    void sayWhatToType();
    void sayWhatToAsk();
    void showAnalyzeMenu();
    void chooseFileToAnalyze();
    void onProviderChanged();
    void setComposerControlsEnabled (bool enabled);
    void updateGenerateButton();
    AgentSessionContext buildSessionSnapshot (bool withProjectSnapshot) const;
    ChatMessageCard& addAuditCard (const juce::String& body);
    void applyRepairPrompt (const DiagnosticsReport& report, const juce::String& reportJson);
    /** A result card's like, dislike, critique or repair, with the card's genre and age, to the window or the backend. */
    void sendCardFeedback (ProducerFeedbackPayload payload, ChatMessageCard* card, const juce::String& genre, bool repair,
                           const juce::String& statusText);
    /** Gives the buttons of a finished agent turn the actions their labels name. */
    /** A turn's "/agent/chat" request with the panel's and the project's values, and the thread's
        history as it is now. */
    AgentChatRequest makeAgentTurnRequest (const juce::String& message) const;
    struct AgentTurnPlan;
    void wireAgentTurnCard (ChatMessageCard& card, const AgentReply& reply, const AgentTurnPlan& plan,
                            const std::array<AgentTurnButton, 3>& buttons);
    static void showActionsApplied (ChatMessageCard& card, int count, bool hasPrompt, std::function<void()> undo,
                                    std::function<void()> generate);
    /** A stored agent message as a card again, with the buttons its actions and the current mode give. */
    ChatMessageCard& addRestoredAgentCard (const Project::AgentChatMessage& message);
    ChatMessageCard& addLiveAgentCard (const juce::String& header, const juce::String& body,
                                       const juce::String& requestId);

    // Status and the generation's notices
    void resetAgentStateForProject();
    void showGenerationStarted();
    void showGenerationFinished (const juce::String& outputFile);
    void showGenerationError (const juce::String& errorText);
    void showGenerationCancelled();
    void showBackendStatus (bool connected);
    void handleStateChanged();
    /** Runs `step` now on the message thread, else posts it; dropped once the panel is gone. */
    void onMessageThread (std::function<void (PromptPanel&)> step, bool alwaysPost);

    void projectCleared() override;
    void projectLoaded (const juce::File&) override;
    void generationStarted() override;
    void progressChanged (const GenerationProgressInfo&) override;
    void generationCompleted (const juce::String& outputFile) override;
    void generationFailed (const juce::String& message) override;
    void generationCancelled() override;
    void backendConnectionChanged (bool connected) override;
    void stateChanged() override;
    void bpmChanged (int bpm) override;

    AppState& appState;
    juce::ListenerList<Listener> listeners;

    juce::ComboBox workspaceModeBox, providerBox, agencyModeBox;
    juce::TextButton threadsButton{ "Threads" }, settingsButton{ "Settings" };
    std::unique_ptr<CollapseChevronButton> collapseButton;
    juce::StringArray providerIds;
    std::unordered_map<std::string, juce::String> providerLabels;
    juce::String customProviderId;
    juce::String providerId{ "orvane_local" }, providerLabel{ "Orvane Local" };
    int workspaceMode = 0;
    int agencyMode = 2;
    bool sidebarCollapsed = false;
    juce::String activeThreadId{ "default" };
    AgentTurnState agentTurn;
    AgentSessionContext sessionContext;
    AgentThreadsFile threadsFile;
    juce::TextButton contextButton;
    std::unique_ptr<ChatCards> chatCards;
    juce::StringArray pendingNotices;
    void keepNotice (const juce::String& text);
    juce::TextButton askButton{ "Ask" };
    std::unique_ptr<ComposerResizeHandle> resizeHandle;
    int composerHeight = 76;
    int composerDragStartHeight = 76;
    juce::TextEditor composerEditor;
    QuickTags quickTags{ composerEditor };
    // The composer's text as a reference page last left it: a later page may replace that, never
    // what the user typed.
    juce::String referenceText;
    juce::Label promptLabel;
    ExcludeField exclude{ [this] { resized(); }, [this] { submitToGeneration(); } };
    DurationControls durationControls{ appState.getBars() };
    TakesControls takesControls{ appState, [this] { resized(); } };
    juce::TextButton generateButton{ "Generate" }, cancelButton{ "Cancel" };
    juce::TextButton analyzeButton{ "Analyze" }, historyButton{ "History" };
    PromptHistoryMenu historyMenu{ appState, composerEditor, historyButton };
    PromptStatusLine statusLine{ [this] { resized(); } };
    PromptOptions options;
    bool fileDragHover = false, generating = false, backendConnected = false, progressSeen = false;
    GenerationProgressInfo lastProgress;
    std::unique_ptr<juce::FileChooser> analyzeChooser;
    juce::Component::SafePointer<juce::AlertWindow> analyzeUrlDialog;
    std::vector<ChatSongSection> highlightedSections;
    juce::StringArray stemRoles;
    std::map<juce::int64, juce::int64> neuralStemAcceptedMs;
    AgentBridgeClient rpcClient{ "http://127.0.0.1:8765" };
    StemRefineTurns stemRefines;
    std::unique_ptr<GenrePackProposals> proposals;
    std::unique_ptr<RegenerationCards> regenerationCards;
    std::unique_ptr<AgentSettingsHost> agentSettings;
    UpdateChecks updates{ appState.getUpdateManifestUrl(), [this] { return openSettingsContent(); } };
    AgentSettingsContent* openSettingsContent() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PromptPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptPanel)
};
