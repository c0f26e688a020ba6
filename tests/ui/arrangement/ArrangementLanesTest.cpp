#include "ui/arrangement/ArrangementView.h"

#include "TrackLaneTestSupport.h"
#include "engine/tracks/AudioTrackTestFiles.h"
#include "support/ImageCompare.h"
#include "support/UserInput.h"
#include "ui/PostedMessages.h"

#include <cmath>
#include <functional>

using namespace lanetest;
using UI::TrackLaneContent;

namespace
{
struct OpenListener : UI::ArrangementView::Listener
{
    void clipOpenRequested (int track, double start, double end) override { opened.push_back ({ track, start, end }); }
    void trackSelected (int track) override { selected.push_back (track); }
    void trackOpenRequested (int track) override { tracksOpened.push_back (track); }
    std::vector<std::tuple<int, double, double>> opened;
    std::vector<int> selected, tracksOpened;
};

// A picture's rounded corners are drawn through another origin than the lane's, which moves their
// edges' antialiasing by a few levels.
int countVisiblyDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            count += std::abs (p.getRed() - q.getRed()) > 12 || std::abs (p.getGreen() - q.getGreen()) > 12
                             || std::abs (p.getBlue() - q.getBlue()) > 12 || p.getAlpha() != q.getAlpha()
                         ? 1
                         : 0;
        }

    return count;
}

class ArrangementLanesTest : public LaneFixture
{
protected:
    ArrangementLanesTest()
    {
        audioTrack = addAudioTrack ("Guitar DI");
        view = std::make_unique<UI::ArrangementView> (engine);
        view->setSize (1400, 700);
        view->addListener (&listener);
    }

    ~ArrangementLanesTest() override
    {
        view->removeListener (&listener);
        view.reset();
    }

    /** Puts a view that keeps what each of its paints covered in the fixture's place. */
    juce::RectangleList<int>& recordPaints();

    /** Once the messages posted so far have run, asks the recording view for one more paint and
        waits until it is drawn: whatever the view asked to draw before it has been drawn by then. */
    bool drawnSoFar();

    /** recordPaints(), then one MIDI clip of the given length on the first track, shown at 1100 x
        height, once it has painted. */
    juce::RectangleList<int>& showOneClipRecordingPaints (int height, double clipLength);

    /** Lets the paints the view still owes from before (its first layout, the last step) land. */
    static void letOwedPaintsLand (juce::RectangleList<int>& painted)
    {
        for (int quiet = 0; quiet < 100; ++quiet)
        {
            painted.clear();
            testsupport::pumpMessages (100);
            if (painted.isEmpty())
                break;
        }
    }

    void attach()
    {
        view->setProjectState (&project);
        testsupport::runMessagesPostedSoFar();
    }

    /** Clip "m" over the first 16 beats of the first track with one note at beat 4; its lane. */
    TrackLaneContent* attachOneClipWithANote()
    {
        addMidiClip (0, "m", "Verse", 0.0, 16.0);
        addNote (0, 60, 4.0, 1.0, "m");
        attach();
        return view->getLaneComponent (0);
    }


    int audioTrack = -1;
    OpenListener listener;
    std::unique_ptr<UI::ArrangementView> view;
};
} // namespace

