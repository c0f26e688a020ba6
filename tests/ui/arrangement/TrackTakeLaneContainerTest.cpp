/*
 * Exercises the row that lists a track's takes, from the state it holds to the pixels it paints.
 * Takes go in through setTakes, which builds one item per take; clicks on an item or its buttons
 * change the row's state and come back out through the row's callbacks. Tests that click need the
 * row on the desktop, while those on lookup, layout and painting use a bare component. Callbacks
 * are recorded in order, so a test can also show that a call was not made.
 */
#include "ui/arrangement/TrackTakeLaneContainer.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

using testsupport::UserInput;

namespace
{
/** A click on the button through the display, as a hand gives it. */
void press (juce::Button& button) { UserInput::click (button); }

// The track and path are fixed patterns, so a callback's arguments can be checked against the id
// alone: "a" gets the path "/out/a.mid".
std::vector<GenerationTake> makeTakes (const juce::StringArray& ids)
{
    std::vector<GenerationTake> takes;

    for (const auto& id : ids)
    {
        GenerationTake take;
        take.takeId = id;
        take.track = "Bass";
        take.midiPath = "/out/" + id + ".mid";
        take.variationType = "rhythm";
        takes.push_back (take);
    }

    return takes;
}

/** A row at the panel's row size, on the desktop so clicks take the display server's road. */
struct RowOnScreen
{
    explicit RowOnScreen (const juce::StringArray& ids, int width = 700)
    {
        row.setTakes (makeTakes (ids));
        row.setBounds (0, 0, width, 34);
        top.setSize (width, 34);
        top.addAndMakeVisible (row);
        UserInput::showOnDesktop (top);
    }

    // Declared before the row so that it is destroyed after it: the row is its child and leaves a
    // parent that still exists.
    juce::Component top;
    TrackTakeLaneContainer row { "Bass" };
};
} // namespace

TEST (TrackTakeLaneContainer, ARowOfOneTakeShowsItActive)
{
    TrackTakeLaneContainer row ("Bass");
    row.setTakes (makeTakes ({ "bass_take_1" }));
    ASSERT_EQ (row.getItems().size(), 1u);
    EXPECT_TRUE (row.getItems()[0]->isActiveTake());
    EXPECT_EQ (row.getActiveTakeName(), "bass_take_1");
    EXPECT_EQ (row.getTooltip(), "Bass | 1 take | Active: Take 1");
}

TEST (TrackTakeLaneContainer, ClickingATakeCompsItOnceAndTheActiveOneNotAtAll)
{
    RowOnScreen screen ({ "bass_take_1", "bass_take_2", "bass_take_3" });
    auto& row = screen.row;
    juce::StringArray selected;
    row.onTakeSelected = [&] (const juce::String& track, const juce::String& id, const juce::String& path)
    { selected.add (track + " " + id + " " + path); };

    auto& first = *row.getItems()[0];
    auto& second = *row.getItems()[1];
    // A spot 20 px right of the audition button, so the click lands on the item itself. The first
    // two items have the same size, so one point serves both.
    const juce::Point<int> label (first.getAuditionButton().getRight() + 20, first.getHeight() / 2);

    UserInput::click (first, label);
    // The first of several takes is active as soon as the takes are set, so clicking it changes
    // nothing and reports nothing.
    EXPECT_TRUE (selected.isEmpty());

    UserInput::click (second, label);
    // Comparing the whole list also proves that the click was reported just once.
    EXPECT_EQ (selected, juce::StringArray ("Bass bass_take_2 /out/bass_take_2.mid"));
    EXPECT_FALSE (first.isActiveTake());
    EXPECT_TRUE (second.isActiveTake());
    EXPECT_EQ (row.getActiveTakeName(), "bass_take_2");

    press (second.getLikeButton());
    EXPECT_EQ (row.getTooltip(), "Bass | 3 takes | Active: Take 2 | 1 Liked");
    testsupport::writeSnapshot (screen.top, "TrackTakeLaneContainer_700x34_take2_liked");
}

