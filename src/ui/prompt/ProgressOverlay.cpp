/*
 * Turns the generation events of AppState into the states of one overlay and runs its clocks.
 * Events are brought to the message thread, where beginGeneration sets up a fresh run,
 * updateProgress feeds the labels, and showSongReady, showError or resetAndHide end it. The timer
 * measures the time between ticks and hands it to advanceTime, which drives the tips, the sponsor
 * card and the close after a finished song. Delayed closes take another path, through
 * scheduleReset, and rely on overlayEpoch, which moves on at each start and each reset, to
 * recognise that they are out of date.
 */
#include "ui/prompt/ProgressOverlay.h"

#include "ui/Palette.h"
#include "ui/prompt/ProgressOverlayColours.h"
#include "ui/prompt/SponsorFeedDownload.h"

#include <array>
#include <cmath>

namespace
{
// The array size must match the number of strings: with fewer strings than slots, the rotation
// would show empty tips.
const std::array<juce::String, 6> studioTips{
    "Studio Tip: Switch between Master WAV and Live Mix anytime in Arrange or Mixer to A/B edits.",
    "Studio Tip: Use + Stem in Prompt Only mode for pure acoustic horns, strings, or guitar timbre.",
    "Studio Tip: Select any bar range in Arrange to regenerate targeted sections without losing the rest.",
    "Studio Tip: Click any MIDI track instrument menu to audition Studio SF2, SFZ, Analog, or VST3 sounds.",
    "Studio Tip: Open the Audio Stem Inspector to chop loops straight onto the 16 MPC pads.",
    "Studio Tip: Every mixer edit, track mute, and neural stem addition supports instant Ctrl+Z undo.",
};

// The tip interval and the song-ready close are counted in advanceTime, so they stand still while
// the timer is stopped or the window is hidden. The error and cancel delays go to scheduleReset
// and do not depend on the timer.
constexpr int tipIntervalMs = 15000;
constexpr int timerIntervalMs = 16;
constexpr int errorCloseDelayMs = 2000;
constexpr int cancelCloseDelayMs = 500;
constexpr int songReadyCloseMs = 250;

void setUpLabel (juce::Label& label, const juce::String& text, float height, bool bold, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (juce::Justification::centred);
    // The labels let the pointer through, so moves and clicks over the text reach the overlay's
    // own mouse handlers.
    label.setInterceptsMouseClicks (false, false);
}

void setUpCardButton (juce::TextButton& button, const juce::String& tooltip)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (OverlayColours::cardButton));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::secondaryText));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    button.setTooltip (tooltip);
}
} // namespace

//==============================================================================
ProgressOverlay::ProgressOverlay (AppState& sharedState)
    : appState (sharedState),
      feedTransport (makeNetworkSponsorFeedTransport())
{
    setUpLabel (titleLabel, "Generating Music", 22.0f, true, Palette::primaryText);
    setUpLabel (stageLabel, stageText, 14.0f, true, Palette::primaryText);
    setUpLabel (detailLabel, {}, 12.0f, false, Palette::secondaryText);
    setUpLabel (percentLabel, "0%", 28.0f, true, Palette::accent);

    actionButton.setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::error));
    actionButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    actionButton.onClick = [this] { cancelClicked(); };

    setUpCardButton (nextCardButton, "Next sponsor card");
    setUpCardButton (hideSponsorsButton, "Hide ads for this generation");
    exploreButton.setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::accent));
    exploreButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    exploreButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    exploreButton.setTooltip ("Open sponsor page in Orvane Studio Browser");

    nextCardButton.onClick = [this] { showNextSponsorCard(); };
    hideSponsorsButton.onClick = [this] { hideSponsorsForGeneration(); };
    exploreButton.onClick = [this] { openSponsorLink ({}); };

    for (auto* label : { &titleLabel, &stageLabel, &detailLabel, &percentLabel })
        addAndMakeVisible (*label);

    addAndMakeVisible (actionButton);

    // These three start hidden, unlike the labels and the action button, because they belong to a
    // sponsor card and there is none yet.
    for (auto* button : { &nextCardButton, &hideSponsorsButton, &exploreButton })
    {
        addChildComponent (*button);
        // The overlay follows the pointer over the card's buttons as well.
        button->addMouseListener (this, false);
    }

    setVisible (false);
    setAlwaysOnTop (true);
    // Without this, grabKeyboardFocus in takeFocusForEscape could not give the overlay the focus,
    // and keyPressed would not see Escape.
    setWantsKeyboardFocus (true);
    // Registered last, so an event from AppState finds the labels and buttons set up. The state is
    // held by reference and must outlive the overlay, as the destructor still calls it.
    appState.addListener (this);
}

