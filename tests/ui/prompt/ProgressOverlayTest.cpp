#include "ui/prompt/ProgressOverlayTestSupport.h"

#include "support/UserInput.h"
#include "ui/PostedMessages.h"

using testsupport::ProgressOverlayTest;
using testsupport::runTimersDueWithin;
using testsupport::runUntil;
using testsupport::UserInput;
using State = ProgressOverlay::OverlayState;

TEST_F (ProgressOverlayTest, AStartShowsTheRunningViewAndProgressMovesRingAndTexts)
{
    EXPECT_FALSE (overlay->isVisible());
    start();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::running);
    EXPECT_EQ (title(), "Generating Music");
    EXPECT_EQ (stage(), "Initializing...");
    EXPECT_EQ (detail(), "");
    EXPECT_EQ (percent(), "0%");
    EXPECT_EQ (overlay->getActionButton().getButtonText(), "Cancel");

    struct Case
    {
        const char* stage;
        float progress;
        const char* detail;
        double atSeconds;
        const char* stageShown;
        const char* percentShown;
        const char* detailShown;
        double ring;
    };
    const Case cases[] = {
        { "Rendering", 0.456f, "", 1.0, "Rendering", "45%", "", 0.456 },
        { "Planning", 0.29f, "Composing", 1.9, "Planning", "29%", "Composing", 0.29 },
        { "", 0.5f, "", 2.0, "Working...", "50%", "Elapsed 0:02", 0.5 },
        { "Mixing", 0.75f, "Mixing", 75.0, "Mixing", "75%", "Mixing - Elapsed 1:15", 0.75 },
        { "Late", -0.3f, "", 80.0, "Late", "0%", "Elapsed 1:20", 0.0 },
        { "Almost", 0.995f, "", 81.0, "Almost", "99%", "Elapsed 1:21", 0.99 },
        { "Done", 0.999f, "", 82.0, "Finalizing audio & tracks...", "99%", "Loading MIDI & audio stems... - Elapsed 1:22", 0.99 },
        { "Done", 1.0f, "Writing stems", 83.0, "Finalizing audio & tracks...", "99%", "Writing stems - Elapsed 1:23", 0.99 },
    };

    const double startedAt = clock;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage);
        clock = startedAt + c.atSeconds;
        progress (c.stage, c.progress, c.detail);
        EXPECT_EQ (stage(), c.stageShown);
        EXPECT_EQ (percent(), c.percentShown);
        EXPECT_EQ (detail(), c.detailShown);
        EXPECT_NEAR (overlay->getProgress(), c.ring, 1.0e-6);
    }

    testsupport::writeSnapshot (*overlay, "ProgressOverlay_running_1100x700");
}

TEST_F (ProgressOverlayTest, ProgressIsIgnoredWhenNoGenerationRunsAndInTheErrorView)
{
    progress ("Rendering", 0.4f);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::idle);

    start();
    appState.sendGenerationFailed ("boom");
    progress ("Rendering", 0.4f);
    EXPECT_EQ (stage(), "Error: boom");
    EXPECT_EQ (percent(), "0%");
}

TEST_F (ProgressOverlayTest, AnErrorShowsItsViewAndClosesTwoSecondsLaterUnlessANewGenerationStarted)
{
    // Also while nothing ran: the error view comes up over the whole window.
    appState.sendGenerationFailed ("boom");
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::error);
    EXPECT_EQ (title(), "Generation Error");
    EXPECT_EQ (stage(), "Error: boom");
    EXPECT_EQ (detail(), "Click Close or outside to dismiss");
    EXPECT_EQ (overlay->getActionButton().getButtonText(), "Close");
    testsupport::writeSnapshot (*overlay, "ProgressOverlay_error_1100x700");

    // The framework's timers may fire a few hundred milliseconds early on a loaded machine, so the
    // bound only tells the error's two seconds from the cancel's half second.
    const auto shownAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (runUntil ([this] { return ! overlay->isVisible(); }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - shownAt, 1000.0);
    EXPECT_EQ (overlay->getState(), State::idle);
    EXPECT_EQ (title(), "Generating Music");

    // A generation started meanwhile keeps its overlay.
    appState.sendGenerationFailed ("boom");
    start();
    ASSERT_TRUE (runTimersDueWithin (2000));
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::running);
}

TEST_F (ProgressOverlayTest, CancelAsksOnceShowsTheErrorAndClosesHalfASecondLater)
{
    // On the desktop the overlay's timer runs, and a house card on show for a second is reported
    // as viewed: a slow machine gets there meanwhile, so only the cancels are counted.
    const auto cancels = [this]
    {
        int n = 0;

        for (const auto& event : recorder.events)
            n += event == "cancel" ? 1 : 0;

        return n;
    };
    UserInput::showOnDesktop (host);
    start();
    UserInput::click (overlay->getActionButton());
    EXPECT_TRUE (runUntil ([this] { return stage() == "Cancelling..."; })) << stage();
    EXPECT_EQ (overlay->getStageText(), "Initializing...");
    EXPECT_FALSE (overlay->getActionButton().isEnabled());
    UserInput::click (overlay->getActionButton()); // read by the time the click returns
    EXPECT_EQ (cancels(), 1) << recorder.events.joinIntoString (", ");
    ASSERT_TRUE (runUntil ([this] { return ! overlay->isVisible(); }));

    // The main window answers a cancel with an error; the error view shows for that half second.
    recorder.events.clear();
    recorder.onCancel = [this] { appState.sendGenerationFailed ("Cancelled by user"); };
    start();
    const auto clickedAt = juce::Time::getMillisecondCounterHiRes();
    UserInput::click (overlay->getActionButton());
    EXPECT_TRUE (runUntil ([this] { return stage() == "Error: Cancelled by user"; })) << stage();
    EXPECT_TRUE (overlay->isVisible());
    ASSERT_TRUE (runUntil ([this] { return ! overlay->isVisible(); }));
    // As generous as above: the error view shows for a while, and not for the error's own two seconds.
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - clickedAt;
    EXPECT_GE (tookMs, 200.0);
    EXPECT_LT (tookMs, 1900.0) << "closed by the error's own delay, not the cancel's";
    EXPECT_EQ (cancels(), 1) << recorder.events.joinIntoString (", ");

    // A new generation inside the half second is not hidden by the old close.
    recorder.onCancel = nullptr;
    start();
    UserInput::click (overlay->getActionButton());
    start();
    ASSERT_TRUE (runTimersDueWithin (500));
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::running);
}

