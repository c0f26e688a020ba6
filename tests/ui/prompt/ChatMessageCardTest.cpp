/*
 * Drives chat message cards the way the chat panel does: fill a card, size it from its own
 * metrics, show it as a desktop window and click its buttons. The card reports clicks and changed
 * heights through callbacks and leaves resizing to its owner, so tests that open something either
 * measure it again or count the layout calls. Clicks are handled through the message loop, which
 * is why a wait follows them before their effects are checked. Other tests compare computeMetrics
 * between cards to pin the height each added part costs.
 */
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/ChatCardText.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

using Card = PromptPanel::ChatMessageCard;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
/** Puts the card on the desktop as a window of its own at the size it asks for at `width`. */
void show (Card& card, int width)
{
    // The height depends on the width, so both must come from the same value. A card that is too
    // short would leave its lower buttons outside the window, out of reach of a click.
    card.setSize (width, card.computeMetrics (width).totalHeight);
    UserInput::showOnDesktop (card);
}
} // namespace

TEST (ChatMessageCard, AStreamingCardReplacesItsPlaceholderAndDropsMemoryBlocksOnceClosed)
{
    // A card built with a request id starts as a streaming turn, and its body is only a
    // placeholder that the first chunk replaces.
    Card card (1, "Orvane Agent", "Thinking...", {}, {}, {}, "req1");
    EXPECT_TRUE (card.isStreamingTurn());

    card.appendStreamText ("Try a ");
    EXPECT_EQ (card.getBodyText(), "Try a ");

    card.appendStreamText ("[memory: likes");
    // An unfinished block stays visible, because until the bracket closes it may still be ordinary
    // text.
    EXPECT_EQ (card.getBodyText(), "Try a [memory: likes");
    card.appendStreamText (" tape] slower groove");
    // The block arrived in two chunks, so the filter has to look at the joined text and not at
    // single chunks. One of the two spaces around the block goes with it.
    EXPECT_EQ (card.getBodyText(), "Try a slower groove");

    // Any such update ends the turn and clears the request id. The empty body argument keeps the
    // streamed text instead of erasing it.
    card.updateContent ({}, {}, "detail", {}, {}, {});
    EXPECT_FALSE (card.isStreamingTurn());
    EXPECT_EQ (card.getBodyText(), "Try a slower groove");
    EXPECT_TRUE (card.getRequestId().isEmpty());

    // a user's own words keep their brackets
    Card user (0, "You", "remember [memory: this]", "[memory:x]", {}, {}, {});
    EXPECT_EQ (user.getBodyText(), "remember [memory: this]");
    // The detail text is filtered even on a user's card; only the body is exempt.
    EXPECT_EQ (user.getDetailText(), "");
}

TEST (ChatMessageCard, HeightsFollowTheTextsAndButtons)
{
    Card empty (2, {}, {}, {}, {}, {}, {});
    // 48 px is the least height a card takes, even with nothing in it.
    EXPECT_EQ (empty.computeMetrics (300).totalHeight, 48);
    // The content is the card's width less 24 px, but at least 120: 130 - 24 = 106 is raised to
    // 120, while 150 - 24 = 126 stands.
    EXPECT_EQ (empty.computeMetrics (130).contentWidth, 120);
    EXPECT_EQ (empty.computeMetrics (150).contentWidth, 126);

    Card note (2, "Note", "One line", {}, {}, {}, {});
    Card withButtons (2, "Note", "One line", {}, "New Variation", "Use in Composer", {});
    Card longer (2, "Note", juce::String::repeatedString ("many words here ", 30), {}, {}, {}, {});
    EXPECT_GT (withButtons.computeMetrics (300).totalHeight, note.computeMetrics (300).totalHeight);
    EXPECT_GT (longer.computeMetrics (300).totalHeight, note.computeMetrics (300).totalHeight);
    EXPECT_GT (longer.computeMetrics (200).totalHeight, longer.computeMetrics (400).totalHeight);
}

