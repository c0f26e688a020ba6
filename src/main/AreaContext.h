#pragma once

/*  The main window: a frame around areas.

    What it is for: `MainComponent` builds the panels and one controller per area, lays them out
    and hands each request to the area that owns it. An area is a folder of src/main/ (listed in
    scripts/areas.txt) that owns its state and answers its own panels:
      files        saving, opening projects, audio and MIDI files, WAV bounces, a project's load and reset
      generation   prompt to song (GenerationWorkflow: the request cycle, with its result's apply steps,
                   the backend connection guard and the genre lists), regeneration of bars, reference analysis
      instruments  what each track plays, the instrument library and its scan, expansions, plug-ins
      mix          the FX chain editor, the mixer's FX and the Live Mix / Master WAV switch
      takes        the comp, take audition, take lanes and the comp export
      stems        neural stems and the vocal overdub, with their worker threads
      recording    the record command, its count-in and the metronome
      agent        the chat's turns and DAW actions, repairs, critique and genre-pack proposals
      toolwindows  the Tools menu's windows, the drawer under the workspace and the pop-outs
    main/common/ is no area: rules several areas use (the project-to-engine follower, the whole
    project's engine sync with the session sync, song facts, sections, metadata).

    What it must never do: an area never includes another area's header nor main/MainComponent.h
    (the layer_order test fails when one does); it asks the owning area through AreaContext::areas,
    follows what others announce (AreaContext::announcements), asks the frame (AreaFrame below) only
    what is the window's own, and carries the whole project to the engine through
    AreaContext::engineSync. No area pushes a sound-changing value to the engine itself: the project
    tree's follower carries every such edit once.

    Thread: the message thread only. Long work runs on an area's own workers and posts back.
*/

