#pragma once

/*  What one area may ask of another: a narrow interface per area that is asked things, which the
    area itself implements. An area holds none of another area's headers; it reaches the owner of a
    step through AreaContext::areas (set once every area is built, so use it only after the
    constructors have run).

    Thread: the message thread only.
*/

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

struct AgentAction;
struct GenerationResult;
struct AgentApplyOutcome;
class MasteringSuitePanel;
struct SongFacts;

class TakesRequests
{
public:
    virtual ~TakesRequests() = default;

    /** The take lanes from a takes description, or the project's takes when it is empty; false, with
        the lanes left as they were, when the description is not JSON. */
    virtual bool refreshTakeLanes (const juce::String& description, bool showPanel) = 0;
    /** Before recording: a solo take audition gives the engine the project's MIDI back. */
    virtual void endSoloTakeAudition() = 0;
};

class StemsRequests
{
public:
    virtual ~StemsRequests() = default;
};

class RecordingRequests
{
public:
    virtual ~RecordingRequests() = default;
};

class FilesRequests
{
public:
    virtual ~FilesRequests() = default;

    virtual void saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone) = 0;
    virtual void exportLiveMixWav() = 0;
    /** A live-mix bounce runs: the reference switch starts no fade meanwhile. */
    virtual bool isLiveMixExportRunning() const = 0;
    /** Runs `proceed` once the user has chosen to save or drop unsaved work that `beforeWhat`
        ("opening song.hxv") would replace; at once when there is none, never on Cancel. */
    virtual void askToSaveFirst (const juce::String& beforeWhat, std::function<void()> proceed) = 0;
    /** Opens a file by its kind, as one dropped on the window. */
    virtual void openFile (const juce::File& file) = 0;
    /** The MIDI file the open song came from. */
    virtual void setCurrentMidiFile (const juce::String& path) = 0;
    /** The song's sections of a result (its report's, or a form over its length) on the ruler. */
    virtual void showResultSections (const GenerationResult& result) = 0;
};

class InstrumentsRequests
{
public:
    virtual ~InstrumentsRequests() = default;

    // What the files, generation and tool windows areas ask of the track instruments.
    /** Tracks still on a placeholder get the catalogue's suggestion. */
    virtual void autoAssignTrackInstruments (const juce::String& genre) = 0;
    /** Before a save: the plug-ins' states go into the project. */
    virtual void storePluginStatesInProject() = 0;
    /** Closes the plug-in editor windows before the tracks they edit go. */
    virtual void closePluginEditorWindows() = 0;
    /** A track's instrument is still loading (or about to land): an export would miss it. */
    virtual bool trackInstrumentsLoading() const = 0;
    /** The instruments area's windows and scan, which the Tools menu opens and ticks. */
    virtual void openInstrumentLibraryWindow() = 0;
    virtual void openExpansionPacksWindow() = 0;
    virtual bool isInstrumentLibraryWindowShowing() const = 0;
    virtual bool isExpansionPacksWindowShowing() const = 0;
    virtual void scanVst3Requested() = 0;

    // asked by generation
    /** A result or a revert replaced the tracks: instrument loads started before it are dropped. */
    virtual void noteTracksReplaced() = 0;
    /** The built-in presets and macros a result's synth macros text names for its tracks. */
    virtual void applyResultTrackPresets (const juce::String& synthMacrosJson) = 0;
    /** An error another waiting operation (comp render, expansion resolve) takes; true when taken. */
    virtual bool claimBackendError (int code, const juce::String& message) = 0;
    /** False while a library scan runs that only the library shows. */
    virtual bool instrumentScanShowsInStatus() const = 0;
    virtual void instrumentScanFailed (const juce::String& message) = 0;
    /** The library lists only what suits the genre in use. */
    virtual void syncLibraryGenreFilter() = 0;
};

class MixRequests
{
public:
    virtual ~MixRequests() = default;

    /** Plays the live MIDI through the track instruments, or the backend's mastered reference. */
    virtual void setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade) = 0;
    /** Works out whether the Master WAV reference or the Live Mix plays, and tells the views. */
    virtual void updateMasterReferenceState (bool allowFade) = 0;
    /** Whether the Master WAV reference is what plays now. */
    virtual bool isMasterReferenceActive() const = 0;
    /** Holds (or lets go of) the switch to the live mix that edits bring while a file load or a
        revert replaces the song; gives the hold before. */
    virtual bool setLiveMixSwitchSuppressed (bool suppressed) = 0;
    /** A chain key ("master", "track_N", ...) shown in the chain editor. */
    virtual void handleFxChainTarget (const juce::String& chainKey) = 0;

    // asked by generation
    /** The workspace loads a result's MIDI file; that load switches nothing to the live mix. */
    virtual void loadResultMidiIntoWorkspace (const juce::File& midiFile) = 0;
};

