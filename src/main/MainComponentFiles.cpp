/*
 * Opens a project, audio or MIDI file and brings the engine, project state and panels into line
 * with it. openFileRequested decides what a user's choice means: audio becomes a track or a master
 * reference, and other kinds go on to openFile. openFile sorts by extension; projects and MIDI
 * files leave early on their own paths, while the rest share a finish that rebuilds the mixer,
 * take lanes and workspace modes. MIDI refreshes are held during such a load and released by a
 * posted message, which also marks the project clean. Metadata beside the file supplies prompt,
 * genre, key and tempo.
 */
#include "main/MainComponent.h"

#include "dsp/AudioFileChecks.h"
#include "util/XmlText.h"
#include "backend/GenerationResult.h"
#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/RenderMetadata.h"
#include "main/generation/BackendPaths.h"
#include "main/generation/RenderReportSummary.h"
#include "main/mix/MixArea.h"
#include "ui/Palette.h"
#include "ui/browser/StudioFileKinds.h"
#include "ui/mixer/MixerComponent.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Opening a file from the Open dialog, the studio files panel or a drop on the window.

namespace
{
// Chosen by extension alone; whether the content can be read is tested later by the code that
// loads it.
enum class FileKind
{
    project,
    audio,
    midi,
    other
};

FileKind kindOf (const juce::File& file)
{
    // JUCE compares extensions without regard to case and takes a list split by semicolons, so
    // "SONG.WAV" counts as audio below.
    if (file.hasFileExtension (".hxv"))
        return FileKind::project;

    if (file.hasFileExtension (".wav;.wave;.aiff;.aif;.flac;.mp3;.ogg"))
        return FileKind::audio;

    if (file.hasFileExtension (".mid;.midi"))
        return FileKind::midi;

    return FileKind::other;
}

/** The name shown in messages: what follows the last separator of the path. */
juce::String shownName (const juce::File& file)
{
    // Both separators are cut on every platform: "C:\Songs\a.wav" and "/songs/a.wav" both give
    // "a.wav". A text without a separator comes back whole.
    return file.getFullPathName().fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

bool isDecodableAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);
    // The caller owns the reader that createReaderFor returns, so the temporary unique_ptr frees
    // it at once and closes the file. Only whether a reader could be made matters here.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)) != nullptr;
}

} // namespace

void MainComponent::fileOpenRequested (const juce::File& file) { openFile (file); }

void MainComponent::openFileRequested (const juce::File& file)
{
    // An empty path, a folder or a file that has vanished is ignored without a message.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // Every way through this branch returns, so audio asked for here never reaches openFile, which
    // would treat it as the newly opened song.
    if (kindOf (file) == FileKind::audio)
    {
        // Over a session the user chooses; otherwise what the file is decides.
        if (generation->getSessionSync().hasSessionContentToKeep())
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Add as Audio Track (Keep Current Project)");
            menu.addItem (2, "Add as Audio Track & Copy to Imports Folder");
            menu.addSeparator();
            menu.addItem (3, "Audition as Master Reference WAV (Keep Tracks)");
            auto options = transportBar != nullptr ? juce::PopupMenu::Options().withTargetComponent (transportBar.get())
                                                   : juce::PopupMenu::Options();
            // The menu returns at once and the choice arrives later, so the lambda keeps its own
            // copy of the file and a weak reference to the window.
            menu.showMenuAsync (options,
                                [weakThis = juce::WeakReference<MainComponent> (this), file] (int choice)
                                {
                                    if (auto* self = weakThis.get())
                                        self->audioOpenMenuChosen (choice, file);
                                });
        }
        else if (classifyStudioFile (file, generation->getOutputFolder()) == 2)
        {
            auditionMasterReference (file);
        }
        else
        {
            importAudioFileAsTrack (file, false, false);
        }

        return;
    }

    // The files panel fills the editors itself before it tells us; the Open dialog does not. A large
    // file fills them once it has been read.
    if (kindOf (file) == FileKind::midi && workspace != nullptr && ! Project::importsInBackground (file))
        workspace->loadMidiFile (file);

    openFile (file);
}

