/*
 * Exercises the toolbar of the arrangement view by clicking its real buttons and comparing what
 * the view, its lanes, its listeners and the engine report afterwards. Tests take the view,
 * project and engine from the shared fixture; those that need lanes or project content call
 * attach(), which hands the project to the view and runs the messages posted so far. Most tests
 * walk a table of cases against one view, so a row starts from the state the previous row left
 * unless the loop resets it. Expected values are worked out for 120 BPM and the fixture's window
 * width.
 */
#include "ArrangementViewTestSupport.h"
#include "support/UserInput.h"

using namespace arrviewtest;

namespace
{
using ArrangementViewToolbarTest = ViewFixture;

/** A hand's click on a button, the view's window put on the desktop at its real size first. */
void click (juce::Button& button)
{
    // A fixture view starts off the desktop, so the first click of a test puts its window there
    // and later clicks reuse it.
    if (auto* top = button.getTopLevelComponent(); ! top->isOnDesktop())
        testsupport::UserInput::showOnDesktop (*top);

    testsupport::UserInput::click (button);
}

juce::ValueTree addAudioClip (Project::ProjectState& project, int track, double startBeats, double seconds)
{
    // The position is in beats but the length is in seconds, so the 120.0 tempo links the two: 60
    // s is 120 beats, or 30 bars of four.
    return project.getAudioClips().addAudioClip (track, "clip" + juce::String (startBeats), "Take", {}, startBeats, 120.0, 0.0, seconds,
                                 0.0f, 0.0, 0.0, false, 0xff2ec4b6, false);
}
} // namespace

TEST_F (ArrangementViewToolbarTest, ZoomButtonsStepByAFifthAndStopAtTheLimits)
{
    attach();
    const struct
    {
        float from;
        juce::TextButton* button;
        int presses;
        float expected;
    } cases[] = { { 1.0f, &view->getZoomOutButton(), 11, 0.1f },
                  { 1.0f, &view->getZoomOutButton(), 1, 0.8f },
                  { 8.0f, &view->getZoomInButton(), 1, 10.0f },
                  { 1.0f, &view->getZoomInButton(), 2, 1.5625f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getButtonText() + " x" + juce::String (c.presses));
        view->setZoom (c.from);

        for (int i = 0; i < c.presses; ++i)
            click (*c.button);

        EXPECT_NEAR (view->getZoom(), c.expected, 1.0e-5);
        // The view keeps a zoom and so does the lane; both have to move together or clips would be
        // drawn at another scale than the view reports.
        EXPECT_NEAR (view->getLaneComponent (0)->getHorizontalZoom(), c.expected, 1.0e-5);
    }
}