class AgentRequests
{
public:
    virtual ~AgentRequests() = default;

    /** Applies the agent's DAW actions as one undo step and brings the engine and views along. */
    virtual AgentApplyOutcome applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                     const juce::String& undoName) = 0;
};

/** Asked of the generation area: the backend guard, the genre in use, what the song in hand and the
    last request said of themselves. */
class GenerationRequests
{
public:
    virtual ~GenerationRequests() = default;

    /** The selector's genre and the tempo as the prompt panel's context. */
    virtual void syncGenreToPromptPanel() = 0;
    /** False (having told the user) when the backend cannot be reached for the action. */
    virtual bool ensureBackendConnected (const juce::String& action) = 0;
    /** The genre of the result applied last (empty when it was "auto"), and the selector's genre. */
    virtual juce::String getLastGenerationGenre() const = 0;
    virtual const juce::String& getCurrentGenreId() const = 0;
    /** The prompt the result applied last was asked with. */
    virtual const juce::String& getPromptAtLastResult() const = 0;
    /** The prompt, the genre id and the output folder of the last generation request. */
    virtual juce::String getLastPrompt() const = 0;
    virtual juce::String getGenerationGenreId() const = 0;
    virtual juce::File getGenerationOutputFolder() const = 0;
    /** The key the last opened file named. */
    virtual const juce::String& getLastKey() const = 0;
    /** A result is being applied: the instruments it loads are no user's choice. */
    virtual bool isApplyingResult() const = 0;
    /** What an opened file said of itself, for the next requests and regenerations. */
    virtual void rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt,
                                     const juce::String& genre, const juce::String& key,
                                     const juce::String& mode) = 0;
    /** The composer's text and the genre the opened song stands for. */
    virtual void rememberPromptAtOpen (const juce::String& genreId) = 0;
    /** Whether the generation in flight holds the engine's MIDI refresh. */
    virtual bool isMidiRefreshHeld() const = 0;
    /** The genre the next request uses: the generation, the library filter and the selector follow. */
    virtual void chooseGenre (const juce::String& genre) = 0;
    /** What the song in hand said of itself when it was generated or opened (main/common/SongFacts.h). */
    virtual const SongFacts& getSongFacts() const = 0;
    virtual void setSongFacts (const SongFacts& facts) = 0;
    /** Tracks still on a placeholder get the catalogue's instruments for the genre, as after a result. */
    virtual void assignResultTrackInstruments (const juce::String& genre) = 0;
    /** Before a result replaces the song: runs `proceed` at once when nothing was edited since the
        song landed, else once the user has answered the "Unsaved Changes" question (never on Cancel). */
    virtual void askBeforeReplacingSong (const juce::String& beforeWhat, std::function<void()> proceed) = 0;
};

/** Asked of the regeneration area. */
class RegenerationRequests
{
public:
    virtual ~RegenerationRequests() = default;

    /** Regenerates bars [firstBar, endBar) of the named tracks as a repair, the notes as its critique. */
    virtual void requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                              const juce::String& notes, const juce::StringArray& sectionNames) = 0;
};

class ToolWindowsRequests
{
public:
    virtual ~ToolWindowsRequests() = default;

    /** Puts the take lanes in the drawer under the workspace. */
    virtual void showTakeLanesDrawer() = 0;
    virtual bool isTakeLanesDrawerShowing() const = 0;
    /** Folds the drawer under the workspace away, whatever it shows. */
    virtual void hideDockedPanels() = 0;
    /** The chain editor in view: its floating rack raised (shown again first with showHiddenRack),
        else docked under the workspace. */
    virtual void showFxChainEditor (bool showHiddenRack) = 0;
    /** The chain editor floats in its own rack window, or docks back under the workspace. */
    virtual void popOutFxChain (bool popOut) = 0;
    /** The studio browser in view: its floating window raised, else the workspace's browser. */
    virtual void showStudioBrowser() = 0;
    /** The mastering suite, or null before its window was first opened. */
    virtual MasteringSuitePanel* getMasteringPanel() const = 0;
    /** The studio browser's sandbox pauses while audio records (or waits for its count-in) and
        runs again after. */
    virtual void followRecordingForSandbox (bool awaitingCountIn) = 0;
};

/** Where each area's requests go; null until the frame has built that area. */
struct AreaRequests
{
    TakesRequests* takes = nullptr;
    StemsRequests* stems = nullptr;
    RecordingRequests* recording = nullptr;
    FilesRequests* files = nullptr;
    InstrumentsRequests* instruments = nullptr;
    MixRequests* mix = nullptr;
    AgentRequests* agent = nullptr;
    GenerationRequests* generation = nullptr;
    RegenerationRequests* regeneration = nullptr;
    ToolWindowsRequests* toolWindows = nullptr;
};
