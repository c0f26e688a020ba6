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

namespace hxv
{
class AudioEngine;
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
