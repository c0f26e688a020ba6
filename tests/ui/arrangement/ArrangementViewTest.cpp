/*
 * Checks that the lanes, the track list and the view's own state stay in step while tracks, clips,
 * tempo, zoom and focus change. Most tests fill the project, attach the view to it, make a change
 * through the project, the view or a lane's callback, and read the result back. Some changes reach
 * the lanes through posted messages, so those tests run the message loop before they look. The
 * last two tests compare pixels: what is drawn from a kept picture must match what is painted
 * afresh.
 */
#include "ArrangementViewTestSupport.h"
#include "support/ImageCompare.h"

#include <cstdlib>
#include <functional>

using namespace arrviewtest;
using UI::TrackLaneContent;

namespace
{
using ArrangementViewTest = ViewFixture;

// One unset callback is enough to make this false. A callback added to the lane later has to be
// added here as well, or a lane without it would still pass.
bool allNineCallbacksSet (const TrackLaneContent& lane)
{
    return lane.onZoomChangeRequested && lane.onTrackSelected && lane.onExpandToggleRequested
           && lane.onAudioClipSelected && lane.onMidiClipSelected && lane.onClipOpenRequested
           && lane.onImportAudioRequested && lane.onDeleteTrackRequested && lane.onInputMonitorModeChanged;
}
} // namespace

TEST_F (ArrangementViewTest, LanesFollowTheTracksAndSitOnTheTrackListsRows)
{
    // MIDI tracks 0 and 2 around audio track 1: the MIDI rows come first, the audio row after its band.
    removeAllTracks();
    // The audio track is put between the MIDI tracks on purpose, so that the order of the rows
    // differs from the order of the indices.
    project.getTracks().addMidiTrack ("Drums", "default_sine", false);
    project.getTracks().addAudioTrack ("Vocal", true);
    project.getTracks().addMidiTrack ("Bass", "default_sine", false);
    attach();

    ASSERT_EQ (view->getTrackCount(), 3);
    // A section band is 18 px high and a row 92 px. The MIDI rows start at 18 and 18 + 92 = 110,
    // the audio band starts at 110 + 92 = 202, and its first row at 202 + 18 = 220.
    const struct
    {
        int track, y, kind;
    } rows[] = { { 0, 18, TrackLaneContent::midiLane }, { 2, 110, TrackLaneContent::midiLane },
                 { 1, 220, TrackLaneContent::audioLane } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.track);
        auto* lane = view->getLaneComponent (row.track);
        ASSERT_NE (lane, nullptr);
        EXPECT_TRUE (allNineCallbacksSet (*lane));
        EXPECT_EQ (lane->getY(), row.y);
        EXPECT_EQ (lane->getHeight(), 92);
        EXPECT_EQ (lane->getLaneKind(), row.kind);
        EXPECT_EQ (lane->getTrackIndex(), row.track);
        EXPECT_EQ (lane->getY(), view->getTrackList().getTrackHeader (row.track)->getY());
    }

    const auto& canvas = view->getLanesCanvas();
    EXPECT_TRUE (canvas.hasMidiSection);
    EXPECT_TRUE (canvas.hasAudioSection);
    EXPECT_EQ (canvas.audioSectionY, 202);

    // A new track gets a wired lane; a removed one takes its lane with it.
    project.getTracks().addMidiTrack ("Keys", "default_sine", false);
    // The lane for the new track may come with a later message, so the count is awaited before
    // lane 3 is used.
    ASSERT_TRUE (testsupport::runUntil ([this] { return view->getTrackCount() == 4; }));
    EXPECT_TRUE (allNineCallbacksSet (*view->getLaneComponent (3)));
    EXPECT_EQ (laneNames(), juce::StringArray ({ "Drums", "Vocal", "Bass", "Keys" }));

    ASSERT_TRUE (project.getTracks().deleteTrack (0));
    EXPECT_TRUE (testsupport::runUntil ([this] { return view->getTrackCount() == 3; }));
    // Deleting track 0 moves the others down by one, so the last lane is now 2 and asking for 3
    // gives null.
    EXPECT_EQ (view->getLaneComponent (3), nullptr);
    EXPECT_EQ (laneNames(), juce::StringArray ({ "Vocal", "Bass", "Keys" }));
}

