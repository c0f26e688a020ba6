/*
 * Tests the switch between the Live Mix, played from MIDI, and the mastered reference, an audio
 * file. On update the switch reads from the engine which of them plays, tells the workspace and
 * mixer views, and may start a fade-in on the master gain. The fade then advances through
 * stepFade, using a clock the test supplies. An update has to come before the move to the
 * reference, because a first evaluation starts no fade. Recording views stand in for the real user
 * interface and count what they are told.
 */
#include "main/MasterReferenceSwitch.h"

#include "engine/AudioEngine.h"
#include "main/generation/GenerationFixtures.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

// Builds a mixer tree with one track for each volume and mute pair. The optional audio track has
// volume 0, so it would pull the average down if it were wrongly counted among the MIDI tracks.
juce::ValueTree mixerWith (std::initializer_list<std::pair<double, bool>> tracks, bool withAudioTrack = false)
{
    juce::ValueTree mixer (IDs::MIXER);

    for (const auto& [volume, muted] : tracks)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::volume, volume, nullptr);
        track.setProperty (IDs::mute, muted, nullptr);
        mixer.appendChild (track, nullptr);
    }

    if (withAudioTrack)
    {
        juce::ValueTree audio (IDs::TRACK);
        audio.setProperty (IDs::trackType, "audio", nullptr);
        audio.setProperty (IDs::volume, 0.0, nullptr);
        mixer.appendChild (audio, nullptr);
    }

    return mixer;
}

// Stands in for the workspace and the mixer. It counts the calls and keeps the last state shown,
// which the switch reads back to find out whether a view is up to date.
struct RecordingViews : MasterReferenceSwitch::Views
{
    bool arrangementShowsReference() override { return arrangementFlag; }
    void showReferenceInWorkspace (bool active) override
    {
        ++workspaceCalls;
        // When turned off, the call is counted but the flag stays as it was, like an arrangement
        // that has not caught up yet.
        if (arrangementFollows)
            arrangementFlag = active;
    }
    bool hasMixer() override { return true; }
    bool mixerShowsReference() override { return mixerFlag; }
    void showReferenceInMixer (bool active, bool canSwitch) override
    {
        ++mixerCalls;
        mixerFlag = active;
        mixerCanSwitch = canSwitch;
    }

    bool arrangementFlag = false, arrangementFollows = true, mixerFlag = false, mixerCanSwitch = false;
    int workspaceCalls = 0, mixerCalls = 0;
};

class MasterReferenceSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.prepareToPlay (512, 44100.0);
        // Both a MIDI song and an audio file are loaded, so there are two sources to switch
        // between.
        ASSERT_TRUE (engine.getPlayback().loadMidiFile (testsupport::writeMidiSong (temp.getChildFile ("song.mid"), { { "Keys", 0, 0 } }, 4, 120.0)));
        ASSERT_TRUE (engine.getPlayback().loadAudioFile (testsupport::writeSineWav (temp.getChildFile ("song.wav"), 0.2f, 4.0)));
        engine.getLiveRender().setMasterGain (1.0f);
        // Faders of 1.0 and 0.2 give the fade factor 0.33 that the fade tests expect.
        referenceSwitch.setMixerNode (mixerWith ({ { 1.0, false }, { 0.2, false } }));
        // Time stands still until a test moves nowMs, so the fade can be checked at exact moments.
        referenceSwitch.setClock ([this] { return nowMs; });
    }

    void TearDown() override { engine.getPlayback().stop(); }

    /** Playing the Live Mix, known to the switch. */
    void playLiveMix()
    {
        engine.getPlayback().setMidiSequenceMode (true);
        engine.getPlayback().play();
        ASSERT_TRUE (hxv::isRunning (engine.getTransport().getState()));
        // Lets the switch see the Live Mix playing. Without this the later move would be its first
        // evaluation and would start no fade.
        referenceSwitch.update (true);
        ASSERT_FALSE (referenceSwitch.isMasterActive());
    }

    // Changes the source in the engine first and then evaluates, since the switch learns of the
    // move from update. The fade starts at the current nowMs.
    void moveToReference()
    {
        engine.getPlayback().setMidiSequenceMode (false);
        referenceSwitch.update (true);
    }

    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    RecordingViews views;
    // Declared after the engine and the views it is given, so it is destroyed before them.
    MasterReferenceSwitch referenceSwitch { engine, views };
    double nowMs = 1000.0;
};
} // namespace

