/*
 * Drives the prompt panel's chat cards through their buttons and checks both what a card shows and
 * what leaves the panel. Events go in through the panel's own calls or through the shared app
 * state. Cards posted to the message loop are awaited with runUntil, and results are read from
 * hooks the tests install, from the recorder, or from the status line. A feedback click goes to a
 * hook if one is set and otherwise to the panel's own RPC client, so both paths are tried.
 * Callbacks and sections a test relies on must be set before the click or card that uses them.
 */
#include "PromptPanelTestSupport.h"

#include "backend/GenerationResult.h"
#include "ui/prompt/ChatCardLabels.h"
#include "ui/prompt/ChatCards.h"

#include <thread>

using testsupport::PromptPanelTest;
using testsupport::runUntil;

namespace
{
// The two constants are separate inputs. From this one come the gate badge, the diagnostics line
// "groove: kick off the grid", the genre in the card's body and the Repair button. Changing a
// value here changes the texts expected in several tests.
const char* reportWithFaults =
    R"({"genre_id": "lofi", "hard_gate_passed": false, "composite_reward": 0.4,
        "faults": [{"gate_id": "groove", "message": "kick off the grid"}]})";
// Source of the audit line: passed gives "Pass", 0.876 is shown rounded to two decimals as 0.88,
// and the issue count is printed as it is.
const char* audit = R"({"passed": true, "genre_match_score": 0.876, "issue_count": 2})";

// Fixture with the network off and helpers for the newest card and for clicks on buttons that may
// be null.
class PromptPanelCardsTest : public PromptPanelTest
{
protected:
    void SetUp() override
    {
        PromptPanelTest::SetUp();
        // Must follow the base SetUp, which leaves the panel ready to be configured. With the
        // client off, a test opts in to direct sending for itself.
        panel->getRpcClient().networkEnabled = false;
    }

    PromptPanel::ChatMessageCard* lastCard() const { return panel->getChatCards().getLast(); }

    /** The "Generation Complete" card the panel adds once it hears the generation finished. */
    PromptPanel::ChatMessageCard* finishGeneration()
    {
        // Counted before the event, because the new card is recognised by the list having grown.
        // If the wait gives up, the result is nullptr, so callers assert on it before using the
        // card.
        const int before = panel->getChatCards().size();
        appState.markGenerationCompleted ({});
        return runUntil ([&] { return panel->getChatCards().size() > before; }) ? lastCard() : nullptr;
    }

    /** A hand's click; what it does is done once the click has been read. */
    void click (juce::Button* button)
    {
        // A fatal assertion returns from this helper alone: a null button is reported and not
        // clicked, but the calling test carries on with its next line. Such an assertion also
        // needs the function to return void.
        ASSERT_NE (button, nullptr);
        // The qualified name is needed because the click declared here hides the base's version,
        // which takes a reference.
        testsupport::PromptPanelTest::click (*button);
    }
};
} // namespace

TEST_F (PromptPanelCardsTest, TheAuditGoesOntoTheNewestCompletionCardOrAVerifierCardOfItsOwn)
{
    auto* complete = finishGeneration();
    ASSERT_NE (complete, nullptr);
    ASSERT_TRUE (complete->getHeaderText().startsWith ("Generation Complete"));
    // Taken after the completion card is in, so the later counts are relative to it: unchanged for
    // the first audit, +2 and then +3 further down.
    const int cards = panel->getChatCards().size();

    panel->showGenerationAudit (reportWithFaults, audit);
    EXPECT_EQ (panel->getChatCards().size(), cards) << "no card is added while the completion card is newest";
    EXPECT_EQ (complete->getAuditLine(), "Audio Audit: Pass | Match 0.88 | Issues 2");
    // The badge comes from the report, not the audit: a false hard_gate_passed reads "Gate Fail"
    // although the audit says Pass, and 0.4 is written with two decimals.
    EXPECT_EQ (complete->getGateBadgeText(), "[Gate Fail | Score 0.40]");
    EXPECT_EQ (complete->getDiagnosticsSummary(), "groove: kick off the grid");
    EXPECT_TRUE (complete->isFeedbackEnabled());

    // With a user message newest, a "Verifier Audit" card of its own; no report means no Repair.
    panel->addUserMessageCard ("make it darker", false);
    // An unreadable report does not hold back a good audit. The count rises by two: one for the
    // user's message, one for the verifier card.
    panel->showGenerationAudit ("not json", audit);
    ASSERT_EQ (panel->getChatCards().size(), cards + 2);
    auto* card = lastCard();
    EXPECT_EQ (card->getHeaderText(), "Verifier Audit");
    EXPECT_EQ (card->getBodyText(), "Generation audit");
    EXPECT_EQ (card->getRole(), 2);
    EXPECT_FALSE (card->hasDiagnosticsReport());
    EXPECT_EQ (card->getRepairButton(), nullptr);
    EXPECT_EQ (card->getAuditLine(), "Audio Audit: Pass | Match 0.88 | Issues 2");

    panel->showGenerationAudit ("  ", " ");
    // These parse as JSON but are arrays, not objects, so they count as nothing to show, just as
    // blank text does.
    panel->showGenerationAudit ("[1]", "[]");
    EXPECT_EQ (panel->getChatCards().size(), cards + 2) << "nothing to show adds nothing";

    // From another thread it arrives through the message loop.
    std::thread ([this] { panel->showGenerationAudit (reportWithFaults, {}); }).join();
    // The join shows that the call has returned, not that the card exists, so the loop has to run
    // before counting. The audit was empty here: a report alone is enough for a card.
    ASSERT_TRUE (runUntil ([&] { return panel->getChatCards().size() == cards + 3; }));
    EXPECT_EQ (lastCard()->getBodyText(), "Generation audit for lofi");
}

