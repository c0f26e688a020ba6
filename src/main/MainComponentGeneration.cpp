/*
 * Connects the generation workflow with the window: it hands over the prompt panel, genre selector
 * and live chains, gathers the inputs for a request, and spreads a finished result over the views.
 * wireGeneration has to run once those parts exist. connectOscBridge gives the workflow the
 * backend's current bridge, and backendLinkUp then asks that bridge for the agent's data.
 * generationResultApplied is the last stop of a result, where tracks, arrangement, tempo, mixer
 * and takes are brought up to date in a fixed order.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/GenerationSummaryDialog.h"
#include "main/common/ProjectMetadata.h"
#include "main/common/RenderReportSummary.h"
#include "main/mix/MixArea.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/mixer/MixerComponent.h"

// What the generation workflow asks of the window, and the wiring that hands it the window's parts.

namespace
{
// juce::File expects an absolute path. An empty or relative one gives an empty File here, for
// which existsAsFile() is false, so callers need just that one check.
juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

// The prompt panel, the mix area and the genre selector are used without a check, so they must
// have been created before this is called.
void MainComponent::wireGeneration()
{
    generation->setConnectionNoticeSender (this);
    generation->setJsonRpcClient (&promptPanel->getRpcClient());
    generation->setGenreId (currentGenreId);
    generation->setProjectMetadataLookup (readProjectMetadataEntryForPath);

    generation->getSessionSync().setLiveChains (&mix->getLiveChains());

    // The selector stores this callback, so it holds a safe pointer and does nothing once the
    // window is gone.
    genreSelector->onGenreMixChanged = [safeThis = juce::Component::SafePointer<MainComponent> (this)] (const GenreMix& mix,
                                                                                                       bool active)
    {
        if (safeThis != nullptr)
            safeThis->generation->onGenreMixChanged (mix, active);
    };
}

void MainComponent::statusTextChanged (const juce::String& text) { setStatusText (text); }

void MainComponent::showWarningBox (const juce::String& title, const juce::String& message)
{
    // Returns at once, without waiting for the user to close the box.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this);
}

// A panel that does not exist leaves its fields at their defaults. promptPanelPresent tells the
// caller whether the options came from a panel.
GenerateInputs MainComponent::gatherGenerateInputs (bool wantsAutoPrompt)
{
    GenerateInputs inputs;
    inputs.promptPanelPresent = promptPanel != nullptr;

    if (promptPanel != nullptr)
    {
        if (wantsAutoPrompt)
        {
            // The genre and tempo are handed to the panel first, so the prompt is composed with
            // the current ones.
            syncGenreToPromptPanel();
            inputs.autoPrompt = promptPanel->composeAutoPrompt();
        }

        inputs.options = promptPanel->buildGenerationOptions();
        inputs.plannerProviderId = promptPanel->getPlannerProviderFamily();
        inputs.plannerProviderLabel = promptPanel->getPlannerProviderLabel();
    }

    if (genreSelector != nullptr)
        inputs.genreMixJson = genreSelector->getGenreMixJson();

    return inputs;
}

void MainComponent::clearRepairedBars()
{
    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->clearRepairedBars();
}

void MainComponent::clearArrangementSectionHighlight()
{
    if (workspace != nullptr)
        workspace->clearArrangementSectionHighlight();
}

void MainComponent::reconnectBackend() { connectOscBridge(); }

bool MainComponent::connectOscBridge()
{
    const bool connected = backend->connectBridge (this);
    // Done whether or not the connection succeeded, so the workflow holds the bridge the backend
    // has now and not an earlier one.
    generation->setBridge (backend->getBridge());
    return connected;
}

void MainComponent::backendLinkUp()
{
    auto* bridge = backend->getBridge();

    if (bridge == nullptr)
        return;

    // The project's id is its file's name without the extension.
    const auto projectFile = fileFromPath (appState.currentFile);

    // With "/songs/Demo.mid" as the current file, the memory is requested for "Demo". A path that
    // is empty or not absolute gives an empty id.
    bridge->requestAgentProviders();
    bridge->requestAgentSettings();
    bridge->requestAgentUsage();
    bridge->requestAgentMemory (projectFile.getFileNameWithoutExtension());
    bridge->requestAgentRegistry();
    bridge->requestAgentBrowserInfo();

    // The library asks for its listing once the link is up; the link keeps the status line.
    if (instrumentBrowser != nullptr && ! instrumentBrowser->isScanning() && instrumentBrowser->isLibraryEmpty())
        startLibraryScan (false, false);
}

// Passes the id, a readable genre text and the tempo to the prompt panel. For the id "techno" with
// a blank display name the text is "techno"; for "Auto" the id is passed on and the text is empty.
void MainComponent::syncGenreToPromptPanel()
{
    if (promptPanel == nullptr)
        return;

    // The selector's display name for its genre, else its id, else the last genre this window heard of.
    auto id = currentGenreId;
    auto genreText = currentGenreId;

    if (genreSelector != nullptr)
    {
        id = genreSelector->getCurrentGenreId();
        auto shown = genreSelector->getCurrentGenreDisplayName().trim();

        if (shown.isEmpty())
            shown = id.trim();

        if (shown.isNotEmpty())
            genreText = shown;
    }

    // "Auto" names no genre: the panel's sentence then falls back to the state's genre.
    const bool concrete = id.isNotEmpty() && ! id.equalsIgnoreCase ("auto");
    // A tempo from 40 to 240 is passed on as it is; one outside that range, such as 250, is sent
    // as 0.
    const int bpm = appState.getBpm();
    promptPanel->setGenreContext (id, concrete ? genreText : juce::String(), bpm >= 40 && bpm <= 240 ? bpm : 0);
}

void MainComponent::setPromptPanelStatus (const juce::String& title, const juce::String& text)
{
    if (promptPanel != nullptr)
        promptPanel->setStatus (title, text);
}

bool MainComponent::isInstrumentScanRunning() { return instrumentBrowser != nullptr && instrumentBrowser->isScanning(); }

void MainComponent::instrumentScanProgress (float percent, const juce::String& message)
{
    if (instrumentBrowser != nullptr)
        instrumentBrowser->onScanProgress (percent, message);
}

// Brings the window in line with a result. The order matters: pending loads are invalidated before
// instruments are assigned, and the report summary is built before the workspace reads the
// renderer and analysis from it.
void MainComponent::generationResultApplied (const GenerationResult& result, const AppliedGeneration& applied)
{
    // Loads started for the tracks this result replaced must not land on the new ones.
    noteTracksReplaced();
    {
        // The guard is set just for these two calls, and its previous value comes back at the end
        // of the block. Instruments are assigned first, so the result's presets are applied to the
        // tracks' new instruments.
        const juce::ScopedValueSetter<bool> applying (applyingResultGuard, true);
        autoAssignTrackInstruments (result.genre);
        applyResultTrackPresets (result.synthMacros);
    }

    // A result without a MIDI file on disk leaves the current MIDI file as it was.
    if (const auto midi = fileFromPath (result.midiPath); midi.existsAsFile())
        setCurrentMidiFile (midi.getFullPathName());

    renderReportSummary = RenderReport::buildSummary (result);
    // Read once and shared, so the arrangement and the chat show the same sections.
    arrangementSections = readProjectSections (&result);

    if (workspace != nullptr)
        workspace->setArrangementHighlightedSections (arrangementSections);

    agent->showResultInChat (result, arrangementSections);

    if (applied.regeneration && transportBar != nullptr)
        transportBar->setStatusMessage (applied.regenerationMessage, juce::Colour (0xff4caf50));

    if (workspace != nullptr)
    {
        // The files panel moves to the folder of the shown file and rescans it, which lets the new
        // file appear in the list.
        if (const auto shown = fileFromPath (applied.shownFile); shown.existsAsFile())
        {
            workspace->setStudioFolder (shown.getParentDirectory());

            if (auto* files = workspace->getFilesPanel())
                files->rescan (true);
        }

        if (const auto midi = fileFromPath (result.midiPath); midi.existsAsFile())
        {
            // Loading the song must not count as a mixer edit that switches to the live mix. The
            // flag returns to its earlier value when this block ends.
            const juce::ScopedValueSetter<bool> loading (mix->suppressLiveMixSwitchFlag(), true);
            workspace->loadMidiFile (midi);
        }

        workspace->setBpm (applied.tempo);
        workspace->setGenreTheme (result.genre);
        // A result without its own renderer names the one its render report gives.
        const auto renderer = result.rendererPath.isNotEmpty()
                                  ? fileFromPath (result.rendererPath).getFileName()
                                  : RenderReport::displayNameFromPathText (
                                        RenderReport::findSummaryLineValue (renderReportSummary, "Renderer:"));
        // Taken from the summary's "Analysis:" line. When that line has no value, an empty text is
        // passed instead of a bare label.
        const auto analysis = RenderReport::findSummaryLineValue (renderReportSummary, "Analysis:");
        workspace->showLastGeneration (applied.headerMode, applied.shownFile, renderer,
                                       result.orchestralStagePresetResolved,
                                       analysis.isNotEmpty() ? "Analysis: " + analysis : juce::String());
    }

    // Timeline and transport bar get the same tempo as the workspace above, so the three agree.
    timeline->setBpm (applied.tempo);
    transportBar->setBpm (applied.tempo);
    syncGenreToPromptPanel();
    // The chain panel and the mixer strips are rebuilt here because the tracks and chains they
    // showed may belong to the replaced song.
    fxChainPanel->reloadChainsFromProject();
    mixer->rebuildStrips();
    updateMasterReferenceState (false);
    refreshTakeLanes (result.takes, false);
    regeneration->noteAppliedResult (result, applied);
    importGeneratedTakes (result.takes);
    // Closes the overlay now that the result is in, unless the user is reading a sponsor card.
    progressOverlay->showSongReady();
    repaint();
}

void MainComponent::clearRegeneratingBars()
{
    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->clearRegeneratingBars();
}

// A missing overlay counts as not in the background, so this can be asked before the overlay is
// built.
bool MainComponent::isProgressOverlayInBackground()
{
    return progressOverlay != nullptr && progressOverlay->isInBackground();
}

bool MainComponent::isProgressOverlayShowingFinished()
{
    return progressOverlay != nullptr && progressOverlay->isSongReady();
}

// Copies just the fields the summary dialog is given here: both paths, the duration and the
// resolved stage.
void MainComponent::showGenerationSummaryFor (const GenerationResult& result)
{
    GenerationSummary summary;
    summary.audioPath = result.audioPath;
    summary.midiPath = result.midiPath;
    summary.durationSeconds = result.duration;
    summary.stage = result.orchestralStagePresetResolved;
    showGenerationSummary (summary);
}

void MainComponent::midiRefreshHoldChanged (bool held) { midiRefresh->setHeld (held); }
