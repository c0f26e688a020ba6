/*
 * Steps through a time-sorted list of MIDI events in time with the audio blocks, sending channel
 * events to a listener and, when it is on, to a built-in synthesiser. `position` and
 * `nextEventIndex` form the play cursor and move together under the lock; the bank select state is
 * kept beside them so that a program change goes out with its bank. Full loads swap the sequence
 * under the lock, while live updates wait in `pending` until a lock holder adopts them.
 */
#include "engine/transport/MidiSequencePlayer.h"

#include "engine/slots/SimpleSineVoice.h"
#include "util/MidiFileReader.h"

#include <algorithm>
#include <cmath>

namespace hxv
{
namespace
{
constexpr int drumChannel = 9;
// A number's place in this list is its slot in seekTo's `controllerValue` and `controllerSeen`, so
// those arrays must grow with the list.
constexpr std::array<int, 8> chasedControllers { 1, 5, 7, 10, 11, 64, 65, 74 };

bool isSystemMessage (const juce::MidiMessage& m) noexcept
{
    return m.getRawDataSize() > 0 && m.getRawData()[0] >= 0xF0;
}

// Gives 0 to 15 for a channel message (status 0x93 gives 3) and -1 for a system message, which
// carries no channel.
int channelIndexOf (const juce::MidiMessage& m) noexcept
{
    return isSystemMessage (m) ? -1 : m.getChannel() - 1;
}

int chasedControllerSlot (int number) noexcept
{
    for (size_t i = 0; i < chasedControllers.size(); ++i)
        if (chasedControllers[i] == number)
            return (int) i;

    return -1;
}
} // namespace

//==============================================================================
MidiSequencePlayer::MidiSequencePlayer()
{
    firstProgram.fill (-1);
    firstProgramBank.fill (0);
    firstProgramBank[drumChannel] = 128;
    clearBankSelectState();
    installPlaceholderVoices();
    // Room made here lets the audio thread add a block's events without allocating, as long as
    // they fit.
    blockMidi.ensureSize (4096);
}

MidiSequencePlayer::~MidiSequencePlayer()
{
    // Both atomics own what they point at; each temporary deletes its sequence at once.
    std::unique_ptr<PlaySequence> (pending.exchange (nullptr));
    std::unique_ptr<PlaySequence> (retired.exchange (nullptr));
}

void MidiSequencePlayer::installPlaceholderVoices()
{
    synth.clearVoices();
    synth.clearSounds();

    for (int i = 0; i < 16; ++i)
        synth.addVoice (new SimpleSineVoice());

    synth.addSound (new SimpleSineSound());
}

// `next` must not be null, since its fields are read right after the swap. The replaced sequence
// goes back to the caller, who decides where it is freed. The cursor stays as it was, so the
// caller must set it for the new events.
std::unique_ptr<PlaySequence> MidiSequencePlayer::takeOver (std::unique_ptr<PlaySequence> next)
{
    std::swap (current, next);
    loaded.store (true);
    numTracks.store (current->numTracks);
    numEvents.store ((int) current->events.size());
    length.store (current->lengthSeconds);
    bpm.store (current->bpm);
    numerator.store (current->numerator);
    denominator.store (current->denominator);
    firstProgram = current->firstProgram;
    firstProgramBank = current->firstProgramBank;
    return next;
}

void MidiSequencePlayer::adoptPendingLocked() noexcept
{
    // The sequence replaced here cannot be freed on the audio thread: it waits in `retired` for
    // the next update, and until that one has taken it, a newer pending sequence waits too.
    if (retired.load (std::memory_order_acquire) != nullptr)
        return;

    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (next == nullptr)
        return;

    retired.store (takeOver (std::unique_ptr<PlaySequence> (next)).release(), std::memory_order_release);

    // The new sequence may be shorter. With the position at 10 s, a new length of 8 s and no open
    // end, the position becomes 8 s, and the next playing block then reaches the end and stops.
    double pos = juce::jmax (0.0, position.load());
    const double newLength = length.load();
    if (! openEnded.load() && newLength > 0.0)
        pos = juce::jmin (pos, newLength);

    position.store (pos);
    // An index into the old events means nothing in the new ones, so the cursor is searched
    // afresh.
    nextEventIndex = firstEventAtOrAfter (pos);
    rebuildBankSelectState (nextEventIndex);
}

void MidiSequencePlayer::handOver (std::unique_ptr<PlaySequence> sequence, bool resetPosition, const juce::String& path)
{
    ++loadTicket;
    // An update still waiting is older than this whole load.
    std::unique_ptr<PlaySequence> superseded (pending.exchange (nullptr));
    std::unique_ptr<PlaySequence> replaced;
    {
        const juce::ScopedLock sl (lock);
        replaced = takeOver (std::move (sequence));

        if (resetPosition)
        {
            filePath = path;
            position.store (0.0);
            nextEventIndex = 0;
            clearBankSelectState();
        }
    }
    // The replaced sequence is freed here, outside the lock.
    std::unique_ptr<PlaySequence> (retired.exchange (nullptr));
}

void MidiSequencePlayer::loadMidiFile (const juce::MidiFile& file)
{
    handOver (PlaySequence::fromMidiFile (file), true, {});
}

// Null is ignored: the present sequence, its path and the ticket all stay.
void MidiSequencePlayer::loadSequence (std::unique_ptr<PlaySequence> sequence)
{
    if (sequence != nullptr)
        handOver (std::move (sequence), true, {});
}

bool MidiSequencePlayer::loadMidiFileFromDisk (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;

    juce::MidiFile midi;
    // A non-empty answer is a failure; the present sequence then stays as it is.
    if (util::readMidiFile (file, midi).isNotEmpty())
        return false;

    handOver (PlaySequence::fromMidiFile (midi), true, file.getFullPathName());
    return true;
}

void MidiSequencePlayer::updateSequenceLive (const juce::MidiFile& file, bool shouldBeOpenEnded)
{
    updateSequenceLive (PlaySequence::fromMidiFile (file), shouldBeOpenEnded);
}

// While a block holds the lock, update A goes to `pending`; update B then pushes A out, and A is
// freed unplayed when B's call returns. The block adopts B as it ends and leaves the old sequence
// in `retired`.
void MidiSequencePlayer::updateSequenceLive (std::unique_ptr<PlaySequence> sequence, bool shouldBeOpenEnded)
{
    if (sequence == nullptr)
        return;

    ++loadTicket;
    openEnded.store (shouldBeOpenEnded);

    // One that the audio thread has not taken yet is never played: this one is newer.
    std::unique_ptr<PlaySequence> superseded (pending.exchange (sequence.release(), std::memory_order_acq_rel));
    // Emptied before the swap is tried, because adoptPendingLocked gives up while `retired` is
    // full.
    std::unique_ptr<PlaySequence> (retired.exchange (nullptr, std::memory_order_acq_rel));

    // Swapped in at once unless a block holds the lock; then that block's successor takes it.
    {
        const juce::ScopedTryLock stl (lock);

        if (stl.isLocked())
            adoptPendingLocked();
    }

    // Freed after the swap, so a pending update never waits behind a full `retired`.
    std::unique_ptr<PlaySequence> (retired.exchange (nullptr, std::memory_order_acq_rel));
}

void MidiSequencePlayer::clearSequence()
{
    ++loadTicket;
    // Without this, the next lock holder would adopt the waiting update and bring a sequence back.
    std::unique_ptr<PlaySequence> superseded (pending.exchange (nullptr));
    std::unique_ptr<PlaySequence> old;
    {
        const juce::ScopedLock sl (lock);
        playing.store (false);
        loaded.store (false);
        numTracks.store (0);
        numEvents.store (0);
        std::swap (old, current);
        filePath.clear();
        position.store (0.0);
        nextEventIndex = 0;
        length.store (0.0);
        clearBankSelectState();
        // Channel 0 means all channels; true lets the voices fade, where false cuts them off.
        synth.allNotesOff (0, true);
    }
    std::unique_ptr<PlaySequence> (retired.exchange (nullptr));
}

void MidiSequencePlayer::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    synth.setCurrentPlaybackSampleRate (newSampleRate);

