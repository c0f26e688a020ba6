// Rating takes and exporting the comp: the comped MIDI file, the live mix bounce of the comp and
// the backend's mastered render of it.
#include "main/MainComponent.h"

#include "backend/TakeRequests.h"
#include "engine/AudioEngine.h"
#include "main/CatalogPost.h"
#include "main/TakeTrackNames.h"
#include "main/common/GenerationLog.h"
#include "project/ProjectState.h"
#include "ui/Palette.h"
#include "ui/arrangement/GenerationTake.h"
#include "ui/browser/RecentFilesPanel.h"

namespace
{
// Each call makes a new random UUID, so every render request carries an id of its own.
juce::String freshRequestId() { return juce::Uuid().toString(); }
} // namespace

// Names the session after the project file when the path is absolute, otherwise after the thread.
// An absolute path ending in "Night Drive.hxv" gives "Night Drive"; an empty or relative path
// gives threadId. The path is tested first because juce::File asserts on relative paths in debug
// builds. The result is empty when both sources are, and the caller then leaves the session out.
juce::String MainComponent::takeSessionName (const juce::String& projectPath, const juce::String& threadId)
{
    const auto name = projectPath.isNotEmpty() && juce::File::isAbsolutePath (projectPath)
                          ? juce::File (projectPath).getFileNameWithoutExtension().trim()
                          : juce::String();
    return name.isNotEmpty() ? name : threadId;
}

// Only the track, the take and the rating are sent unconditionally. Genre, tempo, prompt and
// session are left out when unknown, so the receiver sees a missing key instead of an empty string
// or a zero tempo.
juce::var MainComponent::buildTakePreferenceParams (const juce::String& track, const juce::String& take, int rating) const
{
    // The object is reference counted and held by a raw pointer until the juce::var at the end
    // takes it over, so an early return added in between would leak it.
    auto* params = new juce::DynamicObject();
    params->setProperty ("track", track);
    params->setProperty ("take_id", take);
    // Only the sign counts: 1 gives "like", -1 gives "dislike" and 0 gives "clear", which
    // withdraws an earlier rating.
    params->setProperty ("rating", rating > 0 ? "like" : rating < 0 ? "dislike" : "clear");

    // The genre of the last generation wins over the one selected now, because the selection may
    // have changed since the rated take was made.
    const auto genre = lastGenerationGenre.isNotEmpty() ? lastGenerationGenre : currentGenreId;
    if (genre.isNotEmpty())
        params->setProperty ("genre", genre);

    if (appState.getBpm() > 0)
        params->setProperty ("bpm", appState.getBpm());

    if (promptAtLastResult.isNotEmpty())
        params->setProperty ("prompt", promptAtLastResult);

    const auto session = takeSessionName (appState.currentFile,
                                          promptPanel != nullptr ? promptPanel->getActiveThreadId() : juce::String());
    if (session.isNotEmpty())
        params->setProperty ("session_id", session);

    return juce::var (params);
}

// Handles a rating in three steps: store it in the project, post it to the backend, then show it
// in the panel. The steps do not depend on each other, so a track the project cannot match still
// has its rating posted and reported.
void MainComponent::takeRated (const juce::String& track, const juce::String& take, TakeRating ratingValue)
{
    const int rating = (int) ratingValue;
    auto& project = appState.getProjectState();
    const int index = findTrackIndexForTake (project, track);
    const int number = parseTakeNumber (take);

    // Both lookups must succeed before the project is touched: a negative index means no matching
    // track, and a number of zero or less means the id gave no usable take number. The stored
    // value is reduced to 1, -1 or 0.
    if (index >= 0 && number > 0)
        project.setTakeRating (index, number, rating > 0 ? 1 : rating < 0 ? -1 : 0);

    postTakePreference (track, take, rating);

    const auto label = number > 0 ? "Take " + juce::String (number) : take;
    const auto verb = rating > 0 ? "Liked" : rating < 0 ? "Disliked" : "Cleared rating for";
    takeLanePanel->setStatus (juce::String (verb) + " " + track + " " + label,
                              Palette::colour (rating > 0 ? Palette::success : rating < 0 ? Palette::warning
                                                                                          : Palette::secondaryText));
}

void MainComponent::postTakePreference (const juce::String& track, const juce::String& take, int rating)
{
    // Without a prompt panel there is no RPC client to ask for the endpoint, so the local default
    // is used.
    const auto endpoint = promptPanel != nullptr ? promptPanel->getRpcClient().getEndpoint()
                                                 : juce::String ("http://127.0.0.1:8765");
    CatalogPost::post (endpoint, "rsi/record_take_preference", buildTakePreferenceParams (track, take, rating));
}

