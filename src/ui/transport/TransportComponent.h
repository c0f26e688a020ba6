#pragma once

#include "app/AppState.h"
#include "engine/AudioEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The transport bar: play, pause, stop, record and loop, the metronome switch, the tempo and
    position, the Save / Open / Audio / Tools buttons and the application's status line. It drives
    the engine directly for playback and reports everything else to its owner. Message thread only.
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

    TransportComponent (AppState& appState, hxv::AudioEngine& engine);
    ~TransportComponent() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Shows the text on one line, cut to 48 characters; the tooltip keeps it whole. */
    void setStatusMessage (const juce::String& text, juce::Colour colour);
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::Colour getStatusColour() const { return statusLabel.findColour (juce::Label::textColourId); }

    void updateRecordState();
    /** Shows the tempo clamped to 40..240 without telling the listeners. */
    void setBpm (int bpm);
    void updateTempoDisplay();
    void updatePositionDisplay();
    /** Brings the metronome switch in line with the engine after a keyboard shortcut. */
    void syncCountInAndMetronome();

    /** One line of at most 48 characters: white space collapsed, a longer text cut to 45 plus "...". */
    static juce::String compactStatusText (const juce::String& text);
    static juce::String withPlaybackScopeNotes (const juce::String& text);

    std::function<void()> onExportMasterWav;
    std::function<void()> onExportLiveMixWav;
    std::function<bool (int)> isToolWindowOpen;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void play();
    void pause();
    void stop();
    void timerCallback() override;
    void transportStateChanged (int state) override;
    void bpmChanged (int bpm) override;

    AppState& appState;
    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;

    juce::TextButton playButton{ "Play" }, pauseButton{ "Pause" }, stopButton{ "Stop" },
        recordButton{ "Rec" }, loopButton{ "Loop" }, metronomeButton{ "M" }, countInButton{ "CI" };
    juce::TextButton saveButton{ "Save As" }, openButton{ "Open" }, audioButton{ "Audio" },
        toolsButton{ "Tools" }, testToneButton{ "Test Tone" };
    juce::Slider positionSlider, tempoSlider;
    juce::Label tempoLabel, timeLabel, totalTimeLabel, barBeatLabel, statusLabel, scopeLabel;

    bool isPlaying = false;
    double lastPosition = 0.0, lastTotalLength = 0.0;
    int displayBpm = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportComponent)
};
