#pragma once

/*  The main window: a frame around areas.

    What it is for: `MainComponent` builds the panels and one controller per area, lays them out
    and hands each panel's and the backend's request to the area that owns it. An area is a folder
    of src/main/ (listed in scripts/areas.txt) that owns its state and answers its own panels:
      files        saving, opening projects, audio and MIDI files, WAV bounces, a project's load and reset
      generation   prompt to song (GenerationWorkflow), regeneration of bars, reference analysis
      instruments  what each track plays, the instrument library and its scan, expansions, plug-ins
      mix          the FX chain editor, the mixer's FX and the Live Mix / Master WAV switch
      takes        the comp, take audition, take lanes and the comp export
      stems        neural stems and the vocal overdub, with their worker threads
      recording    the record command, its count-in and the metronome
      agent        the chat's turns and DAW actions, repairs, critique and genre-pack proposals
      toolwindows  the Tools menu's windows, the drawer under the workspace and the pop-outs
    main/common/ is no area: rules several areas use (the project-to-engine follower, session sync,
    song facts, sections, metadata). The song's tempo, loop range and sections are model state
    (state/SongTimeline.h): areas change them there and the window's views follow.

    How areas meet: a step one area asks of another goes through the owner's narrow interface
    (main/AreaRequests.h, reached as context.areas.<owner>); what happened that several follow is
    announced (main/AreaAnnouncements.h) and each follower does its own part in its listener, in
    the order they were built. An opened file, for one: the files area opens it and announces it,
    then the mix area (mixer strips, Live Mix or Master WAV), the takes area (its lanes) and the
    window (workspace modes, repaint) follow. AreaFrame below is only what is the window's own.

    What it must never do: an area never includes another area's header nor main/MainComponent.h
    (the layer_order test fails when one does); it asks the owner (AreaRequests), the frame for
    the window's own, or uses what AreaContext hands it. No area pushes a sound-changing value to
    the engine itself: the project tree's follower carries every such edit once.

    Thread: the message thread only. Long work runs on an area's own workers and posts back.
*/

#include "main/AreaAnnouncements.h"
#include "main/AreaRequests.h"

#include <juce_core/juce_core.h>

#include <vector>

class AppState;
struct AppliedGeneration;
struct TrackFileLoad;
class BackendLink;
class EngineMidiRefresh;
class ExpansionBrowserPanel;
class FXChainPanel;
class GenreSelector;
class InstrumentBrowserPanel;
class ProgressOverlay;
class PromptPanel;
class SongTimeline;
class TakeLanePanel;
class TransportComponent;
class VisualizationPanel;
struct GenerationResult;
struct SongFacts;

namespace hxv
{
class AudioEngine;
}

namespace juce
{
class Component;
}

namespace UI
{
class MixerComponent;
}

/** What the main window's frame does for every area: the status line, the notices, the repaint, and
    the few steps that belong to one area but are asked for by others. The frame carries each of
    those out by handing it to the area that owns it, so areas never reach into each other.
    Message thread only.
*/
class AreaFrame
{
public:
    virtual ~AreaFrame() = default;

    /** Replaces the status line's text and repaints at once. */
    virtual void setStatusText (const juce::String& text) = 0;
    virtual const juce::String& getStatusText() const = 0;
    /** A notice the user must read: kept in the notice area until read. */
    virtual void keepNotice (const juce::String& text) = 0;
    virtual void repaintFrame() = 0;
    virtual bool isBackendConnected() const = 0;

    // The window's own lay-out, workspace modes and engine MIDI refresh.
    /** Lays the window out again after a panel changed what it shows. */
    virtual void layOutFrame() = 0;
    /** Which modes the workspace offers (the take lanes among them) follow the project. */
    virtual void updateWorkspaceModes() = 0;
    /** The posted rebuild of the engine's MIDI after note edits. */
    virtual EngineMidiRefresh& getMidiRefresh() = 0;
    /** False (having told the user) when the backend cannot be reached for the action. */
    virtual bool ensureBackendConnected (const juce::String& action) = 0;
    /** The genre of the result applied last (empty when it was "auto"), and the selector's genre. */
    virtual juce::String getLastGenerationGenre() const = 0;
    virtual juce::String getCurrentGenreId() const = 0;
    /** The prompt the result applied last was asked with. */
    virtual const juce::String& getPromptAtLastResult() const = 0;
    /** The prompt, the genre id and the output folder of the last generation request. */
    virtual juce::String getLastPrompt() const = 0;
    virtual juce::String getGenerationGenreId() const = 0;
    virtual juce::File getGenerationOutputFolder() const = 0;
    /** The key the last opened file named. */
    virtual const juce::String& getLastKey() const = 0;
    /** The engine's audio tracks follow the project's. */
    virtual void syncAudioTracks() = 0;

