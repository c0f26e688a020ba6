/*
 * Plays one stem in a loop, either alone as an audition or within the whole mix as a stem loop. An
 * audition saves the solos, mutes, loop and position in stemAudition, changes them, and puts them
 * back when it stops; playback itself stays stopped. A stem loop moves just the loop region and
 * shows it in the piano roll, the arrangement and the inspector. Both find the clip in the engine
 * first, then in the project, then in the values last shown by the inspector. An audition must end
 * before a stem loop is set, because ending it restores the earlier loop region.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/tracks/AudioTrackNode.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
// In seconds. A clip length at or below this counts as missing in an audition, and a looplet must
// be wider than this to be used.
constexpr double minimumClipSeconds = 0.02;
// The length looped when neither engine, project nor inspector gives a usable one.
constexpr double fallbackAuditionSeconds = 4.0;

// Bounds in seconds on the transport's timeline, not within the clip.
struct LoopWindow
{
    double start = 0.0, end = 0.0;
};

/** The engine's clip with the id, else its first clip; null without clips. */
const hxv::AudioClipInfo* findClipOrFirst (const std::vector<hxv::AudioClipInfo>& clips, const juce::String& clipId)
{
    // An empty id matches nothing and gives the first clip. The result points into the caller's
    // vector, so that vector has to outlive it.
    for (const auto& c : clips)
        if (clipId.isNotEmpty() && c.clipId == clipId)
            return &c;

    return clips.empty() ? nullptr : &clips.front();
}

/** The audition loop of a clip: all of it, or its looplet when that is wider than 20 ms. */
LoopWindow auditionWindow (double start, double length, bool loopOn, float startFraction, float endFraction)
{
    LoopWindow w{ start, start + length };

    if (!loopOn)
        return w;

    // The start stops at 0.95 so that at least 5% of the clip fits after it. For a clip at 10 s
    // lasting 8 s, fractions 0.25 and 0.5 give 12 to 14 s; 0.5 and 0.5 are widened to 0.55 and
    // give 14 to 14.4 s.
    const double s = juce::jlimit (0.0, 0.95, (double) startFraction);
    const double e = s + 0.05 > (double) endFraction ? s + 0.05 : juce::jmin (1.0, (double) endFraction);

    // On a very short clip even the widened looplet can be too narrow: 5% of 0.3 s is 0.015 s, so
    // the whole clip stays.
    if (start + s * length + minimumClipSeconds < start + e * length)
        w = { start + s * length, start + e * length };

    return w;
}
} // namespace

// The engine's tempo counts when it is positive, else the application's. The floor of 20 keeps the
// divisions by this value from meeting zero.
double VisualizationPanel::stemTempo() const
{
    const double engineTempo = engine.getTransport().getBpm();
    return juce::jmax (20.0, engineTempo > 0.0 ? engineTempo : (double) appState.getBpm());
}

// Falls back to the engine track last shown in the inspector when the index is negative or the
// project has no positive id for it. The result can still be -1, so callers test it.
int VisualizationPanel::stemAudioTrackIdFor (int trackIndex) const
{
    const int id = trackIndex >= 0 ? appState.getProjectState().getTracks().getAudioTrackId (trackIndex) : -1;
    return id > 0 ? id : shownAudioTrackId;
}

