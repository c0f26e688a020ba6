#pragma once

#include "app/AppState.h"
#include "backend/AgentAction.h"
#include "backend/AgentChatRequest.h"
#include "backend/DiagnosticsReport.h"
#include "backend/JsonRpcClient.h"
#include "backend/PreferenceFeedback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

using ProducerFeedbackPayload = PreferenceFeedback;

/** The agent sidebar at the window's left edge: the prompt composer and generation options, the
    agent chat and a two-part status line. It can collapse to a thin strip. Message thread only,
    except setStatus, which any thread may call. */
class PromptPanel : public juce::Component, private AppState::Listener
{
public:
    /** One stem to refine, passed by value from the main component to the panel and back. */
    struct StemRefineContext
    {
        int trackIndex = -1;
        int audioTrackId = -1;
        int clipIndex = -1;
        juce::String stemName;
        juce::String role;
        int startBar = 1;
        int barCount = 16;
        float loudnessLufs = -120.0f;
        float peakDbfs = -120.0f;
        juce::String conditioningMode;
        juce::String genre;
        int bpm = 0;
        juce::String key, scale, songPrompt, sectionMap, activeTracks, direction;
    };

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
        virtual void providerLoginRequested (const juce::String& /*providerId*/,
                                             const juce::String& /*methodId*/)
        {
        }
        virtual void providerKeySetRequested (const juce::String& /*providerId*/, const juce::String& /*key*/)
        {
        }
        virtual void providerKeyDeleteRequested (const juce::String& /*providerId*/) {}
        virtual void registryRequested() {}
        virtual void tempoGenreChangeRequested (int /*bpm*/, const juce::String& /*genre*/) {}
        virtual void agentActionsRequested (const std::vector<AgentAction>&, const juce::String& /*undoName*/)
        {
        }
        virtual void agentUndoRequested() {}
        virtual void promptTextInserted (const DiagnosticsReport&) {}
        virtual void agentFeedbackSent (const ProducerFeedbackPayload&) {}
        virtual void genrePackProposalResolved (const juce::String& /*method*/,
                                                const juce::String& /*proposalId*/,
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

    void setSidebarCollapsed (bool collapsed);
    bool isSidebarCollapsed() const noexcept { return sidebarCollapsed; }

    /** Any thread; the pill shows the status cut to 24 characters and the detail cut to 64. */
    void setStatus (const juce::String& status, const juce::String& detail);
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::String getStatusDetail() const { return statusDetailLabel.getText(); }

    /** The composer's trimmed text (or the last submitted prompt), plus the exclusions. */
    juce::String getPromptText() const;
    juce::TextEditor& getComposerEditor() noexcept { return composerEditor; }
    /** Empty means the composer's text; nothing happens for a blank prompt or while generating. */
    void generateFromPrompt (const juce::String& prompt);
    void openAgentSettings (bool showFirstTab);
    void setGenre (const juce::String& genreId, const juce::String& label);

    AgentBridgeClient& getRpcClient() noexcept { return rpcClient; }
    bool isGenerating() const noexcept { return generating; }

    std::function<void (
        const juce::StringArray&, const std::vector<std::pair<int, int>>&, const juce::StringArray&)>
        onHighlightMarksChanged;
    std::function<void (const ProducerFeedbackPayload&)> onPreferenceFeedback;
    std::function<void (const ProducerFeedbackPayload&)> onRepairHighlightedSections;
    std::function<void()> onRevertRegeneration;
    std::function<void (const StemRefineContext&, const juce::String&, const juce::String&)>
        onRefineStemInPlace;
    std::function<void (const StemRefineContext&, const juce::String&, const juce::String&)> onNewStem;
    std::function<bool()> isGenerationRunning;
    std::function<void()> onGenrePacksChanged;
    std::function<void()> onVocalOverdubRequested;
    std::function<void (const juce::String&)> onRepairRequested;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void showGenerating (bool isRunning);
    void generationStarted() override { showGenerating (true); }
    void generationFinished() override { showGenerating (false); }
    void backendConnectionChanged (bool connected) override;

    AppState& appState;
    juce::ListenerList<Listener> listeners;
    juce::String threadsFile;

    juce::ComboBox workspaceModeBox, providerBox, agencyModeBox, durationBox, takesBox;
    juce::TextButton threadsButton{ "Threads" }, settingsButton{ "Settings" }, collapseButton{ "<" };
    juce::TextButton contextButton{ "Session context: attached" }, excludeButton{ "Exclude" };
    juce::TextButton askButton{ "Ask Agent" }, generateButton{ "Generate" }, cancelButton{ "Cancel" };
    juce::TextButton analyzeButton{ "Analyze" }, historyButton{ "History" };
    juce::Viewport chatViewport;
    juce::Component chatContent;
    juce::TextEditor composerEditor;
    juce::Label statusLabel, statusDetailLabel;

    bool sidebarCollapsed = false;
    int composerHeight = 76;
    bool generating = false;
    bool backendConnected = false;
    juce::String lastPrompt;
    juce::String genreId{ "auto" }, genreLabel{ "Auto" };

    AgentBridgeClient rpcClient{ "http://127.0.0.1:8765" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptPanel)
};
