#pragma once

/*  The project's sequences carried to the engine without the message thread laying them out.

    What it is for: a whole song arriving (a generated result, an opened MIDI file) at a size whose
    layout takes longer than a frame. The song is read out of the tree on the message thread (a big
    one a slice per message), laid out into a file and the engine's sequence on a worker, and handed
    to the engine on the message thread in constant time.

    What it must never do: hand over a sequence that is no longer the project's. A newer play, or
    any other load of the engine's MIDI after it started, outdates one still being laid out, which
    is then dropped.

    Thread: the message thread; the layout runs on its own workers.
*/

#include "util/TaskThreads.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace hxv
{
class AudioEngine;
}

namespace Project
{
class ProjectState;
struct MidiExportSource;
struct MidiSequenceRead;

/** Songs up to this many notes are laid out in place: a few milliseconds. */
constexpr size_t notesLaidOutInPlace = 20000;
/** Bigger songs are read out of the tree this many notes per message: a few milliseconds each. */
constexpr int notesReadPerMessage = 100000;

class EngineSequenceBuilder
{
public:
    explicit EngineSequenceBuilder (hxv::AudioEngine& engine);
    ~EngineSequenceBuilder();

    /** Makes the engine play the project's sequences, as setMidiFile (buildMidiSequences()) does:
        at once for a song of up to `notesLaidOutInPlace` notes, else once laid out. */
    void play (const ProjectState& project);
    /** Lays a song still being prepared out in place, for a render that must hear it now. */
    void finishNow (const ProjectState& project);
    /** True while a play has not reached the engine (or been dropped). */
    bool isPreparing() const noexcept { return preparing > 0; }

    /** Called on the message thread once a sequence was handed to the engine. */
    std::function<void()> onHandedOver;

private:
    void readSlice (const ProjectState& project, juce::uint64 ticket);
    void layOut (MidiExportSource&& read, juce::uint64 ticket, bool readOverMessages);

    hxv::AudioEngine& engine;
    int preparing = 0;
    std::unique_ptr<MidiSequenceRead> reading; // a big song's read, over several messages
    juce::uint64 readNumber = 0;               // which play the read is for
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    util::TaskThreads workers; // last: joined before the rest goes

    JUCE_DECLARE_NON_COPYABLE (EngineSequenceBuilder)
};
} // namespace Project