TEST (ChatMessageCard, RevertWorksOnceUntilOfferedAgain)
{
    Card card (2, "Section Regenerated", "bars 5-8", {}, {}, {}, {});
    int reverts = 0, layouts = 0;
    card.onLayoutChanged = [&layouts] { ++layouts; };
    card.setRevertAction ([&reverts] { ++reverts; });
    show (card, 300);

    auto* revert = card.getRevertButton();
    ASSERT_NE (revert, nullptr);
    EXPECT_TRUE (card.getLocalBounds().contains (revert->getBounds()));
    UserInput::click (*revert);
    EXPECT_TRUE (runUntil ([&] { return reverts == 1; }));
    // The card does not mark itself when clicked. Its owner does so once the revert has been done,
    // and marking must not run the action a second time.
    card.markReverted();
    EXPECT_EQ (reverts, 1);
    // Counted since before the action was set, so offering, clicking and marking together ask for
    // one new layout.
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (revert->getButtonText(), "Reverted");
    EXPECT_FALSE (revert->isEnabled());

    // Offering again reuses the same button, so the pointer taken above stays valid and the label
    // and enabled state are reset on it.
    card.setRevertAction ([&reverts] { reverts += 10; });
    EXPECT_TRUE (revert->isEnabled());
    EXPECT_EQ (revert->getButtonText(), "Revert");
}

namespace
{
// Records what a card reports. Highlight and save callbacks write to the same sections, ranges and
// roles, so those fields hold whichever report came last.
struct Calls
{
    juce::Array<int> ratings;
    int layouts = 0, repairs = 0, highlights = 0;
    juce::String critique;
    // Ratings are -1, 0 or 1, so 99 means nothing has been saved yet. A start value of 0 could not
    // be told from a save without a rating.
    int savedRating = 99;
    juce::StringArray sections, roles;
    Card::BarRanges ranges;

    // The callbacks keep a pointer to this object, so it has to stay where it is for as long as
    // the card can still call them.
    void attach (Card& card)
    {
        card.onRatingChanged = [this] (int r) { ratings.add (r); };
        card.onLayoutChanged = [this] { ++layouts; };
        card.onRepair = [this] { ++repairs; };
        card.onHighlightChanged = [this] (const juce::StringArray& s, const Card::BarRanges& r, const juce::StringArray& t)
        {
            ++highlights;
            sections = s;
            ranges = r;
            roles = t;
        };
        card.onSavePreference = [this] (int rating, const juce::String& text, const juce::StringArray& s,
                                        const Card::BarRanges& r, const juce::StringArray& t)
        {
            savedRating = rating;
            critique = text;
            sections = s;
            ranges = r;
            roles = t;
        };
    }
};

// Name, first bar, last bar and type. The gap between bars 4 and 9 keeps the two ranges from being
// mistaken for each other.
std::vector<ChatSongSection> twoSections() { return { { "Intro", 1, 4, "intro" }, { "Drop", 9, 16, "chorus" } }; }

// The faults are left blank because the card tests depend on how many there are, not on what they
// say.
DiagnosticsReport diagnostics (bool passed, int faults)
{
    DiagnosticsReport r;
    r.hardGatePassed = passed;
    r.compositeReward = 0.7;

    for (int i = 0; i < faults; ++i)
        r.faults.push_back ({});

    return r;
}

juce::StringArray texts (const juce::OwnedArray<juce::TextButton>& buttons)
{
    juce::StringArray list;

    for (auto* b : buttons)
        list.add (b->getButtonText());

    return list;
}
} // namespace

TEST (ChatMessageCard, LikeAndDislikeExcludeEachOtherAndReportOnlyWhenSwitchedOn)
{
    Card card (2, "Generation Complete", "done", {}, {}, {}, {});
    Calls calls;
    calls.attach (card);
    card.enableFeedback (twoSections(), {});
    show (card, 360);

    // Like then Dislike: two reports, Dislike on.
    UserInput::click (*card.getLikeButton());
    UserInput::click (*card.getDislikeButton());
    EXPECT_TRUE (runUntil ([&] { return calls.ratings.size() == 2; }));
    // Switching over reports the new rating directly, with no 0 in between for the Like that was
    // turned off.
    EXPECT_EQ (calls.ratings, juce::Array<int> ({ 1, -1 }));
    EXPECT_EQ (card.getRating(), -1);
    EXPECT_FALSE (card.getLikeButton()->getToggleState());
    EXPECT_TRUE (card.getDislikeButton()->getToggleState());
    EXPECT_FALSE (card.isFeedbackExpanded()) << "the card leaves opening the critique to the panel";

    // Like twice: back to none, one report.
    card.removeFromDesktop(); // one card window at a time, as in the chat
    Card other (2, "Generation Complete", "done", {}, {}, {}, {});
    Calls otherCalls;
    otherCalls.attach (other);
    other.enableFeedback ({}, {});
    show (other, 360);
    UserInput::click (*other.getLikeButton());
    // The first click must have taken effect before the second is sent, since the second is meant
    // to switch off a Like that is already on.
    EXPECT_TRUE (runUntil ([&] { return other.getRating() == 1; }));
    UserInput::click (*other.getLikeButton());
    EXPECT_TRUE (runUntil ([&] { return other.getRating() == 0; }));
    // Taking a Like back changes the rating to 0 without a report, so a listener hears only of the
    // first click.
    EXPECT_EQ (otherCalls.ratings, juce::Array<int> ({ 1 }));
}