    // Asked for by the instruments and files areas.
    /** The window's own component: tool windows centre on it. */
    virtual juce::Component& getFrameComponent() = 0;
    /** The status line and the transport bar's message, in the error or the plain colour. */
    virtual void showStatusMessage (const juce::String& text, bool isError) = 0;
    /** A result is being applied: the instruments it loads are no user's choice. */
    virtual bool isApplyingResult() const = 0;
    /** What an opened file said of itself, for the next requests and regenerations. */
    virtual void rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt,
                                     const juce::String& genre, const juce::String& key,
                                     const juce::String& mode) = 0;
    /** The composer's text and the genre the opened song stands for. */
    virtual void rememberPromptAtOpen (const juce::String& genreId) = 0;
    /** Whether the session holds steps worth keeping. */
    virtual bool hasSessionContentToKeep() const = 0;
    virtual bool masterExportNeedsBounce (const juce::String& masterPath) const = 0;
    virtual void pushFxChainsToEngine() = 0;
    /** Makes the engine match the project: track slots and instruments, audio tracks, chains. */
    virtual void syncTracksToEngine() = 0;
    virtual void applyResultInstruments (const GenerationResult& result) = 0;

    // What the files area's project load and reset ask of the frame.
    /** Whether the generation in flight holds the engine's MIDI refresh. */
    virtual bool isMidiRefreshHeldByGeneration() const = 0;

    // Asked by the agent and its repair flows, and by generation and regeneration.
    /** The genre the next request uses: the generation, the library filter and the selector follow. */
    virtual void chooseGenre (const juce::String& genre) = 0;
    /** What the song in hand said of itself when it was generated or opened (main/common/SongFacts.h). */
    virtual SongFacts getSongFacts() const = 0;
    virtual void setSongFacts (const SongFacts& facts) = 0;
    /** Regenerates bars [firstBar, endBar) of the named tracks as a repair, the notes as its critique. */
    virtual void requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                              const juce::String& notes, const juce::StringArray& sectionNames) = 0;
    /** A result or a revert replaced the tracks: instrument loads started before it are dropped. */
    virtual void dropStartedTrackLoads() = 0;
    /** Loads a track's instrument file off the message thread, as the engine sync asks; its id is
        written back, or the status line says it did not load, when it ends. */
    virtual void startTrackInstrumentFileLoad (const TrackFileLoad& load) = 0;
    /** Tracks still on a placeholder get the catalogue's instruments for the genre, as after a result. */
    virtual void assignResultTrackInstruments (const juce::String& genre) = 0;
    /** The controls window shows which request overrides are armed. */
    virtual void showArmedOverrides() = 0;
    /** A warning box over the main window. */
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    // What the generation area asks of the frame and of the other areas.
    /** Replaces the bridge by a new one, which the frame listens to, and starts its connection. */
    virtual void reconnectBackend() = 0;
    /** The link came up: the agent's listings are asked for and the instrument library's scan starts. */
    virtual void backendLinkUp() = 0;
    /** An error another waiting operation (comp render, expansion resolve) takes; true when taken. */
    virtual bool claimBackendError (int code, const juce::String& message) = 0;
    /** False while a library scan runs that only the library shows. */
    virtual bool instrumentScanShowsInStatus() = 0;
    virtual void instrumentScanFailed (const juce::String& message) = 0;
    /** The library lists only what suits the genre in use. */
    virtual void syncLibraryGenreFilter() = 0;
    /** The built-in presets and macros a result's synth macros text names for its tracks. */
    virtual void applyResultTrackPresets (const juce::String& synthMacrosJson) = 0;
    /** The song's sections of a result (its report's, or a form over its length) on the ruler. */
    virtual void showResultSections (const GenerationResult& result) = 0;
    /** The chat tells what an applied result holds, with the song's sections. */
    virtual void showResultInChat (const GenerationResult& result) = 0;
    /** The workspace loads a result's MIDI file; that load switches nothing to the live mix. */
    virtual void loadResultMidiIntoWorkspace (const juce::File& midiFile) = 0;
    /** What the next regeneration compares against, and a regeneration's overlays. */
    virtual void noteRegenerationResult (const GenerationResult& result,
                                         const AppliedGeneration& applied) = 0;
    /** The takes a multi-take generation wrote become the project's takes of those tracks. */
    virtual void importGeneratedTakes (const juce::String& takesJson) = 0;
};

/** The panels the frame builds and lays out. Areas drive them; the frame owns them. A pointer is
    null until its panel is made. */
struct AreaPanels
{
    PromptPanel* prompt = nullptr;
    VisualizationPanel* workspace = nullptr;
    TransportComponent* transport = nullptr;
    GenreSelector* genreSelector = nullptr;
    ProgressOverlay* progressOverlay = nullptr;
    InstrumentBrowserPanel* instrumentBrowser = nullptr;
    ExpansionBrowserPanel* expansionBrowser = nullptr;
    FXChainPanel* fxChain = nullptr;
    UI::MixerComponent* mixer = nullptr;
    TakeLanePanel* takeLanes = nullptr;
};

/** What the frame hands every area: the project, the engine and the backend link that they all
    share, the frame's own services and the panels. It outlives the areas. */
struct AreaContext
{
    AppState& appState;
    hxv::AudioEngine& engine;
    BackendLink& backend;
    AreaFrame& frame;
    const AreaPanels& panels;
    /** The song's tempo, loop range and sections (state/SongTimeline.h). */
    SongTimeline& timeline;
    /** Where each area's requests go (main/AreaRequests.h), filled once every area is built. */
    const AreaRequests& areas;
    /** What areas announce and others follow (main/AreaAnnouncements.h). */
    AreaAnnouncements& announcements;
};
