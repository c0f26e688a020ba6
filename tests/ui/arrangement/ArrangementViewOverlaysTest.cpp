#include "ArrangementAudioFiles.h"
#include "ArrangementViewTestSupport.h"

#include "ui/arrangement/ArrangementOverlayPainting.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementPainting.h"

using namespace arrviewtest;

namespace
{
/** Counts its paints; a repaint of the view reaches it only when the dirty area covers it. */
struct PaintProbe : juce::Component
{
    int paints = 0;
    void paint (juce::Graphics&) override { ++paints; }
};

class ArrangementViewOverlaysTest : public ViewFixture
{
protected:
    /** Two MIDI tracks named Drums and Bass at 120 BPM and zoom 1: a bar is 200 px. */
    void attachDrumsAndBass()
    {
        removeAllTracks();
        project.getTracks().addMidiTrack ("Drums", "default_sine", false);
        project.getTracks().addMidiTrack ("Bass", "default_sine", false);
        attach();
        view->setZoom (1.0f);
        testsupport::runMessagesPostedSoFar();
    }

    juce::Rectangle<float> laneInView (int track)
    {
        const auto* lane = view->getLaneComponent (track);
        return lane->getBounds().toFloat().translated ((float) view->getGeometry().columnWidth(),
                                                       (float) view->getGeometry().lanesTop());
    }

    juce::Colour pixel (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }

    /** Puts the view on the desktop and waits until the probes have stopped being painted. */
    void showAndSettle (const std::vector<PaintProbe*>& probes)
    {
        view->addToDesktop (0);
        view->setVisible (true);
        ASSERT_TRUE (testsupport::runUntil ([&] { return probes.front()->paints > 0; }));

        // Settled once the count has stood still for three looks in a row.
        for (int settled = -1, still = 0, tries = 0; tries < 60 && still < 3; ++tries)
        {
            testsupport::pumpMessages (200);
            int now = 0;

            for (auto* probe : probes)
                now += probe->paints;

            still = now == settled ? still + 1 : 0;
            settled = now;
        }
    }
};
} // namespace

TEST_F (ArrangementViewOverlaysTest, RegeneratingPulsesOverTheNamedLaneAndRepaintsOnlyWhatItCovers)
{
    attachDrumsAndBass();
    view->setRepairedBars (0, 4, {}, {});
    view->setRegeneratingBars (2, 2, juce::StringArray ("bass"), true);
    EXPECT_EQ (view->regeneratingLabel(), "REGENERATING BARS 3-3 [bass]...");
    EXPECT_EQ (view->repairedLabel(), juce::String());

    const auto rects = view->getBarOverlayRects (2, 3, juce::StringArray ("bass"));
    ASSERT_EQ (rects.size(), 1u);
    EXPECT_EQ (rects[0], laneInView (1).withX (248.0f + 400.0f).withWidth (200.0f));
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_regenerating_bass");

    // One probe under the pulsing rectangle, one over the Drums lane far to its right.
    PaintProbe under, away;

    for (auto* probe : { &under, &away })
    {
        probe->setInterceptsMouseClicks (false, false);
        view->addAndMakeVisible (*probe);
    }

    under.setBounds (rects[0].reduced (20.0f).toNearestInt());
    away.setBounds (laneInView (0).withX (248.0f + 800.0f).withWidth (100.0f).toNearestInt());
    // The view's own tick pulses too, so only the far probe can settle.
    showAndSettle ({ &away });

    const int underBefore = under.paints, awayBefore = away.paints;
    const auto phase = view->getOverlayState().pulsePhase;

    for (int i = 0; i < 6; ++i)
    {
        const int painted = under.paints;
        ASSERT_TRUE (view->advanceRegeneratingPulse());
        ASSERT_TRUE (testsupport::runUntil ([&] { return under.paints > painted; }));
    }

    // The view's own tick turns the pulse too while it is showing. Every pulse paints under it;
    // a repaint of the whole view would paint the far probe as often, so it must lag far behind
    // (a loaded display may still send it a stray expose).
    EXPECT_NE (view->getOverlayState().pulsePhase, phase);
    EXPECT_GE (under.paints - underBefore, 3);
    EXPECT_LE (away.paints - awayBefore, (under.paints - underBefore) / 3);

    // Once shown as repaired, the pulse stops and a press on the view clears the overlay.
    view->setRepairedBars (2, 3, juce::StringArray ("bass"), "REPAIRED BARS 3-3 [bass]");
    EXPECT_FALSE (view->advanceRegeneratingPulse());
    EXPECT_EQ (view->repairedLabel(), "REPAIRED BARS 3-3 [bass]");
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_repaired_bass");
    testsupport::UserInput::click (*view, { 600, 300 });
    EXPECT_EQ (view->repairedLabel(), juce::String());

    view->removeFromDesktop();
    view->removeChildComponent (&under);
    view->removeChildComponent (&away);
}

