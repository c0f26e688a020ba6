/*
 * Exercises WAV bounces through a real window and engine, reading the outcome from the window's
 * status text and the files left in a temp folder. A test loads a MIDI song, an audio file or both
 * into the engine's playback, then hands a target to the files area as the save dialog would, or
 * calls an export method to see its refusal or its dialog. A render goes on after the call that
 * starts it returns, so those tests wait with finished() before they look at the result. The
 * naming helpers are checked on their own, without a window.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/files/FilesArea.h"

#include "engine/AudioEngine.h"
#include "main/files/WavBounce.h"
#include "main/generation/GenerationFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::runUntil;
using Kind = WavBounce::Kind;

namespace
{
const juce::String compressorUnit = R"([{"id": "c1", "type": "compressor", "enabled": true, "parameters": {}}])";

class MainComponentBouncesTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so the window already exists when the engine gets its
    // block size and sample rate.
    void SetUp() override { engine.prepareToPlay (512, 44100.0); }

    // The path is the same on each call, so a second song in one test takes the place of the first
    // on disk.
    juce::File song (int bars)
    {
        return testsupport::writeMidiSong (temp.getChildFile ("song.mid"), { { "Bass", 0, 33 }, { "Drums", 9, 0 } }, bars,
                                           120.0);
    }

    juce::String status() const { return window->getStatusText(); }

    // True for a failed bounce as well as a good one, so callers still compare the text. It relies
    // on the start having already replaced an older "Exported" text with "Bouncing"; otherwise it
    // would return at once on the previous result.
    bool finished()
    {
        return runUntil ([this] { return status().startsWith ("Exported") || status().startsWith ("Failed"); }, 60000);
    }

    // The order matters: appState and window take paths from temp, and window is built on appState
    // and engine. Destruction runs backwards, so the window goes before the things it was given.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window =
        std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
};
} // namespace

TEST (WavBounce, NamesAndExtensions)
{
    testsupport::TempFolder temp;
    const auto project = temp.getChildFile ("My Song.hxv");
    const auto master = temp.getChildFile ("out/beat_master.wav");
    ASSERT_TRUE (project.replaceWithText ("<PROJECT/>"));
    ASSERT_TRUE (master.create());
    // juce::Time counts months from 0, so this is 1 January 2027, 02:03:04, which gives the stamp
    // 20270101_020304.
    const auto now = juce::Time (2027, 0, 1, 2, 3, 4);
    const auto missing = temp.getChildFile ("gone.hxv");

    struct Case
    {
        Kind kind;
        juce::File projectFile;
        juce::String masterPath, expected;
    };

    // An existing project file comes first. With the project gone, a master bounce takes the
    // master's name without its extension, while a live mix ignores the master and gets the time
    // stamp. In the last row the master's path is relative, so it is passed over and the stamp is
    // used again.
    const Case cases[] = { { Kind::liveMix, project, master.getFullPathName(), "My Song" },
                           { Kind::master, missing, master.getFullPathName(), "beat_master" },
                           { Kind::liveMix, missing, master.getFullPathName(), "orvane_session_20270101_020304" },
                           { Kind::master, {}, "relative/beat.wav", "orvane_session_20270101_020304" } };

    for (const auto& c : cases)
        EXPECT_EQ (WavBounce::baseName (c.kind, c.projectFile, c.masterPath, now), c.expected) << c.expected;

    // An extension that is already there is replaced, not added to: mix.mp3 gives mix.wav, not
    // mix.mp3.wav.
    EXPECT_EQ (WavBounce::withWavExtension (temp.getChildFile ("mix")).getFileName(), "mix.wav");
    EXPECT_EQ (WavBounce::withWavExtension (temp.getChildFile ("mix.mp3")).getFileName(), "mix.wav");
    EXPECT_EQ (WavBounce::withWavExtension (temp.getChildFile ("mix.wav")).getFileName(), "mix.wav");
    EXPECT_EQ (WavBounce::textsFor (Kind::master).suffix, "_master.wav");
}

TEST_F (MainComponentBouncesTest, StartsAreRefusedWithTheTextOfTheirKind)
{
    // Nothing loaded.
    const std::pair<void (MainComponent::*)(), const char*> empty[] = {
        { &MainComponent::exportMasterWav, "No audio, MIDI, or Audio Tracks loaded to export." },
        { &MainComponent::exportLiveMixWav, "No Live Mix MIDI stems or Audio Tracks loaded to bounce." },
        { &MainComponent::exportMixWav, "Nothing to export - generate, load, or record audio first." }
    };

    // unique_ptr has no ->* operator, hence the raw pointer. The three texts differ, so a status
    // left by one start cannot satisfy the check of the next.
    for (auto [start, text] : empty)
    {
        (window.get()->*start)();
        EXPECT_EQ (status(), text);
    }

    // During a count-in.
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (song (2)));
    // A song is loaded by now, so the refusals below come from the count-in and not from an empty
    // session.
    engine.getAudioTrackEngine().countInActive = true;
    window->exportMasterWav();
    EXPECT_EQ (status(), "Stop audio recording before exporting Master WAV.");
    window->exportLiveMixWav();
    EXPECT_EQ (status(), "Stop audio recording before exporting Live Mix WAV.");
    engine.getAudioTrackEngine().countInActive = false;

    // While a bounce renders, a second start is refused; the chosen name gets ".wav".
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (song (64)));
    // The 64 bars keep the render busy while the two starts below are tried. The target has no
    // extension, and the status already shows the name with it.
    window->getFiles().bounceTargetChosen (Kind::liveMix, temp.getChildFile ("first"));
    EXPECT_EQ (status(), "Bouncing 24-bit Live Mix WAV: first.wav...");
    window->exportMasterWav();
    EXPECT_EQ (status(), "WAV export already in progress...");
    window->exportMixWav();
    EXPECT_EQ (status(), "Mixdown WAV export already in progress...");
    ASSERT_TRUE (finished());
    EXPECT_EQ (status(), "Exported 24-bit Live Mix WAV: first.wav");
    EXPECT_TRUE (temp.getChildFile ("first.wav").existsAsFile());

    // A cancelled dialog changes nothing.
    window->getFiles().bounceTargetChosen (Kind::mix, {});
    // An empty File is what a cancelled chooser returns; the old text still standing shows that no
    // bounce began.
    EXPECT_EQ (status(), "Exported 24-bit Live Mix WAV: first.wav");
}

TEST_F (MainComponentBouncesTest, TheMasterIsACopyUntilSomethingChangesIt)
{
    const auto master = testsupport::writeSineWav (temp.getChildFile ("out/song_master.wav"), 0.4f, 0.5);
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (master));
    ASSERT_FALSE (engine.getPlayback().isMidiSequenceMode());

    window->getFiles().bounceTargetChosen (Kind::master, temp.getChildFile ("exports/copy"));
    const auto copy = temp.getChildFile ("exports/copy.wav");
    // There is no wait here: the copy is finished when the call returns. The text also lacks
    // "24-bit", since the bytes are taken over as they are.
    EXPECT_EQ (status(), "Exported Master WAV: copy.wav");
    EXPECT_TRUE (copy.hasIdenticalContentTo (master));

    // An enabled unit on the master chain means the file no longer is what plays: render.
    appState.getProjectState().getFxChains().setFxChainFromJson ("master", compressorUnit);
    window->getFiles().bounceTargetChosen (Kind::master, temp.getChildFile ("exports/rendered.wav"));
    EXPECT_EQ (status(), "Bouncing 24-bit Master WAV: rendered.wav...");
    ASSERT_TRUE (finished());
    EXPECT_EQ (status(), "Exported 24-bit Master WAV: rendered.wav");
    EXPECT_FALSE (temp.getChildFile ("exports/rendered.wav").hasIdenticalContentTo (master));
}

TEST_F (MainComponentBouncesTest, ALiveMixBounceFromTheReferenceGoesBackToTheReference)
{
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (song (2)));
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (testsupport::writeSineWav (temp.getChildFile ("out/song_master.wav"), 0.4f, 0.5)));
    // Both a song and a reference are loaded now; this makes the reference the one that plays,
    // which is the state the bounce has to restore.
    engine.getPlayback().setMidiSequenceMode (false);

    window->getFiles().bounceTargetChosen (Kind::liveMix, temp.getChildFile ("live.wav"));
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode()); // the bounce renders the live mix
    ASSERT_TRUE (finished());
    EXPECT_EQ (status(), "Exported 24-bit Live Mix WAV: live.wav");
    EXPECT_FALSE (engine.getPlayback().isMidiSequenceMode());

    // A file that cannot be written fails and says so, and the mode comes back all the same.
    const auto blocked = temp.getChildFile ("blocked");
    // A folder with a file inside it takes the target's name, so no WAV can be put there. The kept
    // file shows afterwards that the failed bounce did not clear the folder away.
    ASSERT_TRUE (blocked.createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("x.wav").createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("x.wav/keep.txt").replaceWithText ("kept")); // a folder in the way
    window->getFiles().bounceTargetChosen (Kind::liveMix, blocked.getChildFile ("x.wav"));
    ASSERT_TRUE (finished());
    EXPECT_EQ (status(), "Failed to export Live Mix WAV: x.wav");
    EXPECT_EQ (blocked.getChildFile ("x.wav/keep.txt").loadFileAsString(), "kept");
    EXPECT_FALSE (engine.getPlayback().isMidiSequenceMode());
}

namespace
{
/** The file name the open save dialog offers, once it is up; the dialog is closed again. */
juce::File offeredFile()
{
    // Stays an empty File when no dialog comes up, so the caller's comparison fails with a
    // readable difference.
    juce::File offered;
    const bool up = runUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) != nullptr; });

    if (! up)
        return offered;

    auto* dialog = juce::Component::getCurrentlyModalComponent();
    // A std::function, because the lambda has to call itself by name to walk down the component
    // tree.
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
            offered = browser->getSelectedFile (0);

        for (auto* child : c.getChildren())
            find (*child);
    };
    find (*dialog);
    // The name is read before this, as the dialog may be gone once it is dismissed. The wait that
    // follows keeps a later call from finding this same dialog.
    dialog->exitModalState (0);
    EXPECT_TRUE (testsupport::runUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    return offered;
}
} // namespace

