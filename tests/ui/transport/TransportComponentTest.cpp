/*
 * Drives the transport bar with a headless engine and a real app state, and records what the bar
 * reports to its listener. A test clicks a control or changes the engine or the state, waits until
 * the bar's timer has caught up, then compares labels, colours, engine state and recorded calls.
 * Results of menus and of the open dialog are passed straight to their handlers, so neither has to
 * be opened. Status messages set directly and slider changes sent synchronously are checked
 * without waiting.
 */
#include "ui/transport/TransportComponent.h"

#include "app/AppLookAndFeel.h"
#include "engine/EngineTestSupport.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
// Counts the callbacks without arguments and keeps the arguments of the others in order of
// arrival, so a test can catch a missing call, a repeated one and a wrong value alike.
struct RecordingListener : TransportComponent::Listener
{
    void playClicked() override { ++plays; }
    void pauseClicked() override { ++pauses; }
    void stopClicked() override { ++stops; }
    void recordClicked() override { ++records; }
    void metronomeToggled (bool on) override { metronome.push_back (on); }
    void countInChanged (int bars) override { countIns.push_back (bars); }
    void positionChanged (double seconds) override { positions.push_back (seconds); }
    void tempoChanged (int bpm) override { tempos.push_back (bpm); }
    void panelRequested (int id) override { panels.push_back (id); }
    void saveRequested (bool saveAs, bool asMidi) override { saves.push_back ({ saveAs, asMidi }); }
    void exportMixRequested() override { ++exports; }
    void openFileRequested (const juce::File& file) override
    {
        opened.push_back (file);
        // Sampled inside the callback because the order is what counts: once the call has
        // returned, a tone switched off too late would look the same as one switched off in time.
        testToneWhenOpened = engine != nullptr && engine->getPlayback().isTestToneOn();
    }

    // Set by the fixture; while it is null, an opened file is recorded with the tone taken as off.
    hxv::AudioEngine* engine = nullptr;
    int plays = 0, pauses = 0, stops = 0, records = 0, exports = 0;
    std::vector<bool> metronome;
    std::vector<int> countIns, tempos, panels;
    std::vector<double> positions;
    std::vector<std::pair<bool, bool>> saves;
    std::vector<juce::File> opened;
    // Starts as true, so a test that expects false passes only if a file was really opened with
    // the tone off.
    bool testToneWhenOpened = true;
};

class TransportComponentTest : public ::testing::Test
{
protected:
    TransportComponentTest()
    {
        // The look and feel is installed and the engine prepared before the bar is built, so the
        // bar finds both in place from its first moment.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        enginetest::prepareHeadless (engine);
        bar = std::make_unique<TransportComponent> (appState, engine);
        bar->setBounds (0, 0, 1600, 50);
        bar->addListener (&listener);
        listener.engine = &engine;
    }

    ~TransportComponentTest() override
    {
        // The bar goes while its listener, engine and state are still alive and the look and feel
        // is still installed. The default is then reset before the lookAndFeel member is
        // destroyed.
        bar->removeListener (&listener);
        bar.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The bar follows the engine and the app's state on its timer: waits until it shows what the
        test expects next. */
    static bool shows (const std::function<bool()>& expected) { return testsupport::runUntil (expected); }
    /** A hand's click on a control of the bar, on the desktop at its real size: what the click
        does is done once the hand's click has been read. */
    void click (juce::Component& control)
    {
        show();
        testsupport::UserInput::click (control);
    }

    void show()
    {
        // Only the first call puts the bar on the desktop; later clicks reuse it there, and a test
        // that never clicks leaves it off.
        if (! bar->isOnDesktop())
            testsupport::UserInput::showOnDesktop (*bar);
    }
    void loadSequenceOfLength (double seconds) { engine.getPlayback().setMidiFile (enginetest::makeHeldNote (seconds)); }
    // One decimal, as in the bar's own messages. It asks the engine for the length instead of
    // repeating the seconds requested, so the tests hold even if the two differ a little.
    juce::String lengthText() const { return juce::String (engine.getPlayback().getTotalLength(), 1); }
    void snapshot (const juce::String& name) { testsupport::writeSnapshot (*bar, "transport_" + name); }

    // Members are destroyed in reverse order, so the folder outlasts the app state that keeps its
    // settings file there, and the state and engine outlast the bar.
    testsupport::TempFolder temp;
    AppLookAndFeel lookAndFeel;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    RecordingListener listener;
    std::unique_ptr<TransportComponent> bar;
};
} // namespace

