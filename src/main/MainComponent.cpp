#include "main/MainComponent.h"

#include "ui/window/ClickThroughTooltip.h"
#include "ui/window/NoticeArea.h"
#include "util/FileManagerLauncher.h"
#include "ui/window/TextFieldFocusKeeper.h"
#include "util/ThreadChecks.h"

#include "app/AudioSettingsDialog.h"
#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/files/FilesArea.h"
#include "main/instruments/InstrumentsArea.h"
#include "main/mix/MixArea.h"
#include "main/recording/RecordingArea.h"
#include "main/stems/StemsArea.h"
#include "main/takes/TakesArea.h"
#include "ui/window/TextFieldEscape.h"
#include "instruments/PluginHostManager.h"
#include "library/InstrumentCatalog.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "util/Json.h"

#include <thread>

namespace
{
namespace IDs = Project::IDs;

const juce::String backendEndedNoticeKey { "backend-ended" };
const juce::String backendErrorNoticeKey { "backend-errors" };

juce::File fourLevelsUp (juce::File folder)
{
    for (int i = 0; i < 4; ++i)
        folder = folder.getParentDirectory();

    return folder;
}

/** The missing part of the backend, short enough for the composer's line beside its status. */
juce::String missingPartInShort (const BackendLink& backend)
{
    return backend.getMissingBackendPart().upToFirstOccurrenceOf (" beside ", false, false)
        .upToFirstOccurrenceOf (" on PATH", false, false);
}

/** The composer's status says what the window's does when a part of the backend is missing. */
void sayMissingBackendInComposer (PromptPanel& prompt, const BackendLink& backend)
{
    if (const auto missing = missingPartInShort (backend); missing.isNotEmpty())
        prompt.setStatus ("Server not found", missing);
}
} // namespace

MainComponent::MainComponent (AppState& state, hxv::AudioEngine& engine)
    : MainComponent (state, engine, BackendLink::Settings {})
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

MainComponent::MainComponent (AppState& state, hxv::AudioEngine& engine, BackendLink::Settings backendSettings)
    : MainComponent (state, engine, std::make_unique<BackendLink> (std::move (backendSettings)))
{
}