TEST_F (ArrangementViewToolbarTest, FitShowsTheWholeSongWithAMargin)
{
    // The last row spells out the arithmetic: 20 s with a 12% margin is 22.4 s, and 1000 / 22.4 /
    // 100 is about 0.446. The same sum for 60 s gives about 0.149, but the result is held at 0.15.
    // A zoom of 0.625 corresponds to 16 s, eight bars at 120 BPM, which is the least that is
    // fitted: 8 s with its margin is only 8.96 s.
    const struct
    {
        const char* name;
        double clipSeconds; // 0: no clip
        float zoom;
    } cases[] = { { "empty project", 0.0, 0.625f }, { "one 60 s clip", 60.0, 0.15f }, { "one 8 s clip", 8.0, 0.625f },
                  { "one 20 s clip", 20.0, (float) (1000.0 / (20.0 * 1.12) / 100.0) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        project.newProject();

        if (c.clipSeconds > 0.0)
        {
            project.getTracks().addAudioTrack ("Audio", true);
            // The clip goes to the index of the last mixer child, so the audio track has to be
            // added before this index is taken.
            addAudioClip (project, project.getMixerNode().getNumChildren() - 1, 0.0, c.clipSeconds);
        }

        attach();
        // The expected zooms hold for this viewport width only, so a changed layout stops the test
        // here instead of showing up as wrong zooms.
        ASSERT_EQ (view->getLanesViewport().getWidth(), 1020);
        // Starting from 1.0 makes sure the zoom measured below comes from this click and not from
        // the previous row.
        view->setZoom (1.0f);
        click (view->getFitButton());
        EXPECT_NEAR (view->getZoom(), c.zoom, 1.0e-4);
    }
}

TEST_F (ArrangementViewToolbarTest, SongLengthRoundsUpToWholeFourBarGroupsFromTwelve)
{
    // Nothing is attached yet, so this is the length the view falls back to by itself.
    EXPECT_EQ (view->computeSongLengthBars(), 8) << "no project";

    const struct
    {
        const char* name;
        double noteStart, noteLength; // negative start: no note
        double clipSeconds;           // 0: no clip
        // Content is measured by its end, in bars of four beats. Beat 34 is 8.5 bars and rounds up
        // to 12, beat 48 is exactly 12 bars and stays, beat 49 spills over and gives 16. The 60 s
        // clip ends at bar 30 and gives 32.
        int bars;
    } cases[] = { { "empty", -1.0, 0.0, 0.0, 8 },
                  { "a note at 30 of length 4", 30.0, 4.0, 0.0, 12 },
                  { "notes ending at beat 48", 44.0, 4.0, 0.0, 12 },
                  { "a note ending at beat 49", 45.0, 4.0, 0.0, 16 },
                  { "a 60 s clip at 120 BPM", -1.0, 0.0, 60.0, 32 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        project.newProject();

        if (c.noteStart >= 0.0)
            addNote (0, c.noteStart, c.noteLength);

        if (c.clipSeconds > 0.0)
        {
            project.getTracks().addAudioTrack ("Audio", true);
            addAudioClip (project, project.getMixerNode().getNumChildren() - 1, 0.0, c.clipSeconds);
        }

        attach();
        EXPECT_EQ (view->computeSongLengthBars(), c.bars);
    }
}

// The start is held within 0 to 1023 and the end within start + 1 to 1024, so a region covers at
// least one bar. A reversed range such as 12 to 4 keeps its start and becomes 12 to 13.
TEST_F (ArrangementViewToolbarTest, SetLoopRegionClampsTheRangeAndLeavesTheEngineAlone)
{
    attach();
    const struct
    {
        int start, end;
        bool loop;
        int storedStart, storedEnd;
        // Stored bars count from zero with the end excluded, while the label counts from one with
        // the end included: 0 to 2 reads "Bars 1-2".
        const char* label;
    } cases[] = { { -3, 2, true, 0, 2, "Bars 1-2" },
                  { 5, 5, false, 5, 6, "Bars 6-6" },
                  { 12, 4, false, 12, 13, "Bars 13-13" },
                  { 2000, 3000, false, 1023, 1024, "Bars 1024-1024" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        view->setLoopRegion (c.start, c.end, c.loop);
        const auto region = view->getLoopRegion();
        EXPECT_TRUE (region.set);
        EXPECT_EQ (region.startBar, c.storedStart);
        EXPECT_EQ (region.endBar, c.storedEnd);
        EXPECT_EQ (region.loopOn, c.loop);
        EXPECT_EQ (view->getLoopButton().getToggleState(), c.loop);
        EXPECT_EQ (view->getBarRangeLabel().getText(), c.label);
        // The engine keeps its unset value of -1 even in the row that switches the loop on;
        // choosing a region changes only the view.
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), -1.0);
    }

    view->clearLoopRegion();
    EXPECT_FALSE (view->getLoopRegion().set);
    EXPECT_FALSE (view->getLoopButton().getToggleState());
    EXPECT_EQ (view->getLoopRegion().startBar, 1023) << "the bars stay";
}

// Unlike setLoopRegion, a click on the button does reach the engine. Bars 2 and 4 become 4.0 and
// 8.0, because a bar of four beats lasts two seconds at 120 BPM.
TEST_F (ArrangementViewToolbarTest, TheLoopButtonSendsTheRangeToTheEngine)
{
    attach();
    // The loop is left off here so that the first click switches it on and the second one off.
    view->setLoopRegion (2, 4, false);
    click (view->getLoopButton());

    EXPECT_TRUE (engine.getTransport().isLoopEnabled());
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 4.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 8.0);
    EXPECT_DOUBLE_EQ (engine.getPlayback().getCurrentPosition(), 4.0) << "the playhead moves into the loop";

    click (view->getLoopButton());
    EXPECT_FALSE (engine.getTransport().isLoopEnabled());
    EXPECT_TRUE (view->getLoopRegion().set) << "the range stays chosen";
}

TEST_F (ArrangementViewToolbarTest, TheSnapBoxGivesEveryLaneItsDivision)
{
    attach();
    const struct
    {
        const char* item;
        int division;
    } cases[] = { { "1/8", 8 }, { "Off", 0 }, { "1 Bar", 1 }, { "1/2", 2 }, { "1/16", 16 }, { "1/4", 4 } };
    auto& box = view->getSnapBox();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);

        // Items are found by their text, so their order in the box may change. The synchronous
        // notification lets the box's listeners run before the divisions are read.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == c.item)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);

        EXPECT_EQ (view->getSnapDivision(), c.division);

        for (int t = 0; t < view->getTrackCount(); ++t)
            EXPECT_EQ (view->getLaneComponent (t)->getSnapDivision(), c.division) << t;
    }
}

TEST_F (ArrangementViewToolbarTest, RegenerateSendsTheBarRangeAndTheFocusedTrack)
{
    setTrackNames ({ "Bass", "Keys", "Lead", "Drums" });
    attach();
    calls.lines.clear();

    click (view->getRegenerateButton());
    view->setFocusedTrack (0);
    // Drops everything reported so far, so the final comparison holds only the two clicks that
    // follow.
    calls.lines.clear();
    click (view->getRegenerateButton());
    view->exitFocusView();
    view->setLoopRegion (3, 7, false);
    click (view->getRegenerateButton());

    // With no region chosen the request covers bars 0 to 4 and names the focused track. After
    // leaving the focus view the track list is empty and the chosen region is used. Comparing the
    // whole list also proves that exitFocusView and setLoopRegion tell the listener nothing.
    EXPECT_EQ (calls.lines, juce::StringArray ({ "regenerate 0 4 [0]", "regenerate 3 7 []" }));
}

