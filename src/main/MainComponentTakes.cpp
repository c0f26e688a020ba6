/*
 * Turns clicks in the take panel and notices from the backend into project edits, engine reloads
 * and messages to the backend. A comp change keeps a fixed order: the project is edited while
 * takeSwitchInProgress is set, posted MIDI refreshes are cancelled, then the engine is reloaded
 * once. takeSnapshots holds the notes a track had before a take file replaced them, which a reset
 * can restore until the comp is accepted. compedTakes remembers the accepted take per row.
 * Auditions change only the engine, and soloAuditionActive with savedProjectMidi lets a stop bring
 * the song back.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/TakeTrackNames.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/GenerationTake.h"

namespace IDs = Project::IDs;

// The take panel's side of the main component: filling it from the backend's takes notice or the
// project's own takes, and turning a comp click into one project edit the engine then plays.

void MainComponent::takesAvailable (const juce::String& json)
{
    // The work is queued for the message thread and may run after this component is gone, hence
    // the weak reference and the null test; the text is captured by value for the same reason.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<MainComponent> (this), json]
                                     {
                                         auto* self = weakThis.get();

                                         if (self == nullptr)
                                             return;

                                         // refreshTakeLanes returns false for a notice it cannot
                                         // read and has then set its own message, which this text
                                         // must not cover. A readable notice that leaves no rows
                                         // also gets no "ready" text.
                                         if (self->refreshTakeLanes (json, true) && self->takeLanePanel->getLaneCount() > 0)
                                             self->takeLanePanel->setStatus (
                                                 "Takes ready. Click any take to comp live, Like favorites, then Save Comp.",
                                                 Palette::colour (Palette::secondaryText));
                                     });
}

void MainComponent::takeSelected (const juce::String& track, const juce::String& takeId)
{
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<MainComponent> (this), track, takeId]
                                     {
                                         auto* self = weakThis.get();

                                         if (self == nullptr)
                                             return;

                                         // A confirmation only marks the row and reports it; no
                                         // project edit or engine reload follows from here.
                                         self->takeLanePanel->confirmTakeSelection (track, takeId);
                                         const auto text = "Current comp selection confirmed: " + track + " / " + takeId;
                                         self->takeLanePanel->setStatus (text, Palette::colour (Palette::success));
                                         self->setStatusText (text);
                                     });
}

// Switches by track index and take number, without a row click. Tracks with fewer than two takes
// are refused, as there is nothing to switch between. After a successful switch the rows, the
// backend and compedTakes are brought into line with the project.
void MainComponent::selectTrackTake (int trackIndex, int takeNumber)
{
    auto& project = appState.getProjectState();

    if (trackIndex < 0 || takeNumber <= 0 || project.getTakeCount (trackIndex) < 2)
        return;

    bool switched = false;
    {
        // The flag is up just for the edit; the setter restores its former value at the closing
        // brace, whichever way the block is left.
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);
        switched = project.switchTrackTake (trackIndex, takeNumber);
    }
    // Note edits made by the switch may have posted refreshes. The single reload below covers them
    // all, so they are dropped first, even when the switch was refused.
    midiRefresh->cancelPosted();

    if (! switched)
        return;

    // Left set, this flag would make a later audition stop load savedProjectMidi, which was built
    // before this switch and would bring the old take back.
    if (soloAuditionActive)
    {
        soloAuditionActive = false;
        for (const auto& lane : takeLanePanel->getLanes())
            lane->clearAudition();
    }

    reloadEngineMidiFromProject (false);

    const auto trackName = project.getTrack (trackIndex).getProperty (IDs::name).toString().trim();
    auto base = project.getTakeBaseName (trackIndex);
    if (base.isEmpty())
        base = trackName;

    auto takeId = project.getTakeId (trackIndex, takeNumber);
    // A take without a stored id gets one built from its number, so the row lookup and the backend
    // still have something to match.
    if (takeId.isEmpty())
        takeId = paddedTakeId (takeNumber);

    // The row may be listed under the take base name or the track's own name, so both are tried. A
    // row that does not know the take resolves to an empty name and keeps its current mark.
    for (const auto& name : { base, trackName })
        if (name.isNotEmpty())
            if (auto* lane = takeLanePanel->findTrackLane (name))
                if (const auto item = lane->resolveTakeName (takeId); item.isNotEmpty())
                    lane->setActiveTake (item);

    if (auto* bridge = getOscBridge(); bridge != nullptr && base.isNotEmpty())
        bridge->selectTake (base, takeId);

    // Read back only after the rows are set, so the map holds what the panel now shows.
    compedTakes = takeLanePanel->getCompSelection();

    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->refreshTakeInfo();

    reportTakeStatus ("Live Mix comp: " + makeTrackDisplayLabel (base) + " -> Take " + juce::String (takeNumber),
                      Palette::accent, false);

    // The take is heard through the track instruments, not in the backend's mastered render.
    if (! audioEngine.isMidiSequenceMode() && audioEngine.isAudioFileLoaded())
        setLiveMixMode (true, {}, false);
}

void MainComponent::commitCompRequested()
{
    // The chosen takes are already in the project, so committing only drops the snapshots. A later
    // reset then leaves file-applied notes as they are on tracks with fewer than two takes.
    takeSnapshots.clear();
    setStatusText ("Local comp state committed");
    takeLanePanel->setStatus ("Local comp state committed.", Palette::colour (Palette::success));
}

// Applies a row click to the project. Success records the take and reloads the engine; refusal
// puts the row back and leaves the engine alone.
void MainComponent::takeSelectedForComp (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    const int number = parseTakeNumber (takeId);
    const auto label = number > 0 ? "Take " + juce::String (number) : takeId;
    bool applied = false;
    {
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);
        applied = applyTakeToTrack (track, takeId, midiPath);
    }
    midiRefresh->cancelPosted();

    // The backend hears of the choice either way.
    if (auto* bridge = getOscBridge())
        bridge->selectTake (track, takeId);

    // A refused comp puts the row back on the take the project still holds, so the row never
    // shows a take as comped that is not.
    if (! applied)
    {
        if (auto* lane = takeLanePanel->findTrackLane (track); lane != nullptr && !lane->getItems().empty())
        {
            // If take 3 is refused while compedTakes holds take 2 for the track, the row returns
            // to 2. With no entry yet, it falls back to its first take.
            const auto held = compedTakes.find (track);
            lane->setActiveTake (held != compedTakes.end() ? held->second : lane->getItems().front()->getTakeId());
        }

        reportTakeStatus ("Selected take for comp: " + track + " -> " + label, Palette::warning, false);
        return;
    }

    // Recorded only after the project took the change, because the refusal branch above relies on
    // this map naming an accepted take.
    compedTakes[track] = takeId;

    if (soloAuditionActive)
    {
        soloAuditionActive = false;
        for (const auto& lane : takeLanePanel->getLanes())
            lane->clearAudition();
    }

    reloadEngineMidiFromProject (false);
    reportTakeStatus ("Live Mix comp updated: " + track + " -> " + label, Palette::accent, false);

    // A comp is heard through the track instruments, not in the backend's mastered render.
    if (!audioEngine.isMidiSequenceMode())
        setLiveMixMode (true, {}, false);
}

// Finds the notes in one of two places: an existing take file wins, otherwise the project switches
// to its own stored take. False means the track was not found or the change was not made. Callers
// set takeSwitchInProgress and reload the engine themselves, which lets a loop over many tracks
// reload once.
bool MainComponent::applyTakeToTrack (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    auto& project = appState.getProjectState();
    const int trackIndex = findTrackIndexForTake (project, track);

    if (trackIndex < 0)
        return false;

    // A relative or empty path becomes an empty File that fails the existence test, which leads to
    // the project's own takes.
    const juce::File takeFile (juce::File::isAbsolutePath (midiPath) ? midiPath : juce::String());

    if (takeFile.existsAsFile())
    {
        // Only the first snapshot per track is kept. If take 2's file and then take 3's are
        // applied to track 4, the snapshot still holds the notes from before take 2, which is what
        // a reset must restore.
        if (takeSnapshots.find (trackIndex) == takeSnapshots.end())
            takeSnapshots[trackIndex] = project.snapshotTrackNotes (trackIndex);

        return project.applyTakeComp (trackIndex, takeFile);
    }

    return project.getTakeCount (trackIndex) > 0 && project.switchTrackTake (trackIndex, parseTakeNumber (takeId));
}

void MainComponent::reportTakeStatus (const juce::String& text, juce::uint32 colour, bool onTransport)
{
    setStatusText (text);
    takeLanePanel->setStatus (text, juce::Colour (colour));

    if (onTransport && transportBar != nullptr)
        transportBar->setStatusMessage (text, juce::Colour (colour));
}

// Goes back in three passes: tracks with two or more takes switch to take 1, tracks with fewer get
// their snapshot back, and rows the first pass did not reach have their current choice sent to the
// backend again.
void MainComponent::resetCompRequested()
{
    auto& project = appState.getProjectState();
    auto* bridge = getOscBridge();
    juce::StringArray reset;

    {
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);

        for (const auto& node : project.getMixerNode())
        {
            const int index = node.getProperty (IDs::index, -1);

            if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node) || index < 0 || project.getTakeCount (index) < 2)
                continue;

            project.switchTrackTake (index, 1);
            auto base = project.getTakeBaseName (index);

            if (base.isEmpty())
                base = node.getProperty (IDs::name).toString().trim();

            auto id = project.getTakeId (index, 1);

            if (id.isEmpty())
                id = paddedTakeId (1);

            if (base.isNotEmpty())
            {
                takeLanePanel->setActiveTake (base, id);

                if (bridge != nullptr)
                    bridge->selectTake (base, id);

                // Names are kept in lower case so the last pass can skip tracks the backend has
                // already been told about, whatever the case in the panel.
                reset.add (base.toLowerCase());
            }
        }

        // Tracks a take file was applied to get their own notes back, once.
        for (const auto& [index, snapshot] : takeSnapshots)
            if (project.getTakeCount (index) < 2)
                project.revertTakeComp (index, snapshot);

        // Cleared once used; otherwise a second reset would overwrite notes edited since this one.
        takeSnapshots.clear();

        if (bridge != nullptr)
            for (const auto& [track, take] : takeLanePanel->getCompSelection())
                if (! reset.contains (track.toLowerCase()))
                    bridge->selectTake (track, take);
    }

    // The selection is read after the rows have moved, and the posted refreshes are cancelled
    // before the one reload that replaces them.
    compedTakes = takeLanePanel->getCompSelection();
    midiRefresh->cancelPosted();
    reloadEngineMidiFromProject (false);
    soloAuditionActive = false;
    reportTakeStatus ("Comp reset to Take 1 across all tracks", Palette::warning, true);
}

void MainComponent::playFavoritesRequested()
{
    auto* bridge = getOscBridge();
    int count = 0;

    {
        const juce::ScopedValueSetter<bool> switching (takeSwitchInProgress, true);

        // The panel has made each row's favourite its active take.
        for (const auto& [track, take] : takeLanePanel->getCompSelection())
        {
            const auto path = takeLanePanel->getTakeMidiPath (track, take);

            // Only applied takes are counted and recorded, but the backend hears of each one. With
            // five rows and one track missing from the project, the status says 4 and five
            // selections are sent.
            if (applyTakeToTrack (track, take, path))
            {
                ++count;
                compedTakes[track] = take;
            }

            if (bridge != nullptr)
                bridge->selectTake (track, take);
        }
    }

    midiRefresh->cancelPosted();
    // Passing true starts playback even if the transport was stopped; the other comp edits pass
    // false and leave a stopped transport stopped.
    reloadEngineMidiFromProject (true);
    soloAuditionActive = false;
    reportTakeStatus ("Playing favored mix (" + juce::String (count) + " tracks)", Palette::success, true);
}

// Plays one take alone without editing the project. A take stored in the project is tried first,
// then the file at midiPath.
void MainComponent::takeAuditionRequested (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    auto& project = appState.getProjectState();
    const int trackIndex = project.findTrackIndexForTakeFile (track);
    const int number = parseTakeNumber (takeId);
    const auto info = juce::Colour (Palette::accent);

    const auto clearMarks = [this]
    {
        for (const auto& lane : takeLanePanel->getLanes())
            lane->clearAudition();
    };

    // The project's full MIDI is kept once, however many takes are auditioned before a stop.
    const auto beginAudition = [this, &project]
    {
        if (! soloAuditionActive)
        {
            // Built from the project and not taken from the engine, so it holds the full comp
            // whatever the engine was playing.
            savedProjectMidi = project.buildMidiSequences();
            soloAuditionActive = true;
        }

        audioEngine.stop();
        audioEngine.unloadAudioFile();
    };

    if (trackIndex >= 0 && number > 0 && project.getTakeCount (trackIndex) >= 2)
    {
        const auto solo = project.buildTakeMidiFile (trackIndex, number);

        // A result with fewer than two tracks is not played; control falls through to the take's
        // file on disk.
        if (solo.getNumTracks() >= 2)
        {
            beginAudition();
            audioEngine.getMidiPlayer().loadMidiFile (solo);
            updateMasterReferenceState (false);
            audioEngine.play();
            takeLanePanel->setStatus ("Auditioning solo take: " + makeTrackDisplayLabel (track) + " (Take "
                                          + juce::String (number) + ")",
                                      info);
            setStatusText (takeLanePanel->getStatusPill().getText());
            return;
        }
    }

    const auto trimmed = midiPath.trim();
    const juce::File file (trimmed.isNotEmpty() && juce::File::isAbsolutePath (trimmed) ? trimmed : juce::String());

    // Tested before beginAudition, so a missing file does not interrupt what is playing.
    if (! file.existsAsFile())
    {
        clearMarks();
        takeLanePanel->setStatus ("Take MIDI not found: " + track + " / " + takeId, juce::Colour (Palette::warning));
        setStatusText (takeLanePanel->getStatusPill().getText());
        return;
    }

    beginAudition();

    // The engine has been unloaded by now and soloAuditionActive stays set on failure, so a stop
    // still reloads the saved project MIDI.
    if (! audioEngine.getMidiPlayer().loadMidiFileFromDisk (file))
    {
        clearMarks();
        takeLanePanel->setStatus ("Failed to load take MIDI: " + file.getFileName(), juce::Colour (Palette::warning));
        setStatusText (takeLanePanel->getStatusPill().getText());
        return;
    }

    audioEngine.applyGmProgramsToTracks (false, false);
    updateMasterReferenceState (false);
    audioEngine.play();
    const auto label = number > 0 ? "Take " + juce::String (number) : takeId;
    takeLanePanel->setStatus ("Auditioning take: " + makeTrackDisplayLabel (track) + " / " + label, info);
    setStatusText (takeLanePanel->getStatusPill().getText());
}

void MainComponent::auditionStopRequested (const juce::String&)
{
    audioEngine.stop();
    auto& project = appState.getProjectState();

    // During an audition the saved MIDI goes back in. Otherwise a project with takes is rebuilt,
    // and one without takes is only stopped.
    if (soloAuditionActive)
    {
        audioEngine.unloadAudioFile();
        audioEngine.getMidiPlayer().loadMidiFile (savedProjectMidi);
        soloAuditionActive = false;
    }
    else if (project.anyTrackHasTakes())
    {
        // refreshTakeLanes lowers the audition flag but leaves the auditioned take in the engine,
        // so this branch rebuilds the song from the project to replace it.
        audioEngine.unloadAudioFile();
        audioEngine.getMidiPlayer().loadMidiFile (project.buildMidiSequences());
    }

    for (const auto& lane : takeLanePanel->getLanes())
        lane->clearAudition();

    takeLanePanel->setStatus ("Audition stopped", juce::Colour (Palette::secondaryText));
    setStatusText ("Audition stopped");
}

void MainComponent::saveCompProjectRequested()
{
    // Saving accepts the comp, so the snapshots go before the project is handed to saveProject.
    takeSnapshots.clear();
    takeLanePanel->setStatus ("Comp committed; choose project file to save (.hxv)...", Palette::colour (Palette::accent));
    saveProject (true, false, {});
}

void MainComponent::closeRequested()
{
    // Hides the dock only while it shows the take lanes, so another docked panel stays open.
    if (dockedPanelShowing && dockedPanelKind == takeLanesDock)
        hideDockedPanels();
}