MainComponent::MainComponent (AppState& state, hxv::AudioEngine& engine, std::unique_ptr<BackendLink> startedBackend)
    : appState (state),
      audioEngine (engine),
      dragStartWidth (std::make_shared<int> (sidebarWidth)),
      midiRefresh (std::make_unique<EngineMidiRefresh> (state.getProjectState(), engine))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    appState.addListener (this);
    engineFollower = std::make_unique<ProjectEngineFollower> (state.getProjectState(), engine,
                                                              static_cast<ProjectEngineFollower::Host&> (*this));
    appState.getProjectState().getInstruments().onInstrumentRestored = [this] (int trackIndex)
    { instruments->instrumentStepRestored (trackIndex); };
    appState.getProjectState().getUndoHistory().onFull = [this]
    {
        keepNotice ("Undo history is full: it keeps the last " + juce::String (Project::UndoHistory::stepsKept)
                    + " steps, and the oldest go as new ones are made");
    };
    audioEngine.getNotices().addListener (this);
    songTimeline.addListener (&windowControls);

    setSize (1100, 700);
    setWantsKeyboardFocus (true);

    backend = std::move (startedBackend);
    backend->onServerEnded = [safeThis = juce::Component::SafePointer<MainComponent> (this)] (const BackendLink::ServerEnd& end)
    {
        if (safeThis != nullptr)
            safeThis->backendServerEnded (end);
    };

    if (backend->startLauncher (
            [safeThis = juce::Component::SafePointer<MainComponent> (this)] (bool serverReady)
            {
                if (safeThis != nullptr)
                    safeThis->backendLaunchFinished (serverReady);
            }))
        statusText = "Server starting...";

    engineSync = std::make_unique<ProjectEngineSync> (appState, audioEngine);
    engineSync->setStatusSink ([this] (const juce::String& text) { setStatusText (text); });
    areaContext = std::make_unique<AreaContext> (AreaContext { appState, audioEngine, *backend, *engineSync,
                                                               frameSteps, areaPanels, songTimeline,
                                                               areaRequests, announcements });
    files = std::make_unique<FilesArea> (*areaContext);
    createPanels();
    createSidePanels();
    fillAreaPanels();
    generation = std::make_unique<GenerationArea> (*areaContext);
    toolWindows = std::make_unique<ToolWindowsArea> (*areaContext, generation->getControlsPanelListener(),
                                                     static_cast<MasteringSuitePanel::Listener&> (*this));
    mix = std::make_unique<MixArea> (*areaContext);
    takes = std::make_unique<TakesArea> (*areaContext);
    stems = std::make_unique<StemsArea> (*areaContext);
    instruments = std::make_unique<InstrumentsArea> (*areaContext);
    instruments->startLibraryScan (false, false);
    instruments->refreshVst3Choices();
    agent = std::make_unique<AgentArea> (*areaContext);
    regeneration = std::make_unique<RegenerationArea> (*areaContext, generation->getWorkflow());
    analysis = std::make_unique<ReferenceAnalysisArea> (*areaContext, generation->getWorkflow());
    generation->getWorkflow().getConnection().setConnectionNoticeSender (this);
    engineSync->getSessionSync().setLiveChains (&mix->getLiveChains());
    engineSync->setGenreSource ([this] { return generation->getWorkflow().getResultApply().currentGenre(); });
    engineSync->setTrackFileLoadStarter ([this] (const TrackFileLoad& load) { instruments->startTrackFileLoad (load); });
    // The areas are made: what the project's follower asks of them goes to each directly, and the
    // full sync below takes whatever changed while they were being made.
    engineFollower->setOwners (&mix->getEngineFollowerOwner(), &instruments->getEngineFollowerOwner(),
                               &engineSync->getEngineFollowerOwner());
    keyCommands = std::make_unique<MainKeyCommands> (windowControls,
                                                     appState,
                                                     audioEngine,
                                                     songTimeline,
                                                     audioRecordAwaitingCountIn);
    textFieldEscape = std::make_unique<TextFieldEscape> (*this, [this] (const juce::KeyPress& key)
                                                         { return keyCommands->keyPressed (key); });
    textFieldFocus = std::make_unique<UI::TextFieldFocusKeeper>();
    // One for the whole application: it shows the hint of whatever the pointer rests on, in this
    // window and in every tool window; the framework shows none without it.
    tooltips = std::make_unique<UI::ClickThroughTooltip> (nullptr, tooltipDelayMs);
    noticeArea = std::make_unique<UI::NoticeArea>();
    addChildComponent (*noticeArea);
    noticeArea->onChanged = [this] { resized(); };

    // A damaged settings file was set aside at start; the user hears of it before anything else.
    if (appState.getSettingsProblem().isNotEmpty())
        keepNotice (appState.getSettingsProblem());

    // The prompt history and the agent threads were read when the panel was made.
    for (const auto& notice : promptPanel->takePendingNotices())
        keepNotice (notice);

    promptPanel->onNoticeToKeep = [safeThis = juce::Component::SafePointer<MainComponent> (this)] (const juce::String& text)
    {
        if (safeThis != nullptr)
            safeThis->keepNotice (text);
    };
    // A file manager or browser that never answered leaves the path or address to copy.
    util::setUnansweredLaunchHandler ([safeThis = juce::Component::SafePointer<MainComponent> (this)] (
                                          const juce::String& what, const juce::String& pathOrAddress)
    {
        if (safeThis != nullptr)
            safeThis->keepNotice (what + " - copy it from here: " + pathOrAddress);
    });
    FloatingToolWindow::setApplicationShortcuts (this, [safeThis = juce::Component::SafePointer<MainComponent> (this)] (const juce::KeyPress& key)
                                                 { return safeThis != nullptr && safeThis->keyCommands->keyPressed (key); });
    recording = std::make_unique<RecordingArea> (*areaContext, audioRecordAwaitingCountIn);
    fillAreaRequests();
    listenToAnnouncements();

    updateWorkspaceModes();
    resized();
    startTimer (33);
    loadInstrumentCatalogueAndExpansions();
    syncTracksToEngine();

    // A new song plays the tempo the window shows and a save writes; the tree holds it from the
    // start, so the MIDI built from it and a reopened copy play the same.
    const auto tempo = juce::jlimit (40, 240, appState.getBpm());
    songTimeline.setTempoEverywhere (tempo, ! appState.getProjectState().getGeneration().hasStoredBpm());
    transportBar->setBpm (tempo);

    // A fresh start has nothing to save.
    appState.modified = false;
    appState.getProjectState().setDirty (false);

    reportMissingAudioDevice();

}

