#pragma once

#include "app/AppState.h"
#include "engine/AudioEngine.h"
#include "ui/FXUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class PianoRollComponent;
class MpcPadDeckComponent;
class RecentFilesPanel;
class SpectrumComponent;
class StudioBrowserComponent;
class WaveformComponent;

namespace UI
{
class ArrangementView;
class AudioStemInspector;
class OrvaneSynthInspector;
} // namespace UI

/** The central workspace: six views behind a row of tabs (arrangement, piano roll, waveform,
    spectrum, files, studio browser) with the inspectors docked under them. It reports to its
    owner through its listener and callbacks. Message thread only, except the audio feed. */
class VisualizationPanel : public juce::Component, private hxv::AudioEngine::VisualizationListener
{
public:
    /** The "Generate Neural Stem" dialog's request, copied by value into each job. */
    struct NeuralStemUiRequest
    {
        juce::String role;
        juce::String prompt;
        int startBar = 1;
        int bars = 8;
        juce::String conditioning{ "rhythm_bed" };
        bool muteMatchingTracks = true;
        double mixLevel = -1.0; // negative: the default
        double guidance = -1.0; // negative: the default
        juce::String bedFollow{ "balanced" };
        int targetTrack = -1; // -1: a new track
        int targetClip = -1;
        int seed = 0; // below 1: random
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void fileOpenRequested (const juce::File&) = 0;
        virtual void referenceAnalyzeRequested (const juce::File&) {}
        virtual void audioImportRequested (const juce::File&, bool /*atPlayhead*/, bool /*copyIntoImports*/)
        {
        }
        virtual void masterReferenceAuditionRequested (const juce::File&) {}
        virtual void
        regenerateRequested (int /*startBar*/, int /*endBar*/, const juce::Array<int>& /*tracks*/)
        {
        }
        virtual void trackInstrumentChangeRequested (int /*trackIndex*/, const juce::String& /*instrumentId*/)
        {
        }
        virtual void loadSoundFontRequested (int /*trackIndex*/) {}
        virtual void loadSfzRequested (int /*trackIndex*/) {}
        virtual void selectedTrackChanged (int /*trackIndex*/) {}
        virtual void spectrumPopOutRequested() {}
        virtual void studioBrowserPopOutRequested() {}
        virtual void analyzeUrlRequested (const juce::String& /*address*/) {}
        virtual void activeBrowserPageChanged (bool /*active*/, const juce::String& /*address*/) {}
        virtual void referencePageOpened (const juce::String& /*address*/, const juce::String& /*title*/) {}
        virtual void liveSamplerUrlRequested (const juce::String& /*address*/) {}
        virtual void statusMessage (const juce::String& /*text*/, bool /*isError*/) {}
        virtual void engineSyncRequested() {}
    };

    static constexpr int tabBarHeight = 30;

    VisualizationPanel (AppState& appState, hxv::AudioEngine& engine);
    ~VisualizationPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Shows one view; any value is clamped to 0..5. */
    void setViewMode (int mode);
    int getViewMode() const noexcept { return viewMode; }
    juce::String getStatusText() const { return statusLabel.getText(); }

    /** The piano roll gets 30..300, the arrangement 40..240. */
    void setBpm (int bpm);
    void setStudioFolder (const juce::File& folder);
    void setLoopRange (double start, double end);
    void clearLoopRange();
    void setMasterReferenceMode (bool masterActive);
    void setTakeLanesVisible (bool available, bool open);
    void reloadFromProject();
    void repaintArrangementView();
    void clearArrangementSectionHighlight();
    /** Loads a MIDI file into the piano roll and returns to the arrangement. */
    void loadMidiFile (const juce::File& file);
    /** A record or overdub pass ended: tells the listeners to bring the engine in step. */
    void finishRecordingPass();

    void setSpectrumFloating (bool floating);
    void setStudioBrowserFloating (bool floating);
    bool isSpectrumFloating() const noexcept { return spectrumFloating; }
    bool isStudioBrowserFloating() const noexcept { return browserFloating; }

    /** True while view 1 shows the pad deck in place of the piano roll. */
    bool isPadDeckShowing() const;
    int getSelectedTrackIndex() const noexcept { return selectedTrack; }

    UI::ArrangementView* getArrangementView() const noexcept { return arrangement.get(); }
    PianoRollComponent* getPianoRoll() const noexcept { return pianoRoll.get(); }
    MpcPadDeckComponent* getPadDeck() const noexcept { return padDeck.get(); }
    StudioBrowserComponent* getStudioBrowser() const noexcept { return studioBrowser.get(); }
    RecentFilesPanel* getFilesPanel() const noexcept { return filesPanel.get(); }
    SpectrumComponent* getSpectrumView() const noexcept { return spectrum.get(); }

    std::function<void (double start, double end, bool enabled)> onLoopRangeChanged;
    std::function<void (int trackIndex, int audioTrackId, int clipIndex)> onStemRequestForClip;
    std::function<void (const juce::String& chainKey, const juce::Array<FXUnit>& units)> onFxChainEdited;
    std::function<void (const juce::String& chainKey)> onFxTargetSelected;
    std::function<void (bool liveMix)> onLiveMixModeRequested;
    std::function<void()> onRecordingStopped;
    std::function<void (int trackIndex, int takeNumber)> onTakeSelected;
    std::function<void (int trackIndex)> onPluginEditorRequested;
    std::function<void()> onTakeLanesToggleRequested;
    std::function<void (const NeuralStemUiRequest&)> onNeuralStemRequested;
    std::function<void()> onOpenNeuralStemSettings;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void outputBlockRendered (const float* left, const float* right, int numSamples) override;
    void refreshViewTabColours();

    AppState& appState;
    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;

    std::array<juce::TextButton, 6> tabs;
    juce::TextButton takesButton{ "Takes" }, stemButton{ "+ Stem" };
    juce::Label statusLabel;

    std::unique_ptr<UI::ArrangementView> arrangement;
    std::unique_ptr<PianoRollComponent> pianoRoll;
    std::unique_ptr<MpcPadDeckComponent> padDeck;
    std::unique_ptr<WaveformComponent> waveform;
    std::unique_ptr<SpectrumComponent> spectrum;
    std::unique_ptr<RecentFilesPanel> filesPanel;
    std::unique_ptr<StudioBrowserComponent> studioBrowser;
    std::unique_ptr<UI::OrvaneSynthInspector> synthInspector;
    std::unique_ptr<UI::AudioStemInspector> stemInspector;

    int viewMode = 0;
    int selectedTrack = 0;
    bool padDeckShown = false;
    bool spectrumFloating = false, browserFloating = false;
    bool takesAvailable = false, takeLanesOpen = false;
    double loopStart = -1.0, loopEnd = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualizationPanel)
};
