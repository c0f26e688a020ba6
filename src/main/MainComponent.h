#pragma once

#include "backend/AnalysisResult.h"
#include "backend/OSCBridge.h"
#include "main/AreaContext.h"
#include "main/BackendLink.h"
#include "main/BackendNotices.h"
#include "main/MainComponentFrame.h"
#include "main/MainKeyCommands.h"
#include "main/MasterReferenceSwitch.h"
#include "main/WindowControls.h"
#include "main/agent/AgentArea.h"
#include "main/common/ProjectEngineFollower.h"
#include "main/common/ProjectEngineSync.h"
#include "main/common/RegenerationRules.h"
#include "main/generation/GenerationArea.h"
#include "main/generation/ReferenceAnalysisArea.h"
#include "main/generation/RegenerationArea.h"
#include "main/recording/RecordingCommands.h"
#include "main/stems/NeuralStemJob.h"
#include "main/toolwindows/ToolWindowsArea.h"
#include "state/AppState.h"
#include "state/SongTimeline.h"
#include "ui/arrangement/TakeLanePanel.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/ControlsPanel.h"
#include "ui/prompt/ControlsWindow.h"
#include "ui/prompt/GenreSelector.h"
#include "ui/prompt/ProgressOverlay.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/DragHandle.h"
#include "ui/workspace/VisualizationPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class EngineMidiRefresh;
class FilesArea;
class InstrumentsArea;
class MixArea;
class RecordingArea;
class StemsArea;
class TakesArea;
class TextFieldEscape;

namespace hxv
{
class AudioEngine;
}

namespace UI
{
class MixerComponent;
class NoticeArea;
class TextFieldFocusKeeper;
}

/** The main window's content, the frame of the areas: it builds the panels and the area controllers,
    lays them out, and hands each step the user or the backend asks for to the area that carries it
    out. Its relays are MainComponentFrame (what the areas ask of the frame), BackendNotices (the
    bridge's notices) and WindowControls (the transport bar, the song's time line and the shortcuts).
    AppState and the engine belong to the application and outlive it. Message thread only. */