// The save dialogs start at the project's name in their folders, and the live mix is written as a
// 24-bit stereo WAV.
TEST_F (MainComponentBouncesTest, TheDialogsOfferTheirDefaultFilesAndTheLiveMixIs24BitStereo)
{
    window->getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("backend"));
    const auto project = temp.getChildFile ("Night Drive.hxv");
    ASSERT_TRUE (project.replaceWithText ("<PROJECT/>"));
    appState.currentFile = project.getFullPathName();
    ASSERT_TRUE (engine.getPlayback().loadMidiFile (song (2)));

    window->exportLiveMixWav();
    EXPECT_EQ (offeredFile(), appState.getOutputFolder().getChildFile ("Night Drive_live_mix.wav"));

    ASSERT_TRUE (engine.getPlayback().loadAudioFile (testsupport::writeSineWav (temp.getChildFile ("out/beat_master.wav"), 0.4f, 0.5)));
    window->exportMasterWav();
    EXPECT_EQ (offeredFile(), temp.getChildFile ("backend/exports/Night Drive_master.wav"));

    engine.getPlayback().unloadAudioFile();
    window->getFiles().bounceTargetChosen (Kind::liveMix, temp.getChildFile ("night"));
    ASSERT_TRUE (finished());
    ASSERT_EQ (status(), "Exported 24-bit Live Mix WAV: night.wav");
    juce::WavAudioFormat wav;
    // release() hands the stream over: the reader owns it, and the true argument has it deleted if
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (temp.getChildFile ("night.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
}