TEST_F (ArrangementViewTest, AProjectWithoutTracksGetsFourHeadersEachWithALane)
{
    removeAllTracks();
    attach();

    ASSERT_EQ (view->getTrackList().getNumTracks(), 4);
    ASSERT_EQ (view->getTrackCount(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (allNineCallbacksSet (*view->getLaneComponent (i))) << i;
}

// A removal of every track takes the last one until none is left; the list must not make tracks
// while it runs, and the empty project gets its four tracks once it is over.
TEST_F (ArrangementViewTest, RemovingEveryTrackAtOnceEndsAndTheEmptyProjectThenGetsFourTracks)
{
    attach();
    setTrackNames ({ "Drums", "Bass", "Keys", "Pad" });
    // A ValueTree is a handle to shared data, so removing children from this copy removes them
    // from the project.
    auto mixer = project.getMixerNode();

    // What removeAllChildren does, with a bound so that a fault fails instead of hanging.
    int removals = 0;
    // If the list made a track in answer to a removal, the mixer would never run empty. Removing
    // from the end leaves the indices of the remaining tracks alone.
    while (mixer.getNumChildren() > 0 && removals < 40)
    {
        mixer.removeChild (mixer.getNumChildren() - 1, nullptr);
        ++removals;
    }
    ASSERT_EQ (removals, 4) << "tracks were made while every track was being removed";
    // No messages have run since the loop, so the list and the lanes must have followed the
    // removals at once. The four new tracks may appear only after this point.
    EXPECT_EQ (view->getTrackList().getNumTracks(), 0);
    EXPECT_EQ (view->getTrackCount(), 0);

    ASSERT_TRUE (testsupport::runUntil ([this] { return view->getTrackCount() == 4; }, 10000));
    EXPECT_EQ (mixer.getNumChildren(), 4);
    EXPECT_EQ (laneNames(), juce::StringArray ({ "Track 1", "Track 2", "Track 3", "Track 4" }));
    for (int i = 0; i < 4; ++i)
    {
        // The index stored in each new track must agree with its row.
        EXPECT_EQ ((int) view->getTrackList().getTrackHeader (i)->trackTree.getProperty (IDs::index), i);
        EXPECT_TRUE (allNineCallbacksSet (*view->getLaneComponent (i))) << i;
    }

    // Tracks put back in the same call (as a load does) are kept as they are.
    mixer.removeAllChildren (nullptr);
    // The track is added before the message loop runs again. By the time the refill for an empty
    // project could happen there is a track, and the count must stay at 1.
    juce::ValueTree loaded (IDs::TRACK);
    loaded.setProperty (IDs::index, 0, nullptr);
    loaded.setProperty (IDs::name, "Loaded", nullptr);
    mixer.appendChild (loaded, nullptr);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (mixer.getNumChildren(), 1);
    EXPECT_EQ (laneNames(), juce::StringArray ({ "Loaded" }));
}

TEST_F (ArrangementViewTest, GenerationTempoIsRoundedAndClampedAndAMissingOneKeepsTheLast)
{
    // Tempos are held within 40 to 240 and rounded to whole numbers, so 97.6 becomes 98. The last
    // case relies on the one before it: with no stored tempo the view keeps 98.
    const struct
    {
        juce::var stored;
        int shown;
    } cases[] = { { 300, 240 }, { 12, 40 }, { 97.6, 98 }, { juce::var(), 98 } };

    attach();
    auto generation = project.getTree().getOrCreateChildWithName (IDs::GENERATION, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());

        // The property is removed for the void case, so that the view meets a missing tempo and
        // not a stored empty value.
        if (c.stored.isVoid())
            generation.removeProperty (IDs::bpm, nullptr);
        else
            generation.setProperty (IDs::bpm, c.stored, nullptr);

        // Setting the same project again makes the view read the stored tempo anew.
        view->setProjectState (&project);
        EXPECT_EQ (view->getBpm(), c.shown);

        for (int i = 0; i < view->getTrackCount(); ++i)
            EXPECT_EQ (view->getLaneComponent (i)->getBpm(), c.shown);
    }
}

TEST_F (ArrangementViewTest, TheCanvasHoldsTenMinutesAtEveryZoomAndTheZoomIsClamped)
{
    attach();
    // Ten minutes are 600 s at 100 px a second, so 60000 px at zoom 1. The zoom is kept within 0.1
    // and 10, which is why 25 gives the width of 10 and 0.01 that of 0.1.
    const struct
    {
        float asked, zoom;
        int canvasWidth;
    } cases[] = { { 10.0f, 10.0f, 600000 }, { 25.0f, 10.0f, 600000 }, { 1.0f, 1.0f, 60000 },
                  { 0.1f, 0.1f, 6000 }, { 0.01f, 0.1f, 6000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        view->setZoom (c.asked);
        EXPECT_FLOAT_EQ (view->getZoom(), c.zoom);
        EXPECT_EQ (view->getLanesCanvas().getWidth(), c.canvasWidth);
        EXPECT_FLOAT_EQ (view->getLaneComponent (0)->getHorizontalZoom(), c.zoom);
        EXPECT_EQ (view->getLaneComponent (0)->getWidth(), c.canvasWidth);
    }

    // Never narrower than 1000 px or the viewport.
    view->setZoom (0.1f);
    // The viewport becomes 6400 - 248 = 6152 px wide. Ten minutes at zoom 0.1 take 6000 px, so
    // here the viewport decides the canvas width.
    view->setSize (6400, viewHeight);
    EXPECT_EQ (view->getLanesCanvas().getWidth(), 6400 - 248);
}

TEST_F (ArrangementViewTest, TheFocusedLaneIsShownAloneAtHalfTheViewportButNotBelow220)
{
    attach();
    // Half of 300 is 150, which is raised to 220, while half of 600 is 300 and is used as it is.
    const struct
    {
        int viewportHeight, laneHeight;
    } cases[] = { { 300, 220 }, { 600, 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.viewportHeight);
        // 72 px of the view's height lie outside the viewport. The ASSERT on the viewport's height
        // catches a change of that figure before it can confuse the lane heights.
        view->setSize (viewWidth, 72 + c.viewportHeight);
        view->setFocusedTrack (2);
        ASSERT_EQ (view->getLanesViewport().getHeight(), c.viewportHeight);

        auto* focused = view->getLaneComponent (2);
        EXPECT_TRUE (focused->isVisible());
        EXPECT_TRUE (focused->isExpanded());
        // The focused lane starts at y 0 because the section bands are left out in the focus view.
        EXPECT_EQ (focused->getBounds(), juce::Rectangle<int> (0, 0, view->getLanesCanvas().getWidth(), c.laneHeight));
        EXPECT_EQ (view->getLanesCanvas().getHeight(), c.laneHeight);
        EXPECT_FALSE (view->getLanesCanvas().hasMidiSection);

        for (const int other : { 0, 1, 3 })
            EXPECT_FALSE (view->getLaneComponent (other)->isVisible()) << other;

        // Leaving the focus view also undoes the expansion it caused, so the lane returns to the
        // 92 px of a collapsed row.
        view->exitFocusView();
        EXPECT_TRUE (view->getLaneComponent (0)->isVisible());
        EXPECT_EQ (view->getLaneComponent (2)->getHeight(), 92);
    }
}

TEST_F (ArrangementViewTest, DeletingATrackFromItsLaneKeepsTheFocusViewOnTheSameTrack)
{
    // The lane menu's delete follows the focus the way the track menu's delete does.
    const struct
    {
        int focused, deleted, focusedAfter;
        const char* focusedName;
    } cases[] = { { 2, 2, -1, "" }, { 3, 1, 2, "D" }, { 1, 3, 1, "B" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.focused) + " " + juce::String (c.deleted));
        // Every case starts from a new project with the same four names, so a deletion in one case
        // does not carry over to the next.
        project.newProject();
        setTrackNames ({ "A", "B", "C", "D" });
        attach();
        ASSERT_EQ (view->getTrackCount(), 4);
        view->setFocusedTrack (c.focused);

        view->getLaneComponent (c.deleted)->onDeleteTrackRequested (c.deleted);
        ASSERT_TRUE (testsupport::runUntil ([this] { return view->getTrackCount() == 3; }));

        EXPECT_EQ (view->getFocusedTrack(), c.focusedAfter);

        if (c.focusedAfter >= 0)
        {
            EXPECT_EQ (view->getTrackList().getTrackHeader (c.focusedAfter)->trackName, c.focusedName);
            EXPECT_TRUE (view->getLaneComponent (c.focusedAfter)->isVisible());
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE (view->getLaneComponent (i)->isVisible()) << i;
        }
    }
}

TEST_F (ArrangementViewTest, TheLastTrackIsNeverDeletedFromItsLane)
{
    removeAllTracks();
    project.getTracks().addMidiTrack ("Only", "default_sine", false);
    attach();
    ASSERT_EQ (view->getTrackCount(), 1);

    view->getLaneComponent (0)->onDeleteTrackRequested (0);
    // A deletion would reach the lanes through a later message, so the posted messages run first.
    // Otherwise the count could still be 1 just because nothing had been updated yet.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (view->getTrackCount(), 1);
    EXPECT_TRUE (project.getTracks().getTrack (0).isValid());
}

TEST_F (ArrangementViewTest, TheLaneCallbacksReachTheViewsState)
{
    attach();
    auto* lane = view->getLaneComponent (1);
    ASSERT_NE (lane, nullptr);

    lane->onZoomChangeRequested (2.5f);
    EXPECT_FLOAT_EQ (view->getZoom(), 2.5f);

    // Forgets the calls recorded so far, so that "selected 1" can only come from the callback
    // below.
    calls.lines.clear();
    view->setRepairedBars (0, 4, {}, {});
    lane->onTrackSelected (1);
    EXPECT_FALSE (view->getOverlayState().repaired);
    EXPECT_EQ (view->getSelectedTrack(), 1);
    EXPECT_TRUE (calls.lines.contains ("selected 1"));

    // The expand request flips the header and the lane together and re-lays out the rows.
    lane->onExpandToggleRequested (1);
    EXPECT_TRUE (view->getTrackList().getTrackHeader (1)->expanded);
    EXPECT_TRUE (lane->isExpanded());
    EXPECT_EQ (lane->getHeight(), 216);
    // The third row is pushed down by the 18 px band, one collapsed row and the expanded one, to
    // 326.
    EXPECT_EQ (view->getLaneComponent (2)->getY(), 18 + 92 + 216);

    // One clip in the whole arrangement: an audio selection clears the MIDI one elsewhere.
    view->getLaneComponent (0)->setSelectedMidiClip ("m");
    // The lane is given its own selection first, as the callback stands for the lane's report to
    // the view. The later check that lane 0 is cleared needs something to clear.
    view->getLaneComponent (0)->onMidiClipSelected (0, "m");
    EXPECT_EQ (view->getSelectedMidiClip(), "m");
    lane->onAudioClipSelected (1, "a");
    EXPECT_EQ (view->getSelectedAudioClip(), "a");
    EXPECT_TRUE (view->getSelectedMidiClip().isEmpty());
    EXPECT_EQ (view->getSelectedMidiClipTrack(), -1);
    EXPECT_TRUE (view->getLaneComponent (0)->getSelectedMidiClip().isEmpty());
    // A failed delete must leave the selection as it was.
    EXPECT_FALSE (view->deleteSelectedAudioClip()) << "no such clip in the project";
    EXPECT_EQ (view->getSelectedAudioClip(), "a");
}

TEST_F (ArrangementViewTest, RemovingAClipClearsOnlyItsOwnSelection)
{
    auto clips = project.getTracks().getTrack (0).getOrCreateChildWithName (IDs::MIDI_CLIPS, nullptr);

    for (const auto* id : { "m1", "m2" })
    {
        juce::ValueTree clip (IDs::MIDI_CLIP);
        clip.setProperty (IDs::clipId, id, nullptr);
        clip.setProperty (IDs::startBeats, 0.0, nullptr);
        clip.setProperty (IDs::endBeats, 4.0, nullptr);
        clips.appendChild (clip, nullptr);
    }

    // Taken before the track is added, so the count is the index the new track will get.
    const int audioTrack = project.getMixerNode().getNumChildren();
    project.getTracks().addAudioTrack ("Vocal", true);
    project.getAudioClips().addAudioClip (audioTrack, "a", "Take", {}, 0.0, 120.0, 0.0, 2.0, 0.0f, 0.0, 0.0, false, 0xff2ec4b6, false);
    attach();

    view->getLaneComponent (0)->onMidiClipSelected (0, "m1");
    // The unselected clip goes first, to show that the view compares the id and does not drop the
    // selection on just any removal. The checks follow without running messages, so the view has
    // to react within the removal itself.
    clips.removeChild (clips.getChildWithProperty (IDs::clipId, "m2"), nullptr);
    EXPECT_EQ (view->getSelectedMidiClip(), "m1");
    EXPECT_EQ (view->getSelectedMidiClipTrack(), 0);

    clips.removeChild (clips.getChildWithProperty (IDs::clipId, "m1"), nullptr);
    EXPECT_TRUE (view->getSelectedMidiClip().isEmpty());
    EXPECT_EQ (view->getSelectedMidiClipTrack(), -1);

    view->getLaneComponent (audioTrack)->onAudioClipSelected (audioTrack, "a");
    ASSERT_EQ (view->getSelectedAudioClip(), "a");
    // Deleted through the project and not through the view, so the view has to notice the removal
    // by itself.
    ASSERT_TRUE (project.getAudioClips().deleteAudioClip ("a"));
    EXPECT_TRUE (view->getSelectedAudioClip().isEmpty());
}

TEST_F (ArrangementViewTest, HeaderPicturesShowWhatTheHeadersWouldPaint)
{
    removeAllTracks();
    for (int t = 0; t < 10; ++t)
        project.getTracks().addMidiTrack ("Track " + juce::String (t + 1), "default_sine", false);
    project.getTracks().addAudioTrack ("Vocal", true);
    for (int t = 0; t < 10; ++t)
        for (int n = 0; n < 64; ++n)
            addNote (t, n * 0.5, 0.25);
    attach();
    view->zoomToFit();

    auto& list = view->getTrackList();
    // Switching the buffering off discards a header's picture, and switching it on makes the
    // header draw itself into a new one at its next paint.
    const auto setPictures = [&list] (bool on)
    {
        for (int i = 0; i < list.getNumTracks(); ++i)
            list.getTrackHeader (i)->setBufferedToImage (on);
    };
    // Pixels more than two levels apart. A rounded corner drawn at another place in a picture than
    // in the window may round a few edge pixels differently; a stale or misplaced picture differs in
    // thousands.
    const auto countDiffering = [] (const juce::Image& a, const juce::Image& b)
    {
        // Both images must have the same size, since b is read at a's coordinates. Colours are
        // compared without their alpha.
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                count += std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2
                                 || std::abs (p.getBlue() - q.getBlue()) > 2
                             ? 1
                             : 0;
            }
        return count;
    };

    // The states build on one another: the zoomed view still has the muted track and the meter
    // levels, and the dimmed faders are drawn on expanded rows. Moving an entry changes what the
    // later ones test.
    const struct
    {
        const char* name;
        std::function<void()> make;
    } states[] = {
        { "whole song", [] {} },
        { "selected and muted", [&] {
             view->selectTrack (2);
             project.getTracks().getTrack (3).setProperty (IDs::mute, true, nullptr);
             list.getTrackHeader (1)->setMeterLevels (0.6f, 0.95f);
             list.setRecordTargetTrack (4, true, false);
         } },
        { "zoomed in", [&] { view->setZoom (4.0f); } },
        { "scrolled down", [&] { view->getLanesViewport().setViewPosition (300, 260); } },
        { "expanded", [&] { list.setAllExpanded (true); } },
        { "faders dimmed", [&] { list.setMasterReferenceMode (true); } },
    };

    for (const auto& s : states)
    {
        SCOPED_TRACE (s.name);
        s.make();
        testsupport::runMessagesPostedSoFar();
        // The second frame of each: the lanes draw their clips from pictures from the second frame alike.
        setPictures (false);
        view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
        const auto painted = view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
        setPictures (true);
        // This frame fills the headers' new pictures and its image is thrown away. The next one is
        // drawn from them.
        view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
        const auto fromPictures = view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
        const int differing = countDiffering (painted, fromPictures);
        EXPECT_LT (differing, 200);
        testsupport::writeSnapshot (*view, juce::String ("ArrangementHeaderPictures ") + s.name);
    }
}

