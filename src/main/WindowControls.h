#pragma once

#include "main/MainKeyCommands.h"
#include "state/SongTimeline.h"
#include "ui/transport/TransportComponent.h"

class MainComponent;

/** The main window's controls that belong to no area: the transport bar's buttons and menus, the
    views that follow the song's tempo, loop and sections, and what the keyboard shortcuts ask of
    the window. Each hands over to the window or to the area that carries it out. Message thread only. */
class WindowControls final : public TransportComponent::Listener,
                             public SongTimeline::Listener,
                             public MainKeyCommands::Host
{
public:
    explicit WindowControls (MainComponent& window) noexcept : main (window) {}

    // TransportComponent::Listener: play, pause and the position are the transport bar's own.
    void playClicked() override {}
    void pauseClicked() override {}
    void stopClicked() override;
    void recordClicked() override;
    void countInChanged (int bars) override;
    void metronomeToggled (bool enabled) override;
    void positionChanged (double) override {}
    void tempoChanged (int bpm) override;
    void panelRequested (int panelId) override;
    void saveRequested (bool saveAs, bool asMidi) override;
    void exportMixRequested() override;
    void openFileRequested (const juce::File& file) override;

    // SongTimeline::Listener: the workspace and the transport bar show what the song's time line holds.
    void editorTempoChanged (int bpm) override;
    void transportTempoChanged (int bpm) override;
    void loopRangeChanged (double start, double end) override;
    void songSectionsChanged (const std::vector<ArrangementSection>& sections) override;

    // MainKeyCommands::Host
    void saveProjectFromShortcut (bool saveAs) override;
    void quitFromShortcut() override;
    void showStatus (const juce::String& text, bool repaintNow) override;
    MpcPadDeckComponent* padDeckForKeys() override;
    void recordButtonPressed() override;
    void stopAudioTrackRecording() override;
    void metronomeToggled (const juce::String& statusText) override;
    bool deleteSelectedAudioClip() override;
    bool hasPromptPanel() override;
    bool composerReturnAsksAgent() override;
    void undoStepMoved (const juce::String& stepName) override;

private:
    MainComponent& main;

    JUCE_DECLARE_NON_COPYABLE (WindowControls)
};