MainComponent::~MainComponent()
{
    FloatingToolWindow::clearApplicationShortcuts (this);
    util::setUnansweredLaunchHandler (nullptr);
    appState.removeListener (this);
    engineFollower.reset();
    appState.getProjectState().getInstruments().onInstrumentRestored = nullptr;
    appState.getProjectState().getUndoHistory().onFull = nullptr;
    audioEngine.getNotices().removeListener (this);
    stopTimer();
    files->stopMidiImport();

    // Loads still running use the engine; they end before anything else goes.
    instruments->shutdown();

    toolWindows->closeWindows();

    generation->getWorkflow().setBridge (nullptr);
    backend->shutdown();

    if (auto* bridge = backend->getBridge())
        bridge->removeListener (&backendNotices);

    transportBar->removeListener (&windowControls);
    workspace->removeListener (this);
    toolWindows->closeFxChainRack();
    files->waitForBounce();
    mix->getMasterReferenceSwitch().restoreSavedGain();
}

//==============================================================================
void MainComponent::createPanels()
{
    transportBar = std::make_unique<TransportComponent> (appState, audioEngine);
    transportBar->addListener (&windowControls);
    wireTransportBar();
    addAndMakeVisible (*transportBar);

    promptPanel = std::make_unique<PromptPanel> (appState, juce::String());
    promptPanel->addListener (this);
    wirePromptPanel();
    addAndMakeVisible (*promptPanel);

    sidebarHandle = std::make_unique<SidebarResizeHandle>();
    wireSidebarHandle();
    addAndMakeVisible (*sidebarHandle);

    workspace = std::make_unique<VisualizationPanel> (appState, audioEngine);
    workspace->addListener (this);
    workspace->onPluginEditorRequested = [this] (int trackIndex) { openTrackPluginEditor (trackIndex); };
    workspace->onTakeSelected = [this] (int trackIndex, int takeNumber) { selectTrackTake (trackIndex, takeNumber); };
    wireWorkspace();
    addAndMakeVisible (*workspace);
    chooseStudioFolder();

    progressOverlay = std::make_unique<ProgressOverlay> (appState);
    addChildComponent (*progressOverlay);
}

void MainComponent::createSidePanels()
{
    auto& project = appState.getProjectState();

    genreSelector = std::make_unique<GenreSelector>();
    addAndMakeVisible (*genreSelector);

    // It lives in the instrument library window, made on first use.
    instrumentBrowser = std::make_unique<InstrumentBrowserPanel> (audioEngine.getDevice().getDeviceManager ());

    fxChainPanel = std::make_unique<FXChainPanel>();
    fxChainPanel->setProjectState (&project);
    addChildComponent (*fxChainPanel);

    expansionBrowser = std::make_unique<ExpansionBrowserPanel>();
    expansionBrowser->setInstrumentCatalog (&audioEngine.getInstruments().getInstrumentCatalog());

    mixer = std::make_unique<UI::MixerComponent>();
    mixer->setProjectState (&project);
    mixer->setAudioEngine (&audioEngine);
    addChildComponent (*mixer);

    takeLanePanel = std::make_unique<TakeLanePanel>();
    addChildComponent (*takeLanePanel);
}

void MainComponent::chooseStudioFolder()
{
    const auto exeFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    juce::Array<juce::File> candidates { fourLevelsUp (exeFolder).getChildFile ("output"),
                                         exeFolder.getParentDirectory().getChildFile ("output"),
                                         appState.getOutputFolder() };
#if JUCE_WINDOWS
    candidates.add (juce::File ("C:/dev/Ostrelle/trelvane/output"));
#endif

    for (const auto& folder : candidates)
    {
        if (folder.isDirectory())
        {
            workspace->setStudioFolder (folder);
            return;
        }
    }
}