//==============================================================================
void VisualizationPanel::startStemAudition (int trackIndex, int clipIndex)
{
    // Reads everything that has to be restored before changing any of it, then isolates the track,
    // sets the loop and starts playback.
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A running audition is ended first. Otherwise its own solos and mutes would be saved as the
    // user's mix.
    if (stemAudition.active)
        stopStemAudition();

    if (trackIndex < 0)
        trackIndex = selectedTrack;

    const int audioId = stemAudioTrackIdFor (trackIndex);

    if (audioId <= 0)
    {
        // The inspector's toggle may already be on, so it is turned back when there is no track to
        // play.
        if (stemInspector != nullptr)
            stemInspector->setAuditioning (false);

        return;
    }

    stopSynthPreview();

    auto& tracks = engine.getAudioTrackEngine();
    StemAuditionState saved;
    saved.active = true;
    saved.trackIndex = trackIndex;
    saved.audioTrackId = audioId;
    saved.loopEnabled = engine.getTransport().isLoopEnabled();
    saved.loopStart = engine.getTransport().getLoopStart();
    saved.loopEnd = engine.getTransport().getLoopEnd();
    saved.position = engine.getPlayback().getCurrentPosition();
    saved.midiSequenceMode = engine.getPlayback().isMidiSequenceMode();

    for (const int id : tracks.getTrackIds())
    {
        hxv::AudioTrackState s;

        // A track whose state cannot be read stays out of both lists, so it is neither soloed by
        // the loop below nor restored later.
        if (tracks.getTrackState (id, s))
        {
            saved.solos.emplace_back (id, s.solo);
            saved.mutes.emplace_back (id, s.mute);
        }
    }

    for (int slot = 0; slot < engine.getSlots().getTrackSlotCount(); ++slot)
    {
        auto* trackSlot = engine.getSlots().getTrackSlot (slot);
        // An empty slot is recorded as unmuted rather than skipped, so that the position in the
        // list stays equal to the slot number.
        saved.slotMutes.push_back (trackSlot != nullptr && trackSlot->isMuted());
    }

    // The clip's place: the engine's clip, else the project's, else what the inspector shows.
    const double tempo = stemTempo();
    const auto clipId = resolveStemClipId (trackIndex, clipIndex);
    // Starting values from the inspector, replaced below by whatever the engine or the project
    // knows.
    double start = juce::jmax (shownClipStartSeconds, 0.0), length = shownClipDurationSeconds;
    bool loopOn = false;
    float loopStartFraction = 0.0f, loopEndFraction = 1.0f;
    const auto clips = tracks.getClips (audioId);
    const auto* engineClip = findClipOrFirst (clips, clipId);

    if (engineClip != nullptr)
    {
        // Beats to seconds: beat 8 at 120 BPM is 8 * 60 / 120 = 4 s.
        start = juce::jmax (0.0, engineClip->startBeats * 60.0 / tempo);

        if (engineClip->durationSeconds > minimumClipSeconds)
            length = engineClip->durationSeconds;

        loopOn = engineClip->loopEnabled;
        loopStartFraction = engineClip->loopStartFrac;
        loopEndFraction = engineClip->loopEndFrac;
    }
    else if (const auto clip = appState.getProjectState().getAudioClips().findAudioClip (clipId); clipId.isNotEmpty() && clip.isValid())
    {
        start = juce::jmax (0.0, (double) clip[IDs::startBeats] * 60.0 / tempo);

        if ((double) clip[IDs::durationSeconds] > minimumClipSeconds)
            length = clip[IDs::durationSeconds];

        // The looplet getter needs this argument, but the direction has no effect on the loop's
        // bounds.
        bool reverse = false;
        appState.getProjectState().getAudioClips().getAudioClipLooplet (clipId, loopOn, loopStartFraction, loopEndFraction, reverse);
    }

    if (length <= minimumClipSeconds)
        length = fallbackAuditionSeconds;

    const auto loop = auditionWindow (start, length, loopOn, loopStartFraction, loopEndFraction);
    // The saved state is stored just before the first change, so stopStemAudition has what it
    // needs from here on.
    stemAudition = std::move (saved);

    if (!engine.getPlayback().isMidiSequenceMode())
        engine.getPlayback().setMidiSequenceMode (true);

    for (int slot = 0; slot < engine.getSlots().getTrackSlotCount(); ++slot)
        if (auto* trackSlot = engine.getSlots().getTrackSlot (slot))
            trackSlot->setMute (true);

    for (const auto& [id, solo] : stemAudition.solos)
        tracks.setTrackSolo (id, id == audioId);

    // Repeated outside the loop for a track that is missing from the saved list. The mute is
    // lifted too, or a muted stem would be auditioned in silence.
    tracks.setTrackSolo (audioId, true);
    tracks.setTrackMute (audioId, false);

    const bool valid = loop.start >= 0.0 && loop.end > loop.start;
    // A pair of -1 stands for no region.
    engine.getTransport().setLoopRegion (valid ? loop.start : -1.0, valid ? loop.end : -1.0);
    engine.getPlayback().setLoopEnabled (true);
    // Playback starts last, once region, loop switch and position are in place, so that it begins
    // at the loop's start.
    engine.getPlayback().setPosition (loop.start, true);
    engine.getPlayback().play();

    if (stemInspector != nullptr)
    {
        stemInspector->setAuditioning (true);
        stemInspector->repaint();
    }
}