    // Each placeholder voice sets its own envelope (0.01, 0.1, 0.7, 0.3) at its first block.
}

void MidiSequencePlayer::setPlaying (bool shouldPlay)
{
    const juce::ScopedLock sl (lock);
    // Adopted before `loaded` is read: a live update into an empty player may still be waiting,
    // and play would be ignored.
    adoptPendingLocked();

    if (shouldPlay)
    {
        if (loaded.load())
            playing.store (true);
        return;
    }

    synth.allNotesOff (0, false);
    playing.store (false);
}

// With a length of 8 s, 10 gives 8 and -1 gives 0. With an open end, or a length of 0, 10 stays
// 10.
double MidiSequencePlayer::clampPosition (double seconds) const noexcept
{
    const double len = length.load();
    if (openEnded.load() || len <= 0.0)
        return juce::jmax (seconds, 0.0);

    return juce::jlimit (0.0, len, seconds);
}

// Relies on the events being sorted by time. Of several at the same time it finds the first, so
// none is skipped: with events at 0, 1, 1 and 2 s, 1.0 gives index 1, and 2.5 gives 4, the count.
int MidiSequencePlayer::firstEventAtOrAfter (double seconds) const noexcept
{
    if (current == nullptr)
        return 0;

    const auto& events = current->events;
    const auto found = std::lower_bound (events.begin(), events.end(), seconds,
                                         [] (const PlayEvent& e, double t) { return e.seconds < t; });
    return (int) (found - events.begin());
}

