/*
 * Runs a real MainComponent against a scripted OSC peer and checks what an analysed reference
 * leaves behind in the status text, AppState, the result dialog and the mastering panel. A file
 * dropped on the prompt panel ends in a dialog that can apply the findings, while the mastering
 * route ends in hints only. The peer's handler reads replyAddress and replyText when a request
 * arrives, so a test sets them before it starts an analysis. Requests and replies travel
 * asynchronously, so the tests wait for a visible result and drain posted messages before they
 * check that something did not happen.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "support/FakeOscPeer.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "ui/prompt/PromptPanel.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
// The fractional tempo separates the two forms the tests look for: texts show 127.5, while
// AppState holds the rounded 128. Key and mode are likewise joined in two ways, "Am" for the
// reference and "A minor" for the session.
const char* const findings = R"({"success": true, "prompt_hints": "add vinyl crackle",
    "analysis": {"bpm": 127.5, "bpm_confidence": 0.9, "key": "A", "mode": "minor", "key_confidence": 0.8,
                 "estimated_genre": "lofi", "genre_confidence": 0.7, "style_tags": ["dusty", "warm"]}})";

/** The window against a peer that answers every "/analyze" with the reply the test sets. */
class MainComponentAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the window exists, so its first request already finds a handler.
        peer.onMessage = [this] (const juce::OSCMessage& message)
        {
            // Other messages, such as the "/generate" of the first test, get no answer from this
            // handler.
            if (message.getAddressPattern().toString() != "/analyze" || ! message[0].isString())
                return;

            const auto request = util::parseJson (message[0].getString());
            // Parsed afresh for each request, so the properties added below never stick to
            // replyText. The text must be a JSON object, since getDynamicObject() is used without
            // a null check.
            auto answer = util::parseJson (replyText);
            // The canned texts carry no id; echoing the request's own ties the answer to the
            // analysis that asked for it.
            answer.getDynamicObject()->setProperty ("request_id", request["request_id"]);

            // Only a result names its source file, and a source_path written into replyText by a
            // test wins. An "/error" reply goes out without one.
            if (request.hasProperty ("path") && ! answer.hasProperty ("source_path") && replyAddress == "/analyze_result")
                answer.getDynamicObject()->setProperty ("source_path", request["path"]);

            peer.send (replyAddress, juce::JSON::toString (answer, true));
        };
        window = std::make_unique<MainComponent> (appState, engine,
                                                  testsupport::standInBackend (temp.getFolder(), peer.getPort(), replyPort));
        window->getGeneration().getWorkflow().setOutputFolder (temp.getFolder());
        window->setSize (1400, 850);
        // A drop before the connection would test the offline window instead. A fatal failure here
        // also keeps the test body from running.
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); }));
        // Four bytes are enough: the file has to exist, but the findings come from the peer and
        // not from its audio.
        ASSERT_TRUE (wav.replaceWithText ("RIFF"));
    }

    void TearDown() override
    {
        // The window goes first, while the state and engine it holds references to still exist;
        // whatever it posted is then run before the fixture's members are destroyed.
        window.reset();
        testsupport::handlePostedMessages();
    }

    // The result of the wait is dropped, so a timeout shows up as a null return and callers must
    // check the pointer before using it.
    juce::AlertWindow* waitForDialog()
    {
        runUntil ([&] { return window->getReferenceAnalysis().getAnalyzeResultDialog() != nullptr; });
        return window->getReferenceAnalysis().getAnalyzeResultDialog();
    }

    // Declaration order matters: the folder precedes the files inside it, replyPort precedes the
    // peer built with it, and the window follows the state and engine it refers to.
    testsupport::TempFolder temp;
    const int replyPort = testsupport::heldUdpPort();
    testsupport::FakeOscPeer peer { replyPort };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    juce::File wav = temp.getChildFile ("ref.wav");
    juce::String replyAddress { "/analyze_result" }, replyText { findings };
};
} // namespace

