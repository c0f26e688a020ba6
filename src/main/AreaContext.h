#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class AppState;
class BackendLink;
class ExpansionBrowserPanel;
class FXChainPanel;
class GenreSelector;
class InstrumentBrowserPanel;
class MasteringSuitePanel;
class ProgressOverlay;
class PromptPanel;
class TakeLanePanel;
class TimelineComponent;
class TransportComponent;
class VisualizationPanel;
struct AgentAction;
struct AgentApplyOutcome;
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

    // Asked by the agent and its repair flows, and by generation and regeneration.
    /** Applies agent DAW actions as one undo step; the engine and the views follow. */
    virtual AgentApplyOutcome applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                     const juce::String& undoName) = 0;
    /** A tempo for the engine, the editors and the loop (see MainComponent::applyTempo). */
    virtual void followTempo (int bpm, bool fromUndoableEdit) = 0;
    /** The genre the next request uses: the generation, the library filter and the selector follow. */
    virtual void chooseGenre (const juce::String& genre) = 0;
    /** The genre the selector chose last ("auto" names none). */
    virtual juce::String getCurrentGenreId() const = 0;
    /** The genre the generation workflow sends with its next request. */
    virtual juce::String getRequestGenreId() const = 0;
    /** What the song in hand said of itself when it was generated or opened (main/common/SongFacts.h). */
    virtual SongFacts getSongFacts() const = 0;
    virtual void setSongFacts (const SongFacts& facts) = 0;
    /** The engine's MIDI is loaded afresh from the project once, after this message. */
    virtual void refreshEngineMidiLater() = 0;
    /** The engine plays the project's FX chains (the chain editor's while it edits them). */
    virtual void pushFxChainsToEngine() = 0;
    /** The engine's track slots match the project: instruments, mix, audio tracks, chains. */
    virtual void syncEngineTracks() = 0;
    /** The studio browser in view: its floating window raised, else the workspace's browser. */
    virtual void showStudioBrowser() = 0;
    /** Regenerates bars [firstBar, endBar) of the named tracks as a repair, the notes as its critique. */
    virtual void requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                              const juce::String& notes, const juce::StringArray& sectionNames) = 0;
    /** A result or a revert replaced the tracks: instrument loads started before it are dropped. */
    virtual void dropStartedTrackLoads() = 0;
    /** Another song replaces the project's: the content counter moves on, the app's own loading
        switches nothing to the live mix, and the engine's MIDI waits until this message is done
        (the project then counts as saved). Returns what endSongReplacement takes back. */
    virtual bool beginSongReplacement() = 0;
    virtual void endSongReplacement (bool liveMixSwitchSuppressedBefore) = 0;
    /** The tempo for the engine, the editors and, with writeToProject, the project's generation data. */
    virtual void setSongTempo (double bpm, bool writeToProject) = 0;
    /** Tracks still on a placeholder get the catalogue's instruments for the genre, as after a result. */
    virtual void assignResultTrackInstruments (const juce::String& genre) = 0;
    /** The MIDI file the open song came from. */
    virtual void setCurrentMidiFile (const juce::String& path) = 0;
    /** Live Mix or the Master WAV reference plays (see MainComponent::setLiveMixMode). */
    virtual void switchLiveMix (bool liveMix, const juce::String& status, bool allowFade) = 0;
    /** The controls window shows which request overrides are armed. */
    virtual void showArmedOverrides() = 0;
    /** The mastering suite, or null before its window was first opened. */
    virtual MasteringSuitePanel* findMasteringPanel() = 0;
    /** A warning box over the main window. */
    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;
    /** The main window's content, which dialogs are placed over. */
    virtual juce::Component& getFrameComponent() = 0;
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
    AreaFrame& frame;
    const AreaPanels& panels;
};
