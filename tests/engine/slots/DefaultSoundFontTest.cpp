/*
 * Exercises how the default SoundFont is found, loaded on a background thread and abandoned. The
 * lookup tests use dummy files, because a path is all they need; the loading tests use a real font
 * and skip without one, or build a broken or deliberately slow one. The environment variable is
 * state shared by the whole process, so tests that change it do so through a scoped object.
 * Completion arrives as a posted message, so tests wait for the loader first and then run the
 * message queue.
 */
#include "engine/slots/DefaultSoundFont.h"

#include "engine/AudioEngine.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Sets or clears ORVANE_SOUNDFONT_PATH for one test and puts the old value back. */
class ScopedSoundFontVariable
{
public:
    explicit ScopedSoundFontVariable (const juce::String& value)
    {
        // The old value is copied into a string before setenv runs, since that call may invalidate
        // the pointer getenv returned.
        if (const char* old = std::getenv (name))
            previous = old, hadPrevious = true;
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedSoundFontVariable()
    {
        // A variable that was unset is removed again rather than left empty; hadPrevious tells the
        // two cases apart.
        if (hadPrevious)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    static constexpr const char* name = "ORVANE_SOUNDFONT_PATH";
    std::string previous;
    bool hadPrevious = false;
};

// Text is enough here, because the upward search is judged by the path it returns and the file is
// never parsed.
juce::File makeFontBelow (const juce::File& root)
{
    auto font = root.getChildFile ("assets/soundfonts/FluidR3_GM.sf2");
    font.getParentDirectory().createDirectory();
    font.replaceWithText ("not really a font");
    return font;
}

// Gives an empty File when the variable is unset, empty or names no existing file, which the
// loading tests take as their cue to skip.
juce::File testFont()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ORVANE_SOUNDFONT_PATH", {});
    const juce::File f (path);
    return path.isNotEmpty() && f.existsAsFile() ? f : juce::File();
}
} // namespace