// Undoes startStemAudition from the saved state. It may be called with no audition running.
void VisualizationPanel::stopStemAudition()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Also reached when a call below leads back here. Nothing is restored twice; the inspector's
    // toggle is just put right.
    if (!stemAudition.active || stemAuditionStopping)
    {
        if (stemInspector != nullptr && stemInspector->isAuditioning())
            stemInspector->setAuditioning (false);

        return;
    }

    const juce::ScopedValueSetter<bool> stopping (stemAuditionStopping, true);
    // The member is emptied before the restoring, so stemAudition.active is already false for
    // refreshStemLoopIndicator at the end, which would otherwise return early.
    const auto saved = std::exchange (stemAudition, StemAuditionState{});
    auto& tracks = engine.getAudioTrackEngine();

    // Stopped first, so the restored mutes and solos are not heard over the audition.
    engine.getPlayback().stop();

    for (const auto& [id, solo] : saved.solos)
        tracks.setTrackSolo (id, solo);

    for (const auto& [id, mute] : saved.mutes)
        tracks.setTrackMute (id, mute);

    for (size_t slot = 0; slot < saved.slotMutes.size(); ++slot)
        if (auto* trackSlot = engine.getSlots().getTrackSlot ((int) slot))
            trackSlot->setMute (saved.slotMutes[slot]);

    engine.getPlayback().setMidiSequenceMode (saved.midiSequenceMode);
    const bool valid = saved.loopStart >= 0.0 && saved.loopEnd > saved.loopStart;
    engine.getTransport().setLoopRegion (valid ? saved.loopStart : -1.0, valid ? saved.loopEnd : -1.0);
    engine.getPlayback().setLoopEnabled (saved.loopEnabled);
    engine.getPlayback().setPosition (saved.position, true);

    if (stemInspector != nullptr)
        stemInspector->setAuditioning (false);

    refreshStemLoopIndicator();
}

//==============================================================================
VisualizationPanel::StemLoopRange VisualizationPanel::computeStemLoopRange (int trackIndex, int clipIndex) const
{
    // Finds where the stem lies on the timeline, in seconds. ok is set unless no clip is found,
    // there is no engine track and the inspector shows no length.
    if (trackIndex < 0)
        trackIndex = selectedTrack;

    StemLoopRange range;
    const auto& project = appState.getProjectState();
    const int audioId = stemAudioTrackIdFor (trackIndex);
    const auto tree = project.getTracks().getTrack (trackIndex);
    range.label = tree.isValid() ? tree[IDs::name].toString() : juce::String();

    if (range.label.isEmpty())
        range.label = "Stem";

    const double tempo = stemTempo();
    const auto clipId = resolveStemClipId (trackIndex, clipIndex);
    double start = juce::jmax (shownClipStartSeconds, 0.0), length = shownClipDurationSeconds;
    bool found = false;

    if (audioId > 0)
    {
        auto& tracks = engine.getAudioTrackEngine();
        const auto clips = tracks.getClips (audioId);
        const auto* clip = findClipOrFirst (clips, clipId);

        if (clip != nullptr)
        {
            found = true;
            start = juce::jmax (0.0, clip->startBeats * 60.0 / tempo);
            double available = 0.0;
            hxv::AudioTrackEngine::DecodedAudioAsset asset;

            if (tracks.getClipAsset (audioId, clip->clipId, asset) && asset.buffer != nullptr)
            {
                const double rate = asset.sampleRate > 0.0 ? asset.sampleRate : 44100.0;
                // What is left of the decoded audio after the clip's offset: 441000 frames at
                // 44100 Hz with a 2 s offset leave 8 s.
                available = juce::jmax (0.0, asset.lengthSamples / rate - clip->sourceOffsetSeconds);
            }

            // A clip that does not loop ends with its audio: a 12 s clip with 8 s available gives
            // 8. A looping clip repeats, so it keeps its 12.
            if (clip->durationSeconds > 0.0)
                length = clip->loopEnabled || available <= 0.0 ? clip->durationSeconds
                                                               : juce::jmin (available, clip->durationSeconds);
            else if (available > 0.0)
                length = available;
        }
    }

    if (!found)
    {
        if (const auto clip = project.getAudioClips().findAudioClip (clipId); clipId.isNotEmpty() && clip.isValid())
        {
            start = juce::jmax (0.0, (double) clip[IDs::startBeats] * 60.0 / tempo);

            if ((double) clip[IDs::durationSeconds] > 0.0)
                length = clip[IDs::durationSeconds];
        }
        else if (shownClipDurationSeconds <= 0.0 && audioId <= 0)
        {
            return range;
        }
    }

    range.ok = true;
    range.start = juce::jmax (start, 0.0);
    // The end lies at least 50 ms after the start, so the region is not empty: start 3 with length
    // 0 gives 3 to 3.05.
    range.end = juce::jmax (range.start + juce::jmax (length, 0.0), range.start + 0.05);
    return range;
}

