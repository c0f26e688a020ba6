/*
 * Carries effect chains from the project or the live panel into the audio engine, levels new
 * clips, and answers two yes/no questions from project and engine state together. Chains come from
 * the live panel when one is set and otherwise from the project's JSON, and go out per bus and per
 * MIDI channel. For levelling, audio is fetched through a replaceable source and measured; the
 * gain is written to the project and then passed to an optional sink. The panel is held as a plain
 * pointer that is not owned here, so whoever sets it must reset it before the panel goes away.
 */
#include "main/generation/SessionSync.h"

#include "app/AppState.h"
#include "engine/AudioEngine.h"
#include "engine/LevelMeter.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "util/Json.h"

#include <array>
#include <cmath>
#include <limits>

namespace IDs = Project::IDs;

namespace
{
constexpr const char* busNames[] = { "master", "drums", "bass", "melodic" };
constexpr float targetRmsDb = -18.0f;
constexpr float peakCeilingDb = -3.0f;
constexpr float largestBoostDb = 24.0f;
constexpr float silenceFloorDb = -65.0f;
constexpr float smallestGainChangeDb = 0.05f;
// Stands in when a clip source reports no usable sample rate, so measuring does not run with a
// rate of zero.
constexpr double unknownSampleRate = 44100.0;

juce::var emptyList()
{
    return juce::var (juce::Array<juce::var>());
}

/** A chain's JSON text as a list; anything else is an empty list. */
juce::var chainFromJson (const juce::String& json)
{
    auto parsed = util::parseJson (json);
    return parsed.isArray() ? parsed : emptyList();
}

juce::File fileFromPath (const juce::String& path)
{
    // A relative path is resolved against the working directory, because juce::File expects an
    // absolute path in its constructor.
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

SessionSync::SessionSync (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state), engine (audioEngine)
{
    // An empty source selects the file reader, so clipAudioSource is callable from construction on
    // and autoLevelClip can call it without a test.
    setClipAudioSource ({});
}

void SessionSync::setClipAudioSource (ClipAudioSource source)
{
    if (source)
        clipAudioSource = std::move (source);
    else
        clipAudioSource = [this] (int id, const juce::String& clip, ClipAudio& audio) { return readClipFile (id, clip, audio); };
}

int SessionSync::getTrackMidiChannel (int trackIndex) const
{
    const auto track = appState.getProjectState().getTrack (trackIndex);

    if (! track.isValid() || Project::isAudioTrack (track))
        return -1;

    return Project::Track (track).getMidiChannel();
}

void SessionSync::pushFxChainsToEngine()
{
    auto& project = appState.getProjectState();

    for (auto* bus : busNames)
        engine.setBusFxChain (bus, liveChains != nullptr ? liveChains->getBusChain (bus)
                                                         : chainFromJson (project.fxBusToJson (bus)));

    // Marks the channels given a chain in this pass; the loop at the end clears the others, so a
    // chain left by a removed or moved track does not stay behind.
    std::array<bool, 16> usedChannels {};
    int position = 0;

    for (const auto& node : project.getMixerNode())
    {
        if (! node.hasType (IDs::TRACK))
            continue;

        // Counted before audio tracks are skipped, so the position covers both kinds: with an
        // audio track first, a MIDI track without an index property gets 1, not 0.
        const int childPosition = position++;

        if (node.getProperty (IDs::trackType).toString().equalsIgnoreCase (Project::audioTrackType))
            continue;

        const int index = node.hasProperty (IDs::index) ? Project::Track (node).getIndex() : childPosition;
        const int channel = getTrackMidiChannel (index);

        // Rejects -1 as well as 16 and above, which also keeps the array index below in range.
        if (! juce::isPositiveAndBelow (channel, 16))
            continue;

        juce::var chain;

        if (liveChains != nullptr)
            chain = index >= 0 ? liveChains->getTrackChain (index) : emptyList();
        else
            chain = chainFromJson (index >= 0 ? project.fxBusToJson (Project::makeTrackId (index)) : "[]");

        // Tracks sharing a channel all reach this call, so the engine is given the chain of the
        // last one in mixer order last.
        engine.setTrackFxChain (channel, chain);
        usedChannels[(size_t) channel] = true;
    }

    for (int channel = 0; channel < 16; ++channel)
        if (! usedChannels[(size_t) channel])
            engine.clearTrackFxChain (channel);

    engine.releaseRetiredFxChains();
}

bool SessionSync::readClipFile (int audioTrackId, const juce::String& clipId, ClipAudio& audio) const
{
    const auto clip = appState.getProjectState().findAudioClip (clipId);
    const auto path = clip.getProperty (IDs::path).toString();
    const auto track = appState.getProjectState().getTrackByAudioTrackId (audioTrackId);

    // The clip must sit two levels below the given track in the tree; an id that belongs to
    // another track's clip is refused.
    if (! clip.isValid() || path.isEmpty() || ! track.isValid() || clip.getParent().getParent() != track)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (engine.getFormatManager().createReaderFor (fileFromPath (path)));

    // Buffer sizes are int while the reader counts in 64 bits, so a longer file would be cut by
    // the cast below. The limit of 2147483647 samples is about 13.5 hours at 44.1 kHz.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    auto buffer = std::make_shared<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (buffer.get(), 0, buffer->getNumSamples(), 0, true, true))
        return false;

    // Filled in only after the whole read has succeeded; a false return leaves the caller's struct
    // as it was.
    audio.buffer = std::move (buffer);
    audio.sampleRate = reader->sampleRate;
    return true;
}

void SessionSync::autoLevelClip (int trackIndex, const juce::String& clipId)
{
    auto& project = appState.getProjectState();

    if (trackIndex < 0 || clipId.isEmpty())
        return;

    const int audioTrackId = project.getAudioTrackId (trackIndex);

    if (audioTrackId <= 0)
        return;

    ClipAudio audio;

    if (! clipAudioSource (audioTrackId, clipId, audio) || audio.buffer == nullptr || audio.buffer->getNumSamples() == 0)
        return;

    const double rate = audio.sampleRate > 0.0 ? audio.sampleRate : unknownSampleRate;
    const auto levels = hxv::measureBufferLevels (*audio.buffer, rate, targetRmsDb, peakCeilingDb, largestBoostDb,
                                                  silenceFloorDb);

    // The test works in both directions: 0.04 and -0.04 dB are dropped, 6 and -2 dB go on. A
    // non-finite value must not reach the project or the sink.
    if (! std::isfinite (levels.suggestedGainDb) || std::abs (levels.suggestedGainDb) <= smallestGainChangeDb)
        return;

    // Written without an undo manager, so the gain is no undo step of its own. With a replaced
    // audio source the project may lack the clip; the sink below is called even then.
    if (auto clip = project.findAudioClip (clipId); clip.isValid())
        clip.setProperty (IDs::gainDb, (double) levels.suggestedGainDb, nullptr);

    if (clipGainSink)
        clipGainSink (audioTrackId, clipId, levels.suggestedGainDb);
}

bool SessionSync::hasSessionContentToKeep() const
{
    if (engine.getMidiPlayer().isLoaded() || engine.isAudioFileLoaded())
        return true;

    // every audio track the engine holds is listed, whether or not it sounds in the range
    if (! engine.getAudioTrackEngine().listTracksInBeatRange (0.0, 1.0e9, 120.0).empty())
        return true;

    if (appState.hasProjectContent())
        return true;

    const auto& file = appState.currentFile;

    if (file.isNotEmpty() && juce::File::isAbsolutePath (file) && juce::File (file).existsAsFile())
        return true;

    // A missing notes node gives an invalid tree, which has no children and so counts as no notes.
    return appState.getProjectState().tree.getChildWithName (IDs::NOTES).getNumChildren() > 0;
}

// The tests run in order and the first reason for a bounce ends the search; false is reached only
// when none applies.
bool SessionSync::masterExportNeedsBounce (const juce::String& masterReferencePath) const
{
    auto& project = appState.getProjectState();

    if (project.getPreferLiveMix())
        return true;

    if (masterReferencePath.isEmpty() || ! fileFromPath (masterReferencePath).existsAsFile())
        return true;

    if (engine.getAudioTrackEngine().hasClips())
        return true;

    if (liveChains != nullptr && liveChains->anyUnitEnabled())
        return true;

    // An empty JSON list is the two characters "[]", so longer text counts as a chain with
    // content. The engine's state and the project's are both asked, and either one is enough.
    return engine.getBusFxChainState ("master").length() > 2 || project.fxBusToJson ("master").length() > 2;
}
