// Rating takes and exporting the comp: the comped MIDI file, the live mix bounce of the comp and
// the backend's mastered render of it.
#include "main/takes/TakesArea.h"

#include "backend/OSCBridge.h"
#include "backend/TakeRequests.h"
#include "engine/AudioEngine.h"
#include "main/BackendLink.h"
#include "main/CatalogPost.h"
#include "main/takes/TakeTrackNames.h"
#include "main/common/GenerationLog.h"
#include "project/ProjectState.h"
#include "ui/Palette.h"
#include "util/ReplacementFile.h"
#include "ui/arrangement/GenerationTake.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "state/AppState.h"
#include "util/ThreadChecks.h"

namespace
{
// Each call makes a new random id, so two renders of the same comp still go out under different
// request ids.
juce::String freshRequestId() { return juce::Uuid().toString(); }
} // namespace

// The absolute-path test comes first because juce::File expects a full path. The file need not
// exist: "/songs/Night.mid" gives "Night" even before it is saved. An empty or relative path, or a
// name that is blank once trimmed, gives the thread id, which may itself be empty; the caller then
// leaves the session out.
juce::String TakesArea::takeSessionName (const juce::String& projectPath, const juce::String& threadId)
{
    const auto name = projectPath.isNotEmpty() && juce::File::isAbsolutePath (projectPath)
                          ? juce::File (projectPath).getFileNameWithoutExtension().trim()
                          : juce::String();
    return name.isNotEmpty() ? name : threadId;
}

// Builds the params without sending them. Track, take and rating are present whatever the state;
// genre, bpm, prompt and session are added when there is a value, so the receiver sees a missing
// key instead of an empty string or a zero tempo.
juce::var TakesArea::buildTakePreferenceParams (const juce::String& track, const juce::String& take, int rating) const
{
    // The raw pointer is reference counted, and the var returned at the end takes it over, so
    // nothing here deletes it. An early return added in between would leak it.
    auto* params = new juce::DynamicObject();
    params->setProperty ("track", track);
    params->setProperty ("take_id", take);
    params->setProperty ("rating", rating > 0 ? "like" : rating < 0 ? "dislike" : "clear");

    // The genre of the last generation wins over the one selected now, since the rated take came
    // from what was generated and the selection may have moved on since.
    const auto& lastGenre = context.areas.generation->getLastGenerationGenre();
    const auto genre = lastGenre.isNotEmpty() ? lastGenre : context.areas.generation->getCurrentGenreId();
    if (genre.isNotEmpty())
        params->setProperty ("genre", genre);

    if (context.appState.getBpm() > 0)
        params->setProperty ("bpm", context.appState.getBpm());

    if (const auto& prompt = context.areas.generation->getPromptAtLastResult(); prompt.isNotEmpty())
        params->setProperty ("prompt", prompt);

    auto* promptPanel = context.panels.prompt;
    const auto session = takeSessionName (context.appState.currentFile,
                                          promptPanel != nullptr ? promptPanel->getActiveThreadId() : juce::String());
    if (session.isNotEmpty())
        params->setProperty ("session_id", session);

    return juce::var (params);
}

// A rating goes to three places: the project's takes, the backend and the lanes' status line. The
// latter two happen even when the project has no matching track or the take id holds no number.
void TakesArea::takeRated (const juce::String& track, const juce::String& take, TakeRating ratingValue)
{
    const int rating = (int) ratingValue;
    auto& project = context.appState.getProjectState();
    const int index = findTrackIndexForTake (project, track);
    const int number = parseTakeNumber (take);

    // Track indices start at 0 and take numbers at 1, hence the two different bounds. Whatever the
    // size of the rating, the project stores its sign: 1, -1 or 0 for cleared.
    if (index >= 0 && number > 0)
        project.getTakes().setTakeRating (index, number, rating > 0 ? 1 : rating < 0 ? -1 : 0);

    postTakePreference (track, take, rating);

    const auto label = number > 0 ? "Take " + juce::String (number) : take;
    const auto verb = rating > 0 ? "Liked" : rating < 0 ? "Disliked" : "Cleared rating for";
    lanes().setStatus (juce::String (verb) + " " + track + " " + label,
                       Palette::colour (rating > 0 ? Palette::success : rating < 0 ? Palette::warning
                                                                                   : Palette::secondaryText));
}