// Gives the name without a suffix; the callers add theirs, so a saved "Night.hxv" is offered as
// "Night_comp.mid" or "Night_comp_master.wav". The project file must exist on disk here, unlike in
// takeSessionName; otherwise a time stamp down to the second keeps successive suggestions apart.
juce::String MainComponent::compExportStem() const
{
    const auto& path = appState.currentFile;

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        return juce::File (path).getFileNameWithoutExtension();

    return "orvane_comp_" + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S");
}

// Shared by the MIDI and master exports. It returns at once, and chosen runs later, only if the
// user picked a file and this component still exists.
void MainComponent::launchCompExportChooser (const juce::String& title, const juce::String& extension,
                                             const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    const auto initial = appState.getOutputFolder().getChildFile (compExportStem() + extension);
    // The chooser is a member because launchAsync returns before the dialog closes; a local one
    // would be destroyed with the dialog still open. Starting another export replaces it.
    compExportChooser = std::make_unique<juce::FileChooser> (title, initial, pattern);
    compExportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting,
                                    [safeThis = juce::Component::SafePointer<MainComponent> (this),
                                     chosen = std::move (chosen)] (const juce::FileChooser& fc)
                                    {
                                        // A cancelled dialog yields an empty File. The SafePointer
                                        // test also covers the callers' lambdas, which capture a
                                        // plain this, so it must come before chosen is called.
                                        if (safeThis != nullptr && fc.getResult() != juce::File())
                                            chosen (fc.getResult());
                                    });
}

void MainComponent::exportCompMidiRequested()
{
    launchCompExportChooser ("Export Comped MIDI", "_comp.mid", "*.mid",
                             [this] (const juce::File& file) { compMidiFileChosen (file); });
}

void MainComponent::compMidiFileChosen (const juce::File& chosen)
{
    auto file = chosen;

    // Both MIDI extensions are kept as typed; anything else is replaced, so "song" and "song.txt"
    // both become "song.mid".
    if (! file.hasFileExtension (".mid") && ! file.hasFileExtension (".midi"))
        file = file.withFileExtension (".mid");

    file.getParentDirectory().createDirectory();
    // Exporting accepts the comp: from here a reset can no longer give back the notes that applied
    // take files replaced.
    takeSnapshots.clear();
    const auto midi = appState.getProjectState().buildMidiSequences();

    // Written beside the target and swapped in, so a failed write keeps the old file.
    bool ok = false;
    {
        // The outer block bounds the temporary's life: its destructor deletes the file if it was
        // not swapped in.
        juce::TemporaryFile temporary (file);
        {
            // The inner block closes the stream before the swap, since Windows refuses to move a
            // file that is still open.
            juce::FileOutputStream out (temporary.getFile(), 32768);
            // The 1 selects MIDI file type 1, which keeps the sequences as separate tracks.
            ok = out.openedOk() && midi.writeTo (out, 1);
            // Writes are buffered, so a full disk may only show once the buffer is flushed; the
            // status is therefore read after this and not before.
            out.flush();
            ok = ok && out.getStatus().wasOk();
        }
        ok = ok && temporary.overwriteTargetFileWithTemporary();
    }

    if (ok)
    {
        reportTakeStatus ("Exported comped MIDI: " + file.getFileName(), Palette::success, true);

        if (workspace != nullptr)
            if (auto* files = workspace->getFilesPanel())
                files->rescan (true);
    }
    else
    {
        reportTakeStatus ("Failed to export comped MIDI: " + file.getFileName(), Palette::error, true);
    }
}

void MainComponent::exportCompLiveMixRequested()
{
    takeSnapshots.clear();

    // Rebuilds the engine's MIDI from the project so the bounce holds the comp and not a take left
    // over from an audition. Projects without takes keep what the engine already has.
    if (appState.getProjectState().anyTrackHasTakes())
        reloadEngineMidiFromProject (false);

    takeLanePanel->setStatus ("Choose destination to bounce 24-bit Live Mix comp WAV...", Palette::colour (Palette::accent));
    exportLiveMixWav();
}

// Returns true only when the backend is connected and a bridge exists; renderCompRequested
// dereferences the bridge on the strength of that. Each failure leaves its own message in the
// panel.
bool MainComponent::compRenderTransportReady (const juce::String& action, const juce::String& offlineText)
{
    if (! generation->ensureBackendConnected (action))
    {
        takeLanePanel->setStatus (offlineText, Palette::colour (Palette::warning));
        return false;
    }

    if (getOscBridge() == nullptr)
    {
        takeLanePanel->setStatus ("Backend unavailable: no render transport is connected.", Palette::colour (Palette::warning));
        return false;
    }

    return true;
}