TEST_F (ProgressOverlayTest, ACompletionClosesTheOverlayAndABackgroundRunStaysHidden)
{
    start();
    progress ("Rendering", 0.5f);
    appState.markGenerationCompleted ("/tmp/song.wav");
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::idle);

    start();
    overlay->moveToBackground();
    EXPECT_EQ (recorder.events, juce::StringArray ("background"));
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_TRUE (overlay->isInBackground());

    // Progress still reaches the hidden labels.
    progress ("Mixing", 0.8f);
    EXPECT_EQ (percent(), "80%");
    EXPECT_FALSE (overlay->isVisible());

    appState.markGenerationCompleted ("/tmp/song.wav");
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_FALSE (overlay->isInBackground());
    EXPECT_EQ (overlay->getState(), State::idle);

    // A second completion call for the same result changes nothing.
    overlay->showSongReady();
    EXPECT_EQ (overlay->getState(), State::idle);
}

TEST_F (ProgressOverlayTest, TheStatusPillBringsABackgroundRunBackWithItsElapsedTime)
{
    start();
    overlay->moveToBackground();
    clock += 90.0;
    overlay->restoreFromBackground();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_FALSE (overlay->isInBackground());
    EXPECT_EQ (overlay->getState(), State::running);
    progress ("Rendering", 0.6f, "Stems");
    EXPECT_EQ (detail(), "Stems - Elapsed 1:30");
}

// The typed Escape goes where the display's focus is, so this runs where no other window can take it.
TEST_F (ProgressOverlayTest, EscapeAndPressesOutsideThePanelCloseOnlyTheErrorViewOnItsOwnDisplay)
{
    UserInput::showOnDesktop (host);
    start();
    // While it runs, neither a press outside the panel nor Escape closes it.
    UserInput::click (*overlay, { 5, 5 });
    UserInput::press (host, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (overlay->getState(), State::running);
    EXPECT_TRUE (overlay->isVisible());

    appState.sendGenerationFailed ("boom");
    UserInput::click (*overlay, overlay->getPanelBounds().getCentre().translated (0, -20));
    EXPECT_EQ (overlay->getState(), State::error) << "a press inside the panel keeps it";
    UserInput::click (*overlay, { 5, 5 });
    EXPECT_EQ (overlay->getState(), State::idle);

    // The key as a user presses it, with the focus wherever it was.
    appState.sendGenerationFailed ("boom");
    UserInput::press (host, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay->isVisible());

    appState.sendGenerationFailed ("boom");
    UserInput::click (overlay->getActionButton());
    EXPECT_TRUE (runUntil ([this] { return ! overlay->isVisible(); }));
}

TEST_F (ProgressOverlayTest, StudioTipsStartByGenerationAndAdvanceEveryFifteenSecondsWithoutACard)
{
    start();
    EXPECT_TRUE (overlay->currentStudioTip().startsWith ("Studio Tip: Use + Stem"));
    appState.markGenerationCompleted ({});
    start();
    EXPECT_TRUE (overlay->currentStudioTip().startsWith ("Studio Tip: Click any MIDI track"));

    // Tips show in the compact panel, once the cards are hidden.
    overlay->hideSponsorsForGeneration();
    EXPECT_EQ (overlay->getPanelBounds(), juce::Rectangle<int> (370, 198, 360, 304));
    advance (14999);
    EXPECT_TRUE (overlay->currentStudioTip().startsWith ("Studio Tip: Click any MIDI track"));
    advance (15001);
    EXPECT_TRUE (overlay->currentStudioTip().startsWith ("Studio Tip: Every mixer edit"));
    testsupport::writeSnapshot (*overlay, "ProgressOverlay_compact_tip_1100x700");
}

TEST_F (ProgressOverlayTest, ThePanelFitsSmallWindows)
{
    start();
    overlay->hideSponsorsForGeneration();

    const std::pair<juce::Point<int>, juce::Rectangle<int>> sizes[] = {
        { { 1100, 700 }, { 370, 198, 360, 304 } },
        { { 300, 250 }, { 16, 15, 268, 220 } },
        { { 380, 320 }, { 16, 16, 348, 288 } },
    };

    for (const auto& [size, panel] : sizes)
    {
        overlay->setSize (size.x, size.y);
        EXPECT_EQ (overlay->getPanelBounds(), panel) << size.toString();
        EXPECT_TRUE (overlay->getPanelBounds().contains (overlay->getActionButton().getBounds())) << size.toString();
    }
}
