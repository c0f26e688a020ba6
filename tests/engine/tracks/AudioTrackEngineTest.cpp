/*
 * Checks how the engine manages its tracks: ids and names, setting limits, input needs, effect
 * chains and the release of replaced objects. Tests change a track by id through the engine, then
 * read it back as a state record or directly from the track node's atomics. Chains are compared by
 * pointer to tell a kept chain from a rebuilt one. Lists and chains taken out of use stay alive
 * until collectRetired runs and no one else holds them, which the later tests follow with weak
 * pointers.
 */
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Parses afresh on each call, so two calls give separate objects with equal content. A chain kept
// across them must have been matched by content and not by identity.
juce::var chainUnits (const juce::String& json)
{
    return juce::JSON::parse (json);
}

const juce::String twoUnits = R"([{"type":"eq","id":"eq1","parameters":{"low_gain":3}},
                                   {"type":"compressor","id":"c1","parameters":{"threshold":-20}}])";
} // namespace

TEST (AudioTrackEngineTest, NewTracksTakeTheNextFreeIdAndANumberedName)
{
    hxv::AudioTrackEngine engine;
    // An id of 0 asks the engine to choose one.
    EXPECT_EQ (engine.addTrack ("", 0), 1);
    EXPECT_EQ (engine.addTrack ("Drums", 5), 5);
    // The next id follows the highest one in use: after 1 and 5 it is 6, and the gap at 2 to 4 is
    // not filled.
    EXPECT_EQ (engine.addTrack ("", 0), 6);
    EXPECT_EQ (engine.getTrackIds(), (std::vector<int> { 1, 5, 6 }));

    hxv::AudioTrackState state;
    ASSERT_TRUE (engine.getTrackState (1, state));
    EXPECT_EQ (state.name, "Audio 1");
    ASSERT_TRUE (engine.getTrackState (6, state));
    // The number in a default name is the track's id, not its position; this is the third track.
    EXPECT_EQ (state.name, "Audio 6");
    EXPECT_FALSE (engine.getTrackState (2, state));
}

TEST (AudioTrackEngineTest, AddingAnExistingIdOnlyRenamesTheTrack)
{
    hxv::AudioTrackEngine engine;
    engine.addTrack ("Drums", 5);
    engine.setTrackGain (5, 0.5f);
    engine.setTrackArmed (5, true);

    EXPECT_EQ (engine.addTrack ("Lead Vox", 5), 5);
    // An empty name leaves the current one alone, so the track is still called Lead Vox below.
    EXPECT_EQ (engine.addTrack ("", 5), 5);
    EXPECT_EQ (engine.getTrackCount(), 1);

    auto node = engine.findTrack (5);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->getName(), "Lead Vox");
    // The rename also refreshed the vocal flag, since Drums does not count as a vocal name.
    EXPECT_TRUE (node->isVocal.load());
    EXPECT_FLOAT_EQ (node->volume.load(), 0.5f);
    EXPECT_TRUE (node->armed.load());
}

TEST (AudioTrackEngineTest, VocalTracksAreKnownByTheirName)
{
    const std::pair<const char*, bool> cases[] = {
        { "Mic 2", true }, { "BACKING VOCALS", true }, { "Lead", true }, { "Voice memo", true },
        { "Singer", true }, { "Vox", true }, { "Bass", false }, { "Drums", false }, { "Audio 3", false },
    };

    hxv::AudioTrackEngine engine;
    // One track is renamed through the whole list, so the flag must also go off again, as in the
    // step from Vox to Bass. The match ignores case.
    const int id = engine.addTrack ("", 0);
    for (const auto& [name, vocal] : cases)
    {
        SCOPED_TRACE (name);
        engine.setTrackName (id, name);
        EXPECT_EQ (engine.findTrack (id)->isVocal.load(), vocal);
    }
}

