/*
 * Checks how the take lane panel plays and applies takes that live in their own MIDI files, and
 * how the song comes back afterwards. An audition swaps the player's content and leaves the
 * project to be restored by stopping, while clicking a take itself replaces the track's notes in
 * the project until the reset button is used. The fixture loads an 8 bar song and builds 2 bar
 * takes, so lengths and note counts tell which of the two is in place.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "main/generation/GenerationFixtures.h"
#include "project/Identifiers.h"
#include "ui/arrangement/GenerationTake.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
class MainComponentTakeAuditionTest : public ::testing::Test
{
protected:
    // The engine is prepared and the window is put on the desktop before the song is opened, since
    // the tests send clicks to real components and read the player's length.
    void SetUp() override
    {
        engine.prepareToPlay (512, 44100.0);
        window->setSize (1100, 700);
        testsupport::UserInput::showOnDesktop (*window);
        // The song the project holds: 8 bars. Each take file: 2 bars.
        window->getTransportBar()->handleOpenDialogResult (
            testsupport::writeMidiSong (temp.getChildFile ("song.mid"), { { "Bass", 0, 33 }, { "Drums", 9, 0 } }, 8, 120.0));
        // At 120 beats per minute, 8 bars of four beats last about 16 seconds and a 2 bar take
        // about 4, so the two can't be confused. The check on the next line also catches a song
        // that failed to load.
        songLength = engine.getMidiPlayer().getLengthSeconds();
        ASSERT_GT (songLength, 10.0);
    }

    juce::File take (const juce::String& name)
    {
        return testsupport::writeMidiSong (temp.getChildFile (name), { { "Bass", 0, 33 } }, 2, 120.0);
    }

    /** The panel shows one Bass row whose takes are these files. */
    void showTakes (const juce::Array<juce::File>& files)
    {
        juce::Array<juce::var> takes;

        for (int i = 0; i < files.size(); ++i)
        {
            // The var made below takes a counted reference to this object, so there is no delete
            // here.
            auto* take = new juce::DynamicObject();
            // Take ids count from 1 while the file list counts from 0: files[0] becomes
            // "bass_take_1".
            take->setProperty ("take_id", "bass_take_" + juce::String (i + 1));
            take->setProperty ("track", "Bass");
            take->setProperty ("midi_path", files[i].getFullPathName());
            takes.add (juce::var (take));
        }

        auto* tracks = new juce::DynamicObject();
        tracks->setProperty ("Bass", takes);
        auto* root = new juce::DynamicObject();
        root->setProperty ("tracks", juce::var (tracks));
        window->getTakeLanePanel()->setTakes (juce::var (root));
        ASSERT_EQ (window->getTakeLanePanel()->getLaneCount(), 1);
        // The lanes sit in a dock that has to be open and showing before a click can reach their
        // buttons, so the helper waits for that.
        window->openToolWindow (MainComponent::takeLanesDock);
        ASSERT_TRUE (testsupport::runUntil ([this] { return window->getTakeLanePanel()->isShowing(); }, 30000));
    }

    /** A click on the audition button of a take. */
    void audition (int item)
    {
        testsupport::UserInput::click (window->getTakeLanePanel()->getLanes().front()->getItems()[(size_t) item]->getAuditionButton());
    }

    juce::String pill() { return window->getTakeLanePanel()->getStatusPill().getText(); }

    // The order of these members matters: the window's initialiser uses the three above it, and as
    // it is destroyed before them, it never outlives the state and engine it was given.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window =
        std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    double songLength = 0.0;
};
} // namespace