class MainComponent : public juce::Component,
                      private AppState::Listener,
                      private PromptPanel::Listener,
                      private VisualizationPanel::Listener,
                      private ProjectEngineFollower::Host,
                      private MasteringSuitePanel::Listener,
                      private juce::Timer,
                      private hxv::AudioEngine::Listener,
                      public juce::FileDragAndDropTarget,
                      public juce::TooltipClient
{
public:
    /** The drag handle between the agent sidebar and the workspace. */
    class SidebarResizeHandle : public DragHandle
    {
    public:
        SidebarResizeHandle();

        void paint (juce::Graphics&) override;
    };

    /** The docked panel under the workspace, and the Tools menu's ids. */
    enum DockedPanel
    {
        noDockedPanel = ToolWindowsArea::noDockedPanel,
        fxChainDock = ToolWindowsArea::fxChainDock,
        mixerDock = ToolWindowsArea::mixerDock,
        takeLanesDock = ToolWindowsArea::takeLanesDock,
        controlsWindowId = ToolWindowsArea::controlsWindowId,
        instrumentLibraryWindowId = ToolWindowsArea::instrumentLibraryWindowId,
        expansionPacksWindowId = ToolWindowsArea::expansionPacksWindowId,
        masteringWindowId = ToolWindowsArea::masteringWindowId,
        spectrumWindowId = ToolWindowsArea::spectrumWindowId,
        scanVst3MenuId = ToolWindowsArea::scanVst3MenuId
    };

    /** How long the pointer rests on a control before its hint shows. */
    static constexpr int tooltipDelayMs = 700;

    MainComponent (AppState& appState, hxv::AudioEngine& engine);
    /** Tests pass their own ports and launcher settings. */
    MainComponent (AppState& appState, hxv::AudioEngine& engine, BackendLink::Settings backendSettings);
    /** Takes a link whose launcher may have been started early (BackendLink::startLauncherEarly). */
    MainComponent (AppState& appState, hxv::AudioEngine& engine, std::unique_ptr<BackendLink> startedBackend);
    ~MainComponent() override;

    //==============================================================================
    // The areas: each owns its state and answers its own panels.
    /** The road from a prompt to a song: the workflow, the genre in use, the song in hand, the summary. */
    GenerationArea& getGeneration() noexcept { return *generation; }
    /** Bar-range regeneration and its revert point. */
    RegenerationArea& getRegeneration() noexcept { return *regeneration; }
    ReferenceAnalysisArea& getReferenceAnalysis() noexcept { return *analysis; }
    TakesArea& getTakes() noexcept { return *takes; }
    /** Neural stems and vocal overdub. */
    StemsArea& getStems() noexcept { return *stems; }
    /** The record command, with its count-in and the transport's metronome and tempo. */
    RecordingCommands& getRecording() noexcept;
    /** Saving, opening, importing, the WAV bounces and the project's load. */
    FilesArea& getFiles() noexcept { return *files; }
    /** Track instruments, the instrument library, expansions and plug-ins. */
    InstrumentsArea& getInstruments() noexcept { return *instruments; }

    //==============================================================================
    // The panels, the backend link and the layout.
    BackendLink& getBackend() noexcept { return *backend; }
    OSCBridge* getOscBridge() const noexcept { return backend->getBridge(); }
    TransportComponent* getTransportBar() const noexcept { return transportBar.get(); }
    /** The tempo, the loop range and the song's sections. */
    SongTimeline& getSongTimeline() noexcept { return songTimeline; }
    PromptPanel* getPromptPanel() const noexcept { return promptPanel.get(); }
    SidebarResizeHandle* getSidebarHandle() const noexcept { return sidebarHandle.get(); }
    ProgressOverlay* getProgressOverlay() const noexcept { return progressOverlay.get(); }
    VisualizationPanel* getWorkspace() const noexcept { return workspace.get(); }
    GenreSelector* getGenreSelector() const noexcept { return genreSelector.get(); }
    InstrumentBrowserPanel* getInstrumentBrowser() const noexcept { return instrumentBrowser.get(); }
    ExpansionBrowserPanel* getExpansionBrowser() const noexcept { return expansionBrowser.get(); }
    FXChainPanel* getFxChainPanel() const noexcept { return fxChainPanel.get(); }
    UI::MixerComponent* getMixer() const noexcept { return mixer.get(); }
    TakeLanePanel* getTakeLanePanel() const noexcept { return takeLanePanel.get(); }
    UI::NoticeArea* getNoticeArea() const noexcept { return noticeArea.get(); }
    EngineMidiRefresh& getMidiRefresh() noexcept { return *midiRefresh; }
    int getSidebarWidth() const noexcept { return sidebarWidth; }
    int getMargin() const noexcept { return margin; }
    juce::Rectangle<int> getWorkspaceBounds() const noexcept { return workspaceBounds; }
    juce::Rectangle<int> getStatusArea() const noexcept { return statusArea; }
    /** The layout rules: the margin for a width, the transport bar for a height, the agent sidebar. */
    static int marginFor (int width);
    static int transportHeightFor (int height);
    static int sidebarWidthFor (int storedWidth, int contentWidth, bool collapsed);

    // The status line and the notices.
    const juce::String& getStatusText() const noexcept { return statusText; }
    /** Replaces the status text and repaints at once. */
    void setStatusText (const juce::String& text);
    /** A notice kept in the notice area until it is read; the status line shows it too. */
    void keepNotice (const juce::String& text);
    /** The backend's errors that answer no waiting request: one notice, later ones counted into it
        until it is read. */
    void gatherBackendError (const juce::String& message);
    bool isBackendConnected() const noexcept { return backendConnected; }
    /** What the status strip says of the backend link. */
    juce::String getBackendStatusText() const;
    int getContentChangeCounter() const noexcept { return contentChangeCounter; }

    //==============================================================================
    // The entry points: each hands over to the area that carries it out.

    // Files (main/files/).
    void saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone);
    void handleSaveChooserResult (const juce::File& chosen, const juce::String& defaultExtension,
                                  std::function<void (bool saved)> onDone);
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** Adds an audio file as a new audio track. */
    bool importAudioFileAsTrack (const juce::File& file, bool atPlayhead, bool copyIntoImports);
    void exportMixWav();
    void exportMasterWav();
    void exportLiveMixWav();
    void auditionMasterReference (const juce::File& file);
    void onProjectLoaded (const juce::File& projectFile);
    void onProjectReset();
    void storeDurationPresetInProject();
    void restoreDurationPresetFromProject();

    // The agent and its repair flows (main/agent/).
    /** Applies the agent's DAW actions as one undo step and brings the engine and views along. */
    AgentApplyOutcome applyAgentActionBatch (const std::vector<AgentAction>& actions, const juce::String& undoName);
    /** An agent-chosen genre: the selector, the theme and the next request follow it. */
    void followGenre (const juce::String& genre);
    /** Undoes the last agent batch only; a user's own edit on top is left alone. */
    bool undoAgentActions();
    /** Sends an agent turn, filling in what the request leaves open (genre, tempo, key, snapshot). */
    void requestAgentChat (const AgentChatRequest& request);
    /** A tempo (used only within 40..240) and genre chosen in the chat. */
    void applyChatTempoAndGenre (int bpm, const juce::String& genre);
    /** The prompt panel's repair of highlighted bars, sections or tracks after a critique. */
    void runTargetedSectionRepair (const ProducerFeedbackPayload& payload);
    /** Stores a critique, like, dislike or manual-edit outcome with the backend. */
    void recordManualEditFeedback (const ProducerFeedbackPayload& payload);
    /** Sends a one-click repair of the verifier's faults as an agent refine turn. */
    void dispatchVerifierRepair (const juce::String& reportJson);
    /** Sends the repair and feedback calls to another endpoint than the prompt panel's client. */
    void setRepairRpcEndpoint (const juce::String& endpoint);

    // Generation, regeneration and reference analysis (main/generation/).
    /** Makes a new bridge (the old one goes after it), listens to it and connects it. */
    bool connectOscBridge();
    void refreshArmedOverridesLabel();
    void genreChanged (const juce::String& genreId, const GenrePackInfo& pack);
    void backgroundRequested();
    void sponsorLinkOpened (const juce::String& url, const SponsorCard& card, const juce::String& sponsor);
    void applyGlobalControls (const juce::var& controls);
    void clearGlobalControls (const juce::StringArray& keys);
    /** Regenerates bars [startBar, endBar) of the named tracks (all when none), keeping a revert. */
    void startRegeneration (int startBar, int endBar, const juce::StringArray& trackNames,
                            const juce::String& critique, const juce::StringArray& sectionNames);
    /** The regeneration a targeted repair asks for, with its notes as the critique. */
    void requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                      const juce::String& notes, const juce::StringArray& sectionNames);
    /** Brings back the MIDI, Master WAV and settings from before the last regeneration, once. */
    void revertLastRegeneration();
    const RegenerationUndoSnapshot& getRegenerationUndo() const noexcept { return regeneration->getRegenerationUndo(); }
    void applyAnalysisResult (const AnalysisResult& analysis);

    // Takes (main/takes/).
    void selectTrackTake (int trackIndex, int takeNumber);
    bool refreshTakeLanes (const juce::String& description, bool showPanel);
    void reloadEngineMidiFromProject (bool startPlayback);
    std::map<juce::String, juce::String> buildBackendCompSelection() const;

    // Neural stems and vocal overdub (main/stems/).
    void prepareStemRequestForClip (int trackIndex, int audioTrackId, int clipIndex);
    void startNeuralStemGeneration (const VisualizationPanel::NeuralStemUiRequest& request);
    void setNeuralStemStatus (const juce::String& text, juce::Colour colour, bool alsoPromptPanel);
    juce::StringArray muteTracksMatchingRole (const juce::String& role);
    bool addNeuralStemTrack (const juce::String& role, const juce::File& file, int bar, double tempo,
                             bool muteMatching, StemAudioLevel level = {});
    bool replaceNeuralStemInPlace (int trackIndex, int clipIndex, const juce::String& role, const juce::File& file,
                                   int bar, double tempo, StemAudioLevel level = {});
    void orchestrateVocalOverdub();
    juce::String findLatestRecordedAudioClip() const;

    // Track instruments and plug-ins (main/instruments/).
    void sfzFileChosen (int trackIndex, const juce::File& file);
    void sf2FileChosen (int trackIndex, const juce::File& file);
    void ensureTrackSlots (int slot);
    void autoAssignTrackInstruments (const juce::String& genre);
    void applyResultTrackPresets (const juce::String& synthMacrosJson);
    void noteTracksReplaced();
    void openTrackPluginEditor (int trackIndex);
    void closeTrackPluginEditor (int trackIndex, bool storeState);
    void storeTrackPluginState (int trackIndex);
    void vst3ScanProgress (const juce::String& name, float fraction);
    void vst3ScanFinished (int count);
    void syncVst3PluginsToCatalog (bool save);
    void registerVst3InstrumentsWithBackend (const std::vector<hxv::PluginInstrumentInfo>& plugins);
    void importFolderIntoBackendCatalog (const juce::File& folder, bool copyIntoLibrary);

    // The mix and the engine (main/mix/).
    /** Plays the live MIDI through the track instruments, or the backend's mastered reference. */
    void setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade);
    /** One tick of the master-gain fade. */
    void stepMasterGainRamp();
    MasterReferenceSwitch& getMasterReferenceSwitch() noexcept;
    /** Makes the engine match the project: track slots and instruments, audio tracks, chains. */
    void syncTracksToEngine();
    void scheduleEngineMidiRefresh();
    void refreshEngineMidiIfPending();

    // Tool windows and pop-out views (main/toolwindows/).
    /** Shows, hides or switches the docked panel under the workspace. */
    void showDockedPanel (int kind) { toolWindows->showDockedPanel (kind); }
    /** The Tools ids: 2 FX chain, 4 mixer and 5 take lanes dock under the workspace. */
    void openToolWindow (int panelId) { toolWindows->openToolWindow (panelId); }
    /** The Tools entries this window opens; the others are offered disabled. */
    static bool canOpenToolWindow (int panelId) { return ToolWindowsArea::canOpenToolWindow (panelId); }
    bool isToolPanelShowing (int panelId) const { return toolWindows->isToolPanelShowing (panelId); }
    ControlsWindow* getControlsWindow() const noexcept { return toolWindows->getControlsWindow(); }
    static const juce::String spectrumWindowTitle;
    /** Floats the studio browser in its own window, or docks it back into its tab. */
    void openStudioBrowserWindow() { toolWindows->openStudioBrowserWindow(); }
    /** Floats the spectrum view in its own window, or docks it back. */
    void toggleSpectrumWindow() { toolWindows->toggleSpectrumWindow(); }
    /** Hands a web address to the live sampler's grab; false when it was refused. */
    bool sendUrlToLiveSampler (const juce::String& address) { return toolWindows->sendUrlToLiveSampler (address); }
    /** The sandbox's hand-offs: a WAV for the chop editor, a MIDI file for the song. */
    void loadSandboxWavIntoLiveSampler (const juce::File& file) { toolWindows->loadSandboxWavIntoLiveSampler (file); }
    void loadSandboxMidi (const juce::File& file) { toolWindows->loadSandboxMidi (file); }
    juce::DocumentWindow* getMasteringWindow() const noexcept { return toolWindows->getMasteringWindow(); }
    MasteringSuitePanel* getMasteringPanel() const noexcept { return toolWindows->getMasteringPanel(); }
    juce::ResizableWindow* getSpectrumWindow() const noexcept { return toolWindows->getSpectrumWindow(); }
    juce::ResizableWindow* getStudioBrowserWindow() const noexcept { return toolWindows->getStudioBrowserWindow(); }
    bool isSpectrumWindowFloating() const noexcept { return toolWindows->isSpectrumWindowFloating(); }
    bool isStudioBrowserWindowFloating() const noexcept { return toolWindows->isStudioBrowserWindowFloating(); }

    // The backend's notices, which BackendNotices hands on from the bridge: each goes to its area.
    void backendConnectionChanged (bool connected) override;
    void generationProgressReceived (float percent, const juce::String& step, const juce::String& message);
    void generationAcknowledged (const juce::String& requestId, const juce::String& taskId);
    void generationCompleted (const GenerationResult&);
    void backendErrorReceived (int code, const juce::String& message);
    void schemaVersionWarning (int clientVersion, int serverVersion, const juce::String& message);
    void genresReceived (const juce::String& json);
    void instrumentsLoaded (const juce::String& json);
    void expansionListReceived (const juce::String& json);
    void expansionInstrumentsReceived (const juce::String& json);
    void expansionResolveReceived (const juce::String& json);
    void analysisCompleted (const AnalysisResult&);
    void analysisFailed (int code, const juce::String& message);
    void takesAvailable (const juce::String& json);
    void takeSelected (const juce::String& track, const juce::String& takeId);
    void takeRendered (const juce::String& track, const juce::String& outputPath);
    void agentReplyReceived (const AgentReply&);
    void agentStreamReceived (const AgentStreamEvent&);
    void agentProvidersReceived (const juce::String& json);
    void agentSettingsReceived (const juce::String& json);
    void agentUsageReceived (const juce::String& json);
    void agentMemoryReceived (const juce::String& json);
    void agentProviderProbeReceived (const juce::String& json);
    void agentProviderLoginReceived (const juce::String& json);
    void agentRegistryReceived (const juce::String& json);
    void agentBrowserInfoReceived (const juce::String& json);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    /** The whole status over the status pill, which narrows a long one and may end it short. */
    juce::String getTooltip() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

