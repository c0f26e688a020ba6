/*
 * Runs the browser component against the real page program instead of the fake view. A small
 * loopback server supplies the pages, and a recording backend passes calls on to the program while
 * keeping its navigation answers. Page loads, script results and process ends arrive later, so the
 * tests poll with runUntil and fetch the view again for each use, because a program that ends
 * takes its view with it. The first test covers loading, refusals, failure and restart; the second
 * covers the sandbox bridge from connection to file handoff.
 */
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/browser/WebKitProcess.h"

#include "main/StandInWindow.h"
#include "support/FakeWebView.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace
{
// Serves two small pages on loopback, one request per connection.
class PageServer final : public juce::Thread
{
public:
    PageServer() : juce::Thread ("test page server")
    {
        // Port 0 lets the system choose a free one. The listener is opened before the thread
        // starts, so getPort() is right as soon as the constructor returns.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    // Closing the listener ends the wait for a connection, which would otherwise hold the thread.
    // It therefore comes before stopThread, which waits up to 4 seconds.
    ~PageServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (4000);
    }

    int getPort() const { return listener.getBoundPort(); }

    void run() override
    {
        while (!threadShouldExit())
        {
            // The caller owns the returned socket; the unique_ptr closes the connection at the end
            // of each round. Null means that the listener was closed or failed, and the thread
            // ends.
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                return;

            // Zeroed and read one byte short, so the text stays terminated.
            char request[4096] = {};
            client->waitUntilReady (true, 4000);
            const auto got = client->read (request, (int) sizeof (request) - 1, false);
            // A failed read gives -1, which is raised to 0 and leads to the front page. From "GET
            // /second HTTP/1.1" the next two steps keep "/second".
            const auto line = juce::String (request, (size_t) juce::jmax (0, got)).upToFirstOccurrenceOf ("\r\n", false, false);
            const auto path = line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
            const auto body = pageFor (path);
            // The length is counted in UTF-8 bytes, as HTTP wants it, not in characters.
            const auto response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                                  + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
            client->write (response.toRawUTF8(), (int) response.getNumBytesAsUTF8());
        }
    }

private:
    // A path that does not start with /second gets the front page. Its video element is there for
    // the media probe, and openWindow() returns a text so that its evaluation has an answer to
    // compare.
    static juce::String pageFor (const juce::String& path)
    {
        if (path.startsWith ("/second"))
            return "<html><head><title>Second Page</title></head><body style='background:#224'><h1 style='color:white'>Second</h1></body></html>";

        return "<html><head><title>Orvane Test Page</title></head><body style='background:#fff'>"
               "<h1>Orvane test page</h1><video id='v' width='320' height='180'></video>"
               "<script>function openWindow() { window.open('/second', '_blank'); return 'asked'; }</script>"
               "</body></html>";
    }

    juce::StreamingSocket listener;
};

// The real program, with the navigation answers kept for the test to read.
class RecordingProcess final : public WebKitView::Backend
{
public:
    RecordingProcess (WebKitView& view, const WebKitView::Options& options)
        : process (view, options, WebKitView::locateProgram())
    {
        latest = this;
    }

    // Clears the pointer only if it still names this object; a newer backend may have been made
    // before this one goes.
    ~RecordingProcess() override
    {
        if (latest == this)
            latest = nullptr;
    }

    void load (const juce::String& url) override { process.load (url); }
    void goBack() override { process.goBack(); }
    void goForward() override { process.goForward(); }
    void reload() override { process.reload(); }
    void evaluate (int id, const juce::String& script) override { process.evaluate (id, script); }
    // Recorded before it is passed on, so the test sees the decision even if the program ends on
    // receiving it.
    void answerNavigation (juce::int64 id, bool allow) override
    {
        answers.push_back ({ id, allow });
        process.answerNavigation (id, allow);
    }
    juce::Component* getEmbeddedComponent() override { return process.getEmbeddedComponent(); }

    // Set by the newest backend and null once that one is destroyed, which tells the test that the
    // page program is gone.
    static inline RecordingProcess* latest = nullptr;
    WebKitProcess process;
    std::vector<std::pair<juce::int64, bool>> answers;
};

struct RealWebView : ::testing::Test
{
    // The factory is shared by the whole process, so it is set before a test makes its browser and
    // the fake is put back afterwards for the other tests.
    RealWebView()
    {
        WebKitView::setBackendFactory ([] (WebKitView& view, const WebKitView::Options& options)
                                       { return std::make_unique<RecordingProcess> (view, options); });
    }

    ~RealWebView() override { testsupport::FakeWebView::install(); }

    // Takes the view afresh for every call: a page program that ends takes its view with it.
    juce::var evaluate (WebKitView* view, const juce::String& script)
    {
        // A missing view and a failed script come back as marker texts, not as test failures. A
        // polling caller then simply finds no match and tries again.
        if (view == nullptr)
            return "<no view>";

        bool done = false;
        juce::var answer;
        view->evaluateJavascript (script, [&] (bool ok, const juce::var& result)
        {
            done = true;
            answer = ok ? result : juce::var ("<failed>");
        });
        testsupport::runUntil ([&] { return done; }, 30000);
        return answer;
    }
};
} // namespace

