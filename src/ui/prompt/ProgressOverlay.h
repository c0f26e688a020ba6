#pragma once

#include "app/AppState.h"
#include "ui/prompt/SponsorCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Covers the main window while the backend generates: a dimmed background and a centred panel
    with the progress ring, the stage, the elapsed time and Cancel. A running generation can go to
    the background and come back from the main window's status pill. Message thread only. */
class ProgressOverlay : public juce::Component, private AppState::Listener, private juce::Timer
{
public:
    enum class OverlayState
    {
        idle = 0,
        running = 1,
        background = 2,
        songReady = 3,
        error = 4
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void cancelRequested() = 0;
        virtual void
        sponsorLinkOpened (const juce::String& /*url*/, const SponsorCard&, const juce::String& /*sponsor*/)
        {
        }
        virtual void sponsorCardViewed (const SponsorCard&,
                                        const juce::String& /*sponsor*/,
                                        const juce::String& /*beacon*/)
        {
        }
        virtual void backgroundRequested() {}
    };

    explicit ProgressOverlay (AppState& appState);
    ~ProgressOverlay() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    bool isInBackground() const noexcept { return inBackground; }
    bool isSongReady() const noexcept { return state == OverlayState::songReady; }
    OverlayState getState() const noexcept { return state; }
    /** Clears the background flag and shows the overlay again in front. */
    void restoreFromBackground();
    /** Sends a running generation to the background; the overlay hides. */
    void moveToBackground();

    const juce::String& getStageText() const noexcept { return stageText; }
    double getProgress() const noexcept { return progress; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void generationStarted() override;
    void progressChanged (const GenerationProgressInfo& info) override;
    void generationFinished() override;
    void generationFailed (const juce::String& message) override;
    void timerCallback() override;
    juce::Rectangle<int> panelBounds() const;

    AppState& appState;
    juce::ListenerList<Listener> listeners;
    OverlayState state = OverlayState::idle;
    bool inBackground = false;
    double progress = 0.0;
    juce::String stageText{ "Initializing..." };
    juce::String detailText;
    double startTimeSeconds = 0.0;
    float spinnerPhase = 0.0f;

    juce::TextButton cancelButton{ "Cancel" }, backgroundButton{ "Background" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressOverlay)
};
