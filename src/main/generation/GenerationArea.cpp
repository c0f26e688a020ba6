/*
 * Joins the generation workflow to the window. Requests from the panels go into the workflow, and
 * its answers come back through the host overrides as status text, view updates and dialogs. The
 * genre in use is held here, in the selector and in the workflow, so the paths that change it have
 * to keep these in step. An applied result goes to the instruments first, then to the files and
 * views, and is announced to the other areas near the end. Callbacks that may run late hold a weak
 * reference and do nothing once the area has gone.
 */
#include "main/generation/GenerationArea.h"

#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "main/BackendLink.h"
#include "main/EngineMidiRefresh.h"
#include "main/GenerationSummaryDialog.h"
#include "main/common/BackendPaths.h"
#include "main/common/ProjectEngineSync.h"
#include "main/common/ProjectMetadata.h"
#include "main/common/RenderReportSummary.h"
#include "state/SongTimeline.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/DisplayFocus.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ThreadChecks.h"

// The generation area: the workflow's host, the genre in use, the song in hand and the summary of
// an applied result.

namespace
{
// An empty or relative path becomes a default juce::File, which does not exist, so callers need
// just the one existsAsFile test.
juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// A window manager on a loaded machine may hand the focus back seconds after the dialog closed.
constexpr int focusReturnAttempts = 60;
} // namespace

GenerationArea::GenerationArea (AreaContext& context)
    : appState (context.appState),
      engine (context.engine),
      frame (context.frame),
      areas (context.areas),
      announcements (context.announcements),
      backend (context.backend),
      panels (context.panels),
      timeline (context.timeline),
      workflow (context.appState, context.engine, context.engineSync, *this)
{
    // The workflow is declared last, so the references and panels are already set when it receives
    // this object as its host. The other areas may not be built yet and must not be called from
    // here.
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The genre lists get a raw pointer, so the client has to stay alive for as long as they use
    // it. Without a prompt panel they are given none.
    if (panels.prompt != nullptr)
        workflow.getGenreLists().setJsonRpcClient (&panels.prompt->getRpcClient());

    context.engineSync.setProjectMetadataLookup (readProjectMetadataEntryForPath);

    // The panel hands over its generate step and leaves it to this area to run it. If the area has
    // gone by then, the step is not run.
    if (panels.prompt != nullptr)
        panels.prompt->beforeNewSong = [weakThis = juce::WeakReference<GenerationArea> (this)]
                                       (std::function<void()> generate)
        {
            if (auto* self = weakThis.get())
                self->askBeforeReplacingSong ("replacing it with a new song", std::move (generate));
        };

    if (panels.progressOverlay != nullptr)
        panels.progressOverlay->addListener (this);

    if (auto* selector = panels.genreSelector)
    {
        selector->addListener (this);
        selector->onGenreMixChanged =
            [weakThis = juce::WeakReference<GenerationArea> (this)] (const GenreMix& mix, bool active)
        {
            if (auto* self = weakThis.get())
                self->workflow.getGenreLists().onGenreMixChanged (mix, active);
        };
        // Read directly, because a listener just added hears about later changes but not about the
        // genre already selected.
        currentGenreId = selector->getCurrentGenreId();
    }

    // Runs without a selector too; the workflow then starts with "auto", the member's initial
    // value.
    workflow.setGenreId (currentGenreId);
    syncGenreToPromptPanel();
}

GenerationArea::~GenerationArea()
{
    // Undoes what the constructor registered. The panels must still be alive here, because they
    // are reached through raw pointers.
    if (auto* selector = panels.genreSelector)
    {
        selector->removeListener (this);
        selector->onGenreMixChanged = nullptr;
    }

    if (panels.progressOverlay != nullptr)
        panels.progressOverlay->removeListener (this);
}

