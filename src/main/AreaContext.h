#pragma once

/*  The main window: a frame around areas.

    What it is for: `MainComponent` builds the panels and one controller per area, lays them out
    and hands each panel's and the backend's request to the area that owns it. An area is a folder
    of src/main/ (listed in scripts/areas.txt) that owns its state and answers its own panels:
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
    project's engine sync with the session sync, song facts, sections, metadata). The song's tempo,
    loop range and sections are model state (state/SongTimeline.h): areas change them there and the
    window's views follow.

    How areas meet: a step one area asks of another goes through the owner's narrow interface
    (main/AreaRequests.h, reached as context.areas.<owner>); what happened that several follow is
    announced (main/AreaAnnouncements.h) and each follower does its own part in its listener, in
    the order the window added them. An opened file, for one: the files area opens it and announces
    it, then the mix area (mixer strips, Live Mix or Master WAV), the takes area (its lanes) and the
    window (workspace modes, repaint) follow. AreaFrame below is only what is the window's own.

    What it must never do: an area never includes another area's header nor main/MainComponent.h
    (the layer_order test fails when one does); it asks the owner (AreaRequests), the frame for
    the window's own, and carries the whole project to the engine through AreaContext::engineSync.
    No area pushes a sound-changing value to the engine itself: the project tree's follower carries
    every such edit once.

    Thread: the message thread only. Long work runs on an area's own workers and posts back.
*/

#include "main/AreaAnnouncements.h"
#include "main/AreaRequests.h"

#include <juce_core/juce_core.h>

#include <vector>

class AppState;
class BackendLink;
class EngineMidiRefresh;
class ExpansionBrowserPanel;
class FXChainPanel;
class GenreSelector;
class InstrumentBrowserPanel;
class ProgressOverlay;
class ProjectEngineSync;
class PromptPanel;
class SongTimeline;
class TakeLanePanel;
class TransportComponent;
class VisualizationPanel;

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

/** What is the main window's own, which every area may ask of it: the status line, the notices,
    the repaint and lay-out, the workspace's modes, the engine's MIDI refresh, the backend link's
    reconnection and the result's sections on the ruler. A step that belongs to an area is asked of
    that area (AreaRequests), never handed on through here.
    Message thread only.
*/
class AreaFrame
{
public:
    virtual ~AreaFrame() = default;

    /** Replaces the status line's text and repaints at once. */
    virtual void setStatusText (const juce::String& text) = 0;
    virtual const juce::String& getStatusText() const = 0;
    /** The status line and the transport bar's message, in the error or the plain colour. */
    virtual void showStatusMessage (const juce::String& text, bool isError) = 0;
    /** A notice the user must read: kept in the notice area until read. */
    virtual void keepNotice (const juce::String& text) = 0;
    /** A backend error into the one notice of backend errors: while it is unread, later ones are
        counted into it. */
    virtual void gatherBackendError (const juce::String& message) = 0;
    /** A warning box over the main window. */
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;
    virtual void repaintFrame() = 0;
    /** Lays the window out again after a panel changed what it shows. */
    virtual void layOutFrame() = 0;
    /** The window's own component: tool windows centre on it. */
    virtual juce::Component& getFrameComponent() = 0;
    /** Which modes the workspace offers (the take lanes among them) follow the project. */
    virtual void updateWorkspaceModes() = 0;
    /** The posted rebuild of the engine's MIDI after note edits. */
    virtual EngineMidiRefresh& getMidiRefresh() = 0;
    /** The controls window shows which request overrides are armed. */
    virtual void showArmedOverrides() = 0;

    virtual bool isBackendConnected() const = 0;
    /** Replaces the bridge by a new one, which the frame listens to, and starts its connection. */
    virtual void reconnectBackend() = 0;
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
    /** The project carried to the engine as a whole, and the session's questions. */
    ProjectEngineSync& engineSync;
    AreaFrame& frame;
    const AreaPanels& panels;
    /** The song's tempo, loop range and sections (state/SongTimeline.h). */
    SongTimeline& timeline;
    /** Where each area's requests go (main/AreaRequests.h), filled once every area is built. */
    const AreaRequests& areas;
    /** What areas announce and others follow (main/AreaAnnouncements.h). */
    AreaAnnouncements& announcements;
};
