#include "ui/arrangement/ArrangementView.h"

#include "ArrangementAudioFiles.h"
#include "TrackLaneTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/PostedMessages.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace lanetest;

namespace
{
/** Everything the view reports upward, in order. */
struct ReportingListener : UI::ArrangementView::Listener
{
    void statusMessage (const juce::String& text, bool isError) override { statuses.push_back ({ text, isError }); }
    void recordArmToggled (int track, bool armed) override { arms.push_back ({ track, armed }); }
    void regenerateRequested (int start, int end, const juce::Array<int>& tracks) override
    {
        juce::StringArray indices;
        for (const int t : tracks)
            indices.add (juce::String (t));
        regenerations.push_back ({ start, end, indices.joinIntoString ("|") });
    }

    std::vector<std::pair<juce::String, bool>> statuses;
    std::vector<std::pair<int, bool>> arms;
    std::vector<std::tuple<int, int, juce::String>> regenerations;
};

/** The real view at its real size on a real project (four MIDI tracks and one audio track) and an
    engine with no device. */
class ArrangementBehaviourTest : public LaneFixture
{
protected:
    ArrangementBehaviourTest()
    {
        enginetest::prepareHeadless (engine);
        project.getTracks().getTrack (1).setProperty (IDs::name, "Bass", nullptr);
        audioTrack = addAudioTrack ("Audio Track");
        view = std::make_unique<UI::ArrangementView> (engine);
        view->setSize (1400, 760);
        view->addListener (&reports);
        view->setProjectState (&project);
        view->setZoom (1.0f);
        testsupport::runMessagesPostedSoFar();
    }

    ~ArrangementBehaviourTest() override
    {
        engine.getPlayback().stop();
        view->removeListener (&reports);
        view.reset();
    }

    /** Widens the view until its lanes show exactly `width` pixels. */
    void setVisibleLaneWidth (int width)
    {
        auto& viewport = view->getLanesViewport();
        view->setSize (view->getWidth() + width - viewport.getViewWidth(), view->getHeight());
        ASSERT_EQ (viewport.getViewWidth(), width);
    }

    int laneCentreY (int trackIndex)
    {
        auto* lane = view->getLaneComponent (trackIndex);
        return view->getLocalPoint (lane, lane->getLocalBounds().getCentre()).y;
    }

    /** The view x of a beat at the current zoom and tempo, right of the header column. */
    int xOfBeat (double beat)
    {
        auto* lane = view->getLaneComponent (audioTrack);
        return view->getLocalPoint (lane, juce::Point<int> ((int) std::lround (lane->beatToX (beat)), 0)).x;
    }

    void seek (double seconds)
    {
        engine.getPlayback().setPosition (seconds, false);
        ASSERT_TRUE (testsupport::runUntil ([this, seconds] { return std::abs (view->getPlayheadSeconds() - seconds) < 1.0e-6; }));
        testsupport::runMessagesPostedSoFar();
    }

