/*
 * Carries effect chains from the project to the audio engine, suggests a gain for a new clip, and
 * tells whether the session holds content and whether a master export must be rendered. Chains are
 * kept in the project as JSON text. pushFxChainsToEngine sends them all, while pushFxChainToEngine
 * and setRunningFxParameter act on one chain key, which targetOf first resolves to a bus, a MIDI
 * slot or an audio track. Both push methods release retired chains once the new ones are set.
 */
#include "main/common/SessionSync.h"

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "engine/core/LevelMeter.h"
#include "engine/tracks/AudioTrackNode.h"
#include "main/common/BackendPaths.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

#include <array>
#include <cmath>

namespace IDs = Project::IDs;

namespace
{
constexpr const char* busNames[] = { "master", "drums", "bass", "melodic" };
constexpr float targetRmsDb = -18.0f;
constexpr float peakCeilingDb = -3.0f;
constexpr float largestBoostDb = 24.0f;
constexpr float silenceFloorDb = -65.0f;
// A suggested change of this size or less counts as none.
constexpr float smallestGainChangeDb = 0.05f;
// Used when the audio comes with no positive sample rate.
constexpr double unknownSampleRate = 44100.0;

juce::var emptyList()
{
    return juce::var (juce::Array<juce::var>());
}

/** A chain's JSON text as a list; anything else is an empty list. */
juce::var chainFromJson (const juce::String& json)
{
    // Text that fails to parse also ends as an empty list, so the result is an array in every
    // case. setRunningFxParameter relies on that when it uses getArray() without a null test.
    auto parsed = util::parseJson (json);
    return parsed.isArray() ? parsed : emptyList();
}
} // namespace

SessionSync::SessionSync (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state), engine (audioEngine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

// The range is not checked here; pushFxChainsToEngine tests for 0 to 15 before it uses the
// channel.
int SessionSync::getTrackMidiChannel (int trackIndex) const
{
    return Project::trackEngineSlot (appState.getProjectState().getTracks().getTrack (trackIndex));
}

void SessionSync::pushFxChainsToEngine()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();

    for (auto* bus : busNames)
        engine.getFxChains().setBusFxChain (bus, chainFromJson (project.getFxChains().fxBusToJson (bus)));

    // Marks the channels that some MIDI track claims in this pass, so the rest can be cleared at
    // the end.
    std::array<bool, 16> usedChannels {};
    int position = 0;

    for (const auto& node : project.getMixerNode())
    {
        if (! node.hasType (IDs::TRACK))
            continue;

        // Counts audio and MIDI tracks alike but no other nodes, so the third track has position
        // 2. It is used when a track has no index of its own, and must advance before the audio
        // branch leaves the loop.
        const int childPosition = position++;
        const int index = node.hasProperty (IDs::index) ? Project::Track (node).getIndex() : childPosition;

        if (Project::isAudioTrack (node))
        {
            if (const int id = node.getProperty (IDs::audioTrackId, -1); id > 0)
                engine.getAudioTrackEngine().setTrackFxChain (id, chainFromJson (project.getFxChains().getTrackFxChainJson (id, index)));

            continue;
        }

        const int channel = getTrackMidiChannel (index);

        if (! juce::isPositiveAndBelow (channel, 16))
            continue;

        // A negative index has no chain key, so an empty chain is sent. When two tracks share a
        // channel, the later one in the mixer is sent last.
        engine.getFxChains().setTrackFxChain (channel, chainFromJson (index >= 0 ? project.getFxChains().fxBusToJson (Project::makeTrackId (index)) : "[]"));
        usedChannels[(size_t) channel] = true;
    }

    // Without this, the chain of a removed or moved track would stay set on its old channel.
    for (int channel = 0; channel < 16; ++channel)
        if (! usedChannels[(size_t) channel])
            engine.getFxChains().clearTrackFxChain (channel);

    engine.getFxChains().releaseRetiredFxChains();
}

namespace
{
/** What plays a chain key: a bus name, a MIDI track's slot, or an audio track's id. */
struct ChainTarget
{
    juce::String bus;
    int slot = -1, audioTrackId = -1, trackIndex = -1;
};

/** "track_" or "audio_track_" followed by digits: that number, else -1. */
int numberAfter (const juce::String& key, const juce::String& prefix)
{
    const auto digits = key.substring (prefix.length());
    return key.startsWith (prefix) && digits.isNotEmpty() && digits.containsOnly ("0123456789") ? digits.getIntValue() : -1;
}

ChainTarget targetOf (const Project::ProjectState& project, const juce::String& key)
{
    ChainTarget target;

    if (hxv::FxChains::busIndexForName (key) >= 0)
    {
        target.bus = key;
        return target;
    }

    juce::ValueTree track;

    // Audio track ids count from 1 and track indexes from 0, hence the different tests. A "track_"
    // key can also lead to an audio track, which is then addressed by its id.
    if (const int id = numberAfter (key, "audio_track_"); id > 0)
        track = project.getAudioClips().getTrackByAudioTrackId (id);
    else if (const int index = numberAfter (key, "track_"); index >= 0)
        track = project.getTracks().getTrack (index);

    if (! track.isValid())
        return target;

    // Read from the track found, so an "audio_track_" key also learns its place, which
    // pushFxChainToEngine needs for the fallback chain.
    target.trackIndex = track.getProperty (IDs::index, -1);

    if (Project::isAudioTrack (track))
        target.audioTrackId = track.getProperty (IDs::audioTrackId, -1);
    else if (const int slot = Project::trackEngineSlot (track); juce::isPositiveAndBelow (slot, 16))
        target.slot = slot;

    return target;
}
} // namespace