TEST_F (TransportComponentTest, StatusLineKeepsLongTextsWholeAndInTheTooltip)
{
    // The tooltip is the message followed by this fixed block. The message goes in unaltered, so
    // the third row keeps its line break, tab and spaces there while the status line folds each
    // run of them into one space and drops the last.
    const juce::String scope = "\n\nPlayback scope:\n- Backend-generated WAV/reference = mastered offline path\n"
                               "- Live MIDI preview = dry/unmastered with no live FX/mastering\n"
                               "- External loaded audio = generic audio file/reference unless provenance is known";
    const auto fortyEight = juce::String::repeatedString ("a", 48);
    const auto fortyNine = juce::String::repeatedString ("b", 49);

    struct Case
    {
        juce::String text, shown;
    } cases[] = {
        { fortyEight, fortyEight },
        { fortyNine, fortyNine },
        { "two\r\nlines\tand   gaps ", "two lines and gaps" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        bar->setStatusMessage (c.text, juce::Colours::red);
        EXPECT_EQ (bar->getStatusText(), c.shown);
        EXPECT_EQ (bar->getStatusTooltip(), c.text + scope);
        EXPECT_EQ (bar->getStatusColour(), juce::Colours::red);
    }

    bar->setStatusMessage (fortyNine, juce::Colours::white);
    snapshot ("status_whole");
}

TEST_F (TransportComponentTest, PlayIsRefusedWithNothingLoadedAndStartsWithTheMetronome)
{
    EXPECT_EQ (bar->getStatusText(), "Ready");
    click (bar->playButton);
    ASSERT_TRUE (shows ([&] {
        return bar->getStatusText()
               == TransportComponent::compactStatusText ("No audio or MIDI loaded - generate or load a file first");
    }));
    // A refused Play changes the status line only: the transport stays stopped and the listener
    // hears nothing.
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped);
    EXPECT_EQ (bar->getStatusText(), TransportComponent::compactStatusText ("No audio or MIDI loaded - generate or load a file first"));
    EXPECT_TRUE (bar->getStatusTooltip().startsWith ("No audio or MIDI loaded - generate or load a file first\n\n"));
    EXPECT_EQ (bar->getStatusColour(), juce::Colour (0xfff44336));
    EXPECT_EQ (listener.plays, 0);
    snapshot ("refused");

    // The click track alone counts as something to play. Nothing is loaded between the two presses
    // of Play, so the metronome is the only reason that the second one starts the transport.
    click (bar->metronomeButton);
    ASSERT_TRUE (shows ([&] { return bar->getStatusText() == "Metronome Click ON"; }));
    EXPECT_TRUE (engine.getAudioTrackEngine().metronomeEnabled.load());
    EXPECT_EQ (bar->getStatusText(), "Metronome Click ON");
    ASSERT_EQ (listener.metronome.size(), 1u);
    EXPECT_TRUE (listener.metronome[0]);

    click (bar->playButton);
    ASSERT_TRUE (shows ([&] { return engine.getTransport().getState() == hxv::TransportState::playing; }));
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::playing);
    EXPECT_EQ (listener.plays, 1);
    snapshot ("metronome_playing");
}