//==============================================================================
void GenerationArea::askBeforeReplacingSong (const juce::String& beforeWhat, std::function<void()> proceed)
{
    // With nothing to undo, proceed runs before this method returns. Otherwise it is moved to the
    // files area, which then decides whether and when it runs, so callers must not count on it
    // having run.
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A result lands through an import that cannot be undone, so unsaved edits are asked about
    // first. A song's import clears the history, so an empty history means nothing was edited since
    // the last song landed: generating again over it asks nothing.
    if (! appState.getProjectState().getUndoManager().canUndo())
        proceed();
    else
        areas.files->askToSaveFirst (beforeWhat, std::move (proceed));
}

void GenerationArea::rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt,
                                         const juce::String& genre, const juce::String& key,
                                         const juce::String& mode)
{
    // The facts are split: prompt and genre go to the workflow, while path, key and mode stay in
    // song. The prompt and genre id of the last result are not touched; rememberPromptAtOpen sets
    // those.
    ORVANE_ASSERT_MESSAGE_THREAD;
    song.midiPath = midiPath;
    workflow.setLastPromptAndGenre (prompt, genre);
    song.key = key;
    song.mode = mode;
}

void GenerationArea::rememberPromptAtOpen (const juce::String& genreId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Takes the composer's text as it is at this moment, so the opened song's prompt must be in
    // the editor before this is called. Without a prompt panel an empty prompt is remembered.
    song.promptAtLastResult = panels.prompt != nullptr ? panels.prompt->getComposerEditor().getText().trim()
                                                       : juce::String();
    song.genreIdAtLastResult = genreId.trim();
}

void GenerationArea::assignResultTrackInstruments (const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The setter puts back the earlier value rather than false, so a call made while a result is
    // already being applied leaves the flag on.
    const juce::ScopedValueSetter<bool> applying (applyingResult, true);
    areas.instruments->autoAssignTrackInstruments (genre);
}

//==============================================================================
void GenerationArea::sponsorLinkOpened (const juce::String& url, const SponsorCard& card, const juce::String&)
{
    // Without a workspace there is no browser to raise, so the generation is not sent to the
    // background either.
    if (panels.workspace == nullptr)
        return;

    // The workspace raises a floating browser rather than switching its own view.
    panels.workspace->openUrlInStudioBrowser (url, card.headline);
    workflow.backgroundRequested (true);
}

void GenerationArea::genreChanged (const juce::String& genreId, const GenrePackInfo& pack)
{
    // Stored first, since other areas can read it through getCurrentGenreId while they answer the
    // calls below.
    currentGenreId = genreId;
    workflow.setGenreId (genreId);
    areas.instruments->syncLibraryGenreFilter();
    panels.workspace->setGenreTheme (genreId);
    panels.fxChain->applyChainPreset (genreId);

    // The middle of the genre's range; material already playing keeps its own tempo.
    const int bpm = (pack.bpmMin + pack.bpmMax) / 2;
    appState.setGenre (genreId);
    // The halved sum is a whole number: a pack from 120 to 130 gives 125, and one from 85 to 90
    // gives 87.
    appState.setBpm (bpm);

    // Audio can come from a loaded file or from clips on the audio tracks, so both must be absent
    // before the timeline takes the new tempo. The state has taken it in either case.
    if (engine.getPlayback().getLoadedAudioFilePath().isEmpty() && ! engine.getAudioTrackEngine().hasClips())
        timeline.applyTempo (bpm, false);

    // "Auto" in any letter case, or an empty id, is no concrete genre: the prompt options then get
    // the id with no name and a tempo of 0.
    const bool concrete = genreId.isNotEmpty() && ! genreId.equalsIgnoreCase ("auto");
    panels.prompt->getOptions().setGenreContext (genreId, concrete ? pack.displayName : juce::String(),
                                    concrete ? pack.defaultBpm : 0);
    // Reads the tempo back from the state, so it has to come after setBpm.
    syncGenreToPromptPanel();
    frame.setStatusText ("Genre: " + pack.displayName);
}