// Loops the stem's range with the rest of the mix still sounding: solos, mutes and position are
// left alone.
void VisualizationPanel::setStemLoop (int trackIndex, int clipIndex, bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Must come first. Stopping the audition restores the loop it saved, which would overwrite the
    // one set below.
    if (stemAudition.active)
        stopStemAudition();

    if (!on)
    {
        engine.getTransport().setLoopRegion (-1.0, -1.0);
        engine.getPlayback().setLoopEnabled (false);

        if (pianoRoll != nullptr)
            pianoRoll->clearLoopRange();

        arrangement->clearLoopRegion();
        refreshStemLoopIndicator();

        if (onLoopRangeChanged != nullptr)
            onLoopRangeChanged (-1.0, -1.0, false);

        if (stemInspector != nullptr)
            stemInspector->setStemPlaying (false);

        listeners.call ([] (Listener& l) { l.statusMessage ("Stem loop off", false); });
        return;
    }

    const auto range = computeStemLoopRange (trackIndex, clipIndex);

    if (!range.ok)
    {
        // The range could not be found, so the inspector's loop button is turned off again.
        if (stemInspector != nullptr)
            stemInspector->setStemPlaying (false);

        return;
    }

    // Seconds in a bar of four beats: 240 / 120 = 2 s.
    const double bar = 240.0 / stemTempo();
    // Rounded outwards to whole bars: at 2 s a bar, 4 to 9 s gives first 2 and last 5. The small
    // tolerance keeps 3.99999 s from falling into the bar before.
    const int first = (int) std::floor (range.start / bar + 0.0001);
    const int last = (int) std::ceil (range.end / bar - 0.0001);

    // The engine loops the exact seconds; the arrangement can show whole bars only. The loop is
    // switched on before the editors are updated, because showLoopRangeInEditors reads that
    // switch.
    engine.getTransport().setLoopRegion (range.start, range.end);
    engine.getPlayback().setLoopEnabled (true);
    showLoopRangeInEditors (range.start, range.end);
    arrangement->setLoopRegion (juce::jmax (first, 0), juce::jmax (first + 1, last, 1), true);

    if (onLoopRangeChanged != nullptr)
        onLoopRangeChanged (range.start, range.end, true);

    if (stemInspector != nullptr)
        stemInspector->setStemPlaying (true);

    // Bars are shown counting from 1: first 2 and last 5 read as "Bars 3-5".
    const auto text = "Looping stem range: " + range.label + " (Bars " + juce::String (first + 1) + "-"
                      + juce::String (juce::jmax (first + 1, last)) + ")";
    listeners.call ([&text] (Listener& l) { l.statusMessage (text, false); });
}