private:
    friend class MainComponentFrame;
    friend class WindowControls;

    // Building, wiring and laying out the panels (MainComponent.cpp, MainComponentLayout.cpp).
    void createPanels();
    void createSidePanels();
    /** Fills the panels every area sees, once they are made. */
    void fillAreaPanels();
    void fillAreaRequests();
    /** The areas that follow what others announce, added in the order their steps run. */
    void listenToAnnouncements();
    void wireTransportBar();
    void wirePromptPanel();
    void wireSidebarHandle();
    void wireWorkspace();
    void chooseStudioFolder();
    void backendLaunchFinished (bool serverReady);
    void backendServerEnded (const BackendLink::ServerEnd& end);
    /** Replaces "Server starting..." once no start is under way and no link came up. */
    void endStaleStartingStatus();
    /** lead + the command that starts the backend by hand, or why there is none. */
    juce::String backendStartHint (const juce::String& lead) const;
    void reportMissingAudioDevice();
    void updateWorkspaceModes();
    void handleLoopRangeFromArrangement (double start, double end, bool enabled);
    juce::String currentGenreDisplayName() const;
    void paintStatusStrip (juce::Graphics&, juce::Rectangle<int> strip);

    // Hand-overs that the frame's relays and the window itself call.
    void loadInstrumentCatalogueAndExpansions();
    void refreshInstrumentChoices();
    void startLibraryScan (bool force, bool showInStatus);

    // AppState::Listener (its backendConnectionChanged is the bridge's too, above).
    void projectCleared() override;
    void projectLoaded (const juce::File&) override;
    // AppState's generationCompleted stays visible beside the bridge's.
    using AppState::Listener::generationCompleted;

    // PromptPanel::Listener: the analysis area answers the analysis requests.
    void generateRequested (const juce::String& prompt) override;
    void cancelRequested() override;
    void analyzeFileRequested (const juce::File&) override {}
    void analyzeUrlRequested (const juce::String&) override {}
    void agentSidebarToggled (bool collapsed) override;

    // VisualizationPanel::Listener (the areas answer its analysis, regeneration and browser pages).
    void fileOpenRequested (const juce::File&) override;
    void audioImportRequested (const juce::File&, bool atPlayhead, bool copyIntoImports) override;
    void selectedTrackChanged (int trackIndex) override;
    /** Loads a track header's instrument choice into the track's engine slot. */
    void trackInstrumentChangeRequested (int trackIndex, const juce::String& instrumentId) override;
    void loadSfzRequested (int trackIndex) override;
    void loadSoundFontRequested (int trackIndex) override;
    void liveSamplerUrlRequested (const juce::String& address) override;
    void spectrumPopOutRequested() override;
    void studioBrowserPopOutRequested() override;
    void statusMessage (const juce::String& text, bool isError) override;
    void statusEnded (const juce::String& text) override;
    void engineSyncRequested() override;
    /** The mastering suite's stem separation; no backend action serves it here. */
    void stemSeparationRequested() override;

    // MasteringSuitePanel::Listener: hints for the suite's reference section.
    void masteringReferenceAnalyzeRequested (const juce::File&) override;
    void masterReferenceAuditionRequested (const juce::File&) override;
    void masteringSettingsChanged() override;
    /** The mastering suite's Apply; no backend action serves it here. */
    void masteringApplyRequested() override;

    // ProjectEngineFollower::Host: the rebuilds the project tree's road to the engine asks for.
    void notesChanged() override;
    void trackNotesChanged (int trackIndex) override;
    void projectTempoChanged() override { songTimeline.projectTempoChanged(); }

    // juce::Timer, hxv::AudioEngine::Listener
    void timerCallback() override;
    void transportStateChanged (hxv::TransportState state) override;
    void playbackFinished() override;

    //==============================================================================
    AppState& appState;
    hxv::AudioEngine& audioEngine;
    // The bridge's listener: it outlives the bridge, which the window leaves before it goes.
    BackendNotices backendNotices { *this };
    std::unique_ptr<BackendLink> backend;
    // What the areas share; the areas below it go before it.
    MainComponentFrame frameSteps { *this };
    // The transport bar's, the song time line's and the shortcuts' listener; it outlives the panels.
    WindowControls windowControls { *this };
    // The tempo, the loop range and the sections the areas share; it outlives them.
    SongTimeline songTimeline { appState, audioEngine };
    AreaPanels areaPanels;
    AreaRequests areaRequests;
    AreaAnnouncements announcements;
    // The whole project's engine sync; every area uses it, so it outlives them.
    std::unique_ptr<ProjectEngineSync> engineSync;
    std::unique_ptr<AreaContext> areaContext;
    std::unique_ptr<TransportComponent> transportBar;
    std::unique_ptr<PromptPanel> promptPanel;
    std::unique_ptr<SidebarResizeHandle> sidebarHandle;
    int sidebarWidth = 360;
    std::shared_ptr<int> dragStartWidth;
    std::unique_ptr<ProgressOverlay> progressOverlay;
    std::unique_ptr<VisualizationPanel> workspace;
    std::unique_ptr<GenreSelector> genreSelector;
    std::unique_ptr<InstrumentBrowserPanel> instrumentBrowser;
    std::unique_ptr<FXChainPanel> fxChainPanel;
    std::unique_ptr<ExpansionBrowserPanel> expansionBrowser;
    // The generation area: after the panels it listens to, before the areas that use its workflow.
    std::unique_ptr<GenerationArea> generation;
    // The areas, after the panels they listen to: they go first.
    std::unique_ptr<InstrumentsArea> instruments;
    std::unique_ptr<FilesArea> files;
    std::unique_ptr<UI::MixerComponent> mixer;
    std::unique_ptr<TakeLanePanel> takeLanePanel;
    // The areas of takes, stems and recording; made once the panels are, and gone before them.
    std::unique_ptr<TakesArea> takes;
    std::unique_ptr<StemsArea> stems;
    std::unique_ptr<RecordingArea> recording;
    // The FX chain and mixer area, with the Live Mix / Master WAV switch.
    std::unique_ptr<MixArea> mix;
    // The tool windows and pop-outs, with the drawer's state; they go before the panels they hold.
    std::unique_ptr<ToolWindowsArea> toolWindows;
    bool backendConnected = false;
    juce::String statusText { "Ready" };
    std::unique_ptr<EngineMidiRefresh> midiRefresh;
    // The one road from the project tree to the engine; it stops first when the window goes.
    std::unique_ptr<ProjectEngineFollower> engineFollower;
    bool audioRecordAwaitingCountIn = false;
    std::unique_ptr<MainKeyCommands> keyCommands;
    std::unique_ptr<TextFieldEscape> textFieldEscape;
    std::unique_ptr<UI::TextFieldFocusKeeper> textFieldFocus;
    std::unique_ptr<juce::TooltipWindow> tooltips;
    std::unique_ptr<UI::NoticeArea> noticeArea;
    juce::String firstBackendError;  // of the backend error notice still kept
    int laterBackendErrors = 0;
    int contentChangeCounter = 0;
    // The areas the frame hands its steps to; they go before the panels they listen to.
    std::unique_ptr<AgentArea> agent;
    std::unique_ptr<RegenerationArea> regeneration;
    std::unique_ptr<ReferenceAnalysisArea> analysis;

    // Layout results, kept for painting and hit tests.
    int margin = 4;
    juce::Rectangle<int> statusArea, workspaceBounds, sidebarBounds, bottomPanelBounds, statusStripBounds;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