    void waitForImports() { ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isImportRunning(); })); }

    std::vector<double> audioClipStarts (int trackIndex)
    {
        std::vector<double> starts;
        for (const auto& clip : project.getTracks().getTrack (trackIndex).getChildWithName (IDs::AUDIO_CLIPS))
            starts.push_back (clip[IDs::startBeats]);
        return starts;
    }

    juce::StringArray menuTexts (const juce::PopupMenu& menu, juce::Array<bool>* enabled = nullptr)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            texts.add (item.isSeparator ? "---" : item.text + " [" + juce::String (item.itemID) + "]");
            if (enabled != nullptr)
                enabled->add (item.isEnabled);
        }
        return texts;
    }

    /** A hand's click on a control of the view, on the desktop at its real size. */
    void click (juce::Component& control, juce::Point<int> at)
    {
        if (! view->isOnDesktop())
            testsupport::UserInput::showOnDesktop (*view);

        testsupport::UserInput::click (control, at);
    }

    void click (juce::Component& control) { click (control, control.getLocalBounds().getCentre()); }

    /** A key as a hand types it into the view's window, which has the display's keyboard. */
    void type (const juce::KeyPress& key) { testsupport::UserInput::press (*view, key); }

    /** Swaps in a notes node of `count` notes spread over `bars` bars and the first `tracks`
        tracks, as a song's arrival does. */
    void installSong (int count, int bars, int tracks)
    {
        juce::ValueTree notes (IDs::NOTES);

        for (int i = 0; i < count; ++i)
            notes.appendChild (Project::makeNoteNode (40 + i % 24, i * bars * 4.0 / count, 0.1, 90, i % tracks), nullptr);

        auto& tree = project.getTree();
        const int position = tree.indexOf (tree.getChildWithName (IDs::NOTES));
        tree.removeChild (position, nullptr);
        tree.addChild (notes, position, nullptr);
    }

    /** The view as a frame paints it now. */
    juce::Image frameOf (juce::Component& component) { return component.createComponentSnapshot (component.getLocalBounds()); }

    /** The frame once its clips are drawn from pictures: a clip drawn twice alike is pictured on a
        message after, and later frames copy the picture. */
    juce::Image picturedFrameOf (juce::Component& component)
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            frameOf (component);
            testsupport::runMessagesPostedSoFar();
        }
        return frameOf (component);
    }

    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        const juce::Image::BitmapData left (a, juce::Image::BitmapData::readOnly), right (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (left.getLinePointer (y), right.getLinePointer (y), (size_t) (a.getWidth() * left.pixelStride)) != 0)
                return false;

        return true;
    }

    /** Runs the action once the messages already posted have run, and `rounds` more rounds of
        what those post in turn (a chain a message at a time), and waits for it. */
    static void afterMessages (int rounds, std::function<void()> action)
    {
        struct Chain
        {
            std::function<void()> action;
            bool done = false;

            static void post (std::shared_ptr<Chain> chain, int left)
            {
                juce::MessageManager::callAsync ([chain, left]
                                                 {
                                                     if (left > 0)
                                                         return post (chain, left - 1);
                                                     chain->action();
                                                     chain->done = true;
                                                 });
            }
        };

        auto chain = std::make_shared<Chain>();
        chain->action = std::move (action);
        Chain::post (chain, rounds);
        ASSERT_TRUE (testsupport::runUntil ([chain] { return chain->done; }));
    }

    /** A point inside the first clip of a lane, in the lane's pixels. */
    static juce::Point<float> insideFirstClip (UI::TrackLaneContent& lane) { return { (float) lane.beatToX (0.5) + 3.0f, 40.0f }; }

    int audioTrack = -1;
    ReportingListener reports;
    std::unique_ptr<UI::ArrangementView> view;
};
} // namespace

TEST_F (ArrangementBehaviourTest, FollowKeepsThePlayheadInViewAndGoesBackToTheStart)
{
    setVisibleLaneWidth (1000);
    auto& viewport = view->getLanesViewport();

    seek (8.3);
    EXPECT_EQ (viewport.getViewPositionX(), 670);

    viewport.setViewPosition (2000, 0);
    seek (10.0);
    EXPECT_EQ (viewport.getViewPositionX(), 840);
    seek (0.5);
    EXPECT_EQ (viewport.getViewPositionX(), 0);

    // With Follow off the view stays where the user put it.
    click (view->getFollowButton());
    ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isFollowingPlayhead(); }));
    seek (8.3);
    EXPECT_EQ (viewport.getViewPositionX(), 0);
}

TEST_F (ArrangementBehaviourTest, ARunningPlayheadWrapsIntoTheLoopedBars)
{
    testsupport::UserInput::showOnDesktop (*view);
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (30.0));
    view->setLoopRegion (2, 4, false);
    click (view->getLoopButton());
    ASSERT_TRUE (testsupport::runUntil ([this] { return engine.getTransport().isLoopEnabled(); }));
    engine.getPlayback().play();
    ASSERT_TRUE (engine.getTransport().isRunning());

    for (double position : { 8.0, 3.97 })
    {
        SCOPED_TRACE (position);
        engine.getPlayback().setPosition (position, false);
        EXPECT_TRUE (testsupport::runUntil ([this] { return std::abs (engine.getPlayback().getCurrentPosition() - 4.0) < 1.0e-6; },
                                            2000));
        EXPECT_NEAR (view->getPlayheadSeconds(), 4.0, 1.0e-6);
    }

    // Inside the loop nothing moves it.
    engine.getPlayback().setPosition (5.0, false);
    // A few ticks of the view's timer, which wraps a playhead that left the loop.
    ASSERT_TRUE (testsupport::runTimersDueWithin (120));
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 5.0, 0.2);

    // While a take records, the loop never throws the playhead back.
    testsupport::TempFolder takes;
    auto& tracks = engine.getAudioTrackEngine();
    const int id = project.getTracks().getAudioTrackId (audioTrack);
    tracks.addTrack ("Audio Track", id);
    tracks.setTrackArmed (id, true);
    ASSERT_TRUE (engine.getPlayback().startRecording (takes.getFolder().getFullPathName()));
    engine.getPlayback().setPosition (8.5, false);
    ASSERT_TRUE (testsupport::runTimersDueWithin (150));
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 8.5, 0.2);
    engine.getPlayback().stopRecording (false);
}

