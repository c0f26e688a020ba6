#pragma once

#include "state/AppState.h"
#include "ui/prompt/SponsorCard.h"
#include "util/DelayedCalls.h"
#include "util/TaskThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class SponsorFeedTransport;

/** Covers the main window while the backend generates: a dimmed background and a centred panel
    with the progress ring, the stage, the elapsed time, a studio tip and one action button
    (Cancel, Close or View Generated Song). While a generation runs it can show one sponsor card
    at a time, which makes the panel larger and resizable. A running generation can go to the
    background and come back from the main window's status pill.

    All state lives on the message thread; only the sponsor feed download runs on a worker. */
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

    /** The web view of an HTML sponsor card: it shows one card page and never browses. */
    class SponsorWebView;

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
    /** Clears the background flag and shows the overlay again in front; the elapsed time goes on. */
    void restoreFromBackground();
    /** Sends a running generation to the background; the overlay hides. */
    void moveToBackground();
    /** The result is in: closes, or shows "Song Ready!" while the user is on a sponsor card. */
    void showSongReady();

    const juce::String& getStageText() const noexcept { return stageText; }
    double getProgress() const noexcept { return progress; }
    const juce::String& currentStudioTip() const;

    //==============================================================================
    // Sponsor cards
    bool hasVisibleSponsorCard() const noexcept;
    const std::vector<SponsorCard>& getSponsorCards() const noexcept { return cards; }
    int getCurrentCardIndex() const noexcept { return currentCardIndex; }
    void showNextSponsorCard();
    void hideSponsorsForGeneration();
    /** Hands the link (or the card's own when empty) to the listeners, then closes or goes to the background. */
    void openSponsorLink (const juce::String& url);
    /** The "k/n - 17s" line of the card on show. */
    juce::String sponsorCounterText() const;

    /** Where feed downloads go; the network unless a test hands in its own. */
    void setFeedTransport (std::shared_ptr<SponsorFeedTransport> transport);
    /** True while a feed download runs; once false, what it posted is in the message queue. */
    bool isFetchingSponsorFeed() const { return feedDownloads.isBusy(); }
    /** Replaces the wall clock (seconds) behind the elapsed time; for tests. */
    void setWallClock (std::function<double()> secondsNow);
    /** Moves the song-ready close, the card timers and the tips on by dt ms; the 16 ms timer calls it. */
    void advanceTime (int dtMs);

    //==============================================================================
    juce::Rectangle<int> getPanelBounds() const;
    juce::Rectangle<int> getSponsorCardBounds (juce::Rectangle<int> panel) const;
    juce::Rectangle<int> getResizeGripBounds (juce::Rectangle<int> panel) const;

    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::Label& getStageLabel() const noexcept { return stageLabel; }
    const juce::Label& getDetailLabel() const noexcept { return detailLabel; }
    const juce::Label& getPercentLabel() const noexcept { return percentLabel; }
    juce::TextButton& getActionButton() noexcept { return actionButton; }
    juce::TextButton& getNextCardButton() noexcept { return nextCardButton; }
    juce::TextButton& getHideSponsorsButton() noexcept { return hideSponsorsButton; }
    juce::TextButton& getExploreButton() noexcept { return exploreButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void generationStarted() override;
    void progressChanged (const GenerationProgressInfo& info) override;
    void generationCompleted (const juce::String& outputFile) override;
    void generationFailed (const juce::String& message) override;
    void generationCancelled() override;
    void backendConnectionChanged (bool) override {}
    void timerCallback() override;

    void runOnMessageThread (std::function<void (ProgressOverlay&)> fn);
    void beginGeneration();
    void updateProgress (const GenerationProgressInfo& info);
    void showError (const juce::String& text);
    void cancelClicked();
    void resetAndHide();
    void scheduleReset (int delayMs, bool onlyInError);
    juce::String detailTextWithElapsed (double seconds) const;
    double wallSecondsNow() const;
    double elapsedSeconds (double wallNow) const;
    void showInFront();
    void takeFocusForEscape();
    void setActionButton (const juce::String& text, juce::uint32 colour);

    void layOutCompact (juce::Rectangle<int> panel);
    void layOutWithCard (juce::Rectangle<int> panel);
    juce::Rectangle<int> getHeaderBounds (juce::Rectangle<int> panel) const;
    void paintRing (juce::Graphics&) const;
    void paintTip (juce::Graphics&, juce::Rectangle<int> panel) const;
    void paintSponsorCard (juce::Graphics&, juce::Rectangle<int> panel) const;
    juce::Rectangle<int> cardContentBounds (juce::Rectangle<int> cardArea) const;
    bool isOnCardButton (juce::Point<int> point) const;

    // Sponsor cards (message thread)
    void chooseCardsForGeneration();
    bool isSponsorCardEligible (const SponsorCard& card);
    void selectFirstSponsorCard();
    bool fallBackToHouseCards();
    void updateSponsorControls();
    void setSponsorCardHovered (bool inside);
    void advanceSponsorCard (int dtMs);
    void fetchSponsorFeed (const juce::String& url);
    void applyFetchedSponsorFeed (std::vector<SponsorCard> fetched, std::uint64_t requestNumber);
    void relayoutAndRepaint();
    int currentRotationMs() const;

    AppState& appState;
    juce::ListenerList<Listener> listeners;

    juce::Label titleLabel, stageLabel, detailLabel, percentLabel;
    juce::TextButton actionButton{ "Cancel" }, nextCardButton{ ">" }, hideSponsorsButton{ "X" },
        exploreButton{ "Explore ->" };

    OverlayState state = OverlayState::idle;
    std::uint64_t overlayEpoch = 0;
    double progress = 0.0;
    juce::String stageText{ "Initializing..." };
    juce::String detailText;
    double startTimeSeconds = 0.0;
    double lastProgressTimeSeconds = 0.0;
    float spinnerPhase = 0.0f;
    bool dismissible = false;
    bool inBackground = false;
    int tipIndex = 0;
    int tipElapsedMs = 0;
    bool autoDismissArmed = false;
    int autoDismissMs = 0;
    juce::int64 lastTickMs = 0;
    juce::Rectangle<float> spinnerBounds;

    std::vector<SponsorCard> cards;
    std::vector<SponsorCard> feedCards;
    int currentCardIndex = -1;
    int rotationCursor = 0;
    int cardVisibleMs = 0;
    int cardRotationMs = 0;
    bool cardViewReported = false;
    bool adsHiddenForGeneration = false;
    bool hoveringSponsorCard = false;
    bool resizing = false;
    int panelWidth = 500;
    int panelHeight = 460;

    struct ResizeStart
    {
        juce::Point<int> mouse;
        int width = 0;
        int height = 0;
    } resizeStart;

    std::shared_ptr<std::atomic<std::uint64_t>> feedRequestToken = std::make_shared<std::atomic<std::uint64_t>> (0);
    std::shared_ptr<SponsorFeedTransport> feedTransport;
    std::function<double()> wallClock;

    // Last, so a pending reset is cancelled before anything it would touch goes.
    util::DelayedCalls resetCalls;
    util::TaskThreads feedDownloads; // the destructor moves the token on first, so a download stops

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProgressOverlay)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressOverlay)
};
