#pragma once

#include <juce_core/juce_core.h>

class AppState;
class BackendLink;
class ExpansionBrowserPanel;
class FXChainPanel;
class GenreSelector;
class InstrumentBrowserPanel;
class ProgressOverlay;
class PromptPanel;
class TakeLanePanel;
class TimelineComponent;
class TransportComponent;
class VisualizationPanel;
struct GenerationResult;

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

    // Asked for by the instruments and files areas.
    /** The window's own component: tool windows centre on it. */
    virtual juce::Component& getFrameComponent() = 0;
    /** The status line and the transport bar's message, in the error or the plain colour. */
    virtual void showStatusMessage (const juce::String& text, bool isError) = 0;
    /** Connects the backend when it is not, saying what waits for it; false while it is offline. */
    virtual bool ensureBackendConnected (const juce::String& actionName) = 0;
    /** Plays the live MIDI through the track instruments, or the backend's mastered reference. */
    virtual void setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade) = 0;
    /** A result is being applied: the instruments it loads are no user's choice. */
    virtual bool isApplyingResult() const = 0;
    /** The genre selector's id ("auto" when none is picked) and the last applied result's genre. */
    virtual juce::String getCurrentGenreId() const = 0;
    virtual juce::String getLastGenerationGenre() const = 0;
    /** Before a save: the generation length and the plug-ins' states go into the project. */
    virtual void storeDurationPresetInProject() = 0;
    virtual void storePluginStatesInProject() = 0;
    /** Tracks still on a placeholder get the catalogue's suggestion. */
    virtual void autoAssignTrackInstruments (const juce::String& genre) = 0;
    /** Works out whether the Master WAV reference or the Live Mix plays, and tells the views. */
    virtual void updateMasterReferenceState (bool allowFade) = 0;
    /** The tempo for the engine, the editors and, with writeToProject, the project. */
    virtual void setTempoEverywhere (double bpm, bool writeToProject) = 0;
    /** While a file loads: one engine refresh once it is done, and a clean project. */
    virtual void holdMidiRefreshAndMarkCleanAfterLoad() = 0;
    /** The opened file is the song now: the ruler shows its sections. */
    virtual void showOpenedSongSections() = 0;
    /** The views, the mixer and the take lanes follow a file that was just opened. */
    virtual void followOpenedFile (bool audioFile) = 0;
    /** What an opened file said of itself, for the next requests and regenerations. */
    virtual void rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt,
                                     const juce::String& genre, const juce::String& key,
                                     const juce::String& mode) = 0;
    /** The composer's text and the genre the opened song stands for. */
    virtual void rememberPromptAtOpen (const juce::String& genreId) = 0;
    /** Something new was opened or regenerated. */
    virtual void noteContentChanged() = 0;
    /** Holds (or lets go of) the switch to the live mix that edits bring; gives the hold before. */
    virtual bool setLiveMixSwitchSuppressed (bool suppressed) = 0;
    /** The generation's output folder and genre, and its session's steps. */
    virtual juce::File getGenerationOutputFolder() const = 0;
    virtual juce::String getGenerationGenreId() const = 0;
    virtual bool hasSessionContentToKeep() const = 0;
    virtual bool masterExportNeedsBounce (const juce::String& masterPath) const = 0;
    virtual void pushFxChainsToEngine() = 0;
    virtual void syncAudioTracks() = 0;
    /** Makes the engine match the project: track slots and instruments, audio tracks, chains. */
    virtual void syncTracksToEngine() = 0;
    virtual void applyResultInstruments (const GenerationResult& result) = 0;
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
