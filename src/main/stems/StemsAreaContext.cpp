/*
 * Describes one audio clip and its song for the agent. buildStemRefineContext finds the track and
 * clip, takes timing from the engine's clip list or, when that is empty, from the project tree,
 * and then derives bars, style, conditioning, key and sections. The order matters: role and style
 * need the stem's name, and the conditioning needs the style. prepareStemRequestForClip hands the
 * result to the prompt panel.
 */
#include "main/stems/StemsArea.h"

#include "engine/AudioEngine.h"
#include "engine/core/LevelMeter.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "backend/ArrangementSection.h"
#include "main/stems/NeuralStemRequest.h"
#include "main/stems/NeuralStemRoles.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "state/SongTimeline.h"
#include "util/ThreadChecks.h"

// What a stem made for one audio clip is told about the clip, its track and the song.

namespace
{
namespace IDs = Project::IDs;

// Goes by the drum channel or by a word in the name or instrument id, so "Percussion Loop" counts
// through "perc". An audio track does not count, even one named "Drums", and neither does a muted
// track.
bool playsDrums (const juce::ValueTree& track)
{
    if (Project::isAudioTrack (track) || (bool) track.getProperty (IDs::mute, false))
        return false;

    const auto text = (track[IDs::name].toString() + " " + track[IDs::instrumentId].toString()).toLowerCase();
    return Project::isDrumChannelTrack (track) || text.contains ("drum") || text.contains ("kit")
           || text.contains ("perc");
}
} // namespace