TEST (ChatMessageCard, TheCritiqueAreaOpensWithChipsAndSavesWhatIsSelected)
{
    Card card (2, "Generation Complete", "done", {}, {}, {}, {});
    Calls calls;
    calls.attach (card);
    // Blank role names count as none given, which brings up the four default roles checked below.
    card.enableFeedback (twoSections(), { " ", "" });
    show (card, 360);

    EXPECT_EQ (texts (card.getRoleChips()), juce::StringArray ({ "Drums", "Bass", "Keys", "Lead" }));
    EXPECT_EQ (texts (card.getSectionChips()), juce::StringArray ({ "Intro", "Drop" }));
    // The chips exist from the start and are merely hidden, so their texts can be read while the
    // area is closed.
    EXPECT_FALSE (card.getSectionChips()[0]->isVisible());
    EXPECT_FALSE (card.getCritiqueEditor()->isVisible());

    const int closed = card.computeMetrics (360).totalHeight;
    const int layoutsBefore = calls.layouts;
    UserInput::click (*card.getCritiqueButton());
    EXPECT_TRUE (runUntil ([&] { return card.isFeedbackExpanded(); }));
    EXPECT_EQ (calls.layouts, layoutsBefore + 1);
    EXPECT_GT (card.computeMetrics (360).totalHeight, closed + 50);
    // The card asks for more room but does not take it, so the test resizes it as the panel would.
    // Without this the new controls would lie outside the card.
    card.setSize (360, card.computeMetrics (360).totalHeight);

    for (juce::Component* c : { (juce::Component*) card.getSectionChips()[1], (juce::Component*) card.getRoleChips()[1],
                                (juce::Component*) card.getCritiqueEditor(), (juce::Component*) card.getSaveAndRepairButton() })
    {
        EXPECT_TRUE (c->isVisible());
        EXPECT_TRUE (card.getLocalBounds().contains (c->getBounds())) << c->getBounds().toString();
    }

    // Every control sits inside the card and none covers another.
    juce::Array<juce::Rectangle<int>> placed;

    for (auto* c : card.getChildren())
    {
        if (! c->isVisible())
            continue;

        for (const auto& r : placed)
            EXPECT_FALSE (r.intersects (c->getBounds())) << r.toString() << " / " << c->getBounds().toString();

        placed.add (c->getBounds());
    }

    UserInput::click (*card.getSectionChips()[1]);
    UserInput::click (*card.getRoleChips()[1]);
    // Each chip click reports the whole selection, so the second report still carries the section
    // chosen by the first.
    EXPECT_TRUE (runUntil ([&] { return calls.highlights == 2; }));
    EXPECT_EQ (calls.sections, juce::StringArray ("Drop"));
    ASSERT_EQ (calls.ranges.size(), 1u);
    // The bars pass through unchanged from twoSections(), as 9 and 16.
    EXPECT_EQ (calls.ranges[0], juce::Range<int> (9, 16));
    EXPECT_EQ (calls.roles, juce::StringArray ("Bass"));

    // A blank editor sends an empty critique with the rating and the chips.
    card.getCritiqueEditor()->setText ("   ");
    UserInput::click (*card.getSavePreferenceButton());
    EXPECT_TRUE (runUntil ([&] { return calls.savedRating != 99; }));
    // Neither Like nor Dislike was pressed, and saving still works, with a rating of 0.
    EXPECT_EQ (calls.savedRating, 0);
    EXPECT_EQ (calls.critique, "");
    EXPECT_EQ (calls.sections, juce::StringArray ("Drop"));
    EXPECT_EQ (calls.roles, juce::StringArray ("Bass"));

    // A rebuild keeps the selection by text; a renamed section loses it.
    card.setSongSections ({ { "Intro", 1, 4, {} }, { "Drop", 9, 16, {} }, { "Drop", 9, 16, {} }, { " ", 1, 2, {} } });
    EXPECT_EQ (card.getSongSections().size(), 2u) << "blank and repeated sections are dropped";
    // The chips are fetched again after each change instead of being held in a variable, as new
    // sections may bring new buttons.
    EXPECT_TRUE (card.getSectionChips()[1]->getToggleState());
    card.setSongSections ({ { "Intro", 1, 4, {} }, { "Drop 2", 9, 16, {} } });
    EXPECT_FALSE (card.getSectionChips()[1]->getToggleState());
    // Names are trimmed before they are compared, so " Bass " repeats "Bass" and is dropped. Bass
    // moves from second place to first and keeps its selection, which shows that the text is
    // matched and not the position.
    card.setTrackRoles ({ "Bass", " Bass ", "Vox" });
    EXPECT_EQ (texts (card.getRoleChips()), juce::StringArray ({ "Bass", "Vox" }));
    EXPECT_TRUE (card.getRoleChips()[0]->getToggleState());

    testsupport::writeSnapshot (card, "chat_card_critique_open");
}