void TakesArea::postTakePreference (const juce::String& track, const juce::String& take, int rating)
{
    auto* promptPanel = context.panels.prompt;
    // Without a prompt panel there is no client to ask for the endpoint, so the local default is
    // used and the rating is still posted.
    const auto endpoint = promptPanel != nullptr ? promptPanel->getRpcClient().getEndpoint()
                                                 : juce::String ("http://127.0.0.1:8765");
    CatalogPost::post (endpoint, "rsi/record_take_preference", buildTakePreferenceParams (track, take, rating));
}

// Unlike the session name, this needs the song file to exist on disk. For an existing "Night.mid"
// the choosers propose "Night_comp.mid" and "Night_comp_master.wav"; otherwise a time stamp, exact
// to the second, keeps proposed names apart.
juce::String TakesArea::compExportStem() const
{
    const auto& path = context.appState.currentFile;

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        return juce::File (path).getFileNameWithoutExtension();

    return "orvane_comp_" + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S");
}

void TakesArea::launchCompExportChooser (const juce::String& title, const juce::String& extension,
                                             const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    const auto initial = context.appState.getOutputFolder().getChildFile (compExportStem() + extension);
    // The chooser is a member because it must outlive this call: the dialog is asynchronous, and
    // destroying the object would close it. A second launch replaces the first.
    compExportChooser = std::make_unique<juce::FileChooser> (title, initial, pattern);
    compExportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting,
                                    [weakThis = juce::WeakReference<TakesArea> (this),
                                     chosen = std::move (chosen)] (const juce::FileChooser& fc)
                                    {
                                        // A cancelled dialog yields an empty File and is dropped.
                                        // The weak reference is tested before the handler runs
                                        // because the handlers passed in capture a plain this.
                                        if (weakThis != nullptr && fc.getResult() != juce::File())
                                            chosen (fc.getResult());
                                    });
}

void TakesArea::exportCompMidiRequested()
{
    launchCompExportChooser ("Export Comped MIDI", "_comp.mid", "*.mid",
                             [this] (const juce::File& file) { compMidiFileChosen (file); });
}

void TakesArea::compMidiFileChosen (const juce::File& chosen)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto file = chosen;

    // Both MIDI extensions are kept as typed, and another one is replaced, not appended to:
    // "mix.wav" becomes "mix.mid", while "mix.midi" stays.
    if (! file.hasFileExtension (".mid") && ! file.hasFileExtension (".midi"))
        file = file.withFileExtension (".mid");

    file.getParentDirectory().createDirectory();
    // The snapshots hold the notes that take files replaced, for a reset. Clearing them makes the
    // comp being exported the new starting point, and this happens before the outcome of the write
    // is known.
    takeSnapshots.clear();
    // The sequences come from the project, not from the engine, so a solo audition that is
    // sounding does not end up in the file. The stream below is written as MIDI format 1, with
    // separate tracks.
    const auto midi = context.appState.getProjectState().getMidiFiles().buildMidiSequences();

    // Written beside the target and swapped in, so a failed write keeps the old file.
    const auto written = util::replaceFile (file, [&midi] (juce::OutputStream& out) { return midi.writeTo (out, 1); });

    if (written.wasOk())
    {
        reportTakeStatus ("Exported comped MIDI: " + file.getFileName(), Palette::success, true);

        if (auto* workspace = context.panels.workspace)
            if (auto* files = workspace->getFilesPanel())
                files->rescan (true);
    }
    else
    {
        // The notice first: it takes the status line too, which then says what it always said.
        context.frame.keepNotice (util::failedWriteText ("export", file, written.getErrorMessage()));
        reportTakeStatus ("Failed to export comped MIDI: " + file.getFileName(), Palette::error, true);
    }
}

