#include "project/EngineSequenceBuilder.h"

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"
#include "util/ThreadChecks.h"

namespace Project
{
EngineSequenceBuilder::EngineSequenceBuilder (hxv::AudioEngine& audioEngine) : engine (audioEngine) {}

EngineSequenceBuilder::~EngineSequenceBuilder() = default;

void EngineSequenceBuilder::play (const ProjectState& project)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto source = std::make_shared<MidiExportSource> (project.readMidiSequences());
    size_t notes = 0;

    for (const auto& track : source->tracks)
        notes += track.notes.size();

    const auto ticket = engine.getPlayback().beginPreparedSequence();
    std::weak_ptr<bool> stillHere = alive;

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

                    auto owned = std::make_unique<hxv::PlaySequence> (std::move (*sequence));

                    if (engine.getPlayback().setPreparedSequence (ticket, std::move (owned)) && onHandedOver)
                        onHandedOver();
                });
        });

    if (started)
        ++preparing;
    else
        engine.getPlayback().setMidiFile (layOutMidiExport (std::move (*source)));
}

void EngineSequenceBuilder::finishNow (const ProjectState& project)
{
    ORVANE_ASSERT_MESSAGE_THREAD;

    // The update outdates what the workers still lay out.
    if (preparing > 0)
        engine.getPlayback().updateMidiFileLive (project.buildMidiSequences());
}
} // namespace Project
