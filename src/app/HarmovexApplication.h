#pragma once

#include "main/BackendLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AppLookAndFeel;
class AppState;
class IdleWindowPaint;
class MainComponent;
class MenuFocusReturn;
class PopupsOnTop;
class SingleInstance;
class StrandedXEvents;
class TerminationSignal;

namespace hxv
{
class AudioEngine;
}

/** The audio engine's start as the application does it: the device, then the General MIDI font
    on its own thread whether or not a device opened. */
void startAudioEngine (hxv::AudioEngine& engine);

/** The application object: single instance, main window, quit prompt and orderly shutdown.
    Sole owner of the look-and-feel, the application state, the audio engine and the window.
*/
class HarmovexApplication : public juce::JUCEApplication
{
public:
    /** The one top-level window; hosts the MainComponent and keeps its bounds in the settings. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        static constexpr int defaultWidth = 1100;
        static constexpr int defaultHeight = 700;
        static constexpr int minimumWidth = 900;
        static constexpr int minimumHeight = 550;
        static constexpr int maximumSize = 4096;
        /** Room left around a default-placed window on a small work area for the window manager's
            frame, whose size is only known once the window is mapped: the title bar above, the
            border at the sides and below. */
        static constexpr int frameAllowanceTop = 32;
        static constexpr int frameAllowanceSide = 8;

        /** Tests pass their own backend ports and launcher settings. */
        MainWindow (const juce::String& name,
                    AppState& appState,
                    hxv::AudioEngine& engine,
                    BackendLink::Settings backend = {});
        /** With a link the application made, its launcher perhaps started already. */
        MainWindow (const juce::String& name,
                    AppState& appState,
                    hxv::AudioEngine& engine,
                    std::unique_ptr<BackendLink> startedBackend);

        /** Null when the content is not a MainComponent. */
        MainComponent* getMainComponent() const;

        /** Where a window saved at `saved` opens: the saved rectangle within the size limits, or
            the default size centred in `mainWorkArea` when nothing usable was saved, the rectangle
            lies off `savedDisplayWorkArea` or it fills that area to within 8 pixels both ways. A
            work area too small for the default and a frame gets a window that fits it with room
            for the frame.
        */
        static juce::Rectangle<int> chooseInitialBounds (juce::Rectangle<int> saved,
                                                         juce::Rectangle<int> savedDisplayWorkArea,
                                                         juce::Rectangle<int> mainWorkArea);

        void resized() override;
        void moved() override;
        void closeButtonPressed() override;
        /** Keys that reach the window while nothing inside has the focus go to the content. */
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        void restoreSavedBounds();
        void saveBoundsIfVisible();
        /** The bounds with the manager's frame's corner as the place: where a start asks for it. */
        juce::Rectangle<int> boundsToSave() const;

        AppState& appState;
        hxv::AudioEngine& engine;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    /** The quit prompt's answers, as the three-button message box returns them. */
    enum QuitAnswer
    {
        cancelQuit = 0,
        saveAndQuit = 1,
        quitWithoutSaving = 2
    };

    HarmovexApplication();
    ~HarmovexApplication() override;

    const juce::String getApplicationName() override { return "Orvane"; }
    const juce::String getApplicationVersion() override { return "2.0.0"; }
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** The "Unsaved Changes" box; its buttons answer saveAndQuit, quitWithoutSaving and cancelQuit. */
    static juce::MessageBoxOptions quitPromptOptions();
    /** Shows that box as belonging to `owner`'s window (none when null); `answered` gets the answer. */
    static void showQuitPrompt (juce::Component* owner, std::function<void (int)> answered);

    /** True when quitting must ask about unsaved changes first. */
    static bool needsQuitPrompt (const AppState* appState);

    /** Acts on the quit prompt's answer; `quit` is called once the application may end. */
    static void
    handleQuitAnswer (int answer, MainComponent* content, AppState* appState, std::function<void()> quit);

private:
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<TerminationSignal> terminationSignal;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<StrandedXEvents> strandedXEvents;
    std::unique_ptr<MenuFocusReturn> menuFocusReturn;
    std::unique_ptr<PopupsOnTop> popupsOnTop;
    std::unique_ptr<IdleWindowPaint> idleWindowPaint;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<hxv::AudioEngine> audioEngine;
    std::unique_ptr<AppLookAndFeel> lookAndFeel;
    bool quitPromptShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmovexApplication)
};