TEST (AudioTrackEngineTest, SettersClampEachValueToItsRange)
{
    // Being constexpr, it can be passed by value inside the lambdas below without a capture.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    using Node = hxv::AudioTrackEngine::TrackNode;

    struct Case
    {
        const char* what;
        std::function<void (hxv::AudioTrackEngine&, int)> set;
        // Integer settings are cast to float here so that one comparison serves the whole table.
        std::function<float (const Node&)> get;
        float expected;
    };

    // The gain limit 3.9810717 is +12 dB, from 10^(12/20). The high-pass is held to 20 to 2000 Hz,
    // but a negative value gives 0 instead of 20. NaN needs its own handling because it compares
    // false with both limits: it gives 0 for the high-pass and gain trim, and 20000 for the
    // low-pass. The two modes are stored as given, without a range check.
    const Case cases[] = {
        { "gain 5", [] (auto& e, int id) { e.setTrackGain (id, 5.0f); }, [] (const Node& n) { return n.volume.load(); }, 3.9810717f },
        { "gain -1", [] (auto& e, int id) { e.setTrackGain (id, -1.0f); }, [] (const Node& n) { return n.volume.load(); }, 0.0f },
        { "pan 2", [] (auto& e, int id) { e.setTrackPan (id, 2.0f); }, [] (const Node& n) { return n.pan.load(); }, 1.0f },
        { "high-pass 10", [] (auto& e, int id) { e.setTrackHighPassHz (id, 10.0f); }, [] (const Node& n) { return n.hpfCutoffHz.load(); }, 20.0f },
        { "high-pass -3", [] (auto& e, int id) { e.setTrackHighPassHz (id, -3.0f); }, [] (const Node& n) { return n.hpfCutoffHz.load(); }, 0.0f },
        { "high-pass 5000", [] (auto& e, int id) { e.setTrackHighPassHz (id, 5000.0f); }, [] (const Node& n) { return n.hpfCutoffHz.load(); }, 2000.0f },
        { "high-pass NaN", [] (auto& e, int id) { e.setTrackHighPassHz (id, nan); }, [] (const Node& n) { return n.hpfCutoffHz.load(); }, 0.0f },
        { "low-pass 100", [] (auto& e, int id) { e.setTrackLowPassHz (id, 100.0f); }, [] (const Node& n) { return n.lpfCutoffHz.load(); }, 400.0f },
        { "low-pass NaN", [] (auto& e, int id) { e.setTrackLowPassHz (id, nan); }, [] (const Node& n) { return n.lpfCutoffHz.load(); }, 20000.0f },
        { "gain trim NaN", [] (auto& e, int id) { e.setTrackGainTrimDb (id, nan); }, [] (const Node& n) { return n.gainTrimDb.load(); }, 0.0f },
        { "gain trim 30", [] (auto& e, int id) { e.setTrackGainTrimDb (id, 30.0f); }, [] (const Node& n) { return n.gainTrimDb.load(); }, 24.0f },
        { "input trim -30", [] (auto& e, int id) { e.setTrackInputTrimDb (id, -30.0f); }, [] (const Node& n) { return n.inputTrimDb.load(); }, -24.0f },
        { "send A 2", [] (auto& e, int id) { e.setTrackSend (id, 0, 2.0f); }, [] (const Node& n) { return n.sendA.load(); }, 1.0f },
        { "send 2 is no send", [] (auto& e, int id) { e.setTrackSend (id, 2, 0.5f); }, [] (const Node& n) { return n.sendA.load() + n.sendB.load(); }, 0.0f },
        { "input channel -4", [] (auto& e, int id) { e.setTrackInput (id, -4, true); }, [] (const Node& n) { return (float) n.inputChannel.load(); }, 0.0f },
        { "hpf mode 7 is kept", [] (auto& e, int id) { e.setTrackHpfMode (id, 7); }, [] (const Node& n) { return (float) n.hpfMode.load(); }, 7.0f },
        { "monitor mode 9 is kept", [] (auto& e, int id) { e.setTrackMonitorMode (id, 9); }, [] (const Node& n) { return (float) n.monitorMode.load(); }, 9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh engine for each case keeps one setting from hiding the effect of another.
        hxv::AudioTrackEngine engine;
        const int id = engine.addTrack ("", 0);
        c.set (engine, id);
        EXPECT_FLOAT_EQ (c.get (*engine.findTrack (id)), c.expected);
        c.set (engine, 99); // unknown ids are ignored
    }
}

TEST (AudioTrackEngineTest, ApplyTrackStateCreatesTheTrackAndSetsEverySetting)
{
    hxv::AudioTrackEngine engine;
    hxv::AudioTrackState in;
    in.id = 3;
    in.name = "Guitar";
    // Outside the limit on purpose, as is the high-pass of 10 below: a state record must go
    // through the same limits as the single setters.
    in.volume = 9.0f;
    in.pan = -0.5f;
    in.solo = true;
    in.hpfCutoffHz = 10.0f;
    in.lpfCutoffHz = 8000.0f;
    in.inputChannel = 2;
    in.stereoInput = true;
    in.monitorMode = 2;
    in.sendB = 0.25f;
    engine.applyTrackState (in);

    hxv::AudioTrackState out;
    ASSERT_TRUE (engine.getTrackState (3, out));
    EXPECT_EQ (out.name, "Guitar");
    EXPECT_FLOAT_EQ (out.volume, 3.9810717f);
    EXPECT_FLOAT_EQ (out.pan, -0.5f);
    EXPECT_TRUE (out.solo);
    EXPECT_FLOAT_EQ (out.hpfCutoffHz, 20.0f);
    EXPECT_FLOAT_EQ (out.lpfCutoffHz, 8000.0f);
    EXPECT_EQ (out.inputChannel, 2);
    EXPECT_TRUE (out.stereoInput);
    EXPECT_EQ (out.monitorMode, 2);
    EXPECT_FLOAT_EQ (out.sendB, 0.25f);
    EXPECT_TRUE (engine.anySolo());
    // Send 0 is sendA and send 1 is sendB; only sendB was given a level.
    EXPECT_TRUE (engine.hasActiveSend (1));
    EXPECT_FALSE (engine.hasActiveSend (0));

    // An empty name keeps the one the track has.
    in.name = {};
    engine.applyTrackState (in);
    ASSERT_TRUE (engine.getTrackState (3, out));
    EXPECT_EQ (out.name, "Guitar");
    // The id given in the state counts as taken, so the next free one is 4.
    EXPECT_EQ (engine.addTrack ("", 0), 4);
}

TEST (AudioTrackEngineTest, RequiredInputChannelsFollowTheArmedTracks)
{
    struct Case
    {
        int channel;
        bool stereo, armed;
        int expected;
    };
    // Channels count from 0, so a mono input on channel 3 needs 4 channels and a stereo one, which
    // also uses channel 4, needs 5. The result stays within 1 to 16: channel 20 would need 21 and
    // gives 16, and with nothing armed it is 1.
    const Case cases[] = {
        { 3, true, true, 5 }, { 3, false, true, 4 }, { 3, true, false, 1 }, { 20, false, true, 16 }, { 0, false, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channel) + (c.stereo ? " stereo" : " mono") + (c.armed ? " armed" : ""));
        hxv::AudioTrackEngine engine;
        const int id = engine.addTrack ("", 0);
        // A second, unarmed track must not change the result.
        engine.addTrack ("", 0);
        engine.setTrackInput (id, c.channel, c.stereo);
        engine.setTrackArmed (id, c.armed);
        EXPECT_EQ (engine.getRequiredInputChannels(), c.expected);
        EXPECT_EQ (engine.hasArmedTracks(), c.armed);
    }
}