TEST (ChatMessageCard, RepairIsOfferedOnlyWhileThereIsSomethingToRepair)
{
    struct Case
    {
        bool passed;
        int faults;
        bool repair;
        const char* badgeStart;
    };
    // Either reason is enough to offer a repair: faults behind a passed gate, or a failed gate
    // with no fault listed.
    const Case cases[] = {
        { true, 2, true, "[Genre Warn | Score " },
        { false, 0, true, "[Gate Fail | Score " },
        { true, 0, false, "[Genre OK | Score " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.badgeStart);
        Card card (2, "Verifier Audit", "Generation audit", {}, {}, {}, {});
        Calls calls;
        calls.attach (card);
        // Diagnostics are set before the card is shown, because show() takes the height once and
        // the repair button has to fit in it.
        card.setDiagnostics (diagnostics (c.passed, c.faults));
        show (card, 360);
        EXPECT_TRUE (card.getGateBadgeText().startsWith (c.badgeStart)) << card.getGateBadgeText();
        ASSERT_EQ (card.getRepairButton() != nullptr, c.repair);

        if (c.repair)
        {
            EXPECT_TRUE (card.getLocalBounds().contains (card.getRepairButton()->getBounds()));
            UserInput::click (*card.getRepairButton());
            EXPECT_TRUE (runUntil ([&] { return calls.repairs == 1; }));
        }
    }

    // A report that later passes takes the button away again.
    Card card (2, "Verifier Audit", {}, {}, {}, {}, {});
    card.setDiagnostics (diagnostics (true, 1));
    ASSERT_NE (card.getRepairButton(), nullptr);
    card.setDiagnostics (diagnostics (true, 0));
    // The button is removed, not just hidden, so a pointer kept from before the second report must
    // not be used.
    EXPECT_EQ (card.getRepairButton(), nullptr);
}