TEST_F (ArrangementBehaviourTest, AReferenceWithoutMidiShowsADisabledMasterWavButton)
{
    testsupport::TempFolder temp;
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (arrangementtest::writeWav (temp.getChildFile ("master.wav"), 2.0, 2)));
    ASSERT_FALSE (engine.getPlayback().isMidiSequenceLoaded());

    view->refreshMonitoringStatus();
    auto& button = view->getMasterWavButton();
    EXPECT_EQ (button.getButtonText(), "Master WAV");
    EXPECT_FALSE (button.isEnabled());
    EXPECT_EQ (button.getTooltip(), "Master WAV reference active - MIDI track faders & Aux sends are bypassed (no MIDI "
                                    "loaded to switch to Live Mix).");
    EXPECT_TRUE (view->isMasterReferenceMode());
    EXPECT_TRUE (view->getTrackList().isMasterReferenceMode());
    testsupport::writeSnapshot (*view, "arrangement_master_wav_button");
}

TEST_F (ArrangementBehaviourTest, MetersShowNotesUnderThePlayheadAndSoloedAudioSilencesMidi)
{
    addNote (0, 60, 0.0, 8.0);
    addNote (2, 64, 0.0, 8.0);
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (30.0));
    engine.getPlayback().setMidiSequenceMode (true);
    engine.getPlayback().play();
    seek (1.0);

    auto& list = view->getTrackList();
    view->updateTrackMeters();
    EXPECT_GT (list.getTrackHeader (0)->meterLevel, 0.0f);
    EXPECT_GT (list.getTrackHeader (2)->meterLevel, 0.0f);
    EXPECT_EQ (list.getTrackHeader (1)->meterLevel, 0.0f);

    // A soloed audio track in the audio-track engine: every MIDI meter falls to rest.
    auto& tracks = engine.getAudioTrackEngine();
    const int id = project.getTracks().getAudioTrackId (audioTrack);
    tracks.addTrack ("Audio Track", id);
    tracks.setTrackSolo (id, true);
    ASSERT_TRUE (tracks.anySolo());
    for (int tick = 0; tick < 60; ++tick)
        view->updateTrackMeters();
    EXPECT_EQ (list.getTrackHeader (0)->meterLevel, 0.0f);
    EXPECT_EQ (list.getTrackHeader (2)->meterLevel, 0.0f);
}

TEST_F (ArrangementBehaviourTest, DroppedFilesLandBackToBackAndABrokenOneIsSkippedWithItsName)
{
    testsupport::TempFolder temp;
    const auto first = arrangementtest::writeWav (temp.getChildFile ("verse.wav"), 2.0);
    const auto second = arrangementtest::writeWav (temp.getChildFile ("chorus.wav"), 2.0);
    const auto broken = temp.getChildFile ("broken.ogg");
    broken.replaceWithText ("OggS but not really");
    const auto text = temp.getChildFile ("readme.txt");
    text.replaceWithText ("words");

    const juce::StringArray files { text.getFullPathName(), first.getFullPathName(), broken.getFullPathName(),
                                    second.getFullPathName() };
    const juce::Point<int> at (xOfBeat (4.0), laneCentreY (audioTrack));

    EXPECT_TRUE (view->isInterestedInFileDrag (files));
    EXPECT_FALSE (view->isInterestedInFileDrag ({ text.getFullPathName() }));
    view->fileDragEnter (files, at.x, at.y);
    testsupport::writeSnapshot (*view, "arrangement_file_drag");

    const int tracksBefore = project.getMixerNode().getNumChildren();
    view->filesDropped (files, at.x, at.y);
    // Nothing changes until the worker has decoded the files.
    EXPECT_TRUE (audioClipStarts (audioTrack).empty());
    waitForImports();

    EXPECT_EQ (audioClipStarts (audioTrack), (std::vector<double> { 4.0, 8.0 }));
    EXPECT_EQ (project.getMixerNode().getNumChildren(), tracksBefore);
    ASSERT_EQ (reports.statuses.size(), 2u);
    EXPECT_EQ (reports.statuses[0], std::make_pair (juce::String ("Could not decode audio file: broken.ogg"), true));
    EXPECT_EQ (reports.statuses[1], std::make_pair (juce::String ("Imported 2 audio files onto Audio Track"), false));
    EXPECT_EQ (view->getTrackList().getSelectedIndex(), audioTrack);
    EXPECT_FALSE (view->getSelectedAudioClip().isEmpty());
    testsupport::writeSnapshot (*view, "arrangement_dropped_clips");
}

