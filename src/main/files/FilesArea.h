#pragma once

#include "main/AreaContext.h"
#include "main/common/SoundFontLoadWait.h"
#include "main/files/WavBounce.h"
#include "state/AppState.h"
#include "util/TaskThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ExportCommands;
class ProjectOpenJob;
struct ArrangementSection;
struct GenerationResult;

namespace Project
{
class MidiImportJob;
struct MidiImport;
}

namespace UI
{
class AudioImportQueue;
struct AudioFileProbe;
}

/** The window's files: saving the project, opening a project, an audio file or a MIDI file (a large
    one read on a worker), adding an audio file as a new audio track, and the three WAV bounces.
    The frame hands it the panels' file requests and drops; it announces an opened file, which
    the mix, the takes and the window follow. Message thread, except the readers and the bounce it starts.
*/
class FilesArea : public FilesRequests
{
public:
    explicit FilesArea (AreaContext& context);
    ~FilesArea();

    /** A song or a project still being read is dropped; the frame calls it first as it goes. */
    void stopMidiImport();
    /** True while a song or project read, a dropped one too, has not returned or an open waits
        for the General MIDI font: until then a superseded open may still post its result. */
    bool hasOpenInFlight() const;
    /** Waits for a running bounce; the frame calls it last as it goes. */
    void waitForBounce();

    //==============================================================================
    // Saving (FilesAreaSave.cpp)
    /** Saves to the current project file, or asks for a file first when `saveAs` or `midiOnly`
        is set or there is none. `onDone` (may be empty) is called once with the outcome;
        a cancelled dialog gives false.
    */
    void saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone) override;
    /** The save dialog's starting file: a time-stamped session name in the output folder. */
    juce::File proposedSaveFile (const juce::String& extension, juce::Time now) const;
    /** Completion of the save dialog; an empty file means it was cancelled. */
    void handleSaveChooserResult (const juce::File& chosen, const juce::String& defaultExtension,
                                  std::function<void (bool saved)> onDone);

    //==============================================================================
    // Opening (FilesAreaOpen.cpp, FilesAreaMidiImport.cpp)
    /** Opens a file by its kind: a project, an audio reference, a MIDI file with the mastered
        audio beside it, or anything else, which is only named in the status. */
    void openFile (const juce::File& file) override;
    /** The Open dialog's or the files panel's file: over a session an audio file asks how it joins. */
    void openFileRequested (const juce::File& file);
    /** The answer of the menu an audio file opened over a session brings up (1 add, 2 add with a
        copy, 3 audition); 0 is a dismissed menu. */
    void audioOpenMenuChosen (int choice, const juce::File& file);
    /** Loads a WAV as the playback source; tracks, clips and chains stay. */
    void auditionMasterReference (const juce::File& file);
    /** The first existing file of a drop opens. */
    void filesDropped (const juce::StringArray& files);
    /** Asks the "Unsaved Changes" question before `beforeWhat` replaces unsaved work; `proceed`
        runs at once when nothing would be lost, after a successful save or "Don't Save", and
        never after Cancel or a failed save. */
    void askToSaveFirst (const juce::String& beforeWhat, std::function<void()> proceed) override;
    /** Whether replacing the project now would lose work. */
    bool wouldLoseUnsavedWork() const;

    //==============================================================================
    // Audio tracks from files (FilesAreaAudioImport.cpp)
    /** Adds an audio file as a new audio track once a worker has decoded it; false (with a status
        text) when the file is missing. With copyIntoImports it is copied into the imports folder. */
    bool importAudioFileAsTrack (const juce::File& file, bool atPlayhead, bool copyIntoImports);
    bool isAudioTrackImportRunning() const noexcept;

    //==============================================================================
    // WAV bounces (FilesAreaBounces.cpp)
    void exportMixWav();
    void exportMasterWav();
    void exportLiveMixWav() override;
    /** The save dialog's answer for a bounce; tests call it with the file a user would choose. */
    void bounceTargetChosen (WavBounce::Kind kind, const juce::File& chosen);
    bool isLiveMixExportRunning() const noexcept override { return liveMixExportRunning; }

    //==============================================================================
    // The project (FilesAreaProject.cpp)
    /** The engine, panels and views follow a project that was just opened or replaced. */
    void onProjectLoaded (const juce::File& projectFile);
    void onProjectReset();
    /** Counts the projects opened or reset. */
    juce::int64 getProjectEpoch() const noexcept { return projectEpoch.load(); }
    /** True from a project load until the tree notices it caused are handled. */
    bool isProjectLoadInProgress() const noexcept { return projectLoadInProgress; }
    /** The MIDI file the open song came from. */
    const juce::String& getCurrentMidiFilePath() const noexcept { return currentMidiFilePath; }
    void setCurrentMidiFile (const juce::String& path) override { currentMidiFilePath = path; }
    void showResultSections (const GenerationResult& result) override;
    /** The song sections of a result (may be null: the open project's). */
    std::vector<ArrangementSection> readProjectSections (const GenerationResult* result) const;
    /** The generation length the project keeps: stored before a save, restored on load. */
    void storeDurationPresetInProject();
    void restoreDurationPresetFromProject();