TEST_F (TransportComponentTest, ASongsLoadedNoticeNeverWritesOverATextSetAfterTheSongLoaded)
{
    // The bar notices a new song on its own tick; an outcome told between the load and that tick is
    // newer news, and one told before the load is older.
    struct Case
    {
        const char* name;
        bool textAfterLoad;
    };

    for (const auto& c : { Case { "text after the load", true }, Case { "text before the load", false } })
    {
        SCOPED_TRACE (c.name);
        // A bar that has seen no song yet.
        bar->removeListener (&listener);
        // Clears what the previous row loaded before the new bar is built; otherwise that bar
        // could take the old song for the one under test.
        engine.getPlayback().clearMidiSequence();
        ASSERT_FALSE (engine.getPlayback().hasPlayableContent());
        bar = std::make_unique<TransportComponent> (appState, engine);
        bar->setBounds (0, 0, 1600, 50);
        bar->addListener (&listener);
        const juce::String outcome = "Opened song.mid";

        if (! c.textAfterLoad)
            bar->setStatusMessage (outcome, juce::Colours::green);

        // The only difference between the rows is whether the outcome is written before or after
        // this load.
        loadSequenceOfLength (12.34);

        if (c.textAfterLoad)
            bar->setStatusMessage (outcome, juce::Colours::green);

        // The song's length on the bar is written by the same tick that notices the song.
        const auto length = "/ " + TransportComponent::formatTime (engine.getPlayback().getTotalLength());
        // Waiting for the status itself would prove nothing in the first row, where the expected
        // text is there from the start and could still be overwritten by the tick to come.
        ASSERT_TRUE (shows ([&] { return bar->totalTimeLabel.getText() == length; })) << bar->totalTimeLabel.getText();
        EXPECT_EQ (bar->getStatusText(), c.textAfterLoad ? outcome
                                                         : TransportComponent::compactStatusText (
                                                               "Dry/unmastered MIDI preview loaded: " + lengthText()
                                                               + "s (no live FX/mastering)"));
    }
}

TEST_F (TransportComponentTest, PlayPauseSeekAndStopDriveTheEngine)
{
    loadSequenceOfLength (12.34);
    ASSERT_TRUE (shows ([&] { return bar->getStatusTooltip().startsWith ("Dry/unmastered MIDI preview loaded: "); }));
    EXPECT_TRUE (bar->getStatusTooltip().startsWith ("Dry/unmastered MIDI preview loaded: " + lengthText() + "s (no live FX/mastering)"));
    EXPECT_TRUE (bar->playButton.isEnabled());
    EXPECT_EQ (bar->recordButton.getButtonText(), "Rec");
    snapshot ("loaded");

    // The status as the click leaves it, read as the button's release is handled.
    struct AfterRelease : juce::MouseListener
    {
        std::function<void()> then;
        void mouseUp (const juce::MouseEvent&) override { then(); }
    } afterRelease;
    juce::String statusAfterPlay;
    // Later ticks may write the status again, so the text is captured in the release itself. A
    // JUCE component handles its own mouseUp before its mouse listeners are told, so the button's
    // click has already been acted on when this runs.
    afterRelease.then = [&] { statusAfterPlay = bar->getStatusTooltip(); };
    bar->playButton.addMouseListener (&afterRelease, false);
    click (bar->playButton);
    // The listener is a local and the button belongs to the fixture, so it has to be detached
    // before this scope ends.
    bar->playButton.removeMouseListener (&afterRelease);
    ASSERT_TRUE (shows ([&] {
        return engine.getTransport().getState() == hxv::TransportState::playing
               && bar->getStatusColour() == juce::Colour (0xff4caf50);
    }));
    const auto playing = "Playing dry/unmastered MIDI preview... (dur: " + lengthText() + "s, no live FX/mastering)";
    EXPECT_TRUE (statusAfterPlay.startsWith (playing));
    EXPECT_EQ (bar->getStatusColour(), juce::Colour (0xff4caf50));
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::playing);
    EXPECT_FALSE (bar->playButton.isEnabled());
    EXPECT_TRUE (bar->pauseButton.isEnabled());
    EXPECT_EQ (listener.plays, 1);
    ASSERT_TRUE (shows ([&] { return bar->getStatusText().startsWith ("Playing dry/unmastered MIDI preview"); }));
    EXPECT_TRUE (bar->getStatusText().startsWith ("Playing dry/unmastered MIDI preview"));
    snapshot ("playing");

    click (bar->pauseButton);
    ASSERT_TRUE (shows ([&] { return engine.getTransport().getState() == hxv::TransportState::paused && bar->stopButton.isEnabled(); }));
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::paused);
    EXPECT_EQ (listener.pauses, 1);
    EXPECT_TRUE (bar->stopButton.isEnabled());

    // The slider holds a fraction of the song, not seconds: in a song of 12.34 s, 0.5 stands for
    // 6.17 s. The synchronous notification runs the bar's handler before setValue returns, so the
    // engine, listener and label can be checked at once.
    bar->positionSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 0.5 * engine.getPlayback().getTotalLength(), 0.01);
    ASSERT_FALSE (listener.positions.empty());
    EXPECT_NEAR (listener.positions.back(), 0.5 * engine.getPlayback().getTotalLength(), 0.01);
    EXPECT_EQ (bar->timeLabel.getText(), TransportComponent::formatTime (0.5 * engine.getPlayback().getTotalLength()));
    EXPECT_EQ (bar->totalTimeLabel.getText(), "/ " + TransportComponent::formatTime (engine.getPlayback().getTotalLength()));
    snapshot ("paused_seek");

    click (bar->stopButton);
    // Stopping also rewinds. The label stood at the middle of the song until now, so this wait
    // cannot succeed before the bar has followed.
    ASSERT_TRUE (shows ([&] { return bar->timeLabel.getText() == "0:00"; }));
    EXPECT_EQ (listener.stops, 1);
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped);
    EXPECT_EQ (bar->timeLabel.getText(), "0:00");
}

