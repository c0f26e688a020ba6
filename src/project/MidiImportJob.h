#pragma once

#include "project/MidiImport.h"
#include "util/FileReadJob.h"
#include "util/TaskThreads.h"

#include <memory>

namespace Project
{
/** Files this large are read on a worker thread: their notes take longer than a frame to sort. */
constexpr juce::int64 largestMidiFileReadInPlace = 256 * 1024;

inline bool importsInBackground (const juce::File& file) { return file.getSize() > largestMidiFileReadInPlace; }

/** Frees the file the import was read from, and the song it replaced, on one of the threads, once the
    project and the engine have taken what they need: a big file's events and a big song's notes are
    millions of small blocks, longer than a frame to free. Freed in place when no thread starts. */
inline void releaseReadMidiFile (util::TaskThreads& threads, MidiImport& import)
{
    struct Spent
    {
        juce::MidiFile midi;
        juce::ValueTree notes, events;
    };

    auto spent = std::make_shared<Spent> (Spent { std::move (import.midi), std::move (import.replacedNotes),
                                                  std::move (import.replacedEvents) });
    import.midi = juce::MidiFile();
    // Moved out on the worker, so whichever thread drops the last reference frees nothing big.
    threads.start ([spent]
                   {
                       const Spent freedHere (std::move (*spent));
                   });
}

/** Frees a detached tree no one else holds (see heldOnlyHere) on one of the threads: a big song's
    notes are many small blocks, longer than a frame to free. Freed in place when no thread starts. */
inline void releaseSpentTree (util::TaskThreads& threads, juce::ValueTree&& spentTree)
{
    if (! spentTree.isValid())
        return;

    auto spent = std::make_shared<juce::ValueTree> (std::move (spentTree));
    // Moved out on the worker, so whichever thread drops the last reference frees nothing big.
    threads.start ([spent]
                   {
                       const juce::ValueTree freedHere (std::move (*spent));
                   });
}

/** Reads one MIDI file at a time on a worker thread; the caller applies the result on the message thread. */
class MidiImportJob : public util::FileReadJob<MidiImport>
{
public:
    MidiImportJob()
        : FileReadJob ([] (const juce::File& file, std::atomic<float>& progress, const std::atomic<bool>& cancelled)
                       {
                           auto import = readMidiImport (file, &progress, &cancelled);

                           // The engine's own sequence of a big file takes longer than a frame too.
                           if (! import.failed())
                               import.fileSequence = hxv::PlaySequence::fromMidiFile (import.midi);

                           return import;
                       })
    {
    }
};
} // namespace Project