TEST_F (ArrangementBehaviourTest, ADropOffTheAudioTracksMakesANamedTrackButBrokenFilesMakeNone)
{
    testsupport::TempFolder temp;
    const auto stereo = arrangementtest::writeWav (temp.getChildFile ("Lead vocal take for the second chorus.wav"),
                                                   1.0, 2);
    const auto broken = temp.getChildFile ("noise.wav");
    broken.replaceWithText ("not audio");
    const int tracksBefore = project.getMixerNode().getNumChildren();

    // Only broken files on a MIDI track: an error, and no empty track left behind.
    view->filesDropped ({ broken.getFullPathName() }, xOfBeat (2.0), laneCentreY (0));
    waitForImports();
    EXPECT_EQ (project.getMixerNode().getNumChildren(), tracksBefore);
    ASSERT_EQ (reports.statuses.size(), 1u);
    EXPECT_EQ (reports.statuses[0].first, "Could not decode audio file: noise.wav");

    view->filesDropped ({ stereo.getFullPathName() }, xOfBeat (2.0), laneCentreY (0));
    waitForImports();
    ASSERT_EQ (project.getMixerNode().getNumChildren(), tracksBefore + 1);
    const auto added = project.getTracks().getTrack (tracksBefore);
    EXPECT_EQ (added[IDs::name].toString(), "Lead vocal take for the "); // the first 24 characters
    EXPECT_TRUE ((bool) added[IDs::stereoInput]);
    EXPECT_EQ (audioClipStarts (tracksBefore), (std::vector<double> { 2.0 }));
    EXPECT_EQ (view->getTrackCount(), tracksBefore + 1);
    EXPECT_EQ (reports.statuses.back().first, "Imported 1 audio file onto Audio Track");
}

TEST_F (ArrangementBehaviourTest, ImportsFromTheHeaderStartAtThePlayheadAndFromTheMenuAtTheClickedBeat)
{
    testsupport::TempFolder temp;
    juce::FlacAudioFormat flac;
    const auto file = arrangementtest::writeAudio (flac, temp.getChildFile ("Pad.flac"),
                                                   arrangementtest::sine (2, 1.0, 44100.0), 44100.0);
    seek (3.0);

    // The header's button gives no beat: the clip starts at the playhead (3 s is beat 6 at 120 BPM).
    EXPECT_TRUE (view->importAudioFileToTrack (audioTrack, file, -1.0));
    waitForImports();
    EXPECT_EQ (audioClipStarts (audioTrack), (std::vector<double> { 6.0 }));
    EXPECT_EQ (reports.statuses.back(), std::make_pair (juce::String ("Imported audio clip: Pad.flac"), false));

    // The chooser's answer for the track menu's clicked beat.
    view->importChosenAudioFile (audioTrack, file, 12.0);
    waitForImports();
    EXPECT_EQ (audioClipStarts (audioTrack), (std::vector<double> { 6.0, 12.0 }));

    // MIDI tracks, missing files and cancelled choosers import nothing.
    EXPECT_FALSE (view->importAudioFileToTrack (0, file, 0.0));
    view->importChosenAudioFile (audioTrack, temp.getChildFile ("gone.flac"), 0.0);
    view->importChosenAudioFile (audioTrack, juce::File(), 0.0);
    waitForImports();
    EXPECT_EQ (audioClipStarts (audioTrack).size(), 2u);
}

TEST_F (ArrangementBehaviourTest, ArmingAnAudioTrackOpensTheInputAndPostsTheEnginesWordsWithoutRelaying)
{
    auto& list = view->getTrackList();
    project.getTracks().getTrack (audioTrack).setProperty (IDs::inputChannel, 3, nullptr);
    project.getTracks().getTrack (audioTrack).setProperty (IDs::stereoInput, true, nullptr);

    // What the engine answers for the channels the track needs (channel 3 as a pair: 5).
    const auto expected = engine.getInputs().enableAudioInput (5, false);

    click (list.getTrackHeader (audioTrack)->recordButton);
    ASSERT_TRUE (testsupport::runUntil ([this] { return ! reports.statuses.empty(); }));
    EXPECT_TRUE (reports.arms.empty());
    if (expected.isNotEmpty())
        EXPECT_EQ (reports.statuses.back(), std::make_pair (expected, true));
    else
        EXPECT_TRUE (reports.statuses.back().first.startsWith ("Audio input ready"));

    // Disarming opens nothing and says nothing; a MIDI track's arm goes up to the workspace.
    const auto said = reports.statuses.size();
    click (list.getTrackHeader (audioTrack)->recordButton); // read by the time the click returns
    EXPECT_EQ (reports.statuses.size(), said);

    click (list.getTrackHeader (0)->recordButton);
    ASSERT_TRUE (testsupport::runUntil ([this] { return ! reports.arms.empty(); }));
    EXPECT_EQ (reports.arms, (std::vector<std::pair<int, bool>> { { 0, true } }));
}