void MidiSequencePlayer::clearBankSelectState() noexcept
{
    for (size_t i = 0; i < 16; ++i)
    {
        bankMsb[i].exchange (0);
        bankLsb[i].exchange (0);
    }
}

// Restores the state as if the first `count` events had been played, by replaying the listed bank
// selects alone. The break relies on `bankSelects` being in ascending order.
void MidiSequencePlayer::rebuildBankSelectState (int count) noexcept
{
    clearBankSelectState();

    if (current == nullptr)
        return;

    for (const int i : current->bankSelects)
    {
        if (i >= count)
            break;

        const auto& e = current->events[(size_t) i];
        trackBankSelect (e.data[0] & 0x0F, e.data[1], e.data[2]);
    }
}

// Controllers other than 0 and 32 are ignored, so callers may pass any. The range check also
// catches the -1 from channelIndexOf.
void MidiSequencePlayer::trackBankSelect (int channel, int controllerNumber, int value) noexcept
{
    if (!juce::isPositiveAndBelow (channel, 16))
        return;

    if (controllerNumber == 0)
        bankMsb[(size_t) channel].exchange (juce::jmin (127, value));
    else if (controllerNumber == 32)
        bankLsb[(size_t) channel].exchange (juce::jmin (127, value));
}

// Joins both parts into one number: 1 and 2 give 1 * 128 + 2 = 130. `channel` is not checked here
// and must be 0 to 15.
int MidiSequencePlayer::currentBank (int channel) const noexcept
{
    return juce::jlimit (0, 127, bankMsb[(size_t) channel].load()) * 128
           + juce::jlimit (0, 127, bankLsb[(size_t) channel].load());
}

void MidiSequencePlayer::seekWithChase (double seconds)
{
    const juce::ScopedLock sl (lock);
    adoptPendingLocked();
    seekTo (seconds, true);
}

void MidiSequencePlayer::seekWithoutChase (double seconds)
{
    const juce::ScopedLock sl (lock);
    adoptPendingLocked();
    seekTo (seconds, false);
}

