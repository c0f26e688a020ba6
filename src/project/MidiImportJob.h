#pragma once

#include "project/MidiImport.h"
#include "util/TaskThreads.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace Project
{
/** Files this large are read on a worker thread: their notes take longer than a frame to sort. */
constexpr juce::int64 largestMidiFileReadInPlace = 256 * 1024;

inline bool importsInBackground (const juce::File& file) { return file.getSize() > largestMidiFileReadInPlace; }

/** Reads one MIDI file at a time on a worker thread and hands the result to the message thread, where
    the caller applies it. Progress is reported there every tenth of a second. Starting another read
    or destroying the job drops what is still being read, so a late result never lands. */
class MidiImportJob : private juce::Timer
{
public:
    using Done = std::function<void (MidiImport&&)>;
    using Progress = std::function<void (const juce::File&, float)>;

    MidiImportJob() = default;
    ~MidiImportJob() override;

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
    void finished (const std::shared_ptr<Read>& read, MidiImport&& import);

    std::shared_ptr<Read> current;
    Done onDone;
    Progress onProgress;
    // Declared after what the workers reach, so they are joined before it goes.
    util::TaskThreads workers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiImportJob)
    JUCE_DECLARE_NON_COPYABLE (MidiImportJob)
};
} // namespace Project