void GenerationArea::genresReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A blank reply leaves the selector's present list alone.
    if (json.trim().isEmpty())
        return;

    // The text is copied into the callback because the caller's string may be gone when the
    // message loop gets to it. The area and the selector are checked again at that point for the
    // same reason.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<GenerationArea> (this), json]
    {
        auto* self = weakThis.get();

        if (self == nullptr || self->panels.genreSelector == nullptr)
            return;

        // The reply may drop the genre in use; the selector falls back, and the requests follow it.
        self->panels.genreSelector->loadCatalogueFromResponse (json);
        self->currentGenreId = self->panels.genreSelector->getCurrentGenreId();
        self->workflow.setGenreId (self->currentGenreId);
        self->areas.instruments->syncLibraryGenreFilter();
    });
}

void GenerationArea::chooseGenre (const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Sets the id, the workflow and the library filter here, so the choice holds even without a
    // selector. Tempo, theme and effects are not touched by this method; they belong to
    // genreChanged.
    currentGenreId = genre;
    workflow.setGenreId (genre);
    areas.instruments->syncLibraryGenreFilter();

    if (panels.genreSelector != nullptr)
        panels.genreSelector->selectGenre (genre);
}

void GenerationArea::syncGenreToPromptPanel()
{
    if (panels.prompt == nullptr)
        return;

    // The selector's display name for its genre, else its id, else the last genre this area heard of.
    auto id = currentGenreId;
    auto genreText = currentGenreId;

    if (auto* selector = panels.genreSelector)
    {
        // The selector's id wins over currentGenreId even when the two differ. For the id "house"
        // with a blank display name the text becomes "house"; with both blank it stays at
        // currentGenreId.
        id = selector->getCurrentGenreId();
        auto shown = selector->getCurrentGenreDisplayName().trim();

        if (shown.isEmpty())
            shown = id.trim();

        if (shown.isNotEmpty())
            genreText = shown;
    }

    // "Auto" names no genre: the panel's sentence then falls back to the state's genre.
    const bool concrete = id.isNotEmpty() && ! id.equalsIgnoreCase ("auto");
    // A tempo from 40 to 240 is passed on as it is, and anything else as 0: 125 stays 125, while
    // 300 becomes 0.
    const int bpm = appState.getBpm();
    panels.prompt->getOptions().setGenreContext (id, concrete ? genreText : juce::String(),
                                    bpm >= 40 && bpm <= 240 ? bpm : 0);
}

//==============================================================================
void GenerationArea::applyGlobalControls (const juce::var& controls)
{
    // True means that the guard holds a connected bridge, which is why the bridge is used below
    // without a null test. On false the guard has already set the status text, and the controls
    // are dropped rather than kept for later.
    if (! workflow.getConnection().ensureBackendConnected ("Apply global controls"))
        return;

    workflow.getBridge()->setControlOverrides (controls);
    frame.setStatusText ("Applied global controls");
}

void GenerationArea::clearGlobalControls (const juce::StringArray& keys)
{
    if (! workflow.getConnection().ensureBackendConnected ("Clear global controls"))
        return;

    workflow.getBridge()->clearControlOverrides (keys);
    frame.setStatusText ("Cleared global controls");
}

void GenerationArea::armNextRequestControls (const juce::var& overrides, int scope)
{
    // Scope 1 arms the next generation, 2 the next regeneration, and any other value both. Arming
    // one of them leaves what was armed earlier for the other.
    if (scope != 2)
        workflow.setNextGenerateOverrides (overrides);

    if (scope != 1)
        workflow.setNextRegenerateOverrides (overrides);

    frame.showArmedOverrides();
    frame.setStatusText ("Armed overrides for next request");
}

void GenerationArea::clearNextRequestControls()
{
    // An empty var disarms. Both kinds are cleared, whatever scope they were armed with.
    workflow.setNextGenerateOverrides ({});
    workflow.setNextRegenerateOverrides ({});
    frame.showArmedOverrides();
    frame.setStatusText ("Cleared next-request overrides");
}

