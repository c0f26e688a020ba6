#pragma once

#include "state/AppState.h"
#include "util/TaskThreads.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** Reads one project file at a time on a worker thread and hands it to the message thread, where the
    caller adopts it. Progress is reported there every tenth of a second. Starting another read,
    cancelling or destroying the job drops what is still being read, so a late project never lands. */
class ProjectOpenJob : private juce::Timer
{
public:
    using Done = std::function<void (AppState::ReadProject&&)>;
    using Progress = std::function<void (const juce::File&, float)>;

    ProjectOpenJob() = default;
    ~ProjectOpenJob() override;

    /** False when no worker could be started; `done` is then not called. */
    bool start (const juce::File& file, Done done, Progress progress = {});
    void cancel();
    bool isRunning() const noexcept { return current != nullptr; }

private:
    struct Read
    {
        juce::File file;
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> cancelled { false };
    };

    void timerCallback() override;
    void finished (const std::shared_ptr<Read>& read, AppState::ReadProject&& project);

    std::shared_ptr<Read> current;
    Done onDone;
    Progress onProgress;
    // Declared after what the workers reach, so they are joined before it goes.
    util::TaskThreads workers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectOpenJob)
    JUCE_DECLARE_NON_COPYABLE (ProjectOpenJob)
};