TEST_F (MainComponentAnalysisTest, AnalysingAWavOffersTheFindingsAndReturnAppliesThem)
{
    window->getPromptPanel()->filesDropped ({ wav.getFullPathName() }, 10, 10);
    EXPECT_EQ (window->getStatusText(), "Analyzing: ref.wav");
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/analyze") == 1; }));
    EXPECT_EQ (util::parseJson (peer.lastTextOf ("/analyze"))["path"].toString(), wav.getFullPathName());

    // The dialog opens only after the reply has come back, so the pointer is fetched by waiting
    // rather than right after the drop.
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (window->getStatusText(), "Analysis complete");
    EXPECT_EQ (dialog->getName(), "Analyze Result");
    EXPECT_EQ (dialog->getProperties()["message"].toString(),
               "Analysis complete!\n\nBPM: 127.5 (conf 0.90)\nKey: A minor (conf 0.80)\nEstimated genre: lofi (conf 0.70)\n"
               "Style tags: dusty, warm\n\nPrompt hints: add vinyl crackle\n\n"
               "Would you like to apply these settings to the current session?");
    juce::StringArray buttons;

    // Collects the captions in child order, so the comparison below fixes the order of the buttons
    // as well as their texts.
    for (auto* child : dialog->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button->getButtonText());

    EXPECT_EQ (buttons, juce::StringArray ({ "Apply", "Close" }));
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    testsupport::writeSnapshot (*dialog, "analyze_result_dialog");

    // The reference rides along with the next generation; the session settings wait for Apply.
    EXPECT_EQ (appState.getReferenceSource(), wav.getFullPathName());
    // 127.5 is rounded up to a whole tempo.
    EXPECT_EQ (appState.getReferenceBpm(), 128);
    EXPECT_EQ (appState.getReferenceKey(), "Am");
    EXPECT_EQ (appState.getReferenceGenre(), "lofi");
    // Shows that the session tempo was not 128 beforehand, so the same check after Return proves
    // that Apply changed it.
    EXPECT_NE (appState.getBpm(), 128);

    testsupport::UserInput::press (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    // Closing a modal dialog delivers its result through the message loop, so the effect is
    // awaited instead of read right after the key press.
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Analysis applied"; }));
    EXPECT_EQ (window->getReferenceAnalysis().getAnalyzeResultDialog(), nullptr);
    EXPECT_EQ (appState.getBpm(), 128);
    EXPECT_EQ (appState.getKey(), "A minor");

    window->getPromptPanel()->generateFromPrompt ("dusty beat");
    ASSERT_TRUE (runUntil ([&] { return peer.countOf ("/generate") == 1; }));
    // The local path travels in the field named reference_url, unchanged from the drop.
    EXPECT_EQ (util::parseJson (peer.lastTextOf ("/generate"))["reference_url"].toString(), wav.getFullPathName());
}

TEST_F (MainComponentAnalysisTest, EscapeClosesTheFindingsWithoutApplyingThem)
{
    // A tempo other than the 128 of the findings, so an unwanted apply would be visible.
    appState.setBpm (96);
    window->getPromptPanel()->filesDropped ({ wav.getFullPathName() }, 10, 10);
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);

    testsupport::UserInput::press (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runUntil ([&] { return window->getReferenceAnalysis().getAnalyzeResultDialog() == nullptr; }));
    // Lets the dialog's pending callbacks run first; otherwise a late apply could slip past the
    // two checks below.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (window->getStatusText(), "Analysis complete");
    EXPECT_EQ (appState.getBpm(), 96);
}

