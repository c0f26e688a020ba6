#pragma once

#include "engine/transport/PlaySequence.h"
#include "project/TakeRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Project
{
/** A Standard MIDI File read into what the project takes from it, before the project changes. Reading
    touches no project, so it may run on any thread; ProjectState::applyMidiImport then puts it in
    place on the message thread. */
struct MidiImport
{
    juce::File file;
    juce::String error;          // why the file was refused; empty when it was read
    juce::MidiFile midi;         // the file as read, for the engine to play
    std::unique_ptr<hxv::PlaySequence> fileSequence; // the same as the engine plays it, when read on a worker
    double tempoSecondsPerQuarter = 0.0; // the first positive tempo, 0 when there is none
    std::vector<juce::ValueTree> tracks; // MIDI tracks in project order, without defaults
    juce::ValueTree notes;
    juce::ValueTree events;
    // The song the import replaced, when no one else held any of it: releaseReadMidiFile frees it.
    juce::ValueTree replacedNotes, replacedEvents;
    TakeMap takes;
    int noteCount = 0;
    int takeGroupCount = 0;

    bool failed() const noexcept { return error.isNotEmpty(); }
};

/** Reads and sorts a file's tracks, takes, notes and events. Progress (0 to 1) goes to `progress` when
    given; a set `cancelled` ends the read early with an error. */
MidiImport readMidiImport (const juce::File& file, std::atomic<float>* progress = nullptr,
                           const std::atomic<bool>* cancelled = nullptr);
} // namespace Project
