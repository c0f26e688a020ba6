/*
 * Chooses which sponsor card the overlay shows and handles its timing, its feed and the mouse.
 * chooseCardsForGeneration() starts from the last fetched feed or the house cards, then requests a
 * newer feed on a worker; the result comes back on the message thread and may replace the list.
 * advanceSponsorCard() adds up elapsed time, reports a view once and moves to the next card. The
 * methods share currentCardIndex, where -1 means no card, and hasVisibleSponsorCard() is the test
 * to pass before indexing cards. After a change of card, updateSponsorControls() must run before
 * relayoutAndRepaint(), because the layout measures the button text.
 */
#include "ui/prompt/ProgressOverlay.h"

#include "ui/prompt/SponsorFeed.h"
#include "ui/prompt/SponsorFeedDownload.h"

namespace
{
// Keeps the feed's value between 1 and 10 seconds, so a card with 0 still has to be visible for
// 1000 ms before it counts.
int minimumViewMs (const SponsorCard& card) { return juce::jlimit (1000, 10000, card.min_view_ms); }
} // namespace

//==============================================================================
bool ProgressOverlay::hasVisibleSponsorCard() const noexcept
{
    // Besides the flags and the state this checks the index range, so a true result means
    // cards[currentCardIndex] exists.
    return ! adsHiddenForGeneration && ! inBackground
           && (state == OverlayState::running || state == OverlayState::songReady) && currentCardIndex >= 0
           && currentCardIndex < (int) cards.size();
}

int ProgressOverlay::currentRotationMs() const
{
    const int seconds = currentCardIndex >= 0 && currentCardIndex < (int) cards.size()
                            ? cards[(size_t) currentCardIndex].rotation_seconds
                            : 30;
    // The feed's value is held between 30 and 300 seconds: 10 becomes 30000 ms and 600 becomes
    // 300000 ms. The result is never zero, which paintSponsorCard() needs for its division.
    return juce::jlimit (30, 300, seconds) * 1000;
}

juce::String ProgressOverlay::sponsorCounterText() const
{
    // Clamping keeps the text at "1/1" even with an empty list and an index of -1.
    const int n = juce::jmax ((int) cards.size(), 1);
    const auto position = juce::String (juce::jlimit (1, n, currentCardIndex + 1)) + "/" + juce::String (n);

    if (state == OverlayState::songReady)
        return position + " - Ready";

    if (hoveringSponsorCard || resizing)
        return position + " - Paused";

    // Rounds up to whole seconds: 500 ms left reads as 1s, and 0s appears only when the time is
    // used up.
    const int left = (juce::jmax (currentRotationMs() - cardRotationMs, 0) + 999) / 1000;
    return position + " - " + juce::String (left) + "s";
}

void ProgressOverlay::relayoutAndRepaint()
{
    resized();
    repaint();
}

//==============================================================================
void ProgressOverlay::chooseCardsForGeneration()
{
    // Feed cards from an earlier fetch are used at once, so a card can be chosen without waiting
    // for the network.
    cards = feedCards.empty() ? buildHouseSponsorCards() : feedCards;
    selectFirstSponsorCard();

    if (const auto url = appState.getSponsorFeedUrl().trim(); isSafeHttpsUrl (url))
        fetchSponsorFeed (url);
}

// A card needs an id, since its daily count is kept under it, and a link that passes
// isSafeHttpsUrl(). The id is trimmed here just as in advanceSponsorCard(); if the two differed,
// the limit would look up the wrong count. A limit of zero or less means no limit.
bool ProgressOverlay::isSponsorCardEligible (const SponsorCard& card)
{
    const auto id = card.id.trim();

    if (id.isEmpty() || ! isSafeHttpsUrl (card.click_url))
        return false;

    // Asked every time: a card may reach its daily limit in the middle of a generation.
    return card.max_impressions_per_day <= 0 || appState.getSponsorImpressionsToday (id) < card.max_impressions_per_day;
}