TEST_F (ArrangementBehaviourTest, TheTrackMenuOfAMidiTrackOffersItsCommands)
{
    const int y = laneCentreY (1);
    const int t = view->trackIndexForMenuAt ({ xOfBeat (2.0), y });
    ASSERT_EQ (t, 1);

    juce::Array<bool> enabled;
    EXPECT_EQ (menuTexts (view->buildTrackContextMenu (t), &enabled),
               juce::StringArray ({ "Focus: Bass [2]", "---", "Expand Inline Piano Roll [3]",
                                    "Open in Full Piano Roll [7]", "Duplicate Track [8]", "---",
                                    "Regenerate Track (Bars 1-4) [20]", "Regenerate All Tracks (Bars 1-4) [21]", "---",
                                    "Delete Track [6]", "---", "Zoom to Fit [10]", "Reset Zoom (100%) [11]" }));
    EXPECT_FALSE (enabled.contains (false));

    EXPECT_EQ (menuTexts (view->buildTrackContextMenu (audioTrack)),
               juce::StringArray ({ "Focus: Audio Track [2]", "---", "Import Audio File... [30]",
                                    "Expand Audio Controls (Trim / HPF / Phase) [3]", "---", "Delete Audio Track [6]",
                                    "---", "Zoom to Fit [10]", "Reset Zoom (100%) [11]" }));

    // Over the strip, or below the lanes, only the zoom items; focused, the exit comes first.
    EXPECT_EQ (view->trackIndexForMenuAt ({ xOfBeat (2.0), view->getStripBounds().getCentreY() }), -1);
    EXPECT_EQ (menuTexts (view->buildTrackContextMenu (-1)),
               juce::StringArray ({ "Zoom to Fit [10]", "Reset Zoom (100%) [11]" }));
    view->performTrackMenuItem (2, t, 0.0);
    EXPECT_EQ (view->getFocusedTrack(), 1);
    EXPECT_EQ (menuTexts (view->buildTrackContextMenu (view->trackIndexForMenuAt ({ xOfBeat (2.0), y }))).getReference (0),
               "Exit Focus View [1]");

    view->performTrackMenuItem (20, t, 0.0);
    view->performTrackMenuItem (21, t, 0.0);
    ASSERT_EQ (reports.regenerations.size(), 2u);
    EXPECT_EQ (reports.regenerations[0], std::make_tuple (0, 4, juce::String ("1")));
    EXPECT_EQ (reports.regenerations[1], std::make_tuple (0, 4, juce::String()));

    // Deleting a track above the focused one keeps the same track focused.
    view->performTrackMenuItem (6, 0, 0.0);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (view->getFocusedTrack(), 0);
    EXPECT_EQ (project.getTracks().getTrack (0)[IDs::name].toString(), "Bass");
}

TEST_F (ArrangementBehaviourTest, KeysSplitDuplicateAndDeleteTheSelectedClip)
{
    addMidiClip (0, "m", "Intro", 0.0, 16.0);
    addNote (0, 60, 0.0, 4.0, "m");
    addAudioClip (audioTrack, "a", "Riff", 16.0, 4.0);
    testsupport::runMessagesPostedSoFar();
    auto* midiLane = view->getLaneComponent (0);
    click (*midiLane, { 20, 30 });
    ASSERT_TRUE (testsupport::runUntil ([this] { return view->getSelectedMidiClip() == "m"; }));
    seek (3.0);

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // Keys that are not the view's edit nothing (the hand's key has been read when type returns).
    for (const auto& key : { juce::KeyPress ('d', juce::ModifierKeys (ctrl | shift), 0), juce::KeyPress ('d'),
                             juce::KeyPress ('s', ctrl, 0), juce::KeyPress ('x') })
    {
        SCOPED_TRACE (key.getTextDescription().toStdString());
        type (key);
        EXPECT_EQ (project.getNotes().getMidiClips (0).size(), 1u);
        EXPECT_EQ (view->getSelectedMidiClip(), "m");
    }

    // S splits at the playhead: 3 s at 120 BPM is beat 6, and the right part becomes the selection.
    type (juce::KeyPress ('s'));
    ASSERT_TRUE (testsupport::runUntil ([this] { return project.getNotes().getMidiClips (0).size() == 2; }));
    const auto right = project.getNotes().findMidiClip (0, view->getSelectedMidiClip());
    ASSERT_TRUE (right.isValid());
    EXPECT_DOUBLE_EQ ((double) right[IDs::startBeats], 6.0);

    type (juce::KeyPress ('d', ctrl, 0));
    EXPECT_TRUE (testsupport::runUntil ([this] { return project.getNotes().getMidiClips (0).size() == 3; }));

    // With an audio clip selected, Delete removes that clip only.
    auto* audioLane = view->getLaneComponent (audioTrack);
    click (*audioLane, { (int) audioLane->beatToX (17.0), 30 });
    ASSERT_TRUE (testsupport::runUntil ([this] { return view->getSelectedAudioClip() == "a"; }));
    type (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (testsupport::runUntil ([this] { return ! project.getAudioClips().findAudioClip ("a").isValid(); }));
    EXPECT_EQ (project.getNotes().getMidiClips (0).size(), 3u);
}

// A big song's notes reload the view on a later message, not inside the step that put them in, and
// its fit comes on a message of its own; a reload in that same step (as the window's) leaves none
// behind, and a zoom chosen before the fit lands stays.
// A big song put into the project reloads the view on a later message; a frame painted before that
// one finds bare lanes and builds no lists, or it would walk every note in one message.
TEST_F (ArrangementBehaviourTest, AFramePaintedBeforeABigSongsDeferredReloadBuildsNoLists)
{
    installSong (UI::ArrangementView::notesReadPerMessage + 20000, 40, 3);
    ASSERT_TRUE (view->isReloadPending());
    auto* lane = view->getLaneComponent (0);
    ASSERT_NE (lane, nullptr);

    frameOf (*view);
    EXPECT_TRUE (lane->areMidiListsWaiting());
    EXPECT_FALSE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);

    ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isReloadPending() && ! view->isPreparingSong(); }));
    EXPECT_FALSE (lane->areMidiListsWaiting());
    EXPECT_TRUE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);

    // A small song after it lets go of the lanes the deferred reload held.
    installSong (200, 4, 3);
    EXPECT_FALSE (lane->areMidiListsWaiting());
    EXPECT_TRUE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);
}

