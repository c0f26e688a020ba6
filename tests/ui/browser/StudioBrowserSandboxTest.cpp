/*
 * Drives the sandbox side of the browser component against a fake page view: events, drained
 * batches and token-bearing messages go in, and the tests read back status texts, replies and the
 * scripts the view was asked to evaluate. The base fixture collects the statuses and finds the
 * fake behind the component. The derived fixture adds a temporary sandbox folder with a handoff
 * folder inside it and gathers the files handed over. Where a test needs a sandbox address, the
 * browser details are applied before the view is opened, and the view must be open before its
 * evaluations can be read.
 */
#include "ui/browser/StudioBrowserComponent.h"

#include "support/FakeWebView.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/PostedMessages.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testsupport::FakeWebView;

namespace
{
juce::var json (const char* text) { return util::parseJson (text); }

// Nothing is on the desktop until showSandbox() runs, so parsing and script checks can be tested
// with no sandbox view at all.
struct SandboxFixture : ::testing::Test
{
    SandboxFixture()
    {
        browser.setSize (1100, 560);
        browser.onStatusMessage = [this] (const juce::String& text, bool isError)
        {
            // Both lists grow by one entry per message, so the same index in statuses and errors
            // belongs to the same message.
            statuses.add (text);
            errors.add (isError ? "error" : "info");
        };
    }

    // Matches by the address of the view the browser holds now, since other fakes, such as the
    // main page's, may be in the list too. Gives null until the sandbox has been opened.
    FakeWebView* sandbox() const
    {
        for (auto* fake : FakeWebView::all())
            if (&fake->view == browser.getSandboxView())
                return fake;

        return nullptr;
    }

    // Opens the sandbox as a user would, through its button. A gtest ASSERT returns from the
    // function it stands in, so this helper has to return void.
    void showSandbox()
    {
        testsupport::UserInput::showOnDesktop (browser);
        browser.attachWebView();
        testsupport::UserInput::click (browser.getSandboxButton());
        ASSERT_NE (sandbox(), nullptr);
    }

    // The host commands the page was sent, by their evaluated hand-over.
    juce::StringArray commandsSent() const
    {
        juce::StringArray sent;

        // The hand-over is a function called in place with the command as its argument. The text
        // after the first "})(" less the two characters that close the call is the command's JSON,
        // which the tests parse again.
        for (const auto& e : sandbox()->evaluations)
            if (e.second.contains ("onHostCommand"))
                sent.add (e.second.fromFirstOccurrenceOf ("})(", false, false).dropLastCharacters (2));

        return sent;
    }

    // With no status yet the index is -1, for which juce::StringArray gives an empty string
    // instead of failing.
    juce::String lastStatus() const { return statuses[statuses.size() - 1]; }

    StudioBrowserComponent browser;
    juce::StringArray statuses, errors;
};
} // namespace