TEST_F (ArrangementLanesTest, OneLanePerTrackOnTheRulersScaleWithOneClipSelectedInAll)
{
    addMidiClip (0, "m", "Intro", 0.0, 16.0);
    addNote (0, 60, 0.0, 4.0, "m");
    addAudioClip (audioTrack, "a", "Riff", 16.0, 8.0);
    attach();

    ASSERT_EQ (view->getTrackCount(), 5);
    auto* midi = view->getLaneComponent (0);
    auto* audio = view->getLaneComponent (audioTrack);
    ASSERT_NE (midi, nullptr);
    ASSERT_NE (audio, nullptr);
    listener.selected.clear();
    EXPECT_EQ (audio->getLaneKind(), TrackLaneContent::audioLane);
    EXPECT_EQ (midi->getLaneKind(), TrackLaneContent::midiLane);

    // 100 px a second at zoom 1 and 120 BPM: beat 16 is 8 s in.
    view->setZoom (1.0f);
    EXPECT_NEAR (midi->beatToX (16.0), 800.0, 0.01);

    press (*midi, { 20.0f, 30.0f });
    EXPECT_EQ (midi->getSelectedMidiClip(), "m");
    EXPECT_EQ (listener.selected, (std::vector<int> { 0 }));

    const auto audioX = (float) audio->beatToX (20.0);
    press (*audio, { audioX, 30.0f });
    EXPECT_EQ (audio->getSelectedAudioClip(), "a");
    EXPECT_TRUE (midi->getSelectedMidiClip().isEmpty());
    EXPECT_EQ (view->getSelectedAudioClip(), "a");

    doubleClick (*midi, { 20.0f, 30.0f });
    ASSERT_EQ (listener.opened.size(), 1u);
    EXPECT_EQ (std::get<2> (listener.opened[0]), 16.0);

    // A double click on an audio lane opens its track (the stem inspector), and leaves its height.
    const auto audioHeight = audio->getHeight();
    doubleClick (*audio, { audioX, 30.0f });
    EXPECT_EQ (listener.tracksOpened, (std::vector<int> { audioTrack }));
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (audio->getHeight(), audioHeight);

    EXPECT_TRUE (view->deleteSelectedAudioClip());
    EXPECT_FALSE (project.getAudioClips().findAudioClip ("a").isValid());
    EXPECT_FALSE (view->deleteSelectedAudioClip());

    // Removing a track drops its lane at the next rebuild.
    project.getTracks().deleteTrack (audioTrack);
    EXPECT_TRUE (testsupport::runUntil ([this] { return view->getLaneComponent (audioTrack) == nullptr; }));
}

TEST_F (ArrangementLanesTest, SnapshotOfTheArrangementWithMidiAndAudioClips)
{
    const auto names = juce::StringArray ({ "Drums", "Sub Bass", "Keys", "Lead" });

    for (int t = 0; t < 4; ++t)
        project.getTracks().getTrack (t).setProperty (IDs::name, names[t], nullptr);

    project.getTracks().getTrack (0).setProperty (IDs::midiChannel, 9, nullptr);
    addMidiClip (0, "d1", "Beat A", 0.0, 16.0);
    addMidiClip (0, "d2", "Beat B", 16.0, 32.0);

    for (int i = 0; i < 64; ++i)
    {
        addNote (0, i % 2 == 0 ? 36 : 42, i * 0.5, 0.25, i < 32 ? "d1" : "d2");
        if (i % 4 == 2)
            addNote (0, 38, i * 0.5, 0.25, i < 32 ? "d1" : "d2");
    }

    addMidiClip (1, "b1", "Bass", 0.0, 32.0);
    for (int i = 0; i < 16; ++i)
        addNote (1, 36 + (i % 4 == 3 ? 7 : 0), i * 2.0, 1.5, "b1");

    addMidiClip (2, "k1", "Chords", 8.0, 24.0, true);
    for (int i = 0; i < 4; ++i)
        for (const int step : { 0, 4, 7 })
            addNote (2, 60 + step + (i % 2) * 5, 8.0 + i * 4.0, 3.5, "k1");

    // A decaying strum, one hit per beat, as the audio take.
    juce::AudioBuffer<float> take (2, 8000 * 8);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < take.getNumSamples(); ++i)
        {
            const double t = (i % 4000) / 8000.0;
            take.setSample (c, i, (float) (std::exp (-t * 9.0) * std::sin (i * (0.11 + 0.02 * c)) * 0.9));
        }
    const auto file = tracktest::writeWav (temp.getChildFile ("guitar.wav"), take, 8000.0);
    addAudioClip (audioTrack, "g", "Guitar Take", 8.0, 8.0, 0.0, file.getFullPathName());
    project.getAudioClips().findAudioClip ("g").setProperty (IDs::fadeOutSeconds, 1.0, nullptr);

    attach();
    view->selectTrack (1);
    view->createComponentSnapshot (view->getLocalBounds());
    ASSERT_TRUE (testsupport::runUntil ([this] { return view->getWaveformCache().getNumEntries() == 1; }));
    testsupport::runMessagesPostedSoFar();

    EXPECT_TRUE (testsupport::writeSnapshot (*view, "arrangement_with_lanes").existsAsFile());
}