TEST_F (ArrangementBehaviourTest, ABigSongArrivingIsFittedOnceOnALaterMessage)
{
    const auto install = [this] (int bars) { installSong (30000, bars, 4); };

    install (60);
    EXPECT_FLOAT_EQ (view->getZoom(), 1.0f); // not fitted in the arrival's own step
    ASSERT_TRUE (testsupport::runUntil ([this] { return view->getZoom() != 1.0f; }));
    const float fitted = view->getZoom();
    EXPECT_LT (fitted, 1.0f);

    UI::ArrangementView reference (engine);
    reference.setSize (view->getWidth(), view->getHeight());
    reference.setProjectState (&project);
    ASSERT_TRUE (testsupport::runUntil ([&] { return reference.getZoom() != 1.0f; }));
    EXPECT_FLOAT_EQ (fitted, reference.getZoom());

    install (20);
    view->reloadFromProject();
    ASSERT_TRUE (testsupport::runUntil ([&] { return view->getZoom() != fitted; }));
    EXPECT_GT (view->getZoom(), fitted);
    view->setZoom (2.0f);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_FLOAT_EQ (view->getZoom(), 2.0f);

    install (60);
    view->reloadFromProject();
    view->setZoom (3.0f);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_FLOAT_EQ (view->getZoom(), 3.0f);
}

// A big song's lanes wait for their lists, which the view builds a slice per message after the
// arrival: a frame or a hit test before then finds a bare lane and builds nothing, and once the lists
// are in the lane shows the same pixels as a view that never painted early.
TEST_F (ArrangementBehaviourTest, ALanePaintedBeforeItsListsAreReadyShowsTheNotesOnceTheyAre)
{
    installSong (UI::ArrangementView::notesReadPerMessage + 20000, 40, 3);
    view->reloadFromProject();
    auto* lane = view->getLaneComponent (0);
    ASSERT_NE (lane, nullptr);

    const auto early = frameOf (*view);
    testsupport::writeSnapshot (*view, "arrangement_big_song_before_its_lists");
    EXPECT_TRUE (lane->areMidiListsWaiting());
    EXPECT_EQ (lane->getNumClipPictures(), 0); // the paint drew no clips, so it built no lists
    EXPECT_FALSE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);
    EXPECT_TRUE (view->isPreparingSong());

    // The message after the arrival counted one slice of the notes, not the whole song.
    afterMessages (0, [&]
    {
        EXPECT_TRUE (view->isPreparingSong());
        EXPECT_TRUE (lane->areMidiListsWaiting());
        EXPECT_EQ (view->computeSongLengthBars(), 8); // the length not known yet
    });

    ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isPreparingSong(); }));
    EXPECT_FALSE (lane->areMidiListsWaiting());
    EXPECT_TRUE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);
    const auto settled = frameOf (*view);
    testsupport::writeSnapshot (*view, "arrangement_big_song_once_its_lists_are_in");
    EXPECT_FALSE (samePixels (early, settled));

    UI::ArrangementView reference (engine);
    reference.setSize (view->getWidth(), view->getHeight());
    reference.setProjectState (&project);
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! reference.isPreparingSong(); }));
    EXPECT_FLOAT_EQ (reference.getZoom(), view->getZoom());
    EXPECT_TRUE (samePixels (frameOf (reference), settled));

    // A Fit pressed while another song's length is still being counted fits that whole song.
    const float fortyBars = view->getZoom();
    installSong (UI::ArrangementView::notesReadPerMessage + 20000, 12, 3);
    view->reloadFromProject();
    view->zoomToFit();
    EXPECT_GT (view->getZoom(), fortyBars);
    reference.reloadFromProject();
    reference.finishPreparingSong();
    EXPECT_FALSE (reference.isPreparingSong());
    EXPECT_FLOAT_EQ (view->getZoom(), reference.getZoom());
}

