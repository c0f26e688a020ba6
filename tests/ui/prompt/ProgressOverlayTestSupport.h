#pragma once

#include "state/AppState.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"
#include "ui/prompt/FeedTestSupport.h"
#include "ui/prompt/ProgressOverlay.h"

#include <gtest/gtest.h>

namespace testsupport
{
/** Writes down what the overlay tells its owner, in order. */
struct OverlayRecorder : ProgressOverlay::Listener
{
    void cancelRequested() override
    {
        events.add ("cancel");

        if (onCancel != nullptr)
            onCancel();
    }

    void sponsorLinkOpened (const juce::String& url, const SponsorCard& card, const juce::String& sponsor) override
    {
        events.add ("link " + url + " " + card.id + " " + sponsor);
    }

    void sponsorCardViewed (const SponsorCard& card, const juce::String& sponsor, const juce::String& beacon) override
    {
        events.add ("viewed " + card.id + " " + sponsor + " " + beacon);
    }

    void backgroundRequested() override { events.add ("background"); }

    juce::StringArray events;
    std::function<void()> onCancel;
};

/** An overlay over a main-window-sized host, with its own settings, a fake feed and a clock the
    test moves. The host stays off screen unless a test puts it there, so the overlay's timer moves
    no card timers: the test does, through advanceTime. */
class ProgressOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appState.setDateSource ([this] { return today; });
        appState.loadSponsorImpressions();
        host.setSize (1100, 700);
        overlay = std::make_unique<ProgressOverlay> (appState);
        overlay->setFeedTransport (transport);
        overlay->setWallClock ([this] { return clock; });
        overlay->addListener (&recorder);
        host.addChildComponent (*overlay);
        overlay->setBounds (host.getLocalBounds());
    }

    void TearDown() override
    {
        overlay.reset();
        host.removeFromDesktop();
        runMessagesPostedSoFar();
    }

    void start() { appState.setGenerating (true); }

    void progress (const juce::String& stage, float value, const juce::String& detail = {})
    {
        GenerationProgressInfo info;
        info.stage = stage;
        info.progress = value;
        info.message = detail;
        appState.sendProgressChanged (info);
    }

    /** Moves the overlay's timers on in ticks of at most 250 ms, as its own timer would. */
    void advance (int ms)
    {
        for (; ms > 0; ms -= 250)
            overlay->advanceTime (juce::jmin (ms, 250));
    }

    juce::String title() const { return overlay->getTitleLabel().getText(); }
    juce::String stage() const { return overlay->getStageLabel().getText(); }
    juce::String detail() const { return overlay->getDetailLabel().getText(); }
    juce::String percent() const { return overlay->getPercentLabel().getText(); }

    juce::String currentCardId() const
    {
        const auto& cards = overlay->getSponsorCards();
        const int index = overlay->getCurrentCardIndex();
        return overlay->hasVisibleSponsorCard() ? cards[(size_t) index].id : juce::String();
    }

    juce::Rectangle<int> cardArea() const { return overlay->getSponsorCardBounds (overlay->getPanelBounds()); }

    /** Serves a feed at the settings' feed address. */
    void serveFeed (const juce::String& slotsJson)
    {
        appState.setSponsorFeedUrl (feedUrl);
        transport->serve (feedUrl, "{\"schema_version\": \"sponsor_feed_v1\", \"slots\": [" + slotsJson + "]}");
    }

    static juce::String slot (const juce::String& id, const juce::String& extra = {})
    {
        return "{\"id\": \"" + id + "\", \"sponsor_name\": \"Sponsor " + id.toUpperCase()
               + "\", \"headline\": \"Headline " + id + "\", \"body\": \"Body of " + id
               + "\", \"click_url\": \"https://" + id + ".example.com/\", \"impression_beacon_url\": \"https://beacon.example.com/"
               + id + "\"" + (extra.isNotEmpty() ? ", " + extra : juce::String()) + "}";
    }

    /** Starts a generation and waits until the feed's first card is on show. */
    bool startWithFeedCard (const juce::String& id)
    {
        start();
        return runUntil ([this, id] { return currentCardId() == id; });
    }

    const juce::String feedUrl{ "https://feeds.example.com/v1" };
    TempFolder temp;
    juce::String today{ "2026-12-31" };
    AppState appState{ temp.getChildFile ("settings.xml") };
    juce::Component host;
    std::shared_ptr<FakeFeedTransport> transport = std::make_shared<FakeFeedTransport>();
    std::unique_ptr<ProgressOverlay> overlay;
    OverlayRecorder recorder;
    double clock = 1000.0;
};
} // namespace testsupport