void TakesArea::exportCompLiveMixRequested()
{
    // The bounce is of what the engine plays, so the engine first gets the project's MIDI back in
    // case an audition replaced it. The false argument asks for no playback start; a project
    // without takes skips the reload.
    takeSnapshots.clear();

    if (context.appState.getProjectState().getTakes().anyTrackHasTakes())
        reloadEngineMidiFromProject (false);

    lanes().setStatus ("Choose destination to bounce 24-bit Live Mix comp WAV...", Palette::colour (Palette::accent));
    context.areas.files->exportLiveMixWav();
}

// Reports the reason in the lanes and returns false when either the server connection or the
// bridge is missing. After true, a caller may dereference oscBridge() in the same call, as
// renderCompRequested does; once a dialog has intervened it must be checked again.
bool TakesArea::compRenderTransportReady (const juce::String& action, const juce::String& offlineText)
{
    if (! context.areas.generation->ensureBackendConnected (action))
    {
        lanes().setStatus (offlineText, Palette::colour (Palette::warning));
        return false;
    }

    if (oscBridge() == nullptr)
    {
        lanes().setStatus ("Backend unavailable: no render transport is connected.", Palette::colour (Palette::warning));
        return false;
    }

    return true;
}

void TakesArea::exportCompMasterRequested()
{
    // Gives up waiting for an earlier render before anything else is decided. A file reported for
    // that one is then ignored by finishCompRender, even if this export is cancelled in the
    // chooser.
    compRenderPending = false;

    if (! compRenderTransportReady ("Export Mastered Comp WAV",
                                    "Backend unavailable: Export Master WAV needs the server connection."))
        return;

    launchCompExportChooser ("Export Mastered Comp WAV", "_comp_master.wav", "*.wav",
                             [this] (const juce::File& file) { compMasterFileChosen (file); });
}

void TakesArea::compMasterFileChosen (const juce::File& chosen)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto file = chosen.hasFileExtension (".wav") ? chosen : chosen.withFileExtension (".wav");
    takeSnapshots.clear();

    // A folder that cannot be made is said now, with why and where, before the backend is asked.
    if (file.getParentDirectory().createDirectory().failed())
    {
        context.frame.keepNotice (util::failedWriteText ("export", file));
        reportTakeStatus ("Failed to export mastered comp WAV: " + file.getFileName(), Palette::error, true);
        return;
    }

    // The bridge is fetched again because the connection may have gone while the dialog was open.
    auto* bridge = oscBridge();

    if (bridge == nullptr)
        return;

    sendCompRender (*bridge, file);
    const auto text = "Rendering mastered comp WAV: " + file.getFileName() + "...";
    context.frame.setStatusText (text);
    lanes().setStatus (text, Palette::colour (Palette::warning));
    context.panels.transport->setStatusMessage (text, Palette::colour (Palette::accent));
}

void TakesArea::renderCompRequested()
{
    compRenderPending = false;

    if (! compRenderTransportReady ("Render current comp",
                                    "Backend unavailable: Render Current Comp needs the server connection."))
        return;

    // Where the backend writes its renders; a folder above an installed program would be the root.
    sendCompRender (*oscBridge(), findBackendOutputFolder().getChildFile ("output"));
    lanes().setStatus ("Queued backend render of the current comp arrangement...", Palette::colour (Palette::warning));
    context.frame.setStatusText ("Rendering current comp arrangement...");
}

