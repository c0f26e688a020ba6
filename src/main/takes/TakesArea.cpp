/*
 * Keeps the project's takes, the engine's MIDI, the lane rows and the backend's selection in step
 * as takes are picked, reset or auditioned. A comp change edits the project while
 * takeSwitchInProgress is true, cancels the posted MIDI refresh and then reloads the engine once.
 * An audition changes only what the engine plays: savedProjectMidi keeps the project's MIDI, and
 * soloAuditionActive says that it is to be put back. compedTakes remembers the take held per
 * track, and takeSnapshots the notes a track had before a take file was applied.
 */
#include "main/takes/TakesArea.h"

#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "main/BackendLink.h"
#include "main/EngineMidiRefresh.h"
#include "main/takes/TakeTrackNames.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/GenerationTake.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "state/AppState.h"
#include "util/ThreadChecks.h"

namespace IDs = Project::IDs;

// The take lanes' answers: filling them from the backend's takes notice or the project's own
// takes, and turning a comp click into one project edit the engine then plays.

TakesArea::TakesArea (AreaContext& areaContext) : context (areaContext)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    lanes().addListener (this);
}

TakesArea::~TakesArea()
{
    // Leaves both notifiers before the object goes, so that neither calls into a deleted area.
    context.announcements.removeListener (this);
    lanes().removeListener (this);
}

void TakesArea::projectLoaded (bool audioFile)
{
    // An audio file empties the lanes. A project fills them with no backend JSON, where
    // takesAvailable passes its notice and true.
    if (audioFile)
        clearTakeLanes();
    else
        refreshTakeLanes ({}, false);
}

OSCBridge* TakesArea::oscBridge() const { return context.backend.getBridge(); }

void TakesArea::clearAuditionMarks()
{
    for (const auto& lane : lanes().getLanes())
        lane->clearAudition();
}

void TakesArea::refreshArrangementTakeInfo()
{
    if (auto* workspace = context.panels.workspace)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->refreshTakeInfo();
}

void TakesArea::takesAvailable (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The work waits until the current call has returned. The JSON is captured by value for that
    // reason, and the weak reference makes the callback do nothing if the area has been deleted by
    // then.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<TakesArea> (this), json]
                                     {
                                         auto* self = weakThis.get();

                                         if (self == nullptr)
                                             return;

                                         // The hint to click a take is shown only when the refresh
                                         // succeeded and there is at least one row to click.
                                         if (self->refreshTakeLanes (json, true) && self->lanes().getLaneCount() > 0)
                                             self->lanes().setStatus (
                                                 "Takes ready. Click any take to comp live, Like favorites, then Save Comp.",
                                                 Palette::colour (Palette::secondaryText));
                                     });
}

void TakesArea::takeSelected (const juce::String& track, const juce::String& takeId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<TakesArea> (this), track, takeId]
                                     {
                                         auto* self = weakThis.get();

                                         if (self == nullptr)
                                             return;

                                         // Only the rows and the status texts are updated here;
                                         // this handler does not itself edit the project or
                                         // compedTakes.
                                         self->lanes().confirmTakeSelection (track, takeId);
                                         const auto text = "Current comp selection confirmed: " + track + " / " + takeId;
                                         self->lanes().setStatus (text, Palette::colour (Palette::success));
                                         self->context.frame.setStatusText (text);
                                     });
}

void TakesArea::selectTrackTake (int trackIndex, int takeNumber)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = context.appState.getProjectState();

    // Take numbers start at 1, and a track with fewer than two takes has nothing to switch to.
    if (trackIndex < 0 || takeNumber <= 0 || project.getTakes().getTakeCount (trackIndex) < 2)
        return;

    bool switched = false;
    {
        // The setter restores the flag when the inner block ends, so the braces limit it to the
        // edit itself.
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);
        switched = project.getTakes().switchTrackTake (trackIndex, takeNumber);
    }
    // Comes after the switch, so that a refresh posted during it is dropped too; the reload below
    // does that work once.
    context.frame.getMidiRefresh().cancelPosted();

    if (! switched)
        return;

    // The MIDI saved for the audition predates this switch. Leaving the flag set would let a later
    // stop load the old notes over the new take.
    if (soloAuditionActive)
    {
        soloAuditionActive = false;
        clearAuditionMarks();
    }

    reloadEngineMidiFromProject (false);

    const auto trackName =
        project.getTracks().getTrack (trackIndex).getProperty (IDs::name).toString().trim();
    auto base = project.getTakes().getTakeBaseName (trackIndex);
    if (base.isEmpty())
        base = trackName;

    // A take without a stored id gets one made from its number, so take 3 becomes "take_003".
    auto takeId = project.getTakes().getTakeId (trackIndex, takeNumber);
    if (takeId.isEmpty())
        takeId = paddedTakeId (takeNumber);

    // A row may carry either the take base name or the track's own name, so both are tried. A
    // missing row or an id the row cannot resolve is passed over.
    for (const auto& name : { base, trackName })
        if (name.isNotEmpty())
            if (auto* lane = lanes().findTrackLane (name))
                if (const auto item = lane->resolveTakeName (takeId); item.isNotEmpty())
                    lane->setActiveTake (item);

    // The backend is told only after the project has switched, unlike takeSelectedForComp, which
    // reports a refused choice as well.
    if (auto* link = oscBridge(); link != nullptr && base.isNotEmpty())
        link->selectTake (base, takeId);

    // Read after the rows have been updated, so that the record includes this switch.
    compedTakes = lanes().getCompSelection();

    refreshArrangementTakeInfo();

    reportTakeStatus ("Live Mix comp: " + makeTrackDisplayLabel (base) + " -> Take " + juce::String (takeNumber),
                      Palette::accent, false);

    // The take is heard through the track instruments, not in the backend's mastered render.
    if (! context.engine.getPlayback().isMidiSequenceMode() && context.engine.getPlayback().isAudioFileLoaded())
        context.areas.mix->setLiveMixMode (true, {}, false);
}