TEST_F (ArrangementLanesTest, AClipDraggedThroughTheWindowMovesAsOneUndoStep)
{
    addAudioClip (audioTrack, "a", "Riff", 8.0, 8.0);
    attach();
    testsupport::UserInput::showOnDesktop (*view);
    auto* lane = view->getLaneComponent (audioTrack);
    ASSERT_NE (lane, nullptr);

    // From the middle of the clip (beats 8..24), 2.4 beats to the right, snapped to a whole beat.
    const juce::Point<int> middle { juce::roundToInt (lane->beatToX (16.0)), lane->getHeight() / 2 };
    testsupport::UserInput::drag (*lane, middle, { juce::roundToInt (lane->beatToX (2.4)), 0 });
    EXPECT_DOUBLE_EQ ((double) project.getAudioClips().findAudioClip ("a").getProperty (IDs::startBeats), 10.0);
    EXPECT_EQ (undoNames(), juce::StringArray ("Move Audio Clip"));
    EXPECT_EQ (view->getSelectedAudioClip(), "a");
    view->removeFromDesktop();
}

TEST_F (ArrangementLanesTest, AZoomStepAfterANoteEditAndItsUndoShowsTheNoteWhereItIs)
{
    // The lanes keep their track's notes, clips and note colours between frames, collapsed and
    // with the roll expanded; an edit and its undo must show in the frame of the next zoom step.
    addMidiClip (0, "m", "Verse", 0.0, 32.0);
    addNote (0, 60, 8.0, 1.0, "m");
    attach();
    view->setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (*view);
    auto* lane = view->getLaneComponent (0);
    ASSERT_NE (lane, nullptr);
    auto note = project.getTree().getChildWithName (IDs::NOTES).getChild (0);

    const auto zoomStep = [this, lane] (bool in)
    {
        auto* peer = view->getPeer();
        ASSERT_NE (peer, nullptr);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = in ? 0.22f : -0.22f;
        const auto at = peer->globalToLocal (lane->localPointToGlobal (juce::Point<float> (60.0f, 30.0f)));
        const float before = view->getZoom();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        EXPECT_NE (view->getZoom(), before);
        testsupport::runMessagesPostedSoFar();
    };

    // Pixels brighter than the lane's own colours (clip body, rows, names) over a beat of the lane.
    const auto litAt = [lane] (double beat)
    {
        const int x0 = juce::roundToInt (lane->beatToX (beat)) - 2, x1 = juce::roundToInt (lane->beatToX (beat + 1.0)) + 2;
        const auto image = lane->createComponentSnapshot ({ x0, 0, x1 - x0, lane->getHeight() });
        int lit = 0;

        for (int y = 24; y < image.getHeight() - 8; ++y) // below the clip header, above its outline
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getPerceivedBrightness() > 0.42f ? 1 : 0;

        return lit;
    };

    for (const bool expanded : { false, true })
    {
        SCOPED_TRACE (expanded ? "expanded" : "collapsed");

        if (expanded)
        {
            view->getTrackList().setAllExpanded (true);
            ASSERT_TRUE (testsupport::runUntil ([lane] { return lane->isExpanded(); }));
        }

        EXPECT_GT (litAt (8.0), 0);
        EXPECT_EQ (litAt (20.0), 0);

        project.getNotes().moveNote (note, 20.0, 60);
        zoomStep (true);
        EXPECT_EQ (litAt (8.0), 0) << "the moved note left its place";
        EXPECT_GT (litAt (20.0), 0) << "and shows where it went";

        project.getUndoManager().undo();
        zoomStep (false);
        EXPECT_GT (litAt (8.0), 0) << "the undo put it back";
        EXPECT_EQ (litAt (20.0), 0);
        note = project.getTree().getChildWithName (IDs::NOTES).getChild (0);
        testsupport::writeSnapshot (*view, expanded ? "arrangement_note_undo_expanded" : "arrangement_note_undo");
    }

    view->removeFromDesktop();
}