TEST_F (PromptPanelCardsTest, RepairWritesTheInstructionAndAsksForTheRepairTurn)
{
    juce::StringArray requested;
    // Collects into a local by reference, so the hook is good for as long as this test body runs.
    panel->onRepairRequested = [&requested] (const juce::String& json) { requested.add (json); };
    panel->addUserMessageCard ("hi", false);
    panel->showGenerationAudit (reportWithFaults, {});
    auto* card = lastCard();
    ASSERT_NE (card->getRepairButton(), nullptr);

    click (card->getRepairButton());
    EXPECT_EQ (panel->getComposerText(), "Repair lofi arrangement: fix kick off the grid");
    // Compared as raw text, line break and spacing included. Parsing the report and writing it out
    // again on the way would fail here.
    EXPECT_EQ (requested, juce::StringArray (reportWithFaults)) << "the report goes on exactly as it came";

    // A result's own report goes out as one line of JSON.
    GenerationResult result;
    result.genre = "trap";
    result.bpm = 140;
    // The flag goes with the diagnostic: it says that the result carries one, and the failed gate
    // below is what the outgoing JSON has to repeat.
    result.hasVerifierDiagnostic = true;
    result.verifierDiagnostic.hardGatePassed = false;
    panel->showGenerationResultAudit (result);
    EXPECT_EQ (lastCard()->getBodyText(), "Generation audit for trap (140 BPM)");
    click (lastCard()->getRepairButton());
    // Two in total, as the first card's request is still in the list; index 1 is the one from the
    // result.
    ASSERT_EQ (requested.size(), 2);
    EXPECT_FALSE (requested[1].containsChar ('\n'));
    EXPECT_FALSE ((bool) juce::JSON::parse (requested[1])["hard_gate_passed"]);
}