//==============================================================================
void MainComponent::wireTransportBar()
{
    juce::Component::SafePointer<MainComponent> safeThis (this);

    transportBar->isToolWindowOpen = [safeThis] (int panelId)
    { return safeThis != nullptr && safeThis->toolWindows != nullptr && safeThis->toolWindows->isToolWindowOpen (panelId); };
    transportBar->isToolWindowAvailable = [] (int panelId) { return canOpenToolWindow (panelId); };
    transportBar->onExportMasterWav = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->exportMasterWav();
    };
    transportBar->onExportLiveMixWav = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->exportLiveMixWav();
    };
    transportBar->onOpenAudioSettings = [safeThis]
    {
        if (safeThis != nullptr)
            showAudioSettingsDialog (safeThis->audioEngine, safeThis.getComponent());
    };
}

void MainComponent::wirePromptPanel()
{
    juce::Component::SafePointer<MainComponent> safeThis (this);

    promptPanel->onHighlightMarksChanged =
        [safeThis] (const juce::StringArray& names, const std::vector<std::pair<int, int>>& ranges,
                    const juce::StringArray& secondNames)
    {
        if (safeThis == nullptr || safeThis->workspace == nullptr)
            return;

        if (auto* arrangement = safeThis->workspace->getArrangementView())
        {
            arrangement->setChangeMarks (names, ranges, secondNames);

            if (! names.isEmpty() || ! ranges.empty() || ! secondNames.isEmpty())
                arrangement->clearSectionHighlight();

            arrangement->repaint();
        }
    };
    promptPanel->isGenerationRunning = [safeThis] { return safeThis != nullptr && safeThis->appState.isGenerating(); };
    // Without the backend's folder no server can come: nothing is asked for, and both status
    // lines say why.
    promptPanel->refuseGeneration = [safeThis]() -> juce::String
    {
        if (safeThis == nullptr || safeThis->backendConnected)
            return {};

        const auto missing = safeThis->backend->getMissingBackendPart();

        if (missing.isEmpty())
            return {};

        safeThis->statusText = "Generate unavailable: no backend is running - " + missing;
        safeThis->repaint();
        return missingPartInShort (*safeThis->backend);
    };
    promptPanel->onGenrePacksChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->generation->getWorkflow().getGenreLists().requestGenres();
    };
}

void MainComponent::wireSidebarHandle()
{
    auto startWidth = dragStartWidth;

    sidebarHandle->setTooltip ("Drag to resize Agent sidebar (double-click to reset)");
    sidebarHandle->onDragStart = [this, startWidth] { *startWidth = sidebarWidth; };
    sidebarHandle->onDrag = [this, startWidth] (int distance)
    {
        const int maximum = juce::jmax (340, juce::jmin (560, getWidth() / 2));
        const int wanted = *startWidth + distance;
        const int width = wanted < 280 ? 280 : juce::jmin (wanted, maximum);

        if (width != sidebarWidth)
        {
            sidebarWidth = width;
            resized();
        }
    };
    sidebarHandle->onDoubleClick = [this]
    {
        sidebarWidth = 360;
        resized();
    };
}

void MainComponent::wireWorkspace()
{
    juce::Component::SafePointer<MainComponent> safeThis (this);

    workspace->onLiveMixModeRequested = [safeThis] (bool liveMix)
    {
        if (safeThis != nullptr)
            safeThis->setLiveMixMode (liveMix, {}, ! liveMix);
    };
    workspace->onLoopRangeChanged = [safeThis] (double start, double end, bool enabled)
    {
        if (safeThis != nullptr)
            safeThis->handleLoopRangeFromArrangement (start, end, enabled);
    };
    workspace->onTakeLanesToggleRequested = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->openToolWindow (takeLanesDock);
    };
    workspace->onOpenNeuralStemSettings = [safeThis]
    {
        if (safeThis != nullptr && safeThis->promptPanel != nullptr)
            safeThis->promptPanel->getAgentSettings().openProviderSetup();
    };
    workspace->onFxChainEdited = [safeThis] (const juce::String& key, const juce::Array<FXUnit>& units)
    {
        if (safeThis != nullptr && safeThis->mix != nullptr)
            safeThis->mix->fxChainEdited (key, units);
    };
    workspace->onFxTargetSelected = [safeThis] (const juce::String& key)
    {
        if (safeThis != nullptr && safeThis->mix != nullptr)
            safeThis->mix->handleFxChainTarget (key);
    };
    // Takes, plug-in editors, neural stems and the sandbox hand-overs hook in here as they arrive.
}