TEST_F (ArrangementLanesTest, ACollapsedClipDrawnFromItsPictureShowsEveryEditAtTheSameZoom)
{
    // A clip drawn twice alike is copied from a picture after that; each edit below keeps the zoom,
    // so only the picture's own key can tell it that its pixels are old.
    auto* lane = attachOneClipWithANote();
    ASSERT_NE (lane, nullptr);
    auto note = project.getTree().getChildWithName (IDs::NOTES).getChild (0);

    // The frame right after an edit; two more alike want a picture, and the one after the
    // picture's message comes from it, and must look the same.
    const auto frame = [lane]
    {
        testsupport::runMessagesPostedSoFar();
        const auto next = lane->createComponentSnapshot (lane->getLocalBounds());
        lane->createComponentSnapshot (lane->getLocalBounds());
        testsupport::runMessagesPostedSoFar();
        EXPECT_EQ (countVisiblyDifferingPixels (next, lane->createComponentSnapshot (lane->getLocalBounds())), 0);
        return next;
    };
    const auto noteAt = [lane] (const juce::Image& image, double beat)
    {
        const int x0 = juce::roundToInt (lane->beatToX (beat)) + 1, x1 = juce::roundToInt (lane->beatToX (beat + 1.0)) - 1;
        int lit = 0;

        for (int y = 26; y < image.getHeight() - 8; ++y) // below the clip header, above its outline
            for (int x = x0; x < x1; ++x)
                lit += image.getPixelAt (x, y).getPerceivedBrightness() > 0.42f ? 1 : 0;

        return lit;
    };

    auto image = frame();
    ASSERT_EQ (lane->getNumClipPictures(), 1);
    EXPECT_GT (noteAt (image, 4.0), 0);
    EXPECT_EQ (noteAt (image, 10.0), 0);

    project.getNotes().moveNote (note, 10.0, 60);
    image = frame();
    EXPECT_EQ (noteAt (image, 4.0), 0) << "the moved note left its place";
    EXPECT_GT (noteAt (image, 10.0), 0);
    EXPECT_EQ (lane->getNumClipPictures(), 1);

    project.getUndoManager().undo();
    image = frame();
    EXPECT_GT (noteAt (image, 4.0), 0) << "the undo put it back";
    EXPECT_EQ (noteAt (image, 10.0), 0);

    // A move of the clip by 16 beats takes its note along.
    ASSERT_TRUE (project.getNotes().moveMidiClip (0, "m", 16.0));
    image = frame();
    EXPECT_EQ (noteAt (image, 4.0), 0);
    EXPECT_GT (noteAt (image, 20.0), 0);
    project.getUndoManager().undo();
    image = frame();
    EXPECT_GT (noteAt (image, 4.0), 0);

    // Another track colour reaches the body, the header and the notes.
    const auto headerPixel = [lane] (const juce::Image& image)
    { return image.getPixelAt (juce::roundToInt (lane->beatToX (2.0)), 12); };
    const auto before = headerPixel (image);
    lane->setTrackInfo ("Lead", 0xffe53935, false);
    image = frame();
    EXPECT_NE (headerPixel (image), before);
    EXPECT_GT (headerPixel (image).getRed(), headerPixel (image).getGreen());
    lane->setTrackInfo ("Lead", 0xff1e88e5, false);
    image = frame();
    EXPECT_GT (headerPixel (image).getBlue(), headerPixel (image).getRed());

    // Selecting the clip brightens its body.
    const auto bodyPixel = [lane] (const juce::Image& image)
    { return image.getPixelAt (juce::roundToInt (lane->beatToX (7.0)), lane->getHeight() - 12); };
    const auto unselected = bodyPixel (image);
    lane->setSelectedMidiClip ("m");
    image = frame();
    EXPECT_NE (bodyPixel (image), unselected);
}