TEST_F (PromptPanelCardsTest, ResultCardsSendLikesCritiquesAndRepairsOfWhatIsHighlighted)
{
    // Payloads are copied into these lists, so they can be checked after the callback is over, and
    // each click's effect shows as one more element.
    std::vector<ProducerFeedbackPayload> preferences, repairs;
    std::vector<std::vector<std::pair<int, int>>> marks;
    panel->onPreferenceFeedback = [&] (const ProducerFeedbackPayload& p) { preferences.push_back (p); };
    panel->onRepairHighlightedSections = [&] (const ProducerFeedbackPayload& p) { repairs.push_back (p); };
    // Of the three arguments only the bar ranges are kept; each call adds one complete list of
    // ranges.
    panel->onHighlightMarksChanged = [&] (const juce::StringArray&, const std::vector<std::pair<int, int>>& r,
                                          const juce::StringArray&) { marks.push_back (r); };
    // Genre and sections are set before the card exists: the card then opens with one chip per
    // section, and the like carries "house".
    appState.setGenre ("house");
    panel->setHighlightedSections ({ { "Intro", 1, 4, "intro" }, { "Drop", 9, 16, "chorus" } });

    auto* card = finishGeneration();
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->isFeedbackEnabled());
    ASSERT_EQ (card->getSectionChips().size(), 2);

    click (card->getLikeButton());
    ASSERT_EQ (preferences.size(), 1u);
    EXPECT_EQ (preferences[0].binaryLabel, 1);
    EXPECT_EQ (preferences[0].signalType, "kept");
    EXPECT_EQ (preferences[0].genreId, "house");
    EXPECT_EQ (preferences[0].sessionId, panel->getActiveThreadId());
    EXPECT_EQ (preferences[0].providerTag, "orvane_local");
    // Depends on the clock, so no exact value can be expected, just that it is not negative.
    EXPECT_GE (preferences[0].dwellSeconds, 0.0);
    EXPECT_EQ (panel->getStatusDetail(), "Liked preference saved");

    // A dislike asks what to change.
    click (card->getDislikeButton());
    ASSERT_EQ (preferences.size(), 2u);
    // The dislike is sent at once with label -1, without waiting for a critique; opening the card
    // for one is a further effect of the same click.
    EXPECT_EQ (preferences[1].binaryLabel, -1);
    EXPECT_EQ (preferences[1].signalType, "undone");
    EXPECT_TRUE (card->isFeedbackExpanded());
    EXPECT_TRUE (card->getSectionChips()[1]->isVisible());

    // Chip 1 is "Drop", bars 9 to 16. "Intro" stays unmarked, so the reported list holds a single
    // pair.
    click (card->getSectionChips()[1]);
    ASSERT_EQ (marks.size(), 1u);
    EXPECT_EQ (marks[0], (std::vector<std::pair<int, int>> { { 9, 16 } }));

    // The spaces at both ends test the trimming; the payload is expected to hold "punchier kick"
    // alone.
    card->getCritiqueEditor()->setText ("  punchier kick  ");
    click (card->getSavePreferenceButton());
    ASSERT_EQ (preferences.size(), 3u);
    EXPECT_EQ (preferences[2].opinionMarkdown, "punchier kick");
    EXPECT_EQ (preferences[2].highlightedSections, juce::StringArray ("Drop"));
    EXPECT_EQ (panel->getStatusDetail(), "Critique preference saved");

    // Goes to the repair hook, with the Drop range still marked from the earlier chip click:
    // saving the critique did not clear the highlight.
    click (card->getSaveAndRepairButton());
    ASSERT_EQ (repairs.size(), 1u);
    EXPECT_EQ (repairs[0].signalType, "regenerated");
    EXPECT_EQ (repairs[0].binaryLabel, -1);
    EXPECT_EQ (repairs[0].highlightedBarRanges, (std::vector<std::pair<int, int>> { { 9, 16 } }));
    EXPECT_EQ (panel->getStatusText(), "Status: Repairing");

    // New sections of the song reach the open card; the critique's text is cut to 2000 characters.
    panel->setHighlightedSections ({ { "Verse", 5, 8, "verse" } });
    // The chip is fetched from the card again, not held from before the change, and index 0 now
    // belongs to the new list.
    EXPECT_EQ (card->getSectionChips()[0]->getButtonText(), "Verse");
    // 3000 characters go in and 2000 come out, checked on the builder directly, without a click.
    EXPECT_EQ (panel->buildFeedbackPayload (0, juce::String::repeatedString ("a", 3000), {}, {}, {})
                   .opinionMarkdown.length(),
               2000);

    testsupport::writeSnapshot (*panel, "prompt_panel_result_card_feedback");
}