ProgressOverlay::~ProgressOverlay()
{
    // A download still in flight finds the token moved on and delivers nothing.
    feedRequestToken->fetch_add (1, std::memory_order_release);
    stopTimer();

    for (auto* button : { &nextCardButton, &hideSponsorsButton, &exploreButton })
        button->removeMouseListener (this);

    appState.removeListener (this);
    cards.clear();
    feedCards.clear();
}

void ProgressOverlay::setFeedTransport (std::shared_ptr<SponsorFeedTransport> transport)
{
    feedTransport = std::move (transport);
}

void ProgressOverlay::setWallClock (std::function<double()> secondsNow) { wallClock = std::move (secondsNow); }

const juce::String& ProgressOverlay::currentStudioTip() const
{
    return studioTips[(size_t) juce::jlimit (0, (int) studioTips.size() - 1, tipIndex)];
}

//==============================================================================
void ProgressOverlay::runOnMessageThread (std::function<void (ProgressOverlay&)> fn)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        fn (*this);
        return;
    }

    juce::MessageManager::callAsync ([weak = juce::WeakReference<ProgressOverlay> (this), fn = std::move (fn)]
                                     {
                                         if (auto* overlay = weak.get())
                                             fn (*overlay);
                                     });
}

void ProgressOverlay::generationStarted()
{
    runOnMessageThread ([] (ProgressOverlay& self) { self.beginGeneration(); });
}

void ProgressOverlay::progressChanged (const GenerationProgressInfo& info)
{
    // The report is captured by value, because a queued call can run after the caller's reference
    // has gone.
    runOnMessageThread ([info] (ProgressOverlay& self) { self.updateProgress (info); });
}

void ProgressOverlay::generationCompleted (const juce::String&)
{
    runOnMessageThread ([] (ProgressOverlay& self) { self.showSongReady(); });
}

void ProgressOverlay::generationFailed (const juce::String& message)
{
    runOnMessageThread ([message] (ProgressOverlay& self) { self.showError (message); });
}

void ProgressOverlay::generationCancelled()
{
    runOnMessageThread ([] (ProgressOverlay& self) { self.resetAndHide(); });
}

//==============================================================================
double ProgressOverlay::wallSecondsNow() const
{
    return wallClock != nullptr ? wallClock() : (double) juce::Time::currentTimeMillis() / 1000.0;
}

double ProgressOverlay::elapsedSeconds (double wallNow) const
{
    // A start time of 0 means that no generation has begun yet; it gives 0 rather than the whole
    // wall clock reading.
    return startTimeSeconds > 0.0 ? wallNow - startTimeSeconds : 0.0;
}

void ProgressOverlay::setActionButton (const juce::String& text, juce::uint32 colour)
{
    actionButton.setButtonText (text);
    actionButton.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    // cancelClicked disables the button, so each new role given to it must enable it again, or
    // Close and View Generated Song could not be clicked after a cancel.
    actionButton.setEnabled (true);
}

void ProgressOverlay::showInFront()
{
    setVisible (true);
    // Passing false leaves the keyboard focus where it is, so a starting generation does not
    // interrupt typing. Only the error and song-ready views ask for the focus, through
    // takeFocusForEscape.
    toFront (false);
    // Called directly because showing a component does not lay it out again when its size is
    // unchanged, while the panel's contents may have changed.
    resized();
    repaint();
}