namespace
{
// The view keeps what each of its paints covered.
struct PaintRecorder : UI::ArrangementView
{
    using ArrangementView::ArrangementView;

    void paint (juce::Graphics& g) override
    {
        painted.add (g.getClipBounds());
        ArrangementView::paint (g);
    }

    // Called for every pass, even one whose area the lanes cover whole.
    void paintOverChildren (juce::Graphics& g) override
    {
        ++paints;
        ArrangementView::paintOverChildren (g);
    }

    juce::RectangleList<int> painted;
    int paints = 0;
};
} // namespace

bool ArrangementLanesTest::drawnSoFar()
{
    auto& recorder = dynamic_cast<PaintRecorder&> (*view);
    testsupport::runMessagesPostedSoFar();
    const int before = recorder.paints;
    // Inside the lanes, away from the ruler, the toolbar and the track list.
    const auto lanes = view->getLanesViewport().getBounds();
    view->repaint (lanes.getX() + 40, lanes.getCentreY() + 20, 4, 4);
    return testsupport::runUntil ([&recorder, before] { return recorder.paints > before; });
}

juce::RectangleList<int>& ArrangementLanesTest::recordPaints()
{
    view->removeListener (&listener);
    auto recorder = std::make_unique<PaintRecorder> (engine);
    auto& painted = recorder->painted;
    view = std::move (recorder);
    view->addListener (&listener);
    return painted;
}

juce::RectangleList<int>& ArrangementLanesTest::showOneClipRecordingPaints (int height, double clipLength)
{
    auto& painted = recordPaints();
    view->setSize (1100, height);
    addMidiClip (0, "m", "Verse", 0.0, clipLength);
    attach();
    testsupport::UserInput::showOnDesktop (*view);
    EXPECT_TRUE (testsupport::runUntil ([&painted] { return ! painted.isEmpty(); })) << "the view never painted";
    return painted;
}

TEST_F (ArrangementLanesTest, AZoomStepWithOneTrackFocusedRedrawsTheRulerAndGrid)
{
    auto& painted = showOneClipRecordingPaints (700, 32.0);
    view->setFocusedTrack (0);
    ASSERT_EQ (view->getFocusedTrack(), 0);

    // Just above the lanes, right of the track list: where the ruler's bar numbers are drawn.
    const auto lanes = view->getLanesViewport().getBounds();
    const juce::Rectangle<int> ruler (lanes.getX() + 40, lanes.getY() - 6, 200, 4);
    letOwedPaintsLand (painted);
    painted.clear();
    view->setZoom (view->getZoom() * 1.5f);
    EXPECT_TRUE (testsupport::runUntil ([&] { return painted.containsRectangle (ruler); }))
        << "the ruler was not drawn again at the new zoom";

    view->removeFromDesktop();
}

TEST_F (ArrangementLanesTest, AZoomStepOrASidewaysScrollLeavesTheToolbarAndTheTracksCellAsTheyAre)
{
    // Nothing above the ruler, nor the track list's header cell beside it, moves with the timeline;
    // its buttons and texts are dear to draw again at every step.
    auto& painted = showOneClipRecordingPaints (500, 64.0);

    const auto lanes = view->getLanesViewport().getBounds();
    const juce::Rectangle<int> toolbar (0, 0, view->getWidth(), lanes.getY() - 36);
    const juce::Rectangle<int> tracksCell (0, lanes.getY() - 36, lanes.getX() - 3, 36);
    const juce::Rectangle<int> ruler (lanes.getX() + 40, lanes.getY() - 6, 200, 4);
    ASSERT_FALSE (toolbar.isEmpty());

    const auto step = [&] (std::function<void()> change)
    {
        // Another of the view's own repaints can fall beside a step now and then; one that draws
        // the toolbar every time is the fault.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            letOwedPaintsLand (painted);

            painted.clear();
            change();
            EXPECT_TRUE (testsupport::runUntil ([&] { return painted.containsRectangle (ruler); }))
                << "the ruler was not drawn again";
            EXPECT_TRUE (drawnSoFar());

            if (! painted.intersects (toolbar) && ! painted.intersects (tracksCell))
                return true;
        }
        return false;
    };

    EXPECT_TRUE (step ([this] { view->setZoom (view->getZoom() * 1.5f); })) << "a zoom step drew the toolbar again";
    EXPECT_TRUE (step ([this] { view->getLanesViewport().setViewPosition (view->getLanesViewport().getViewPositionX() + 90, 0); }))
        << "a sideways scroll drew the toolbar again";

    view->removeFromDesktop();
}