private:
    /** After a MIDI or audio file was opened: the ruler shows that song's sections. */
    void showOpenedSongSections();
    /** While a file replaces the song: one engine refresh once this message is done, and a clean project. */
    void holdMidiRefreshAndMarkCleanAfterLoad();
    /** The views follow a file that was just opened; the areas that care follow its announcement. */
    void followOpenedFile (bool audioFile);
    void prepareProjectForSave();
    void openFileNow (const juce::File& file);
    void openAudioFile (const juce::File& file);
    void openMidiFile (Project::MidiImport&& import);
    /** Reads a large file on a worker, a small one at once; either way ends in midiFileRead. */
    void startMidiFileOpen (const juce::File& file);
    void midiFileRead (Project::MidiImport&& import, bool fillEditors);
    void openReadMidiFile (Project::MidiImport&& import, bool fillEditors);
    /** Reads a project on a worker with a progress line; the state adopts it once it is read. */
    void startProjectOpen (const juce::File& file);
    void projectRead (AppState::ReadProject&& read);
    void adoptReadProject (AppState::ReadProject&& read);
    /** The step runs once the General MIDI font is read, the status saying what it waits for. */
    void openOnceFontLoaded (const juce::File& file, std::function<void()> step);
    void dropPendingProjectRead();
    void applyOpenedTempo (int bpm);
    void finishAudioTrackImport (const UI::AudioFileProbe& probe, bool copyIntoImports, double tempo,
                                 double startBeat);
    void showImportStatus (const juce::String& text, bool isError);
    void startWavBounce (WavBounce::Kind kind);
    void bounceFinished (WavBounce::Kind kind, const juce::File& target, bool ok, bool restoreMidiMode);
    void reportBounce (const juce::String& text, juce::uint32 colour);

    //==============================================================================
    AppState& appState;
    hxv::AudioEngine& audioEngine;
    AreaFrame& frame;
    // Set once every area is built: used only after the constructors.
    const AreaRequests& areas;
    ProjectEngineSync& engineSync;
    const AreaPanels& panels;
    AreaAnnouncements& announcements;
    SongTimeline& timeline;
    // An opened song's tracks take their programs from the font.
    SoundFontLoadWait fontWait { audioEngine };

    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<ExportCommands> exports;
    std::unique_ptr<Project::MidiImportJob> midiImportJob;
    util::TaskThreads readFileReleases; // frees an opened file's events once the project has its notes
    std::unique_ptr<ProjectOpenJob> projectOpenJob;
    bool liveMixExportRunning = false;
    /** The export target that waits for the instruments to load; the newest choice wins. */
    std::optional<juce::File> waitingForInstruments;
    std::unique_ptr<UI::AudioImportQueue> trackImports;
    std::atomic<juce::int64> projectEpoch { 0 };
    bool applyingProject = false, projectLoadInProgress = false, askingToSave = false;
    juce::String currentMidiFilePath;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FilesArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilesArea)
};