TEST_F (PromptPanelCardsTest, FeedbackTheBackendNeverGotIsNotConfirmed)
{
    enum Action { like, critique, repair };
    struct Case
    {
        const char* name;
        Action action;
        // hooks installs both callbacks, and route switches on the panel's own client. Together
        // they pick the path a click takes, and the two texts below are what the panel must then
        // report.
        bool hooks, route;
        const char* status;
        const char* detail;
    };
    // Without a hook the outcome depends on the route: none gives an error, one gives the usual
    // confirmation. With hooks the route is false and the confirmation still appears.
    const Case cases[] = {
        { "like sent directly while offline", like, false, false, "Status: Error", "Backend offline - not sent" },
        { "critique sent directly while offline", critique, false, false, "Status: Error", "Backend offline - not sent" },
        { "repair sent directly while offline", repair, false, false, "Status: Error", "Backend offline - not sent" },
        { "critique sent directly with a route", critique, false, true, "Status: Saved", "Critique preference saved" },
        { "repair sent directly with a route", repair, false, true, "Status: Repairing", "Repairing highlighted sections..." },
        // the window's hooks send and report themselves, whatever the panel's own client can reach
        { "like through the window", like, true, false, "Status: Saved", "Liked preference saved" },
        { "repair through the window", repair, true, false, "Status: Repairing", "Repairing highlighted sections..." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int handed = 0;
        // The panel is shared by the rows, so hooks of an earlier row must go: they hold a
        // reference to that row's handed, which no longer exists.
        panel->onPreferenceFeedback = nullptr;
        panel->onRepairHighlightedSections = nullptr;

        if (c.hooks)
        {
            panel->onPreferenceFeedback = [&handed] (const ProducerFeedbackPayload&) { ++handed; };
            panel->onRepairHighlightedSections = [&handed] (const ProducerFeedbackPayload&) { ++handed; };
        }

        // a route to nowhere: the call leaves and fails unheard, as the direct path drops replies
        panel->getRpcClient().networkEnabled = c.route;
        panel->getRpcClient().setEndpoint ("http://127.0.0.1:9");
        // Resets the status between rows. Neighbouring rows expect the same text, so without this
        // a click that did nothing could pass on what the row before left behind.
        panel->setStatus ("Ready", "before");
        // A fresh card per row, so no feedback state carries over from earlier clicks.
        auto* card = finishGeneration();
        ASSERT_NE (card, nullptr);

        if (c.action == like)
        {
            click (card->getLikeButton());
        }
        else
        {
            // Critique and repair take two clicks: the first opens the feedback part, the second
            // sends. A like is sent by its one click.
            click (card->getCritiqueButton());
            click (c.action == critique ? card->getSavePreferenceButton() : card->getSaveAndRepairButton());
        }

        EXPECT_EQ (panel->getStatusText(), c.status);
        EXPECT_EQ (panel->getStatusDetail(), c.detail);
        // One counter serves both hooks, so 1 means a single hand-over in total, and 0 shows that
        // the direct path left the callbacks alone.
        EXPECT_EQ (handed, c.hooks ? 1 : 0);
    }

    panel->getRpcClient().networkEnabled = false;
}

TEST_F (PromptPanelCardsTest, WithoutASongPlanCardsOfferADefaultFormOfTheProjectsLength)
{
    struct Case
    {
        int bars;
        const char* names;
        int lastEnd;
    };
    // Longer projects get more sections, and the last one ends on the project's final bar, as with
    // 13 bars. The exception is 4 bars: the form still has an intro and a verse and ends at bar 8,
    // past the project's length.
    const Case cases[] = {
        { 4, "Intro Verse 1", 8 },
        { 13, "Intro Verse 1 Chorus 1 Bridge", 13 },
        { 30, "Intro Verse 1 Chorus 1 Bridge Outro", 30 },
        { 44, "Intro Verse 1 Pre-Chorus Chorus 1 Bridge Solo", 44 },
        { 64, "Intro Verse 1 Pre-Chorus Chorus 1 Bridge Solo Outro", 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bars);
        appState.setBars (c.bars);
        // No sections were set on the panel in this test, so the list is derived from the bar
        // count just stored.
        const auto sections = panel->getSongSections();
        juce::StringArray names;

        for (const auto& s : sections)
            names.add (s.name);

        EXPECT_EQ (names.joinIntoString (" "), c.names);
        EXPECT_EQ (sections.back().endBar, c.lastEnd);
    }
}

TEST_F (PromptPanelCardsTest, AReferenceAnalysisCardGeneratesFromItsHints)
{
    const int before = panel->getChatCards().size();
    // Posting defers the card to the message loop, which is why the count is the same right after
    // the call and one higher once the loop has run.
    panel->postReferenceAnalysisCard ("BPM 92.0 | Key Am", "dusty boom bap, vinyl");
    EXPECT_EQ (panel->getChatCards().size(), before) << "the card is always posted";
    ASSERT_TRUE (runUntil ([&] { return panel->getChatCards().size() == before + 1; }));

    auto* card = lastCard();
    EXPECT_EQ (card->getHeaderText(), "Reference Analysis");
    EXPECT_EQ (card->getBodyText(), "BPM 92.0 | Key Am");
    const auto buttons = card->getActionButtons();
    ASSERT_EQ (buttons.size(), 2);
    EXPECT_EQ (buttons[0]->getButtonText(), "Generate From Hints");
    EXPECT_EQ (buttons[1]->getButtonText(), "Use in Composer");
    EXPECT_TRUE (threadsFile().loadFileAsString().contains ("Reference Analysis")) << "the card is kept in the thread";

    click (buttons[0]);
    // The prompt is the hints text, not the analysis shown as the card's body.
    EXPECT_EQ (recorder.prompts, juce::StringArray ("dusty boom bap, vinyl"));

    // Without hints the first button still reads "Generate From Hints", and nothing else is offered.
    panel->showReferenceAnalysisCard ("Reference hints returned via /analyze.", {});
    // This call shows the card directly, so it can be read without running the loop. An empty
    // hints text leaves one button instead of two.
    ASSERT_EQ (lastCard()->getActionButtons().size(), 1);
    EXPECT_EQ (lastCard()->getActionButtons()[0]->getButtonText(), "Generate From Hints");
}

TEST_F (PromptPanelCardsTest, TheUrlDialogSendsTheTrimmedAddressOnlyOnAnalyze)
{
    struct Case
    {
        const char* typed;
        const char* button;
        // nullptr means that nothing may be sent, either because of Cancel or because the address
        // is blank after trimming.
        const char* sent;
    };
    const Case cases[] = {
        { "  https://example.org/track  ", "Analyze", "https://example.org/track" },
        { "https://example.org/other", "Cancel", nullptr },
        { "   ", "Analyze", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The recorder outlives a row; without clearing, the address from the first row would
        // still be there for the Cancel row.
        recorder.analysed.clear();
        panel->showAnalyzeUrlDialog();
        auto* dialog = panel->getAnalyzeUrlDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Analyze URL");
        dialog->getTextEditor ("url")->setText (c.typed);

        juce::Button* pressed = nullptr;

        // The buttons have no accessor here, so the one to press is found by its caption among the
        // dialog's direct children.
        for (auto* child : dialog->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == c.button)
                pressed = b;

        ASSERT_NE (pressed, nullptr);
        testsupport::PromptPanelTest::click (*pressed);
        // After the click the dialog pointer may dangle, so the panel is asked whether the dialog
        // is gone instead of touching it.
        ASSERT_TRUE (runUntil ([&] { return panel->getAnalyzeUrlDialog() == nullptr; })) << "the dialog deletes itself";
        EXPECT_EQ (recorder.analysed, c.sent != nullptr ? juce::StringArray (c.sent) : juce::StringArray());
    }
}

TEST_F (PromptPanelCardsTest, ADropSendsTheFirstExistingAnalyzableFile)
{
    // A folder with an audio file's name: going by the extension alone would accept it, so it
    // shows that a drop needs a real file.
    auto folder = temp.getChildFile ("beats.wav");
    folder.createDirectory();
    auto mid = temp.getChildFile ("a.mid");
    auto first = temp.getChildFile ("one.wav"), second = temp.getChildFile ("two.wav");

    // The content is not audio; for a drop it matters that the file exists and what its name ends
    // in.
    for (auto& f : { mid, first, second })
        f.replaceWithText ("x");

    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    const auto missing = temp.getChildFile ("gone.flac");

    // The hover check goes by name: the missing .flac is enough to accept the drag, while a drop
    // of that same path sends nothing.
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ "notes.txt", path (missing), "todo.md" }));
    // Here ".wav" belongs to the folder part of the path; the last component, "inside", has no
    // extension and must not count.
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ "notes.txt", path (folder) + "/inside" }));

    struct Case
    {
        juce::StringArray dropped;
        juce::StringArray sent;
    };
    // Row one passes over the folder and takes a.mid, row two stops at one.wav, and row three has
    // a missing file, a relative name and a text file, so nothing is sent.
    const Case cases[] = {
        { { path (folder), path (mid) }, { path (mid) } },
        { { path (first), path (second) }, { path (first) } },
        { { path (missing), "relative.wav", "notes.txt" }, {} },
    };

    for (const auto& c : cases)
    {
        recorder.analysed.clear();
        panel->fileDragEnter (c.dropped, 10, 10);
        panel->filesDropped (c.dropped, 10, 10);
        EXPECT_EQ (recorder.analysed, c.sent);
    }
}