void ProgressOverlay::selectFirstSponsorCard()
{
    currentCardIndex = -1;
    cardVisibleMs = cardRotationMs = 0;
    cardViewReported = false;

    if (const int n = (int) cards.size(); n > 0)
    {
        // rotationCursor carries over between selections, so they do not all begin with the same
        // card. The modulo fits it to the present list: with three cards and a cursor of 2 the
        // order is 2, 0, 1, and choosing 2 sets the cursor to 0.
        const int start = rotationCursor % n;

        for (int i = 0; i < n; ++i)
        {
            const int index = (start + i) % n;

            if (isSponsorCardEligible (cards[(size_t) index]))
            {
                currentCardIndex = index;
                rotationCursor = (index + 1) % n;
                return;
            }
        }
    }

    fallBackToHouseCards();
}

// Replaces the list only once an eligible house card is found. When it returns false, cards, index
// and timers are as before, so the caller must clear the index itself if nothing may be shown.
bool ProgressOverlay::fallBackToHouseCards()
{
    auto house = buildHouseSponsorCards();
    const int m = (int) house.size();

    if (m == 0)
        return false;

    const int start = rotationCursor % m;

    for (int i = 0; i < m; ++i)
    {
        const int index = (start + i) % m;

        if (isSponsorCardEligible (house[(size_t) index]))
        {
            cards = std::move (house);
            currentCardIndex = index;
            cardVisibleMs = cardRotationMs = 0;
            cardViewReported = false;
            rotationCursor = (index + 1) % m;
            return true;
        }
    }

    return false;
}

void ProgressOverlay::showNextSponsorCard()
{
    const int n = (int) cards.size();

    if (n == 0)
    {
        if (! fallBackToHouseCards())
            currentCardIndex = -1;

        updateSponsorControls();
        relayoutAndRepaint();
        return;
    }

    // The search starts after the current card and reaches that card last. With three cards and
    // index 1 the order is 2, 0, 1.
    const int start = currentCardIndex < 0 ? 0 : (currentCardIndex + 1) % n;

    for (int i = 0; i < n; ++i)
    {
        const int index = (start + i) % n;

        if (! isSponsorCardEligible (cards[(size_t) index]))
            continue;

        cardRotationMs = 0;

        // If the current card is the only eligible one, it just starts a new rotation period.
        // cardViewReported stays as it is, so staying on screen does not count as a second view.
        if (index == currentCardIndex)
            return;

        currentCardIndex = index;
        cardVisibleMs = 0;
        cardViewReported = false;
        updateSponsorControls();
        relayoutAndRepaint();
        return;
    }

    if (! fallBackToHouseCards())
    {
        // Nothing may be shown any more: the panel returns to its compact form.
        currentCardIndex = -1;
        cardVisibleMs = cardRotationMs = 0;
        cardViewReported = false;
    }

    updateSponsorControls();
    relayoutAndRepaint();
}

void ProgressOverlay::updateSponsorControls()
{
    const bool visible = hasVisibleSponsorCard();

    if (visible)
    {
        // The text has to be set before the layout runs, because layOutWithCard() sizes the
        // Explore button from it.
        const auto label = cards[(size_t) currentCardIndex].cta_label.trim();
        exploreButton.setButtonText (label.isNotEmpty() ? label : juce::String ("Explore ->"));
    }

    for (auto* button : { &nextCardButton, &hideSponsorsButton, &exploreButton })
        button->setVisible (visible);
}

void ProgressOverlay::hideSponsorsForGeneration()
{
    adsHiddenForGeneration = true;
    hoveringSponsorCard = false;
    resizing = false;
    cardVisibleMs = cardRotationMs = 0;
    cardViewReported = false;
    currentCardIndex = -1;

    // In songReady, hiding the cards closes the whole overlay; in other states the panel goes back
    // to its compact form.
    if (state == OverlayState::songReady)
    {
        resetAndHide();
        return;
    }

    updateSponsorControls();
    relayoutAndRepaint();
}