TEST_F (RealWebView, LoadsALoopbackPageKeepsWindowsInTheViewAndRefusesOtherSchemes)
{
    ASSERT_TRUE (WebKitView::locateProgram().isNotEmpty()) << "orvane-webview is built beside the tests";
    PageServer server;
    ASSERT_GT (server.getPort(), 0);
    const auto base = "http://127.0.0.1:" + juce::String (server.getPort());

    juce::StringArray statuses;
    StudioBrowserComponent browser;
    browser.onStatusMessage = [&] (const juce::String& text, bool) { statuses.add (text); };
    browser.setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (browser);
    // No view exists yet, so the address is kept and loaded once the view is attached.
    ASSERT_TRUE (browser.openUrl (base + "/"));
    browser.attachWebView();
    ASSERT_NE (browser.getBrowserView(), nullptr);

    // Asks for the title until it matches, since an early evaluation can meet the view before the
    // page is there. The bound is longer than the later ones because the program has to start
    // first.
    ASSERT_TRUE (testsupport::runUntil ([&] { return evaluate (browser.getBrowserView(), "document.title").toString() == "Orvane Test Page"; }, 60000))
        << statuses.joinIntoString ("\n");
    EXPECT_EQ (browser.getCurrentUrl(), base + "/");

    // The probe sees the page's video element.
    browser.applyMediaProbeResult (evaluate (browser.getBrowserView(), StudioBrowserComponent::mediaProbeScript()).toString());
    EXPECT_EQ (browser.getCurrentUrl(), base + "/");

    // window.open loads in the same view; no window appears.
    EXPECT_EQ (evaluate (browser.getBrowserView(), "openWindow()").toString(), "asked");
    ASSERT_TRUE (testsupport::runUntil ([&] { return browser.getCurrentUrl() == base + "/second"; }, 30000));
    ASSERT_TRUE (testsupport::runUntil ([&] { return evaluate (browser.getBrowserView(), "document.title").toString() == "Second Page"; }, 30000));
    // The browser's own window is the one component on the desktop; a second would mean that the
    // page had opened another.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 1);

    // A page cannot move itself to a refused address.
    // The recorder goes with its view, so it is looked up at every use.
    const auto recorder = [] { return RecordingProcess::latest; };
    ASSERT_NE (recorder(), nullptr);
    // Earlier loads have left answers of their own, so the refusal is known by the count growing
    // past this one.
    const auto answersBefore = recorder()->answers.size();
    evaluate (browser.getBrowserView(), "location.href = 'data:text/html,<title>Escaped</title>'; 'moved'");
    // Also stops waiting when the recorder is gone, so that the end of the program is reported by
    // the next check and not as a timeout.
    ASSERT_TRUE (testsupport::runUntil ([&] { return recorder() == nullptr || recorder()->answers.size() > answersBefore; }, 30000));
    ASSERT_NE (recorder(), nullptr) << "the page program ended";
    EXPECT_FALSE (recorder()->answers.back().second);
    EXPECT_EQ (evaluate (browser.getBrowserView(), "document.title").toString(), "Second Page");
    EXPECT_EQ (browser.getCurrentUrl(), base + "/second");

    // A page that cannot load says why, and the address stays.
    juce::StreamingSocket closed;
    // Takes a free port and gives it up again, which leaves an address where nothing listens and
    // the connection is refused.
    closed.createListener (0, "127.0.0.1");
    const auto closedPort = closed.getBoundPort();
    closed.close();
    browser.navigateTo ("http://127.0.0.1:" + juce::String (closedPort) + "/");
    ASSERT_TRUE (testsupport::runUntil ([&] { return statuses.joinIntoString ("\n").contains ("Web load error: "); }, 30000));

    // Goes back to a page that loads, so the screenshot has content and the reload after the kill
    // has a known address to return to.
    browser.navigateTo (base + "/second");
    ASSERT_TRUE (testsupport::runUntil ([&] { return evaluate (browser.getBrowserView(), "document.title").toString() == "Second Page"; }, 30000));

    // A screenshot of the real display shows the embedded page.
    const auto shot = testsupport::testOutputFolder().getChildFile ("studio_browser_webkit_1100.png");
    juce::ChildProcess import;

    // The screenshot is for people to look at; where the import command cannot be started, the
    // test goes on without it.
    if (import.start (juce::StringArray { "import", "-window", "root", shot.getFullPathName() }))
        import.waitForProcessToFinish (30000);

    // The page program dying is a message and a placeholder, not a crash.
    ASSERT_NE (recorder(), nullptr) << "the page program ended";
    // kill() treats 0 and negative numbers as process groups, so a missing process id must stop
    // the test before the signal is sent.
    ASSERT_GT (recorder()->process.getProcessId(), 0);
    ::kill (recorder()->process.getProcessId(), SIGKILL);
    ASSERT_TRUE (testsupport::runUntil ([&] { return browser.getBrowserView() == nullptr; }, 30000));
    EXPECT_TRUE (statuses.joinIntoString ("\n").contains ("Web load error: The web view process ended"));
    EXPECT_TRUE (browser.isPlaceholderShowing());

    // Reload starts a new program on the same profile, at the same address.
    testsupport::UserInput::click (browser.getReloadButton());
    // The click makes the new view at once, while its page still has to load and is waited for
    // below.
    ASSERT_NE (browser.getBrowserView(), nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return evaluate (browser.getBrowserView(), "document.title").toString() == "Second Page"; }, 60000));
}

