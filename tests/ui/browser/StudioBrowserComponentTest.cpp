/*
 * Exercises the Studio Browser component with a fake web view that records page loads, navigation
 * answers and script evaluations. Tests put the component on the desktop, act through clicks or by
 * calling the view's handlers directly, and then compare the fake's records with the component's
 * tabs, marks and messages. Page state comes back as JSON probe results, which set the address and
 * media time that the In and Out marks and the sampler selection are built from. The last test
 * repeats the main path inside the full window, where the browser also hands text to the agent's
 * composer.
 */
#include "ui/browser/StudioBrowserComponent.h"

#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "state/AppState.h"
#include "support/FakeWebView.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/PostedMessages.h"
#include "ui/workspace/VisualizationPanel.h"
#include "ui/prompt/PromptPanel.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::FakeWebView;

namespace
{
// Holds one browser for the test and collects what it reports through its callbacks. No web view
// exists until a test attaches one.
struct BrowserFixture : ::testing::Test
{
    BrowserFixture()
    {
        browser.setSize (1100, 560);
        // Messages pile up in order over the whole test, while the error flag describes the latest
        // one alone.
        browser.onStatusMessage = [this] (const juce::String& text, bool isError)
        {
            statuses.add (text);
            lastWasError = isError;
        };
        browser.onSendToSampler = [this] (const StudioBrowserComponent::SamplerCaptureSelection& s) { sent.push_back (s); };
    }

    // Matches the fake to the component's current view by address, so it returns null while there
    // is none. After a release or a crash it finds the replacement, so a pointer kept from before
    // must not be reused.
    FakeWebView* view() const
    {
        for (auto* fake : FakeWebView::all())
            if (&fake->view == browser.getBrowserView())
                return fake;

        return nullptr;
    }

    // The component is put on the desktop first, so the view is created for one that is already in
    // a window.
    void attachOnDesktop()
    {
        testsupport::UserInput::showOnDesktop (browser);
        browser.attachWebView();
        ASSERT_NE (view(), nullptr);
    }

    StudioBrowserComponent browser;
    juce::StringArray statuses;
    bool lastWasError = false;
    std::vector<StudioBrowserComponent::SamplerCaptureSelection> sent;
};
} // namespace

TEST_F (BrowserFixture, MakesNoWebViewBeforeItIsAttachedAndRebuildsItAfterAMove)
{
    EXPECT_TRUE (browser.isPlaceholderShowing());
    EXPECT_EQ (browser.getPlaceholderText(),
               "Studio Browser is lazy-loaded. Click Browser tab or Pop Out to initialize the WebKitGTK web view.");
    EXPECT_TRUE (FakeWebView::all().empty());
    EXPECT_TRUE (browser.openUrl ("freesound.org/search?q=kick"));
    EXPECT_TRUE (FakeWebView::all().empty()) << "an address alone starts no view";

    attachOnDesktop();
    EXPECT_FALSE (browser.isPlaceholderShowing());
    EXPECT_EQ (view()->loads.joinIntoString ("|"), "https://freesound.org/search?q=kick");
    EXPECT_TRUE (view()->options.dataFolder.getFullPathName().endsWith ("Orvane/WebKit/Web"));
    EXPECT_FALSE (view()->options.nativeIntegration);
    // The web data folder and its parent must both be private to the user.
    for (const auto& folder : { view()->options.dataFolder, view()->options.dataFolder.getParentDirectory() })
    {
        struct stat info {};
        ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u) << folder.getFullPathName();
    }

    // The second tab and the Out mark are set up here so that the checks after the rebuild can
    // show they survive losing the view.
    browser.openUrl ("splice.com/sounds");
    browser.markOut();
    const auto tabsBefore = browser.getTabs().size();

    browser.releaseWebViews();
    EXPECT_EQ (browser.getBrowserView(), nullptr);
    EXPECT_TRUE (browser.isPlaceholderShowing());
    EXPECT_EQ (browser.getPlaceholderText(), "Reconnecting Studio Browser to window...");
    // Still counts as attached although the view is gone. That sets this state apart from a
    // browser never opened, and the placeholder text differs accordingly.
    EXPECT_TRUE (browser.isWebViewAttached());

    browser.ensureWebView();
    ASSERT_NE (view(), nullptr);
    // A new fake starts with an empty record, so this single entry also shows that the other tab's
    // page was not loaded.
    EXPECT_EQ (view()->loads.joinIntoString ("|"), "https://splice.com/sounds") << "the new view reloads the current page";
    EXPECT_EQ (browser.getTabs().size(), tabsBefore);
    EXPECT_TRUE (browser.hasOutMark());
    testsupport::writeSnapshot (browser, "studio_browser_1100");
}

