#include "main/StandInWindow.h"

#include "main/GenerationSummaryDialog.h"
#include "support/ChildProcessProbe.h"
#include "support/RealWebViews.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::runUntil;

namespace
{
/** The sockets of this process that a web-view host holds too, as a readable list. */
juce::String sharedSockets()
{
    juce::StringArray own;

    for (const auto& [fd, target] : testsupport::descriptorTargets ((int) ::getpid()))
        if (target.startsWith ("socket:"))
            own.add (target);

    juce::StringArray shared;

    for (auto* process : testsupport::RealWebViews::processes())
        for (const auto& [fd, target] : testsupport::descriptorTargets (process->getProcessId()))
            if (own.contains (target))
                shared.add ("web view " + juce::String (process->getProcessId()) + " fd " + juce::String (fd) + " " + target);

    return shared.joinIntoString (", ");
}

bool linkShowsConnected (MainComponent& window)
{
    return window.isBackendConnected() && window.getBackendStatusText().contains ("Server Connected");
}
} // namespace

// A user's session through the real window: a song, a visit to the Browser and its Sandbox, a minute
// back on Arrange, and another song. The web pages' host never holds the window's sockets, the
// link says Connected the whole time, and the second song arrives.
TEST (MainComponentWebViewLink, TheLinkHoldsAcrossABrowserVisitAndTheNextSongArrives)
{
    if (! testsupport::RealWebViews::available())
        GTEST_SKIP() << "no web-view host program or no display";

    const testsupport::RealWebViews real;
    testsupport::StandInWindow stand;
    ASSERT_TRUE (stand.start()) << stand.backend.getLog();
    auto& window = *stand.window;
    ASSERT_TRUE (stand.prepare (window, stand.temp.getChildFile ("output"))) << stand.backend.getLog();
    testsupport::UserInput::showOnDesktop (window);
    auto& panel = *window.getPromptPanel();
    auto* workspace = window.getWorkspace();
    auto* browser = workspace->getStudioBrowser();

    const auto generate = [&] (const juce::String& prompt)
    {
        panel.getComposerEditor().setText (prompt, juce::sendNotification);
        testsupport::UserInput::click (panel.getGenerateButton());

        if (! runUntil ([&] { auto* d = window.getGeneration().getSummaryDialog(); return d != nullptr && d->isVisible(); }, 90000))
            return false;

        window.getGeneration().getSummaryDialog()->setVisible (false);
        return runUntil ([&] { return ! stand.appState.isGenerating() && ! panel.isGenerating(); }, 20000);
    };

    ASSERT_TRUE (generate ("lofi 85 BPM chill")) << stand.backend.getLog();
    EXPECT_GE (workspace->getArrangementView()->getTrackCount(), 3);

    // The Browser, then its Sandbox page: two web-view hosts start.
    ASSERT_TRUE (runUntil ([&] { return browser->getSandboxAddress().isNotEmpty(); }, 60000));
    testsupport::UserInput::click (workspace->getViewTab (5));
    ASSERT_TRUE (runUntil ([&] { return testsupport::RealWebViews::processes().size() == 1; }, 30000));
    testsupport::UserInput::click (browser->getSandboxButton());
    ASSERT_TRUE (runUntil ([&] { return testsupport::RealWebViews::processes().size() == 2; }, 30000));
    ASSERT_TRUE (runUntil ([&] { return browser->isBridgeConnected(); }, 60000));
    EXPECT_EQ (sharedSockets(), "");

    testsupport::UserInput::click (workspace->getViewTab (0));
    ASSERT_EQ (workspace->getViewMode(), 0);

    // A minute on Arrange: the link is looked at every quarter second and must never drop.
    const auto end = juce::Time::getMillisecondCounter() + 60000u;
    int looks = 0, drops = 0;
    juce::String firstDrop;

    while (juce::Time::getMillisecondCounter() < end)
    {
        testsupport::pumpMessages (250);
        ++looks;

        if (! linkShowsConnected (window))
        {
            if (drops++ == 0)
                firstDrop = window.getBackendStatusText() + " after " + juce::String (looks / 4) + " s";
        }
    }

    EXPECT_EQ (drops, 0) << "first drop: " << firstDrop;
    EXPECT_GE (looks, 200);
    EXPECT_EQ (sharedSockets(), "");

    ASSERT_TRUE (generate ("dusty boom bap 90 BPM")) << stand.backend.getLog();
    EXPECT_GE (workspace->getArrangementView()->getTrackCount(), 3);
    EXPECT_TRUE (linkShowsConnected (window)) << window.getBackendStatusText();

    browser->releaseWebViews();
    stand.close();
}