TEST (ChatMessageCard, TheLinesUnderTheBodyReserveTheirBands)
{
    // In a shorter card the 48 px minimum would absorb part of a new band, and the exact
    // differences below would not add up.
    const juce::String body ("a reply\nof three\nlines"); // taller than the smallest card
    Card plain (1, "Agent", body, {}, {}, {}, {});
    const int base = plain.computeMetrics (300).totalHeight;

    Card audited (1, "Agent", body, {}, {}, {}, {});
    audited.setAuditLine ("  Audio Audit: Pass  ");
    EXPECT_EQ (audited.getAuditLine(), "Audio Audit: Pass");
    EXPECT_EQ (audited.computeMetrics (300).totalHeight, base + 15);

    LlmUsage usage;
    // Usage without tokens formats to an empty line, which would reserve no band, so one count has
    // to be set.
    usage.totalTokens = 5;
    audited.setUsageLine (usage);
    EXPECT_EQ (audited.computeMetrics (300).totalHeight, base + 15 + 17);

    Card badged (1, "Agent", body, {}, {}, {}, {});
    auto report = diagnostics (true, 0);
    badged.setDiagnostics (report);
    // The badge alone takes 24 px. A hint then gives the summary something to say, and that line
    // adds 15 for a total of 39.
    EXPECT_EQ (badged.computeMetrics (300).totalHeight, base + 24);
    report.repairHints.add ("more swing");
    badged.setDiagnostics (report);
    EXPECT_EQ (badged.computeMetrics (300).totalHeight, base + 39);

    // Nine changes size the box for eight lines.
    const auto withChanges = [] (int n)
    {
        GenrePackProposal p;
        // Any status other than pending would leave the proposal decided, which the button checks
        // at the end rely on.
        p.status = "approved";

        for (int i = 0; i < n; ++i)
            p.fieldChanges.push_back (GenrePackFieldChange::fromVar ("change " + juce::String (i)));

        return p;
    };
    Card eight (4, {}, {}, {}, {}, {}, {}), nine (4, {}, {}, {}, {}, {}, {}), one (4, {}, {}, {}, {}, {}, {});
    eight.setGenrePackProposal (withChanges (8));
    nine.setGenrePackProposal (withChanges (9));
    one.setGenrePackProposal (withChanges (1));
    EXPECT_EQ (nine.computeMetrics (300).totalHeight, eight.computeMetrics (300).totalHeight);
    // Each change takes 15 px, so going from one to eight adds 7 x 15 = 105 px. Beyond eight the
    // box stops growing.
    EXPECT_EQ (eight.computeMetrics (300).totalHeight, one.computeMetrics (300).totalHeight + 7 * 15);

    // A decided proposal keeps only Rollback.
    const auto buttons = nine.getActionButtons();
    ASSERT_EQ (buttons.size(), 3);
    EXPECT_FALSE (buttons[0]->isEnabled());
    EXPECT_FALSE (buttons[1]->isEnabled());
    EXPECT_TRUE (buttons[2]->isEnabled());
    EXPECT_TRUE (nine.getBodyText().startsWith ("0 signals | Status: approved"));
}

TEST (ChatMessageCard, ToolActivitiesFoldBehindTheirToggle)
{
    Card card (1, "Agent", "reply", {}, {}, {}, "req");
    Calls calls;
    calls.attach (card);
    AgentToolActivity read, failed;
    // The status is left at its default here, in contrast to the denied activity below.
    read.title = "Read project";
    read.elapsedMs = 12;
    failed.title = "Write file";
    failed.status = "denied";
    card.setToolActivities ({ read });
    ASSERT_NE (card.getToolActivityToggle(), nullptr);
    EXPECT_EQ (card.getToolActivityToggle()->getButtonText(), "> 1 tool activity");

    card.setToolActivities ({ read, failed });
    // Measured with both activities set but still folded, so that the click is the only difference
    // between the two heights.
    const int folded = card.computeMetrics (300).totalHeight;
    show (card, 300);
    UserInput::click (*card.getToolActivityToggle());
    EXPECT_TRUE (runUntil ([&] { return card.getToolActivityToggle()->getButtonText() == "v 2 tool activities"; }));
    // Opening adds a 6 px gap and 19 px for each activity, 6 + 38 = 44 px here.
    EXPECT_EQ (card.computeMetrics (300).totalHeight, folded + 6 + 2 * 19);
    // The callbacks were attached before either list was set, so the whole sequence gives one
    // layout report.
    EXPECT_EQ (calls.layouts, 1);
}