TEST_F (SandboxFixture, BrowserInfoSetsTheSandboxPageAndKeepsOnlyLoopbackPages)
{
    // Valid JSON that is not an object is refused just as broken text is, and the schema version
    // keeps its default.
    EXPECT_FALSE (browser.applyBrowserInfo ("[1, 2]"));
    EXPECT_FALSE (browser.applyBrowserInfo ("not json"));
    EXPECT_EQ (browser.getSchemaVersion(), 1);

    ASSERT_TRUE (browser.applyBrowserInfo (R"({"schema_version": 0, "sandbox_url": "http://127.0.0.1:18421/sandbox",
        "bookmarks": [{"label": "Docs", "url": "localhost:18421/docs"}, {"label": "", "url": "x.com"}, {"label": "Bad", "url": "javascript:x"}, 7]})"));
    EXPECT_EQ (browser.getSchemaVersion(), 1);
    EXPECT_EQ (browser.getSandboxOrigin(), "http://127.0.0.1:18421");
    // The sandbox address is held apart from the browser's own, which stays at its start page.
    EXPECT_EQ (browser.currentAddress(), "https://www.youtube.com/");
    ASSERT_EQ (browser.getBookmarks().size(), 1u);
    EXPECT_EQ (browser.getBookmarks()[0].url, "http://localhost:18421/docs");

    // An address off this machine may not become the page that hands files into the project.
    ASSERT_TRUE (browser.applyBrowserInfo (R"({"sandbox_url": "https://evil.example/sandbox", "sandbox_dir": "/tmp/x", "bookmarks": []})"));
    // The refused address also clears the loopback one set above; the earlier page does not
    // linger. The folder from the same message is still taken.
    EXPECT_EQ (browser.getSandboxAddress(), "");
    EXPECT_EQ (browser.getSandboxOrigin(), "");
    EXPECT_EQ (browser.getSandboxFolder(), "/tmp/x");
    EXPECT_EQ (browser.getBookmarks().size(), 4u) << "an empty server list leaves the defaults";
}

// Checks the range before the conversion: 9223372036854775808 is one more than the largest int64,
// and -1e300 is far below the smallest, so both give 0. 41.9 loses its fraction, and the text "12"
// is read as a number.
TEST_F (SandboxFixture, APingNumberBeyondAWholeNumberComesBackAsZero)
{
    browser.applyBrowserInfo (R"({"sandbox_url": "http://127.0.0.1:18421/sandbox"})");
    showSandbox();

    // As the page's drained outbox brings them; JUCE's own conversion of 2^63 is undefined.
    for (const auto& [text, seq] : { std::pair { R"({"seq": 9223372036854775808})", (juce::int64) 0 },
                                     std::pair { R"({"seq": -1e300})", (juce::int64) 0 },
                                     std::pair { R"({"seq": 41.9})", (juce::int64) 41 },
                                     std::pair { R"({"seq": "12"})", (juce::int64) 12 } })
    {
        // Wraps the payload as a drained batch of one ping. The default of -1 in the check below
        // tells a missing seq from a seq of 0.
        browser.handleDrainResult (juce::String (R"([{"eventId": "sandbox_ping", "payload": )") + text + "}]");
        EXPECT_EQ ((juce::int64) browser.getLastReply().getProperty ("seq", -1), seq) << text;
    }
}

TEST_F (SandboxFixture, ReadyAndPingConnectTheBridgeAndGetTheExactPong)
{
    browser.applyBrowserInfo (R"({"sandbox_url": "http://127.0.0.1:18421/sandbox"})");
    showSandbox();
    EXPECT_EQ (sandbox()->loads[0], "http://127.0.0.1:18421/sandbox");
    EXPECT_TRUE (sandbox()->options.nativeIntegration);
    EXPECT_TRUE (sandbox()->options.dataFolder.getFullPathName().endsWith ("Orvane/WebKit/Sandbox"));

    // An envelope with no type is enough to connect the bridge.
    browser.handleSandboxEvent ("orvane_sandbox", json ("{}"));
    EXPECT_TRUE (browser.isBridgeConnected());
    EXPECT_EQ (lastStatus(), "Sandbox WebKitGTK bridge connected");
    browser.handleSandboxEvent ("orvane_sandbox", "just text");
    // The count of 1 also shows that applying the details and opening the view reported no status
    // of their own.
    EXPECT_EQ (statuses.size(), 1) << "a text envelope is ignored";

    // Event names are trimmed and lower-cased before they are matched. This ping brings neither
    // seq nor nonce, so the reply takes both from the ping count: 1 and orvane-pong-1.
    browser.handleSandboxEvent ("  SANDBOX_PING ", json (R"({"cross_origin_isolated": true})"));
    EXPECT_EQ (util::toJson (browser.getLastReply()),
               R"J({"type": "pong", "seq": 1, "nonce": "orvane-pong-1", "status": "connected", "host": "Orvane", )J"
               R"J("origin": "http://127.0.0.1:18421", "coopCoep": true, "pingCount": 1, "message": "pong (Orvane JUCE WebKitGTK host, ping #1)"})J");
    EXPECT_EQ (lastStatus(), "Sandbox bridge ping #1 -> pong");
    EXPECT_TRUE (browser.getSandboxStatusLabel().getText().contains (" | Bridge: Pong #1"));
    EXPECT_EQ (browser.getSandboxButton().getButtonText(), "Sandbox [OK]");

    // The page's own seq and nonce come back; a ready that pings is answered as a ping.
    browser.handleSandboxEvent ("orvane_sandbox", json (R"({"type": "SANDBOX_PING", "nonce": "abc", "seq": 41})"));
    // These values came inside an envelope whose type names the event, again in capitals. The
    // page's own nonce and seq win over the counted ones.
    EXPECT_EQ (browser.getLastReply().getProperty ("nonce", {}).toString(), "abc");
    EXPECT_EQ ((int) browser.getLastReply().getProperty ("seq", 0), 41);
    EXPECT_TRUE ((bool) browser.getLastReply().getProperty ("coopCoep", false)) << "isolation stays as last reported";
    // Marks where the statuses of the next event begin. The check below looks only at the text
    // after the last earlier status, so the first "bridge connected" message does not spoil it.
    const auto before = statuses.size();
    browser.handleSandboxEvent ("sandbox_ready", json (R"({"ping": true})"));
    // The three are the plain ping, the ping in the envelope and the ready event with ping set.
    EXPECT_EQ (browser.getPingCount(), 3);
    EXPECT_FALSE (statuses.joinIntoString ("|").fromLastOccurrenceOf (statuses[before - 1], false, false).contains ("bridge connected"));

    // Both channels carry each pong, with the same object.
    const auto& evaluations = sandbox()->evaluations;
    ASSERT_FALSE (evaluations.empty());
    EXPECT_TRUE (evaluations.back().second.contains ("onHostReply"));
    // The ready event carried no nonce, so the third pong is numbered by the count even though the
    // second one echoed "abc".
    EXPECT_TRUE (evaluations.back().second.contains ("\"nonce\": \"orvane-pong-3\""));
    testsupport::writeSnapshot (browser, "studio_browser_sandbox_connected");
}

TEST_F (SandboxFixture, ScriptsAreCheckedQueuedUntilTheBridgeIsUpAndPausedWhileRecording)
{
    browser.applyBrowserInfo (R"({"sandbox_url": "http://127.0.0.1:18421/sandbox"})");
    // The checks on the script come before any question of a view or a bridge, so these refusals
    // need no sandbox on screen.
    EXPECT_FALSE (browser.runSandboxScript ("T", "   ", 5));
    EXPECT_EQ (lastStatus(), "Rejected empty sandbox script");
    // One character over the limit; the 4000 characters sent further down are still accepted.
    EXPECT_FALSE (browser.runSandboxScript ("T", juce::String::repeatedString ("x", 4001), 5));
    EXPECT_EQ (lastStatus(), "Rejected sandbox script exceeding 4000 char limit");
    EXPECT_EQ (errors[errors.size() - 1], "error");

    showSandbox();
    // True means accepted, not run: the bridge is not up yet, so the script waits. There is room
    // for one waiting script, and the second call replaces the first.
    EXPECT_TRUE (browser.runSandboxScript ("First", "console.log(1)", 5));
    EXPECT_TRUE (browser.runSandboxScript ("T", juce::String::repeatedString ("y", 4000), 0));
    EXPECT_EQ (lastStatus(), "Sandbox booting - queued script: T");
    EXPECT_TRUE (browser.getSandboxStatusLabel().getText().contains ("Queued: T"));
    EXPECT_TRUE (commandsSent().isEmpty());

    browser.handleSandboxEvent ("sandbox_ready", json ("{}"));
    auto sent = commandsSent();
    ASSERT_EQ (sent.size(), 1) << "only the newer script reaches the page";
    const auto command = util::parseJson (sent[0]);
    EXPECT_EQ (command.getProperty ("command", {}).toString(), "run_script");
    EXPECT_EQ (command.getProperty ("title", {}).toString(), "T");
    // The script was given a timeout of 0, which is raised to the least allowed, 1 second.
    EXPECT_EQ ((int) command.getProperty ("timeout_s", 0), 1);
    EXPECT_EQ (command.getProperty ("network", {}).toString(), "offline");
    // Numbering starts when a command is sent, so the script that was replaced in the queue used
    // up no number.
    EXPECT_EQ (command.getProperty ("nonce", {}).toString(), "orvane-cmd-1");
    EXPECT_EQ (lastStatus(), "Running queued sandbox script: T");

    // With the bridge up a script goes out at once. Its title of 200 characters is cut to 120 and
    // its timeout of 99 lowered to 30 seconds.
    EXPECT_TRUE (browser.runSandboxScript (juce::String::repeatedString ("n", 200), "go()", 99));
    const auto direct = util::parseJson (commandsSent()[1]);
    EXPECT_EQ (direct.getProperty ("title", {}).toString().length(), 120);
    EXPECT_EQ ((int) direct.getProperty ("timeout_s", 0), 30);
    browser.runSandboxScript ("", "go()", 5);
    EXPECT_EQ (lastStatus(), "Running sandbox script: Sandbox Script");

    // Recording pauses the page and queues scripts; stopping resumes, then runs the queue.
    browser.setRecordingActive (true);
    EXPECT_EQ (lastStatus(), "Sandbox paused during active audio recording");
    EXPECT_EQ (browser.getSandboxStatusLabel().getText(), "Sandbox paused during active audio recording");
    // Counted after the pause has taken effect, so the later checks measure just what follows it.
    const auto sentBefore = commandsSent().size();
    browser.setRecordingActive (true);
    EXPECT_EQ (commandsSent().size(), sentBefore) << "the same state sends nothing";
    browser.runSandboxScript ("Later", "x()", 5);
    EXPECT_EQ (lastStatus(), "Sandbox script queued until audio recording stops: Later");
    browser.setRecordingActive (false);
    sent = commandsSent();
    // Two commands follow the stop, in this order: the end of the recording state, then the
    // waiting script. The other way round, the script would reach a page that is still paused.
    ASSERT_EQ (sent.size(), sentBefore + 2);
    // The default is true, so a command without the recording property fails here instead of
    // passing by chance.
    EXPECT_EQ (util::parseJson (sent[sentBefore]).getProperty ("recording", true), juce::var (false));
    EXPECT_EQ (util::parseJson (sent[sentBefore + 1]).getProperty ("title", {}).toString(), "Later");
}

TEST_F (SandboxFixture, HostCommandsCopyTheirPayloadAndEmptyNamesSendNothing)
{
    showSandbox();
    // A name of spaces is empty once trimmed, so the last command stays void.
    browser.sendSandboxHostCommand ("  ", json ("{}"));
    EXPECT_TRUE (browser.getLastHostCommand().isVoid());
    browser.sendSandboxHostCommand (" Custom ", json (R"({"nonce": "mine", "a": 1, "command": "x", "b": "two"})"));
    // The host's nonce and command replace the page-side values of the same name in their places,
    // while the other properties and their order are kept.
    EXPECT_EQ (util::toJson (browser.getLastHostCommand()), R"({"nonce": "orvane-cmd-1", "a": 1, "command": "custom", "b": "two"})");
}

TEST_F (SandboxFixture, AskAgentPassesTheQuestionWithTheSandboxAddress)
{
    browser.applyBrowserInfo (R"({"sandbox_url": "http://127.0.0.1:18421/sandbox"})");
    showSandbox();
    juce::String address, question;
    browser.onAskAgent = [&] (const juce::String& a, const juce::String& q)
    {
        address = a;
        question = q;
    };
    // A text of spaces counts as missing, so the prompt is used instead, with its outer spaces
    // trimmed.
    browser.handleSandboxEvent ("ask_agent", json (R"({"text": "   ", "prompt": "  add a bass line  "})"));
    EXPECT_EQ (address, "http://127.0.0.1:18421/sandbox");
    EXPECT_EQ (question, "add a bass line");

    // A page of another origin in the sandbox view does not speak for the sandbox.
    sandbox()->view.handleNavigationRequest (1, "http://127.0.0.1:9999/other");
    // Host and scheme match the sandbox here; the port alone differs, 9999 against 18421, and that
    // is enough to make another origin.
    EXPECT_FALSE (sandbox()->answers.back().second);
}

TEST_F (SandboxFixture, TheProbeReloadsOnceThenInstallsAPolledOutbox)
{
    browser.applyBrowserInfo (R"({"sandbox_url": "http://127.0.0.1:18421/sandbox"})");
    showSandbox();
    auto* fake = sandbox();
    // Drops the scripts evaluated while opening, so the next answer goes to the probe.
    fake->evaluations.clear();

    browser.probeSandboxBridge();
    // The page has the webview object but not the JUCE one. The first such answer reloads the
    // page, which may bring the missing object; the second, further down, falls back to the
    // outbox.
    ASSERT_TRUE (fake->answerNextEvaluation (true, R"({"hasJuce": false, "hasWebview": true})"));
    EXPECT_EQ (fake->reloads, 1);
    EXPECT_FALSE (browser.isOutboxInstalled());

    browser.probeSandboxBridge();
    ASSERT_TRUE (fake->answerNextEvaluation (true, R"({"hasJuce": false, "hasWebview": true})"));
    EXPECT_EQ (fake->reloads, 1) << "a view is reloaded at most once";
    EXPECT_TRUE (browser.isOutboxInstalled());
    ASSERT_FALSE (fake->evaluations.empty());
    EXPECT_TRUE (fake->evaluations.back().second.contains ("__orvaneDrainOutbox"));
    // Forgets the install script, so the next evaluation to show up is a drain.
    fake->evaluations.clear();

    // Drains every 150 ms, never two at a time.
    ASSERT_TRUE (testsupport::runUntil ([fake] { return !fake->evaluations.empty(); }, 10000));
    // Four intervals pass while the first drain is still unanswered. A timer that ignored the open
    // request would have added more evaluations by now.
    ASSERT_TRUE (testsupport::runTimersDueWithin (StudioBrowserComponent::drainIntervalMs * 4));
    EXPECT_EQ (fake->evaluations.size(), 1u);
    EXPECT_EQ (fake->evaluations[0].second, StudioBrowserComponent::drainExpression);

    juce::String question;
    browser.onAskAgent = [&] (const juce::String&, const juce::String& q) { question = q; };
    // The entry with an empty event name is passed over without ending the batch, so the question
    // after it still arrives. The answer also lets the next drain go out.
    fake->answerNextEvaluation (true, R"([{"eventId": "", "payload": {"text": "skipped"}}, {"eventId": "ask_agent", "payload": {"text": "from the outbox"}}])");
    EXPECT_EQ (question, "from the outbox");
    ASSERT_TRUE (testsupport::runUntil ([fake] { return !fake->evaluations.empty(); }, 10000)) << "the next drain follows";
}

TEST_F (SandboxFixture, PageMessagesNeedTheViewsOwnToken)
{
    browser.applyBrowserInfo (R"({"sandbox_url": "http://127.0.0.1:18421/sandbox"})");
    showSandbox();
    auto& view = sandbox()->view;
    const auto token = sandbox()->options.messageToken;
    ASSERT_EQ (token.length(), 32);
    // The page side learns the token from the view's first user script, which is how its own
    // messages can carry it.
    EXPECT_TRUE (sandbox()->options.userScripts[0].contains (token));

    // A message without a token and one with a wrong token are both dropped, though the rest is
    // well formed. The same event with the view's token then connects the bridge.
    view.handlePageMessage (R"({"eventId": "sandbox_ready", "payload": {}})");
    view.handlePageMessage (R"({"token": "guess", "eventId": "sandbox_ready", "payload": {}})");
    EXPECT_FALSE (browser.isBridgeConnected());
    view.handlePageMessage ("{\"token\": \"" + token + "\", \"eventId\": \"sandbox_ready\", \"payload\": {}}");
    EXPECT_TRUE (browser.isBridgeConnected());
}

//==============================================================================
namespace
{
// Lays out the folders as the component expects them: the configured sandbox folder, and a folder
// named handoff within it that files must come from.
struct HandoffFixture : SandboxFixture
{
    HandoffFixture()
    {
        handoff = temp.getChildFile ("sandbox/handoff");
        handoff.createDirectory();
        // The path goes through toJson so that its quotes and special characters are escaped.
        browser.applyBrowserInfo ("{\"sandbox_url\": \"http://127.0.0.1:18421/sandbox\", \"sandbox_dir\": "
                                  + util::toJson (temp.getChildFile ("sandbox").getFullPathName()) + "}");
        browser.onSandboxAudioHandoff = [this] (const juce::File& f) { audio.push_back (f); };
        browser.onSandboxMidiHandoff = [this] (const juce::File& f) { midi.push_back (f); };
    }

    // Makes the parent folder first, so a test can name a file in a folder that does not exist
    // yet.
    static void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Zero-filled bytes with just the two marks the check reads, RIFF at 0 and WAVE at 8. The size
    // must be at least 12 to hold both.
    static juce::MemoryBlock wavBytes (size_t size = 44)
    {
        juce::MemoryBlock b (size, true);
        std::memcpy (b.getData(), "RIFF", 4);
        std::memcpy (static_cast<char*> (b.getData()) + 8, "WAVE", 4);
        return b;
    }

    // Asks the static check directly, so the browser's handlers are not involved. An empty file
    // result means refused, and the reason is returned as text.
    juce::String refusal (const juce::String& path, const juce::String& kind = "audio")
    {
        juce::String error;
        const auto file = StudioBrowserComponent::verifySandboxHandoffFile (temp.getChildFile ("sandbox"), path, kind, &error);
        return file == juce::File() ? error : "accepted";
    }

    testsupport::TempFolder temp;
    juce::File handoff;
    std::vector<juce::File> audio, midi;
};
} // namespace

TEST_F (HandoffFixture, EveryRefusalSaysWhyAndHandsNothingOver)
{
    writeBytes (handoff.getChildFile ("ok.wav"), wavBytes());
    writeBytes (handoff.getChildFile ("UPPER.WAV"), wavBytes());
    // The two dots are part of a file name here, not a step up, so this file must pass while
    // "../outside.wav" must not.
    writeBytes (handoff.getChildFile ("a..b.wav"), wavBytes());
    writeBytes (handoff.getChildFile ("sub/deep.wav"), wavBytes());
    writeBytes (handoff.getChildFile ("notwave.wav"), [] { auto b = wavBytes(); std::memcpy (static_cast<char*> (b.getData()) + 8, "AVI ", 4); return b; }());
    // One byte under the 12 that the WAV marks take up; the MIDI files below stand at 13 and 14
    // bytes, on either side of their limit.
    writeBytes (handoff.getChildFile ("tiny.wav"), juce::MemoryBlock (11, true));
    writeBytes (handoff.getChildFile ("song.txt"), wavBytes());
    writeBytes (handoff.getChildFile ("short.mid"), juce::MemoryBlock (13, true));
    writeBytes (handoff.getChildFile ("min.mid"), [] { juce::MemoryBlock b (14, true); std::memcpy (b.getData(), "MThd", 4); return b; }());
    writeBytes (temp.getChildFile ("outside.wav"), wavBytes());
    // The folder's path begins with the same text as the handoff folder's, so comparing plain
    // prefixes would wrongly let this file in.
    writeBytes (temp.getChildFile ("sandbox/handoff2/near.wav"), wavBytes());
    // The link itself lies in the handoff folder and has an allowed extension; its target lies
    // outside. The path must be resolved before it is judged.
    ASSERT_EQ (::symlink (temp.getChildFile ("outside.wav").getFullPathName().toRawUTF8(),
                          handoff.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);

    const std::pair<juce::String, juce::String> cases[] = {
        { "ok.wav", "accepted" },
        { "  ok.wav  ", "accepted" },
        { "UPPER.WAV", "accepted" },
        { "a..b.wav", "accepted" },
        { "sub/deep.wav", "accepted" },
        { handoff.getChildFile ("ok.wav").getFullPathName(), "accepted" },
        { "../outside.wav", "Path traversal ('..') is blocked" },
        { "sub\\..\\ok.wav", "Path traversal ('..') is blocked" },
        { "ok\t.wav", "Control characters are not allowed in handoff path" },
        { "   ", "Empty handoff file path" },
        { temp.getChildFile ("outside.wav").getFullPathName(), "Handoff path escapes sandbox handoff directory" },
        { temp.getChildFile ("sandbox/handoff2/near.wav").getFullPathName(), "Handoff path escapes sandbox handoff directory" },
        { "link.wav", "Symlink escapes sandbox handoff directory" },
        { "missing.wav", "Handoff file does not exist: missing.wav" },
        { "sub", "Handoff file does not exist: sub" },
        { "song.txt", "Blocked non-WAV extension: .txt" },
        { "tiny.wav", "WAV file too small (< 12 bytes)" },
        { "notwave.wav", "Invalid WAV magic bytes (expected RIFF....WAVE)" },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (refusal (path), expected) << path;

    EXPECT_EQ (refusal ("short.mid", "midi"), "MIDI file too small (< 14 bytes)");
    EXPECT_EQ (refusal ("min.mid", "midi"), "accepted");
    EXPECT_EQ (refusal ("ok.wav", "video"), "Unsupported handoff kind: video");
    EXPECT_EQ (refusal ("ok.wav", "midi"), "Blocked non-MIDI extension: .wav");

    juce::String error;
    EXPECT_EQ (StudioBrowserComponent::verifySandboxHandoffFile (juce::File(), "ok.wav", "audio", &error), juce::File());
    EXPECT_EQ (error, "Sandbox directory is not configured");
    EXPECT_EQ (StudioBrowserComponent::verifySandboxHandoffFile (temp.getChildFile ("nowhere"), "ok.wav", "audio", &error), juce::File());
    EXPECT_EQ (error, "Sandbox handoff directory does not exist");
    EXPECT_TRUE (audio.empty());
}

TEST_F (HandoffFixture, SizeLimitsAreInclusive)
{
    const auto big = handoff.getChildFile ("big.wav");
    writeBytes (big, wavBytes());
    ASSERT_TRUE (big.getParentDirectory().exists());
    // truncate lengthens the file without writing the content, and the marks at its start stay.
    // 67108864 is 64 * 1024 * 1024, the last size accepted; one byte more is refused.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 67108864), 0);
    EXPECT_EQ (refusal ("big.wav"), "accepted");
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 67108865), 0);
    EXPECT_EQ (refusal ("big.wav"), "WAV file exceeds 64 MB limit");

    const auto bigMidi = handoff.getChildFile ("big.mid");
    writeBytes (bigMidi, [] { juce::MemoryBlock b (14, true); std::memcpy (b.getData(), "MThd", 4); return b; }());
    // One byte over 8 * 1024 * 1024.
    ASSERT_EQ (::truncate (bigMidi.getFullPathName().toRawUTF8(), 8388609), 0);
    EXPECT_EQ (refusal ("big.mid", "midi"), "MIDI file exceeds 8 MB limit");
}

TEST_F (HandoffFixture, AcceptedFilesGoToTheirOwnerOnceAndRefusalsAreReported)
{
    showSandbox();
    writeBytes (handoff.getChildFile ("ok.wav"), wavBytes());

    browser.handleSandboxEvent ("audio_handoff", json (R"({"path": "ok.wav"})"));
    ASSERT_EQ (audio.size(), 1u);
    juce::File canonical;
    // The browser hands over the resolved path, which differs from the plain one if a folder above
    // is a link, so the expected file is resolved the same way.
    ASSERT_TRUE (StudioBrowserComponent::canonicalHandoffPath (handoff.getChildFile ("ok.wav"), canonical));
    EXPECT_EQ (audio[0], canonical);
    EXPECT_EQ (browser.getLastHandoffFile(), canonical);
    EXPECT_EQ (lastStatus(), "Sandbox AUDIO handoff accepted: ok.wav");

    // The path may also come as "filename", and it passes through the same check.
    browser.handleSandboxEvent ("audio_handoff", json (R"({"filename": "../etc/passwd"})"));
    EXPECT_EQ (lastStatus(), "Blocked sandbox audio handoff: Path traversal ('..') is blocked");
    EXPECT_EQ (errors[errors.size() - 1], "error");
    browser.handleSandboxEvent ("midi_handoff", json (R"({"path": "   "})"));
    EXPECT_EQ (lastStatus(), "Blocked sandbox midi handoff: Empty handoff file path");

    juce::String observed;
    browser.onSandboxEvent = [&] (const juce::String& id, const juce::var&) { observed = id; };
    // With neither path nor filename there is nothing to check, so the event is reported and
    // passed to the observer. A path of spaces, as above, is refused instead.
    browser.handleSandboxEvent ("midi_handoff", json (R"({"other": 1})"));
    EXPECT_EQ (lastStatus(), "Sandbox handoff received: midi_handoff");
    EXPECT_EQ (observed, "midi_handoff");
    EXPECT_EQ (audio.size(), 1u);
    EXPECT_TRUE (midi.empty());
}