#include "main/AreaAnnouncements.h"
#include "main/AreaRequests.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class AppState;
struct AgentAction;
struct AgentApplyOutcome;
struct AppliedGeneration;
struct ArrangementSection;
class BackendLink;
class EngineMidiRefresh;
class ExpansionBrowserPanel;
class FXChainPanel;
class GenreSelector;
class InstrumentBrowserPanel;
class MasterReferenceSwitch;
class MasteringSuitePanel;
class ProgressOverlay;
class ProjectEngineSync;
class PromptPanel;
class TakeLanePanel;
class TimelineComponent;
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

    // What the takes, stems and recording areas ask of the frame, and what others ask of takes.
    /** The take lanes from a takes description, or the project's takes when it is empty. */
    virtual bool refreshTakeLanes (const juce::String& description, bool showPanel) = 0;
    /** An opened audio file has no takes: the lanes and the comp are cleared. */
    virtual void clearTakeLanes() = 0;
    /** Puts the take lanes in the drawer under the workspace. */
    virtual void showTakeLanesDrawer() = 0;
    virtual bool isTakeLanesDrawerShowing() const = 0;
    virtual void hideDockedPanels() = 0;
    /** Lays the window out again after a panel changed what it shows. */
    virtual void layOutFrame() = 0;
    /** Which modes the workspace offers (the take lanes among them) follow the project. */
    virtual void updateWorkspaceModes() = 0;
    /** Plays the live MIDI through the track instruments, or the backend's mastered reference. */
    virtual void setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade) = 0;
    virtual void updateMasterReferenceState (bool allowFade) = 0;
    virtual MasterReferenceSwitch& getMasterReferenceSwitch() = 0;
    /** The posted rebuild of the engine's MIDI after note edits. */
    virtual EngineMidiRefresh& getMidiRefresh() = 0;
    virtual void saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone) = 0;
    virtual void exportLiveMixWav() = 0;
    /** The song's sections. */
    virtual const std::vector<ArrangementSection>& getArrangementSections() const = 0;
    /** Applies the agent's DAW actions as one undo step and brings the engine and views along. */
    virtual AgentApplyOutcome applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                     const juce::String& undoName) = 0;
    /** Before recording: a solo take audition gives the engine the project's MIDI back. */
    virtual void endSoloTakeAudition() = 0;
    /** The studio browser's sandbox pauses while audio records and runs again after. */
    virtual void followRecordingForSandbox() = 0;
    /** Applies a tempo, clamped to 40..240, as an ordinary (not undoable) edit. */
    virtual void applyTempo (int bpm) = 0;
    virtual void syncGenreToPromptPanel() = 0;

    // Asked for by the instruments and files areas.
    /** The window's own component: tool windows centre on it. */
    virtual juce::Component& getFrameComponent() = 0;
    /** The status line and the transport bar's message, in the error or the plain colour. */
    virtual void showStatusMessage (const juce::String& text, bool isError) = 0;
    /** Before a save: the plug-ins' states go into the project. */
    virtual void storePluginStatesInProject() = 0;
    /** Tracks still on a placeholder get the catalogue's suggestion. */
    virtual void autoAssignTrackInstruments (const juce::String& genre) = 0;
    /** The tempo for the engine, the editors and, with writeToProject, the project. */
    virtual void setTempoEverywhere (double bpm, bool writeToProject) = 0;
    /** While a file loads: one engine refresh once it is done, and a clean project. */
    virtual void holdMidiRefreshAndMarkCleanAfterLoad() = 0;
    /** The views, the mixer and the take lanes follow a file that was just opened. */
    virtual void followOpenedFile (bool audioFile) = 0;
    /** Something new was opened or regenerated. */
    virtual void noteContentChanged() = 0;
    /** Holds (or lets go of) the switch to the live mix that edits bring; gives the hold before. */
    virtual bool setLiveMixSwitchSuppressed (bool suppressed) = 0;
    /** Runs `proceed` once the user has chosen to save or drop unsaved work that `beforeWhat`
        ("opening song.hxv") would replace; at once when there is none, never on Cancel. */
    virtual void askToSaveFirst (const juce::String& beforeWhat, std::function<void()> proceed) = 0;

    // What the files area's project load and reset ask of the frame.
    /** Closes the plug-in editor windows before the tracks they edit go. */
    virtual void closePluginEditorWindows() = 0;
    /** The song's sections, kept and shown on the ruler; none lets the ruler plan the song length. */
    virtual void showSongSections (std::vector<ArrangementSection> sections) = 0;
    // What the FX chain and mixer area asks of the frame.
    /** The chain editor in view: its floating rack raised (shown again first with showHiddenRack),
        else docked under the workspace. */
    virtual void showFxChainEditor (bool showHiddenRack) = 0;
    /** The chain editor floats in its own rack window, or docks back under the workspace. */
    virtual void popOutFxChain (bool popOut) = 0;
    /** A live-mix bounce runs: the reference switch starts no fade meanwhile. */
    virtual bool isLiveMixExportRunning() const = 0;

    // Asked by the agent and its repair flows, and by generation and regeneration.
    /** A tempo for the engine, the editors and the loop (see MainComponent::applyTempo). */
    virtual void applyTempo (int bpm, bool fromUndoableEdit) = 0;
    /** The studio browser in view: its floating window raised, else the workspace's browser. */
    virtual void showStudioBrowser() = 0;
    /** Another song replaces the project's: the content counter moves on, the app's own loading
        switches nothing to the live mix, and the engine's MIDI waits until this message is done
        (the project then counts as saved). Returns what endSongReplacement takes back. */
    virtual bool beginSongReplacement() = 0;
    virtual void endSongReplacement (bool liveMixSwitchSuppressedBefore) = 0;
    /** The MIDI file the open song came from. */
    virtual void setCurrentMidiFile (const juce::String& path) = 0;
    /** The controls window shows which request overrides are armed. */
    virtual void showArmedOverrides() = 0;
    /** The mastering suite, or null before its window was first opened. */
    virtual MasteringSuitePanel* findMasteringPanel() = 0;
    /** A warning box over the main window. */
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    // What the tool windows and pop-outs ask of the frame.
    /** The instruments area's windows and scan, which the Tools menu opens and ticks. */
    virtual void openInstrumentLibraryWindow() = 0;
    virtual void openExpansionPacksWindow() = 0;
    virtual bool isInstrumentLibraryWindowShowing() const = 0;
    virtual bool isExpansionPacksWindowShowing() const = 0;
    virtual void startVst3Scan() = 0;
    /** A chain key ("master", "track_N", ...) shown in the chain editor. */
    virtual void showFxChainTarget (const juce::String& chainKey) = 0;
    /** Opens a file by its kind, as one dropped on the window. */
    virtual void openFileByKind (const juce::File& file) = 0;

    // What the generation area asks of the frame.
    /** Replaces the bridge by a new one, which the frame listens to, and starts its connection. */
    virtual void reconnectBackend() = 0;
    /** The song's sections of a result (its report's, or a form over its length) on the ruler. */
    virtual void showResultSections (const GenerationResult& result) = 0;
};

/** The panels the frame builds and lays out. Areas drive them; the frame owns them. A pointer is
    null until its panel is made. */
struct AreaPanels
{
    PromptPanel* prompt = nullptr;
    VisualizationPanel* workspace = nullptr;
    TransportComponent* transport = nullptr;
    TimelineComponent* timeline = nullptr;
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
    /** The project carried to the engine as a whole, and the session's questions. */
    ProjectEngineSync& engineSync;
    AreaFrame& frame;
    const AreaPanels& panels;
    /** Where each area's requests go (main/AreaRequests.h), filled once every area is built. */
    const AreaRequests& areas;
    /** What areas announce and others follow (main/AreaAnnouncements.h). */
    AreaAnnouncements& announcements;
};