TEST (ChatMessageCard, AppliedActionsLeaveOnlyTheirUndo)
{
    Card card (1, "Agent", "reply", {}, "Apply 2 DAW Actions", "Undo", {});
    int applies = 0, undos = 0;
    // The handler marks the card inside the first click, so the card has already changed by the
    // time the second queued click is read.
    card.onPrimaryAction = [&] { ++applies; card.markActionsApplied ("Undo", [&undos] { ++undos; }); };
    card.setSize (300, card.computeMetrics (300).totalHeight);

    // A unit test of the card's own click guard: two clicks queued before the card changes, which
    // a hand cannot make as the first click changes the card at once.
    auto* apply = card.getActionButtons()[0];
    apply->triggerClick();
    apply->triggerClick();
    // Waiting for one apply would stop after the first click and prove nothing about the second.
    // This message is queued behind both, so once it has run, both have been dealt with.
    bool bothRead = false; // the clicks' messages come first
    juce::MessageManager::callAsync ([&bothRead] { bothRead = true; });
    EXPECT_TRUE (runUntil ([&] { return bothRead; }));
    EXPECT_EQ (applies, 1);

    // Whatever labels come later, the card keeps only Undo.
    card.updateContent ({}, {}, {}, "Apply 2 DAW Actions", "Undo", "Generate This");
    card.setActionButtons ("Apply 2 DAW Actions", {}, {});
    // The buttons are fetched afresh, since the ones from before the change may be gone.
    const auto buttons = card.getActionButtons();
    ASSERT_EQ (buttons.size(), 1);
    EXPECT_EQ (buttons[0]->getButtonText(), "Undo");
    show (card, 300);
    card.resized(); // the buttons set directly are laid out as the chat's layout does
    UserInput::click (*buttons[0]);
    EXPECT_TRUE (runUntil ([&] { return undos == 1; }));
    // Undo runs the action given to markActionsApplied and does not set off the primary action
    // again.
    EXPECT_EQ (applies, 1);

    Card none (2, "Note", {}, {}, {}, {}, {});
    // Empty labels make no buttons, rather than blank ones.
    none.setActionButtons ({}, {}, {});
    EXPECT_TRUE (none.getActionButtons().isEmpty());
}

// A word wider than the card (a saved file's name, a path) is broken into lines that fit, after a
// separator where there is one, and nothing of it is lost; the card grows to hold the lines.
TEST (ChatMessageCard, AWordWiderThanTheCardIsBrokenIntoLinesThatFit)
{
    const juce::String name = "lofi_85bpm_Aminor_lofi_85_bpm_chill_0d9681ec_master.wav";
    const struct
    {
        juce::String text;
        int width;
    } cases[] = { { "Saved:\n" + name, 300 },
                  { "Saved:\n" + name, 160 },
                  { "/tmp/orvane-test-XxXmWs/tmp/orvane-tmp-vh7Xfd/output/" + name, 240 },
                  { juce::String::repeatedString ("x", 120) + " tail", 200 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + " at " + juce::String (c.width));
        const auto layout = layoutCardText (c.text, 12.0f, juce::Colours::white, c.width);
        EXPECT_GT (layout.getNumLines(), 1);
        int laidOut = 0;

        for (int i = 0; i < layout.getNumLines(); ++i)
        {
            const auto& line = layout.getLine (i);
            EXPECT_LE (line.getLineBoundsX().getEnd(), (float) c.width) << "line " << i;
            // Adds up the characters each line covers. The sum may exceed the text's length but
            // not fall short of it, or part of the name would be missing on screen.
            laidOut += line.stringRange.getLength();
        }

        EXPECT_GE (laidOut, c.text.length()) << "every character is laid out";
    }

    // The card at the width it has beside a 1100 by 700 window holds three lines: "Saved:" and the
    // name's two.
    Card card (2, "Generation Complete (Orvane Music Engine)", "Saved:\n" + name, {}, {}, {}, {});
    // Taking 2 px off one measured line keeps the bound a little under three full measurements, so
    // the check asks for three lines without fixing the exact height.
    const int lineHeight = measureCardTextHeight ("Saved:", 12.0f, 300) - 2;
    const auto metrics = card.computeMetrics (314);
    EXPECT_GE (metrics.bodyHeight, 3 * lineHeight) << "the name's second line has room";
    card.setSize (314, metrics.totalHeight);
    juce::Component holder;
    // The holder is 16 px larger than the card each way, which leaves an even 8 px border around
    // it in the snapshot.
    holder.setSize (330, metrics.totalHeight + 16);
    holder.addAndMakeVisible (card);
    card.setTopLeftPosition (8, 8);
    testsupport::writeSnapshot (holder, "chat_card_long_file_name");
}