TEST (MasterReferenceFade, FactorFromTheMidiTrackFaders)
{
    struct Case
    {
        const char* name;
        juce::ValueTree mixer;
        float factor;
    };
    // The expected values fit 0.55 times the average fader, held between 0.18 and 0.45. Faders 1.0
    // and 0.2 average 0.6 and give 0.33; two at 2.0 would give 1.1 and stop at 0.45. A muted track
    // counts as 0 and gives the lower limit, while having no MIDI track at all gives 0.25.
    const Case cases[] = {
        { "1.0 and 0.2", mixerWith ({ { 1.0, false }, { 0.2, false } }, true), 0.33f },
        { "one muted", mixerWith ({ { 1.0, true } }), 0.18f },
        { "no MIDI track", mixerWith ({}, true), 0.25f },
        { "no mixer", juce::ValueTree(), 0.25f },
        { "loud", mixerWith ({ { 2.0, false }, { 2.0, false } }), 0.45f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (MasterReferenceSwitch::fadeFactor (c.mixer), c.factor, 1.0e-6f);
    }

    // A track without a volume counts as 0.8.
    auto mixer = mixerWith ({ { 1.0, false } });
    // The child refers to the same node as the tree, so the mixer passed on really lacks the
    // volume. 0.8 then gives 0.44.
    mixer.getChild (0).removeProperty (IDs::volume, nullptr);
    EXPECT_NEAR (MasterReferenceSwitch::fadeFactor (mixer), 0.44f, 1.0e-6f);
}

TEST_F (MasterReferenceSwitchTest, MovingOntoTheReferenceWhilePlayingFadesIn)
{
    playLiveMix();
    moveToReference();

    EXPECT_TRUE (referenceSwitch.isMasterActive());
    EXPECT_TRUE (referenceSwitch.isGainOverridden());
    // The gain drops at once to 1.0 * 0.33, before the first fade step, and rises back from there.
    EXPECT_NEAR (engine.getLiveRender().getMasterGain(), 0.33f, 1.0e-6f);

    struct Step
    {
        double atMs;
        float gain;
        bool overridden;
    };
    // The gain climbs from 0.33 to 1.0 over 400 ms. Halfway it is 0.33 + 0.67 * 0.5 = 0.665, and
    // at the end the override is over.
    const Step steps[] = { { 1200.0, 0.665f, true }, { 1300.0, 0.33f + 0.67f * 0.84375f, true }, { 1400.0, 1.0f, false } };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.atMs);
        nowMs = s.atMs;
        // Updates go on during a fade. One that finds the reference still playing must not start
        // the fade again, or the gains below would not match.
        referenceSwitch.update (true);
        referenceSwitch.stepFade();
        EXPECT_NEAR (engine.getLiveRender().getMasterGain(), s.gain, 1.0e-5f);
        EXPECT_EQ (referenceSwitch.isGainOverridden(), s.overridden);
    }
}

TEST_F (MasterReferenceSwitchTest, AnOutsideChangeEndsTheFadeAndStays)
{
    playLiveMix();
    moveToReference();
    nowMs += 100.0;
    referenceSwitch.stepFade();

    const float moved = engine.getLiveRender().getMasterGain() + 0.05f;
    // Plays the part of a user who moves the master fader by more than the ramp's tolerance.
    engine.getLiveRender().setMasterGain (moved);
    nowMs += 100.0;
    referenceSwitch.stepFade();

    EXPECT_FALSE (referenceSwitch.isGainOverridden());
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), moved);

    // Back on the Live Mix the user's value stays too.
    engine.getPlayback().setMidiSequenceMode (true);
    // Nothing is restored here, because the fade gave up its saved gain when it gave way to the
    // user.
    referenceSwitch.update (true);
    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), moved);
}

TEST_F (MasterReferenceSwitchTest, ReturningToTheLiveMixRestoresTheGainAtOnce)
{
    // Set before the move, so this is the gain the switch has to save, and it differs from the
    // fixture's 1.0.
    engine.getLiveRender().setMasterGain (0.9f);
    playLiveMix();
    moveToReference();
    nowMs += 200.0;
    referenceSwitch.stepFade();
    // Makes sure the fade is still under way; otherwise the gain would already be 0.9 and the
    // restoring would prove nothing.
    ASSERT_LT (engine.getLiveRender().getMasterGain(), 0.9f);

    engine.getPlayback().setMidiSequenceMode (true);
    referenceSwitch.update (true);

    EXPECT_FLOAT_EQ (engine.getLiveRender().getMasterGain(), 0.9f);
    EXPECT_FALSE (referenceSwitch.isGainOverridden());
}

