/*
 * Presses the window's keyboard shortcuts and checks their effect on playback, the loop, the
 * metronome and undo, together with the status text they leave. Most tests hand a key straight to
 * the window's key handler, whose return value says whether the key was used. The Escape test also
 * types through the display, to show that a focused text field keeps its keys. Position checks
 * rely on the tempo set in the fixture and on a held note whose length stands for the length of
 * the song.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
/** The real window content with a headless engine that plays a held note of the given length. */
class MainKeyCommandsTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so here the window already exists when the engine is made
    // headless. The fixed tempo gives the skip tests their numbers: at 120 BPM a beat lasts 0.5 s
    // and a bar of four beats 2 s.
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        engine.getPlayback().setBpm (120.0);
    }

    // The song is as long as its single held note, so the seconds given here are also the position
    // that the End key jumps to.
    void loadSong (double seconds) { engine.getPlayback().setMidiFile (enginetest::makeHeldNote (seconds)); }

    // The key map's own answer, as the window hands it a key: what the key does and whether it is
    // used (an unused key goes on to the window's parent). The keys a user presses go through the
    // display in the window's hand suites (Space, Ctrl+Z, Delete, Escape in a text field below).
    bool press (int keyCode, juce::ModifierKeys mods = {})
    {
        // The last value is the text character, left at 0, so the handler has to recognise the key
        // by its code and modifiers.
        return component.keyPressed ({ keyCode, mods, 0 });
    }

    const juce::String& status() const { return component.getStatusText(); }

    // Kept as plain ints so that they can be combined with | and stored in the case table.
    static constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    static constexpr int shift = juce::ModifierKeys::shiftModifier;
    static constexpr int alt = juce::ModifierKeys::altModifier;

    testsupport::TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    // Declared last, so it is destroyed before the engine and the app state it was given.
    MainComponent component{ appState, engine, testsupport::offlineBackend (temp.getFolder()) };
};
} // namespace

TEST_F (MainKeyCommandsTest, SpacePlaysAndPausesWithTheTextOfWhatPlays)
{
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    // Nothing is loaded yet, and the transport runs all the same. The status is then the bare
    // word, without a description of a source.
    EXPECT_TRUE (engine.getTransport().isRunning());
    EXPECT_EQ (status(), "Playing");

    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_FALSE (engine.getTransport().isRunning());
    EXPECT_EQ (status(), "Paused");

    loadSong (20.0);
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (status(), "Playing dry/unmastered MIDI preview (no live FX/mastering)");
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (status(), "Paused dry/unmastered MIDI preview (no live FX/mastering)");

    // Asks for the text directly, so no audio file has to be loaded. The first argument picks
    // Playing or Paused; the third differs between these two calls and leaves the source
    // description the same.
    EXPECT_EQ (MainKeyCommands::playStatusText (true, true, false), "Playing loaded audio file/reference");
    EXPECT_EQ (MainKeyCommands::playStatusText (false, true, true), "Paused loaded audio file/reference");
}

