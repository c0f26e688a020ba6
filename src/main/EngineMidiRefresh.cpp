#include "main/EngineMidiRefresh.h"

#include "engine/AudioEngine.h"
#include "project/MidiExport.h"
#include "project/ProjectState.h"
#include "util/ThreadChecks.h"

#include <algorithm>

namespace
{
/** The parts as the engine plays them, timed as the engine times the built file. */
std::unique_ptr<hxv::PlaySequence> toPlaySequence (const Project::SongMidiParts& parts)
{
    auto sequence = std::make_unique<hxv::PlaySequence>();
    const auto tempo = parts.getTempoEvent();
    const double secondsPerQuarter = tempo.getTempoSecondsPerQuarterNote();

    // The file's one tempo sits at tick 0, so each tick is this long, multiplied out exactly as
    // the file's own tick conversion does, to the last bit.
    const double tickLength = 1.0 / Project::midiTicksPerQuarterNote;
    const double secondsPerTick = tickLength * secondsPerQuarter;

    if (secondsPerQuarter > 0.0)
        sequence->bpm = 60.0 / secondsPerQuarter;

    sequence->numTracks = parts.getNumFileTracks();
    sequence->events.resize (parts.getEvents().size());
    auto* out = sequence->events.data();

    for (const auto& event : parts.getEvents())
    {
        auto& played = *out++;
        const double tick = event.tick;
        played.seconds = tick > 0.0 ? 0.0 + (tick - 0.0) * secondsPerTick : 0.0;
        played.size = event.size;
        played.kind = event.size == 0 ? hxv::PlayEvent::Kind::meta : hxv::PlayEvent::Kind::channel;
        std::copy_n (event.data, 3, played.data);
    }

    sequence->finish();
    return sequence;
}
} // namespace

EngineMidiRefresh::EngineMidiRefresh (Project::ProjectState& projectState,
                                      hxv::AudioEngine& audioEngine,
                                      Sink s)
    : project (projectState)
    , engine (audioEngine)
    , sink (std::move (s))
    , parts (projectState)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

bool EngineMidiRefresh::isRecordingMidi() const
{
    return hxv::isRunning (engine.getTransport().getState()) && engine.getTransport().isMidiRecordMode();
}

void EngineMidiRefresh::cancelPosted() noexcept
{
    // Whoever cancels loads the engine itself; what this burst changed is not merged later.
    posted = false;
    parts.invalidate();
}

void EngineMidiRefresh::setHeld (bool shouldHold) noexcept
{
    held = shouldHold;

    // Content replaced while held never reached the parts.
    if (held)
        parts.invalidate();
}

void EngineMidiRefresh::holdUntilMessageDone (std::function<void()> afterwards)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setHeld (true);

    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<EngineMidiRefresh> (this),
                                      afterwards = std::move (afterwards)]
                                     {
                                         if (auto* self = weakThis.get())
                                         {
                                             self->setHeld (false);

                                             if (afterwards)
                                                 afterwards();
                                         }
                                     });
}

void EngineMidiRefresh::schedule()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    wholeSong = true;
    changedTracks.clear();
    post();
}

void EngineMidiRefresh::scheduleTrack (int trackIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! wholeSong && std::find (changedTracks.begin(), changedTracks.end(), trackIndex) == changedTracks.end())
        changedTracks.push_back (trackIndex);

    post();
}

void EngineMidiRefresh::post()
{
    if (held)
    {
        parts.invalidate();
        return;
    }

    // A rebuild during a recording pass would disturb the take.
    if (isRecordingMidi())
    {
        pending = true;
        return;
    }

    if (posted)
        return;

    posted = true;
    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<EngineMidiRefresh> (this)]
        {
            auto* self = weakThis.get();

            // Gone, or cancelled by a take edit that loaded the engine itself.
            if (self == nullptr || ! self->posted)
                return;

            self->posted = false;

            if (self->held)
                return;

            if (self->isRecordingMidi())
                self->pending = true;
            else
                self->rebuild();
        });
}

void EngineMidiRefresh::refreshIfPending()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!pending || held)
        return;

    pending = false;
    rebuild();
}

void EngineMidiRefresh::rebuild()
{
    if (sink != nullptr)
    {
        sink (project.getMidiFiles().buildMidiSequences());
        parts.invalidate();
    }
    else
    {
        if (wholeSong || ! parts.isBuilt())
            parts.rebuildAll();
        else
            parts.rebuildTracks (changedTracks);

        engine.getPlayback().updateSequenceLive (toPlaySequence (parts));
    }

    // What the next burst changes is merged into this song.
    wholeSong = false;
    changedTracks.clear();
}
