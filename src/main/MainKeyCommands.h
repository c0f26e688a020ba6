#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AppState;
class MpcPadDeckComponent;
class SongTimeline;

namespace hxv
{
class AudioEngine;
}

/** The main window's keyboard shortcuts: transport, seeking, loop, metronome, undo and redo, with
    the status text each one leaves. What lies outside the engine and the song's loop range goes
    through the host. Message thread only. */
class MainKeyCommands
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void saveProjectFromShortcut (bool saveAs) = 0;
        /** The application's one quit road, with the unsaved-changes prompt. */
        virtual void quitFromShortcut() = 0;
        virtual void showStatus (const juce::String& text, bool repaintNow) = 0;
        /** The pad deck when it should see computer keys first, else null. */
        virtual MpcPadDeckComponent* padDeckForKeys() = 0;
        virtual void recordButtonPressed() = 0;
        virtual void stopAudioTrackRecording() = 0;
        /** The metronome changed; the transport shows the text. */
        virtual void metronomeToggled (const juce::String& statusText) = 0;
        virtual bool deleteSelectedAudioClip() = 0;
        virtual bool hasPromptPanel() = 0;
        /** Return in the composer sends to the agent (Chat) rather than generating (Builder). */
        virtual bool composerReturnAsksAgent() { return false; }
        /** Ctrl+Z or a redo moved over the step with this name; the engine may need to follow. */
        virtual void undoStepMoved (const juce::String& /*stepName*/) {}
    };

    MainKeyCommands (Host& host,
                     AppState& appState,
                     hxv::AudioEngine& engine,
                     SongTimeline& timeline,
                     bool& audioRecordAwaitingCountIn);

    /** True when the key was used. */
    bool keyPressed (const juce::KeyPress& key);

    /** The status Space leaves after play or pause. */
    static juce::String playStatusText (bool playing, bool loadedAudio, bool dryMidiPreview);

private:
    bool handleShortcut (const juce::KeyPress& key);
    bool handleSkip (const juce::KeyPress& key);
    void cancelCountIn();
    bool countInRunning() const;
    bool transportRunning() const;
    void seek (double seconds, const juce::String& status);

    Host& host;
    AppState& appState;
    hxv::AudioEngine& engine;
    SongTimeline& timeline;
    bool& audioRecordAwaitingCountIn;

    JUCE_DECLARE_NON_COPYABLE (MainKeyCommands)
};