TEST_F (MasterReferenceSwitchTest, CasesThatStartNoFade)
{
    struct Case
    {
        const char* name;
        bool play, allowFade, exporting, knownFirst;
        float gain;
    };
    // Each row breaks one condition for a fade. Exactly 0.08 is still too quiet, so the gain must
    // lie above that value. In the last row the switch has seen nothing before the reference.
    const Case cases[] = {
        { "stopped", false, true, false, true, 1.0f },
        { "quiet master", true, true, false, true, 0.05f },
        { "exactly 0.08", true, true, false, true, 0.08f },
        { "fade not allowed", true, false, false, true, 1.0f },
        { "live mix bounce", true, true, true, true, 1.0f },
        { "first evaluation", true, true, false, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every row gets its own engine, views and switch, so no earlier source or gain carries
        // over. The song files are the ones written by SetUp.
        hxv::AudioEngine e;
        e.prepareToPlay (512, 44100.0);
        ASSERT_TRUE (e.getPlayback().loadMidiFile (temp.getChildFile ("song.mid")));
        ASSERT_TRUE (e.getPlayback().loadAudioFile (temp.getChildFile ("song.wav")));
        e.getLiveRender().setMasterGain (c.gain);
        RecordingViews v;
        MasterReferenceSwitch s (e, v);
        s.setLiveMixExportRunning (c.exporting);
        e.getPlayback().setMidiSequenceMode (true);

        if (c.play)
            e.getPlayback().play();

        // Skipped for the first evaluation case, so that the update after the move is the first
        // one the switch gets.
        if (c.knownFirst)
            s.update (true);

        e.getPlayback().setMidiSequenceMode (false);
        s.update (c.allowFade);

        EXPECT_TRUE (s.isMasterActive());
        EXPECT_FALSE (s.isGainOverridden());
        // The switch to the reference does happen in these cases; it just leaves the master gain
        // untouched.
        EXPECT_FLOAT_EQ (e.getLiveRender().getMasterGain(), c.gain);
        e.getPlayback().stop();
    }
}

TEST_F (MasterReferenceSwitchTest, TheViewsFollowWhatPlays)
{
    // The first evaluation always publishes.
    referenceSwitch.update (false);
    EXPECT_EQ (views.workspaceCalls, 1);
    EXPECT_EQ (views.mixerCalls, 1);
    EXPECT_TRUE (views.mixerFlag);
    EXPECT_TRUE (views.mixerCanSwitch);

    // Nothing changed: nothing is sent again.
    referenceSwitch.update (false);
    EXPECT_EQ (views.workspaceCalls, 1);
    EXPECT_EQ (views.mixerCalls, 1);

    // An arrangement that has not caught up is told again on every evaluation.
    views.arrangementFollows = false;
    views.arrangementFlag = false;
    referenceSwitch.update (false);
    referenceSwitch.update (false);
    // One call from the start plus two from the updates that found the arrangement behind. The
    // mixer was already right and is not told again, so the views are checked separately.
    EXPECT_EQ (views.workspaceCalls, 3);
    EXPECT_EQ (views.mixerCalls, 1);

    // A mixer that shows something else is corrected.
    views.mixerFlag = false;
    referenceSwitch.update (false);
    EXPECT_EQ (views.mixerCalls, 2);
    EXPECT_TRUE (views.mixerFlag);
}

TEST (MasterReferenceSwitch, WithOnlyAMasteredFileTheReferenceStays)
{
    testsupport::TempFolder temp;
    hxv::AudioEngine engine;
    RecordingViews views;
    MasterReferenceSwitch referenceSwitch (engine, views);
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (testsupport::writeSineWav (temp.getChildFile ("song.wav"), 0.2f, 1.0)));

    // Asks for the Live Mix although no MIDI song is loaded. The reference must stay active, and
    // switching is reported as impossible.
    engine.getPlayback().setMidiSequenceMode (true);
    referenceSwitch.update (true);

    EXPECT_TRUE (referenceSwitch.isMasterActive());
    EXPECT_FALSE (referenceSwitch.canSwitch());
}