TEST_F (ArrangementViewOverlaysTest, ScrubbingTheHeadShowsItsTimeBoxWhichFlipsNearTheRightEdge)
{
    attachDrumsAndBass();
    const auto geometry = view->getGeometry();
    const float stripLow = (float) geometry.toolbarHeight + 26.0f;
    const float headX = (float) UI::timeToViewX (geometry, view->getPlayheadSeconds());
    const auto boxFill = [&] (const juce::Image& image, float x)
    {
        const auto box = UI::scrubTimeBoxBounds (geometry, x);
        return pixel (image, box.getX() + 3.0f, box.getCentreY()).getARGB();
    };

    // A unit test of the strip's own scrub handling: the view's handlers are called directly.
    view->mouseDown (at ({ headX + 5.0f, stripLow }, juce::ModifierKeys::leftButtonModifier, { headX + 5.0f, stripLow }));
    ASSERT_TRUE (view->isScrubbing());

    struct Step
    {
        float x;
        double seconds;
        bool boxOnTheLeft;
    };
    // 248 + 100 px a second, snapped to quarter bars (0.5 s); past x 1210 the box goes left.
    const Step steps[] = { { 248.0f + 360.0f, 3.5, false }, { 1200.0f, 9.5, false }, { 1230.0f, 10.0, true } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.x);
        view->mouseDrag (at ({ step.x, stripLow }, juce::ModifierKeys::leftButtonModifier, { headX + 5.0f, stripLow }));
        EXPECT_DOUBLE_EQ (engine.getPlayback().getCurrentPosition(), step.seconds);
        const float x = (float) UI::timeToViewX (geometry, view->getPlayheadSeconds());
        EXPECT_EQ (UI::scrubTimeBoxBounds (geometry, x).getX() < x, step.boxOnTheLeft);
        const auto image = view->createComponentSnapshot (view->getLocalBounds());
        EXPECT_EQ (boxFill (image, x), 0xff2d2d30u);
    }

    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_scrub_box_flipped");
    const float last = (float) UI::timeToViewX (geometry, view->getPlayheadSeconds());
    view->mouseUp (at ({ 1230.0f, stripLow }, juce::ModifierKeys(), { headX + 5.0f, stripLow }));
    EXPECT_FALSE (view->isScrubbing());
    EXPECT_NE (boxFill (view->createComponentSnapshot (view->getLocalBounds()), last), 0xff2d2d30u);
}

TEST_F (ArrangementViewOverlaysTest, ChangeMarksCoverTheNamedLanesOrEveryLaneForBarsAlone)
{
    attachDrumsAndBass();
    view->setRepairedBars (0, 4, {}, {});
    view->setChangeMarks ({ "tighter hats" }, { { 2, 3 } }, { "Drums" });
    EXPECT_EQ (view->repairedLabel(), juce::String());

    const auto marks = view->getChangeMarkRects();
    ASSERT_EQ (marks.size(), 1u);
    EXPECT_EQ (marks[0], laneInView (0).withX (248.0f + 200.0f).withWidth (400.0f));
    const auto badge = UI::changeMarkBadgeBounds (marks[0], "Drums | tighter hats");
    ASSERT_FALSE (badge.isEmpty());
    const auto image = view->createComponentSnapshot (view->getLocalBounds());
    // The badge is dark over the amber mark.
    const auto inBadge = pixel (image, badge.getX() + 2.0f, badge.getBottom() - 3.0f);
    const auto inMark = pixel (image, badge.getX() + 2.0f, badge.getBottom() + 12.0f);
    const auto besideMark = pixel (image, marks[0].getRight() + 30.0f, badge.getBottom() + 12.0f);
    EXPECT_LT (inBadge.getBrightness(), 0.15f);
    EXPECT_GT (inMark.getRed(), besideMark.getRed() + 20);
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_change_marks_drums");

    // Bars alone: one band over both lanes.
    view->setChangeMarks ({}, { { 5, 5 } }, {});
    const auto bars = view->getChangeMarkRects();
    ASSERT_EQ (bars.size(), 1u);
    EXPECT_EQ (bars[0].getY(), laneInView (0).getY());
    EXPECT_EQ (bars[0].getBottom(), laneInView (1).getBottom());
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_change_marks_bars");
}