// A song with most of its notes on one track: that lane's clips, then the notes they draw, are built
// a slice per message, and once in, the lane shows what a lane built in one go shows.
TEST_F (ArrangementBehaviourTest, ALaneHoldingMoreThanASliceOfNotesIsBuiltOverMessagesAndShowsTheSameNotes)
{
    constexpr int slice = UI::ArrangementView::notesReadPerMessage;
    installSong (2 * slice + 50000, 40, 1);
    view->reloadFromProject();
    auto* lane = view->getLaneComponent (0);
    ASSERT_NE (lane, nullptr);

    // Three messages count the length, three index the notes; three more read the lane's clips.
    afterMessages (8, [&]
    {
        EXPECT_TRUE (view->isPreparingSong());
        EXPECT_TRUE (lane->areMidiListsWaiting());
        EXPECT_FALSE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);
    });
    ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isPreparingSong(); }));
    EXPECT_FALSE (lane->areMidiListsWaiting());
    EXPECT_TRUE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);
    const auto sliced = frameOf (*view);
    testsupport::writeSnapshot (*view, "arrangement_one_track_song_built_over_messages");

    // A lane that stops waiting at once builds its lists in one go, inside its first paint.
    UI::ArrangementView reference (engine);
    reference.setSize (view->getWidth(), view->getHeight());
    reference.setProjectState (&project);
    reference.getLaneComponent (0)->setMidiListsWaiting (false);
    frameOf (reference);
    ASSERT_TRUE (testsupport::runUntil ([&] { return ! reference.isPreparingSong(); }));
    EXPECT_FLOAT_EQ (reference.getZoom(), view->getZoom());
    EXPECT_TRUE (samePixels (frameOf (reference), sliced));

    // A note changed mid-build starts the lane's lists again, and the lane shows it.
    installSong (2 * slice + 50000, 40, 1);
    view->reloadFromProject();
    afterMessages (7, [&]
    {
        EXPECT_TRUE (lane->areMidiListsWaiting());
        project.getTree().getChildWithName (IDs::NOTES).getChild (0).setProperty (IDs::n, 100, nullptr);
    });
    ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isPreparingSong(); }));
    reference.reloadFromProject();
    reference.getLaneComponent (0)->setMidiListsWaiting (false);
    frameOf (reference);
    reference.finishPreparingSong();
    const auto changed = frameOf (*view);
    EXPECT_TRUE (samePixels (frameOf (reference), changed));
    EXPECT_FALSE (samePixels (sliced, changed));
}

// Songs arriving one over another, each before the last was prepared: whatever step the older one
// had reached, the view settles on the newest, its fit and its lanes, as a view given only that one.
TEST_F (ArrangementBehaviourTest, ABigSongArrivingOverAnotherStillBeingPreparedIsTheOneThatLands)
{
    const int big = UI::ArrangementView::notesReadPerMessage + 20000;

    struct Row
    {
        int messagesBeforeTheNext; // the older song's steps run before the newer arrives
        int newestNotes, newestBars, newestTracks;
        int olderTracks = 4;
    };

    // Two messages count the older song's length, two index its notes, then two a lane; an older
    // song on one track reads that lane's clips on two messages, then the notes they draw on two.
    for (const auto& row : { Row { 0, big, 20, 2 }, Row { 1, big, 20, 2 }, Row { 2, big, 20, 2 }, Row { 3, big, 90, 1 }, Row { 5, 30000, 12, 3 },
                             Row { 6, big, 30, 3 }, Row { 4, big, 20, 2, 1 }, Row { 6, big, 30, 3, 1 } })
    {
        SCOPED_TRACE (juce::String (row.messagesBeforeTheNext) + " over " + juce::String (row.olderTracks) + " tracks");
        installSong (big, 60, row.olderTracks);
        view->reloadFromProject();
        afterMessages (row.messagesBeforeTheNext, [&]
        {
            EXPECT_TRUE (view->isPreparingSong());
            installSong (row.newestNotes, row.newestBars, row.newestTracks);
            view->reloadFromProject();
        });
        ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isPreparingSong(); }));
        ASSERT_TRUE (testsupport::runMessagesPostedSoFar()); // anything the older song left posted

        for (int track = 0; track < view->getTrackCount(); ++track)
            EXPECT_FALSE (view->getLaneComponent (track)->areMidiListsWaiting());

        // Only the newest song's tracks hold clips.
        auto* emptyLane = view->getLaneComponent (3);
        EXPECT_FALSE (emptyLane->hitTestMidiClip (insideFirstClip (*emptyLane)).hit);

        UI::ArrangementView reference (engine);
        reference.setSize (view->getWidth(), view->getHeight());
        reference.setProjectState (&project);
        ASSERT_TRUE (testsupport::runUntil ([&] { return ! reference.isPreparingSong(); }));
        EXPECT_FLOAT_EQ (view->getZoom(), reference.getZoom());
        EXPECT_TRUE (samePixels (frameOf (*view), frameOf (reference)));
    }

    testsupport::writeSnapshot (*view, "arrangement_newest_big_song_landed");
}