void ProgressOverlay::takeFocusForEscape()
{
    // Escape reaches only the focused component and its parents, never a sibling such as this.
    if (isShowing())
        grabKeyboardFocus();
}

void ProgressOverlay::beginGeneration()
{
    // Moving the epoch on first makes closes still pending from the previous run harmless. An
    // error shown at epoch 5 schedules its close for epoch 5; a generation started within those
    // two seconds makes it 6, and the close does nothing.
    ++overlayEpoch;
    state = OverlayState::running;
    inBackground = false;
    resizing = false;
    progress = 0.0;
    stageText = "Initializing...";
    detailText = {};
    lastProgressTimeSeconds = 0.0;
    dismissible = false;

    titleLabel.setText ("Generating Music", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::primaryText));
    stageLabel.setText (stageText, juce::dontSendNotification);
    stageLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::primaryText));
    detailLabel.setText ({}, juce::dontSendNotification);
    percentLabel.setText ("0%", juce::dontSendNotification);
    percentLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::accent));
    setActionButton ("Cancel", Palette::error);

    // Two clocks are in use: the wall clock, which setWallClock can replace, gives the elapsed
    // time on the label, and the millisecond counter gives the steps between ticks.
    startTimeSeconds = wallSecondsNow();
    lastTickMs = (juce::int64) juce::Time::getMillisecondCounterHiRes();
    autoDismissArmed = false;
    autoDismissMs = 0;
    adsHiddenForGeneration = false;
    hoveringSponsorCard = false;
    currentCardIndex = -1;
    cardVisibleMs = 0;
    cardRotationMs = 0;
    cardViewReported = false;
    tipElapsedMs = 0;
    tipIndex = (int) (overlayEpoch % studioTips.size());

    // Choosing comes after the card fields are cleared, so the new choice is not wiped, and before
    // the controls and the layout that depend on it.
    chooseCardsForGeneration();

    updateSponsorControls();
    showInFront();
    startTimer (timerIntervalMs);
}

void ProgressOverlay::updateProgress (const GenerationProgressInfo& info)
{
    // Reports are also taken in the background, so the text is current when the overlay returns.
    // In the other states a late report is dropped, so it cannot overwrite an error or the
    // song-ready text.
    if (state != OverlayState::running && state != OverlayState::background)
        return;

    lastProgressTimeSeconds = wallSecondsNow();

    // A full report only means that the backend is done, not that the result is loaded. The
    // display holds at 99%, and 100% is left to showSongReady.
    if (info.progress >= 0.999f)
    {
        progress = 0.99;
        stageText = "Finalizing audio & tracks...";
        detailText = info.message.isNotEmpty() ? info.message : juce::String ("Loading MIDI & audio stems...");
        percentLabel.setText ("99%", juce::dontSendNotification);
    }
    else
    {
        // A report that is not a number fails the comparison above and lands here, where it
        // becomes 0; a negative one is raised to 0.
        progress = juce::jlimit (0.0, 0.99, std::isfinite (info.progress) ? (double) info.progress : 0.0);
        stageText = info.stage.isNotEmpty() ? info.stage : juce::String ("Working...");
        detailText = info.message;
        // The report is a float: 0.29 arrives as 0.2899999, which must still read 29%.
        const int percent = juce::jlimit (0, 99, (int) std::floor (progress * 100.0 + 1.0e-4));
        percentLabel.setText (juce::String (percent) + "%", juce::dontSendNotification);
    }

    stageLabel.setText (stageText, juce::dontSendNotification);
    detailLabel.setText (detailTextWithElapsed (elapsedSeconds (lastProgressTimeSeconds)), juce::dontSendNotification);

    if (isVisible())
        repaint();
}

juce::String ProgressOverlay::detailTextWithElapsed (double seconds) const
{
    // The elapsed time is left out for the first two seconds and outside the running state. After
    // 75 seconds a detail of "Mixing" reads "Mixing - Elapsed 1:15", and an empty detail gives
    // "Elapsed 1:15" alone.
    if (state != OverlayState::running || seconds < 2.0)
        return detailText;

    const int s = juce::jmax (0, (int) seconds);
    const auto elapsed = juce::String::formatted ("Elapsed %d:%02d", s / 60, s % 60);
    return detailText.isNotEmpty() ? detailText + " - " + elapsed : elapsed;
}