void ProgressOverlay::openSponsorLink (const juce::String& url)
{
    if (! hasVisibleSponsorCard())
        return;

    // Taken as a copy, because a listener may change the cards while the call is still using this
    // one.
    const auto card = cards[(size_t) currentCardIndex];
    // A blank url, as passed by mouseDown(), means the card's own click_url.
    const auto link = url.trim().isNotEmpty() ? url.trim() : card.click_url.trim();

    if (! isSafeHttpsUrl (link))
        return;

    listeners.call ([&] (Listener& l) { l.sponsorLinkOpened (link, card, card.sponsor_name); });

    // The state is read after the listeners have run, so a change they made decides what happens
    // here.
    if (state == OverlayState::songReady)
        resetAndHide();
    else if (state == OverlayState::running)
        moveToBackground();
}

// Call this only with a visible card, as the index is used unchecked. Visible time goes on
// counting while the pointer rests on the card; rotation time does not. A view needs at most 10
// seconds and a rotation at least 30, so the timer does not replace a card before its view is
// counted.
void ProgressOverlay::advanceSponsorCard (int dtMs)
{
    cardVisibleMs += dtMs;

    if (! cardViewReported && cardVisibleMs >= minimumViewMs (cards[(size_t) currentCardIndex]))
    {
        // Set before the listeners are called, so a nested call cannot report the same view twice.
        cardViewReported = true;
        const auto card = cards[(size_t) currentCardIndex];
        appState.recordSponsorImpression (card.id.trim());
        listeners.call ([&card] (Listener& l) { l.sponsorCardViewed (card, card.sponsor_name, card.impression_beacon_url); });

        // A listener may have closed the overlay or hidden the cards.
        if (! hasVisibleSponsorCard())
            return;
    }

    if (state != OverlayState::running || hoveringSponsorCard || resizing)
        return;

    cardRotationMs += dtMs;

    if (cardRotationMs >= currentRotationMs())
        showNextSponsorCard();
}

//==============================================================================
void ProgressOverlay::fetchSponsorFeed (const juce::String& url)
{
    if (! isSafeHttpsUrl (url) || feedTransport == nullptr)
        return;

    // fetch_add returns the old value, so a token of 4 becomes 5 and this request is number 5. Any
    // request still running with a lower number is out of date from here on.
    const auto number = feedRequestToken->fetch_add (1, std::memory_order_acq_rel) + 1;

    // The worker holds only copies and a weak reference: it touches no overlay state.
    feedDownloads.start (
        [weak = juce::WeakReference<ProgressOverlay> (this), token = feedRequestToken, number, url,
         transport = feedTransport]
        {
            const auto stillWanted = [&token, number] { return token->load (std::memory_order_acquire) == number; };

            if (! stillWanted())
                return;

            // An empty text or an empty card list ends the job quietly, and the cards already held
            // stay in use.
            const auto text = downloadSponsorFeed (*transport, url, stillWanted);

            if (text.isEmpty())
                return;

            auto fetched = parseSponsorFeed (text);

            if (fetched.empty())
                return;

            juce::MessageManager::callAsync (
                [weak, number, fetched = std::move (fetched)]() mutable
                {
                    // The weak reference is resolved on the message thread, and gives null if the
                    // overlay was deleted in the meantime.
                    if (auto* overlay = weak.get())
                        overlay->applyFetchedSponsorFeed (std::move (fetched), number);
                });
        });
}

void ProgressOverlay::applyFetchedSponsorFeed (std::vector<SponsorCard> fetched, std::uint64_t requestNumber)
{
    // Checked again because a newer request may have started while this result was waiting in the
    // message queue.
    if (feedRequestToken->load (std::memory_order_acquire) != requestNumber)
        return;

    // Kept before the tests below, so a feed that arrives at an unsuitable moment is still there
    // for the next generation.
    feedCards = std::move (fetched);

    // A card already counted as viewed stays; the new list is used from the next generation on.
    if (state != OverlayState::running || adsHiddenForGeneration || hoveringSponsorCard || resizing || cardViewReported)
        return;

    cards = feedCards;
    selectFirstSponsorCard();
    updateSponsorControls();
    relayoutAndRepaint();
}