TEST (TrackTakeLaneContainer, RatingButtonsToggleAndReportEachClick)
{
    RowOnScreen screen ({ "bass_take_1", "bass_take_2" });
    auto& row = screen.row;
    std::vector<TakeRating> reported;
    row.onTakeRated = [&] (const juce::String&, const juce::String&, TakeRating r) { reported.push_back (r); };
    auto& item = *row.getItems()[0];

    press (item.getLikeButton());
    press (item.getLikeButton());
    // A second click on the same button takes the rating back, and the owner hears of that as a
    // rating of none.
    EXPECT_EQ (reported, (std::vector<TakeRating> { TakeRating::liked, TakeRating::none }));
    EXPECT_EQ (item.getRating(), TakeRating::none);
    EXPECT_FALSE (item.getLikeButton().getToggleState());

    // The two ratings exclude each other: disliking a liked take replaces the rating and releases
    // the like button, with no need to clear it first.
    press (item.getLikeButton());
    press (item.getDislikeButton());
    EXPECT_EQ (item.getRating(), TakeRating::disliked);
    EXPECT_TRUE (item.getDislikeButton().getToggleState());
    EXPECT_FALSE (item.getLikeButton().getToggleState());

    // Shown ratings from the owner do not call back.
    reported.clear();
    // The take is found by its number alone, and a rating number as high as 9 still reads as
    // liked.
    row.setTakeRating ("2", 9);
    EXPECT_EQ (row.getItems()[1]->getRating(), TakeRating::liked);
    EXPECT_TRUE (reported.empty());
}

TEST (TrackTakeLaneContainer, TakeReferencesResolveByIdCaseAndNumber)
{
    TrackTakeLaneContainer numbered ("Bass");
    numbered.setTakes (makeTakes ({ "bass_take_1", "bass_take_2" }));
    TrackTakeLaneContainer unnumbered ("Keys");
    unnumbered.setTakes (makeTakes ({ "alpha", "beta", "gamma" }));

    // Outer spaces, case and leading zeros in the number do not matter. Ids without a number are
    // counted by position from 1, so "3" is "gamma" and "5" finds nothing among three takes. A
    // reference that fits no take gives an empty name.
    const std::tuple<TrackTakeLaneContainer*, const char*, const char*> cases[] = {
        { &numbered, "take_02", "bass_take_2" },  { &numbered, " BASS_TAKE_1 ", "bass_take_1" },
        { &numbered, "Take 2", "bass_take_2" },   { &numbered, "", "" },
        { &numbered, "take_9", "" },              { &unnumbered, "5", "" },
        { &unnumbered, "3", "gamma" },            { &unnumbered, "Beta", "beta" },
        { &unnumbered, "zero", "" },
    };

    for (const auto& [row, reference, expected] : cases)
    {
        SCOPED_TRACE (reference);
        EXPECT_EQ (row->resolveTakeName (reference), expected);
    }

    EXPECT_EQ (numbered.getTakeMidiPath ("2"), "/out/bass_take_2.mid");
    EXPECT_EQ (numbered.getTakeMidiPath ("7"), "");

    // A reference to nothing is kept, and no take is active then.
    numbered.setActiveTake ("ghost");
    EXPECT_EQ (numbered.getActiveTakeName(), "ghost");

    for (const auto& item : numbered.getItems())
        EXPECT_FALSE (item->isActiveTake());

    // With no active take the tooltip drops its "Active" part instead of naming the unknown
    // reference.
    EXPECT_EQ (numbered.getTooltip(), "Bass | 2 takes");
}

TEST (TrackTakeLaneContainer, AuditionMarksFollowTheAuditionedTake)
{
    RowOnScreen screen ({ "bass_take_1", "bass_take_2" });
    auto& row = screen.row;
    juce::StringArray calls;
    row.onAuditionRequested = [&] (const juce::String&, const juce::String& id, const juce::String&) { calls.add ("play " + id); };
    row.onAuditionStopped = [&] (const juce::String& track) { calls.add ("stop " + track); };

    auto& second = *row.getItems()[1];
    press (second.getAuditionButton());
    EXPECT_TRUE (second.isAuditioningTake());
    EXPECT_EQ (second.getAuditionButton().getButtonText(), "[]");
    EXPECT_EQ (second.getAuditionButton().getTooltip(), "Stop audition");
    EXPECT_EQ (row.getAuditionedTakeName(), "bass_take_2");

    // The same button starts and stops: its text, its tooltip and the callback it makes all depend
    // on whether this take is being auditioned.
    press (second.getAuditionButton());
    EXPECT_FALSE (second.isAuditioningTake());
    EXPECT_EQ (second.getAuditionButton().getButtonText(), ">");
    EXPECT_EQ (second.getAuditionButton().getTooltip(), "Audition Take 2");
    EXPECT_EQ (calls, juce::StringArray ("play bass_take_2", "stop Bass"));

    press (row.getItems()[0]->getAuditionButton());
    row.clearAudition();
    EXPECT_FALSE (row.getItems()[0]->isAuditioningTake());
    // The third call is the new "play"; clearAudition resets the marks without reporting a stop,
    // so an owner that calls it gets no callback in return.
    EXPECT_EQ (calls.size(), 3);
}

