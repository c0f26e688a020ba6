#pragma once

/*  What one area may ask of another: a narrow interface per area that is asked things, which the
    area itself implements. An area holds none of another area's headers; it reaches the owner of a
    step through AreaContext::areas (set once every area is built, so use it only after the
    constructors have run).

    Thread: the message thread only.
*/

#include <juce_core/juce_core.h>

struct SongFacts;

class TakesRequests
{
public:
    virtual ~TakesRequests() = default;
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
};

class InstrumentsRequests
{
public:
    virtual ~InstrumentsRequests() = default;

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

    // asked by generation
    /** The workspace loads a result's MIDI file; that load switches nothing to the live mix. */
    virtual void loadResultMidiIntoWorkspace (const juce::File& midiFile) = 0;
};

class AgentRequests
{
public:
    virtual ~AgentRequests() = default;
};

/** Asked of the generation area: the backend guard, the genre in use, what the song in hand and the
    last request said of themselves. */
class GenerationRequests
{
public:
    virtual ~GenerationRequests() = default;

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