// What ends playing away from the bar (a song that lands, a key, the engine) leaves no text saying
// that it still plays.
TEST_F (TransportComponentTest, PlayingEndedAwayFromTheBarLeavesNoTextSayingItPlays)
{
    const struct
    {
        const char* what;
        // Ends playback without touching the bar: the first row loads another song over the
        // playing one, the other two call the engine directly.
        std::function<void (hxv::Playback&)> end;
        const char* shown;
    } cases[] = {
        { "a song lands", [this] (hxv::Playback&) { loadSequenceOfLength (3.0); }, "Stopped" },
        { "the engine stops", [] (hxv::Playback& playback) { playback.stop(); }, "Stopped" },
        { "the engine pauses", [] (hxv::Playback& playback) { playback.pause(); }, "Paused" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadSequenceOfLength (12.0);
        ASSERT_TRUE (shows ([&] { return bar->playButton.isEnabled(); }));
        click (bar->playButton);
        // The bar must already say that it plays before playback is ended, or the check below
        // would not show that the old text was replaced.
        ASSERT_TRUE (shows ([&] { return engine.getTransport().isRunning() && bar->getStatusText().startsWith ("Playing"); }))
            << bar->getStatusText();

        c.end (engine.getPlayback());
        EXPECT_TRUE (shows ([&] { return bar->getStatusText() == c.shown; })) << bar->getStatusText();
        EXPECT_FALSE (engine.getTransport().isRunning());
        // Brings the transport back to stopped, also after the row that pauses, so every row
        // starts from the same state.
        engine.getPlayback().stop();
    }
}

TEST_F (TransportComponentTest, RecordButtonFollowsCountInArmingAndRecording)
{
    engine.getPlayback().setMidiFile (enginetest::makeHeldNote (8.0));
    click (bar->recordButton);
    EXPECT_EQ (listener.records, 1);
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::stopped); // the owner decides what Rec does

    auto& tracks = engine.getAudioTrackEngine();
    // The beats left are length minus elapsed, rounded up: 8 - 4.5 = 3.5 shows as 4. Both figures
    // are written before the flag that makes them count, so the count-in never becomes active with
    // old values.
    tracks.countInLengthBeats = 8.0;
    tracks.countInElapsedBeats = 4.5;
    tracks.countInActive = true;
    ASSERT_TRUE (shows ([&] { return bar->getStatusText() == "Count-In: 4 beats..." && bar->barBeatLabel.getText() == "CI -4"; }));
    EXPECT_EQ (bar->recordButton.getButtonText(), "CI..");
    EXPECT_EQ (bar->recordButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffc107));
    EXPECT_EQ (bar->recordButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff000000));
    EXPECT_EQ (bar->getStatusText(), "Count-In: 4 beats...");
    EXPECT_EQ (bar->barBeatLabel.getText(), "CI -4");
    EXPECT_FALSE (bar->playButton.isEnabled());
    EXPECT_FALSE (bar->positionSlider.isEnabled());
    snapshot ("count_in");

    tracks.countInElapsedBeats = 5.6; // 2.4 left
    ASSERT_TRUE (shows ([&] { return bar->countInButton.beatsRemaining == 3 && bar->barBeatLabel.getText() == "CI -3"; }));
    EXPECT_EQ (bar->countInButton.beatsRemaining, 3);
    EXPECT_EQ (bar->barBeatLabel.getText(), "CI -3");

    // Half a beat left still shows as 1, and the text changes to the singular.
    tracks.countInElapsedBeats = 7.5;
    ASSERT_TRUE (shows ([&] { return bar->getStatusText() == "Count-In: 1 beat..."; }));
    EXPECT_EQ (bar->getStatusText(), "Count-In: 1 beat...");

    // Without a count-in the label returns to bar and beat, which is 1:1 at the start of the song.
    tracks.countInActive = false;
    ASSERT_TRUE (shows ([&] { return bar->barBeatLabel.getText() == "1:1"; }));
    EXPECT_EQ (bar->barBeatLabel.getText(), "1:1");

    // Record mode alone only arms: the button reads ARM while the transport is stopped and turns
    // to REC once Play runs with the mode still on.
    engine.getPlayback().setMidiRecordMode (true);
    ASSERT_TRUE (shows ([&] { return bar->recordButton.getButtonText() == "ARM"; }));
    EXPECT_EQ (bar->recordButton.getButtonText(), "ARM");
    EXPECT_EQ (bar->recordButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0x8cf44336));
    EXPECT_EQ (bar->getStatusText(), TransportComponent::compactStatusText (
                                          "ARMED (MIDI / Pads) - press Play or Rec, or play keys/pads"));
    snapshot ("armed");

    click (bar->playButton);
    ASSERT_TRUE (shows ([&] { return bar->recordButton.getButtonText() == "REC"; }));
    EXPECT_EQ (bar->recordButton.getButtonText(), "REC");
    EXPECT_EQ (bar->recordButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xfff44336));
    snapshot ("recording_midi");

    click (bar->stopButton);
    // Stop ends the take, and the mode is switched off separately here, because the button goes
    // back to "Rec" only when neither recording nor arming is left.
    engine.getPlayback().setMidiRecordMode (false);
    ASSERT_TRUE (shows ([&] { return bar->recordButton.getButtonText() == "Rec" && bar->getStatusText() == "Ready"; }));
    EXPECT_EQ (bar->recordButton.getButtonText(), "Rec");
    EXPECT_EQ (bar->getStatusText(), "Ready");
}