TEST (TrackTakeLaneContainer, ItemsShareTheRowAndKeepTheirPlaceWhenItIsTooNarrow)
{
    TrackTakeLaneContainer row ("Bass");
    row.setTakes (makeTakes ({ "a", "b", "c" }));
    row.setBounds (0, 0, 700, 34);

    // (700 - 164 - 12) / 3 = 174 and 2 over: the first two get a pixel more.
    const auto& items = row.getItems();
    // Items start at x 158, with 6 px between them and 6 px free at the right edge: 158 + 175 + 6
    // = 339, 339 + 175 + 6 = 520, and 520 + 174 = 694. The height is 34 less 3 px above and below.
    EXPECT_EQ (items[0]->getBounds(), juce::Rectangle<int> (158, 3, 175, 28));
    EXPECT_EQ (items[1]->getBounds(), juce::Rectangle<int> (339, 3, 175, 28));
    EXPECT_EQ (items[2]->getBounds(), juce::Rectangle<int> (520, 3, 174, 28));

    // At 164 px nothing is left for the items (164 - 164 = 0), so they keep the bounds of the last
    // layout.
    row.setBounds (0, 0, 164, 34);
    EXPECT_EQ (items[0]->getBounds(), juce::Rectangle<int> (158, 3, 175, 28));

    // Too narrow for 48 px each: they run past the right edge.
    row.setBounds (0, 0, 200, 34);
    // The even share would be (200 - 164 - 12) / 3 = 8 px, so the minimum of 48 applies: 158 + 2 *
    // (48 + 6) = 266. The last item ends at 314, well outside the row.
    EXPECT_EQ (items[2]->getBounds(), juce::Rectangle<int> (266, 3, 48, 28));
}

TEST (TrackTakeLaneContainer, RatingButtonsNameThemselvesOnlyWhenTheItemIsWide)
{
    GenerationTake take;
    take.takeId = "bass_take_1";
    TakeLaneItem item (take, 1);

    // The dislike button sits at the right edge, so its x is the item's width less the button's
    // width and the margin. At 229 px that is 229 - 26 - 4 = 199. Both the button widths and the
    // margin shrink for the narrowest item.
    const std::tuple<int, const char*, int, int> cases[] = {
        // width, like text, like width, dislike x
        { 260, "Like", 40, 260 - 50 - 4 },
        { 229, "+", 26, 229 - 26 - 4 },
        { 120, "+", 22, 120 - 22 - 3 },
    };

    for (const auto& [width, likeText, likeWidth, dislikeX] : cases)
    {
        SCOPED_TRACE (width);
        item.setBounds (0, 0, width, 28);
        EXPECT_EQ (item.getLikeButton().getButtonText(), likeText);
        EXPECT_EQ (item.getLikeButton().getWidth(), likeWidth);
        EXPECT_EQ (item.getDislikeButton().getX(), dislikeX);
        EXPECT_EQ (item.getAuditionButton().getHeight(), 20);
    }
}

TEST (TrackTakeLaneContainer, RowsPaintAtTheirRealSize)
{
    TrackTakeLaneContainer row ("bass: deep_sub");
    auto takes = makeTakes ({ "bass_take_1", "bass_take_2", "bass_take_3" });
    takes[1].variationType = "melody";
    takes[2].variationType = "swing";
    row.setTakes (takes);
    row.setBounds (0, 0, 900, 34);
    // Set on the items directly, so one picture holds a liked take beside one that is both
    // disliked and auditioned.
    row.getItems()[1]->setRating (TakeRating::liked);
    row.getItems()[2]->setRating (TakeRating::disliked);
    row.getItems()[2]->setAuditioning (true);

    TrackTakeLaneContainer empty ("Drums");
    empty.setBounds (0, 0, 900, 34);

    // The snapshot is painted in memory, so this row needs no desktop window. The sampled pixel is
    // near the left edge at half the row's height.
    const auto image = row.createComponentSnapshot (row.getLocalBounds());
    // The accent bar is the bass family's green.
    EXPECT_EQ (image.getPixelAt (4, 17).getARGB(), 0xff2ecc71);
    // The pictures are written for looking at; the accent pixel is the only painted thing this
    // test asserts.
    testsupport::writeSnapshot (row, "TrackTakeLaneContainer_900x34_ratings");
    testsupport::writeSnapshot (empty, "TrackTakeLaneContainer_900x34_empty");
}