//==============================================================================
void GenerationArea::showWarningBox (const juce::String& title, const juce::String& message)
{
    frame.showWarning (title, message);
}

void GenerationArea::gatherBackendError (const juce::String& message)
{
    frame.gatherBackendError (message);
}

GenerateInputs GenerationArea::gatherGenerateInputs (bool wantsAutoPrompt)
{
    GenerateInputs inputs;
    // Lets the workflow tell a missing panel from one whose fields are merely empty; without the
    // panel, only the genre mix can still be filled in.
    inputs.promptPanelPresent = panels.prompt != nullptr;

    if (auto* prompt = panels.prompt)
    {
        if (wantsAutoPrompt)
        {
            // The automatic prompt is composed from the same options object that holds the genre
            // context, so the context is refreshed first. Without the request autoPrompt keeps its
            // default.
            syncGenreToPromptPanel();
            inputs.autoPrompt = prompt->getOptions().composeAutoPrompt();
        }

        inputs.options = prompt->getOptions().buildGenerationOptions();
        inputs.plannerProviderId = prompt->getPlannerProviderFamily();
        inputs.plannerProviderLabel = prompt->getPlannerProviderLabel();
    }

    if (panels.genreSelector != nullptr)
        inputs.genreMixJson = panels.genreSelector->getGenreMixJson();

    return inputs;
}

void GenerationArea::clearRepairedBars()
{
    // The workspace can exist without an arrangement view, so both are tested; with either one
    // absent there are no marks to clear.
    if (panels.workspace != nullptr)
        if (auto* arrangement = panels.workspace->getArrangementView())
            arrangement->clearRepairedBars();
}

void GenerationArea::clearArrangementSectionHighlight()
{
    if (panels.workspace != nullptr)
        panels.workspace->clearArrangementSectionHighlight();
}

void GenerationArea::clearRegeneratingBars()
{
    if (panels.workspace != nullptr)
        if (auto* arrangement = panels.workspace->getArrangementView())
            arrangement->clearRegeneratingBars();
}

void GenerationArea::setPromptPanelStatus (const juce::String& title, const juce::String& text)
{
    if (panels.prompt != nullptr)
        panels.prompt->setStatus (title, text);
}

juce::String GenerationArea::backendNotComing()
{
    // An empty answer means that waiting makes sense, so a start under way is tested before any
    // reason is looked for.
    if (backend.isStarting() || backend.isRestarting())
        return {};

    // A missing part comes before the start command, since the command is of no use without it.
    // The connection guard puts the text after "no backend is running - ", so it has to read on
    // from there.
    if (const auto missing = backend.getMissingBackendPart(); missing.isNotEmpty())
        return missing;

    return "start it with: " + backend.getManualStartCommand();
}

bool GenerationArea::claimBackendError (int code, const juce::String& message)
{
    return areas.instruments->claimBackendError (code, message);
}

bool GenerationArea::isInstrumentScanRunning()
{
    // Without a browser panel no scan counts as running.
    return panels.instrumentBrowser != nullptr && panels.instrumentBrowser->isScanning();
}

void GenerationArea::instrumentScanProgress (float percent, const juce::String& message)
{
    if (panels.instrumentBrowser != nullptr)
        panels.instrumentBrowser->onScanProgress (percent, message);
}

