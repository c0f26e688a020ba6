#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "instruments/BuiltInSynthParams.h"
#include "ui/FXUnit.h"
#include "ui/GenreTheme.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/workspace/StemChopSource.h"
#include "ui/workspace/StemClipAudioCache.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/window/ShowingCheck.h"
#include "engine/pads/ChopSliceDetection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

class FloatingToolWindow;
class NeuralStemDialog;
class SpectrumComponent;
class WaveformComponent;

namespace UI
{
class OrvaneSynthInspector;
class StemStudioPopOutContent;
class TrackDeviceStrip;
} // namespace UI

/** The central workspace: six views behind a row of tabs (arrangement, piano roll, waveform,
    spectrum, files, studio browser) with the inspectors docked under them. It reports to its
    owner through its listener and callbacks. Message thread only, except the audio feed. */
class VisualizationPanel : public juce::Component,
                           private RecentFilesPanel::Listener,
                           private PianoRollComponent::Listener,
                           private MpcPadDeckComponent::Listener,
                           private UI::ArrangementView::Listener,
                           private juce::ValueTree::Listener,
                           private juce::Timer,
                           private hxv::AudioEngine::Listener,
                           private hxv::AudioEngine::VisualizationListener
{
public:
    /** The "Generate Neural Stem" dialog's request, copied by value into each job. */
    struct NeuralStemUiRequest
    {
        juce::String role;
        juce::String prompt;
        int startBar = 1;
        int bars = 8;
        juce::String conditioningMode{ "rhythm_bed" };
        bool muteMatchingMidiTrack = true;
        double conditioningMixLevel = -1.0; // negative: the consumer chooses
        double guidanceScale = -1.0;        // negative: the consumer chooses
        juce::String bedFollow{ "balanced" };
        int targetTrackIndex = -1; // -1: a new track
        int targetClipIndex = -1;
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
        /** What the text said is over: the line is cleared if it still shows the text. */
        virtual void statusEnded (const juce::String& /*text*/) {}
        virtual void engineSyncRequested() {}
    };

    /** The current, from and target themes of the genre fade. */
    struct ThemeTransition
    {
        GenreTheme current, from, target;
        float progress = 1.0f;
        float step = 1.0f / 30.0f;
    };

    static constexpr int tabBarHeight = 28;
    static constexpr int cardHeight = 76;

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
    /** Shows the engine's loop region in the piano roll when it changed; the owner's timer calls it. */
    void mirrorTransportLoop();
    void setMasterReferenceMode (bool masterActive);
    void setTakeLanesVisible (bool available, bool open);
    void refreshTakesButton();
    void setDeviceStripHeld (bool held);
    void reloadFromProject();
    void repaintArrangementView();
    void clearArrangementSectionHighlight();
    void setArrangementHighlightedSections (const std::vector<ArrangementSection>& sections);
    bool hasArrangementLoopRegion() const;
    /** The smaller and the larger bar of the arrangement's region. */
    int getArrangementLoopStartBar() const;
    int getArrangementLoopEndBar() const;
    void refreshArrangementTakeInfo();
    void clearArrangementChangeMarks();
    int getSongLengthBars() const;
    bool isArrangementShowingMasterReference() const;
    /** Loads a MIDI file into the piano roll and returns to the arrangement. */
    void loadMidiFile (const juce::File& file);

    /** Starts a fade of the real-time views towards the genre's colours. */
    void setGenreTheme (const juce::String& genre);
    void pushThemeToViews();
    const ThemeTransition& getThemeState() const noexcept { return theme; }

    /** Shows the card under the tab bar with where the playing sound came from. */
    void showLastGeneration (const juce::String& sourceLabel,
                             const juce::String& outputFile,
                             const juce::String& renderer,
                             const juce::String& stage,
                             const juce::String& diagnostics);
    bool isLastGenerationShown() const noexcept { return cardShown; }
    /** The card's accent: green for a backend result, else amber. */
    juce::Colour getLastGenerationAccent() const;
    juce::String getLastGenerationOutputText() const;
    juce::String getLastGenerationDiagnosticsText() const;
    /** Draws one pill at the right end of the area and shrinks the area; returns the pill's width
        (0 when nothing was drawn). */
    static int drawDiagnosticChip (juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& text,
                                   juce::Colour colour);

    /** The transport's record control. */
    void setPadRecordMode (bool record, bool overdub);
    /** A record or overdub pass ended: tells the listeners to bring the engine in step. */
    void finishRecordingPass();
    bool isTrackRecordActive() const noexcept { return trackRecordActive; }

    /** Opens an address in the studio browser and brings it forward; false when it is no web address. */
    bool openUrlInStudioBrowser (const juce::String& text, const juce::String& title = {});

    void setSpectrumFloating (bool floating);
    void setStudioBrowserFloating (bool floating);
    bool isSpectrumFloating() const noexcept { return spectrumFloating; }
    bool isStudioBrowserFloating() const noexcept { return browserFloating; }

    /** True while view 1 shows the pad deck beside the piano roll. */
    bool isPadDeckShowing() const;
    int getSelectedTrackIndex() const noexcept { return selectedTrack; }
    /** The status label's text for a hovered note in view 1; -1 for none. */
    void showHoveredNote (int note, int velocity, int trackIndex);

    /** Audio thread: hands one rendered block to the waveform and spectrum views. */
    void feedVisualization (const float* left, const float* right, int numSamples) noexcept;

    /** Brings the selected track's synth inspector, stem inspector and device strip up to date. */
    void refreshSelectedTrackPanels();
    void updatePianoRollLanes();
    void bindPadDeckToTrack();
    void updatePadDeckTrackFlag();
    void refreshDeviceStripHeader();
    void setMasterReferenceDisplay (bool master);
    int getFxRefreshGeneration() const noexcept { return fxRefreshGeneration; }

    /** Shows the selected audio track's clip in the stem inspector, or hides it for other tracks. */
    void refreshStemInspector();
    bool isStemTimerRunning() const { return isTimerRunning(); }
    const juce::String& getShownClipId() const noexcept { return shownClipId; }
    int getShownAudioTrackId() const noexcept { return shownAudioTrackId; }

    /** Stem clips: the id of a track's n-th clip, its decoded audio (the engine's, else read
        from its file) and everything the chop paths need. */
    juce::String resolveStemClipId (int trackIndex, int clipIndex) const;
    struct StemClipAudio
    {
        std::shared_ptr<const juce::AudioBuffer<float>> buffer;
        double sampleRate = 44100.0;
    };
    StemClipAudio loadStemClipAudio (int audioTrackId, const juce::String& clipId, const juce::String& path) const;
    bool loadStemChopSource (int trackIndex, int clipIndex, StemChopSource& out) const;
    void openStemInChopEditor (int trackIndex, int clipIndex, const UI::AudioStemInspector::StemChopUiOptions& options);
    void previewStemChop (int trackIndex, int clipIndex, const UI::AudioStemInspector::StemChopUiOptions& options);
    void clearStemChopPreview();
    void auditionStemChopSlice (int sliceIndex);
    const StemClipAudioCache& getStemAudioCache() const noexcept { return stemAudioCache; }

    /** Moves the stem inspector into the stem studio window, or docks it back. */
    void toggleStemStudioPopOut (bool popOut);
    FloatingToolWindow* getStemStudioWindow() const noexcept { return stemStudioWindow.get(); }
    UI::StemStudioPopOutContent* getStemStudioContent() const noexcept { return stemStudioContent.get(); }
    /** "NORM -16": the clip's gain that brings it to -16 dB RMS without passing -2 dBFS. */
    void autoNormalizeStemClip (int trackIndex, int clipIndex);
    /** The gain auto-normalise gives a buffer. */
    static float computeNormalizeGainDb (const juce::AudioBuffer<float>& audio, double sampleRate);

    /** Audition of a stem: solo and loop of its clip, and back to exactly what was before on stop. */
    void startStemAudition (int trackIndex, int clipIndex = -1);
    void stopStemAudition();
    bool isStemAuditionRunning() const noexcept { return stemAudition.active; }
    void setStemLoop (int trackIndex, int clipIndex, bool on);
    struct StemLoopRange
    {
        bool ok = false;
        double start = 0.0, end = 0.0;
        juce::String label;
    };
    StemLoopRange computeStemLoopRange (int trackIndex, int clipIndex) const;
    void refreshStemLoopIndicator();
    void showLoopRangeInEditors (double start, double end);
    /** Clears the loop markers in every editor; the owner calls it too. */
    void clearLoopRangeInEditors();
    void applyStemLooplet (int trackIndex, int clipIndex, bool loopOn, float startFraction, float endFraction,
                           bool reverse);
    /** The engine's tempo when set, else the application's, at least 20 BPM. */
    double stemTempo() const;
    void stopSynthPreview();
    /** Shows, fills or hides the synth inspector for the selected track's kind. */
    void syncSynthPanelToSelectedTrack();
    /** Moves the synth inspector into its own window or docks it back. */
    void setSynthInspectorPoppedOut (bool popOut);
    FloatingToolWindow* getSynthWindow() const noexcept { return synthWindow.get(); }
    /** The engine slot a track plays in: -1 for an audio track, else its MIDI channel, else its index. */
    int trackSlotIndex (int trackIndex) const;
    int getPreviewedSynthSlot() const noexcept { return previewedSlot; }
    int getPreviewGeneration() const noexcept { return previewGeneration; }

    /** Grabs a web address into the live sampler; false when there is nothing to take it. */
    bool sendToLiveSampler (const StudioBrowserComponent::SamplerCaptureSelection& selection);
    /** A kit the deck loaded goes onto a new pad track or the target track. */
    void mpcKitLoaded (const juce::String& kitName, bool createNewTrack) override;
    /** A track header's instrument choice: "mpc_kit:" files, the pads, or any other instrument. */
    void instrumentSelected (int trackIndex, const juce::String& instrumentId) override;
    /** The lowest channel no MIDI track uses, avoiding the drum channel: 9 only when all others
        are taken, 15 when all are. */
    int pickNewPadChannel() const;
    /** Whether an instrument id plays drums, by the expansion index or by its name. */
    bool guessDrumInstrument (const juce::String& instrumentId) const;
    /** Readies the live sampler from the studio browser's current page and marks. */
    void syncSamplerFromBrowser();
    /** Slices a file onto the pads (or into the chop editor): the files panel's chop requests. */
    void chopToPadsRequested (const juce::File& file, int chopMode, bool openChopEditor) override;
    /** The stem inspector's quick chop onto pads. */
    void chopStemToPads (int trackIndex, int clipIndex, const UI::AudioStemInspector::StemChopUiOptions& options);
    /** Puts slices of a sample (decoded from sourceFile at sampleRate) onto a reused or new
        "Sample: " pad track as one undo step; false when nothing was filled or stored. The pads
        reach the sampler from the project, where they name the file and their slices. */
    bool applyChopToPadTrack (hxv::PadSampleData sample, double sampleRate, const juce::File& sourceFile,
                              const std::vector<hxv::ChopSliceRange>& slices, const hxv::PadSlicePlacement& placement,
                              const juce::String& sourceName, const juce::String& statusText);
    /** The decoded file (at most 120 s), shared with a clip that plays it, else read from the
        file; empty when it cannot be read. The rate of the audio goes to sampleRate. */
    hxv::PadSampleData loadChopSourceFile (const juce::String& filePath, double& sampleRate);

    /** The song survey behind a neural stem request: unmuted MIDI tracks that play the role,
        whether any drums or bass track sounds, and the texts that describe the audio bed. */
    juce::StringArray findMatchingMidiTracks (const juce::String& role) const;
    bool hasUnmutedRhythmTrack() const;
    juce::String describeNeuralStemBed (const juce::String& role, const juce::String& mode) const;
    juce::String describeNeuralStemConditioning (const juce::String& role, const juce::String& mode,
                                                 const juce::String& bedFollow) const;
    static constexpr const char* promptOnlyConditioningText =
        "Prompt Only: AI receives text + BPM + Key only (zero song audio bed). Purest target instrument timbre.";

    /** Opens the "Generate Neural Stem" dialog, or brings it forward. */
    void openNeuralStemDialog();
    NeuralStemDialog* getNeuralStemDialog() const noexcept;

    UI::ArrangementView* getArrangementView() const noexcept { return arrangement.get(); }
    PianoRollComponent* getPianoRoll() const noexcept { return pianoRoll.get(); }
    MpcPadDeckComponent* getPadDeck() const noexcept { return padDeck.get(); }
    WaveformComponent* getWaveformView() const noexcept { return waveform.get(); }
    StudioBrowserComponent* getStudioBrowser() const noexcept { return studioBrowser.get(); }
    RecentFilesPanel* getFilesPanel() const noexcept { return filesPanel.get(); }
    SpectrumComponent* getSpectrumView() const noexcept { return spectrum.get(); }
    UI::OrvaneSynthInspector* getSynthInspector() const noexcept { return synthInspector.get(); }
    UI::AudioStemInspector* getStemInspector() const noexcept { return stemInspector.get(); }
    UI::TrackDeviceStrip* getDeviceStrip() const noexcept { return deviceStrip.get(); }
    /** A live effect parameter of a device card into the project, in its gesture's undo step. */
    void fxParameterMoved (const juce::String& key, const juce::String& unitId, const juce::String& parameterId,
                           float value);
    juce::TextButton& getViewTab (int index) { return tabs[(size_t) juce::jlimit (0, 5, index)]; }
    juce::TextButton& getTakesButton() noexcept { return takesButton; }
    juce::TextButton& getStemButton() noexcept { return stemButton; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::Label& getSpectrumPlaceholder() noexcept { return spectrumPlaceholder; }
    juce::Label& getBrowserPlaceholder() noexcept { return browserPlaceholder; }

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
    std::function<void (const NeuralStemUiRequest&)> onNeuralStemAgentRequested;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct FadeTimer : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };

    void outputBlockRendered (const float* left, const float* right, int numSamples) override
    {
        feedVisualization (left, right, numSamples);
    }
    void timerCallback() override;
    UI::ShowingCheck stemInspectorShown;
    void advanceThemeFade();
    void refreshViewTabColours();
    void drawLastGenerationCard (juce::Graphics& g, juce::Rectangle<int> card);
    bool wasRecordPassActive() const;
    void applyHeaderRecordSwitch (int trackIndex, bool on, bool overdubSwitch);

    // Files panel
    void fileOpenRequested (const juce::File& file) override;
    void referenceAnalyzeRequested (const juce::File& file) override;
    void audioImportRequested (const juce::File& file, bool atPlayhead, bool copyIntoImports) override;
    void masterReferenceAuditionRequested (const juce::File& file) override;

    // Piano roll
    void noteHovered (int note, int velocity, int trackIndex) override;
    // The roll has moved the engine itself; the arrangement, the transport and the timeline follow
    // the engine's own playhead notice, so the panel has nothing to add.
    void playheadClicked (double) override {}
    void activeTrackChanged (int trackIndex) override;
    /** True while the status line says which track the roll edits. */
    bool statusNamesTheEditedTrack() const;
    void padDeckToggled (bool visible) override;

    // Pad deck
    void mpcPadRecordStateChanged (int trackIndex, bool record, bool overdub) override;
    void mpcPadStepInput (int note, int velocity) override;
    void mpcPadNoteRecorded (int note, int velocity, double startBeat, double lengthBeats, bool advance) override;
    void mpcPadNotesRecorded (const juce::Array<MpcPadDeckComponent::PadNoteMark>& marks) override;
    double getQuantizedPlayheadBeat() override;
    double getGridStepBeats() override;
    int mpcKitLoadedResolveChannel (const juce::String& kitName, bool createNewTrack) override;
    void switchToLiveMixForPads();
    void markPadTrack (int trackIndex);
    /** A track header's kit, read off the message thread: it goes onto the track unless the track
        went or took a newer choice meanwhile. */
    void headerKitRead (int trackIndex, int channel, const juce::File& file, int choice, const juce::ValueTree& trackAtStart,
                        const hxv::MpcPadSampler::LoadResult& result, const hxv::MpcPadSampler& scratch);
    void refreshAfterPadChange();
    void showPadDeckInView();
    void reportStatus (const juce::String& text, bool isError);
    void endStatus (const juce::String& text);
    double chopTempo() const;
    void installChopCallbacks();
    void removeChopCallbacks();
    void mpcNoteRepeatNotesRecorded (const juce::Array<MpcPadDeckComponent::RepeatNote>& hits, bool startNewUndoStep) override;
    void mpcTimingCorrectRequested (int division, double swing) override;
    void mpcStatusMessage (const juce::String& text) override;
    void mpcStatusEnded (const juce::String& text) override { endStatus (text); }
    /** The deck's Instrument choice goes the way of a track header's. */
    void mpcPadInstrumentChosen (int trackIndex, const juce::String& instrumentId) override;
    /** The pad channel of a track: its "midiChannel", else its index, within 0..15. */
    int padChannelOfTrack (int trackIndex) const;

    // Arrangement
    void trackSelected (int trackIndex) override;
    void regenerateRequested (int startBar, int endBar, const juce::Array<int>& trackIndices) override;
    void loadSoundFontRequested (int trackIndex) override;
    void loadSfzRequested (int trackIndex) override;
    void vocalFxChainRequested (int trackIndex) override;
    void recordArmToggled (int trackIndex, bool armed) override;
    void overdubToggled (int trackIndex, bool on) override;
    void statusMessage (const juce::String& text, bool isError) override;

    void trackOpenRequested (int trackIndex) override;
    void clipOpenRequested (int trackIndex, double startBeat, double endBeat) override;

    // Engine
    void transportStateChanged (hxv::TransportState state) override;
    void controllerCommand (int command, int value, bool pressed) override;
    void stepSelectedTrack (int direction);
    void toggleSelectedTrackSolo();

    // Project tree
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void projectTreeChanged (const juce::ValueTree& tree, const juce::ValueTree& child);
    void audioClipPropertyChanged (const juce::ValueTree& clip, const juce::Identifier& property);
    void audioTrackPropertyChanged (const juce::Identifier& property);
    void schedulePadRefresh();
    void scheduleFxRefresh();
    void runPadRefresh();
    void runFxRefresh (int generation);

    // Children's callbacks
    void installChildCallbacks();
    void removeChildCallbacks();
    void installSynthCallbacks();
    void installSynthStudioCallbacks();
    void removeSynthStudioCallbacks();
    /** Fills the studio layout for a preset track: macros, AI baseline, scope, deep values, drums. */
    void showStudioSynthInInspector (int trackIndex, const juce::String& instrumentId, const juce::String& name);
    void synthMacroMoved (int macro, float value, bool committed);
    void resetSynthMacros();
    /** Macros, deep parameters and the AI baseline back to the preset's, without undo steps. */
    void clearSynthSoundOverrides (int trackIndex);
    void synthPresetChosen (const juce::String& presetId);
    void synthUserPresetLoaded (const juce::String& baseId, std::array<float, 8> macros, const juce::String& userPresetId);
    void synthInstrumentChosen (int trackIndex, const juce::String& instrumentId);
    /** Each value of a knob's gesture into the project, in the step the gesture opened. */
    void synthDeepParamMoved (int trackIndex, const juce::String& name, float value);
    void synthDrumVoiceMoved (int trackIndex, int voice, const hxv::DrumVoiceSettings& settings);
    /** A macro, its source or the deep-parameter text changed in the project: the slot follows. */
    /** Shows the selected track's default voice in the synth inspector, from its slot and track. */
    void showDefaultVoiceInInspector();
    void defaultVoiceWaveformChanged (int track, int itemId);
    /** A track's default voice changed in the project: the slot and the inspector follow. */
    void trackPropertyChanged (const juce::ValueTree& track, const juce::Identifier& property);
    void defaultVoiceParameterChanged (int track, const juce::String& key, float value, bool committed);
    void editFxChain (const juce::String& key, const juce::Array<FXUnit>& units);
    void reloadFxChain (const juce::String& key);
    void requestLiveMix();
    void previewSynthNote (int trackIndex, int note, bool triad, bool hold);
    void endSynthPreview (int trackIndex);
    void ensureTrackLists (int trackIndex);
    void closeNeuralStemDialog();
    void installStemCallbacks();
    hxv::ChopDetectionOptions stemChopOptions (const StemChopSource& source,
                                               const UI::AudioStemInspector::StemChopUiOptions& options) const;
    /** The audio track id of a track, else the shown stem's. */
    int stemAudioTrackIdFor (int trackIndex) const;
    void handleStemStudioChainEdited (const juce::String& key, const juce::Array<FXUnit>& units);
    /** Runs a project write of the panel's own without refreshing the inspector from it. */
    template <typename Write>
    void writeStemEdit (Write&& write)
    {
        const juce::ScopedValueSetter<bool> guard (stemEditGuard, true);
        write();
    }

    AppState& appState;
    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;

    std::array<juce::TextButton, 6> tabs;
    juce::TextButton takesButton{ "Takes" }, stemButton{ "+ Stem" };
    juce::Label spectrumPlaceholder, browserPlaceholder;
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
    std::unique_ptr<UI::TrackDeviceStrip> deviceStrip;

    int viewMode = 0;
    int selectedTrack = 0;
    bool padDeckShown = false;
    bool spectrumFloating = false, browserFloating = false;
    bool takesAvailable = false, takeLanesOpen = false;
    double loopStart = -1.0, loopEnd = -1.0;
    bool recordTargetSyncing = false;
    bool trackRecordActive = false;
    bool deviceStripHeld = false, deviceStripWasCollapsed = false;
    ThemeTransition theme;
    FadeTimer fadeTimer;

    juce::StringArray trackInstrumentIds;
    juce::Array<bool> padTrackFlags;
    std::map<int, int> instrumentChoiceCounts; // per track: header choices made so far
    bool padRefreshPending = false, fxRefreshPending = false;
    bool padTreeSyncSuppressed = false, fxSyncInProgress = false, synthSyncInProgress = false;
    bool fxParameterStepOpen = false; // a device knob's values join the undo step its first value opened
    int fxRefreshGeneration = 0;

    int shownAudioTrackId = -1;
    juce::String shownClipId, stemStudioChainKey;
    double shownClipStartSeconds = 0.0, shownClipDurationSeconds = 0.0;
    bool stemEditGuard = false, stemPopOutGuard = false;
    std::unique_ptr<FloatingToolWindow> stemStudioWindow;
    std::unique_ptr<UI::StemStudioPopOutContent> stemStudioContent;

    /** What an audition changed, saved so that its end puts everything back. */
    struct StemAuditionState
    {
        bool active = false;
        int trackIndex = -1, audioTrackId = -1;
        bool loopEnabled = false;
        double loopStart = -1.0, loopEnd = -1.0, position = 0.0;
        bool midiSequenceMode = false;
        std::vector<std::pair<int, bool>> solos, mutes;
        std::vector<bool> slotMutes;
    };
    StemAuditionState stemAudition;
    bool stemAuditionStopping = false;

    hxv::PadSampleData chopPreviewSample;
    double chopPreviewRate = 44100.0;
    std::vector<hxv::ChopSliceRange> chopPreviewSlices;
    // Decoded clip audio and levels for the stem inspector's refreshes and the chop paths.
    mutable StemClipAudioCache stemAudioCache;

    int previewedSlot = -1;
    bool previewHeld = false;
    int previewGeneration = 0;
    std::unique_ptr<FloatingToolWindow> synthWindow;
    bool synthPopOutInProgress = false;

    std::unique_ptr<juce::DocumentWindow> neuralStemWindow;
    bool cardShown = false;
    // Off at heights where the card would leave the arrangement no room for a track.
    bool cardFits = true;
    juce::String cardSource, cardOutput, cardRenderer, cardStage, cardDiagnostics;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VisualizationPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualizationPanel)
};
