#include "main/EngineMidiRefresh.h"

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "util/ThreadChecks.h"

EngineMidiRefresh::EngineMidiRefresh (Project::ProjectState& projectState,
                                      hxv::AudioEngine& audioEngine,
                                      Sink s)
    : project (projectState)
    , engine (audioEngine)
    , sink (std::move (s))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

bool EngineMidiRefresh::isRecordingMidi() const
{
    return hxv::isRunning (engine.getTransportState()) && engine.isMidiRecordMode();
}

void EngineMidiRefresh::schedule()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (held)
        return;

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
    const auto file = project.buildMidiSequences();

    if (sink != nullptr)
        sink (file);
    else
        engine.updateMidiFileLive (file);
}