TEST_F (ArrangementLanesTest, AScrollUpOrDownRedrawsTheLanesButNotTheRulerWhichASidewaysScrollRedraws)
{
    auto& painted = recordPaints();
    view->setSize (1100, 500);

    for (int i = 0; i < 12; ++i)
        addMidiClip (addAudioTrack ("Take " + juce::String (i)), "m" + juce::String (i), "Verse", 0.0, 32.0);

    attach();
    view->setZoom (4.0f);
    testsupport::UserInput::showOnDesktop (*view);
    ASSERT_TRUE (testsupport::runUntil ([&painted] { return ! painted.isEmpty(); }));

    auto& lanesViewport = view->getLanesViewport();
    const auto lanes = lanesViewport.getBounds();
    // Just above the lanes, right of the track list: where the ruler's bar numbers are drawn.
    const juce::Rectangle<int> ruler (lanes.getX() + 40, lanes.getY() - 6, 200, 4);
    const juce::Rectangle<int> midLanes (lanes.getX() + 40, lanes.getCentreY(), 200, 4);

    const auto scrollTo = [&] (int x, int y)
    {
        letOwedPaintsLand (painted);
        painted.clear();
        lanesViewport.setViewPosition (x, y);
        EXPECT_TRUE (testsupport::runUntil ([&] { return painted.containsRectangle (midLanes); }))
            << "the lanes were not drawn again after a scroll to " << x << ", " << y;
        EXPECT_TRUE (drawnSoFar());
    };

    // Another of the view's own repaints can fall beside a scroll now and then; a scroll up or
    // down that draws the ruler every time is the fault.
    const auto aScrollLeavesTheRuler = [&] (int y)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            scrollTo (0, attempt % 2 == 0 ? y : 60);
            if (attempt % 2 == 0 && ! painted.intersects (ruler))
                return true;
        }
        return false;
    };

    scrollTo (0, 60);
    ASSERT_EQ (lanesViewport.getViewPositionY(), 60) << "the lanes should reach past the view";
    EXPECT_TRUE (aScrollLeavesTheRuler (90)) << "a scroll down drew the ruler again";
    EXPECT_TRUE (aScrollLeavesTheRuler (30)) << "a scroll up drew the ruler again";
    scrollTo (120, 30);
    EXPECT_TRUE (painted.containsRectangle (ruler)) << "a sideways scroll left the ruler as it was";

    view->removeFromDesktop();
}