TEST_F (ArrangementViewOverlaysTest, RulerShowsTheSongsSectionsOrItsOwnPlanAndTheStoredLoop)
{
    attachDrumsAndBass();
    const auto geometry = view->getGeometry();
    const float bandY = (float) geometry.toolbarHeight + 2.5f;

    // Whether a block's name starts at a bar: bright text pixels just right of the bar's x.
    const auto nameAt = [&] (const juce::Image& image, double bar)
    {
        const auto x0 = (int) geometry.barX (bar) + 5;

        for (int x = x0; x < x0 + 20; ++x)
            for (int y = geometry.toolbarHeight + 4; y < geometry.toolbarHeight + 12; ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.55f)
                    return true;

        return false;
    };

    // No sections: the default plan of an 8-bar song (Intro 1-4, Verse 1 5-8), under the
    // never-enabled loop of bars 1-4 in orange at alpha 0.3.
    ASSERT_TRUE (view->getSongSections().empty());
    auto image = view->createComponentSnapshot (view->getLocalBounds());
    const auto expected = juce::Colour (0xff2d2d30).interpolatedWith (juce::Colour (0xffe67e22), 0.3f);
    const auto loopPixel = pixel (image, (float) geometry.barX (2.5), bandY);
    EXPECT_NEAR (loopPixel.getRed(), expected.getRed(), 4);
    EXPECT_NEAR (loopPixel.getGreen(), expected.getGreen(), 4);
    EXPECT_NEAR (loopPixel.getBlue(), expected.getBlue(), 4);
    EXPECT_TRUE (nameAt (image, 4.0));
    EXPECT_FALSE (nameAt (image, 2.0));
    // The header cell above the track list.
    EXPECT_EQ (pixel (image, 200.0f, (float) geometry.toolbarHeight + 4.0f).getARGB(), 0xff212121u);
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_default_sections");

    // The song's own sections replace the plan, and letting go of the highlight keeps them.
    view->setHighlightedSections ({ { "Intro", 1, 2, "intro" }, { "Drop", 3, 12, "Chorus" } });
    view->clearSectionHighlight();
    ASSERT_EQ (view->getSongSections().size(), 2u);
    EXPECT_EQ (view->getSongSections()[1].kind, "chorus");
    image = view->createComponentSnapshot (view->getLocalBounds());
    EXPECT_TRUE (nameAt (image, 2.0));
    EXPECT_FALSE (nameAt (image, 4.0));
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_song_sections");
}

TEST_F (ArrangementViewOverlaysTest, GridLinesPerBeatFollowTheZoom)
{
    attachDrumsAndBass();
    // At 120 BPM a beat is 0.5 s: zoom 2 makes it 100 px, 3 makes it 150 px and 1.2 makes it 60 px.
    struct Case
    {
        float zoom;
        double lineAt;   // beats from bar 1 where a line lies between beats
        double noLineAt; // where none lies
    };
    const Case cases[] = { { 2.0f, 0.5, 0.25 }, { 3.0f, 0.25, 0.125 }, { 1.2f, 1.0, 0.5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zoom);
        view->setZoom (c.zoom);
        testsupport::runMessagesPostedSoFar();
        const auto geometry = view->getGeometry();
        const auto image = view->createComponentSnapshot (view->getLocalBounds());
        const float y = laneInView (1).getCentreY() + 30.0f;
        const auto xOf = [&] (double beat) { return (float) std::floor (UI::timeToViewX (geometry, beat * 0.5)); };
        const auto blank = pixel (image, xOf (c.noLineAt), y);
        EXPECT_NE (pixel (image, xOf (c.lineAt), y).getARGB(), blank.getARGB());
        EXPECT_EQ (pixel (image, xOf (c.noLineAt) + 2.0f, y).getARGB(), blank.getARGB());
    }

    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_grid_zoom_1_2");
}