TEST_F (TransportComponentTest, TimeAndBarBeatDisplaysFollowTheEngine)
{
    loadSequenceOfLength (3725.0);
    // At 120 BPM a beat lasts 0.5 s and a bar of four beats 2 s. Position 125.9 is 251.8 beats in:
    // 62 whole bars make 248, and the remainder falls in the fourth beat of bar 63. At 1.999999 s
    // the display still reads 1:4, so positions are cut down and not rounded up to the next bar.
    engine.getPlayback().setBpm (120.0);

    struct Case
    {
        double position;
        const char *time, *barBeat;
    } cases[] = {
        { 125.9, "2:05", "63:4" },
        { 2.0, "0:02", "2:1" },
        { 1.999999, "0:01", "1:4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        engine.getPlayback().setPosition (c.position, true);
        ASSERT_TRUE (shows ([&] { return bar->timeLabel.getText() == c.time && bar->barBeatLabel.getText() == c.barBeat; }));
        EXPECT_EQ (bar->timeLabel.getText(), c.time);
        EXPECT_EQ (bar->totalTimeLabel.getText(), "/ " + TransportComponent::formatTime (engine.getPlayback().getTotalLength()));
        EXPECT_EQ (bar->barBeatLabel.getText(), c.barBeat);
    }

    snapshot ("position");

    // Minutes run on past the hour, so 3725 s reads 62:05, and a negative time shows as 0:00.
    const std::pair<double, const char*> times[] = { { 125.9, "2:05" }, { 3725.0, "62:05" }, { -2.0, "0:00" }, { 760.0, "12:40" } };

    for (const auto& [seconds, text] : times)
        EXPECT_EQ (TransportComponent::formatTime (seconds), text);
}

TEST_F (TransportComponentTest, TempoDisplayClampsAndWarnsWhenMaterialTempoDiffers)
{
    // The display holds tempos from 40 to 240 and moves a value outside that range to the nearer
    // end. setBpm only shows a tempo and tells the listener nothing, unlike the slider change
    // further down, which reaches both the app state and the listener.
    bar->setBpm (300);
    EXPECT_EQ ((int) bar->tempoSlider.getValue(), 240);
    bar->setBpm (20);
    EXPECT_EQ ((int) bar->tempoSlider.getValue(), 40);
    EXPECT_TRUE (listener.tempos.empty());

    bar->tempoSlider.setValue (120, juce::sendNotificationSync);
    EXPECT_EQ (appState.getBpm(), 120);
    EXPECT_EQ (listener.tempos, std::vector<int> ({ 120 }));

    // The warning needs rendered content whose tempo differs from the current one: rendered at 90,
    // now at 100. The new tempo is set on the app state, so the slider also has to pick up the 100
    // by itself.
    appState.renderedBpm = 90;
    appState.renderedContent = true;
    appState.setBpm (100);
    ASSERT_TRUE (shows ([&] { return bar->tempoLabel.getText() == "BPM!"; }));
    EXPECT_EQ ((int) bar->tempoSlider.getValue(), 100);
    EXPECT_EQ (bar->tempoLabel.getText(), "BPM!");
    EXPECT_EQ (bar->tempoLabel.findColour (juce::Label::textColourId), juce::Colour (0xffffc107));
    EXPECT_TRUE (bar->tempoSlider.getTooltip().startsWith ("Tempo changed to 100 BPM (was 90 BPM)."));
    snapshot ("tempo_warning");

    // Going back to the rendered tempo clears the warning although the rendered content is still
    // there.
    appState.setBpm (90);
    ASSERT_TRUE (shows ([&] { return bar->tempoLabel.getText() == "BPM"; }));
    EXPECT_EQ (bar->tempoLabel.getText(), "BPM");
    EXPECT_EQ (bar->tempoSlider.getTooltip(), "Adjust live playback tempo (BPM) and grid speed");
}

TEST_F (TransportComponentTest, CountInPillCyclesAndRightClickNeverToggles)
{
    const char* const texts[] = { "Count-In: 1 Bar", "Count-In: 2 Bars", "Count-In: Off" };
    const int bars[] = { 1, 2, 0 };

    // The count-in starts switched off, so three clicks go through 1 and 2 bars and end at off
    // again.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (texts[i]);
        click (bar->countInButton);
        ASSERT_TRUE (shows ([&] { return bar->countInButton.bars == bars[i] && bar->getStatusText() == texts[i]; }));
        EXPECT_EQ (engine.getTransport().getCountInBars(), bars[i]);
        EXPECT_EQ (bar->countInButton.bars, bars[i]);
        EXPECT_EQ (bar->getStatusText(), texts[i]);
        EXPECT_EQ (bar->getStatusColour(), juce::Colour (bars[i] > 0 ? 0xffffb74d : 0xffa6a6b2));

        if (i == 1)
            snapshot ("count_in_2_bars");
    }

    EXPECT_EQ (listener.countIns, std::vector<int> ({ 1, 2, 0 }));
    // The next step follows the engine's value and not the pill's last click: counting on from the
    // pill's own 0 would give 1, whereas the click is expected to switch the count-in off.
    engine.getTransport().setCountInBars (3); // set elsewhere
    click (bar->countInButton);
    EXPECT_EQ (engine.getTransport().getCountInBars(), 0);

    int rightClicks = 0;
    // Counting handlers take the place of the installed ones, so a right click can be seen to
    // arrive while the count-in and the metronome stay as they were.
    bar->countInButton.onRightClick = [&rightClicks] { ++rightClicks; };
    bar->metronomeButton.onRightClick = [&rightClicks] { ++rightClicks; };
    const auto rightClick = [this] (juce::Component& c)
    {
        show();
        testsupport::UserInput::rightClick (c, { 5, 5 });
    };
    ASSERT_TRUE (shows ([&] { return bar->countInButton.bars == 0; }));
    rightClick (bar->countInButton);
    rightClick (bar->metronomeButton);
    EXPECT_EQ (rightClicks, 2);
    EXPECT_EQ (engine.getTransport().getCountInBars(), 0);
    EXPECT_FALSE (engine.getAudioTrackEngine().metronomeEnabled.load());
    EXPECT_FALSE (bar->metronomeButton.getToggleState());

    // Result 10 switches the metronome on here, 3 selects two bars, and 0, which JUCE gives for a
    // dismissed menu, leaves the setting alone.
    bar->handleCountInMenuResult (10);
    EXPECT_TRUE (engine.getAudioTrackEngine().metronomeEnabled.load());
    bar->handleCountInMenuResult (3);
    EXPECT_EQ (engine.getTransport().getCountInBars(), 2);
    bar->handleCountInMenuResult (0);
    EXPECT_EQ (engine.getTransport().getCountInBars(), 2);
}