TEST_F (ArrangementLanesTest, ACollapsedLaneCoversEveryPixelItPaintsWhateverLayBeneath)
{
    // The lane leaves its background out where clips are solid; what was there before must never
    // show. A lone clip, two that overlap, and repaints whose sides cut through clip bodies.
    addMidiClip (0, "m", "Verse", 0.0, 16.0);
    addNote (0, 60, 4.0, 1.0, "m");
    addMidiClip (0, "n", "Chorus", 24.0, 32.0);
    addMidiClip (0, "o", "Bridge", 28.0, 36.0);
    attach();
    view->setZoom (1.0f);
    auto* lane = view->getLaneComponent (0);
    ASSERT_NE (lane, nullptr);

    const auto paintOver = [lane] (juce::Colour beneath, juce::Rectangle<int> part)
    {
        juce::Image image (juce::Image::ARGB, lane->getWidth(), lane->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (beneath);
        g.reduceClipRegion (part);
        lane->paintEntireComponent (g, false);
        return image;
    };

    const auto x = [lane] (double beat) { return juce::roundToInt (lane->beatToX (beat)); };
    const juce::Rectangle<int> parts[] = {
        lane->getLocalBounds(),
        { 0, 0, x (8.0), lane->getHeight() },               // ends inside the first clip
        { x (6.0) + 1, 10, x (30.0) - x (6.0), 30 },        // through both ends of clips
    };

    const auto shownThrough = [&] (juce::Rectangle<int> part, bool fromPictures)
    {
        // A paint at another zoom before each keeps them from pictures; two alike make them.
        const auto prepare = [&]
        {
            view->setZoom (fromPictures ? 1.0f : 1.5f);
            paintOver (juce::Colours::black, part);
            view->setZoom (1.0f);

            if (fromPictures)
            {
                paintOver (juce::Colours::black, part);
                testsupport::runMessagesPostedSoFar();
            }
        };

        prepare();
        const auto overBlack = paintOver (juce::Colours::black, part);
        prepare();
        const auto overMagenta = paintOver (juce::Colours::magenta, part);
        int shown = 0;

        for (int py = part.getY(); py < part.getBottom(); ++py)
            for (int px = part.getX(); px < part.getRight(); ++px)
                shown += overBlack.getPixelAt (px, py) != overMagenta.getPixelAt (px, py) ? 1 : 0;

        return shown;
    };

    for (const bool fromPictures : { false, true })
        for (const auto& part : parts)
        {
            SCOPED_TRACE (part.toString() + (fromPictures ? " pictured" : ""));
            EXPECT_EQ (shownThrough (part, fromPictures), 0);
            EXPECT_EQ (lane->getNumClipPictures() > 0, fromPictures);
        }

    EXPECT_GT (lane->getNumClipPictures(), 0);
}

TEST_F (ArrangementLanesTest, AClipPictureIsDrawnAfterTheFramesAndNeverFromAStateNoFrameShowed)
{
    // Drawing a picture inside the frame that wants it makes that frame the dearest of a gesture:
    // the picture comes on a message after it, drawn from the lane as the next frame will see it.
    auto* lane = attachOneClipWithANote();
    ASSERT_NE (lane, nullptr);
    const auto snapshot = [lane] { return lane->createComponentSnapshot (lane->getLocalBounds()); };

    const auto direct = snapshot();
    EXPECT_EQ (testsupport::countDifferingPixels (direct, snapshot()), 0);
    EXPECT_EQ (lane->getNumClipPictures(), 0) << "the second frame alike only wants a picture";
    testsupport::runMessagesPostedSoFar();
    ASSERT_EQ (lane->getNumClipPictures(), 1);
    EXPECT_EQ (countVisiblyDifferingPixels (direct, snapshot()), 0) << "the picture is the direct paint";

    // Each change lands after the frames that wanted a picture and before its message, and the
    // ones that change back leave the lane as those frames drew it. A picture drawn from the state
    // in between would then be taken for theirs.
    auto note = project.getTree().getChildWithName (IDs::NOTES).getChild (0);
    const std::pair<const char*, std::function<void (bool)>> changes[] = {
        { "a note moved", [&] (bool there) { project.getNotes().moveNote (note, there ? 10.0 : 4.0, 60); } },
        { "the clip selected", [&] (bool there) { lane->setSelectedMidiClip (there ? "m" : ""); } },
    };

    for (const auto& [name, change] : changes)
        for (const bool changeBack : { false, true })
        {
            SCOPED_TRACE (juce::String (name) + (changeBack ? ", then changed back" : ""));
            view->setZoom (view->getZoom() * 1.15f);
            testsupport::runMessagesPostedSoFar();
            const auto before = snapshot();
            snapshot();
            change (true);
            testsupport::runMessagesPostedSoFar();

            if (changeBack)
                change (false);

            const auto next = snapshot();
            EXPECT_EQ (testsupport::countDifferingPixels (before, next) == 0, changeBack) << "the next frame shows the change";
            snapshot();
            testsupport::runMessagesPostedSoFar();
            EXPECT_EQ (lane->getNumClipPictures(), 1);
            EXPECT_EQ (countVisiblyDifferingPixels (next, snapshot()), 0) << "and so does its picture";

            if (! changeBack)
                change (false);

            note = project.getTree().getChildWithName (IDs::NOTES).getChild (0);
        }
}

TEST_F (ArrangementLanesTest, TheGridLooksTheSameWhetherTheLanesOrTheViewDrawIt)
{
    // Collapsed MIDI lanes draw the grid lines over themselves and keep them in their clip pictures;
    // the view draws them everywhere else. Every frame, direct or from pictures, must be the view's
    // own drawing of them over all the lanes, pixel for pixel.

    for (int t = 0; t < 4; ++t)
    {
        const auto id = "c" + juce::String (t);
        addMidiClip (t, id, "Part " + juce::String (t + 1), t * 2.0, 40.0 + t * 6.0);
        addMidiClip (t, id + "b", "Tail", 52.0 + t, 80.0);

        for (int i = 0; i < 60; ++i)
            addNote (t, 40 + (i * 5 + t * 3) % 36, t * 2.0 + i * 0.6, 0.4, id);
    }

    addAudioClip (audioTrack, "a", "Riff", 4.0, 8.0);

    const auto attachFreshView = [this]
    {
        view->removeListener (&listener);
        view = std::make_unique<UI::ArrangementView> (engine);
        view->setSize (1400, 420);
        view->addListener (&listener);
        attach();
    };

    struct Case
    {
        const char* name;
        float zoom;
        int scrollX, scrollY;
        bool loopOn;
        int expandedTrack;
    };
    const Case cases[] = {
        { "whole lanes at zoom 1", 1.0f, 0, 0, false, -1 },
        { "scrolled both ways at zoom 2.7", 2.7f, 310, 45, false, -1 },
        { "one line a beat at zoom 0.37", 0.37f, 0, 20, false, -1 },
        { "four lines a beat at zoom 6", 6.0f, 1703, 0, false, -1 },
        { "a loop band under the grid", 1.5f, 90, 0, true, -1 },
        { "an expanded lane among them", 1.3f, 0, 0, false, 1 },
    };

    // Each run gets a view of its own, so its clips are drawn as they go twice, which wants their
    // pictures, then copied from them, and each frame is compared with the same frame drawn by the view alone.
    const auto threeFrames = [&] (const Case& c, bool inLanes)
    {
        attachFreshView();
        view->setGridLinesInLanes (inLanes);
        view->setZoom (c.zoom);

        if (c.loopOn)
            view->setLoopRegion (0, 4, true);

        if (c.expandedTrack >= 0)
        {
            testsupport::UserInput::showOnDesktop (*view);
            auto& header = *view->getTrackList().getTrackHeader (c.expandedTrack);
            testsupport::UserInput::click (header.expandButton);
            EXPECT_TRUE (testsupport::runUntil ([&header] { return header.expanded; }));
        }

        testsupport::runMessagesPostedSoFar();
        view->getLanesViewport().setViewPosition (c.scrollX, c.scrollY);
        testsupport::runMessagesPostedSoFar();
        std::vector<juce::Image> frames;

        for (int frame = 0; frame < 3; ++frame)
        {
            if (frame == 2)
                testsupport::runMessagesPostedSoFar(); // draws the pictures the two frames before wanted

            frames.push_back (view->createComponentSnapshot (view->getLocalBounds()));
        }

        return frames;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto byTheView = threeFrames (c, false);
        const auto byTheLanes = threeFrames (c, true);

        for (size_t frame = 0; frame < byTheView.size(); ++frame)
        {
            SCOPED_TRACE ("frame " + juce::String ((int) frame));
            EXPECT_EQ (testsupport::countDifferingPixels (byTheView[frame], byTheLanes[frame]), 0);
        }

        auto* lane = view->getLaneComponent (0);
        ASSERT_NE (lane, nullptr);
        EXPECT_EQ (lane->drawsGridLines(), ! c.loopOn);

        if (c.zoom < 2.0f) // further in, the clips are too wide for pictures
        {
            EXPECT_GT (lane->getNumClipPictures(), 0);
        }
    }
}