void TakesArea::commitCompRequested()
{
    // Without the snapshots, the notes now in the tracks become the baseline: a later reset can no
    // longer bring back those from before the applied take files.
    takeSnapshots.clear();
    context.frame.setStatusText ("Local comp state committed");
    lanes().setStatus ("Local comp state committed.", Palette::colour (Palette::success));
}

void TakesArea::takeSelectedForComp (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    const int number = parseTakeNumber (takeId);
    // "Take 3" when the id yields a number, otherwise the id as it came.
    const auto label = number > 0 ? "Take " + juce::String (number) : takeId;
    bool applied = false;
    {
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);
        applied = applyTakeToTrack (track, takeId, midiPath);
    }
    context.frame.getMidiRefresh().cancelPosted();

    // The backend hears of the choice either way.
    if (auto* link = oscBridge())
        link->selectTake (track, takeId);

    // A refused comp puts the row back on the take the project still holds, so the row never
    // shows a take as comped that is not.
    if (! applied)
    {
        // The check for an empty row also guards the front() call below.
        if (auto* lane = lanes().findTrackLane (track); lane != nullptr && !lane->getItems().empty())
        {
            const auto held = compedTakes.find (track);
            // A track with no recorded comp falls back to the first take in its row.
            lane->setActiveTake (held != compedTakes.end() ? held->second : lane->getItems().front()->getTakeId());
        }

        reportTakeStatus ("Selected take for comp: " + track + " -> " + label, Palette::warning, false);
        return;
    }

    // Recorded only once the take is applied, because the rollback above relies on this map
    // holding takes the project accepted.
    compedTakes[track] = takeId;

    // As in selectTrackTake, the audition must end here, or its stop would restore MIDI from
    // before this comp.
    if (soloAuditionActive)
    {
        soloAuditionActive = false;
        clearAuditionMarks();
    }

    reloadEngineMidiFromProject (false);
    reportTakeStatus ("Live Mix comp updated: " + track + " -> " + label, Palette::accent, false);

    // A comp is heard through the track instruments, not in the backend's mastered render.
    if (!context.engine.getPlayback().isMidiSequenceMode())
        context.areas.mix->setLiveMixMode (true, {}, false);
}

// Has two routes: an existing take file replaces the track's notes, otherwise the project switches
// to its own take of that number. It returns false when no track matches or the project refuses,
// and leaves rows, backend and engine to the caller.
bool TakesArea::applyTakeToTrack (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    auto& project = context.appState.getProjectState();
    const int trackIndex = findTrackIndexForTake (project, track);

    if (trackIndex < 0)
        return false;

    // A relative or empty path becomes an empty File, which does not exist, so the project's own
    // take is used.
    const juce::File takeFile (juce::File::isAbsolutePath (midiPath) ? midiPath : juce::String());

    if (takeFile.existsAsFile())
    {
        // Taken before the notes are replaced, and only the first time per track: after applying
        // file A and then file B, a reset still returns to the notes from before A.
        if (takeSnapshots.find (trackIndex) == takeSnapshots.end())
            takeSnapshots[trackIndex] = project.getTakes().snapshotTrackNotes (trackIndex);

        return project.getTakes().applyTakeComp (trackIndex, takeFile);
    }

    return project.getTakes().getTakeCount (trackIndex) > 0 && project.getTakes().switchTrackTake (trackIndex, parseTakeNumber (takeId));
}