TEST_F (TransportComponentTest, SaveButtonFollowsTheProjectFileAndMenusReportChoices)
{
    appState.setPrompt ("an edit");
    // The text carries two facts: "Save As" as long as the project has no file and "Save"
    // afterwards, with an asterisk while there are unsaved edits.
    ASSERT_TRUE (shows ([&] { return bar->saveButton.getButtonText() == "Save As*"; }));
    EXPECT_EQ (bar->saveButton.getButtonText(), "Save As*");
    EXPECT_EQ (bar->saveButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff007acc));
    snapshot ("save_as_dirty");

    auto menuIds = [] (const juce::PopupMenu& menu)
    {
        std::vector<int> ids;
        // Separators are listed as -1, so the comparison covers the grouping and order of the
        // items as well as their presence. Item 1 appears only once the project has a file.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ids.push_back (it.getItem().isSeparator ? -1 : it.getItem().itemID);
        return ids;
    };
    EXPECT_EQ (menuIds (bar->buildSaveExportMenu()), std::vector<int> ({ 2, -1, 4, 5, -1, 3 }));

    const auto file = temp.getChildFile ("song.hxv");
    ASSERT_TRUE (appState.saveProject (file));
    ASSERT_TRUE (shows ([&] { return bar->saveButton.getButtonText() == "Save"; }));
    EXPECT_EQ (bar->saveButton.getButtonText(), "Save");
    EXPECT_EQ (menuIds (bar->buildSaveExportMenu()), std::vector<int> ({ 1, 2, -1, 4, 5, -1, 3 }));

    // Loading into a second app state, with a settings file of its own, proves that the prompt
    // came from the project file and not from memory.
    AppState reopened (temp.getChildFile ("other-settings.xml"));
    ASSERT_TRUE (reopened.loadProject (file));
    EXPECT_EQ (reopened.getPrompt(), "an edit");

    appState.setPrompt ("another edit");
    ASSERT_TRUE (shows ([&] { return bar->saveButton.getButtonText() == "Save *"; }));
    EXPECT_EQ (bar->saveButton.getButtonText(), "Save *");
    snapshot ("save_dirty");

    // The iterator keeps a reference to its menu, so the menu must outlive the loop.
    const auto saveMenu = bar->buildSaveExportMenu();
    for (juce::PopupMenu::MenuItemIterator it (saveMenu); it.next();)
    {
        if (it.getItem().itemID == 5)
        {
            EXPECT_FALSE (it.getItem().isEnabled); // nothing loaded
        }
    }

    // Result 0 reports nothing. Results 1, 2 and 3 become plain save, save as, and save as MIDI,
    // which gives the three recorded pairs.
    bar->handleSaveExportMenuResult (0);
    bar->handleSaveExportMenuResult (1);
    bar->handleSaveExportMenuResult (2);
    bar->handleSaveExportMenuResult (3);
    bar->handleSaveExportMenuResult (4); // no callbacks installed: falls back
    EXPECT_EQ (listener.saves, (std::vector<std::pair<bool, bool>> ({ { false, false }, { true, false }, { true, true } })));
    EXPECT_EQ (listener.exports, 1);
    int masters = 0;
    // Once this callback is installed, result 4 goes to it instead of the listener, so the export
    // count stays at 1.
    bar->onExportMasterWav = [&masters] { ++masters; };
    bar->handleSaveExportMenuResult (4);
    EXPECT_EQ (masters, 1);
    EXPECT_EQ (listener.exports, 1);

    // Set before the menu is built, since the items take their enabled state when the menu is
    // made. Item 9 is not available during a scan.
    engine.getInstruments().vst3ScanRunning = true;
    const auto toolsMenu = bar->buildToolsMenu();
    for (juce::PopupMenu::MenuItemIterator it (toolsMenu); it.next();)
    {
        if (it.getItem().itemID == 9)
        {
            EXPECT_FALSE (it.getItem().isEnabled);
        }
    }
    bar->handleToolsMenuResult (0);
    // Any panel id is passed on as it is; the 0 before it counts as a dismissed menu and is not
    // reported.
    bar->handleToolsMenuResult (4);
    EXPECT_EQ (listener.panels, std::vector<int> ({ 4 }));
}