TEST_F (MainKeyCommandsTest, SpaceOrEscapeDuringACountInCancelsIt)
{
    for (const int key : { (int) juce::KeyPress::spaceKey, (int) juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (key);
        // Started anew for each key, because the key before it has cancelled the last count-in.
        engine.getAudioTrackEngine().startCountIn (1, 120.0);

        EXPECT_TRUE (press (key));
        EXPECT_FALSE (engine.getAudioTrackEngine().countInActive.load());
        // Space must be used up by the cancelling. If it also did its normal work, the transport
        // would be running here.
        EXPECT_FALSE (engine.getTransport().isRunning());
        EXPECT_EQ (status(), "Count-In cancelled");
    }

    // With the count-in gone, Space is back to starting playback, so no cancelled state lingers.
    press (juce::KeyPress::spaceKey);
    EXPECT_TRUE (engine.getTransport().isRunning());
}

TEST_F (MainKeyCommandsTest, ArrowsSkipByBeatBarAndFourBars)
{
    loadSong (20.0);

    // One key press: the position in seconds before it, the key with its modifiers, and the
    // position and status expected after it.
    struct Case
    {
        const char* name;
        double from;
        int key, mods;
        double to;
        juce::String status;
    };
    // A bar is 2 s here, so forward a bar goes from 1.0 to 3.0 and four bars from 0.0 to 8.0.
    // Targets are held inside the song: back a bar from 0.5 would be -1.5 and becomes 0, and 15
    // plus 8 would be 23 and becomes 20.
    const Case cases[] = {
        { "back a bar", 0.5, juce::KeyPress::leftKey, 0, 0.0, "Skip back bar" },
        { "forward a bar", 1.0, juce::KeyPress::rightKey, 0, 3.0, "Skip forward bar" },
        { "forward a beat", 1.0, juce::KeyPress::rightKey, shift, 1.5, "Skip forward beat" },
        { "forward 4 bars", 0.0, juce::KeyPress::rightKey, ctrl, 8.0, "Skip forward 4 bars" },
        { "never past the end", 15.0, juce::KeyPress::rightKey, ctrl, 20.0, "Skip forward 4 bars" },
        { "back 4 bars", 10.0, juce::KeyPress::leftKey, ctrl, 2.0, "Skip back 4 bars" },
        { "to the end", 3.0, juce::KeyPress::rightKey, ctrl | shift, 20.0, "At end" },
        { "to the start", 3.0, juce::KeyPress::leftKey, alt, 0.0, "At start" },
        { "home", 3.0, juce::KeyPress::homeKey, 0, 0.0, "At start" },
        { "end", 3.0, juce::KeyPress::endKey, 0, 20.0, "At end" },
        { "shift up", 3.0, juce::KeyPress::upKey, shift, 0.0, "At start" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts the position back for each row, so no row depends on where the one before it ended.
        engine.getPlayback().setPosition (c.from, true);
        EXPECT_TRUE (press (c.key, c.mods));
        EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), c.to, 1.0e-6);
        EXPECT_EQ (status(), c.status);
    }

    // Up without Shift is not a shortcut.
    EXPECT_FALSE (press (juce::KeyPress::upKey));
}

TEST_F (MainKeyCommandsTest, EndWithNothingLoadedChangesNothing)
{
    component.setStatusText ("Untouched");
    // The key still counts as used although there is no end to jump to; position and status just
    // stay as they were.
    EXPECT_TRUE (press (juce::KeyPress::endKey));
    EXPECT_EQ (engine.getPlayback().getCurrentPosition(), 0.0);
    EXPECT_EQ (status(), "Untouched");
}

TEST_F (MainKeyCommandsTest, LoopRangeKeysFollowTheTimeline)
{
    loadSong (20.0);
    auto* timeline = &component.getSongTimeline();
    // The range is set on the timeline alone, so the keys below must take their targets from
    // there.
    timeline->setLoopRange (2.0, 6.0);

    press (juce::KeyPress::homeKey, shift);
    EXPECT_EQ (status(), "At loop start");
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 2.0, 1.0e-6);

    press (juce::KeyPress::rightKey, alt);
    EXPECT_EQ (status(), "At loop end");
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 6.0, 1.0e-6);

    // Delete is used here because there is a loop range to clear. The same kind of key is refused
    // further down, once the range is gone.
    EXPECT_TRUE (press (juce::KeyPress::deleteKey));
    EXPECT_EQ (status(), "Loop region cleared");
    EXPECT_FALSE (timeline->hasLoopRange());

    // With nothing left to delete the key is not used.
    EXPECT_FALSE (press (juce::KeyPress::backspaceKey));

    press ('l');
    EXPECT_EQ (status(), "Loop ON");
    // The loop switch is separate from the range: it turns on although the range has just been
    // cleared.
    EXPECT_TRUE (engine.getTransport().isLoopEnabled());
    press ('l');
    EXPECT_EQ (status(), "Loop OFF");
}

TEST_F (MainKeyCommandsTest, MetronomeKeySwitchesTheClickAndTellsTheTransport)
{
    // Lower and upper case arrive as different key codes, and both have to work.
    for (const int key : { (int) 'c', (int) 'C' })
    {
        SCOPED_TRACE (key);
        // The starting state is read, not assumed. The first key flips it and the second flips it
        // back, so both status texts are covered in one run.
        const bool wasOn = engine.getAudioTrackEngine().metronomeEnabled.load();
        EXPECT_TRUE (press (key));

        const juce::String expected = wasOn ? "Metronome Click OFF" : "Metronome Click ON";
        EXPECT_EQ (engine.getAudioTrackEngine().metronomeEnabled.load(), !wasOn);
        EXPECT_EQ (status(), expected);
        // The transport bar has a status line of its own, which must show the same text as the
        // window.
        EXPECT_EQ (component.getTransportBar()->getStatusText(), expected);
        EXPECT_EQ (component.getTransportBar()->getStatusColour(), juce::Colour (0xff1e90ff));
    }

    // Ctrl+C is not the metronome.
    EXPECT_FALSE (press ('c', ctrl));
}

