#pragma once

#include "util/TaskThreads.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace util
{
/** Reads one file at a time on a worker thread and hands what it read to the message thread, where
    the caller takes it. Progress is reported there every tenth of a second. Starting another read,
    cancelling or destroying the job drops what is still being read, so a late result never lands. */
template <typename Result>
class FileReadJob : private juce::Timer
{
public:
    /** Runs on the worker: reports its share done and stops early once cancelled is set. */
    using Reader = std::function<Result (const juce::File&, std::atomic<float>& progress, const std::atomic<bool>& cancelled)>;
    using Done = std::function<void (Result&&)>;
    using Progress = std::function<void (const juce::File&, float)>;

    explicit FileReadJob (Reader readerToUse) : reader (std::move (readerToUse)) {}
    ~FileReadJob() override { cancel(); }

    /** False when no worker could be started; `done` is then not called. */
    bool start (const juce::File& file, Done done, Progress progress = {})
    {
        cancel();

        auto read = std::make_shared<Read>();
        read->file = file;
        juce::WeakReference<FileReadJob> weakThis (this);

        const bool started = workers.start (
            [read, weakThis, readFile = reader]
            {
                auto result = std::make_shared<Result> (readFile (read->file, read->progress, read->cancelled));

                if (read->cancelled.load())
                    return;

                // The weak reference is only followed on the message thread, where the job is destroyed.
                juce::MessageManager::callAsync (
                    [read, weakThis, result]
                    {
                        if (auto* self = weakThis.get())
                            self->finished (read, std::move (*result));
                    });
            });

        if (! started)
            return false;

        current = std::move (read);
        onDone = std::move (done);
        onProgress = std::move (progress);
        startTimer (100);
        return true;
    }

    void cancel()
    {
        stopTimer();

        if (current != nullptr)
            current->cancelled.store (true);

        current.reset();
        onDone = nullptr;
        onProgress = nullptr;
    }

    bool isRunning() const noexcept { return current != nullptr; }
    /** True while a worker, a dropped one too, has not returned; what it posted is queued by then. */
    bool isReading() const { return workers.isBusy(); }

private:
    struct Read
    {
        juce::File file;
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> cancelled { false };
    };

    void timerCallback() override
    {
        if (current != nullptr && onProgress)
            onProgress (current->file, current->progress.load());
    }

    void finished (const std::shared_ptr<Read>& read, Result&& result)
    {
        if (read != current || read->cancelled.load())
            return;

        stopTimer();
        auto done = std::move (onDone);
        current.reset();
        onDone = nullptr;
        onProgress = nullptr;

        if (done)
            done (std::move (result));
    }

    Reader reader;
    std::shared_ptr<Read> current;
    Done onDone;
    Progress onProgress;
    // Declared after what the workers reach, so they are joined before it goes.
    TaskThreads workers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileReadJob)
    JUCE_DECLARE_NON_COPYABLE (FileReadJob)
};
} // namespace util
