#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "ui/window/SliderUndoSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The transport bar: play, pause, stop, record and loop, the metronome and count-in buttons, the
    tempo and position, the Save / Open / Audio / Tools buttons and the application's status line.
    It drives the engine directly for playback and reports everything else to its owner.
    Message thread only; notifications from other threads are posted here.
*/
class TransportComponent : public juce::Component,
                           private AppState::Listener,
                           private hxv::AudioEngine::Listener,
                           private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void playClicked() = 0;
        virtual void pauseClicked() = 0;
        virtual void stopClicked() = 0;
        virtual void recordClicked() {}
        virtual void metronomeToggled (bool /*enabled*/) {}
        virtual void countInChanged (int /*bars*/) {}
        virtual void positionChanged (double seconds) = 0;
        virtual void tempoChanged (int bpm) = 0;
        virtual void panelRequested (int /*panelId*/) {}
        virtual void saveRequested (bool /*saveAs*/, bool /*asMidi*/) {}
        virtual void exportMixRequested() {}
        virtual void openFileRequested (const juce::File&) {}
    };

    /** The pill that shows and cycles the count-in length and counts a running count-in down. */
    class CountInPillButton : public juce::Button
    {
    public:
        CountInPillButton();
        void setCountInState (bool active, int beatsRemaining, float pulse);
        void setBars (int bars);
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        std::function<void()> onRightClick;
        int bars = 0;
        bool countInActive = false;
        int beatsRemaining = 0;
        float pulse = 0.0f;
    };

    /** The metronome switch; its arm swings with the beat. */
    class MetronomeButton : public juce::Button
    {
    public:
        MetronomeButton();
        void setPulse (float angle, float pulse, bool countIn);
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        std::function<void()> onRightClick;
        float swingAngle = 0.38f;
        float pulse = 0.0f;
        bool countInActive = false;
    };

    TransportComponent (AppState& appState, hxv::AudioEngine& engine);
    ~TransportComponent() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Shows the text on one line, cut to 48 characters; the tooltip keeps it whole. */
    void setStatusMessage (const juce::String& text, juce::Colour colour);
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::Colour getStatusColour() const { return statusLabel.findColour (juce::Label::textColourId); }
    juce::String getStatusTooltip() { return statusLabel.getTooltip(); }

    void updateRecordState();
    /** Shows the tempo clamped to 40..240 without telling the listeners. */
    void setBpm (int bpm);
    void updateTempoDisplay();
    void updatePositionDisplay();
    /** Brings the metronome and count-in buttons in line with the engine. */
    void syncCountInAndMetronome();

    void setCountInBars (int bars);
    void setMetronomeEnabled (bool on);
    void showCountInMenu (juce::Component* target);
    void handleCountInMenuResult (int id);
    void updateCountInTooltips();

    juce::PopupMenu buildSaveExportMenu() const;
    juce::PopupMenu buildToolsMenu() const;
    void showSaveExportMenu();
    void handleSaveExportMenuResult (int id);
    void showToolsMenu();
    void handleToolsMenuResult (int id);
    void showOpenDialog();
    /** The chooser's completion: an existing file turns the test tone off, then goes to the owner. */
    void handleOpenDialogResult (const juce::File& file);
    void updateSaveButton (bool force);

    void showProgressStatus (const AppState::ProgressInfo& info);
    void showOutputReadyStatus (const juce::String& path);

    /** One line of at most 48 characters: white space collapsed, a longer text cut to 45 plus "...". */
    static juce::String compactStatusText (const juce::String& text);
    void fitStatusFont();
    int saveButtonWidthFor (int height);
    static juce::String withPlaybackScopeNotes (const juce::String& text);
    static juce::String formatTime (double seconds);

    std::function<void()> onExportMasterWav;
    /** Whether the window can open the Tools entry with this id; none set means every one. */
    std::function<bool (int)> isToolWindowAvailable;
    std::function<void()> onExportLiveMixWav;
    std::function<bool (int)> isToolWindowOpen;
    /** Opens the audio settings window; installed by the owner, which owns that dialog. */
    std::function<void()> onOpenAudioSettings;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The children, for the owner's layout checks and for tests. */
    juce::TextButton playButton{ "Play" }, pauseButton{ "Pause" }, stopButton{ "Stop" }, recordButton{ "Rec" },
        loopButton{ "Loop" };
    MetronomeButton metronomeButton;
    CountInPillButton countInButton;
    juce::Slider positionSlider, tempoSlider;
    juce::TextButton testToneButton{ "Test Tone" }, saveButton{ "Save As" }, openButton{ "Open" },
        toolsButton{ "Tools" }, audioButton{ "Audio" };
    juce::Label tempoLabel, timeLabel, barBeatLabel, totalTimeLabel, statusLabel, scopeLabel;

private:
    static constexpr const char* waitingForFontText = "Waiting for the General MIDI font to load - plays once it is in";
    void play();
    void pause();
    void stop();
    void toggleTestTone();
    void seek();
    void refreshRecordStatus (bool audioRecording, bool midiArmed, bool running);
    void updateCountInAndMetronomeAnimation (bool countIn);
    bool positionDragged() const;
    void timerCallback() override;

    // hxv::AudioEngine::Listener
    void transportStateChanged (hxv::TransportState state) override;
    void playheadMoved (double seconds) override;
    void recordingStateChanged (bool recording) override;
    void handleTransportState (hxv::TransportState state);
    /** Replaces a text that says the transport plays once it no longer runs. */
    void sayPlayingEnded (const juce::String& text);

    // AppState::Listener
    void projectCleared() override;
    void projectLoaded (const juce::File&) override;
    void stateChanged() override;
    void generationStarted() override;
    void progressChanged (const AppState::ProgressInfo& info) override;
    void generationCompleted (const juce::String& outputFile) override;
    void generationFailed (const juce::String& message) override;
    void generationCancelled() override;
    void bpmChanged (int bpm) override;
    void handleBpmChanged (int bpm);

    /** Runs at once on the message thread, else posts to it; dropped when the bar is gone. */
    void runOnMessageThread (std::function<void (TransportComponent&)> reaction, bool alwaysPost);

    AppState& appState;
    hxv::AudioEngine& engine;
    UI::SliderUndoSteps tempoSteps { tempoSlider,
                                     [this] { appState.getProjectState().getUndoManager().beginNewTransaction ("Tempo"); } };
    juce::ListenerList<Listener> listeners;

    bool isPlaying = false, isScrubbing = false;
    double lastPosition = 0.0, lastTotalLength = 0.0;
    bool lastHadContent = false, lastMidiRecordMode = false, lastDirty = false, lastFileExists = false;
    // Whether the engine had content when the status text was last set: a text set after a song
    // loaded is newer than the tick's notice of that song.
    bool contentWhenTextSet = false;
    bool tempoWarningActive = false;
    int materialBpm = 0, displayBpm = 0;
    double lastEngineBpm = 0.0;
    bool countInWasActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportComponent)
};