//==============================================================================
bool ProgressOverlay::isOnCardButton (juce::Point<int> point) const
{
    for (const auto* button : { &nextCardButton, &hideSponsorsButton, &exploreButton })
        if (button->getBounds().contains (point))
            return true;

    return false;
}

void ProgressOverlay::setSponsorCardHovered (bool inside)
{
    const bool hovered = inside && hasVisibleSponsorCard();

    // mouseMove() calls this for every movement; without this return the dismiss time would
    // restart with each one.
    if (hovered == hoveringSponsorCard)
        return;

    hoveringSponsorCard = hovered;

    if (state == OverlayState::songReady)
    {
        // Entering or leaving the card resets the dismiss time, and it stays disarmed while the
        // pointer is on the card or a resize is under way.
        autoDismissMs = 0;
        autoDismissArmed = ! (hovered || resizing);
    }

    if (isVisible())
        repaint();
}

void ProgressOverlay::mouseMove (const juce::MouseEvent& e)
{
    // Converted to the overlay's coordinates, because the event may have come from a child
    // component.
    const auto point = e.getEventRelativeTo (this).getPosition();
    const auto panel = getPanelBounds();
    const auto cardArea = getSponsorCardBounds (panel);
    setSponsorCardHovered (cardArea.contains (point));

    if (! hasVisibleSponsorCard())
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else if (getResizeGripBounds (panel).contains (point))
        setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    else if (cardArea.contains (point) && ! nextCardButton.getBounds().contains (point)
             && ! hideSponsorsButton.getBounds().contains (point))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ProgressOverlay::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void ProgressOverlay::mouseExit (const juce::MouseEvent& e)
{
    const auto point = e.getEventRelativeTo (this).getPosition();

    // Moving onto one of the card's buttons leaves the overlay but not the card.
    if ((! hasVisibleSponsorCard() || ! getSponsorCardBounds (getPanelBounds()).contains (point)) && hoveringSponsorCard)
    {
        hoveringSponsorCard = false;

        if (state == OverlayState::songReady)
        {
            autoDismissMs = 0;
            autoDismissArmed = ! resizing;
        }

        if (isVisible())
            repaint();
    }

    if (! resizing)
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The order of the tests matters. The grip comes first because it overlaps the card's corner,
// where a press would otherwise open the link. A press on the panel outside both does nothing, and
// one outside the panel closes the overlay if that is allowed.
void ProgressOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getEventRelativeTo (this).getPosition();
    const auto panel = getPanelBounds();

    if (hasVisibleSponsorCard() && getResizeGripBounds (panel).contains (point))
    {
        resizing = true;
        // Stores the size on screen, which may be smaller than panelWidth and panelHeight in a
        // small window, so the drag starts from what the user sees.
        resizeStart = { point, panel.getWidth(), panel.getHeight() };
        return;
    }

    if (e.eventComponent == this && hasVisibleSponsorCard() && getSponsorCardBounds (panel).contains (point)
        && ! isOnCardButton (point))
    {
        openSponsorLink ({});
        return;
    }

    if ((dismissible || state == OverlayState::songReady) && ! panel.contains (point))
        resetAndHide();
}

void ProgressOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (! resizing)
        return;

    // The panel stays centred, so each edge moves with the pointer.
    const auto point = e.getEventRelativeTo (this).getPosition();
    // The pointer's distance counts twice, since growth is split between two sides: 20 pixels to
    // the right turn 360 into 400. Measuring from the start of the drag, not from the last event,
    // keeps the clamping from building up an offset.
    panelWidth = juce::jlimit (360, 760, resizeStart.width + 2 * (point.x - resizeStart.mouse.x));
    panelHeight = juce::jlimit (340, 640, resizeStart.height + 2 * (point.y - resizeStart.mouse.y));
    relayoutAndRepaint();
}

void ProgressOverlay::mouseUp (const juce::MouseEvent&)
{
    if (! resizing)
        return;

    resizing = false;

    // With the pointer still on the card the dismiss time stays disarmed; leaving the card arms
    // it.
    if (state == OverlayState::songReady && ! hoveringSponsorCard)
    {
        autoDismissArmed = true;
        autoDismissMs = 0;
    }
}