TEST_F (BrowserFixture, TabsKeepTheFirstReuseOpenAddressesAndShortenLongTitles)
{
    attachOnDesktop();

    // The start page and site1 to site7 fill the eight tabs. site8 then pushes out site1 at index
    // 1, so site2 moves down to index 1 and site8 takes index 7.
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE (browser.openUrl ("site" + juce::String (i) + ".com"));

    ASSERT_EQ (browser.getTabs().size(), 8u);
    EXPECT_EQ (browser.getTabs()[0].url, "https://www.youtube.com/");
    EXPECT_EQ (browser.getTabs()[1].url, "https://site2.com") << "the 9th address (site8) dropped tab 1 (site1)";
    EXPECT_EQ (browser.getActiveTab(), 7);
    EXPECT_EQ (browser.getTabs()[7].url, "https://site8.com");

    // Reopening an open address selects its tab; a title given with it renames the tab.
    browser.openUrl ("https://site4.com", "Drum Breaks");
    EXPECT_EQ (browser.getTabs().size(), 8u);
    EXPECT_EQ (browser.getTabs()[(size_t) browser.getActiveTab()].url, "https://site4.com");
    EXPECT_EQ (browser.getTabs()[(size_t) browser.getActiveTab()].title, "Drum Breaks");
    // Choosing an open tab by its address also loads the page again in the shared view.
    EXPECT_EQ (view()->loads[view()->loads.size() - 1], "https://site4.com");

    browser.openUrl ("https://site5.com", "ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    // Of 25 characters the first 21 are kept, and the three dots bring the label to 24.
    EXPECT_EQ (browser.getTabButton (browser.getActiveTab()).getButtonText(), "ABCDEFGHIJKLMNOPQRSTU...");
    browser.openUrl ("https://site6.com", "ABCDEFGHIJKLMNOPQRSTUVWX"); // 24 characters
    // Exactly 24 characters still fit, so nothing is cut.
    EXPECT_EQ (browser.getTabButton (browser.getActiveTab()).getButtonText(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    testsupport::writeSnapshot (browser, "studio_browser_eight_tabs");

    // Clicking a tab selects it; closing tabs down to one hides the strip.
    testsupport::UserInput::click (browser.getTabButton (0));
    EXPECT_EQ (browser.getActiveTab(), 0);
    EXPECT_EQ (browser.getCurrentUrl(), "https://www.youtube.com/");

    // Closing index 1 moves the later tabs down, so the same index is clicked until the start page
    // alone is left.
    while (browser.getTabs().size() > 1)
        testsupport::UserInput::click (browser.getCloseButton (1));

    EXPECT_FALSE (browser.getTabButton (0).isVisible());
    EXPECT_EQ (browser.getHeaderHeight (1100), 62);
}

TEST_F (BrowserFixture, RejectedAddressesLoadNothingAndSayWhyOnItsOwnDisplay)
{
    attachOnDesktop();
    // Attaching has already loaded the start page, so refusals are judged by this count staying
    // the same.
    const auto loadsBefore = view()->loads.size();

    auto& field = browser.getAddressField();
    testsupport::UserInput::click (field);
    // Setting the text silently leaves the Return key as the one thing that can start the
    // navigation.
    field.setText ("not a web address", juce::dontSendNotification);
    testsupport::UserInput::press (field, juce::KeyPress (juce::KeyPress::returnKey));

    // Joining the list also proves that exactly one message was sent.
    EXPECT_EQ (statuses.joinIntoString ("|"), "Blocked unsafe or invalid URL: not a web address");
    EXPECT_TRUE (lastWasError);
    EXPECT_EQ (view()->loads.size(), loadsBefore);
    EXPECT_EQ (browser.getCurrentUrl(), "https://www.youtube.com/");

    const auto longText = "javascript:" + juce::String::repeatedString ("x", 100);
    EXPECT_FALSE (browser.openUrl (longText));
    // The address has 11 + 100 = 111 characters; the message quotes the first 80, that is
    // "javascript:" and 69 of the x's.
    EXPECT_EQ (statuses[1], "Blocked unsafe or invalid URL: " + longText.substring (0, 80));

    // Return in sandbox mode goes back to web mode first.
    browser.setSandboxMode (true);
    field.setText ("freesound.org", juce::dontSendNotification);
    browser.navigateFromAddressField();
    EXPECT_FALSE (browser.isSandboxMode());
    EXPECT_EQ (browser.getCurrentUrl(), "https://freesound.org");
}

TEST_F (BrowserFixture, ThePageCannotOpenWindowsOrReachRefusedAddresses)
{
    attachOnDesktop();
    auto* fake = view();

    // Requests are answered in the order they come in, and the second part of each answer says
    // whether the navigation may go on.
    fake->view.handleNavigationRequest (1, "file:///etc/passwd");
    fake->view.handleNavigationRequest (2, "javascript:alert(1)");
    fake->view.handleNavigationRequest (3, "about:blank");
    fake->view.handleNavigationRequest (4, "https://freesound.org/people/x/");
    // Checked with ASSERT because the answers are indexed next.
    ASSERT_EQ (fake->answers.size(), 4u);
    EXPECT_FALSE (fake->answers[0].second);
    EXPECT_FALSE (fake->answers[1].second);
    EXPECT_TRUE (fake->answers[2].second);
    EXPECT_TRUE (fake->answers[3].second);
    EXPECT_EQ (browser.getCurrentUrl(), "https://freesound.org/people/x/") << "an allowed navigation is followed";
    EXPECT_EQ (browser.getTabs()[0].title, "Freesound") << "a move to another host renames the tab";

    const auto loadsBefore = fake->loads.size();
    fake->view.handleNewWindowRequest ("https://splice.com/sounds/x");
    EXPECT_EQ (fake->loads.size(), loadsBefore + 1);
    EXPECT_EQ (fake->loads[fake->loads.size() - 1], "https://splice.com/sounds/x") << "window.open loads in the same view";
    fake->view.handleNewWindowRequest ("file:///etc/passwd");
    // The refused address adds no load, so the count still includes just the one from the allowed
    // request.
    EXPECT_EQ (fake->loads.size(), loadsBefore + 1);

    fake->view.handleLoadFailed ("Could not resolve host");
    EXPECT_EQ (statuses[statuses.size() - 1], "Web load error: Could not resolve host");
}

TEST_F (BrowserFixture, ADyingPageProcessShowsAMessageAndReloadMakesANewView)
{
    attachOnDesktop();
    browser.openUrl ("freesound.org");
    view()->view.handleProcessEnded ("The web page process stopped (crashed)");
    EXPECT_EQ (statuses[statuses.size() - 1], "Web load error: The web page process stopped (crashed)");

    // The report comes in through the view that is to be removed, so its removal is waited for and
    // not expected at once.
    ASSERT_TRUE (testsupport::runUntil ([this] { return browser.getBrowserView() == nullptr; }, 10000));
    EXPECT_TRUE (browser.isPlaceholderShowing());
    EXPECT_TRUE (browser.getPlaceholderText().contains ("Press R to reload"));

    testsupport::UserInput::click (browser.getReloadButton());
    ASSERT_NE (view(), nullptr);
    // The first load of the new view is the page that was open at the crash, not the start page.
    EXPECT_EQ (view()->loads[0], "https://freesound.org");
    EXPECT_FALSE (browser.isPlaceholderShowing());
}

TEST_F (BrowserFixture, MarksFollowTheLiveMediaTimeAndGiveTheSamplerASection)
{
    attachOnDesktop();
    browser.openUrl ("https://www.youtube.com/watch?v=abc");

    // In asks the page for its live time first.
    testsupport::UserInput::click (browser.getInButton());
    // On a loaded machine the page's own media poll may have asked first; each is answered alike.
    const juce::var live (R"({"href":"https://www.youtube.com/watch?v=abc","hasVideo":true,"currentTime":12.34,"duration":300})");
    ASSERT_TRUE (view()->answerNextEvaluation (true, live));
    // Stops once the mark is set or no evaluation is left to answer, so it cannot hang if the mark
    // never comes.
    while (! browser.hasInMark() && view()->answerNextEvaluation (true, live))
        ;
    EXPECT_TRUE (browser.hasInMark());
    // Mark times are kept to a tenth of a second: 12.34 becomes 12.3, and the button shows whole
    // seconds.
    EXPECT_DOUBLE_EQ (browser.getInTime(), 12.3);
    EXPECT_EQ (browser.getInButton().getButtonText(), "In 0:12");

    // An Out before the In is kept; the selection then starts at the In with the default length.
    browser.applyMediaProbeResult (R"({"href":"","hasVideo":true,"currentTime":5.0,"duration":300})");
    browser.markOut();
    EXPECT_TRUE (browser.hasOutMark());
    // Out at 5.0 minus In at 12.3 would be negative, so the Out is ignored here and the default of
    // 30 seconds applies.
    auto selection = browser.getSamplerCaptureSelection();
    EXPECT_DOUBLE_EQ (selection.startSeconds, 12.3);
    EXPECT_DOUBLE_EQ (selection.lengthSeconds, 30.0);

    struct Case
    {
        // The first two values are the marked times, the last two the selection expected from
        // them.
        double in, out, start, length;
    };

    // The length is held between 2 and 120 seconds: 10 to 200 would be 190 and gives 120, 10 to 11
    // would be 1 and gives 2, and 0 to 45.5 stays as it is.
    for (const auto& c : { Case { 10, 200, 10, 120 }, Case { 10, 11, 10, 2 }, Case { 0, 45.5, 0, 45.5 } })
    {
        // A mark takes the time of the latest probe, so each mark needs its own probe result
        // first. Without an address in the result, the page stays the same.
        browser.applyMediaProbeResult (juce::String (R"({"hasVideo":true,"duration":300,"currentTime":)") + juce::String (c.in) + "}");
        browser.markIn();
        browser.applyMediaProbeResult (juce::String (R"({"hasVideo":true,"duration":300,"currentTime":)") + juce::String (c.out) + "}");
        browser.markOut();
        selection = browser.getSamplerCaptureSelection();
        EXPECT_DOUBLE_EQ (selection.startSeconds, c.start);
        EXPECT_DOUBLE_EQ (selection.lengthSeconds, c.length);
        EXPECT_DOUBLE_EQ (selection.durationSeconds, 300.0);
    }

    // The same video with a time parameter keeps the marks; another video clears them.
    browser.navigateTo ("https://youtu.be/abc?t=20");
    // Both address forms name the video abc, so the short link and its time do not count as a
    // change of video.
    EXPECT_TRUE (browser.hasInMark());
    browser.navigateTo ("https://www.youtube.com/watch?v=other");
    EXPECT_FALSE (browser.hasInMark());
    EXPECT_FALSE (browser.hasOutMark());
    // The media state must go along with the marks, or the old video's time and duration would
    // leak into the next selection.
    EXPECT_FALSE (browser.getMediaState().hasMedia);
    EXPECT_EQ (browser.getInButton().getButtonText(), "In");

    // Without media or marks the address's time decides.
    browser.navigateTo ("https://www.youtube.com/watch?v=third&t=90");
    selection = browser.getSamplerCaptureSelection();
    // The start comes from t=90, the length is the default, and the duration stays 0 because no
    // media has reported one.
    EXPECT_DOUBLE_EQ (selection.startSeconds, 90.0);
    EXPECT_DOUBLE_EQ (selection.lengthSeconds, 30.0);
    EXPECT_DOUBLE_EQ (selection.durationSeconds, 0.0);

    browser.sendToSampler();
    ASSERT_EQ (sent.size(), 1u);
    // The sampler receives the whole address, time parameter included.
    EXPECT_EQ (sent[0].url, "https://www.youtube.com/watch?v=third&t=90");
}

TEST_F (BrowserFixture, ARightClickClearsAMarkAndLeavesItCleared)
{
    attachOnDesktop();
    browser.applyMediaProbeResult (R"({"hasVideo":true,"currentTime":42,"duration":300})");
    browser.markOut();
    ASSERT_TRUE (browser.hasOutMark());

    auto& out = browser.getOutButton();
    testsupport::UserInput::rightClick (out, out.getLocalBounds().getCentre());

    // Whatever the page answers now, nothing sets the mark again.
    while (view()->answerNextEvaluation (true, R"({"hasVideo":true,"currentTime":42,"duration":300})"))
        testsupport::pumpMessages (20);

    EXPECT_FALSE (browser.hasOutMark());
    EXPECT_EQ (out.getButtonText(), "Out");
}

TEST_F (BrowserFixture, ProbeTicksStayOneAtATimeAndApplyWhatThePageReports)
{
    attachOnDesktop();
    ASSERT_TRUE (testsupport::runUntil ([this] { return view()->evaluations.size() == 1; }, 10000));
    // Two probe intervals pass while the first probe is unanswered; the number of waiting
    // evaluations must not grow.
    ASSERT_TRUE (testsupport::runTimersDueWithin (StudioBrowserComponent::probeIntervalMs * 2));
    EXPECT_EQ (view()->evaluations.size(), 1u) << "no second probe while one is out";
    EXPECT_TRUE (view()->evaluations[0].second.contains ("querySelectorAll(\"video, audio\")"));

    view()->answerNextEvaluation (true, R"({"href":"https://www.youtube.com/watch?v=zz","hasVideo":true,"currentTime":61.2,"duration":200})");
    // The address reported by the page becomes the current one, so moves made inside the page are
    // followed too.
    EXPECT_EQ (browser.getCurrentUrl(), "https://www.youtube.com/watch?v=zz");
    EXPECT_TRUE (browser.getMediaState().hasMedia);
    EXPECT_DOUBLE_EQ (browser.currentMediaTime(), 61.2);
    // An answered evaluation leaves the list, so one entry here means that a new probe has gone
    // out.
    ASSERT_TRUE (testsupport::runUntil ([this] { return view()->evaluations.size() == 1; }, 10000));

    // A failed probe changes nothing; a plain text is a page address.
    view()->answerNextEvaluation (false, {});
    EXPECT_DOUBLE_EQ (browser.currentMediaTime(), 61.2);
    browser.applyMediaProbeResult ("https://www.youtube.com/watch?v=zz#x");
    // Only the fragment #x differs, so it is still the same video and its media state is kept.
    EXPECT_TRUE (browser.getMediaState().hasMedia);
}

TEST (StudioBrowserMediaTime, FormatsClockTimes)
{
    // Rounding comes before the split into minutes and seconds, so 59.96 gives 1:00 and not 0:59.
    // An hour part appears when needed: 3725 = 3600 + 2 * 60 + 5 gives 1:02:05. Negative and
    // not-a-number times read 0:00.
    const std::pair<double, const char*> cases[] = { { 59.96, "1:00" }, { 3725.0, "1:02:05" }, { -3.0, "0:00" },
                                                     { 65.0, "1:05" },  { 3723.0, "1:02:03" }, { std::nan (""), "0:00" } };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (StudioBrowserComponent::formatMediaTime (seconds), juce::String (text)) << seconds;
}

TEST_F (BrowserFixture, NarrowWidthsMoveTheActionsToASecondRow)
{
    browser.setSize (1100, 400);
    EXPECT_EQ (browser.getHeaderHeight (1100), 62);
    // The second row adds 30 to the height of 62.
    EXPECT_EQ (browser.getHeaderHeight (600), 92);
    // getHeaderHeight answers for a given width without changing the layout, so the component must
    // really be resized before positions are compared.
    browser.setSize (600, 400);
    EXPECT_GT (browser.getAskAgentButton().getY(), browser.getBookmarkButton (0)->getY());
    browser.setSandboxMode (true);
    // Sandbox mode needs no address or action rows, so the header is lower than in web mode even
    // at this narrow width.
    EXPECT_EQ (browser.getHeaderHeight (600), 32);
    EXPECT_TRUE (browser.getSandboxStatusLabel().isVisible());
    EXPECT_FALSE (browser.getAddressField().isVisible());
    testsupport::writeSnapshot (browser, "studio_browser_sandbox_narrow");
}

TEST (StudioBrowserInTheWindow, TheBrowserTabAndASponsorLinkOpenPagesInTheRealView)
{
    // The folder, settings and engine serve both window sizes, while each pass builds a new
    // window.
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;

    for (const auto size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        // Records from the previous size must go, or the emptiness check and the search for the
        // newest view could pick up an old one.
        FakeWebView::all().clear();
        MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window.setSize (size.x, size.y);
        testsupport::UserInput::showOnDesktop (window);
        auto* workspace = window.getWorkspace();
        ASSERT_NE (workspace, nullptr);
        auto* browser = workspace->getStudioBrowser();
        // Building and showing the window must not start a web view; opening the browser tab does.
        EXPECT_TRUE (FakeWebView::all().empty());

        testsupport::UserInput::click (workspace->getViewTab (5));
        ASSERT_TRUE (testsupport::runUntil ([&] { return browser->getBrowserView() != nullptr; }, 10000));
        EXPECT_TRUE (browser->isShowing());
        EXPECT_FALSE (browser->isPlaceholderShowing());
        auto* fake = FakeWebView::newest();
        ASSERT_NE (fake, nullptr);
        EXPECT_EQ (fake->loads[0], "https://www.youtube.com/");

        // A bookmark, as a user clicks it.
        testsupport::UserInput::click (*browser->getBookmarkButton (2));
        // The bookmark loads in the view that is already there and replaces the page in the
        // current tab.
        EXPECT_EQ (fake->loads[fake->loads.size() - 1], "https://freesound.org/");

        // What another panel hands over (a sponsor card's link) lands in a tab of the same view.
        ASSERT_TRUE (workspace->openUrlInStudioBrowser ("splice.com/sounds", "Splice Sounds"));
        EXPECT_EQ (fake->loads[fake->loads.size() - 1], "https://splice.com/sounds");
        // The bookmark opened no tab of its own, so these two are the first tab and the one for
        // the link handed over.
        EXPECT_EQ (browser->getTabs().size(), 2u);
        EXPECT_EQ (browser->getTabs()[1].title, "Splice Sounds");

        // Ask Agent puts the page into the agent's composer; nothing is sent yet.
        testsupport::UserInput::click (browser->getAskAgentButton());
        EXPECT_EQ (window.getPromptPanel()->getComposerText(), "https://splice.com/sounds");
        browser->handleSandboxEvent ("ask_agent", util::parseJson (R"({"text": "  find a kick  "})"));
        // The text is trimmed and put in front of the current address, and the result replaces
        // what the composer held before.
        EXPECT_EQ (window.getPromptPanel()->getComposerText(), "Reference page: find a kick - https://splice.com/sounds");

        testsupport::writeSnapshot (window, "studio_browser_window_" + juce::String (size.x));
        // The view is let go while the window still exists, before the end of the pass destroys
        // both.
        browser->releaseWebViews();
    }
}