void GenerationArea::generationResultApplied (const GenerationResult& result,
                                              const AppliedGeneration& applied)
{
    // Asked first, before anything shows the new tracks: loads started for the tracks this result
    // replaced must not land on the new ones, and the tracks get the result's instruments.
    areas.instruments->noteTracksReplaced();
    {
        // The flag covers just these two calls and is restored before the files and views are
        // told.
        const juce::ScopedValueSetter<bool> applying (applyingResult, true);
        areas.instruments->autoAssignTrackInstruments (result.genre);
        // Follows the assignment, so that the presets meet the tracks' new instruments and not
        // those about to be replaced.
        areas.instruments->applyResultTrackPresets (result.synthMacros);
    }

    // If the result names no MIDI file that exists, the current one stays as it was.
    if (const auto midi = fileFromPath (result.midiPath); midi.existsAsFile())
        areas.files->setCurrentMidiFile (midi.getFullPathName());

    // Has to come before showResultInViews, which takes the renderer and analysis lines from this
    // summary.
    renderReportSummary = RenderReport::buildSummary (result);
    areas.files->showResultSections (result);

    // Only a regeneration writes to the transport's status line; a full generation leaves its text
    // alone.
    if (applied.regeneration && panels.transport != nullptr)
        panels.transport->setStatusMessage (applied.regenerationMessage, juce::Colour (0xff4caf50));

    showResultInViews (result, applied);

    // The timeline, the transport and the workspace are all given applied.tempo, so that they
    // agree on one value.
    timeline.setBpm (applied.tempo);
    panels.transport->setBpm (applied.tempo);
    syncGenreToPromptPanel();
    // The result has brought new tracks, so the effect chains are read again from the project and
    // the mixer strips rebuilt.
    panels.fxChain->reloadChainsFromProject();
    panels.mixer->rebuildStrips();
    areas.mix->updateMasterReferenceState (false);
    areas.takes->refreshTakeLanes (result.takes, false);
    // The chat, regeneration and takes follow, in that order.
    announcements.announceResultApplied (result, applied);
    // Closes the overlay now that the result is in, unless the user is reading a sponsor card.
    panels.progressOverlay->showSongReady();
    frame.repaintFrame();
}

void GenerationArea::showResultInViews (const GenerationResult& result, const AppliedGeneration& applied)
{
    // Relies on renderReportSummary already belonging to this result, so generationResultApplied
    // calls it after building the summary.
    auto* workspace = panels.workspace;

    if (workspace == nullptr)
        return;

    if (const auto shown = fileFromPath (applied.shownFile); shown.existsAsFile())
    {
        // The folder is switched before the rescan, so that the list is read once the new place is
        // set.
        workspace->setStudioFolder (shown.getParentDirectory());

        if (auto* files = workspace->getFilesPanel())
            files->rescan (true);
    }

    // Separate from the shown file: a result may show one file and still bring MIDI of its own for
    // the workspace.
    if (const auto midi = fileFromPath (result.midiPath); midi.existsAsFile())
        areas.mix->loadResultMidiIntoWorkspace (midi);

    workspace->setBpm (applied.tempo);
    workspace->setGenreTheme (result.genre);
    // A result without its own renderer names the one its render report gives.
    const auto renderer = result.rendererPath.isNotEmpty()
                              ? fileFromPath (result.rendererPath).getFileName()
                              : RenderReport::displayNameFromPathText (
                                    RenderReport::findSummaryLineValue (renderReportSummary, "Renderer:"));
    // The label is put in front only when there is a value, so a report without an analysis shows
    // no bare "Analysis: ".
    const auto analysis = RenderReport::findSummaryLineValue (renderReportSummary, "Analysis:");
    workspace->showLastGeneration (applied.headerMode, applied.shownFile, renderer,
                                   result.orchestralStagePresetResolved,
                                   analysis.isNotEmpty() ? "Analysis: " + analysis : juce::String());
}

bool GenerationArea::isProgressOverlayInBackground()
{
    // With no overlay the answer is false, the same as for one in the foreground.
    return panels.progressOverlay != nullptr && panels.progressOverlay->isInBackground();
}

bool GenerationArea::isProgressOverlayShowingFinished()
{
    return panels.progressOverlay != nullptr && panels.progressOverlay->isSongReady();
}