TEST_F (TransportComponentTest, OpeningAFileTurnsTheTestToneOffFirst)
{
    // The tone starts the transport by itself, with no song loaded.
    click (bar->testToneButton);
    ASSERT_TRUE (shows ([&] { return engine.getPlayback().isTestToneOn() && engine.getTransport().getState() == hxv::TransportState::playing; }));
    EXPECT_TRUE (engine.getPlayback().isTestToneOn());
    EXPECT_EQ (engine.getTransport().getState(), hxv::TransportState::playing);
    snapshot ("test_tone");

    // A file that does not exist is never handed to the listener.
    bar->handleOpenDialogResult (temp.getChildFile ("missing.mid"));
    EXPECT_TRUE (listener.opened.empty());

    const auto file = temp.getChildFile ("take.mid");
    // The content does not matter, as the listener only records the file and nothing reads it as
    // MIDI.
    ASSERT_TRUE (file.replaceWithText ("x"));
    bar->handleOpenDialogResult (file);
    ASSERT_EQ (listener.opened.size(), 1u);
    EXPECT_FALSE (listener.testToneWhenOpened);
    EXPECT_FALSE (bar->testToneButton.getToggleState());

    click (bar->testToneButton);
    ASSERT_TRUE (shows ([&] { return engine.getPlayback().isTestToneOn(); }));
    // This time the tone ends in the engine and not through the button, so the button has to
    // notice on a later tick and release itself.
    engine.getPlayback().stop();
    EXPECT_TRUE (testsupport::runUntil ([this] { return !bar->testToneButton.getToggleState(); }));
    EXPECT_FALSE (engine.getPlayback().isTestToneOn());
}