TEST (AudioTrackEngineTest, AnUnchangedChainIsKeptAndAnEditedOneIsRebuilt)
{
    hxv::AudioTrackEngine engine;
    // Prepared before the chain is set, so the chain is built for 48000 Hz, as checked below.
    engine.prepareToPlay (48000.0, 512);
    const int id = engine.addTrack ("", 0);
    ASSERT_TRUE (engine.setTrackFxChain (id, chainUnits (twoUnits)));
    // Holding this pointer keeps the old chain alive, so a rebuilt chain cannot land at the same
    // address and pass for the old one.
    const auto first = engine.findTrack (id)->getFxChain();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (engine.getTrackFxUnitCount (id), 2);
    EXPECT_DOUBLE_EQ (first->sampleRate, 48000.0);

    ASSERT_TRUE (engine.setTrackFxChain (id, chainUnits (twoUnits)));
    EXPECT_EQ (engine.findTrack (id)->getFxChain(), first);

    EXPECT_TRUE (engine.setTrackFxParameter (id, "c1", "threshold", -30.0f));
    EXPECT_FALSE (engine.setTrackFxParameter (id, "nope", "threshold", -30.0f));
    EXPECT_FALSE (engine.setTrackFxParameter (42, "c1", "threshold", -30.0f));
    // The text is the same as before, but the live threshold is now -30 and the text says -20.
    // Keeping the chain on the strength of equal text would leave the edit in place.
    ASSERT_TRUE (engine.setTrackFxChain (id, chainUnits (twoUnits)));
    EXPECT_NE (engine.findTrack (id)->getFxChain(), first);

    // A new rate rebuilds the chain when the engine is prepared again.
    const auto second = engine.findTrack (id)->getFxChain();
    engine.prepareToPlay (44100.0, 512);
    const auto third = engine.findTrack (id)->getFxChain();
    ASSERT_NE (third, nullptr);
    EXPECT_NE (third, second);
    EXPECT_DOUBLE_EQ (third->sampleRate, 44100.0);
    EXPECT_EQ (third->units.size(), 2u);
}