void TakesArea::reportTakeStatus (const juce::String& text, juce::uint32 colour, bool onTransport)
{
    context.frame.setStatusText (text);
    lanes().setStatus (text, juce::Colour (colour));

    // The transport bar is optional, both by the caller's flag and because the panel may be
    // absent.
    if (onTransport && context.panels.transport != nullptr)
        context.panels.transport->setStatusMessage (text, juce::Colour (colour));
}

// Returns tracks with two or more takes to take 1 and gives the others their snapshot notes back.
// The backend is then told about each row, and the engine is reloaded once at the end instead of
// once per track.
void TakesArea::resetCompRequested()
{
    auto& project = context.appState.getProjectState();
    auto* bridge = oscBridge();
    // Holds the lower-case names already reported to the backend, so that the last loop does not
    // send them again.
    juce::StringArray reset;

    {
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);

        for (const auto& node : project.getMixerNode())
        {
            const int index = node.getProperty (IDs::index, -1);

            // Tracks with fewer than two takes are left to the snapshot loop below, which tests
            // the same limit, so no track is handled by both.
            if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node) || index < 0 || project.getTakes().getTakeCount (index) < 2)
                continue;

            // The switch comes before the base name and id are read, and the row and backend then
            // follow the project.
            project.getTakes().switchTrackTake (index, 1);
            auto base = project.getTakes().getTakeBaseName (index);

            if (base.isEmpty())
                base = node.getProperty (IDs::name).toString().trim();

            auto id = project.getTakes().getTakeId (index, 1);

            if (id.isEmpty())
                id = paddedTakeId (1);

            if (base.isNotEmpty())
            {
                lanes().setActiveTake (base, id);

                if (bridge != nullptr)
                    bridge->selectTake (base, id);

                reset.add (base.toLowerCase());
            }
        }

        // Tracks a take file was applied to get their own notes back, once.
        for (const auto& [index, snapshot] : takeSnapshots)
            if (project.getTakes().getTakeCount (index) < 2)
                project.getTakes().revertTakeComp (index, snapshot);

        // Cleared after the notes are restored, so a second reset does not write these old notes
        // over later edits.
        takeSnapshots.clear();

        // The remaining rows report their current selection. The comparison ignores case: if
        // "Bass" was reset, a row named "bass" is skipped.
        if (bridge != nullptr)
            for (const auto& [track, take] : lanes().getCompSelection())
                if (! reset.contains (track.toLowerCase()))
                    bridge->selectTake (track, take);
    }

    // Has to follow the row updates above, or the record would still name the takes from before
    // the reset.
    compedTakes = lanes().getCompSelection();
    context.frame.getMidiRefresh().cancelPosted();
    reloadEngineMidiFromProject (false);
    soloAuditionActive = false;
    reportTakeStatus ("Comp reset to Take 1 across all tracks", Palette::warning, true);
}

void TakesArea::playFavoritesRequested()
{
    auto* bridge = oscBridge();
    int count = 0;

    {
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);

        // The panel has made each row's favourite its active take.
        for (const auto& [track, take] : lanes().getCompSelection())
        {
            // The path may lead to no file; applyTakeToTrack then looks for the take in the
            // project itself.
            const auto path = lanes().getTakeMidiPath (track, take);

            // Only takes that were applied are counted and recorded: five rows with two refused
            // give "(3 tracks)". The backend is told about all five.
            if (applyTakeToTrack (track, take, path))
            {
                ++count;
                compedTakes[track] = take;
            }

            if (bridge != nullptr)
                bridge->selectTake (track, take);
        }
    }

    context.frame.getMidiRefresh().cancelPosted();
    reloadEngineMidiFromProject (true);
    soloAuditionActive = false;
    reportTakeStatus ("Playing favored mix (" + juce::String (count) + " tracks)", Palette::success, true);
}