// Call with the lock held. Gathers the events before the target into a summary per channel, then
// sends only the final values. `chase` governs held notes alone; program, controllers and pitch
// wheel are sent either way.
void MidiSequencePlayer::seekTo (double seconds, bool chase)
{
    const double pos = clampPosition (seconds);
    position.store (pos);
    synth.allNotesOff (0, false);
    clearBankSelectState();

    struct ChannelChase
    {
        std::array<int, 128> held {};
        std::array<float, 128> velocity {};
        int pitch = 8192;
        bool pitchSeen = false;
        int program = -1;
        int bank = 0;
        std::array<int, 8> controllerValue {};
        std::array<bool, 8> controllerSeen {};
    };
    std::array<ChannelChase, 16> state {};

    const int count = current != nullptr ? (int) current->events.size() : 0;
    // Stands when every event lies before the target. An event exactly at the target is left for
    // dispatchBlock, so it is not sent twice.
    nextEventIndex = count;

    for (int i = 0; i < count; ++i)
    {
        const auto& event = current->events[(size_t) i];
        if (event.seconds >= pos)
        {
            nextEventIndex = i;
            break;
        }

        if (event.kind != PlayEvent::Kind::channel)
            continue;

        const auto m = event.toMessage();

        const int channel = m.getChannel() - 1;
        auto& ch = state[(size_t) channel];

        if (m.isController())
        {
            const int number = m.getControllerNumber();
            const int value = m.getControllerValue();
            trackBankSelect (channel, number, value);

            if (const int slot = chasedControllerSlot (number); slot >= 0)
            {
                ch.controllerValue[(size_t) slot] = juce::jmin (127, value);
                ch.controllerSeen[(size_t) slot] = true;
            }
            else if (number == 121)
            {
                // Values seen before a reset (121) are forgotten; only later ones are sent.
                ch.pitchSeen = false;
                ch.pitch = 8192;
                ch.controllerSeen.fill (false);
            }
            else if (number == 120 || number == 123)
            {
                ch.held.fill (0);
            }
        }
        else if (m.isProgramChange())
        {
            ch.program = m.getProgramChangeNumber();
            // The bank counts as it was at the program change. With controller 0 at 1, program 5,
            // then controller 0 at 2, program 5 goes out with bank 128, and the 2 waits for the
            // next program change.
            ch.bank = currentBank (channel);
        }
        else if (m.isPitchWheel())
        {
            ch.pitch = m.getPitchWheelValue();
            ch.pitchSeen = true;
        }
        else if (chase && m.isNoteOn (false) && m.getNoteNumber() < 128)
        {
            // Counted, not flagged, because notes on one key can overlap: two starts and one end
            // leave it held. A start with velocity 0 counts as an end.
            ch.held[(size_t) m.getNoteNumber()] += 1;
            ch.velocity[(size_t) m.getNoteNumber()] = m.getVelocity() / 127.0f;
        }
        else if (chase && m.isNoteOff (true) && m.getNoteNumber() < 128)
        {
            auto& held = ch.held[(size_t) m.getNoteNumber()];
            if (held > 0)
                --held;
        }
    }

    auto* target = listener.load();
    const bool synthOn = internalSynthOn.load();

    for (int channel = 0; channel < 16; ++channel)
    {
        const auto& ch = state[(size_t) channel];

        if (target != nullptr)
        {
            // Program first, then controllers and pitch, then notes, so that a held note starts on
            // a channel already set up.
            if (ch.program >= 0)
                target->programChange (channel, ch.program, ch.bank);

            for (size_t slot = 0; slot < chasedControllers.size(); ++slot)
                if (ch.controllerSeen[slot])
                    target->controller (channel, chasedControllers[slot], ch.controllerValue[slot], 0);

            if (ch.pitchSeen)
                target->pitchWheel (channel, ch.pitch, 0);
        }

        if (!chase)
            continue;

        for (int key = 0; key < 128; ++key)
        {
            if (ch.held[(size_t) key] <= 0)
                continue;

            if (target != nullptr)
                target->noteOnAt (channel, key, ch.velocity[(size_t) key], 0);

            if (synthOn)
                synth.noteOn (channel + 1, key, ch.velocity[(size_t) key]);
        }
    }
}

// Unlike the seeks it finds its place by binary search and does not call the listener; the bank
// state is rebuilt for the next program change.
void MidiSequencePlayer::setPositionSeconds (double seconds)
{
    const juce::ScopedLock sl (lock);
    adoptPendingLocked();
    const double pos = clampPosition (seconds);
    position.store (pos);
    nextEventIndex = firstEventAtOrAfter (pos);
    rebuildBankSelectState (nextEventIndex);
    synth.allNotesOff (0, false);
}