// The target is either the exact file (mastered export) or a folder (render of the current comp);
// finishCompRender accepts both. Pending state and target are set together, and only once the
// bridge has accepted the request. A reply is later matched by path, not by the request id.
void TakesArea::sendCompRender (OSCBridge& bridge, const juce::File& output)
{
    TakeRenderRequest request;
    request.requestId = freshRequestId().removeCharacters ("-");
    request.useComp = true;
    // Includes tracks with takes that no lane shows, so the backend renders the project's choice
    // for them too.
    request.selectedTakes = buildBackendCompSelection();
    request.outputPath = output.getFullPathName();

    if (bridge.renderTake (request))
    {
        compRenderPending = true;
        compRenderTarget = output;
    }
}

void TakesArea::takeRendered (const juce::String&, const juce::String& outputPath)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The waiting state is consumed here, not in the posted call. A repeated notice for the same
    // render therefore arrives as not pending, and a render requested before the posted call runs
    // keeps its own flag and target.
    const bool wasPending = std::exchange (compRenderPending, false);
    const auto target = std::exchange (compRenderTarget, juce::File());

    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<TakesArea> (this), wasPending, target, outputPath]
                                     {
                                         if (auto* self = weakThis.get())
                                             self->finishCompRender (wasPending, target, outputPath);
                                     });
}

void TakesArea::finishCompRender (bool wasPending, const juce::File& target, const juce::String& outputPath)
{
    // An empty or relative path becomes an empty File, which does not exist and so ends in the
    // "not found" branch below.
    const juce::File file = outputPath.isNotEmpty() && juce::File::isAbsolutePath (outputPath) ? juce::File (outputPath)
                                                                                                : juce::File();

    // Only a render this area asked for may replace the reference.
    if (! wasPending)
    {
        DBG ("An unrequested comp render was ignored: " << outputPath);
        return;
    }

    if (! file.existsAsFile())
    {
        const juce::String text ("Comp render reported, but output file was not found.");
        context.frame.keepNotice ("Failed to render the mastered comp WAV: the backend wrote no file at "
                                  + (outputPath.isNotEmpty() ? outputPath : target.getFullPathName()));
        lanes().setStatus (text, Palette::colour (Palette::warning));
        context.panels.transport->setStatusMessage (text, Palette::colour (Palette::warning));
        context.frame.setStatusText (text);
        return;
    }

    // The file it named, or one inside the folder it named; anything else changes nothing.
    if (file != target && ! file.isAChildOf (target))
    {
        DBG ("A comp render outside the requested place was ignored: " << outputPath);
        return;
    }

    // Reached after the render was requested, exists and lies in the requested place. With the
    // target folder "/r/output", "/r/output/a/mix.wav" is loaded and "/r/other/mix.wav" is not.
    // The mixer's live mix preference is then set from the mode playback is in after loading, so
    // the order of these two steps matters.
    context.engine.getPlayback().loadAudioFile (file);
    context.appState.getProjectState().getMixer().setPreferLiveMix (
        context.engine.getPlayback().isMidiSequenceMode());
    context.areas.mix->updateMasterReferenceState (false);

    if (auto* workspace = context.panels.workspace)
        if (auto* files = workspace->getFilesPanel())
            files->rescan (true);

    const auto text = "Mastered comp WAV ready: " + file.getFileName();
    lanes().setStatus (text, Palette::colour (Palette::success));
    context.panels.transport->setStatusMessage (text, Palette::colour (Palette::success));
    context.frame.setStatusText (text);
}

void TakesArea::backendErrorReceived()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Errors that arrive with no render pending pass without a word here. Clearing the flag also
    // means a file reported after the error is not loaded.
    if (std::exchange (compRenderPending, false))
    {
        // The target is taken out before the notice is written, so the notice can name it while
        // the member is already empty for the next render.
        const auto target = std::exchange (compRenderTarget, juce::File());
        context.frame.keepNotice ("Failed to render the comp to " + target.getFullPathName()
                                  + ": the backend reported an error");
        reportTakeStatus ("Current comp render failed", Palette::error, true);
    }
}