// Plays one take without editing the project. It prefers a solo file built from the project's own
// takes and falls back to the MIDI file on disk. Either way beginAudition must run before new MIDI
// is loaded, since it saves the project's sequences and stops playback.
void TakesArea::takeAuditionRequested (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    auto& project = context.appState.getProjectState();
    // Only the project's own take lookup is used here, without the looser name matching of
    // findTrackIndexForTake; a track it does not find goes to the file route.
    const int trackIndex = project.getTakes().findTrackIndexForTakeFile (track);
    const int number = parseTakeNumber (takeId);
    const auto info = juce::Colour (Palette::accent);

    // The project's full MIDI is kept once, however many takes are auditioned before a stop.
    const auto beginAudition = [this, &project]
    {
        if (! soloAuditionActive)
        {
            // Built from the project and not read back from the engine, which may hold another
            // audition's notes.
            savedProjectMidi = project.getMidiFiles().buildMidiSequences();
            soloAuditionActive = true;
        }

        context.engine.getPlayback().stop();
        context.engine.getPlayback().unloadAudioFile();
    };

    if (trackIndex >= 0 && number > 0 && project.getTakes().getTakeCount (trackIndex) >= 2)
    {
        const auto solo = project.getMidiFiles().buildTakeMidiFile (trackIndex, number);

        // A solo file with fewer than two tracks is not played, and control falls through to the
        // file on disk. Playback has not been touched at this point.
        if (solo.getNumTracks() >= 2)
        {
            beginAudition();
            context.engine.getMidiPlayer().loadMidiFile (solo);
            context.areas.mix->updateMasterReferenceState (false);
            context.engine.getPlayback().play();
            lanes().setStatus ("Auditioning solo take: " + makeTrackDisplayLabel (track) + " (Take "
                                   + juce::String (number) + ")",
                               info);
            // Copies the text back from the lanes so that both places show the same wording.
            context.frame.setStatusText (lanes().getStatusPill().getText());
            return;
        }
    }

    const auto trimmed = midiPath.trim();
    const juce::File file (trimmed.isNotEmpty() && juce::File::isAbsolutePath (trimmed) ? trimmed : juce::String());

    // Tested before beginAudition, so a missing file neither stops what is playing nor marks an
    // audition as active.
    if (! file.existsAsFile())
    {
        clearAuditionMarks();
        lanes().setStatus ("Take MIDI not found: " + track + " / " + takeId, juce::Colour (Palette::warning));
        context.frame.setStatusText (lanes().getStatusPill().getText());
        return;
    }

    beginAudition();

    // By now the audition counts as begun. After a failed load soloAuditionActive stays set, and
    // the next stop puts the project's MIDI back.
    if (! context.engine.getMidiPlayer().loadMidiFileFromDisk (file))
    {
        clearAuditionMarks();
        lanes().setStatus ("Failed to load take MIDI: " + file.getFileName(), juce::Colour (Palette::warning));
        context.frame.setStatusText (lanes().getStatusPill().getText());
        return;
    }

    context.engine.getInstruments().applyGmProgramsToTracks (false, false);
    context.areas.mix->updateMasterReferenceState (false);
    context.engine.getPlayback().play();
    const auto label = number > 0 ? "Take " + juce::String (number) : takeId;
    lanes().setStatus ("Auditioning take: " + makeTrackDisplayLabel (track) + " / " + label, info);
    context.frame.setStatusText (lanes().getStatusPill().getText());
}

// The track name is ignored, because one stop ends whatever is playing.
void TakesArea::auditionStopRequested (const juce::String&)
{
    context.engine.getPlayback().stop();
    auto& project = context.appState.getProjectState();

    // After an audition the saved sequences are loaded again. Without one, a project with takes
    // has its MIDI rebuilt from its current state, and a project without takes is only stopped,
    // keeping its loaded audio file.
    if (soloAuditionActive)
    {
        context.engine.getPlayback().unloadAudioFile();
        context.engine.getMidiPlayer().loadMidiFile (savedProjectMidi);
        soloAuditionActive = false;
    }
    else if (project.getTakes().anyTrackHasTakes())
    {
        context.engine.getPlayback().unloadAudioFile();
        context.engine.getMidiPlayer().loadMidiFile (project.getMidiFiles().buildMidiSequences());
    }

    clearAuditionMarks();

    lanes().setStatus ("Audition stopped", juce::Colour (Palette::secondaryText));
    context.frame.setStatusText ("Audition stopped");
}

void TakesArea::saveCompProjectRequested()
{
    // Makes the current notes the baseline, as in commitCompRequested, before the save begins.
    takeSnapshots.clear();
    lanes().setStatus ("Comp committed; choose project file to save (.hxv)...", Palette::colour (Palette::accent));
    context.areas.files->saveProject (true, false, {});
}

void TakesArea::closeRequested()
{
    // hideDockedPanels is not told which panel to hide, so the check keeps this request from
    // closing a different one.
    if (context.areas.toolWindows->isTakeLanesDrawerShowing())
        context.areas.toolWindows->hideDockedPanels();
}

// Ends an audition without a status text, unlike auditionStopRequested, and does nothing when none
// is active, so callers need not check first.
void TakesArea::endSoloTakeAudition()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! soloAuditionActive)
        return;

    context.engine.getPlayback().stop();
    context.engine.getPlayback().unloadAudioFile();
    // Playback is stopped and the audio file unloaded before the saved sequences go back in. The
    // flag is cleared after that, so a second call returns early.
    context.engine.getMidiPlayer().loadMidiFile (savedProjectMidi);
    soloAuditionActive = false;
    clearAuditionMarks();
}