TEST_F (RealWebView, TheStandInsSandboxPageConnectsRunsAScriptAndHandsOverAWav)
{
    testsupport::StandInWindow stand;
    ASSERT_TRUE (stand.start());
    auto& window = *stand.window;
    window.setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (window);

    auto* workspace = window.getWorkspace();
    auto* browser = workspace->getStudioBrowser();
    juce::StringArray statuses;
    // The window has set a handler of its own. It is kept and called after the recording, so the
    // window goes on showing the messages.
    const auto relay = browser->onStatusMessage;
    browser->onStatusMessage = [&] (const juce::String& text, bool isError)
    {
        statuses.add (text);

        if (relay)
            relay (text, isError);
    };

    // The window asks the stand-in for its browser details when the link comes up.
    ASSERT_TRUE (testsupport::runUntil ([&] { return browser->getSandboxAddress().isNotEmpty(); }, 60000));
    EXPECT_TRUE (browser->getSandboxAddress().startsWith ("http://127.0.0.1:"));

    testsupport::UserInput::click (workspace->getViewTab (5));
    testsupport::UserInput::click (browser->getSandboxButton());
    ASSERT_NE (browser->getSandboxView(), nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return browser->isBridgeConnected(); }, 60000)) << statuses.joinIntoString ("\n");
    EXPECT_TRUE (statuses.contains ("Sandbox WebKitGTK bridge connected"));
    EXPECT_FALSE (browser->isOutboxInstalled()) << "the page has the native channel";

    // The page pings; the pong reaches it.
    evaluate (browser->getSandboxView(), "OrvaneSandboxBridge.ping(); 'sent'");
    // Exactly one ping: the ready event that connected the bridge did not count as one.
    ASSERT_TRUE (testsupport::runUntil ([&] { return browser->getPingCount() == 1; }, 30000));
    // The host counts the ping before the page has the pong, so the page is asked separately.
    // Until then __lastPong is undefined and the script gives an empty text.
    ASSERT_TRUE (testsupport::runUntil ([&] {
        return evaluate (browser->getSandboxView(), "window.__lastPong ? window.__lastPong.message : ''").toString()
               == "pong (Orvane JUCE WebKitGTK host, ping #1)"; }, 30000));
    EXPECT_TRUE (browser->getSandboxStatusLabel().getText().contains ("Bridge: Pong #1"));

    // An agent's script runs on the page and hands a WAV back through the checked folder.
    ASSERT_TRUE (browser->runSandboxScript ("Tone", "console.log(6 * 7); orvane.handoffTone();", 5));
    ASSERT_TRUE (testsupport::runUntil ([&] { return statuses.contains ("Sandbox AUDIO handoff accepted: tone.wav"); }, 60000))
        << statuses.joinIntoString ("\n");
    EXPECT_EQ (evaluate (browser->getSandboxView(), "window.__lastScriptOutput").toString(), "42");
    EXPECT_EQ (browser->getLastHandoffFile().getFileName(), "tone.wav");

    const auto shot = testsupport::testOutputFolder().getChildFile ("studio_browser_sandbox_webkit_1100.png");
    juce::ChildProcess import;

    if (import.start (juce::StringArray { "import", "-window", "root", shot.getFullPathName() }))
        import.waitForProcessToFinish (30000);

    // The handler refers to statuses and relay, which are destroyed before the window because they
    // were declared after it. Releasing the views first ends the pages while both still exist.
    browser->releaseWebViews();
}
