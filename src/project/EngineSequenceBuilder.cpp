/*
 * Carries a project's song to the engine in three stages: read from the tree, layout, hand-over.
 * Each play takes one ticket from the engine, which goes with the song through every stage and is
 * presented at a prepared hand-over. Small songs pass through all stages within the call, while
 * big ones continue in later messages and on a worker. The count in preparing covers a sliced read
 * and each layout on a worker, and changes on the message thread only.
 */
#include "project/EngineSequenceBuilder.h"

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "util/ThreadChecks.h"

#include <limits>

namespace Project
{
EngineSequenceBuilder::EngineSequenceBuilder (hxv::AudioEngine& audioEngine) : engine (audioEngine) {}

EngineSequenceBuilder::~EngineSequenceBuilder() = default;

void EngineSequenceBuilder::play (const ProjectState& project)
{
    ORVANE_ASSERT_MESSAGE_THREAD;

    // A read still under way is for a song this one replaces.
    if (reading != nullptr)
    {
        reading.reset();
        --preparing;
    }

    auto read = project.getMidiFiles().beginMidiSequenceRead();
    const auto ticket = engine.getPlayback().beginPreparedSequence();

    if (read->notesNode.getNumChildren() <= notesReadPerMessage)
    {
        project.getMidiFiles().readMoreMidiSequenceNotes (*read, std::numeric_limits<int>::max());
        layOut (project.getMidiFiles().finishMidiSequenceRead (*read), ticket, false);
        return;
    }

    // The new number makes a slice message left over from an earlier play return without touching
    // this read.
    reading = std::move (read);
    ++readNumber;
    ++preparing;
    readSlice (project, ticket);
}

void EngineSequenceBuilder::readSlice (const ProjectState& project, juce::uint64 ticket)
{
    // The tree is read a slice per message, so the window answers while a big song is read.
    juce::MessageManager::callAsync (
        [this, &project, ticket, number = readNumber, stillHere = std::weak_ptr<bool> (alive)]
        {
            // The weak pointer is tested first, since no member may be touched once the builder is
            // destroyed.
            if (stillHere.expired() || reading == nullptr || readNumber != number)
                return;

            if (! project.getMidiFiles().readMoreMidiSequenceNotes (*reading, notesReadPerMessage))
            {
                readSlice (project, ticket);
                return;
            }

            // Moving the read out leaves reading null, so a play or finishNow that comes during
            // the layout does not count it down a second time.
            const auto finished = std::move (reading);
            --preparing;
            layOut (project.getMidiFiles().finishMidiSequenceRead (*finished), ticket, true);
        });
}

void EngineSequenceBuilder::layOut (MidiExportSource&& read, juce::uint64 ticket, bool readOverMessages)
{
    auto source = std::make_shared<MidiExportSource> (std::move (read));
    size_t notes = 0;

    for (const auto& track : source->tracks)
        notes += track.notes.size();

    std::weak_ptr<bool> stillHere = alive;

    // Exactly 20000 notes are still laid out here; 20001 go to a worker. The lambda shares the
    // source, so it is intact for the branches below if no worker starts.
    const bool started = notes > notesLaidOutInPlace && workers.start (
        [this, source, stillHere, ticket]
        {
            auto sequence = std::shared_ptr<hxv::PlaySequence> (
                hxv::PlaySequence::fromMidiFile (layOutMidiExport (std::move (*source))));

            // The builder is only followed on the message thread, where it is destroyed.
            juce::MessageManager::callAsync (
                [this, sequence, stillHere, ticket]() mutable
                {
                    if (stillHere.expired())
                        return;

                    --preparing;

                    // The sequence came in a shared pointer because the message callback must be
                    // copyable; the engine takes a unique one, so the contents are moved over.
                    auto owned = std::make_unique<hxv::PlaySequence> (std::move (*sequence));

                    if (engine.getPlayback().setPreparedSequence (ticket, std::move (owned)) && onHandedOver)
                        onHandedOver();
                });
        });

    // Counting after the start is early enough: the matching decrement is a message, which cannot
    // run before this function returns.
    if (started)
        ++preparing;
    else if (! readOverMessages)
        engine.getPlayback().setMidiFile (layOutMidiExport (std::move (*source)));
    else // a load may have come while it was read
        engine.getPlayback().setPreparedSequence (ticket, hxv::PlaySequence::fromMidiFile (layOutMidiExport (std::move (*source))));
}

void EngineSequenceBuilder::finishNow (const ProjectState& project)
{
    ORVANE_ASSERT_MESSAGE_THREAD;

    // The update outdates what the workers still lay out.
    if (preparing > 0)
        engine.getPlayback().updateMidiFileLive (project.getMidiFiles().buildMidiSequences());

    // A slice message still queued then finds reading null and returns.
    if (reading != nullptr)
    {
        reading.reset();
        --preparing;
    }
}
} // namespace Project