void MainComponent::audioOpenMenuChosen (int choice, const juce::File& file)
{
    // These numbers are the menu's item ids. JUCE reports 0 when the menu is dismissed, which
    // matches neither branch and changes nothing.
    if (choice == 1 || choice == 2)
        importAudioFileAsTrack (file, false, choice == 2);
    else if (choice == 3)
        auditionMasterReference (file);
}

void MainComponent::masterReferenceAuditionRequested (const juce::File& file) { auditionMasterReference (file); }

void MainComponent::auditionMasterReference (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // The decode test runs first and short-circuits: a file that fails it never reaches the
    // engine, so what is loaded there stays.
    if (isDecodableAudio (file) && audioEngine.loadAudioFile (file))
    {
        // Read after the load, because loading may change the engine's mode; the project's
        // preference follows what the engine now reports.
        appState.getProjectState().setPreferLiveMix (audioEngine.isMidiSequenceMode());
        updateMasterReferenceState (false);
        setStatusText ("Auditioning Master Reference: " + file.getFileName());
        transportBar->setStatusMessage (statusText, juce::Colour (0xff2196f3));

        if (workspace != nullptr)
            workspace->showLastGeneration ("Master Reference", file.getFileName(), {}, {},
                                           "Auditioning Master Reference WAV (tracks & FX preserved)");
    }
    else
    {
        setStatusText ("Failed to load Master Reference: " + file.getFileName());
        transportBar->setStatusMessage (statusText, juce::Colour (Palette::error));
    }

    repaint();
}

bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files) { return ! files.isEmpty(); }

void MainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& path : files)
    {
        // JUCE's File expects an absolute path, so that is tested before one is built. For a drop
        // of a folder, "a.mid" and "b.mid", the folder is skipped and only "a.mid" opens.
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
            continue;

        // One file opens: a second would replace the first at once.
        openFileRequested (juce::File (path));
        return;
    }
}

// Loading writes the project and the engine in many steps: one refresh, and a clean project, once it is done.
void MainComponent::holdMidiRefreshAndMarkCleanAfterLoad()
{
    midiRefresh->setHeld (true);

    juce::WeakReference<MainComponent> weakThis (this);
    // A posted message runs after the current one has been handled, so all of openFile's steps are
    // done by then. Changes they flagged as edits are wiped here; doing this at once would let
    // later steps mark the project modified again.
    juce::MessageManager::callAsync ([weakThis]
                                     {
                                         if (auto* self = weakThis.get())
                                         {
                                             // The hold must be lifted here, or scheduled edits
                                             // would go on waiting after the load.
                                             self->midiRefresh->setHeld (false);
                                             self->appState.modified = false;
                                             self->appState.getProjectState().setDirty (false);
                                         }
                                     });
}

void MainComponent::openFile (const juce::File& file)
{
    // Counted before the outcome is known, so a file that then fails to open also moves it on.
    ++contentChangeCounter;
    const auto kind = kindOf (file);

    // Whatever opens now stands: a song still being read never lands over it.
    if (midiImportJob != nullptr && midiImportJob->isRunning())
    {
        midiImportJob->cancel();
        transportBar->setStatusMessage ({}, juce::Colours::transparentBlack);
    }

    if (kind == FileKind::project)
    {
        // A loaded project is announced by the application state itself.
        if (file.getSize() > util::largestXmlFile)
            setStatusText ("Failed to open project: " + shownName (file) + " is " + util::tooLargeText (util::largestXmlFile));
        else if (! appState.loadProject (file))
            setStatusText ("Failed to open project: " + shownName (file));

        // Projects leave here whether they loaded or not, so neither the refresh hold nor
        // finishFileOpen runs for them from this method.
        return;
    }

    if (kind == FileKind::midi)
    {
        startMidiFileOpen (file);
        return;
    }

    // The earlier setting is kept and put back at the end instead of plain false, so a caller that
    // had already suppressed the switch keeps it suppressed.
    const bool suppressedBefore = mix->setLiveMixSwitchSuppressed (true);
    holdMidiRefreshAndMarkCleanAfterLoad();

    if (kind == FileKind::audio)
        openAudioFile (file);
    else
        statusText = "Loaded: " + shownName (file);

    // Must follow openAudioFile, which sets the lastMidiPath that the sections are read from.
    if (kind == FileKind::audio)
        showOpenedSongSections();

    finishFileOpen (file, kind == FileKind::audio);
    mix->setLiveMixSwitchSuppressed (suppressedBefore);
}