void SessionSync::pushFxChainToEngine (Project::ProjectState& project, hxv::AudioEngine& engine,
                                       const juce::String& chainKey)
{
    const auto target = targetOf (project, chainKey);

    if (target.bus.isNotEmpty())
        engine.getFxChains().setBusFxChain (target.bus, chainFromJson (project.getFxChains().fxBusToJson (target.bus)));
    else if (target.audioTrackId > 0) // its own chain, else the one of its place
        engine.getAudioTrackEngine().setTrackFxChain (
            target.audioTrackId, chainFromJson (project.getFxChains().getTrackFxChainJson (target.audioTrackId, target.trackIndex)));
    else if (target.slot >= 0)
        engine.getFxChains().setTrackFxChain (target.slot, chainFromJson (project.getFxChains().fxBusToJson (Project::makeTrackId (target.trackIndex))));

    engine.getFxChains().releaseRetiredFxChains();
}

// Changes one value in the chain already playing, without sending the chain again. The engine's
// answer is passed on; true is also returned when the chain is not heard and there is nothing to
// change.
bool SessionSync::setRunningFxParameter (Project::ProjectState& project, hxv::AudioEngine& engine,
                                         const juce::String& chainKey, const juce::String& unitId,
                                         const juce::String& parameterId, float value)
{
    const auto target = targetOf (project, chainKey);

    if (target.bus.isNotEmpty())
        return engine.getFxChains().setBusFxParameter (target.bus, unitId, parameterId, value);

    if (target.audioTrackId > 0)
    {
        // A track with units of its own does not play the chain of its place.
        if (chainKey.startsWith ("track_")
            && ! chainFromJson (project.getFxChains().fxBusToJson (Project::makeAudioTrackId (target.audioTrackId))).getArray()->isEmpty())
            return true;

        return engine.getAudioTrackEngine().setTrackFxParameter (target.audioTrackId, unitId, parameterId, value);
    }

    if (target.slot >= 0)
        return engine.getFxChains().setTrackFxParameter (target.slot, unitId, parameterId, value);

    return true; // nothing plays the chain
}

void SessionSync::autoLevelClip (int trackIndex, const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();

    if (trackIndex < 0 || clipId.isEmpty())
        return;

    const int audioTrackId = project.getTracks().getAudioTrackId (trackIndex);

    if (audioTrackId <= 0)
        return;

    auto& tracks = engine.getAudioTrackEngine();
    hxv::AudioTrackEngine::DecodedAudioAsset asset;

    // Without decoded samples there is nothing to measure, and the clip keeps its gain.
    if (! tracks.getClipAsset (audioTrackId, clipId, asset) || asset.buffer == nullptr || asset.lengthSamples <= 0)
        return;

    const auto gain = suggestedClipGainDb (*asset.buffer, asset.sampleRate);

    // suggestedClipGainDb returns exactly 0 for "leave it", so the exact comparison is reliable.
    if (gain == 0.0f)
        return;

    // Part of the clip's arrival: it joins the step that added the clip, and the engine follows the tree.
    project.getAudioClips().setAudioClipGain (clipId, gain, false);
}

float SessionSync::suggestedClipGainDb (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : unknownSampleRate;
    const auto levels = hxv::measureBufferLevels (audio, rate, targetRmsDb, peakCeilingDb, largestBoostDb,
                                                  silenceFloorDb);

    // The finite test is needed because a comparison with NaN is false and would let it through as
    // a gain. A suggestion of 0.04 dB becomes 0, while -0.06 dB is returned as it is.
    if (! std::isfinite (levels.suggestedGainDb) || std::abs (levels.suggestedGainDb) <= smallestGainChangeDb)
        return 0.0f;

    return levels.suggestedGainDb;
}

// One sign of content is enough, whether it is loaded in the engine or held by the project.
bool SessionSync::hasSessionContentToKeep() const
{
    if (engine.getMidiPlayer().isLoaded() || engine.getPlayback().isAudioFileLoaded())
        return true;

    if (engine.getAudioTrackEngine().getTrackCount() > 0)
        return true;

    if (appState.hasProjectContent())
        return true;

    const auto& file = appState.currentFile;

    // The absolute-path test comes first because juce::File expects a full path and asserts on a
    // relative one in debug builds.
    if (file.isNotEmpty() && juce::File::isAbsolutePath (file) && juce::File (file).existsAsFile())
        return true;

    // A missing NOTES node gives an invalid tree with 0 children, so it needs no test of its own.
    return appState.getProjectState().tree.getChildWithName (IDs::NOTES).getNumChildren() > 0;
}

// False, meaning the mastered file can serve as it is, takes every test below to fail; one hit is
// enough for a bounce.
bool SessionSync::masterExportNeedsBounce (const juce::String& masterReferencePath) const
{
    auto& project = appState.getProjectState();

    // The live mix plays, so the mastered file is not what the user hears.
    if (project.getMixer().getPreferLiveMix() || engine.getPlayback().isMidiSequenceMode())
        return true;

    if (masterReferencePath.isEmpty() || ! fileFromBackendPath (masterReferencePath).existsAsFile())
        return true;

    if (engine.getAudioTrackEngine().hasClips())
        return true;

    // Without live chains attached, this counts as no unit enabled.
    if (liveChains != nullptr && liveChains->anyUnitEnabled())
        return true;

    // An empty list is the two characters "[]", so longer text means that the master chain holds
    // something. The engine's chain and the project's are both asked, and either one is enough.
    return engine.getFxChains().getBusFxChainState ("master").trim().length() > 2
           || project.getFxChains().fxBusToJson ("master").trim().length() > 2;
}