PromptPanel::StemRefineContext StemsArea::buildStemRefineContext (int trackIndex, int audioTrackId, int clipIndex) const
{
    auto& project = context.appState.getProjectState();
    PromptPanel::StemRefineContext stem;
    stem.trackIndex = trackIndex;
    stem.audioTrackId = audioTrackId;

    auto track = trackIndex >= 0 ? project.getTracks().getTrack (trackIndex) : juce::ValueTree();

    // The second way to the track, for when the index is negative or leads to something other than
    // an audio track.
    if (! Project::isAudioTrack (track) && audioTrackId >= 1)
        track = project.getAudioClips().getTrackByAudioTrackId (audioTrackId);

    juce::ValueTree clip;
    juce::String clipId;

    if (Project::isAudioTrack (track))
    {
        // The track's stored numbers replace the arguments, since the track may have been found by
        // only one of them; an argument remains where the property is missing.
        stem.trackIndex = track.getProperty (IDs::index, trackIndex);
        stem.audioTrackId = track.getProperty (IDs::audioTrackId, audioTrackId);
        stem.stemName = track[IDs::name].toString().trim();

        juce::Array<juce::ValueTree> clips;
        for (const auto& child : track.getChildWithName (IDs::AUDIO_CLIPS))
            if (child.hasType (IDs::AUDIO_CLIP))
                clips.add (child);

        // The index counts audio clips only. One out of range falls back to the first clip, so 5
        // among three clips gives 0, and a track without clips gives -1.
        const int chosen = juce::isPositiveAndBelow (clipIndex, clips.size()) ? clipIndex : (clips.isEmpty() ? -1 : 0);
        stem.clipIndex = chosen;

        if (chosen >= 0)
        {
            clip = clips[chosen];
            clipId = clip[IDs::clipId].toString();
        }
    }

    // Filled in before the role and style are derived from it; track index 2 gives "Audio 3".
    if (stem.stemName.isEmpty())
        stem.stemName = "Audio " + juce::String (stem.trackIndex + 1);

    stem.role = neuralStemRoleFromTrackName (stem.stemName);

    // The engine's tempo when it plays, else the settings' one; one bar is four beats.
    double tempo = context.engine.getTransport().getBpm() > 0.0 ? context.engine.getTransport().getBpm() : (double) juce::jlimit (40, 240, context.appState.getBpm());
    // The tempo is a divisor below, and this floor keeps it well away from zero.
    tempo = juce::jmax (20.0, tempo);

    double start = 0.0, duration = 0.0;
    const auto entries = stem.audioTrackId > 0 ? context.engine.getAudioTrackEngine().getClips (stem.audioTrackId)
                                                  : std::vector<hxv::AudioClipInfo>();

    if (! entries.empty())
    {
        // The first engine clip stands in when none carries the id of the project's clip.
        auto entry = entries.front();
        for (const auto& candidate : entries)
            if (clipId.isNotEmpty() && candidate.clipId == clipId)
                entry = candidate;

        // Beats to seconds: at 120 BPM, beat 16 starts at 60 / 120 * 16 = 8 s.
        start = juce::jmax (0.0, 60.0 / tempo * entry.startBeats);

        hxv::AudioTrackEngine::DecodedAudioAsset asset;
        if (context.engine.getAudioTrackEngine().getClipAsset (stem.audioTrackId, entry.clipId, asset)
            && asset.buffer != nullptr && asset.lengthSamples > 0 && asset.sampleRate > 0.0)
        {
            // What the file holds after the offset: 441000 samples at 44100 Hz are 10 s, and an
            // offset of 2 s leaves 8 s.
            duration = juce::jmax (0.0, asset.lengthSamples / asset.sampleRate - juce::jmax (0.0, entry.sourceOffsetSeconds));
            const auto levels = hxv::measureBufferLevels (*asset.buffer, asset.sampleRate, -18.0f, -1.0f, 0.0f, -90.0f);
            // Loudness is held within -120..0, but the peak has only a lower limit, so a peak
            // above 0 dBFS remains visible.
            stem.loudnessLufs = juce::jlimit (-120.0f, 0.0f, levels.loudnessDb);
            stem.peakDbfs = juce::jmax (-120.0f, levels.peakDb);
        }

        // A stored length wins for a loop and otherwise caps what the file holds.
        if (entry.durationSeconds > 0.0)
            duration = entry.loopEnabled || duration <= 0.0 ? entry.durationSeconds : juce::jmin (duration, entry.durationSeconds);
    }
    else if (clip.isValid())
    {
        // Without an engine clip there is no audio to measure, so this branch gives timing only
        // and leaves the level fields untouched.
        start = juce::jmax (0.0, 60.0 / tempo * (double) clip.getProperty (IDs::startBeats, 0.0));
        duration = juce::jmax (0.0, (double) clip.getProperty (IDs::durationSeconds, 0.0));
    }

    // A clip whose length stayed 0 still gets a usable span, the 8 bars that stemSpanForClip gives
    // very short clips.
    const auto span = stemSpanForClip (start, duration, tempo);
    stem.startBar = span.startBar;
    stem.barCount = span.bars;

    // The prompt of the last generation goes before the composer's text, which may not have been
    // sent yet.
    const auto promptText = context.areas.generation->getLastPrompt().isNotEmpty()
                                ? context.areas.generation->getLastPrompt()
                                : (context.panels.prompt != nullptr ? context.panels.prompt->getComposerEditor().getText()
                                                                    : juce::String());
    stem.songPrompt = promptText.trim();
    stem.genre = chooseStemStyle (context.areas.generation->getLastGenerationGenre(), context.areas.generation->getCurrentGenreId(),
                                  context.appState.getGenre(), stem.songPrompt + " " + stem.stemName);

    bool songHasDrums = false;
    for (const auto& t : project.getMixerNode())
        songHasDrums = songHasDrums || (t.hasType (IDs::TRACK) && playsDrums (t));

    stem.conditioningMode = chooseStemConditioning (stem.genre, songHasDrums);
    stem.bpm = (int) std::lround (tempo);

    const auto& lastKey = context.areas.generation->getLastKey();
    const auto key = parseKeyText (lastKey.isNotEmpty() ? lastKey : context.appState.getKey(), "major");
    stem.key = key.tonic.isNotEmpty() ? key.tonic : juce::String ("C");
    // Reduced to two scales: "harmonic minor" becomes "minor", while any mode without that word,
    // such as "dorian", becomes "major".
    stem.scale = key.mode.containsIgnoreCase ("minor") ? juce::String ("minor") : juce::String ("major");

    juce::StringArray sections;
    for (const auto& section : context.timeline.getSongSections())
    {
        // Keeps the range in order: a section from bar 9 to bar 4 is written as "Bars 9-9".
        const int first = juce::jmax (1, section.startBar);
        const int last = juce::jmax (first, section.endBar);
        const auto label = section.name.isNotEmpty() ? section.name : section.type;
        sections.add ("Bars " + juce::String (first) + "-" + juce::String (last) + (label.isNotEmpty() ? " " + label : juce::String()));
    }
    stem.sectionMap = sections.joinIntoString ("; ");

    juce::StringArray names;
    for (const auto& t : project.getMixerNode())
        if (t.hasType (IDs::TRACK) && t[IDs::name].toString().trim().isNotEmpty())
            names.add (t[IDs::name].toString().trim());
    stem.activeTracks = names.joinIntoString (", ");
    return stem;
}

void StemsArea::prepareStemRequestForClip (int trackIndex, int audioTrackId, int clipIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (context.panels.prompt == nullptr)
        return;

    // The agent proposes the stem's prompt; an accepted proposal comes back as a stem request.
    context.panels.prompt->requestStemRefine (buildStemRefineContext (trackIndex, audioTrackId, clipIndex));
}
