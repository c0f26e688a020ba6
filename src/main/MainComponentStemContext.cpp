/*
 * Collects what the agent needs to propose a stem for an existing audio clip. The track and clip
 * are looked up in the project, their timing and levels come from the engine where it holds the
 * clip, and the project's stored values serve otherwise. Style, conditioning, key, sections and
 * track names are then added from the song. The finished context goes to the prompt panel, which
 * asks the agent.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/core/LevelMeter.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "main/generation/NeuralStemRequest.h"
#include "main/generation/NeuralStemRoles.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

// What a stem made for one audio clip is told about the clip, its track and the song.

namespace
{
namespace IDs = Project::IDs;

// Audio tracks and muted tracks never count as drums. Others count by channel 9 or by a word in
// the name or instrument id, so "Drum Bus" and "Percussion" both match; a missing channel reads as
// -1 and does not.
bool playsDrums (const juce::ValueTree& track)
{
    if (Project::isAudioTrack (track) || (bool) track.getProperty (IDs::mute, false))
        return false;

    const auto text = (track[IDs::name].toString() + " " + track[IDs::instrumentId].toString()).toLowerCase();
    return (int) track.getProperty (IDs::midiChannel, -1) == 9 || text.contains ("drum") || text.contains ("kit")
           || text.contains ("perc");
}
} // namespace

PromptPanel::StemRefineContext MainComponent::buildStemRefineContext (int trackIndex, int audioTrackId, int clipIndex) const
{
    auto& project = appState.getProjectState();
    PromptPanel::StemRefineContext context;
    context.trackIndex = trackIndex;
    context.audioTrackId = audioTrackId;

    auto track = trackIndex >= 0 ? project.getTrack (trackIndex) : juce::ValueTree();

    // The track index is tried first. The audio track id, valid from 1 up, helps when that index
    // is negative or names a track that is not audio.
    if (! Project::isAudioTrack (track) && audioTrackId >= 1)
        track = project.getTrackByAudioTrackId (audioTrackId);

    juce::ValueTree clip;
    juce::String clipId;

    if (Project::isAudioTrack (track))
    {
        // The index and id are taken from the track that was found, since either argument may have
        // been missing or wrong; the arguments remain as defaults.
        context.trackIndex = track.getProperty (IDs::index, trackIndex);
        context.audioTrackId = track.getProperty (IDs::audioTrackId, audioTrackId);
        context.stemName = track[IDs::name].toString().trim();

        juce::Array<juce::ValueTree> clips;
        for (const auto& child : track.getChildWithName (IDs::AUDIO_CLIPS))
            if (child.hasType (IDs::AUDIO_CLIP))
                clips.add (child);

        // An index out of range falls back to the first clip, and -1 means the track has no clips.
        // With three clips, index 5 gives 0.
        const int chosen = juce::isPositiveAndBelow (clipIndex, clips.size()) ? clipIndex : (clips.isEmpty() ? -1 : 0);
        context.clipIndex = chosen;

        if (chosen >= 0)
        {
            clip = clips[chosen];
            clipId = clip[IDs::clipId].toString();
        }
    }

    // Also reached when no audio track was found: index 2 gives "Audio 3". The role below is
    // derived from this name, so it has to be filled in first.
    if (context.stemName.isEmpty())
        context.stemName = "Audio " + juce::String (context.trackIndex + 1);

    context.role = neuralStemRoleFromTrackName (context.stemName);

    // The engine's tempo when it plays, else the settings' one; one bar is four beats.
    double tempo = audioEngine.getBpm() > 0.0 ? audioEngine.getBpm() : (double) juce::jlimit (40, 240, appState.getBpm());
    tempo = juce::jmax (20.0, tempo);

    double start = 0.0, duration = 0.0;
    const auto entries = context.audioTrackId > 0 ? audioEngine.getAudioTrackEngine().getClips (context.audioTrackId)
                                                  : std::vector<hxv::AudioClipInfo>();

    // The engine's clip list is preferred, because its entries can also lead to the decoded audio
    // that the levels are measured from.
    if (! entries.empty())
    {
        // Starts from the first entry, so a clip the engine does not list under the project's id
        // still gets some timing.
        auto entry = entries.front();
        for (const auto& candidate : entries)
            if (clipId.isNotEmpty() && candidate.clipId == clipId)
                entry = candidate;

        // Beats become seconds: at 120 BPM, beat 16 starts at 60 / 120 * 16 = 8 s.
        start = juce::jmax (0.0, 60.0 / tempo * entry.startBeats);

        hxv::AudioTrackEngine::DecodedAudioAsset asset;
        if (audioEngine.getAudioTrackEngine().getClipAsset (context.audioTrackId, entry.clipId, asset)
            && asset.buffer != nullptr && asset.lengthSamples > 0 && asset.sampleRate > 0.0)
        {
            // Only the audio after the source offset counts: 480000 samples at 48000 Hz with an
            // offset of 2 s leave 8 s. The levels below are measured over the whole buffer.
            duration = juce::jmax (0.0, asset.lengthSamples / asset.sampleRate - juce::jmax (0.0, entry.sourceOffsetSeconds));
            const auto levels = hxv::measureBufferLevels (*asset.buffer, asset.sampleRate, -18.0f, -1.0f, 0.0f, -90.0f);
            context.loudnessLufs = juce::jlimit (-120.0f, 0.0f, levels.loudnessDb);
            // Only a lower limit applies, so a peak above 0 is passed on as it is, while the
            // loudness is held at 0 or below.
            context.peakDbfs = juce::jmax (-120.0f, levels.peakDb);
        }

        // A stored length wins for a loop and otherwise caps what the file holds.
        if (entry.durationSeconds > 0.0)
            duration = entry.loopEnabled || duration <= 0.0 ? entry.durationSeconds : juce::jmin (duration, entry.durationSeconds);
    }
    else if (clip.isValid())
    {
        start = juce::jmax (0.0, 60.0 / tempo * (double) clip.getProperty (IDs::startBeats, 0.0));
        duration = juce::jmax (0.0, (double) clip.getProperty (IDs::durationSeconds, 0.0));
    }

    const auto span = stemSpanForClip (start, duration, tempo);
    context.startBar = span.startBar;
    context.barCount = span.bars;

    // The last prompt sent wins over the text now in the editor, which may have been changed
    // since.
    const auto promptText = generation->getLastPrompt().isNotEmpty()
                                ? generation->getLastPrompt()
                                : (promptPanel != nullptr ? promptPanel->getComposerEditor().getText() : juce::String());
    context.songPrompt = promptText.trim();
    // Uses the song prompt and the stem name, and its result is needed by the conditioning choice
    // below, so these steps must keep their order.
    context.genre = chooseStemStyle (lastGenerationGenre, currentGenreId, appState.getGenre(),
                                     context.songPrompt + " " + context.stemName);

    bool songHasDrums = false;
    for (const auto& t : project.getMixerNode())
        songHasDrums = songHasDrums || (t.hasType (IDs::TRACK) && playsDrums (t));

    context.conditioningMode = chooseStemConditioning (context.genre, songHasDrums);
    context.bpm = (int) std::lround (tempo);

    // The key noted with the last result comes before the app state's. An empty tonic becomes C,
    // and any mode not containing "minor" counts as major.
    const auto key = parseKeyText (lastKey.isNotEmpty() ? lastKey : appState.getKey(), "major");
    context.key = key.tonic.isNotEmpty() ? key.tonic : juce::String ("C");
    context.scale = key.mode.containsIgnoreCase ("minor") ? juce::String ("minor") : juce::String ("major");

    juce::StringArray sections;
    for (const auto& section : arrangementSections)
    {
        // Keeps each range valid: a section with start 0 and end 0 reads "Bars 1-1". Two sections
        // join as "Bars 1-8 Intro; Bars 9-16 Verse", with the type used when the name is empty.
        const int first = juce::jmax (1, section.startBar);
        const int last = juce::jmax (first, section.endBar);
        const auto label = section.name.isNotEmpty() ? section.name : section.type;
        sections.add ("Bars " + juce::String (first) + "-" + juce::String (last) + (label.isNotEmpty() ? " " + label : juce::String()));
    }
    context.sectionMap = sections.joinIntoString ("; ");

    juce::StringArray names;
    // Muted tracks are listed here as well, unlike in askAgentAboutStem; only blank names are left
    // out.
    for (const auto& t : project.getMixerNode())
        if (t.hasType (IDs::TRACK) && t[IDs::name].toString().trim().isNotEmpty())
            names.add (t[IDs::name].toString().trim());
    context.activeTracks = names.joinIntoString (", ");
    return context;
}

// Does nothing without a prompt panel, so the context is not built for no one to read.
void MainComponent::prepareStemRequestForClip (int trackIndex, int audioTrackId, int clipIndex)
{
    if (promptPanel == nullptr)
        return;

    // The agent proposes the stem's prompt; an accepted proposal comes back as a stem request.
    promptPanel->requestStemRefine (buildStemRefineContext (trackIndex, audioTrackId, clipIndex));
}