TEST_F (MainKeyCommandsTest, UndoAndRedoWalkTheProjectHistory)
{
    auto& project = appState.getProjectState();
    // The name given to the transaction is what the status line later shows after Undo or Redo.
    project.getUndoManager().beginNewTransaction ("Toggle Mute");
    project.getMixer().setTrackMute (0, true);
    // Fetches the track from the project on each call, so the answer is the state after the latest
    // undo or redo.
    const auto muted = [&]
    { return (bool) project.getTracks().getTrack (0).getProperty (Project::IDs::mute); };
    ASSERT_TRUE (muted());

    // The status line names the step that moved, and says so when none could.
    press ('z', ctrl);
    EXPECT_EQ (status(), "Undo Toggle Mute");
    EXPECT_FALSE (muted());
    // The mute was the one step in the history, so a second undo finds nothing and says so.
    press ('z', ctrl);
    EXPECT_EQ (status(), "Nothing to undo");

    press ('y', ctrl);
    EXPECT_EQ (status(), "Redo Toggle Mute");
    EXPECT_TRUE (muted());
    press ('y', ctrl);
    EXPECT_EQ (status(), "Nothing to redo");

    // Undone once more so that there is a step to redo. Ctrl+Shift+Z is then tried as the second
    // redo key, next to Ctrl+Y.
    press ('z', ctrl);
    press ('Z', ctrl | shift);
    EXPECT_EQ (status(), "Redo Toggle Mute");
    EXPECT_TRUE (muted());
}

TEST_F (MainKeyCommandsTest, EscapeStopsPlaybackAndLeavesATextField)
{
    loadSong (20.0);

    press (juce::KeyPress::spaceKey);
    press (juce::KeyPress::spaceKey); // paused
    component.setStatusText ("Paused here");
    // While paused, Escape is still used but leaves the status alone. \"Stopped\" is shown below,
    // where playback was really running.
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (engine.getTransport().isRunning());
    EXPECT_EQ (status(), "Paused here");

    press (juce::KeyPress::spaceKey);
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (engine.getTransport().isRunning());
    EXPECT_EQ (status(), "Stopped");

    // Inside a text field only Escape is taken; the field keeps every other key.
    component.setSize (1100, 700);
    // From here on the keys go through the display, because keyboard focus needs a window that is
    // really shown.
    testsupport::UserInput::showOnDesktop (component);
    auto& editor = component.getPromptPanel()->getComposerEditor();
    // The user's click gives the field the keyboard, with a window manager or without one.
    ASSERT_TRUE (testsupport::UserInput::clickToFocus (editor));

    const auto statusBefore = status();
    // Both characters are shortcuts outside a text field: Space would start playback and C would
    // switch the metronome. The checks after this look for either effect.
    testsupport::UserInput::type (editor, " c");
    EXPECT_EQ (editor.getText(), " c");
    EXPECT_FALSE (engine.getTransport().isRunning());
    EXPECT_EQ (status(), statusBefore) << "C toggled the click";
    testsupport::UserInput::press (editor, juce::KeyPress (juce::KeyPress::escapeKey));
    // Waits for the status, since a key sent through the display may be handled later than the
    // call that sends it.
    EXPECT_TRUE (testsupport::runUntil ([&] { return status() == "Exited text input"; })) << status();
    EXPECT_FALSE (editor.hasKeyboardFocus (false));
    // Takes the window off the display before the fixture destroys it.
    component.removeFromDesktop();
}

TEST_F (MainKeyCommandsTest, GeneratePromptHintAndKeysThatAreNotShortcuts)
{
    // Return in the composer asks the agent in Chat, the starting mode, and generates in Builder.
    EXPECT_TRUE (press ('g'));
    EXPECT_EQ (status(), "Press Enter in prompt to ask the Producer Agent");
    // The same key gives a different hint now, so the text must follow the panel's current mode.
    component.getPromptPanel()->setWorkspaceMode (1);
    EXPECT_TRUE (press ('g'));
    EXPECT_EQ (status(), "Press Enter in prompt to generate");

    // A marker that would be overwritten if one of the next keys set a status. Ctrl+G shows that a
    // modifier turns a known shortcut into an unknown key.
    component.setStatusText ("Before");
    EXPECT_FALSE (press ('g', ctrl));
    EXPECT_FALSE (press ('x'));
    EXPECT_FALSE (press (juce::KeyPress::F5Key));
    EXPECT_EQ (status(), "Before");
}
