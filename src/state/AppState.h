#pragma once

#include "project/ProjectState.h"
#include "state/SettingsFile.h"
#include "util/TaskThreads.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <utility>

namespace juce
{
template <typename ValueType>
class Rectangle;
class MidiFile;
} // namespace juce

/** The generation parameters the prompt panel edits and sends to the backend. */
struct GenerationParams
{
    juce::String prompt;
    int bpm = 90;
    juce::String key;
    juce::String genre;
    juce::String midiPath;  // the last generated MIDI file
    juce::String audioPath; // the last generated audio file
};

/** One progress report of a running generation. */
struct GenerationProgressInfo
{
    juce::String stage; // the stage text, or the message when the stage is empty
    float progress = 0.0f;
    juce::String message;
};

/** True only for an https address with a dotted host, no user information and a valid port. */
bool isSafeHttpsUrl (const juce::String& url);

/** Today's local date as "%Y-%m-%d". */
juce::String dateStampToday();

/** The state the whole user interface shares: settings, the open project, generation parameters
    and run-time flags. Message thread only; includes no GUI module, so tests need no window.
*/
class AppState : private juce::ValueTree::Listener
{
public:
    using ProgressInfo = GenerationProgressInfo;

    /** Every operation runs on the message thread; all have empty defaults. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void projectCleared() {}
        virtual void projectLoaded (const juce::File& /*projectFile*/) {}
        virtual void generationStarted() {}
        virtual void generationFinished() {}
        virtual void progressChanged (const GenerationProgressInfo& /*info*/) {}
        virtual void generationCompleted (const juce::String& /*outputFile*/) {}
        virtual void generationFailed (const juce::String& /*message*/) {}
        /** The user stopped the generation: no failure, and the project keeps the song it had. */
        virtual void generationCancelled() {}
        virtual void backendConnectionChanged (bool /*connected*/) {}
        virtual void stateChanged() {}
        virtual void bpmChanged (int /*bpm*/) {}
        virtual void statusChanged (const juce::String& /*statusText*/) {}
    };

    /** Opens the user's settings file ("Orvane Audio/Orvane/settings.xml" in the application-data folder). */
    AppState();

    /** Opens the given settings file instead; tests pass one in a temporary folder. */
    explicit AppState (const juce::File& settingsFile);

    ~AppState() override;

    static juce::File getDefaultSettingsFile();

    //==============================================================================
    // Settings and files
    /** The one in-memory copy of the settings; every writer of "settings.xml" goes through it. */
    SettingsFile& getSettingsFile() noexcept { return *settings; }

    /** Non-empty when the settings file was damaged at start and the defaults are in use; says so. */
    const juce::String& getSettingsProblem() const noexcept { return settingsProblem; }

    /** Where songs, exports and takes go: the output folder the user chose, else the user's own
        song folder (getDefaultSongFolder). */
    juce::File getOutputFolder() const;
    /** "Orvane" in the user's music folder (XDG_MUSIC_DIR), or in the home folder when there is
        no music folder; never beside the program, which may be a build tree. */
    static juce::File getDefaultSongFolder();
    juce::String getLastOutputPath() const;
    juce::StringArray getRecentFiles() const;
    void addRecentFile (const juce::File& file);

    /** Removes what saves cut off by the application's end left behind, from the folders saves go
        to: the output and song folders, the recent files' folders and the settings folder. */
    void removeLeftoverSaveFiles() const;
    juce::String getLastInstrumentPath() const;
    void setLastInstrumentPath (const juce::String& path);
    juce::String getSponsorFeedUrl() const;
    void setSponsorFeedUrl (const juce::String& url);
    /** The update service's manifest address, a setting; ORVANE_UPDATE_MANIFEST_URL overrides it. */
    juce::String getUpdateManifestUrl() const;
    void setUpdateManifestUrl (const juce::String& url);
    static constexpr const char* defaultUpdateManifestUrl = "https://updates.orvane.example/v1/manifest";
    int recordSponsorImpression (const juce::String& sponsorId);
    int getSponsorImpressionsToday (const juce::String& sponsorId);
    void loadSponsorImpressions();
    void saveSponsorImpressions();
    /** Replaces the clock that says what day the sponsor counts belong to ("%Y-%m-%d"); for tests. */
    void setDateSource (std::function<juce::String()> source);

    void saveWindowBounds (juce::Rectangle<int> bounds);
    juce::Rectangle<int> getSavedWindowBounds() const;
    void flushSettings();

    //==============================================================================
    // Generation parameters
    void setPrompt (const juce::String& prompt);
    void setBpm (int bpm);
    void setBpmClamped (int bpm);
    void setKey (const juce::String& key);
    void setGenre (const juce::String& genre);

    /** While one lives, the generation data and generated files written here join no undo step:
        what an arriving song or an opened file says of itself (its genre, its tempo, its files) is
        no edit of the user's to take back. */
    class UnrecordedGenerationData
    {
    public:
        explicit UnrecordedGenerationData (AppState& s) : state (s), previous (std::exchange (s.recordGenerationData, false)) {}
        ~UnrecordedGenerationData() { state.recordGenerationData = previous; }

    private:
        AppState& state;
        bool previous;
        JUCE_DECLARE_NON_COPYABLE (UnrecordedGenerationData)
    };
    void setBpmAndGenre (int bpm, const juce::String& genre);
    void setBars (int bars);
    void setNumTakes (int takes);
    void setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath);
    void setGenerating (bool isGenerating);
    void markGenerationCompleted (const juce::String& outputFile);
    void syncFromGenerationData();
    /** The generation settings and the bar count (4..32) again from the project, after the agent
        or an undo of the agent changed them. */
    void syncFromProject();
    /** Puts back the tempo, key, genre and length an undo returns to, without writing the project. */
    void restoreGenerationSettings (int bpm, const juce::String& key, const juce::String& genre, int bars);

    /** The reference analysis result used by the next generation request. */
    void setReference (const juce::String& source, int bpm, const juce::String& key, const juce::String& genre);

    const juce::String& getPrompt() const noexcept { return params.prompt; }
    int getBpm() const noexcept { return params.bpm; }
    const juce::String& getKey() const noexcept { return params.key; }
    const juce::String& getGenre() const noexcept { return params.genre; }
    const juce::String& getMidiPath() const noexcept { return params.midiPath; }
    const juce::String& getAudioPath() const noexcept { return params.audioPath; }
    int getBars() const noexcept { return bars; }
    int getNumTakes() const noexcept { return numTakes; }
    bool isGenerating() const noexcept { return generating; }
    const GenerationParams& getGenerationParams() const noexcept { return params; }

    const juce::String& getReferenceSource() const noexcept { return referenceSource; }
    int getReferenceBpm() const noexcept { return referenceBpm; }
    const juce::String& getReferenceKey() const noexcept { return referenceKey; }
    const juce::String& getReferenceGenre() const noexcept { return referenceGenre; }

    //==============================================================================
    // Queries and project operations
    bool hasProjectContent() const;
    bool hasTempoMismatch() const;

    /** Opens a project file or a legacy JSON project; false with nothing changed when it cannot. */
    juce::Result loadProject (const juce::File& file);

    /** A project file read into a detached tree, its paths made absolute; any thread may make one. */
    struct ReadProject
    {
        juce::File file;
        juce::ValueTree tree; // invalid when the file is no XML project
        GenerationParams params;
        juce::String error;
    };

    /** The long half of loadProject, touching no state: for a worker thread. */
    static ReadProject readProject (const juce::File& file, util::XmlReadWatch watch = {});

    /** The message-thread half: swaps the read project in, or tries the file as a legacy JSON
        project when it was no XML one. A failure, with nothing changed, says why. */
    juce::Result adoptProject (ReadProject&& read);

    /** Saves the project, or exports MIDI for ".mid" and ".midi"; a failure says why. */
    juce::Result saveProject (const juce::File& file);

    juce::Result saveToCurrentFile();

    /** What is in hand no longer stands for the project file it came from: its first save asks for
        a name. The file itself is left as it is. */
    void forgetProjectFile();

    /** Writes a MIDI file through a temporary file beside the target, so a failed write keeps the old file. */
    static juce::Result writeMidiFile (const juce::MidiFile& midiFile, const juce::File& file);

    /** True when the project or the generation parameters hold unsaved changes. */
    bool hasUnsavedChanges() const noexcept { return modified || projectState.dirty; }

    Project::ProjectState& getProjectState() noexcept { return projectState; }
    const Project::ProjectState& getProjectState() const noexcept { return projectState; }

    //==============================================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Notifications that other objects send through this state's listener list.
    void sendProjectCleared();
    void sendProgressChanged (const GenerationProgressInfo& info);
    void sendGenerationFailed (const juce::String& message);
    void sendGenerationCancelled();
    void sendStatusChanged (const juce::String& statusText);
    void sendStateChanged();

    /** Tells every listener but `excluded` (the sender, which already knows). */
    void sendBackendConnectionChanged (bool connected, Listener* excluded = nullptr);

    //==============================================================================
    juce::String currentFile;    // the file the project was last opened from or saved to
    bool modified = false;       // a generation parameter or file changed since the last open or save
    bool backendConnected = false;
    bool renderedContent = false;
    int renderedBpm = 0;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    void writeGenerationData();
    bool recordGenerationData = true;
    void resetGenerationParams();
    void finishLoad (const juce::File& file, bool clearProjectDirty);
    bool loadLegacyJsonProject (const juce::File& file);
    juce::Result exportMidi (const juce::File& file);
    void notifyStateChanged();
    juce::String today() const;
    void rollImpressionsOverToToday();

    juce::ListenerList<Listener> listeners;
    std::unique_ptr<SettingsFile> settings;
    juce::String settingsProblem;
    Project::ProjectState projectState;
    GenerationParams params;
    int bars = 8;
    int numTakes = 1;
    bool generating = false;
    juce::String sponsorFeedUrl;
    juce::String impressionsDate;
    std::map<juce::String, int> impressionCounts; // juce::String's operator< is case-sensitive
    std::function<juce::String()> dateSource;
    juce::String referenceSource;
    int referenceBpm = 0;
    juce::String referenceKey;
    juce::String referenceGenre;
    util::TaskThreads spentProjects; // frees the projects an open replaced; last, so joined first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppState)
};