void VisualizationPanel::showLoopRangeInEditors (double start, double end)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Written as a negation so that a NaN bound is refused too.
    if (!(start >= 0.0 && start < end))
        return;

    if (pianoRoll != nullptr)
        pianoRoll->setLoopRange (start, end);

    const double bar = 240.0 / stemTempo();
    const int first = (int) std::floor (start / bar + 0.0001);
    const int last = (int) std::ceil (end / bar - 0.0001);
    arrangement->setLoopRegion (juce::jmax (first, 0), juce::jmax (first + 1, last, 1), engine.getTransport().isLoopEnabled());
    refreshStemLoopIndicator();
}

// Clears the display only. The transport's own region is left as it is.
void VisualizationPanel::clearLoopRangeInEditors()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (pianoRoll != nullptr)
        pianoRoll->clearLoopRange();

    arrangement->clearLoopRegion();
    refreshStemLoopIndicator();
}

// Lights the inspector's loop button when the transport's loop is this stem's range, whoever set
// it. An audition has its own loop, so the button is left alone meanwhile.
void VisualizationPanel::refreshStemLoopIndicator()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (stemInspector == nullptr || stemAudition.active)
        return;

    bool lit = false;
    const int track = stemInspector->getTrackIndex();

    if ((track >= 0 || shownAudioTrackId > 0) && engine.getTransport().isLoopEnabled() && engine.getTransport().hasValidLoopRegion())
    {
        const auto range = computeStemLoopRange (track, stemInspector->getClipIndex());
        // Both ends may differ by 50 ms, which absorbs rounding between beats and seconds.
        lit = range.ok && std::abs (engine.getTransport().getLoopStart() - range.start) <= 0.05
              && std::abs (engine.getTransport().getLoopEnd() - range.end) <= 0.05;
    }

    if (lit != stemInspector->isStemPlaying())
        stemInspector->setStemPlaying (lit);
}

void VisualizationPanel::applyStemLooplet (int trackIndex, int clipIndex, bool loopOn, float startFraction,
                                           float endFraction, bool reverse)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // While the panel pushes state into the inspector, a change reported back is no edit by the
    // user.
    if (stemEditGuard || trackIndex < 0)
        return;

    auto& project = appState.getProjectState();
    const int audioId = stemAudioTrackIdFor (trackIndex);
    const auto clipId = resolveStemClipId (trackIndex, clipIndex);

    writeStemEdit (
        [&]
        {
            // The id is preferred, since a position shifts when clips are added or removed. The
            // position serves clips without an id.
            if (clipId.isNotEmpty())
                project.getAudioClips().setAudioClipLooplet (trackIndex, clipId, loopOn, startFraction, endFraction, reverse);
            else
                project.getAudioClips().setAudioClipLoopletByNumber (trackIndex, clipIndex, loopOn, startFraction, endFraction,
                                                     reverse);
        });

    // The clip plays its looplet through the project follower; a running audition of this stem
    // follows the new looplet without restarting.
    if (audioId <= 0 || clipId.isEmpty() || !stemAudition.active || stemAudition.audioTrackId != audioId)
        return;

    for (const auto& clip : engine.getAudioTrackEngine().getClips (audioId))
    {
        if (clip.clipId != clipId)
            continue;

        // The engine's length, then the inspector's, then the fixed fallback.
        const double length = clip.durationSeconds > minimumClipSeconds       ? clip.durationSeconds
                              : shownClipDurationSeconds > minimumClipSeconds ? shownClipDurationSeconds
                                                                              : fallbackAuditionSeconds;
        const double start = juce::jmax (0.0, clip.startBeats * 60.0 / stemTempo());
        const auto loop = auditionWindow (start, length, loopOn, startFraction, endFraction);
        // Only the region moves. Solos, mutes and the saved state stay, so stopping still restores
        // the mix from before the audition.
        engine.getTransport().setLoopRegion (loop.start, loop.end);
        break;
    }
}
