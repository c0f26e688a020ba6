/*
 * Generates a song through the workflow against a running backend, then compares the project's
 * tracks, the engine's slots and the bus chains with the instruments the result names, and at last
 * renders blocks to hear them. The engine is prepared and the bus chains are set before the
 * generation is requested. The walk over the tracks gathers the slot numbers in slotsUsed, and the
 * rendering loop then follows the peaks of just those slots.
 */
#include "WorkflowStandInRig.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using testsupport::runUntil;

// With the real stand-in: the instruments a result names reach the tracks, and each track plays
// through them on a slot of its own, routed into its bus and that bus's chain.

namespace
{
namespace IDs = Project::IDs;

constexpr double rate = 44100.0;
constexpr int block = 512;

// One enabled unit, so a bus whose chain reached the engine shows a size of exactly 1 further
// down.
const char* const gainUnit = R"([{"type": "gain", "display_name": "Trim", "enabled": true, "parameters": {"gain_db": -1.0}}])";
} // namespace

TEST (IntegrationResultInstruments, AGeneratedSongPlaysThroughTheSoundFontTheResultNames)
{
    testsupport::WorkflowStandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    auto& app = rig.app;
    app.engine.prepareToPlay (block, rate);

    for (auto* bus : { "drums", "bass", "melodic" })
        app.project().getFxChains().setFxChainFromJson (bus, gainUnit);

    app.workflow.generateRequested ("neo soul 90 BPM");
    // A message box ends the wait as well, so a generation that fails with one is reported with
    // its text and does not use up the 60 seconds.
    ASSERT_TRUE (runUntil ([&] { return ! app.host.applied.empty() || ! app.host.boxes.empty(); }, 60000))
        << rig.backend.getLog();
    ASSERT_TRUE (app.host.boxes.empty()) << app.host.boxes[0].message;

    const auto& result = app.host.applied[0].first;
    ASSERT_TRUE (result.instrumentsUsed.isArray() && result.instrumentsUsed.size() > 0)
        << "the stand-in found no SoundFont to name";
    const auto fontPath = result.instrumentsUsed[0].getProperty ("path", {}).toString();
    // The expected id is the prefix followed by the full path: /fonts/a.sf2 becomes
    // sf2:/fonts/a.sf2.
    const auto fontId = "sf2:" + juce::File (fontPath).getFullPathName();

    std::set<int> slotsUsed;
    int pitchedTracks = 0;

    for (const auto& node : app.project().getMixerNode())
    {
        // Audio tracks and children of other types are passed over, so they count neither in
        // slotsUsed nor in pitchedTracks.
        if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node))
            continue;

        const auto name = node.getProperty (IDs::name).toString();
        const auto id = node.getProperty (IDs::instrumentId).toString();
        const int slotIndex = getTrackMidiChannel (app.project(), node.getProperty (IDs::index, 0));
        SCOPED_TRACE (name + " on slot " + juce::String (slotIndex));

        // The second member of insert's result is false when the number was already in the set,
        // which is how a shared slot shows.
        EXPECT_TRUE (slotsUsed.insert (slotIndex).second) << "two tracks share a slot";
        auto* slot = app.engine.getSlots().getTrackSlot (slotIndex);
        ASSERT_NE (slot, nullptr);
        EXPECT_EQ (slot->getTrackName(), name);
        EXPECT_EQ (slot->getInstrumentKind(), hxv::InstrumentKind::soundFont);

        // Slots count from zero, so 9 is General MIDI's drum channel 10. This track keeps its own
        // kind of id and is left out of the pitched count.
        if (slotIndex == 9)
        {
            EXPECT_TRUE (id.startsWith ("gm_program:") || id.startsWith ("midi:")) << id; // drums keep the kit
            EXPECT_EQ (slot->getBusIndex(), hxv::FxChains::busIndexForName ("drums"));
            continue;
        }

        ++pitchedTracks;
        EXPECT_EQ (id, fontId);
        EXPECT_EQ (slot->getInstrumentId(), fontId);
        EXPECT_EQ (node.getProperty (IDs::path).toString(), juce::File (fontPath).getFullPathName());
        // The track name decides the bus: only "Bass" goes to the bass bus, the other pitched
        // tracks go to the melodic one.
        EXPECT_EQ (slot->getBusIndex(), hxv::FxChains::busIndexForName (name == "Bass" ? "bass" : "melodic"));
    }

    // Without this count the loop above would also pass on a project with no pitched tracks.
    EXPECT_EQ (pitchedTracks, 4);

    for (auto* bus : { "drums", "bass", "melodic" })
    {
        SCOPED_TRACE (bus);
        const auto chain = app.engine.getFxChains().getBusFxChain (hxv::FxChains::busIndexForName (bus));
        ASSERT_NE (chain, nullptr);
        EXPECT_EQ (chain->units.size(), 1u);
    }

    // The live mix sounds, and every track's slot takes part in it somewhere in the song.
    app.engine.getPlayback().setMidiSequenceMode (true);
    app.engine.getPlayback().setPosition (0.0, true);
    app.engine.getPlayback().play();

    std::map<int, float> loudest;
    juce::AudioBuffer<float> buffer (2, block);
    float sum = 0.0f;
    // Whole blocks that fit in the song, as the upper limit of the rendering: 10 s gives 441000 /
    // 512 = 861.3, so 861 blocks.
    const int blocks = (int) (result.duration * rate / block);
    int rendered = 0;

    for (; rendered < blocks; ++rendered)
    {
        // The sizes are compared first because all_of is true for an empty map; before the first
        // block that alone would end the loop with nothing rendered.
        if (loudest.size() == slotsUsed.size()
            && std::all_of (loudest.begin(), loudest.end(), [] (const auto& entry) { return entry.second > 0.001f; }))
            break;

        buffer.clear();
        juce::AudioSourceChannelInfo info (&buffer, 0, block);
        app.engine.getNextAudioBlock (info);
        sum += buffer.getRMSLevel (0, 0, block);

        // The highest peak so far is kept, since a track may rest in the current block. A slot's
        // first entry starts from 0.
        for (const int s : slotsUsed)
            loudest[s] = juce::jmax (loudest[s], app.engine.getSlots().getTrackSlot (s)->getPeak());
    }

    app.engine.getPlayback().stop();
    ASSERT_GT (rendered, 0);
    // The mean of the left channel's block levels, over the blocks really rendered. -50 dB is a
    // gain of about 0.003.
    EXPECT_GT (juce::Decibels::gainToDecibels (sum / (float) rendered), -50.0f);

    for (const auto& [s, peak] : loudest)
    {
        SCOPED_TRACE ("slot " + juce::String (s));
        EXPECT_GT (peak, 0.001f);
    }
}