void MainComponent::handleLoopRangeFromArrangement (double start, double end, bool enabled)
{
    // The song's time line keeps every range the workspace sets, also one past the song's end, and
    // hands it on to the engine and back to the workspace.
    if (enabled && start >= 0.0 && start < end)
    {
        songTimeline.setLoopRange (start, end);
        return;
    }

    songTimeline.clearLoopRange();
}

//==============================================================================
void MainComponent::backendLaunchFinished (bool serverReady)
{
    if (serverReady)
    {
        // A status set meanwhile is newer news; a server that does not answer yet is not ready.
        if (statusText == "Server starting..." && backendConnected)
            statusText = "Server ready";
    }
    else if (statusText.isEmpty() || statusText == "Server starting...")
    {
        // As above, a status set meanwhile (an opened project, say) is newer news; the backend's
        // own indicator still names what keeps it from starting.
        const auto problem = backend->getLauncher().getLaunchProblem();
        statusText = problem.isNotEmpty() ? problem : backendStartHint ("Server not found - start manually with: ");
        sayMissingBackendInComposer (*promptPanel, *backend);
    }

    repaint();
}

void MainComponent::endStaleStartingStatus()
{
    // A start that ended without a link (its server ended, or never answered) is no longer under way.
    if (statusText != "Server starting..." || backendConnected || backend->isStarting() || backend->isRestarting())
        return;

    statusText = backendStartHint ("Server not found - start manually with: ");
    sayMissingBackendInComposer (*promptPanel, *backend);
    repaint();
}

void MainComponent::backendServerEnded (const BackendLink::ServerEnd& end)
{
    // Kept until read: the exit status and the log's path are what the user needs to look into it.
    // Each end updates the one notice, so it says what happens now, the command to start it by
    // hand included once the restarts are used up.
    setStatusText (end.notice);
    noticeArea->putNotice (backendEndedNoticeKey, end.notice);
    repaint();
}

void MainComponent::gatherBackendError (const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The text is the backend's: shown as text, and cut, so a long one cannot fill the window.
    constexpr int maxShownCharacters = 300;
    auto shown = message.trim().replaceCharacters ("\r\n\t", "   ");

    if (shown.length() > maxShownCharacters)
        shown = shown.substring (0, maxShownCharacters) + "...";

    if (shown.isEmpty())
        shown = "(no message)";

    if (! noticeArea->hasNotice (backendErrorNoticeKey))
    {
        firstBackendError = shown;
        laterBackendErrors = 0;
    }
    else
    {
        ++laterBackendErrors;
    }

    auto text = "Backend error: " + firstBackendError;

    if (laterBackendErrors > 0)
        text << " (" << laterBackendErrors << " more backend error" << (laterBackendErrors == 1 ? "" : "s")
             << " since; the last: " << shown << ")";

    noticeArea->putNotice (backendErrorNoticeKey, text);
}

juce::String MainComponent::backendStartHint (const juce::String& lead) const
{
    const auto missing = backend->getMissingBackendPart();

    if (missing.isNotEmpty())
        return "Server not found - " + missing;

    return lead + backend->getManualStartCommand();
}

void MainComponent::reportMissingAudioDevice()
{
    auto* devices = audioEngine.getDevice().getDeviceManager ();

    if (devices != nullptr && devices->getCurrentAudioDevice() != nullptr)
        return;

    transportBar->setStatusMessage ("No audio device - playback is silent",
                                    Palette::colour (Palette::warning));
}

void MainComponent::syncTracksToEngine() { engineSync->syncTracksToEngine(); }

void MainComponent::updateWorkspaceModes()
{
    // Takes offered by the backend count as much as the project's own.
    const bool takesToComp = appState.getProjectState().getTakes().anyTrackHasTakes()
                             || (takeLanePanel != nullptr && takeLanePanel->getLaneCount() > 0);
    const auto drawerShows = [this] (int kind) { return toolWindows != nullptr && toolWindows->isDrawerShowing (kind); };
    workspace->setTakeLanesVisible (takesToComp, drawerShows (takeLanesDock));
    // The docked chain editor shows what the strip would: the strip folds away while it is open.
    workspace->setDeviceStripHeld (drawerShows (fxChainDock) && ! toolWindows->isFxChainFloating());
    workspace->repaint();
}

void MainComponent::keepNotice (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (text.isEmpty())
        return;

    setStatusText (text);
    noticeArea->addNotice (text);
}

//==============================================================================