TEST_F (MainComponentAnalysisTest, FailuresEndInTheErrorNotInFindings)
{
    struct Case
    {
        const char* name;
        const char* address;
        const char* reply;
    };
    // The two ways to fail: a separate error message, and a result whose success flag is false.
    // The second carries a tempo of 99, which must not reach the reference, so its BPM stays 0.
    const Case cases[] = {
        { "backend error", "/error", R"({"code": 415, "message": "Unsupported reference format", "recoverable": true})" },
        { "result that reports failure", "/analyze_result", R"({"success": false, "analysis": {"bpm": 99}})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        replyAddress = c.address;
        replyText = c.reply;
        window->getPromptPanel()->filesDropped ({ wav.getFullPathName() }, 10, 10);
        ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Analyze error"; }));
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_EQ (window->getReferenceAnalysis().getAnalyzeResultDialog(), nullptr);
        EXPECT_EQ (appState.getReferenceBpm(), 0);
        // Removes this case's "Analyze error", so the next case cannot end its wait on a leftover
        // text.
        window->setStatusText ("Ready");

        // Each failure opened a warning box; close it before the next case.
        for (int i = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --i >= 0;)
            if (auto* box = juce::ModalComponentManager::getInstance()->getModalComponent (i))
                box->exitModalState (0);

        // exitModalState() finishes asynchronously; a box still open would be counted into the
        // next case.
        ASSERT_TRUE (runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    }
}

TEST_F (MainComponentAnalysisTest, TheMasteringSuiteGetsHintsNotSettings)
{
    struct Case
    {
        const char* reply;
        const char* status;
    };
    const Case cases[] = {
        { findings, "Reference hints ready (not auto-applied)" },
        { R"({"success": false})", "Reference analyze failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        replyText = c.reply;
        // The peer's count runs on across the cases: the first goes from 0 to 1 and the second
        // from 1 to 2, so only the difference is checked.
        const int sent = peer.countOf ("/analyze");
        window->getReferenceAnalysis().analyzeReferenceForMastering (wav);
        EXPECT_EQ (window->getStatusText(), "Analyzing reference hints: ref.wav");
        ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == c.status; })) << window->getStatusText();
        EXPECT_EQ (peer.countOf ("/analyze"), sent + 1);
        // A dialog opened by a posted message would appear here, before its absence is checked.
        ASSERT_TRUE (testsupport::handlePostedMessages());
        EXPECT_EQ (window->getReferenceAnalysis().getAnalyzeResultDialog(), nullptr);
    }

    // A state built on a settings file that does not exist yet holds the default tempo, so the
    // expected value follows the default instead of repeating a number.
    EXPECT_EQ (appState.getBpm(), AppState (temp.getChildFile ("fresh.xml")).getBpm());
}

// The suite's "Analyze Reference..." reaches its own analysis: the findings land in its Reference
// section as hints, and no result dialog offers to apply them.
TEST_F (MainComponentAnalysisTest, TheSuitesAnalyzeButtonShowsTheReferenceInTheSuite)
{
    replyText = findings;
    // isShowing() is true only for a component whose parents are visible on the desktop, so the
    // window must be there before the panel is awaited.
    testsupport::UserInput::showOnDesktop (*window);
    window->openToolWindow (MainComponent::masteringWindowId);
    auto* panel = window->getMasteringPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (runUntil ([&] { return panel->isShowing(); }));
    // Takes the place of the file chooser and hands over the file at once, so the click below
    // needs no further user input.
    panel->chooseReferenceFile = [this] (std::function<void (const juce::File&)> done) { done (wav); };

    const int sent = peer.countOf ("/analyze");
    testsupport::UserInput::click (panel->getAnalyzeButton());
    // The panel shows the tempo as analysed, not the rounded 128.
    ASSERT_TRUE (runUntil ([&] { return panel->getReferenceState().contains ("BPM 127.5"); })) << panel->getReferenceState();
    EXPECT_EQ (window->getStatusText(), "Reference hints ready (not auto-applied)");
    EXPECT_EQ (peer.countOf ("/analyze"), sent + 1);
    EXPECT_TRUE (panel->getReferenceDetail().isNotEmpty());
    ASSERT_TRUE (testsupport::handlePostedMessages());
    EXPECT_EQ (window->getReferenceAnalysis().getAnalyzeResultDialog(), nullptr);
    testsupport::writeSnapshot (*window->getMasteringWindow(), "mastering-suite-reference-hints");
}