TEST_F (ArrangementViewToolbarTest, ExpandAllTogglesEveryTrackAndTellsTheTrackListsListeners)
{
    attach();
    ASSERT_EQ (view->getTrackCount(), 4);
    TrackListCalls listCalls;
    view->getTrackList().addListener (&listCalls);

    click (view->getExpandAllButton());
    EXPECT_EQ (listCalls.expands, (std::vector<std::pair<int, bool>> { { 0, true }, { 1, true }, { 2, true }, { 3, true } }));
    // The caption names the view that the next click brings, not the current one.
    EXPECT_EQ (view->getExpandAllButton().getButtonText(), "Clips View");
    EXPECT_TRUE (view->areAllLanesExpanded());

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (view->getTrackList().getTrackHeader (i)->expanded) << i;
        EXPECT_TRUE (view->getLaneComponent (i)->isExpanded()) << i;
        EXPECT_EQ (view->getLaneComponent (i)->getHeight(), 216) << i;
    }

    listCalls.expands.clear();
    click (view->getExpandAllButton());
    EXPECT_EQ (listCalls.expands.size(), 4u);
    EXPECT_FALSE (listCalls.expands[3].second);
    EXPECT_EQ (view->getExpandAllButton().getButtonText(), "Expand All");
    EXPECT_EQ (view->getLaneComponent (3)->getHeight(), 92);
    // listCalls is local to this test while the view lives until the fixture is destroyed, so it
    // has to be unregistered here.
    view->getTrackList().removeListener (&listCalls);
}

TEST_F (ArrangementViewToolbarTest, TheMasterSwitchNeedsBothARenderAndTheMidi)
{
    attach();
    bool asked = false;
    view->onMasterWavToggleRequested = [&asked] (bool) { asked = true; };

    click (view->getMasterWavButton());
    EXPECT_FALSE (asked) << "neither a render nor a sequence is loaded";

    // Setting the mode from code works even though the button is disabled. The toggle state stands
    // for the live mix, so it is off while the master is the reference.
    view->setMasterReferenceMode (true);
    EXPECT_EQ (view->getMasterWavButton().getButtonText(), "Master WAV");
    EXPECT_FALSE (view->getMasterWavButton().getToggleState());
    EXPECT_FALSE (view->getMasterWavButton().isEnabled());
    EXPECT_TRUE (view->isMasterReferenceMode());

    view->setMasterReferenceMode (false);
    EXPECT_EQ (view->getMasterWavButton().getButtonText(), "Live Mix");
    EXPECT_TRUE (view->getMasterWavButton().getToggleState());
    EXPECT_TRUE (view->getMasterWavButton().getTooltip().startsWith ("Live Mix active"));
}

TEST_F (ArrangementViewToolbarTest, ToolbarItemsFillFromBothEndsAndANarrowViewSqueezesTheRight)
{
    // The left items run from x 8 and the right ones end 8 px before the edge. At width 300 that
    // edge is 292, so Regenerate, starting at 246, keeps 46 of its 86 px and the right-hand items
    // shrink to zero width there.
    const struct
    {
        int width;
        juce::Component* item;
        int x, w;
    } cases[] = { { 1268, &view->getSnapLabel(), 8, 34 },     { 1268, &view->getSnapBox(), 46, 66 },
                  { 1268, &view->getLoopButton(), 118, 48 },  { 1268, &view->getBarRangeLabel(), 171, 70 },
                  { 1268, &view->getRegenerateButton(), 246, 86 }, { 1268, &view->getZoomInButton(), 1234, 26 },
                  { 1268, &view->getFitButton(), 1197, 34 },  { 1268, &view->getZoomOutButton(), 1168, 26 },
                  { 1268, &view->getExpandAllButton(), 1084, 78 }, { 1268, &view->getFollowButton(), 1026, 52 },
                  { 1268, &view->getMasterWavButton(), 912, 108 }, { 300, &view->getRegenerateButton(), 246, 46 },
                  { 300, &view->getZoomInButton(), 292, 0 },   { 300, &view->getMasterWavButton(), 292, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " " + c.item->getName() + " at " + juce::String (c.x));
        view->setSize (c.width, viewHeight);
        EXPECT_EQ (c.item->getBounds(), juce::Rectangle<int> (c.x, 5, c.w, 26));
    }

    // The column and the lanes share the height below toolbar and strip.
    view->setSize (1268, viewHeight);
    EXPECT_EQ (view->getTrackList().getBounds(), juce::Rectangle<int> (0, 72, 248, viewHeight - 72));
    EXPECT_EQ (view->getLanesViewport().getBounds(), juce::Rectangle<int> (248, 72, 1020, viewHeight - 72));
    // A view smaller than the 248 px column and the 72 px above it must clip both, giving an empty
    // list and no negative height.
    view->setSize (200, 50);
    EXPECT_EQ (view->getTrackList().getBounds(), juce::Rectangle<int> (0, 50, 200, 0));
}
