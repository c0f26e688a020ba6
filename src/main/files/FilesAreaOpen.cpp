#include "main/files/FilesArea.h"

#include "main/common/ProjectEngineSync.h"
#include "backend/GenerationResult.h"
#include "dsp/AudioFileChecks.h"
#include "engine/AudioEngine.h"
#include "main/EngineMidiRefresh.h"
#include "main/RenderMetadata.h"
#include "main/common/BackendPaths.h"
#include "main/common/RenderReportSummary.h"
#include "project/MidiImportJob.h"
#include "state/AppState.h"
#include "state/ProjectOpenJob.h"
#include "state/SongTimeline.h"
#include "ui/Palette.h"
#include "ui/browser/StudioFileKinds.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/UnsavedChangesPrompt.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/XmlText.h"
#include "util/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Opening a file from the Open dialog, the studio files panel or a drop on the window.

namespace
{
enum class FileKind
{
    project,
    audio,
    midi,
    other
};

FileKind kindOf (const juce::File& file)
{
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
    return file.getFullPathName().fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

bool isDecodableAudio (const juce::File& file)
{
    if (util::notARegularFile (file).isNotEmpty())
        return false;
    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)) != nullptr;
}

} // namespace

void FilesArea::openFileRequested (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    if (kindOf (file) == FileKind::audio)
    {
        // Over a session the user chooses; otherwise what the file is decides.
        if (engineSync.getSessionSync().hasSessionContentToKeep())
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Add as Audio Track (Keep Current Project)");
            menu.addItem (2, "Add as Audio Track & Copy to Imports Folder");
            menu.addSeparator();
            menu.addItem (3, "Audition as Master Reference WAV (Keep Tracks)");
            auto options = panels.transport != nullptr ? juce::PopupMenu::Options().withTargetComponent (panels.transport)
                                                   : juce::PopupMenu::Options();
            menu.showMenuAsync (options,
                                [weakThis = juce::WeakReference<FilesArea> (this), file] (int choice)
                                {
                                    if (auto* self = weakThis.get())
                                        self->audioOpenMenuChosen (choice, file);
                                });
        }
        else if (classifyStudioFile (file, areas.generation->getGenerationOutputFolder()) == 2)
        {
            auditionMasterReference (file);
        }
        else
        {
            importAudioFileAsTrack (file, false, false);
        }

        return;
    }

    openFile (file);
}

void FilesArea::audioOpenMenuChosen (int choice, const juce::File& file)
{
    if (choice == 1 || choice == 2)
        importAudioFileAsTrack (file, false, choice == 2);
    else if (choice == 3)
        auditionMasterReference (file);
}

void FilesArea::auditionMasterReference (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    if (isDecodableAudio (file) && audioEngine.getPlayback().loadAudioFile (file))
    {
        appState.getProjectState().getMixer().setPreferLiveMix (
            audioEngine.getPlayback().isMidiSequenceMode());
        areas.mix->updateMasterReferenceState (false);
        frame.setStatusText ("Auditioning Master Reference: " + file.getFileName());
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (0xff2196f3));

        if (panels.workspace != nullptr)
            panels.workspace->showLastGeneration ("Master Reference", file.getFileName(), {}, {},
                                                  "Auditioning Master Reference WAV (tracks & FX preserved)");
    }
    else
    {
        frame.setStatusText ("Failed to load Master Reference: " + file.getFileName());
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::error));
    }

    frame.repaintFrame();
}

void FilesArea::filesDropped (const juce::StringArray& files)
{
    for (const auto& path : files)
    {
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
            continue;

        // One file opens: a second would replace the first at once.
        openFileRequested (juce::File (path));
        return;
    }
}

bool FilesArea::wouldLoseUnsavedWork() const
{
    return appState.hasUnsavedChanges() && engineSync.getSessionSync().hasSessionContentToKeep();
}

void FilesArea::askToSaveFirst (const juce::String& beforeWhat, std::function<void()> proceed)
{
    if (! wouldLoseUnsavedWork())
    {
        proceed();
        return;
    }

    // A second request while the box is open would stack a second box over the first.
    if (askingToSave)
        return;

    askingToSave = true;
    juce::WeakReference<FilesArea> weakThis (this);
    UnsavedChangesPrompt::show (beforeWhat, frame.getFrameComponent(),
                                [weakThis, proceed = std::move (proceed)] (int answer)
                                {
                                    auto* self = weakThis.get();

                                    if (self == nullptr)
                                        return;

                                    self->askingToSave = false;

                                    // Whatever replaces work the user chose not to keep is no
                                    // longer that project: a save must not write it over the file.
                                    if (answer == UnsavedChangesPrompt::dontSave)
                                    {
                                        self->appState.forgetProjectFile();
                                        proceed();
                                    }
                                    else if (answer == UnsavedChangesPrompt::save)
                                        self->saveProject (false, false, [proceed] (bool saved)
                                                           {
                                                               if (saved)
                                                                   proceed();
                                                           });
                                });
}