void GenerationArea::showGenerationSummaryFor (const GenerationResult& result)
{
    GenerationSummary summary;
    // The backend's path goes into the summary as received; the conversion to a local file is used
    // just for the comparison below.
    summary.audioPath = result.audioPath;
    summary.midiPath = result.midiPath;
    summary.durationSeconds = result.duration;

    // The mix file's own length, once the engine holds it.
    const auto loaded = engine.getPlayback().getLoadedAudioFilePath();

    // The two paths are compared as files, after the backend's has been converted to a local one.
    // If the engine holds another song's mix, or none, mixSeconds keeps its default and
    // durationSeconds still carries the length the result reported.
    if (engine.getPlayback().isAudioFileLoaded() && juce::File::isAbsolutePath (loaded) && result.audioPath.isNotEmpty()
        && juce::File (loaded) == fileFromBackendPath (result.audioPath))
        summary.mixSeconds = engine.getPlayback().getLoadedAudioLength();

    summary.stage = result.orchestralStagePresetResolved;
    showGenerationSummary (summary);
}

void GenerationArea::midiRefreshHoldChanged (bool held) { frame.getMidiRefresh().setHeld (held); }

//==============================================================================
void GenerationArea::showGenerationSummary (const GenerationSummary& summary)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A focus return still on its way from the summary before would pull the window over this one.
    focusReturns.cancelAll();
    // The new dialog is built before the assignment deletes the old one, so for a moment both
    // exist.
    summaryDialog = std::make_unique<GenerationSummaryDialog> (summary, &frame.getFrameComponent());

    // The song came from the composer; typing after the summary closes goes back there, never
    // into the window's single-key shortcuts.
    summaryDialog->onClosed = [weakThis = juce::WeakReference<GenerationArea> (this)]
    {
        // Each closing starts with the full count of attempts, whatever an earlier summary had
        // used up.
        if (auto* self = weakThis.get())
            self->returnFocusToComposer (focusReturnAttempts);
    };
}

// Makes one attempt and, if it did not take, schedules the next with one fewer left. From 60 that
// is the first call plus up to 60 retries at 50 ms, about three seconds in all.
void GenerationArea::returnFocusToComposer (int attemptsLeft)
{
    if (panels.prompt == nullptr)
        return;

    auto& composer = panels.prompt->getComposerEditor();

    // A hidden or disabled composer ends the whole chain, because the return comes before the next
    // attempt is scheduled.
    if (! composer.isShowing() || ! composer.isEnabled())
        return;

    auto* top = frame.getFrameComponent().getTopLevelComponent();
    // There is no peer while the window is not on the desktop. The raising is then skipped, but
    // the attempts go on until the count runs out.
    auto* peer = top != nullptr ? top->getPeer() : nullptr;

    // A window that already has the focus is not raised again, so a retry made just for the
    // composer leaves the window order alone.
    if (peer != nullptr && ! peer->isFocused())
    {
        top->toFront (true);
        peer->grabFocus();

        // The first call arrives with 60 left and fails this test, so the ordinary request gets
        // one chance alone. From 59 down the display is asked directly if the window still lacks
        // the focus.
        if (attemptsLeft < focusReturnAttempts && ! peer->isFocused())
            UI::askDisplayForFocus (*peer);
    }

    // Comes after the window is raised, since keystrokes reach the composer only while its window
    // has the focus.
    composer.grabKeyboardFocus();

    // The display hands its focus back from the closed dialog on its own time (without a window
    // manager, only when asked again): try again shortly until the window really has it.
    if (attemptsLeft > 0 && (peer == nullptr || ! peer->isFocused() || ! composer.hasKeyboardFocus (false)))
        focusReturns.callAfterDelay (50, [weakThis = juce::WeakReference<GenerationArea> (this), attemptsLeft]
                                     {
                                         // The count was captured by value, so each retry carries
                                         // its own number and the chain ends at 0.
                                         if (auto* self = weakThis.get())
                                             self->returnFocusToComposer (attemptsLeft - 1);
                                     });
}