void ProgressOverlay::showSongReady()
{
    // Idle means that the overlay was already closed, for instance by a cancel, so a result that
    // comes afterwards does not open it again.
    if (state == OverlayState::idle)
        return;

    if (inBackground || state == OverlayState::background)
    {
        resetAndHide();
        return;
    }

    if (! (hasVisibleSponsorCard() && (hoveringSponsorCard || resizing)))
    {
        // Without a card under the pointer the overlay goes as soon as the result is in.
        resetAndHide();
        return;
    }

    // The timer keeps running in this state, because advanceTime has to count the close. The count
    // starts disarmed and at zero, so nothing closes until autoDismissArmed is set.
    state = OverlayState::songReady;
    progress = 1.0;
    dismissible = true;
    autoDismissArmed = false;
    autoDismissMs = 0;
    titleLabel.setText ("Song Ready!", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::success));
    percentLabel.setText ("100%", juce::dontSendNotification);
    percentLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::success));
    stageLabel.setText ("Your track is ready to play", juce::dontSendNotification);
    stageLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::primaryText));
    detailLabel.setText ("Click View Generated Song or move cursor away", juce::dontSendNotification);
    setActionButton ("View Generated Song", Palette::accent);
    relayoutAndRepaint();
    takeFocusForEscape();
}

void ProgressOverlay::showError (const juce::String& text)
{
    // An error may arrive in any state, the background included, and brings the overlay to the
    // front. The card fields are cleared before the controls are updated and the panel is laid
    // out.
    state = OverlayState::error;
    inBackground = false;
    adsHiddenForGeneration = true;
    hoveringSponsorCard = false;
    currentCardIndex = -1;
    dismissible = true;

    titleLabel.setText ("Generation Error", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::error));
    stageLabel.setText ("Error: " + text, juce::dontSendNotification);
    stageLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::error));
    detailLabel.setText ("Click Close or outside to dismiss", juce::dontSendNotification);
    setActionButton ("Close", Palette::accent);
    updateSponsorControls();
    showInFront();
    takeFocusForEscape();
    scheduleReset (errorCloseDelayMs, true);
}

void ProgressOverlay::scheduleReset (int delayMs, bool onlyInError)
{
    // A close scheduled for an older generation must never hide a newer one.
    resetCalls.callAfterDelay (delayMs,
                                 [weak = juce::WeakReference<ProgressOverlay> (this), epoch = overlayEpoch, onlyInError]
                                 {
                                     auto* self = weak.get();

                                     if (self == nullptr || self->overlayEpoch != epoch)
                                         return;

                                     if (onlyInError && self->state != OverlayState::error)
                                         return;

                                     self->resetAndHide();
                                 });
}

void ProgressOverlay::cancelClicked()
{
    // The same button serves as Cancel, Close and View Generated Song; in the last two roles there
    // is nothing to cancel, so it just closes and tells no listener.
    if (state == OverlayState::songReady || dismissible)
    {
        resetAndHide();
        return;
    }

    stageLabel.setText ("Cancelling...", juce::dontSendNotification);
    // Disabled before the listeners are called, so a second click cannot send a second request.
    actionButton.setEnabled (false);
    listeners.call ([] (Listener& l) { l.cancelRequested(); });
    // The listener's answer may already have changed the view; the close waits for nobody.
    scheduleReset (cancelCloseDelayMs, false);
}