void FilesArea::openFile (const juce::File& file)
{
    // A project or a song replaces the tracks; anything else is added or auditioned beside them.
    if (kindOf (file) != FileKind::project && kindOf (file) != FileKind::midi)
    {
        openFileNow (file);
        return;
    }

    juce::WeakReference<FilesArea> weakThis (this);
    askToSaveFirst ("opening " + shownName (file),
                    [weakThis, file]
                    {
                        if (auto* self = weakThis.get())
                            self->openFileNow (file);
                    });
}

void FilesArea::openFileNow (const juce::File& file)
{
    const auto kind = kindOf (file);

    // Nothing loads such a file: saying "Loaded" would report a success that did not happen.
    if (kind == FileKind::other)
    {
        frame.setStatusText ("Cannot open " + shownName (file)
                             + ": not a project (.hxv), MIDI file or audio file (WAV, AIFF, FLAC, MP3, OGG)");
        return;
    }

    announcements.announceSongReplaced();

    // Whatever opens now stands: a song or a project still being read never lands over it.
    const bool midiWasRunning = midiImportJob != nullptr && midiImportJob->isRunning();
    const bool projectWasRunning = projectOpenJob != nullptr && projectOpenJob->isRunning();

    if (midiWasRunning)
        midiImportJob->cancel();

    if (projectWasRunning)
        projectOpenJob->cancel();

    if (midiWasRunning || projectWasRunning || fontWait.isWaiting())
        panels.transport->setStatusMessage ({}, juce::Colours::transparentBlack);

    fontWait.drop();

    if (kind == FileKind::project)
    {
        if (file.getSize() > util::largestXmlFile)
            frame.setStatusText ("Failed to open project: " + shownName (file) + " is " + util::tooLargeText (util::largestXmlFile));
        else
            startProjectOpen (file);

        return;
    }

    if (kind == FileKind::midi)
    {
        // A large file fills the editors once it has been read.
        if (panels.workspace != nullptr && ! Project::importsInBackground (file))
            panels.workspace->loadMidiFile (file);

        startMidiFileOpen (file);
        return;
    }

    const bool suppressedBefore = areas.mix->setLiveMixSwitchSuppressed (true);
    holdMidiRefreshAndMarkCleanAfterLoad();

    openAudioFile (file);
    showOpenedSongSections();
    followOpenedFile (true);
    areas.mix->setLiveMixSwitchSuppressed (suppressedBefore);
}

// Opening writes the project and the engine in many steps: one refresh, and a clean project, once it is done.
void FilesArea::holdMidiRefreshAndMarkCleanAfterLoad()
{
    frame.getMidiRefresh().holdUntilMessageDone ([&state = appState]
                                                 {
                                                     state.modified = false;
                                                     state.getProjectState().setDirty (false);
                                                 });
}

void FilesArea::followOpenedFile (bool audioFile)
{
    if (panels.workspace != nullptr)
        panels.workspace->clearArrangementChangeMarks();

    areas.generation->syncGenreToPromptPanel();
    announcements.announceProjectLoaded (audioFile);
}

void FilesArea::applyOpenedTempo (int bpm)
{
    // The opened material is at this tempo: the engine takes it as its own, not as a playback rate.
    timeline.setTempoEverywhere ((double) bpm, false);
    panels.transport->setBpm (bpm);
    appState.setBpmClamped (bpm);
}

void FilesArea::openAudioFile (const juce::File& file)
{
    // The engine lets go of what plays before it tries a file, so an undecodable one is turned away first.
    if (! isDecodableAudio (file) || ! audioEngine.getPlayback().loadAudioFile (file))
    {
        frame.setStatusText ("Failed to load audio file: " + shownName (file));
        return;
    }

    const AppState::UnrecordedGenerationData opened (appState);
    const auto twin = file.withFileExtension (".mid");
    const bool hasTwin = twin.existsAsFile();
    appState.setGeneratedFiles (hasTwin ? twin.getFullPathName() : juce::String(), file.getFullPathName());

    RenderMetadata metadata;

    if (hasTwin)
        readRenderMetadata (twin, metadata);

    areas.generation->rememberOpenedSong (hasTwin ? twin.getFullPathName() : juce::String(), metadata.prompt, metadata.genre,
                              metadata.key, metadata.mode);

    if (metadata.key.isNotEmpty())
        appState.setKey (metadata.key);

    if (metadata.genre.isNotEmpty())
        appState.setGenre (metadata.genre);

    if (metadata.tempo >= 40 && metadata.tempo <= 240)
        applyOpenedTempo (metadata.tempo);

    areas.generation->rememberPromptAtOpen (areas.generation->getGenerationGenreId());

    frame.setStatusText ("Loaded audio file/reference: " + shownName (file));

    if (panels.workspace != nullptr)
        panels.workspace->showLastGeneration ("Audio reference", shownName (file), {}, {}, "Loaded audio file directly from Files");
}

