/*
 * Drives the sponsor cards of the progress overlay through whole generations and checks which card
 * shows, when it counts as viewed and what the owner is told. A start puts up a card at once,
 * while a feed, if one is named, is downloaded on a worker and its list posted back to the message
 * thread. A fake transport serves that feed, and its gate has to be closed before the start if a
 * test needs the reply to come late. Off screen, card time moves only through advance(), so limits
 * can be checked to the millisecond. Tests that use the pointer first put the host on the desktop,
 * where the overlay's own timer runs too.
 */
#include "ui/prompt/ProgressOverlayTestSupport.h"

#include "support/UserInput.h"
#include "ui/PostedMessages.h"
#include "ui/prompt/SponsorFeed.h"

using testsupport::ProgressOverlayTest;
using testsupport::runUntil;
using testsupport::UserInput;
using State = ProgressOverlay::OverlayState;

TEST_F (ProgressOverlayTest, WithoutAFeedAddressOnlyHouseCardsShowAndEachStartMovesOnByOne)
{
    start();
    ASSERT_TRUE (overlay->hasVisibleSponsorCard());
    EXPECT_EQ (currentCardId(), "house_producer_agent");
    EXPECT_EQ (overlay->getSponsorCards().size(), 6u);
    // Centred in the 1100x700 host: (1100 - 500) / 2 = 300 and (700 - 460) / 2 = 120.
    EXPECT_EQ (overlay->getPanelBounds(), juce::Rectangle<int> (300, 120, 500, 460));
    EXPECT_EQ (overlay->getExploreButton().getButtonText(), "Try the Agent ->");
    EXPECT_TRUE (overlay->getNextCardButton().isVisible());
    EXPECT_TRUE (overlay->getHideSponsorsButton().isVisible());
    EXPECT_EQ (overlay->sponsorCounterText(), "1/6 - 30s");
    testsupport::writeSnapshot (*overlay, "ProgressOverlay_house_card_1100x700");

    // The running generation has to end first, so that the next start counts as a new one and
    // takes the next card.
    appState.markGenerationCompleted ({});
    start();
    EXPECT_EQ (currentCardId(), "house_piano_roll");

    // Once a feed is named the next start asks for it, and for nothing before it.
    serveFeed (slot ("a"));
    appState.markGenerationCompleted ({});
    start();
    ASSERT_TRUE (transport->waitUntilRequested (30000));
    // The array holds the one address, so a request made by either of the two earlier starts would
    // fail this.
    EXPECT_EQ (transport->getRequests(), juce::StringArray (feedUrl));
}

