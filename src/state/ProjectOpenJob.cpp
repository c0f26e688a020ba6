/*
 * Reads a project on a worker and hands the result back on the message thread, where a timer
 * reports progress meanwhile. Worker and job share one Read object holding the file, progress and
 * cancel flag, so it outlives whichever lets go first. Cancelling never waits for the worker; its
 * late result is dropped instead.
 */
#include "state/ProjectOpenJob.h"

ProjectOpenJob::~ProjectOpenJob() { cancel(); }

bool ProjectOpenJob::start (const juce::File& file, Done done, Progress progress)
{
    cancel();

    auto read = std::make_shared<Read>();
    read->file = file;
    juce::WeakReference<ProjectOpenJob> weakThis (this);

    const bool started = workers.start (
        [read, weakThis]
        {
            // Held by shared_ptr because the callback handed to callAsync must be copyable.
            auto project = std::make_shared<AppState::ReadProject> (
                AppState::readProject (read->file, { &read->progress, &read->cancelled }));

            if (read->cancelled.load())
                return;

            // The weak reference is only followed on the message thread, where the job is destroyed.
            juce::MessageManager::callAsync (
                [read, weakThis, project]
                {
                    if (auto* self = weakThis.get())
                        self->finished (read, std::move (*project));
                });
        });

    if (! started)
        return false;

    // Set after the worker has started; a quick result still cannot overtake it when start runs on
    // the message thread, as finished is queued there.
    current = std::move (read);
    onDone = std::move (done);
    onProgress = std::move (progress);
    startTimer (100);
    return true;
}

void ProjectOpenJob::cancel()
{
    stopTimer();

    if (current != nullptr)
        current->cancelled.store (true);

    current.reset();
    onDone = nullptr;
    onProgress = nullptr;
}

void ProjectOpenJob::timerCallback()
{
    if (current != nullptr && onProgress)
        onProgress (current->file, current->progress.load());
}

void ProjectOpenJob::finished (const std::shared_ptr<Read>& read, AppState::ReadProject&& project)
{
    // A result already queued when its read was cancelled or replaced arrives here and is ignored.
    if (read != current || read->cancelled.load())
        return;

    stopTimer();
    // State is cleared before the callback runs, so the callback may start another read, and no
    // member is touched after it.
    auto done = std::move (onDone);
    current.reset();
    onDone = nullptr;
    onProgress = nullptr;

    if (done)
        done (std::move (project));
}