TEST_F (ArrangementViewTest, TheRulerPictureFollowsEverythingTheRulerShows)
{
    attach();
    view->zoomToFit();
    // Worked out anew at each call, because the last change makes the view narrower and the ruler
    // with it.
    const auto rulerArea = [this]
    {
        const auto geometry = view->getGeometry();
        return juce::Rectangle<int> (geometry.columnWidth(), geometry.toolbarHeight, geometry.width - geometry.columnWidth(),
                                     geometry.stripHeight);
    };
    // What the view paints, from its picture when it still holds, at the ruler's place, into an image
    // like the window's.
    const auto paintedByTheView = [&]
    {
        const auto area = rulerArea();
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        // The ruler is painted in the view's coordinates. Moving the origin back by the area's
        // position puts its top left corner at the image's 0, 0.
        g.setOrigin (-area.getPosition());
        view->paintRuler (g, area);
        return image;
    };
    // The reference: it gathers the content from the view's getters and calls the painting
    // function directly, so no kept picture is involved. If the ruler comes to show something
    // more, it must be filled in here too, or the two images will differ.
    const auto paintedNow = [&]
    {
        const auto area = rulerArea();
        UI::RulerContent content;
        content.sections = view->getSongSections();
        content.songBars = view->computeSongLengthBars();
        const auto loop = view->getLoopRegion();
        content.loopStartBar = loop.startBar;
        content.loopEndBar = loop.endBar;
        content.loopEnabled = loop.loopOn;
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        g.setOrigin (-area.getPosition());
        UI::paintRuler (g, area, view->getGeometry(), view->getOverlayState(), content);
        return image;
    };

    // The changes add up, and some need the one before. "loop off" changes just the enabled flag,
    // "section renamed" just a name, "pulse" needs the regenerating bars, and "downwards" keeps
    // the sideways position of 400.
    const struct
    {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        { "nothing", [] {} },
        { "loop", [&] { view->setLoopRegion (2, 6, true); } },
        { "loop off", [&] { view->setLoopRegion (2, 6, false); } },
        { "sections", [&] { view->setSongSections ({ { "Intro", 1, 4, "intro" }, { "Drop", 5, 12, "chorus" } }); } },
        { "section renamed", [&] { view->setSongSections ({ { "Intro", 1, 4, "intro" }, { "Break", 5, 12, "chorus" } }); } },
        { "change marks", [&] { view->setChangeMarks ({ "bass" }, { { 3, 4 } }, {}); } },
        { "regenerating", [&] { view->setRegeneratingBars (4, 8, {}, true); } },
        { "pulse", [&] { view->advanceRegeneratingPulse(); } },
        { "repaired", [&] { view->setRepairedBars (1, 3, {}, {}); } },
        { "tempo", [&] { view->setBpm (90); } },
        { "zoom", [&] { view->setZoom (3.0f); } },
        { "sideways", [&] { view->getLanesViewport().setViewPosition (400, 0); } },
        { "downwards", [&] { view->getLanesViewport().setViewPosition (400, 200); } },
        { "narrower", [&] { view->setSize (viewWidth - 200, viewHeight); } },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.change);
        // Without this call the view might first paint its ruler after the change, and a picture
        // that is wrongly kept would go unnoticed.
        paintedByTheView(); // the picture of the ruler before the change
        c.make();
        testsupport::runMessagesPostedSoFar();
        // No pixel may differ, since both sides paint the same content at the same place into
        // images of the same kind.
        EXPECT_EQ (testsupport::countDifferingPixels (paintedByTheView(), paintedNow()), 0);
    }
}