TEST_F (MainComponentTakeAuditionTest, AuditionsPlayATakeAloneAndStopGivesBackTheSong)
{
    showTakes ({ take ("bass_take_1.mid"), take ("bass_take_2.mid") });

    audition (0);
    EXPECT_EQ (pill(), "Auditioning take: " + makeTrackDisplayLabel ("Bass") + " / Take 1");
    // The player now holds the short take by itself.
    EXPECT_LT (engine.getMidiPlayer().getLengthSeconds(), songLength);
    EXPECT_TRUE (engine.getTransport().isRunning());

    // A second audition keeps the song saved by the first, not the first take.
    audition (1);
    EXPECT_EQ (pill(), "Auditioning take: " + makeTrackDisplayLabel ("Bass") + " / Take 2");

    audition (1); // a second click on the take being heard stops it
    EXPECT_EQ (pill(), "Audition stopped");
    EXPECT_FALSE (engine.getTransport().isRunning());
    // Exact equality is meant here: had the second audition saved the first take as the song, the
    // length would be that of a 2 bar file.
    EXPECT_DOUBLE_EQ (engine.getMidiPlayer().getLengthSeconds(), songLength);
}

TEST_F (MainComponentTakeAuditionTest, MissingOrBrokenTakesSayWhyAndLeaveTheSong)
{
    const auto broken = temp.getChildFile ("broken_take.mid");
    ASSERT_TRUE (broken.replaceWithText ("not midi"));
    // The first path was never written and the second exists but can't be parsed, so the two
    // failures take different routes.
    showTakes ({ temp.getChildFile ("gone.mid"), broken });

    audition (0);
    // The message uses the plain track name and take id, unlike the display label shown during an
    // audition.
    EXPECT_EQ (pill(), "Take MIDI not found: Bass / bass_take_1");
    EXPECT_DOUBLE_EQ (engine.getMidiPlayer().getLengthSeconds(), songLength);

    audition (1);
    EXPECT_EQ (pill(), "Failed to load take MIDI: broken_take.mid");

    // A failed load must not leave the button in its playing state, or the next click would count
    // as a stop.
    EXPECT_FALSE (window->getTakeLanePanel()->getLanes().front()->getItems()[1]->isAuditioningTake());
}

TEST_F (MainComponentTakeAuditionTest, ResetGivesBackTheNotesATakeFileReplacedOnce)
{
    // Counting notes is enough to tell song from take, because replacing the Bass part of 8 bars
    // with one of 2 bars changes the total.
    const auto notes = [this] { return appState.getProjectState().getTree().getChildWithName (Project::IDs::NOTES).getNumChildren(); };
    const int songNotes = notes();
    showTakes ({ take ("bass_take_1.mid"), take ("bass_take_2.mid") });
    auto& panel = *window->getTakeLanePanel();
    auto& second = *panel.getLanes().front()->getItems()[1];

    // A click on the take comps it: its file's notes replace the track's.
    testsupport::UserInput::click (second, { second.getAuditionButton().getRight() + 20, second.getHeight() / 2 });
    ASSERT_NE (notes(), songNotes);

    testsupport::UserInput::click (panel.getResetButton());
    EXPECT_EQ (window->getStatusText(), "Comp reset to Take 1 across all tracks");
    EXPECT_EQ (panel.getStatusPill().getText(), "Comp reset to Take 1 across all tracks");
    EXPECT_EQ (panel.getStatusPill().getColour(), juce::Colour (0xffffc107));
    EXPECT_EQ (notes(), songNotes);
    // The reset is an undoable step with its own name.
    EXPECT_EQ (appState.getProjectState().getUndoManager().getUndoDescription(), "Revert Take Comp");

    // Favourites: the first take of the row (none is liked) is applied and plays.
    testsupport::UserInput::click (panel.getPickFavoritesButton());
    EXPECT_EQ (window->getStatusText(), "Playing favored mix (1 tracks)");
    EXPECT_TRUE (engine.getTransport().isRunning());
    // The favourite's file has replaced the notes again, which gives the second reset something to
    // undo.
    EXPECT_NE (notes(), songNotes);
    engine.getPlayback().stop();

    // That take came from a file too, so the reset gives the song back again.
    testsupport::UserInput::click (panel.getResetButton());
    EXPECT_EQ (notes(), songNotes);
}
