/*
 * Drives the level meters in the track headers. Each call copies the header controls into plain
 * states, scans the notes if MIDI can sound, has TrackMeterFeed combine both, and writes a pair of
 * levels back to each header. The timer tick and each transport change call it.
 */
#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackMeterFeed.h"
#include "util/ThreadChecks.h"

namespace UI
{
// Headers show measured levels for audio tracks and note activity under the playhead for MIDI
// tracks; the note scan walks the project's notes on each tick while playing.
void ArrangementView::updateTrackMeters()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int count = trackList.getNumTracks();
    auto& audioTracks = engine.getAudioTrackEngine();

    // One entry for each header. The same index i links the state, the computed levels and the
    // header, so the order must not change in between.
    std::vector<TrackMeterFeed::HeaderState> states ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto* header = trackList.getTrackHeader (i);
        auto& state = states[(size_t) i];
        state.audio = header->isAudioTrack;
        state.soloed = header->soloed;
        state.muted = header->muted;
        state.armed = header->audioArmed;
        state.monitorMode = header->monitorMode;
        state.volume = (float) header->volumeSlider.getValue();
        state.audioTrackId =
            project != nullptr && state.audio ? project->getTracks().getAudioTrackId (i) : -1;
    }

    const auto transport = engine.getTransport().getState();
    // A loaded audio file counts as playing unless sequence mode is on and a sequence is loaded.
    // Sequence mode without a sequence still leaves the file playing.
    const bool referencePlays = engine.getPlayback().isAudioFileLoaded()
                                && (! engine.getPlayback().isMidiSequenceMode() || ! engine.getPlayback().isMidiSequenceLoaded());
    // Any one of these is enough to skip the note scan. The project and bpm tests also protect the
    // block below, which uses both.
    const bool midiSilent = ! hxv::isRunning (transport) || masterReferenceMode || referencePlays
                            || project == nullptr || bpm <= 0;

    // Stays empty when MIDI is silent; midiSilent is passed along with it to computeMeterLevels.
    std::vector<float> activity;

    if (! midiSilent)
    {
        const auto notes = project->getTree().getChildWithName (Project::IDs::NOTES);
        // The playhead is turned into beats for the scan: 3 s at a bpm of 120 is beat 6. The
        // callback lets it ask about muted clips.
        activity = TrackMeterFeed::computeNoteActivity (
            notes,
            bpm / 60.0 * playheadSeconds,
            count,
            [this] (int track, double beat, const juce::String& clip)
            { return project->getNotes().isBeatInMutedMidiClip (track, beat, clip); });
    }

    const auto levels = TrackMeterFeed::computeMeterLevels (
        states, [&audioTracks] (int id) { return audioTracks.getTrackMeters (id); }, audioTracks.anySolo(), midiSilent,
        activity);

    for (int i = 0; i < count; ++i)
        trackList.getTrackHeader (i)->setMeterLevels (levels[(size_t) i].first, levels[(size_t) i].second);
}
} // namespace UI