// Sets engine, transport bar and application state together so that they agree. openAudioFile and
// openMidiFile both pass a value from 40 to 240.
void MainComponent::applyOpenedTempo (int bpm)
{
    // The opened material is at this tempo: the engine takes it as its own, not as a playback rate.
    setTempoEverywhere ((double) bpm, false);
    transportBar->setBpm (bpm);
    appState.setBpmClamped (bpm);
}

void MainComponent::openAudioFile (const juce::File& file)
{
    // The engine lets go of what plays before it tries a file, so an undecodable one is turned away first.
    if (! isDecodableAudio (file) || ! audioEngine.loadAudioFile (file))
    {
        statusText = "Failed to load audio file: " + shownName (file);
        return;
    }

    // A MIDI file of the same name beside the audio is its source of metadata: "song.wav" looks
    // for "song.mid". Without one the metadata keeps its defaults and the remembered MIDI path
    // becomes empty.
    const auto twin = file.withFileExtension (".mid");
    const bool hasTwin = twin.existsAsFile();
    appState.setGeneratedFiles (hasTwin ? twin.getFullPathName() : juce::String(), file.getFullPathName());

    RenderMetadata metadata;
    lastMidiPath = hasTwin ? twin.getFullPathName() : juce::String();

    if (hasTwin)
        readRenderMetadata (twin, metadata);

    generation->setLastPromptAndGenre (metadata.prompt, metadata.genre);
    // The remembered key and mode are replaced even by empty values, so nothing lingers from the
    // song before. The application state below is only written when the metadata names something.
    lastKey = metadata.key;
    lastMode = metadata.mode;

    if (metadata.key.isNotEmpty())
        appState.setKey (metadata.key);

    if (metadata.genre.isNotEmpty())
        appState.setGenre (metadata.genre);

    // A tempo outside the range is ignored, not clamped: 300 leaves the current tempo alone.
    // openMidiFile clamps instead, so 300 becomes 240 there.
    if (metadata.tempo >= 40 && metadata.tempo <= 240)
        applyOpenedTempo (metadata.tempo);

    // Records the prompt and genre that go with what is now loaded; without a prompt panel the
    // prompt counts as empty.
    promptAtLastResult = promptPanel != nullptr ? promptPanel->getComposerEditor().getText().trim() : juce::String();
    genreIdAtLastResult = generation->getGenreId().trim();

    statusText = "Loaded audio file/reference: " + shownName (file);

    if (workspace != nullptr)
        workspace->showLastGeneration ("Audio reference", shownName (file), {}, {}, "Loaded audio file directly from Files");
}