// A note of a big song edited (moved, added, deleted, undone) is followed a slice per message as the
// song's arrival is: meanwhile the lane, its hit tests and the ruler show what they last built, and
// once the lists are in the view shows what a view built in one go over the edited notes shows, also
// when a second edit or an undo came at any step of the first one's build.
TEST_F (ArrangementBehaviourTest, ANoteEditedInABigSongIsFollowedOverMessagesAndLandsWhateverCameMidBuild)
{
    constexpr int slice = UI::ArrangementView::notesReadPerMessage;
    auto& undo = project.getUndoManager();
    const auto notes = [this] { return project.getTree().getChildWithName (IDs::NOTES); };
    // A pitch far above the song's widens the lane's note range: every note bar moves.
    const auto moveHigh = [&] (int index)
    {
        undo.beginNewTransaction ("Move Note");
        project.getNotes().moveNote (notes().getChild (index), 8.0, 100);
    };
    const auto addHigh = [&]
    {
        undo.beginNewTransaction ("Add Note");
        project.getNotes().addNote (100, 8.25, 1.0, 90, 0);
    };

    struct Row
    {
        const char* name;
        std::function<void()> first;
        int messagesBeforeTheSecond; // -1: none
        std::function<void()> second;
        int differsFromBefore; // once settled: 1 yes, 0 no, -1 either (one note among overlapping others)
    };

    // Three messages count the length, three index the notes, three read the lane's clips and three
    // the notes they draw.
    const Row rows[] = {
        { "a move", [&] { moveHigh (1000); }, -1, {}, 1 },
        { "an add undone while the length is counted", addHigh, 1, [&] { undo.undo(); }, 0 },
        { "a move, then its note deleted while the notes are indexed",
          [&] { moveHigh (1000); },
          4,
          [&]
          {
              undo.beginNewTransaction ("Delete Note");
              project.getNotes().deleteNotes ({ notes().getChild (1000) });
          },
          -1 },
        { "an add undone while the lane's clips are read", addHigh, 7, [&] { undo.undo(); }, 0 },
        { "an add, then a move while the lane's notes are sorted", addHigh, 10, [&] { moveHigh (2000); }, 1 },
        { "an undone add redone after the build",
          [&]
          {
              addHigh();
              undo.undo();
          },
          30,
          [&] { undo.redo(); },
          1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        installSong (2 * slice + 50000, 40, 1);
        view->reloadFromProject();
        ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isPreparingSong(); }));
        auto* lane = view->getLaneComponent (0);
        ASSERT_NE (lane, nullptr);
        const auto before = picturedFrameOf (*view);
        const int bars = view->computeSongLengthBars();

        row.first();
        EXPECT_TRUE (view->isPreparingSong());
        EXPECT_TRUE (lane->areMidiListsRefreshing());
        EXPECT_TRUE (samePixels (frameOf (*view), before)); // the paint built nothing
        EXPECT_TRUE (lane->hitTestMidiClip (insideFirstClip (*lane)).hit);
        EXPECT_EQ (view->computeSongLengthBars(), bars);

        if (row.messagesBeforeTheSecond >= 0)
            afterMessages (row.messagesBeforeTheSecond, [&]
            {
                if (view->isPreparingSong())
                {
                    EXPECT_TRUE (samePixels (frameOf (*view), before));
                }
                row.second();
            });

        ASSERT_TRUE (testsupport::runUntil ([this] { return ! view->isPreparingSong(); }));
        EXPECT_FALSE (lane->areMidiListsRefreshing());
        const auto settled = picturedFrameOf (*view);

        if (row.differsFromBefore >= 0)
        {
            EXPECT_EQ (! samePixels (settled, before), row.differsFromBefore == 1);
        }

        UI::ArrangementView reference (engine);
        reference.setSize (view->getWidth(), view->getHeight());
        reference.setProjectState (&project);
        reference.finishPreparingSong();
        EXPECT_FLOAT_EQ (reference.getZoom(), view->getZoom());
        EXPECT_TRUE (samePixels (picturedFrameOf (reference), settled));
        undo.clearUndoHistory();
    }

    testsupport::writeSnapshot (*view, "arrangement_big_song_after_note_edits");
}