void FilesArea::openMidiFile (Project::MidiImport&& import)
{
    // What the file says of itself (its key, genre and tempo) is no step of the user's to undo.
    const AppState::UnrecordedGenerationData opened (appState);
    const auto file = import.file;
    const auto genreId = areas.generation->getGenerationGenreId();

    GenerationResult scratch;
    scratch.midiPath = file.getFullPathName();
    scratch.genre = genreId;
    RenderMetadata metadata;
    readRenderMetadata (file, metadata, &scratch);

    areas.generation->rememberOpenedSong (file.getFullPathName(), metadata.prompt, metadata.genre, metadata.key, metadata.mode);

    if (metadata.key.isNotEmpty())
        appState.setKey (metadata.key);

    areas.generation->rememberPromptAtOpen (genreId);

    // The tracks come from the file; the engine plays the project's own sequences.
    auto& project = appState.getProjectState();
    if (import.fileSequence != nullptr)
        audioEngine.getPlayback().loadMidiFile (std::move (import.fileSequence));
    else
        audioEngine.getPlayback().loadMidiFile (import.midi);

    project.applyMidiImport (std::move (import));
    Project::releaseReadMidiFile (readFileReleases, import);
    areas.instruments->autoAssignTrackInstruments ({});
    engineSync.applyResultInstruments (scratch);
    engineSync.syncTracksToEngine();

    if (panels.workspace != nullptr)
        panels.workspace->reloadFromProject();

    // The tempo the engine now plays the file at, as a generated result's is taken.
    const auto& player = audioEngine.getMidiPlayer();
    const double engineTempo = player.isLoaded() && player.getBpm() > 0.0 ? player.getBpm() : (double) appState.getBpm();
    const auto tempo = juce::jlimit (40, 240, juce::roundToInt (engineTempo));
    audioEngine.getPlayback().setBpm (tempo);

    if (metadata.genre.isNotEmpty())
        appState.setGenre (metadata.genre);

    applyOpenedTempo (tempo); // tells the state's listeners

    // The file itself no longer plays: its length, its tail and its timing would be its own, not
    // those of the project a save writes and a tempo change or its undo rebuilds.
    engineSync.playProjectSequences();

    const auto mastered = findSiblingMasteredAudio (file);

    if (mastered.isNotEmpty() && audioEngine.getPlayback().loadAudioFile (juce::File (mastered)))
    {
        appState.setGeneratedFiles (file.getFullPathName(), mastered);
        frame.setStatusText ("Loaded backend mastered reference: " + shownName (juce::File (mastered)));

        if (panels.workspace != nullptr)
            panels.workspace->showLastGeneration ("Backend mastered reference", shownName (juce::File (mastered)),
                                                  RenderReport::displayNameFromPathText (scratch.rendererPath),
                                                  scratch.orchestralStagePresetResolved,
                                                  "Loaded from Files with original mastered WAV & Arrange tracks");
        return;
    }

    appState.setGeneratedFiles (file.getFullPathName(), {});
    frame.setStatusText ("Loaded dry/unmastered MIDI preview/fallback: " + shownName (file) + " (no live FX/mastering)");

    if (panels.workspace != nullptr)
        panels.workspace->showLastGeneration ("Dry MIDI fallback", shownName (file),
                                              RenderReport::displayNameFromPathText (scratch.rendererPath),
                                              scratch.orchestralStagePresetResolved,
                                              "No sibling mastered WAV found; playing dry MIDI preview");
}

void FilesArea::startProjectOpen (const juce::File& file)
{
    if (projectOpenJob == nullptr)
        projectOpenJob = std::make_unique<ProjectOpenJob>();

    const auto progress = [this] (const juce::File& reading, float done)
    {
        frame.setStatusText ("Opening " + shownName (reading) + " (" + juce::String (juce::roundToInt (done * 100.0f)) + " %)");
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::accent));
    };

    if (! projectOpenJob->start (file, [this] (AppState::ReadProject&& read) { projectRead (std::move (read)); }, progress))
    {
        frame.setStatusText ("Failed to open project: " + shownName (file) + ": no thread could be started to read it");
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::error));
        return;
    }

    progress (file, 0.0f);
}

void FilesArea::openOnceFontLoaded (const juce::File& file, std::function<void()> step)
{
    fontWait.runOnceLoaded (std::move (step));

    if (fontWait.isWaiting())
    {
        frame.setStatusText ("Opening " + shownName (file) + ": waiting for the General MIDI font to load");
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::accent));
    }
}

void FilesArea::projectRead (AppState::ReadProject&& read)
{
    const auto file = read.file;
    auto held = std::make_shared<AppState::ReadProject> (std::move (read));
    openOnceFontLoaded (file, [this, held] { adoptReadProject (std::move (*held)); });
}

void FilesArea::adoptReadProject (AppState::ReadProject&& read)
{
    const auto file = read.file;

    // A loaded project is announced by the application state itself, and its status replaces the progress.
    const auto opened = appState.adoptProject (std::move (read));

    if (opened.wasOk())
    {
        panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::success));
        return;
    }

    // The notice stays until read; the status line is gone with the next status.
    frame.keepNotice ("Failed to open project " + shownName (file) + ": " + opened.getErrorMessage());
    frame.setStatusText ("Failed to open project: " + shownName (file));
    panels.transport->setStatusMessage (frame.getStatusText(), juce::Colour (Palette::error));
}