// Takes over an import that has already been read. The order inside matters: the engine reads the
// MIDI data, the project then takes the import, and only after that can instruments be applied to
// its tracks.
void MainComponent::openMidiFile (Project::MidiImport&& import)
{
    // Copied out now, because the import is moved into the project further down while the file is
    // needed to the end.
    const auto file = import.file;
    lastMidiPath = file.getFullPathName();
    const auto genreId = generation->getGenreId();

    // Stands in for a generation result: readRenderMetadata may fill it from what lies beside the
    // file, and the instrument and display steps below read it.
    GenerationResult scratch;
    scratch.midiPath = file.getFullPathName();
    scratch.genre = genreId;
    RenderMetadata metadata;
    readRenderMetadata (file, metadata, &scratch);

    generation->setLastPromptAndGenre (metadata.prompt, metadata.genre);
    lastKey = metadata.key;
    lastMode = metadata.mode;

    if (metadata.key.isNotEmpty())
        appState.setKey (metadata.key);

    promptAtLastResult = promptPanel != nullptr ? promptPanel->getComposerEditor().getText().trim() : juce::String();
    genreIdAtLastResult = genreId.trim();

    // The tracks come from the file; the engine plays the project's own sequences.
    auto& project = appState.getProjectState();
    // Must come before the move on the next line, which leaves import.midi in no state to rely on.
    audioEngine.loadMidiFile (import.midi);
    project.applyMidiImport (std::move (import));
    generation->applyResultInstruments (scratch);
    // The engine gets the tracks after their instruments have been chosen, so both arrive
    // together.
    generation->syncTracksToEngine();
    autoAssignTrackInstruments ({});

    if (workspace != nullptr)
        workspace->reloadFromProject();

    // The tempo the engine now plays the file at, as a generated result's is taken.
    const auto& player = audioEngine.getMidiPlayer();
    // Falls back to the application's tempo when the player has nothing loaded or reports no
    // positive tempo.
    const double engineTempo = player.isLoaded() && player.getBpm() > 0.0 ? player.getBpm() : (double) appState.getBpm();
    // Rounded and then limited: 119.6 becomes 120, and 300 becomes 240.
    const auto tempo = juce::jlimit (40, 240, juce::roundToInt (engineTempo));
    audioEngine.setBpm (tempo);

    // The tempo was worked out before this call and is applied after it, so the file's tempo is
    // written last, whatever a genre change does to it.
    if (metadata.genre.isNotEmpty())
        appState.setGenre (metadata.genre);

    applyOpenedTempo (tempo); // tells the state's listeners

    // With takes in the project, what should sound is the project's own choice of notes, so its
    // built sequences replace the file's raw ones in the engine.
    if (project.anyTrackHasTakes())
        audioEngine.setMidiFile (project.buildMidiSequences());

    const auto mastered = findSiblingMasteredAudio (file);

    // If no mastered file is found, or the engine cannot load it, control falls through to the dry
    // preview below.
    if (mastered.isNotEmpty() && audioEngine.loadAudioFile (juce::File (mastered)))
    {
        appState.setGeneratedFiles (file.getFullPathName(), mastered);
        statusText = "Loaded backend mastered reference: " + shownName (juce::File (mastered));

        if (workspace != nullptr)
            workspace->showLastGeneration ("Backend mastered reference", shownName (juce::File (mastered)),
                                           RenderReport::displayNameFromPathText (scratch.rendererPath),
                                           scratch.orchestralStagePresetResolved,
                                           "Loaded from Files with original mastered WAV & Arrange tracks");
        // Leaves here so that the lines below do not replace the mastered path with an empty one.
        return;
    }

    // The empty second path records that this song has no audio file.
    appState.setGeneratedFiles (file.getFullPathName(), {});
    statusText = "Loaded dry/unmastered MIDI preview/fallback: " + shownName (file) + " (no live FX/mastering)";

    if (workspace != nullptr)
        workspace->showLastGeneration ("Dry MIDI fallback", shownName (file),
                                       RenderReport::displayNameFromPathText (scratch.rendererPath),
                                       scratch.orchestralStagePresetResolved,
                                       "No sibling mastered WAV found; playing dry MIDI preview");
}

void MainComponent::showOpenedSongSections()
{
    // The opened file is the song now: its report, or a form over its length, replaces the
    // sections of whatever was open before.
    currentMidiFilePath = lastMidiPath;
    GenerationResult opened;
    opened.midiPath = lastMidiPath;
    arrangementSections = readProjectSections (&opened);

    if (workspace != nullptr)
        workspace->setArrangementHighlightedSections (arrangementSections);
}

// Brings the panels in line once the content is loaded. Only the kind matters: audio clears the
// take lanes, while other files have them refreshed from the project.
void MainComponent::finishFileOpen (const juce::File&, bool audioFile)
{
    if (workspace != nullptr)
        workspace->clearArrangementChangeMarks();

    syncGenreToPromptPanel();

    if (mixer != nullptr)
        mixer->rebuildStrips();

    // Asked after loading, since the engine's mode depends on what it now holds; the master
    // reference state is then updated from the new preference.
    appState.getProjectState().setPreferLiveMix (audioEngine.isMidiSequenceMode());
    updateMasterReferenceState (false);

    if (audioFile)
    {
        clearTakeLanes();
    }
    else
    {
        refreshTakeLanes ({}, false);
    }

    updateWorkspaceModes();

    juce::WeakReference<MainComponent> weakThis (this);
    // Posted so that the redraw comes after the rest of this call. In openFile the message that
    // lifts the refresh hold was posted earlier and therefore runs first.
    juce::MessageManager::callAsync ([weakThis]
                                     {
                                         if (auto* self = weakThis.get())
                                             self->repaint();
                                     });
}
