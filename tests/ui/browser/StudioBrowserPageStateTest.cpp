#include "ui/browser/StudioBrowserComponent.h"

#include "support/DisplayInput.h"
#include "support/FakeWebView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::FakeWebView;
using testsupport::runUntil;

namespace
{
constexpr int hangBoundMs = 30000;

/** The browser in a window of its own on the display, with the fake page view; clicks come
    through the display as a hand's do. */
struct BrowserOnTheDisplay
{
    BrowserOnTheDisplay()
    {
        browser.setSize (1100, 560);
        browser.onStatusMessage = [this] (const juce::String& text, bool) { statuses.add (text); };
        browser.onSendToSampler = [this] (const StudioBrowserComponent::SamplerCaptureSelection& s)
        { sent.push_back (s); };
        browser.setTopLeftPosition (20, 20);
        browser.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        browser.setVisible (true);
        runUntil ([this] { return browser.isShowing(); }, hangBoundMs);
        browser.attachWebView();
    }

    FakeWebView* view() const
    {
        for (auto* fake : FakeWebView::all())
            if (&fake->view == browser.getBrowserView())
                return fake;

        return nullptr;
    }

    /** Clicks the button through the display and waits until the click has reached it. */
    void click (juce::Button& button)
    {
        bool clicked = false;
        const auto before = button.onClick;
        button.onClick = [&clicked, before]
        {
            clicked = true;

            if (before)
                before();
        };
        display.click (button);
        EXPECT_TRUE (runUntil ([&clicked] { return clicked; }, hangBoundMs)) << button.getButtonText();
        button.onClick = before;
    }

    StudioBrowserComponent browser;
    testsupport::DisplayInput display;
    juce::StringArray statuses;
    std::vector<StudioBrowserComponent::SamplerCaptureSelection> sent;
};
} // namespace

// Back and Forward are live only where the page view's history has a page to go to; else they
// are disabled and their tooltips say why.
TEST (StudioBrowserPageState, BackAndForwardFollowThePageHistoryMovingThePointer)
{
    BrowserOnTheDisplay fixture;
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& browser = fixture.browser;
    auto* fake = fixture.view();
    ASSERT_NE (fake, nullptr);

    struct Step
    {
        const char* name;
        bool back, forward;
    };
    const Step steps[] = {
        { "first page", false, false },
        { "second page", true, false },
        { "back on the first", false, true },
        { "middle of three", true, true },
    };

    auto& backButton = browser.getBackButton();
    auto& forwardButton = browser.getForwardButton();
    EXPECT_FALSE (backButton.isEnabled()) << "before any page";
    EXPECT_FALSE (forwardButton.isEnabled()) << "before any page";

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        fake->view.handlePageFinished ("https://freesound.org/" + juce::String (step.name).replaceCharacter (' ', '-'),
                                       step.back, step.forward);
        EXPECT_EQ (backButton.isEnabled(), step.back);
        EXPECT_EQ (forwardButton.isEnabled(), step.forward);
        EXPECT_EQ (backButton.getTooltip().contains ("no earlier page"), ! step.back) << backButton.getTooltip();
        EXPECT_EQ (forwardButton.getTooltip().contains ("no later page"), ! step.forward) << forwardButton.getTooltip();

        const int backs = fake->backs, forwards = fake->forwards;

        if (step.back)
        {
            fixture.click (backButton);
            EXPECT_EQ (fake->backs, backs + 1);
        }

        if (step.forward)
        {
            fixture.click (forwardButton);
            EXPECT_EQ (fake->forwards, forwards + 1);
        }
    }

    testsupport::writeSnapshot (browser, "studio-browser-history-buttons");
}

// Send to Sampler from a page that did not load sends nothing and says why; once a page loads
// again, it sends.
TEST (StudioBrowserPageState, SendToSamplerFromAPageThatDidNotLoadSendsNothingMovingThePointer)
{
    BrowserOnTheDisplay fixture;
    ASSERT_TRUE (fixture.display.isAvailable());
    auto& browser = fixture.browser;
    ASSERT_TRUE (browser.openUrl ("freesound.org/people/nobody"));
    auto* fake = fixture.view();
    ASSERT_NE (fake, nullptr);
    fake->view.handleLoadFailed ("Could not resolve host");

    // The page's probes, the send's among them, are answered as a page with no media would.
    const auto answerProbes = [&fixture]
    {
        if (auto* page = fixture.view())
            while (page->answerNextEvaluation (true, juce::var ("{}")))
                ;
    };

    fixture.display.click (browser.getSendToSamplerButton());
    ASSERT_TRUE (runUntil ([&]
    {
        answerProbes();
        return fixture.statuses.joinIntoString ("\n").contains ("Live Sampler") || ! fixture.sent.empty();
    }, hangBoundMs));
    EXPECT_TRUE (fixture.sent.empty());
    EXPECT_EQ (fixture.statuses[fixture.statuses.size() - 1],
               "Nothing sent to Live Sampler: the page did not load (Could not resolve host)");
    testsupport::writeSnapshot (browser, "studio-browser-send-after-failed-load");

    // Reload starts another load; the page that then loads is sent.
    fixture.click (browser.getReloadButton());
    fake = fixture.view();
    ASSERT_NE (fake, nullptr);
    fake->view.handlePageFinished ("https://freesound.org/people/nobody", false, false);
    fixture.display.click (browser.getSendToSamplerButton());
    ASSERT_TRUE (runUntil ([&]
    {
        answerProbes();
        return ! fixture.sent.empty();
    }, hangBoundMs)) << fixture.statuses.joinIntoString ("\n");
    EXPECT_EQ (fixture.sent.front().url, "https://freesound.org/people/nobody");
}