void ProgressOverlay::resetAndHide()
{
    // Ends the run from whatever state it is in, and can be called again without harm. Moving the
    // epoch on cancels the effect of closes still pending. The progress and the stage text keep
    // their last values until beginGeneration resets them.
    ++overlayEpoch;
    state = OverlayState::idle;
    dismissible = false;
    inBackground = false;
    resizing = false;
    hoveringSponsorCard = false;
    autoDismissArmed = false;
    autoDismissMs = 0;

    stopTimer();
    setVisible (false);

    titleLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::primaryText));
    titleLabel.setText ("Generating Music", juce::dontSendNotification);
    stageLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::primaryText));
    percentLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::accent));
    setActionButton ("Cancel", Palette::error);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ProgressOverlay::moveToBackground()
{
    if (state != OverlayState::running)
        return;

    // Flag, state and visibility are all settled before the listeners hear of it, so one that asks
    // isInBackground gets true.
    inBackground = true;
    state = OverlayState::background;
    hoveringSponsorCard = false;
    resizing = false;
    autoDismissArmed = false;
    autoDismissMs = 0;
    stopTimer();
    setVisible (false);
    listeners.call ([] (Listener& l) { l.backgroundRequested(); });
}

void ProgressOverlay::restoreFromBackground()
{
    inBackground = false;
    state = OverlayState::running;
    // The tick time starts afresh, so the time spent in the background is not added to the tip or
    // card times. The start time is left alone, which keeps the elapsed time going.
    lastTickMs = (juce::int64) juce::Time::getMillisecondCounterHiRes();
    updateSponsorControls();
    showInFront();
    startTimer (timerIntervalMs);
}

//==============================================================================
void ProgressOverlay::timerCallback()
{
    const auto now = (juce::int64) juce::Time::getMillisecondCounterHiRes();
    // A step is held between 0 and 250 ms, so after a two-second stall of the message thread the
    // tips and cards move on by only 250 ms. Without an earlier tick the nominal interval is used.
    const int dt = lastTickMs > 0 ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) 250, now - lastTickMs)
                                  : timerIntervalMs;
    lastTickMs = now;

    // At 0.1 radians a tick a full turn takes about 63 ticks, roughly one second; subtracting the
    // full turn keeps the phase small without a jump.
    spinnerPhase += 0.1f;

    if (spinnerPhase > juce::MathConstants<float>::twoPi)
        spinnerPhase -= juce::MathConstants<float>::twoPi;

    if (isVisible())
    {
        const auto e = elapsedSeconds (wallSecondsNow());

        if (state == OverlayState::running && e >= 2.0)
            detailLabel.setText (detailTextWithElapsed (e), juce::dontSendNotification);
    }

    if (auto* top = getTopLevelComponent(); top != nullptr && top->isVisible())
        advanceTime (dt);

    // Visibility is tested again because advanceTime may just have closed the overlay.
    if (isVisible())
        repaint();
}

void ProgressOverlay::advanceTime (int dtMs)
{
    if (dtMs <= 0)
        return;

    // The close counts only while armed, with the pointer off the card and no resize under way.
    // With 16 ms steps it comes on the 16th, at 256 ms.
    if (state == OverlayState::songReady && autoDismissArmed && ! hoveringSponsorCard && ! resizing)
    {
        autoDismissMs += dtMs;

        if (autoDismissMs >= songReadyCloseMs)
        {
            resetAndHide();
            // After the reset the run is over, so the card and tip steps below must not be applied
            // to it.
            return;
        }
    }

    if (hasVisibleSponsorCard())
    {
        if (isVisible())
            advanceSponsorCard (dtMs);
    }
    else if (state == OverlayState::running && isVisible())
    {
        tipElapsedMs += dtMs;

        if (tipElapsedMs >= tipIntervalMs)
        {
            // Whole intervals move the index and the remainder is kept, so a large dt loses no
            // time: from tip 5, 31000 ms moves on two tips to tip 1 and leaves 1000 ms.
            tipIndex = (tipIndex + tipElapsedMs / tipIntervalMs) % (int) studioTips.size();
            tipElapsedMs %= tipIntervalMs;
            repaint();
        }
    }
}

bool ProgressOverlay::keyPressed (const juce::KeyPress& key)
{
    // While a generation runs Escape is not consumed and goes on to the parent components, so it
    // neither hides the overlay nor cancels the work.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && (dismissible || state == OverlayState::songReady))
    {
        resetAndHide();
        return true;
    }

    return false;
}
