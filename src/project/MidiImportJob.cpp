/*
 * Runs readMidiImport on a worker and brings the result back to the message thread, while a timer
 * passes on its progress. Each start makes its own shared Read, so a worker that outlives a cancel
 * still has valid flags to use, and its late result no longer matches the current one.
 */
#include "project/MidiImportJob.h"

namespace Project
{
MidiImportJob::~MidiImportJob() { cancel(); }

bool MidiImportJob::start (const juce::File& file, Done done, Progress progress)
{
    cancel();

    auto read = std::make_shared<Read>();
    read->file = file;
    juce::WeakReference<MidiImportJob> weakThis (this);

    const bool started = workers.start (
        [read, weakThis]
        {
            auto import = std::make_shared<MidiImport> (readMidiImport (read->file, &read->progress, &read->cancelled));

            // The weak reference is only followed on the message thread, where the job is destroyed.
            juce::MessageManager::callAsync (
                [read, weakThis, import]
                {
                    if (auto* self = weakThis.get())
                        self->finished (read, std::move (*import));
                });
        });

    // The earlier import is already cancelled by now, even when no thread starts.
    if (! started)
        return false;

    current = std::move (read);
    onDone = std::move (done);
    onProgress = std::move (progress);
    startTimer (100);
    return true;
}

void MidiImportJob::cancel()
{
    stopTimer();

    if (current != nullptr)
        current->cancelled.store (true);

    current.reset();
    onDone = nullptr;
    onProgress = nullptr;
}

void MidiImportJob::timerCallback()
{
    if (current != nullptr && onProgress)
        onProgress (current->file, current->progress.load());
}

void MidiImportJob::finished (const std::shared_ptr<Read>& read, MidiImport&& import)
{
    if (read != current || read->cancelled.load())
        return;

    stopTimer();
    // The callback is taken out and the state cleared before the call, so it can start another
    // import without this one wiping it.
    auto done = std::move (onDone);
    current.reset();
    onDone = nullptr;
    onProgress = nullptr;

    if (done)
        done (std::move (import));
}
} // namespace Project