TEST_F (ProgressOverlayTest, AnHttpFeedAddressIsNeverFetched)
{
    testsupport::LoopbackHttpServer server ("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    ASSERT_NE (server.getPort(), 0);

    // Written past the setter, as a hand-edited settings file would be; the real network is used.
    appState.getSettingsFile().setValue ("sponsorFeedUrl", server.url ("http", "/feed"));
    // Replaces the fixture's fake, which would never open a connection for the server to count.
    overlay->setFeedTransport (makeNetworkSponsorFeedTransport());
    start();
    EXPECT_TRUE (currentCardId().startsWith ("house_"));

    // The same server named over https is asked at once, and so it was never asked before.
    appState.getSettingsFile().setValue ("sponsorFeedUrl", server.url ("https", "/feed"));
    appState.markGenerationCompleted ({});
    start();
    ASSERT_TRUE (runUntil ([&server] { return server.getConnections() > 0; }));
    // The count runs from the server's creation, so a fetch during the http start would make it 2.
    // Only the connection matters here, not whether a usable reply came back.
    EXPECT_EQ (server.getConnections(), 1);
}

TEST_F (ProgressOverlayTest, AFetchedFeedReplacesTheCardsOnlyUntilOneWasCountedAsViewed)
{
    serveFeed (slot ("a") + ", " + slot ("b"));
    ASSERT_TRUE (startWithFeedCard ("b")) << "the house card took the first place, so the feed starts one on";
    EXPECT_EQ (transport->getRequests(), juce::StringArray (feedUrl));
    EXPECT_FALSE (transport->wasCalledOnMessageThread());
    EXPECT_EQ (overlay->getExploreButton().getButtonText(), "Explore");

    // This time the house card is viewed before the download arrives: it stays on show.
    appState.markGenerationCompleted ({});
    serveFeed (slot ("c"));
    // Closed before the start, or the reply could arrive before the card on show has had its view
    // time.
    transport->closeGate();
    start();
    const auto shown = currentCardId();
    // The earlier list is still in use: after "b", the second of two, the turn wraps round to "a".
    // The list with "c" waits behind the gate.
    EXPECT_EQ (shown, "a");
    // One second is enough to count a card that names no min_view_ms of its own, and from then on
    // a new list may not replace it.
    advance (1000);
    transport->openGate();
    // The download has ended and the list it posted has been taken in.
    ASSERT_TRUE (runUntil ([this] { return ! overlay->isFetchingSponsorFeed(); }));
    // Without this the next check could pass merely because the new list had not been delivered
    // yet.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (currentCardId(), shown);

    // The new list is used from the next generation on.
    appState.markGenerationCompleted ({});
    start();
    EXPECT_EQ (currentCardId(), "c");
}

TEST_F (ProgressOverlayTest, FeedFetchingNeverHoldsTheMessageThread)
{
    serveFeed (slot ("a"));
    transport->closeGate();
    start();

    // The start returned while the request still waits on its worker.
    ASSERT_TRUE (transport->waitUntilRequested (5000));
    EXPECT_FALSE (transport->wasCalledOnMessageThread());
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_TRUE (currentCardId().startsWith ("house_"));

    // Set by a message queued behind the start. It stays false if the message thread is held up by
    // the request, and it is a local captured by reference, so the wait below also keeps it alive
    // until the message has run.
    bool messagesRan = false;
    juce::MessageManager::callAsync ([&messagesRan] { messagesRan = true; });
    EXPECT_TRUE (runUntil ([&messagesRan] { return messagesRan; }));

    transport->openGate();
    // No card time was moved on, so the house card is not yet counted as viewed and the late list
    // may still take its place.
    EXPECT_TRUE (runUntil ([this] { return currentCardId() == "a"; }));
}

TEST_F (ProgressOverlayTest, AReplyForAnOverlayThatIsGoneIsDropped)
{
    serveFeed (slot ("a"));
    transport->closeGate();
    start();
    ASSERT_TRUE (transport->waitUntilRequested (5000));
    // Destroyed with the gate still closed, so the request is under way and its reply has not been
    // given out. The fixture keeps its own hold on the transport, which is why the gate can be
    // opened afterwards.
    overlay.reset();
    transport->openGate();
    // The overlay waited for its download's thread as it went, so what that posted is queued.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());

    // Nothing of the old reply reaches the next overlay, whose own download still works.
    SetUp();
    serveFeed (slot ("b"));
    start();
    EXPECT_TRUE (runUntil ([this] { return currentCardId() == "b"; }));
}

// The minimum view time is held between 1000 and 10000 ms: 500 is raised to 1000, 20000 is lowered
// to 10000 and 4321 is used as it is.
TEST_F (ProgressOverlayTest, AViewIsCountedOnceAfterItsMinimumTime)
{
    struct Case
    {
        const char* minView;
        int countedAtMs;
    };
    const Case cases[] = { { "500", 1000 }, { "20000", 10000 }, { "4321", 4321 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.minView);
        // An id of its own for each case keeps the daily counts apart, so each one starts at 0.
        const auto id = juce::String ("card") + c.minView;
        serveFeed (slot (id, "\"min_view_ms\": " + juce::String (c.minView)));
        appState.markGenerationCompleted ({});
        // The card of the case before may show first. It gets no view time in this generation, so
        // the new feed can replace it.
        ASSERT_TRUE (startWithFeedCard (id));
        recorder.events.clear();

        // Stops one millisecond short. For 1000 that is ticks of 250, 250, 250 and 249, as
        // advance() cuts the last tick to what is left.
        advance (c.countedAtMs - 1);
        EXPECT_TRUE (recorder.events.isEmpty());
        EXPECT_EQ (appState.getSponsorImpressionsToday (id), 0);
        advance (1);
        EXPECT_EQ (recorder.events,
                   juce::StringArray ("viewed " + id + " Sponsor " + id.toUpperCase() + " https://beacon.example.com/" + id));
        EXPECT_EQ (appState.getSponsorImpressionsToday (id), 1);
        // Longer than the longest minimum, so a repeated count would show up. Even the slowest
        // case ends at 10000 + 12000 = 22000 ms, short of the 30 second rotation.
        advance (12000);
        EXPECT_EQ (recorder.events.size(), 1);
        EXPECT_EQ (appState.getSponsorImpressionsToday (id), 1);
    }
}

// Rotation times are held between 30 and 300 seconds, so the 10 of "a" becomes 30 and the 600 of
// "b" becomes 300. The card "x" fills the first place, since the feed starts at its second card
// once a house card has been shown.
TEST_F (ProgressOverlayTest, CardsRotateAfterTheirClampedRotationTime)
{
    serveFeed (slot ("x") + ", " + slot ("a", "\"rotation_seconds\": 10") + ", " + slot ("b", "\"rotation_seconds\": 600"));
    ASSERT_TRUE (startWithFeedCard ("a"));
    EXPECT_EQ (overlay->sponsorCounterText(), "2/3 - 30s");
    advance (13000);
    EXPECT_EQ (overlay->sponsorCounterText(), "2/3 - 17s");
    advance (16999);
    EXPECT_EQ (currentCardId(), "a");
    // After 13000 + 16999 = 29999 ms one millisecond is left, and the counter rounds it up to a
    // full second.
    EXPECT_EQ (overlay->sponsorCounterText(), "2/3 - 1s");
    advance (1);
    EXPECT_EQ (currentCardId(), "b");
    EXPECT_EQ (overlay->sponsorCounterText(), "3/3 - 300s");
    advance (299999);
    EXPECT_EQ (currentCardId(), "b");
    advance (1);
    EXPECT_EQ (currentCardId(), "x");
}

TEST_F (ProgressOverlayTest, ACardAtItsDailyLimitIsSkippedUntilTheNextDay)
{
    serveFeed (slot ("a", "\"max_impressions_per_day\": 2") + ", " + slot ("b"));
    ASSERT_TRUE (startWithFeedCard ("b"));
    appState.recordSponsorImpression ("a");
    appState.recordSponsorImpression ("a");

    // The single eligible card stays on show; only its rotation starts again.
    advance (5000);
    overlay->showNextSponsorCard();
    EXPECT_EQ (currentCardId(), "b");
    // 25 seconds were left before the call. The total still counts "a", although it cannot be
    // shown today.
    EXPECT_EQ (overlay->sponsorCounterText(), "2/2 - 30s");

    // The date source reads this member whenever it is asked, so changing it is enough to begin a
    // new day with fresh counts.
    today = "2027-01-01";
    overlay->showNextSponsorCard();
    EXPECT_EQ (currentCardId(), "a");
}

TEST_F (ProgressOverlayTest, NoEligibleCardAtAllGivesTheCompactPanel)
{
    for (const auto& card : buildHouseSponsorCards())
        for (int i = 0; i < card.max_impressions_per_day; ++i)
            appState.recordSponsorImpression (card.id);

    start();
    EXPECT_FALSE (overlay->hasVisibleSponsorCard());
    EXPECT_EQ (overlay->getPanelBounds().getWidth(), 360);
    EXPECT_FALSE (overlay->getExploreButton().isVisible());
}

TEST_F (ProgressOverlayTest, ThePointerOnTheCardPausesTheRotationButNotTheViewTimeOnItsOwnDisplay)
{
    UserInput::showOnDesktop (host);
    start();
    // A loaded display may map the window late; the pointer is moved until the card has heard it.
    ASSERT_TRUE (runUntil (
        [this]
        {
            UserInput::moveTo (*overlay, cardArea().getCentre());
            return overlay->sponsorCounterText().endsWith ("Paused");
        },
        3000));
    EXPECT_EQ (overlay->sponsorCounterText(), "1/6 - Paused");
    EXPECT_EQ (overlay->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    testsupport::writeSnapshot (*overlay, "ProgressOverlay_card_hovered_1100x700");

    // Well past the 30 second rotation, so only the pause can have kept the first card.
    advance (40000);
    EXPECT_EQ (currentCardId(), "house_producer_agent");
    // The text ends in a blank because the recorder adds the beacon last and this card has none.
    EXPECT_TRUE (recorder.events.contains ("viewed house_producer_agent Orvane "));

    // Over the card's own button the pointer is still on the card.
    UserInput::moveTo (overlay->getNextCardButton(), { 5, 5 });
    EXPECT_EQ (overlay->sponsorCounterText(), "1/6 - Paused");

    UserInput::moveTo (*overlay, { 10, 10 });
    // Only the form is checked, as the overlay's own timer may have taken time off the counter as
    // well.
    EXPECT_TRUE (overlay->sponsorCounterText().endsWith ("s"));
    EXPECT_FALSE (overlay->sponsorCounterText().endsWith ("Paused"));
}

TEST_F (ProgressOverlayTest, DraggingTheGripResizesThePanelAroundItsCentreWithinLimits)
{
    UserInput::showOnDesktop (host);
    start();
    // Worked out anew at each use, because the grip moves with the panel's corner.
    const auto grip = [this] { return overlay->getResizeGripBounds (overlay->getPanelBounds()).getCentre(); };

    UserInput::moveTo (*overlay, grip());
    EXPECT_EQ (overlay->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor));
    UserInput::drag (*overlay, grip(), { 50, 20 });
    // The centre stays put, so each side moves by the drag and the size grows by twice as much:
    // 500 + 2 * 50 = 600 and 460 + 2 * 20 = 500.
    EXPECT_EQ (overlay->getPanelBounds(), juce::Rectangle<int> (250, 100, 600, 500));
    testsupport::writeSnapshot (*overlay, "ProgressOverlay_card_resized_1100x700");

    UserInput::drag (*overlay, grip(), { 400, 400 });
    EXPECT_EQ (overlay->getPanelBounds().getWidth(), 760);
    EXPECT_EQ (overlay->getPanelBounds().getHeight(), 640);
    UserInput::drag (*overlay, grip(), { -1000, -1000 });
    EXPECT_EQ (overlay->getPanelBounds().getWidth(), 360);
    EXPECT_EQ (overlay->getPanelBounds().getHeight(), 340);

    // The size is kept for the next generation, and a small window still bounds it.
    UserInput::drag (*overlay, grip(), { 400, 400 });
    appState.markGenerationCompleted ({});
    overlay->setSize (600, 500);
    start();
    // The kept size of 760x640 does not fit, so the panel fills the window less 16 on each side:
    // 600 - 32 = 568 and 500 - 32 = 468.
    EXPECT_EQ (overlay->getPanelBounds(), juce::Rectangle<int> (16, 16, 568, 468));
}

TEST_F (ProgressOverlayTest, AClickOnTheCardOpensItsLinkAndSendsTheRunToTheBackground)
{
    UserInput::showOnDesktop (host);
    start();
    const auto card = overlay->getSponsorCards()[0];
    // A card shown long enough reports its view, which a loaded machine reaches at any step.
    const auto actions = [this]
    {
        juce::StringArray list;
        for (const auto& e : recorder.events)
            if (! e.startsWith ("viewed "))
                list.add (e);
        return list;
    };

    // The card's next button moves on and opens nothing.
    UserInput::click (overlay->getNextCardButton());
    EXPECT_EQ (currentCardId(), "house_piano_roll");
    EXPECT_TRUE (actions().isEmpty()) << actions().joinIntoString (" | ");

    // An unsafe link is never handed on.
    overlay->openSponsorLink ("http://splice.com/");
    EXPECT_TRUE (actions().isEmpty()) << actions().joinIntoString (" | ");

    const auto body = cardArea().getCentre().translated (0, 10);
    UserInput::click (*overlay, body);
    // The order matters: the link is reported first, then the move to the background. The link is
    // that of the second card, which the next button brought up.
    EXPECT_EQ (actions(),
               juce::StringArray ("link " + overlay->getSponsorCards()[1].click_url + " house_piano_roll Orvane", "background"));
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_TRUE (overlay->isInBackground());
    EXPECT_EQ (overlay->getState(), State::background);
    EXPECT_EQ (card.id, "house_producer_agent");

    // Back from the background the Explore button does the same.
    overlay->restoreFromBackground();
    recorder.events.clear();
    UserInput::click (overlay->getExploreButton());
    ASSERT_EQ (actions().size(), 2) << actions().joinIntoString (" | ");
    EXPECT_TRUE (actions()[0].startsWith ("link https://orvane.example/features/piano-roll"));
}

TEST_F (ProgressOverlayTest, ACompletionWithThePointerOnTheCardShowsSongReadyUntilItLeavesOnItsOwnDisplay)
{
    UserInput::showOnDesktop (host);
    start();
    // Has to come before the completion: with no pointer on the card a completion closes the
    // overlay at once.
    UserInput::moveTo (*overlay, cardArea().getCentre());
    appState.markGenerationCompleted ("/tmp/song.wav");
    EXPECT_TRUE (overlay->isSongReady());
    EXPECT_EQ (title(), "Song Ready!");
    EXPECT_EQ (percent(), "100%");
    EXPECT_EQ (stage(), "Your track is ready to play");
    EXPECT_EQ (detail(), "Click View Generated Song or move cursor away");
    EXPECT_EQ (overlay->getActionButton().getButtonText(), "View Generated Song");
    EXPECT_EQ (overlay->sponsorCounterText(), "1/6 - Ready");
    testsupport::writeSnapshot (*overlay, "ProgressOverlay_song_ready_1100x700");

    // Still on the card: the view stays, also through a second completion call.
    advance (2000);
    overlay->showSongReady();
    EXPECT_TRUE (overlay->isSongReady());

    UserInput::moveTo (*overlay, { 10, 10 });
    EXPECT_TRUE (runUntil ([this] { return ! overlay->isVisible(); }));
    EXPECT_EQ (overlay->getState(), State::idle);
}

// The same button does two things: while a generation runs it drops the card and keeps the compact
// panel, and in the song ready view it closes the overlay.
TEST_F (ProgressOverlayTest, TheHideButtonShrinksTheRunningPanelAndClosesTheSongReadyViewOnItsOwnDisplay)
{
    UserInput::showOnDesktop (host);
    start();
    UserInput::click (overlay->getHideSponsorsButton());
    EXPECT_FALSE (overlay->hasVisibleSponsorCard());
    EXPECT_EQ (overlay->getPanelBounds().getWidth(), 360);
    EXPECT_FALSE (overlay->getHideSponsorsButton().isVisible());
    overlay->showNextSponsorCard();
    EXPECT_FALSE (overlay->hasVisibleSponsorCard()) << "hidden for the rest of this generation";

    appState.markGenerationCompleted ({});
    start();
    // Hiding lasts for one generation only, so the new start shows a card again.
    ASSERT_TRUE (overlay->hasVisibleSponsorCard());
    UserInput::moveTo (*overlay, cardArea().getCentre());
    appState.markGenerationCompleted ({});
    ASSERT_TRUE (overlay->isSongReady());
    UserInput::click (overlay->getHideSponsorsButton());
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (overlay->getState(), State::idle);
}

TEST_F (ProgressOverlayTest, OnAVeryLowWindowTheCardIsNotDrawnButStillCounts)
{
    overlay->setSize (900, 230);
    start();
    // Tells that a card is current, not that there is room to draw it, so its view time runs on
    // even with an empty card area.
    EXPECT_TRUE (overlay->hasVisibleSponsorCard());
    EXPECT_TRUE (cardArea().isEmpty());
    advance (1000);
    EXPECT_EQ (appState.getSponsorImpressionsToday ("house_producer_agent"), 1);
    testsupport::writeSnapshot (*overlay, "ProgressOverlay_card_low_window_900x230");
}