// Bank state and sounding voices stay as they were.
void MidiSequencePlayer::setPositionForOfflineRender (double seconds)
{
    const juce::ScopedLock sl (lock);
    adoptPendingLocked();
    const double pos = clampPosition (seconds);
    position.store (pos);
    nextEventIndex = firstEventAtOrAfter (pos);
}

// Holds the lock for the whole block, listener calls and synthesis included, so the sequence
// cannot change under the loop. When stopped it outputs silence and keeps the position. With the
// synthesiser off, a playing block leaves the buffer's contents in place.
void MidiSequencePlayer::dispatchBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const juce::ScopedLock sl (lock);
    adoptPendingLocked();

    if (!playing.load() || !loaded.load())
    {
        buffer.clear();
        return;
    }

    const bool synthOn = internalSynthOn.load();
    if (synthOn)
        buffer.clear();

    double rate = playbackRate.load();
    // Written this way round, the test also catches NaN.
    if (!(rate > 0.0))
        rate = 1.0;

    const double start = position.load();
    // 512 samples at 48000 Hz and rate 2 cover about 0.0213 s of the sequence.
    const double end = start + numSamples / sampleRate * rate;
    auto* target = listener.load();
    const int count = current != nullptr ? (int) current->events.size() : 0;
    int dispatched = 0;
    blockMidi.clear();

    while (nextEventIndex < count)
    {
        const auto& event = current->events[(size_t) nextEventIndex];
        const double t = event.seconds;

        // An event exactly at the end belongs to the next block.
        if (t >= end)
            break;

        // The inverse of the sum above: at 48000 Hz and rate 2, an event 0.015625 s after the
        // start lands on sample 375. An event before the start goes to sample 0; the inner jmax
        // covers an empty block.
        const int offset = juce::jlimit (0, juce::jmax (0, numSamples - 1), (int) ((t - start) * sampleRate / rate));

        if (event.kind != PlayEvent::Kind::channel)
        {
            ++nextEventIndex;
            continue;
        }

        // Built from at most three bytes: held inside the message, no allocation.
        const auto m = event.toMessage();

        const int track = channelIndexOf (m);
        if (m.isController())
            trackBankSelect (track, m.getControllerNumber(), m.getControllerValue());

        // Pressure on a single key is passed on as pressure on the whole channel, without its note
        // number.
        if (target != nullptr && track >= 0)
        {
            if (m.isNoteOn (false))
                target->noteOnAt (track, m.getNoteNumber(), m.getVelocity() / 127.0f, offset);
            else if (m.isNoteOff (true))
                target->noteOffAt (track, m.getNoteNumber(), offset);
            else if (m.isPitchWheel())
                target->pitchWheel (track, m.getPitchWheelValue(), offset);
            else if (m.isController())
            {
                const int number = m.getControllerNumber();
                // Bank selects are held back: the listener learns of them through the bank in the
                // next programChange.
                if (number != 0 && number != 32)
                    target->controller (track, number, m.getControllerValue(), offset);
            }
            else if (m.isProgramChange())
                target->programChange (track, m.getProgramChangeNumber(), currentBank (track));
            else if (m.isChannelPressure())
                target->channelPressure (track, juce::jlimit (0.0f, 1.0f, m.getChannelPressureValue() / 127.0f), offset);
            else if (m.isAftertouch())
                target->channelPressure (track, juce::jlimit (0.0f, 1.0f, m.getAfterTouchValue() / 127.0f), offset);
        }

        if (synthOn)
            blockMidi.addEvent (m, offset);

        ++dispatched;
        ++nextEventIndex;
    }

    if (synthOn)
        synth.renderNextBlock (buffer, blockMidi, 0, numSamples);

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, juce::jmin (numSamples, buffer.getNumSamples())));

    lastBlockPeak.exchange (peak);
    lastBlockEvents.exchange (dispatched);
    position.store (end);

    // At the end the player stops and rewinds, ready to play from the start again. An open end
    // lets the position run on.
    if (!openEnded.load() && end >= length.load())
    {
        playing.store (false);
        position.store (0.0);
        nextEventIndex = 0;
        clearBankSelectState();
        synth.allNotesOff (0, true);
    }

    // An update that found this block holding the lock is taken now, not a block later (or,
    // were the transport to stop here, at the next play).
    adoptPendingLocked();
}