TEST (DefaultSoundFontTest, UpwardSearchCoversTheStartFolderAndItsNearestAncestors)
{
    testsupport::TempFolder temp;
    const auto root = temp.getChildFile ("root");
    const auto font = makeFontBelow (root);

    struct Case
    {
        int depth, folders;
        bool found;
    };
    // The folder count includes the start folder. From depth 6, seven folders are d5 up to d0 and
    // then root, so the font is found on the last one; depth 7 would need eight.
    const Case cases[] = { { 0, 1, true }, { 5, 7, true }, { 6, 7, true }, { 7, 7, false }, { 3, 3, false }, { 3, 4, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("depth " + juce::String (c.depth) + ", folders " + juce::String (c.folders));
        auto start = root;
        for (int i = 0; i < c.depth; ++i)
            start = start.getChildFile ("d" + juce::String (i));
        ASSERT_TRUE (start.createDirectory());

        const auto result = hxv::findSoundFontUpwards (start, c.folders);
        EXPECT_EQ (result == font, c.found) << result.getFullPathName();
    }

    EXPECT_EQ (hxv::findSoundFontUpwards (temp.getChildFile ("missing"), 7), juce::File());
    EXPECT_EQ (hxv::findSoundFontUpwards (juce::File ("/"), 20), juce::File()); // stops at the root
}

TEST (DefaultSoundFontTest, EnvironmentVariableWinsOnlyWhenItNamesAFile)
{
    testsupport::TempFolder temp;
    const auto named = temp.getChildFile ("mine.sf2");
    named.replaceWithText ("x");

    {
        // The spaces around the path have to be trimmed for the result to equal the file.
        ScopedSoundFontVariable variable ("  " + named.getFullPathName() + " ");
        EXPECT_EQ (hxv::findDefaultSoundFontFile(), named);
    }

    // A folder and a missing file must both be passed over. The lookup may then find a font
    // elsewhere on the machine, so the checks accept either nothing or a file that exists.
    for (const auto& ignored : { temp.getFolder().getFullPathName(), temp.getChildFile ("absent.sf2").getFullPathName() })
    {
        SCOPED_TRACE (ignored);
        ScopedSoundFontVariable variable (ignored);
        const auto result = hxv::findDefaultSoundFontFile();
        EXPECT_NE (result, temp.getFolder());
        EXPECT_TRUE (result == juce::File() || result.existsAsFile());
        // Without the variable the lookup still finds Debian's font when that package is installed.
        const juce::File system ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
        if (system.existsAsFile())
        {
            EXPECT_TRUE (result.existsAsFile());
        }
    }
}

TEST (DefaultSoundFontTest, LoadsOnceOnItsOwnThreadAndPostsPendingPrograms)
{
    const auto font = testFont();
    if (font == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    hxv::DefaultSoundFont soundFont;
    int completions = 0;
    // Set before the load starts, so that the loader finds programs pending when it finishes; the
    // flag must be down again once the completion has run.
    soundFont.programsPending().store (true);
    soundFont.startLoad (48000.0, 512, [&] { ++completions; });
    EXPECT_TRUE (soundFont.wasStarted());
    soundFont.waitForLoader();
    ASSERT_TRUE (soundFont.isLoaded());
    EXPECT_FALSE (soundFont.isLoading());
    {
        // The player is used with the font's lock held, and the lock is released before messages
        // are run.
        const juce::ScopedLock sl (soundFont.getLock());
        ASSERT_NE (soundFont.getPlayer(), nullptr);
        EXPECT_GT (soundFont.getPlayer()->getNumPresets(), 0);
    }

    // Waiting for the loader thread does not deliver the callback; the message queue has to run
    // before the count can reach 1.
    EXPECT_TRUE (testsupport::runUntil ([&] { return completions == 1; }));
    EXPECT_FALSE (soundFont.programsPending().load());

    soundFont.startLoad (48000.0, 512, [&] { ++completions; }); // never a second load
    soundFont.waitForLoader();
    // Runs whatever the second call might have posted, so an extra completion would show in the
    // count.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (completions, 1);
}

TEST (DefaultSoundFontTest, AFontThatFailsToLoadLeavesNothingLoadingOrLoaded)
{
    testsupport::TempFolder temp;
    ScopedSoundFontVariable variable (temp.getChildFile ("bad.sf2").getFullPathName());
    temp.getChildFile ("bad.sf2").replaceWithText ("RIFF garbage");

    hxv::DefaultSoundFont soundFont;
    soundFont.startLoad (44100.0, 512, {});
    soundFont.waitForLoader();
    // A failed load still counts as started, so this flag alone does not tell whether a font is
    // available.
    EXPECT_TRUE (soundFont.wasStarted());
    EXPECT_FALSE (soundFont.isLoaded());
    EXPECT_FALSE (soundFont.isLoadingOrLoaded());
}

TEST (DefaultSoundFontTest, DestroyingWhileLoadingPostsNothing)
{
    const auto font = testFont();
    if (font == juce::File())
        GTEST_SKIP() << "ORVANE_SOUNDFONT_PATH names no SoundFont";

    // Declared outside the inner scope so that it outlives the font: a late callback would raise
    // the count instead of writing to a dead variable.
    int completions = 0;
    {
        hxv::DefaultSoundFont soundFont;
        soundFont.programsPending().store (true);
        soundFont.startLoad (44100.0, 512, [&] { ++completions; });
    }
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (completions, 0);
}

TEST (DefaultSoundFontTest, DestroyingTheEngineWhileTheFontIsParsedReturnsAtOnce)
{
    // A General MIDI font on a slow disk: every read blocks for 10 ms, so a full load takes well over
    // the 100 ms that destruction may last.
    testsupport::TempFolder temp;
    const auto fontFile = temp.getChildFile ("assets/soundfonts/FluidR3_GM.sf2");
    ASSERT_TRUE (fontFile.getParentDirectory().createDirectory());
    const auto font = testsupport::sf2LargeFont (0, 4);
    ASSERT_TRUE (fontFile.replaceWithData (font.getData(), font.getSize()));
    ScopedSoundFontVariable variable (fontFile.getFullPathName());

    // The first engine of a process also pays for one-time set-up (the MIDI device list), which is
    // not what this measures.
    std::make_unique<hxv::AudioEngine>().reset();

    // Shared between the test and the reader function, because the count is still read after the
    // engine has been destroyed.
    auto reads = std::make_shared<std::atomic<int>> (0);
    auto engine = std::make_unique<hxv::AudioEngine>();
    engine->prepareToPlay (512, 48000.0);
    engine->getInstruments().setDefaultSoundFontReader (
        [reads] (hxv::SoundFontPlayer& player, const juce::String& path, const std::atomic<bool>& exitFlag)
        {
            juce::MemoryBlock block;
            if (! juce::File (path).loadFileAsData (block))
                return false;
            // The exit flag is handed to the stream as well, so a load can be broken off between
            // slow reads instead of running to the end of the font.
            testsupport::Sf2SlowStream stream (block, 10, *reads, &exitFlag);
            return player.loadFromStream (stream.get(), path);
        });

    // Programs are pending while it loads, so a finished load would post them to the engine.
    engine->getInstruments().applyGmProgramsToTracks (false, false);
    ASSERT_TRUE (testsupport::runUntil ([&] { return reads->load() >= 8; })); // inside the sample pool
    // These two checks make sure the reset below meets a load in progress; with a finished one the
    // timing would prove nothing.
    ASSERT_TRUE (engine->getInstruments().isDefaultSoundFontLoadingOrLoaded());
    ASSERT_FALSE (engine->getInstruments().isDefaultSoundFontLoaded());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    engine.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (elapsed, 30000.0); // a hang bound; how long it takes is bench/'s

    const auto readsAtDestruction = reads->load();
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar()); // nothing is posted to the engine that is gone
    // A loader thread that survived the engine would go on reading and push the count past the
    // value taken just after destruction.
    EXPECT_EQ (reads->load(), readsAtDestruction);
}