void MainComponent::exportCompMasterRequested()
{
    // Forgets any earlier request, so a result that arrives before the next one is sent counts as
    // unrequested and cannot replace the reference.
    compRenderPending = false;

    if (! compRenderTransportReady ("Export Mastered Comp WAV",
                                    "Backend unavailable: Export Master WAV needs the server connection."))
        return;

    launchCompExportChooser ("Export Mastered Comp WAV", "_comp_master.wav", "*.wav",
                             [this] (const juce::File& file) { compMasterFileChosen (file); });
}

void MainComponent::compMasterFileChosen (const juce::File& chosen)
{
    auto file = chosen.hasFileExtension (".wav") ? chosen : chosen.withFileExtension (".wav");
    file.getParentDirectory().createDirectory();
    takeSnapshots.clear();

    // The bridge is fetched again because the dialog ran asynchronously and the connection checked
    // before it opened may be gone by now.
    auto* bridge = getOscBridge();

    if (bridge == nullptr)
        return;

    sendCompRender (*bridge, file);
    const auto text = "Rendering mastered comp WAV: " + file.getFileName() + "...";
    setStatusText (text);
    takeLanePanel->setStatus (text, Palette::colour (Palette::warning));
    transportBar->setStatusMessage (text, Palette::colour (Palette::accent));
}

void MainComponent::renderCompRequested()
{
    compRenderPending = false;

    if (! compRenderTransportReady ("Render current comp",
                                    "Backend unavailable: Render Current Comp needs the server connection."))
        return;

    // Where the backend writes its renders; a folder above an installed program would be the root.
    sendCompRender (*getOscBridge(), findBackendOutputFolder().getChildFile ("output"));
    takeLanePanel->setStatus ("Queued backend render of the current comp arrangement...", Palette::colour (Palette::warning));
    setStatusText ("Rendering current comp arrangement...");
}

// Sends one render request and remembers where its result belongs. The pending flag and the target
// are set only if the bridge accepts the request, so a failed send leaves nothing waiting. The
// output may be a file, as for the master export, or a folder, as for the current comp.
void MainComponent::sendCompRender (OSCBridge& bridge, const juce::File& output)
{
    TakeRenderRequest request;
    request.requestId = freshRequestId().removeCharacters ("-");
    request.useComp = true;
    // Includes tracks with takes that have no row in the panel, so the backend renders the same
    // takes the project plays.
    request.selectedTakes = buildBackendCompSelection();
    request.outputPath = output.getFullPathName();

    if (bridge.renderTake (request))
    {
        compRenderPending = true;
        compRenderTarget = output;
    }
}

void MainComponent::takeRendered (const juce::String&, const juce::String& outputPath)
{
    // Reading and clearing in one step lets one request accept one result; a second report finds
    // the flag down. The values are taken before the call is queued, so a request sent in the
    // meantime keeps its own flag and target.
    const bool wasPending = std::exchange (compRenderPending, false);
    const auto target = std::exchange (compRenderTarget, juce::File());

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this), wasPending, target,
                                      outputPath]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->finishCompRender (wasPending, target, outputPath);
                                     });
}

// Checks the report in order: was it asked for, does the file exist, does it lie where it was
// requested. Only then are the engine and the project touched.
void MainComponent::finishCompRender (bool wasPending, const juce::File& target, const juce::String& outputPath)
{
    // An empty or relative path becomes an empty File, which never exists, so it ends in the
    // not-found message below.
    const juce::File file = outputPath.isNotEmpty() && juce::File::isAbsolutePath (outputPath) ? juce::File (outputPath)
                                                                                                : juce::File();

    // Only a render this window asked for may replace the reference.
    if (! wasPending)
    {
        DBG ("An unrequested comp render was ignored: " << outputPath);
        return;
    }

    if (! file.existsAsFile())
    {
        const juce::String text ("Comp render reported, but output file was not found.");
        takeLanePanel->setStatus (text, Palette::colour (Palette::warning));
        transportBar->setStatusMessage (text, Palette::colour (Palette::warning));
        setStatusText (text);
        return;
    }

    // The file it named, or one inside the folder it named; anything else changes nothing.
    if (file != target && ! file.isAChildOf (target))
    {
        // A target file accepts only itself, while a target folder "output" accepts
        // "output/mix.wav" but not "other/mix.wav".
        DBG ("A comp render outside the requested place was ignored: " << outputPath);
        return;
    }

    audioEngine.loadAudioFile (file);
    // Must follow the load, because the preference is copied from the mode the engine is in
    // afterwards.
    appState.getProjectState().setPreferLiveMix (audioEngine.isMidiSequenceMode());
    updateMasterReferenceState (false);

    if (workspace != nullptr)
        if (auto* files = workspace->getFilesPanel())
            files->rescan (true);

    const auto text = "Mastered comp WAV ready: " + file.getFileName();
    takeLanePanel->setStatus (text, Palette::colour (Palette::success));
    transportBar->setStatusMessage (text, Palette::colour (Palette::success));
    setStatusText (text);
}