// The value comes from the swapped-in sequence and does not follow program changes as they play. A
// channel outside 0 to 15 gives -1.
int MidiSequencePlayer::getChannelProgram (int channel) const
{
    const juce::ScopedLock sl (lock);
    // What the caller asks of is the newest sequence handed over, swapped in or not.
    const_cast<MidiSequencePlayer*> (this)->adoptPendingLocked();
    return juce::isPositiveAndBelow (channel, 16) ? firstProgram[(size_t) channel] : -1;
}

int MidiSequencePlayer::getChannelBank (int channel) const
{
    const juce::ScopedLock sl (lock);
    const_cast<MidiSequencePlayer*> (this)->adoptPendingLocked();
    return juce::isPositiveAndBelow (channel, 16) ? firstProgramBank[(size_t) channel] : 0;
}

// Bit n is set for channel n when a note starts within the range or is already held at its start.
// The scan begins at the first event, since a held note may have begun long before. An empty or
// reversed range gives 0.
juce::uint16 MidiSequencePlayer::getActiveChannelMask (double startSeconds, double endSeconds) const
{
    const juce::ScopedLock sl (lock);
    const_cast<MidiSequencePlayer*> (this)->adoptPendingLocked();
    const int count = current != nullptr ? (int) current->events.size() : 0;
    if (!loaded.load() || count == 0 || !(startSeconds < endSeconds))
        return 0;

    std::array<std::array<int, 128>, 16> held {};
    juce::uint32 mask = 0;
    bool checkedStart = false;

    const auto markHeld = [&]
    {
        for (size_t ch = 0; ch < 16; ++ch)
            for (int h : held[ch])
                if (h > 0)
                {
                    mask |= 1u << ch;
                    break;
                }
    };

    for (int i = 0; i < count; ++i)
    {
        const auto& event = current->events[(size_t) i];
        const double t = event.seconds;

        // Held notes are judged once all events at the start itself are counted. A note from 1 to
        // 2 s is thus absent from the range 2 to 3 s but present in 1.5 to 3 s. Standing before
        // the end test, this also catches notes held across the whole range.
        if (!checkedStart && t > startSeconds)
        {
            markHeld();
            checkedStart = true;
        }

        if (t >= endSeconds)
            break;

        if (event.kind != PlayEvent::Kind::channel)
            continue;

        const auto m = event.toMessage();

        const auto ch = (size_t) (m.getChannel() - 1);
        if (m.isNoteOn (false) && m.getNoteNumber() < 128)
        {
            held[ch][(size_t) m.getNoteNumber()] += 1;
            if (t >= startSeconds)
                mask |= 1u << ch;
        }
        else if (m.isNoteOff (true) && m.getNoteNumber() < 128)
        {
            auto& h = held[ch][(size_t) m.getNoteNumber()];
            if (h > 0)
                --h;
        }
        else if (m.isController() && (m.getControllerNumber() == 120 || m.getControllerNumber() == 123))
        {
            held[ch].fill (0);
        }
    }

    // No event lay after the start, so the loop never judged the held notes.
    if (!checkedStart)
        markHeld();

    return (juce::uint16) mask;
}

juce::String MidiSequencePlayer::getFilePath() const
{
    const juce::ScopedLock sl (lock);
    return filePath;
}

// Returns a copy because the sequence may be replaced and freed once the lock is released.
juce::MidiMessageSequence MidiSequencePlayer::copyEvents() const
{
    juce::MidiMessageSequence copy;
    const juce::ScopedLock sl (lock);
    const_cast<MidiSequencePlayer*> (this)->adoptPendingLocked();

    if (current != nullptr)
        for (const auto& event : current->events)
            copy.addEvent (event.toMessage());

    return copy;
}
} // namespace hxv
