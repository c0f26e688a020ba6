/*
 * Exercises the whole workspace panel: view switching, the layout of header and docks, theme
 * fades, record modes, floating views and the events passed on to the main window. Most tests set
 * a state through the panel or a child view and then read back bounds, colours, status text or the
 * fixture recorder's log of calls. Pixel expectations are exact, so a changed layout constant has
 * to be changed here as well. Results of clicks, folder scans and fades arrive through the message
 * loop and are awaited with runUntil. One test works without the fixture and renders audio on a
 * second thread.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "VisualizationPanelFixture.h"
#include "engine/AudioEngine.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/mastering/WaveformComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>
#include <thread>

using workspacetest::VisualizationPanelTest;

TEST_F (VisualizationPanelTest, StartsOnTheArrangementAndSwitchesViewsWithTabColours)
{
    EXPECT_TRUE (panel.getArrangementView()->isVisible());
    EXPECT_FALSE (panel.getPianoRoll()->isVisible());
    EXPECT_FALSE (panel.getWaveformView()->isVisible());
    EXPECT_FALSE (panel.getFilesPanel()->isVisible());
    EXPECT_FALSE (panel.getStudioBrowser()->isVisible());
    EXPECT_FALSE (panel.isLastGenerationShown());

    // Checks all six tabs on every call, so a tab left highlighted after a switch fails as surely
    // as a current one that was not coloured.
    const auto checkTabs = [this] (int current)
    {
        for (int i = 0; i < 6; ++i)
        {
            auto& tab = panel.getViewTab (i);
            const auto face = tab.findColour (juce::TextButton::buttonColourId).getARGB();
            const auto text = tab.findColour (juce::TextButton::textColourOffId).getARGB();
            EXPECT_EQ (face, i == current ? 0xff007accu : 0xff28282bu) << i;
            EXPECT_EQ (text, i == current ? 0xffffffffu : 0xffa6a6b2u) << i;
        }
    };
    checkTabs (0);
    EXPECT_EQ (panel.getStatusText(), "Multi-track arrangement view");

    testsupport::UserInput::showOnDesktop (panel);
    // A real click proves that the tab is wired to the mode; the later switches call setViewMode
    // directly.
    testsupport::UserInput::click (panel.getViewTab (2));
    EXPECT_TRUE (testsupport::runUntil ([&] { return panel.getViewMode() == 2; }));
    EXPECT_TRUE (panel.getWaveformView()->isVisible());
    EXPECT_FALSE (panel.getArrangementView()->isVisible());
    EXPECT_FALSE (panel.getStemButton().isVisible());
    checkTabs (2);

    // Modes outside 0 to 5 are moved to the nearest end instead of being ignored: 9 opens view 5,
    // and -3 below opens view 0.
    panel.setViewMode (9);
    EXPECT_EQ (panel.getViewMode(), 5);
    EXPECT_TRUE (panel.getStudioBrowser()->isVisible());
    EXPECT_TRUE (panel.getStudioBrowser()->isWebViewAttached());
    EXPECT_EQ (panel.getStatusText(), "Studio Browser & Sandbox");

    panel.setViewMode (-3);
    EXPECT_EQ (panel.getViewMode(), 0);
    EXPECT_EQ (panel.getStatusText(), "Multi-track arrangement view");
    checkTabs (0);
}

TEST_F (VisualizationPanelTest, HoveredNoteShowsInThePianoRollViewOnly)
{
    // The panel is still in view 0, so the note must leave the arrangement's status text alone.
    panel.showHoveredNote (61, 100, 2);
    EXPECT_EQ (panel.getStatusText(), "Multi-track arrangement view");

    panel.setViewMode (1);
    panel.showHoveredNote (61, 100, 2);
    // Note 61 is 5 * 12 + 1, which gives C# in octave 5 - 1 = 4. The track index is zero-based and
    // shown one higher, so 2 reads "Track 3".
    EXPECT_EQ (panel.getStatusText(), "C#4 | Vel: 100 | Track 3");
    panel.showHoveredNote (60, 1, 0);
    EXPECT_EQ (panel.getStatusText(), "C4 | Vel: 1 | Track 1");
    // A negative note means that nothing is hovered and brings the hint back.
    panel.showHoveredNote (-1, 0, 0);
    EXPECT_EQ (panel.getStatusText(), "Hover notes for info");
}

TEST_F (VisualizationPanelTest, HeaderSlotsAtANarrowWidth)
{
    // Takes is made available first, so its zero width below comes from lack of room and not from
    // being switched off.
    panel.setTakeLanesVisible (true, false);
    panel.setSize (400, 600);

    // The tabs do not share the width evenly: the first five take 355 pixels and the sixth gets
    // 21. The buttons and the label then drop to zero width instead of overlapping the tabs.
    const int widths[] = { 71, 71, 71, 71, 71, 21 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (panel.getViewTab (i).getWidth(), widths[i]) << i;

    EXPECT_EQ (panel.getTakesButton().getWidth(), 0);
    EXPECT_EQ (panel.getStemButton().getWidth(), 0);
    EXPECT_EQ (panel.getStatusLabel().getWidth(), 0);

    // Wide: Takes at the right end, "+ Stem" left of it, the status label left of that.
    panel.setSize (1100, 700);
    // Worked from the right edge of 1100: Takes ends at 1034 + 64 = 1098, the stem button at 972 +
    // 56 = 1028, leaving a gap of 6, and the label at 772 + 192 = 964, leaving a gap of 8.
    EXPECT_EQ (panel.getTakesButton().getBounds(), juce::Rectangle<int> (1034, 3, 64, 22));
    EXPECT_EQ (panel.getStemButton().getBounds(), juce::Rectangle<int> (972, 3, 56, 22));
    EXPECT_EQ (panel.getStatusLabel().getBounds(), juce::Rectangle<int> (772, 2, 192, 24));
}

TEST_F (VisualizationPanelTest, DockSitsSideBySideFrom640AndStacksBelow)
{
    auto* synth = panel.getSynthInspector();
    auto* strip = panel.getDeviceStrip();
    // Both are shown directly, without a track selected, because this test is only about where the
    // dock places them.
    synth->setVisible (true);
    strip->setVisible (true);

    panel.setSize (639, 700);
    // One pixel below the limit the strip takes the bottom 98 pixels at full width, and the
    // inspector sits on it at y = 700 - 98 - 110 = 492.
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 700 - 98, 639, 98));
    EXPECT_EQ (synth->getBounds(), juce::Rectangle<int> (0, 700 - 98 - 110, 639, 110));
    EXPECT_TRUE (strip->isDockedAboveInspector());

    panel.setSize (640, 700);
    // At 640 the two share the row, 380 + 260 wide. Both end at the panel's bottom, so the lower
    // strip starts 12 pixels further down, and the arrangement stops at the top of the taller
    // inspector.
    EXPECT_EQ (synth->getBounds(), juce::Rectangle<int> (0, 700 - 110, 380, 110));
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (380, 700 - 98, 260, 98));
    EXPECT_EQ (panel.getArrangementView()->getBottom(), 700 - 110);

    // A collapsed strip always stacks.
    strip->setCollapsed (true);
    // Read without another setSize: collapsing the strip must lay the panel out again by itself.
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 700 - 28, 640, 28));
}

TEST_F (VisualizationPanelTest, SynthInspectorHeightFollowsThePanelHeightAndLayout)
{
    auto* synth = panel.getSynthInspector();
    synth->setVisible (true);

    // The tall form needs everything at once: the studio layout, its deep section open and enough
    // panel height. Only the second row meets that and gets 186; at a height of 300 the same
    // settings give 110. Collapsing wins over all of it with 26.
    const struct
    {
        int height;
        bool basic, tall, collapsed;
        int expected;
    } cases[] = {
        { 300, false, true, false, 110 },  { 1000, false, true, false, 186 }, { 1000, true, true, false, 110 },
        { 1000, false, false, false, 110 }, { 1000, false, true, true, 26 },  { 300, false, false, true, 26 },
    };

    for (const auto& c : cases)
    {
        synth->setLayoutForms (c.basic);
        synth->getStudioPanel().setDeepOpen (c.tall);
        synth->setCollapsed (c.collapsed);
        // JUCE calls resized() only when the size really changes. Two rows in a row can have the
        // same height, so the extra pixel makes sure that each row's settings are laid out.
        panel.setSize (800, c.height + 1); // force a new layout
        panel.setSize (800, c.height);
        EXPECT_EQ (synth->getHeight(), c.expected) << c.height << " " << c.basic << c.tall << c.collapsed;
        EXPECT_EQ (synth->getBottom(), c.height);
    }
}

TEST_F (VisualizationPanelTest, PadDeckWidthFollowsThePanelWidth)
{
    panel.setViewMode (1);
    // Changing the button on the piano roll must reach the panel, which owns the deck's place in
    // the layout.
    panel.getPianoRoll()->setPadDeckButtonState (true);
    EXPECT_TRUE (panel.isPadDeckShowing());
    EXPECT_TRUE (panel.getPadDeck()->isVisible());

    // The deck's share shrinks as the panel grows: 180 of 300, 250 of 500, 340 of 1000 and 360 of
    // 2000. The piano roll gets the rest, for example 1000 - 340 = 660, so the two meet without a
    // gap.
    for (const auto& [width, deck] : { std::pair{ 500, 250 }, { 1000, 340 }, { 2000, 360 }, { 300, 180 } })
    {
        panel.setSize (width, 600);
        EXPECT_EQ (panel.getPadDeck()->getWidth(), deck) << width;
        EXPECT_EQ (panel.getPadDeck()->getX(), width - deck);
        EXPECT_EQ (panel.getPianoRoll()->getWidth(), width - deck);
    }

    // Turned on in another view, the deck waits for the piano roll view.
    panel.getPianoRoll()->setPadDeckButtonState (false);
    // The view changes while the deck is off, so turning it on next happens entirely outside the
    // piano roll view.
    panel.setViewMode (0);
    panel.getPianoRoll()->setPadDeckButtonState (true);
    EXPECT_FALSE (panel.getPadDeck()->isVisible());
    panel.setViewMode (1);
    EXPECT_TRUE (panel.getPadDeck()->isVisible());
}

TEST_F (VisualizationPanelTest, LastGenerationCardTextsAccentAndSpace)
{
    // The title decides the accent: one with "backend" in it gives green, in either case and with
    // spaces around it, while the fallback title below gives amber. Empty fields are replaced by
    // placeholder texts.
    panel.showLastGeneration ("  Backend mastered reference ", "", "", "", "");
    EXPECT_TRUE (panel.isLastGenerationShown());
    EXPECT_EQ (panel.getLastGenerationAccent().getARGB(), 0xff4caf50u);
    EXPECT_EQ (panel.getLastGenerationOutputText(), "Output: (output file not reported)");
    EXPECT_EQ (panel.getLastGenerationDiagnosticsText(), "Diagnostics: no compact render diagnostics reported");
    // The card pushes the views down: 28 pixels of header plus 76 of card put the arrangement at y
    // = 104.
    EXPECT_EQ (panel.getArrangementView()->getY(), 28 + 76);

    panel.showLastGeneration ("Dry MIDI fallback", "/tmp/song.mid", "fluid", "mix", "peak -1 dB");
    EXPECT_EQ (panel.getLastGenerationAccent().getARGB(), 0xffffc107u);
    EXPECT_EQ (panel.getLastGenerationOutputText(), "Output: /tmp/song.mid");
    // Given diagnostics appear as they are; the "Diagnostics:" prefix belongs to the placeholder
    // only.
    EXPECT_EQ (panel.getLastGenerationDiagnosticsText(), "peak -1 dB");
    panel.showLastGeneration ("BACKEND x", "", "", "", "");
    EXPECT_EQ (panel.getLastGenerationAccent().getARGB(), 0xff4caf50u);

    // A height of 88 is less than the 104 that header and card take, so the view's height must
    // stop at zero and not go negative.
    panel.setSize (600, 28 + 60);
    EXPECT_EQ (panel.getArrangementView()->getHeight(), 0);

    // The chips are drawn into an image in memory, since only the returned width and the space
    // left in the area are checked.
    juce::Image image (juce::Image::ARGB, 400, 40, true);
    juce::Graphics g (image);
    // A pill grows with its text but is never wider than the area: the long text takes 140 of 300,
    // or all of 100. The short text needs 44, so an area of 43 gives 0, as does an empty text.
    const struct
    {
        int areaWidth;
        const char* text;
        int expected;
    } pills[] = { { 300, "abc", 44 }, { 300, "abcdefghijklmnopqrst", 140 }, { 100, "abcdefghijklmnopqrst", 100 },
                  { 43, "abc", 0 },   { 300, "", 0 } };

    for (const auto& p : pills)
    {
        juce::Rectangle<int> area (0, 0, p.areaWidth, 20);
        EXPECT_EQ (VisualizationPanel::drawDiagnosticChip (g, area, p.text, juce::Colours::green), p.expected) << p.text;
        if (p.expected > 0)
        {
            // The call also takes the pill and a gap of up to 4 pixels off the area, so that the
            // next pill can follow. From 300, "abc" leaves 300 - 44 - 4 = 252; a pill that fills
            // the area leaves 0, with no gap.
            EXPECT_EQ (area.getWidth(), juce::jmax (0, p.areaWidth - p.expected - juce::jmin (4, p.areaWidth - p.expected)));
        }
    }
}

TEST_F (VisualizationPanelTest, TempoTakesButtonAndStudioFolder)
{
    // The two views limit the tempo differently, so one call can leave them with different values:
    // 20 becomes 30 in the piano roll and 40 in the arrangement, while 250 stays 250 in the roll
    // and becomes 240 in the arrangement.
    panel.setBpm (20);
    EXPECT_EQ (panel.getPianoRoll()->getBpm(), 30);
    EXPECT_EQ (panel.getArrangementView()->getBpm(), 40);
    panel.setBpm (250);
    EXPECT_EQ (panel.getPianoRoll()->getBpm(), 250);
    EXPECT_EQ (panel.getArrangementView()->getBpm(), 240);

    // The first argument shows or hides the button, the second says whether the drawer is open.
    // The tooltip names what a click would do, so it follows the second.
    panel.setTakeLanesVisible (false, true);
    EXPECT_FALSE (panel.getTakesButton().isVisible());
    EXPECT_EQ (panel.getTakesButton().getTooltip(), "Show Take Lanes drawer");

    panel.setTakeLanesVisible (true, true);
    auto& takes = panel.getTakesButton();
    EXPECT_TRUE (takes.isVisible());
    EXPECT_EQ (takes.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff007accu);
    EXPECT_EQ (takes.getTooltip(), "Hide Take Lanes drawer");
    panel.setTakeLanesVisible (true, false);
    EXPECT_EQ (takes.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff303036u);
    EXPECT_EQ (takes.findColour (juce::TextButton::textColourOffId).getARGB(), 0xff1e90ffu);

    // No main window attached: clicking Takes does nothing.
    testsupport::UserInput::showOnDesktop (panel);
    testsupport::UserInput::click (takes);
    // The counter is tied in only after the first click, so reaching exactly 1 shows that the
    // second click was reported once.
    int toggles = 0;
    panel.onTakeLanesToggleRequested = [&toggles] { ++toggles; };
    testsupport::UserInput::click (takes);
    EXPECT_TRUE (testsupport::runUntil ([&] { return toggles == 1; }));

    const auto folder = temp.getChildFile ("studio");
    folder.createDirectory();
    // Remembered because a folder that does not exist must be ignored, leaving both the files
    // panel and the spectrum as they were.
    const auto before = panel.getFilesPanel()->getStudioFolder();
    panel.setStudioFolder (temp.getChildFile ("missing"));
    EXPECT_EQ (panel.getFilesPanel()->getStudioFolder(), before);
    EXPECT_EQ (panel.getSpectrumView()->getTargetCurveFolder(), juce::File());
    panel.setStudioFolder (folder);
    EXPECT_EQ (panel.getFilesPanel()->getStudioFolder(), folder);
    // The spectrum gets a subfolder of the studio folder, not the folder itself.
    EXPECT_EQ (panel.getSpectrumView()->getTargetCurveFolder(), folder.getChildFile ("tonal_curves"));
}

TEST_F (VisualizationPanelTest, DeviceStripHoldCollapsesAndGivesBackItsState)
{
    auto* strip = panel.getDeviceStrip();
    panel.setDeviceStripHeld (true);
    EXPECT_TRUE (strip->isCollapsed());
    panel.setDeviceStripHeld (false);
    EXPECT_FALSE (strip->isCollapsed());

    // Collapsed by hand before the hold, so the release must return to this state and not simply
    // expand the strip.
    strip->setCollapsed (true);
    panel.setDeviceStripHeld (true);
    panel.setDeviceStripHeld (false);
    EXPECT_TRUE (strip->isCollapsed());
}

TEST_F (VisualizationPanelTest, GenreThemeFadesTheViewsToTheTarget)
{
    EXPECT_EQ (panel.getWaveformView()->getTheme().name, "Default");

    panel.setGenreTheme ("dark trap");
    EXPECT_EQ (panel.getThemeState().target.name, "Trap");
    // The fade has only been set up at this point; its progress moves later, while the message
    // loop runs.
    EXPECT_FLOAT_EQ (panel.getThemeState().progress, 0.0f);
    EXPECT_EQ (panel.getSpectrumView()->getGenre(), "dark trap");

    // A second call while fading keeps the starting colours.
    ASSERT_TRUE (testsupport::runUntil ([this] {
        // Strictly between 0 and 1, so that the second theme really arrives in the middle of the
        // fade.
        const auto progress = panel.getThemeState().progress;
        return progress > 0.0f && progress < 1.0f;
    }));
    panel.setGenreTheme ("house");
    // Still the default theme's colours: the new target does not restart the fade from the
    // half-mixed colours or from "Trap".
    EXPECT_TRUE (panel.getThemeState().from.sameColoursAs (GenreTheme()));
    EXPECT_EQ (panel.getThemeState().target.name, "House");

    ASSERT_TRUE (testsupport::runUntil ([this] { return panel.getThemeState().progress >= 1.0f; }));
    const auto house = GenreTheme::forGenre ("house");
    EXPECT_TRUE (panel.getWaveformView()->getTheme().sameColoursAs (house));
    EXPECT_TRUE (panel.getSpectrumView()->getTheme().sameColoursAs (house));
}

TEST_F (VisualizationPanelTest, HeaderRecordSwitchesDriveDeckEngineAndTarget)
{
    addTracks();
    auto* arrangement = panel.getArrangementView();
    auto* deck = panel.getPadDeck();

    // Switching off when nothing records does not end a pass.
    clickSwitch (header (firstMidi + 1).recordButton);
    // One click has to reach the deck, the engine's transport, the arrangement's target and the
    // selection, so each is checked on its own below.
    EXPECT_EQ (deck->getStatusMessage(), "Record ON: MIDI/Pad hits record into active track");
    EXPECT_TRUE (engine.getTransport().isMidiRecordMode());
    EXPECT_EQ (arrangement->getRecordTargetTrack(), firstMidi + 1);
    EXPECT_TRUE (arrangement->isRecordTargetRecording());
    EXPECT_EQ (arrangement->getSelectedTrack(), firstMidi + 1);
    EXPECT_EQ (panel.getSelectedTrackIndex(), firstMidi + 1);
    EXPECT_TRUE (deck->isRecordOn());
    EXPECT_TRUE (panel.isTrackRecordActive());

    clickSwitch (header (firstMidi + 1).recordButton);
    EXPECT_EQ (deck->getStatusMessage(), "Record OFF");
    EXPECT_FALSE (engine.getTransport().isMidiRecordMode());
    // -1 stands for no record target.
    EXPECT_EQ (arrangement->getRecordTargetTrack(), -1);
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "17");

    // The audio track is no record target: arming it only opens the audio input, whose answer is a status.
    clickSwitch (header (audioTrack).recordButton);
    EXPECT_FALSE (engine.getTransport().isMidiRecordMode());
    EXPECT_EQ (arrangement->getRecordTargetTrack(), -1);
    ASSERT_EQ (recorder.calls.size(), 2);
    EXPECT_TRUE (recorder.calls[1].startsWith ("16 "));
    // Drops the status entry, so the joined log at the end holds only what the record and overdub
    // switches caused.
    recorder.calls.remove (1);

    clickSwitch (header (firstMidi).overdubButton);
    EXPECT_EQ (deck->getStatusMessage(), "Overdub ON: layering new hits over existing track notes");
    EXPECT_TRUE (arrangement->isRecordTargetOverdub());
    EXPECT_FALSE (arrangement->isRecordTargetRecording());
    clickSwitch (header (firstMidi).overdubButton);
    EXPECT_EQ (deck->getStatusMessage(), "Overdub OFF");
    // Overdub is a pass of its own and adds one more entry when it ends, in the same form as the
    // record pass.
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "17|17");
}

TEST_F (VisualizationPanelTest, TransportRecordModeMarksTheTargetAndEndsThePassOnce)
{
    auto* arrangement = panel.getArrangementView();
    auto* deck = panel.getPadDeck();
    int stopped = 0;
    panel.onRecordingStopped = [&stopped] { ++stopped; };

    // The first argument is record, the second overdub. No tracks were added and none selected
    // here, and the target then falls on index 0.
    panel.setPadRecordMode (false, true);
    EXPECT_EQ (deck->getStatusMessage(), "Overdub ON: layering new hits over active track");
    EXPECT_EQ (arrangement->getRecordTargetTrack(), 0);
    EXPECT_TRUE (arrangement->isRecordTargetOverdub());
    EXPECT_TRUE (engine.getTransport().isMidiRecordMode());

    // With both flags set, record wins: the deck reports it and the target loses its overdub mark.
    panel.setPadRecordMode (true, true);
    EXPECT_EQ (deck->getStatusMessage(), "Record ON: MIDI/Pad hits record into active track");
    EXPECT_FALSE (arrangement->isRecordTargetOverdub());
    // Going from overdub to record keeps the pass running, so nothing has been logged as ended
    // yet.
    EXPECT_TRUE (recorder.calls.isEmpty());

    panel.setPadRecordMode (false, false);
    EXPECT_EQ (deck->getStatusMessage(), "Record/Overdub OFF");
    EXPECT_EQ (arrangement->getRecordTargetTrack(), -1);
    EXPECT_FALSE (engine.getTransport().isMidiRecordMode());
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "17");
    EXPECT_EQ (stopped, 1);

    // Switching off again with no pass running must not log a second end.
    panel.setPadRecordMode (false, false);
    EXPECT_EQ (recorder.calls.size(), 1);
}

TEST_F (VisualizationPanelTest, FilesPanelArrangementAndBrowserEventsReachTheMainWindow)
{
    // A real MIDI file under a capitalised extension.
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 60), 480);
    const auto song = temp.getChildFile ("Song.MID");
    ASSERT_TRUE (testsupport::writeMidiFile (song, { &seq }));
    const auto other = temp.getChildFile ("Other.hxv");
    ASSERT_TRUE (other.replaceWithText ("<PROJECT/>"));
    // The list is sorted by time, so the project file is dated an hour back. That fixes the song
    // at row 0 and the project at row 1, however quickly the two files were written.
    ASSERT_TRUE (other.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    // Opened from the files panel's list, newest first: the song, then the project. The window
    // decides (it may ask to save first) and fills the editors itself, so the panel leaves them.
    auto& files = *panel.getFilesPanel();
    panel.setStudioFolder (temp.getFolder());
    // The folder is listed in the background of the test, so both rows must be there before one is
    // activated by index.
    ASSERT_TRUE (testsupport::runUntil ([&] { return files.getNumVisibleEntries() == 2; }, 10000));
    panel.setViewMode (4);
    // Kept to show that activating a row loads nothing into the piano roll; only the recorder may
    // see the request.
    const auto rollBefore = panel.getPianoRoll()->getLoadedMidiFile();
    files.activateRow (0);
    EXPECT_EQ (panel.getPianoRoll()->getLoadedMidiFile(), rollBefore);
    EXPECT_EQ (panel.getViewMode(), 4);
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "1 Song.MID");

    recorder.calls.clear();
    panel.setViewMode (4);
    files.activateRow (1);
    EXPECT_EQ (panel.getViewMode(), 4);
    EXPECT_EQ (panel.getPianoRoll()->getLoadedMidiFile(), rollBefore);
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "1 Other.hxv");

    recorder.calls.clear();
    // A status from a child view goes two ways: into the panel's own status text and on to the
    // main window.
    panel.getArrangementView()->reportStatus ("x", true);
    EXPECT_EQ (panel.getStatusText(), "x");
    panel.getArrangementView()->performHeaderMenuItem (2, UI::ArrangementView::openVocalFxChain);
    panel.getStudioBrowser()->onStatusMessage ("blocked", true);
    // The joined log fixes the order as well: the arrangement's status, the menu command with its
    // track index 2, then the browser's status. Both statuses end in their flag, 1.
    EXPECT_EQ (recorder.calls.joinIntoString ("|"), "16 x 1|9 2|16 blocked 1");

    // Without a handler the Live Mix button changes nothing once the panel took it over.
    panel.getArrangementView()->onLiveMixToggled (true);
    EXPECT_FALSE (engine.getPlayback().isMidiSequenceMode());
    // Starts at -1, which is no track index used here, so the 1 below can only come from the
    // callback.
    int plugin = -1;
    panel.onPluginEditorRequested = [&plugin] (int t) { plugin = t; };
    panel.getArrangementView()->performHeaderMenuItem (1, UI::ArrangementView::togglePluginEditor);
    EXPECT_EQ (plugin, 1);
}

TEST_F (VisualizationPanelTest, OpeningAddressesInTheStudioBrowser)
{
    // Refused addresses return false and must also leave the current view alone, which is checked
    // after all three.
    EXPECT_FALSE (panel.openUrlInStudioBrowser ("ftp://x"));
    EXPECT_FALSE (panel.openUrlInStudioBrowser ("javascript:alert(1)"));
    EXPECT_FALSE (panel.openUrlInStudioBrowser ("   "));
    EXPECT_EQ (panel.getViewMode(), 0);

    // Turned on first, so the check below shows that opening an address switches the sandbox mode
    // off.
    panel.getStudioBrowser()->setSandboxMode (true);
    EXPECT_TRUE (panel.openUrlInStudioBrowser ("example.com"));
    EXPECT_EQ (panel.getViewMode(), 5);
    EXPECT_FALSE (panel.getStudioBrowser()->isSandboxMode());
    // An address without a scheme is completed with https, but localhost gets http, and its port
    // and path are kept.
    EXPECT_EQ (panel.getStudioBrowser()->getCurrentUrl(), "https://example.com");

    EXPECT_TRUE (panel.openUrlInStudioBrowser ("localhost:8000/x"));
    EXPECT_EQ (panel.getStudioBrowser()->getCurrentUrl(), "http://localhost:8000/x");
}

TEST_F (VisualizationPanelTest, FloatingViewsLeaveAPlaceholder)
{
    auto* spectrum = panel.getSpectrumView();
    panel.setViewMode (3);
    panel.setSpectrumFloating (true);
    // A floating view is taken out of the panel altogether, and the placeholder fills its place
    // only while its own view is selected.
    EXPECT_EQ (spectrum->getParentComponent(), nullptr);
    EXPECT_TRUE (spectrum->isFloating());
    EXPECT_TRUE (panel.getSpectrumPlaceholder().isVisible());

    panel.setViewMode (0);
    EXPECT_FALSE (panel.getSpectrumPlaceholder().isVisible());
    // Docked while another view is open: the spectrum becomes the panel's child again but stays
    // hidden until view 3 is chosen.
    panel.setSpectrumFloating (false);
    EXPECT_EQ (spectrum->getParentComponent(), &panel);
    EXPECT_FALSE (spectrum->isVisible());
    panel.setViewMode (3);
    EXPECT_TRUE (spectrum->isVisible());

    auto* browser = panel.getStudioBrowser();
    panel.setStudioBrowserFloating (true);
    // The repeated call must change nothing, so that a single switch back is still enough to dock
    // the browser.
    panel.setStudioBrowserFloating (true);
    EXPECT_EQ (browser->getParentComponent(), nullptr);
    panel.setViewMode (5);
    EXPECT_TRUE (panel.getBrowserPlaceholder().isVisible());
    // Opening an address works while the browser floats, and the panel stays on the browser's view
    // with its placeholder.
    EXPECT_TRUE (panel.openUrlInStudioBrowser ("https://example.org"));
    EXPECT_EQ (panel.getViewMode(), 5);
    // This time the browser's view is the current one, so docking shows it at once and removes the
    // placeholder.
    panel.setStudioBrowserFloating (false);
    EXPECT_TRUE (browser->isVisible());
    EXPECT_FALSE (panel.getBrowserPlaceholder().isVisible());
}

// Builds and destroys panels while another thread keeps pulling audio from the engine they were
// attached to. It has no expectations of its own: it passes by running to the end, and a crash or
// a thread checker's report is what would make it fail.
TEST (VisualizationPanelLifetime, DestroyingThePanelWhileAudioRendersIsSafe)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    // The engine is declared outside the loop and so outlives every panel that holds it; each
    // round attaches a new panel to the same engine.
    hxv::AudioEngine engine;
    engine.prepareToPlay (256, 44100.0);

    std::atomic<bool> running{ true };
    std::thread audio (
        [&]
        {
            // Stereo and 256 samples long, the block size the engine was prepared for.
            juce::AudioBuffer<float> buffer (2, 256);
            while (running.load())
            {
                juce::AudioSourceChannelInfo info (&buffer, 0, 256);
                engine.getNextAudioBlock (info);
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        auto panel = std::make_unique<VisualizationPanel> (appState, engine);
        panel->setSize (800, 500);
        // Gives the audio thread time to render with this panel attached; the reset then happens
        // while rendering goes on.
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        panel.reset();
    }

    running = false;
    // The thread uses the engine until it is joined, so releasing the resources has to come after
    // this.
    audio.join();
    engine.releaseResources();
}

TEST_F (VisualizationPanelTest, ScreenshotsWithSongAndCard)
{
    addTracks();

    // A short generated song: a drum groove and a bass line over eight bars, a vocal clip.
    auto& project = appState.getProjectState();
    for (int beat = 0; beat < 32; ++beat)
    {
        project.getNotes().addNote (beat % 2 == 0 ? 36 : 38, beat, 0.25, 110, firstMidi);
        // The bass moves up one note every four beats and wraps after five: beats 0 to 3 play 40,
        // beats 16 to 19 play 44, and beat 20 starts at 40 again.
        project.getNotes().addNote (40 + (beat / 4) % 5, beat, 0.9, 90, firstMidi + 1);
    }
    project.getAudioClips().addAudioClip (audioTrack, "vocal-1", "Vocal", "/tmp/vocal.wav", 8.0, 120.0, 0.0, 8.0, 0.0f, 0.0, 0.0,
                          false, 0xff00d4aa, false);
    // Playback gets sequences built from the project's notes, so this must follow the addNote
    // calls above.
    engine.getPlayback().updateMidiFileLive (project.getMidiFiles().buildMidiSequences());
    panel.setGenreTheme ("lofi chill");

    // 4096 samples are eight blocks of 512, so the feed below can step through them by i % 8
    // without reading past the end: the last block starts at 3584. The slower sine makes the level
    // swell and fade, which gives the views a changing picture.
    std::vector<float> tone (4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.6f * (float) std::sin (0.031 * (double) i) * (float) std::sin (0.0007 * (double) i);
    for (int i = 0; i < 600; ++i)
        panel.feedVisualization (tone.data() + (i % 8) * 512, tone.data() + (i % 8) * 512, 512);

    panel.showLastGeneration ("Backend mastered reference", "/out/song_mastered.wav", "fluidsynth", "master",
                              "peak -1.0 dBFS | LUFS -14.2");
    panel.setTakeLanesVisible (true, false);
    panel.getSynthInspector()->setVisible (true);
    panel.getDeviceStrip()->setVisible (true);
    panel.setSize (1100, 700);
    // Called directly because setSize() does nothing if the panel already has this size, and the
    // children made visible above still need their places.
    panel.resized();
    const juce::Rectangle<int> stripBounds (572, 700 - 98, 528, 98);
    // The strip takes the right part of the dock row, 1100 - 528 = 572. It is awaited so that the
    // snapshot shows the finished layout, and a failure prints the actual bounds.
    EXPECT_TRUE (testsupport::runUntil ([&] { return panel.getDeviceStrip()->getBounds() == stripBounds; }))
        << panel.getDeviceStrip()->getBounds().toString();
    testsupport::writeSnapshot (panel, "workspace_1100x700_arrange");

    panel.setViewMode (1);
    panel.getPianoRoll()->setPadDeckButtonState (true);
    // The note is set after switching to view 1, since in another view the status text would
    // ignore it.
    panel.showHoveredNote (61, 100, 2);
    panel.setSize (1920, 1080);
    testsupport::writeSnapshot (panel, "workspace_1920x1080_pianoroll");

    // The fade must be over before the waveform and spectrum are captured, or their colours would
    // depend on timing.
    ASSERT_TRUE (testsupport::runUntil ([this] { return panel.getThemeState().progress >= 1.0f; }));
    panel.setViewMode (2);
    testsupport::writeSnapshot (panel, "workspace_1920x1080_waveform_lofi");
    panel.setViewMode (3);
    testsupport::writeSnapshot (panel, "workspace_1920x1080_spectrum_lofi");
}
