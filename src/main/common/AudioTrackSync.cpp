/*
 * Carries the audio tracks of the project tree over to the engine's audio-track engine. Two
 * readers turn a track node and a clip node into the engine's structs and fill in defaults for
 * missing properties. The sync then goes track by track: settings first, then clips, then the
 * effect chain. File stamps belong to the caller, who has to pass the same map each time, since a
 * rewritten file shows only by comparison with the sync before.
 */
#include "main/common/AudioTrackSync.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

namespace IDs = Project::IDs;

namespace
{
float floatOf (const juce::ValueTree& node, const juce::Identifier& property, float fallback)
{
    return (float) (double) node.getProperty (property, fallback);
}

double doubleOf (const juce::ValueTree& node, const juce::Identifier& property, double fallback)
{
    return node.getProperty (property, fallback);
}

bool boolOf (const juce::ValueTree& node, const juce::Identifier& property)
{
    return node.getProperty (property, false);
}

template <typename Fn>
void forEachSyncedAudioTrack (Project::ProjectState& project, Fn&& fn)
{
    const auto mixer = project.getMixerNode();

    if (! mixer.isValid())
        return;

    // A node without an id reads as -1 and is skipped, as is id 0. The index may be -1 when the
    // node has none, and callers receive it that way.
    for (const auto& node : mixer)
        if (Project::isAudioTrack (node))
            if (const int id = node.getProperty (IDs::audioTrackId, -1); id > 0)
                fn (node, id, (int) node.getProperty (IDs::index, -1));
}
} // namespace

// Properties missing from the node get the fallbacks given here, such as volume 0.8, a low-pass
// cutoff of 20000 and monitor mode 1. Changing one alters how projects that lack the property
// load.
hxv::AudioTrackState audioTrackStateFromTree (const juce::ValueTree& track)
{
    hxv::AudioTrackState state;
    state.id = track.getProperty (IDs::audioTrackId, -1);
    state.name = track.getProperty (IDs::name).toString();
    state.volume = floatOf (track, IDs::volume, 0.8f);
    state.pan = floatOf (track, IDs::pan, 0.0f);
    state.mute = boolOf (track, IDs::mute);
    state.solo = boolOf (track, IDs::solo);
    state.armed = boolOf (track, IDs::armed);
    state.inputTrimDb = floatOf (track, IDs::inputTrimDb, 0.0f);
    state.gainTrimDb = floatOf (track, IDs::gainTrimDb, 0.0f);
    state.phaseInvert = boolOf (track, IDs::phaseInvert);
    state.hpfMode = track.getProperty (IDs::hpfMode, 0);
    state.hpfCutoffHz = floatOf (track, IDs::hpfCutoffHz, 0.0f);
    state.lpfCutoffHz = floatOf (track, IDs::lpfCutoffHz, 20000.0f);
    state.inputChannel = track.getProperty (IDs::inputChannel, 0);
    state.stereoInput = boolOf (track, IDs::stereoInput);
    state.monitorMode = track.getProperty (IDs::monitorMode, 1);
    state.sendA = floatOf (track, IDs::sendA, 0.0f);
    state.sendB = floatOf (track, IDs::sendB, 0.0f);
    return state;
}

hxv::AudioClipInfo audioClipInfoFromTree (const juce::ValueTree& clip, const juce::File& projectFolder)
{
    hxv::AudioClipInfo info;
    info.clipId = clip.getProperty (IDs::clipId).toString();
    info.name = clip.getProperty (IDs::name).toString();

    info.path = clip.getProperty (IDs::path).toString();

    // With the project in /songs/demo, "audio/take.wav" becomes /songs/demo/audio/take.wav. An
    // empty path has to stay empty, because as a child it would resolve to the folder itself.
    if (info.path.isNotEmpty() && ! juce::File::isAbsolutePath (info.path) && projectFolder != juce::File()
        && projectFolder.isDirectory())
        info.path = projectFolder.getChildFile (info.path).getFullPathName();

    info.startBeats = doubleOf (clip, IDs::startBeats, 0.0);
    info.recordedBpm = doubleOf (clip, IDs::recordedBpm, 120.0);
    info.sourceOffsetSeconds = doubleOf (clip, IDs::sourceOffsetSeconds, 0.0);
    info.durationSeconds = doubleOf (clip, IDs::durationSeconds, 0.0);
    info.gainDb = floatOf (clip, IDs::gainDb, 0.0f);
    info.fadeInSeconds = doubleOf (clip, IDs::fadeInSeconds, 0.0);
    info.fadeOutSeconds = doubleOf (clip, IDs::fadeOutSeconds, 0.0);
    info.clipMuted = boolOf (clip, IDs::clipMuted);
    // The value passes through 64 bits because an opaque colour does not fit a signed int.
    // Narrowing keeps the low 32 bits, so a colour stored as a negative int gives the same bits as
    // its unsigned form.
    info.colour = (juce::uint32) (juce::int64) clip.getProperty (IDs::colour, (juce::int64) 0xff2ec4b6);
    info.loopEnabled = boolOf (clip, IDs::loopEnabled);
    info.loopStartFrac = floatOf (clip, IDs::loopStartFrac, 0.0f);
    info.loopEndFrac = floatOf (clip, IDs::loopEndFrac, 1.0f);
    info.reverse = boolOf (clip, IDs::clipReverse);
    return info;
}

void syncAudioTracksToEngine (Project::ProjectState& project, hxv::AudioEngine& engine, const juce::File& projectFolder,
                              ClipFileStamps* stamps)
{
    auto& tracks = engine.getAudioTrackEngine();

    forEachSyncedAudioTrack (project, [&] (const juce::ValueTree& node, int id, int index)
    {
        tracks.applyTrackState (audioTrackStateFromTree (node));
        int position = 0;

        // A track without a clip list gives an invalid tree here, and looping over that does
        // nothing.
        for (const auto& clip : node.getChildWithName (IDs::AUDIO_CLIPS))
        {
            if (! clip.hasType (IDs::AUDIO_CLIP))
                continue;

            auto info = audioClipInfoFromTree (clip, projectFolder);

            // The position counts clips with ids too, so a third clip without one is
            // "unnamed_clip_2". Reordering the clips changes such an id.
            if (info.clipId.isEmpty())
                info.clipId = "unnamed_clip_" + juce::String (position);

            ++position;

            if (stamps != nullptr)
            {
                // A path that is still relative must not reach the File constructor, which asserts
                // on it. It is stamped like a missing file, with size -1.
                const auto file = juce::File::isAbsolutePath (info.path) ? juce::File (info.path) : juce::File();
                const ClipFileStamp now { info.path, file.getLastModificationTime(), file.existsAsFile() ? file.getSize() : -1 };
                // The track id is part of the key, so equal clip ids on two tracks keep separate
                // stamps. A new entry starts with size -1, which is why the first sync removes
                // nothing.
                auto& before = (*stamps)[juce::String (id) + "/" + info.clipId];

                // The engine keeps a clip's audio while its path stays; a file rewritten in place must go.
                if (before.path == now.path && before.size >= 0 && (before.modified != now.modified || before.size != now.size))
                    tracks.removeClip (id, info.clipId);

                // Stored after the comparison, which needs the old stamp. The entry is a reference
                // into the map, so this updates the caller's stamps.
                before = now;
            }

            // This has to come after the removal above; the other way round, the clip just added
            // would be taken out again.
            tracks.addClip (id, info, &engine.getFormatManager());
        }

        tracks.setTrackFxChainJson (id, project.getFxChains().getTrackFxChainJson (id, index));
    });
}