TEST_F (TransportComponentTest, GenerationNotificationsWriteTheStatusLine)
{
    // Generating is never switched off in this test, so each row below also shows that its own
    // text replaces this one.
    appState.setGenerating (true);
    ASSERT_TRUE (shows ([&] { return bar->getStatusText() == "Generating..."; }));
    EXPECT_EQ (bar->getStatusText(), "Generating...");
    EXPECT_EQ (bar->getStatusColour(), juce::Colour (0xff007acc));
    snapshot ("generating");

    // The percentage is cut, not rounded: 0.456 reads 45%. The last two rows show that the
    // extension is matched in any case and that the file name is found after a slash or a
    // backslash.
    struct Case
    {
        std::function<void()> send;
        const char* text;
        juce::uint32 colour;
    } cases[] = {
        { [this] { bar->showProgressStatus ({ "Rendering", 0.456f, {} }); }, "Rendering (45%)", 0xff007acc },
        { [this] { appState.sendGenerationFailed ("backend gone"); }, "Error: backend gone", 0xfff44336 },
        { [this] { bar->showOutputReadyStatus ("/x/out.WAV"); }, "Ready backend mastered reference: out.WAV", 0xff4caf50 },
        { [this] { bar->showOutputReadyStatus ("C:\\y\\take.MID"); },
          "Ready dry/unmastered MIDI preview/fallback: take.MID (no live FX/mastering)", 0xff4caf50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        c.send();
        // The failure row goes through the app state and not through the bar, so the wait gives
        // that notice time to arrive.
        ASSERT_TRUE (shows ([&] { return bar->getStatusText() == TransportComponent::compactStatusText (c.text); }));
        EXPECT_EQ (bar->getStatusText(), TransportComponent::compactStatusText (c.text));
        EXPECT_EQ (bar->getStatusColour(), juce::Colour (c.colour));
    }

    snapshot ("output_ready");
}