TEST (AudioTrackEngineTest, ChainTextThatIsBlankOrNotJsonRemovesTheChain)
{
    // Four ways to end up without units: only white space, broken JSON, an empty array, and valid
    // JSON that is an object instead of an array.
    const char* texts[] = { "   \n\t", "this is { not json", "[]", "{\"type\":\"eq\"}" };
    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        hxv::AudioTrackEngine engine;
        const int id = engine.addTrack ("", 0);
        ASSERT_TRUE (engine.setTrackFxChainJson (id, twoUnits));
        ASSERT_EQ (engine.getTrackFxUnitCount (id), 2);
        // True means that the track exists, not that the text was usable; the unknown id below
        // gives false for the same text.
        EXPECT_TRUE (engine.setTrackFxChainJson (id, text));
        EXPECT_EQ (engine.findTrack (id)->getFxChain(), nullptr);
        EXPECT_FALSE (engine.setTrackFxChainJson (id + 1, text));
    }
}

TEST (AudioTrackEngineTest, RetiredObjectsAreFreedOnlyOnceNoSnapshotHoldsThem)
{
    hxv::AudioTrackEngine engine;
    const int id = engine.addTrack ("", 0);
    ASSERT_TRUE (engine.setTrackFxChainJson (id, twoUnits));
    // Clears whatever the setup itself retired, so that the counts below come from the removal
    // alone.
    engine.collectRetired();

    // What a block holds while it renders: the list and the track's chain.
    auto heldList = engine.getTrackListSnapshot();
    auto heldChain = heldList->front()->getFxChain();
    // Weak pointers show when the objects die without keeping them alive themselves.
    std::weak_ptr<hxv::TrackFxChain> watchChain = heldChain;
    std::weak_ptr<const hxv::AudioTrackEngine::TrackList> watchList = heldList;

    ASSERT_TRUE (engine.removeTrack (id));
    EXPECT_FALSE (engine.removeTrack (id));
    EXPECT_EQ (engine.getTrackCount(), 0);
    // Both objects are still held above, as during a render, so nothing may be freed although the
    // track has already left the list.
    EXPECT_EQ (engine.collectRetired(), 0);
    EXPECT_FALSE (watchChain.expired());

    heldChain.reset();
    heldList.reset();
    // The engine keeps its own reference to retired objects, so dropping the last outside one does
    // not destroy them on the thread that lets go. That happens in collectRetired.
    EXPECT_FALSE (watchChain.expired()) << "the last release waits for the message thread";
    EXPECT_EQ (engine.collectRetired(), 2);
    EXPECT_TRUE (watchChain.expired());
    EXPECT_TRUE (watchList.expired());
    // Freed objects leave the retired store, so a second call finds nothing.
    EXPECT_EQ (engine.collectRetired(), 0);
}

TEST (AudioTrackEngineTest, ClearTracksEmptiesTheListAndStartsTheIdsAgain)
{
    hxv::AudioTrackEngine engine;
    engine.addTrack ("", 0);
    const int armed = engine.addTrack ("Vox", 7);
    engine.setTrackArmed (armed, true);
    engine.setTrackFxChainJson (armed, twoUnits);

    engine.clearTracks();
    EXPECT_EQ (engine.getTrackCount(), 0);
    EXPECT_FALSE (engine.hasArmedTracks());
    // Clearing forgets the earlier ids, so numbering starts at 1 again and not at 8.
    EXPECT_EQ (engine.addTrack ("", 0), 1);
    // Only a lower bound, since the setup calls were not followed by a collection and may have
    // retired objects of their own.
    EXPECT_GE (engine.collectRetired(), 2);
}