TEST_F (ArrangementViewOverlaysTest, FocusCaptionAndTheSectionBandsOfTheCanvas)
{
    // Audio tracks only: the canvas has the audio band and no MIDI band.
    removeAllTracks();
    project.getTracks().addAudioTrack ("Vocal", true);
    project.getTracks().addAudioTrack ("Guitar", true);
    attach();

    auto& canvas = view->getLanesCanvas();
    EXPECT_FALSE (canvas.hasMidiSection);
    ASSERT_TRUE (canvas.hasAudioSection);
    const auto bands = canvas.createComponentSnapshot (canvas.getLocalBounds());
    EXPECT_EQ (bands.getPixelAt (400, canvas.audioSectionY + 4).getARGB(), 0xff1a1a1au);
    EXPECT_GT (bands.getPixelAt (400, canvas.audioSectionY + 17).getBlue(),
               bands.getPixelAt (400, canvas.audioSectionY + 17).getGreen());
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_audio_only");

    // Focus on index 3 of two tracks: the caption names "Track 4", in orange over the ruler's right end.
    const auto orangeInStripEnd = [&]
    {
        const auto image = view->createComponentSnapshot (view->getLocalBounds());
        const auto geometry = view->getGeometry();

        for (int x = geometry.width - 60; x < geometry.width - 10; ++x)
            for (int y = geometry.toolbarHeight + 10; y < geometry.toolbarHeight + 26; ++y)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 150 && c.getBlue() < 90 && c.getGreen() < 150)
                    return true;

        return false;
    };

    EXPECT_FALSE (orangeInStripEnd());
    EXPECT_EQ (UI::makeFocusCaption (3, laneNames()), "FOCUSED: Track 4 (Right-click to exit)");
    view->setFocusedTrack (3);
    EXPECT_TRUE (orangeInStripEnd());
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_focus_caption_track_4");
}

TEST_F (ArrangementViewOverlaysTest, DropHintMarksTheAudioLaneUnderTheFileOrOffersANewTrack)
{
    removeAllTracks();
    project.getTracks().addMidiTrack ("Drums", "default_sine", false);
    project.getTracks().addAudioTrack ("Vocal", true);
    attach();
    view->setZoom (1.0f);
    testsupport::runMessagesPostedSoFar();

    const auto geometry = view->getGeometry();
    const auto vocal = laneInView (1);
    const juce::StringArray files (arrangementtest::writeWav (temp.getChildFile ("vocal.wav"), 1.0).getFullPathName());
    const auto snapshot = [&] { return view->createComponentSnapshot (view->getLocalBounds()); };

    // Over the audio lane: its row is outlined, and a line shows the snapped beat of the drop.
    const int dragX = 248 + 433;
    view->fileDragEnter (files, dragX, (int) vocal.getCentreY());
    auto image = snapshot();
    EXPECT_EQ (pixel (image, 700.0f, vocal.getY()).getARGB(), 0xff2196f3u);
    const auto lineX = (float) UI::timeToViewX (geometry, view->xToSnappedBeat ((float) dragX) * 0.5);
    EXPECT_EQ (lineX, 248.0f + 450.0f); // 4.33 s snapped to the quarter bar at 4.5 s
    EXPECT_EQ (pixel (image, lineX - 1.0f, vocal.getCentreY() + 20.0f).getARGB(), 0xff54aef5u);
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_drop_on_vocal");

    // Over the MIDI lane: the box for a new audio track near the lanes' bottom.
    view->fileDragMove (files, dragX, (int) laneInView (0).getCentreY());
    image = snapshot();
    const auto boxTop = (float) juce::jmax (geometry.lanesTop() + 12, geometry.lanesBottom() - 56);
    EXPECT_EQ (pixel (image, 248.0f + 60.0f, boxTop).getARGB(), 0xff2196f3u);
    EXPECT_NE (pixel (image, 700.0f, vocal.getY()).getARGB(), 0xff2196f3u);
    testsupport::writeSnapshot (*view, "ArrangementView_1268x672_drop_new_track");

    view->fileDragExit (files);
    EXPECT_NE (pixel (snapshot(), 248.0f + 60.0f, boxTop).getARGB(), 0xff2196f3u);
}
