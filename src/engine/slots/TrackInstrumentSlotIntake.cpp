/*
 * Takes in notes, program changes and controller events for a track's instrument and stops its
 * sound on request. Notes go into noteRing without a lock, and whoever next holds slotLock calls
 * takePostedNotesLocked to move them into pendingMidi or to drop them. Controllers, pitch wheel
 * and pressure go into controlRing instead and leave through drainControlEvents. Program changes
 * and all-notes-off act at once if slotLock is free and are otherwise posted to noteRing, so that
 * the caller does not wait for the lock.
 */
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/pads/MpcPadSampler.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/MidiWithinReserve.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontPlayer.h"
#include "instruments/ZonedSamplerInstrument.h"

#include <cmath>

namespace hxv
{
namespace
{
// Turns 0..1 into a MIDI velocity: 0.5 gives 63.5 and so 64. NaN must be caught first, since
// converting it to an integer is undefined.
juce::uint8 velocityByte (float velocity)
{
    if (std::isnan (velocity))
        return 0;

    // Halves go to the even neighbour, as the default rounding mode does.
    return (juce::uint8) juce::jlimit (0, 127, (int) std::nearbyint (velocity * 127.0f));
}
} // namespace

void TrackInstrumentSlot::noteOn (int note, float velocity, int sampleOffset)
{
    postNote (NoteAction::on, note, velocity, sampleOffset);
}

void TrackInstrumentSlot::noteOff (int note, int sampleOffset)
{
    postNote (NoteAction::off, note, 0.0f, sampleOffset);
}

void TrackInstrumentSlot::releaseNoteNow (int note, int sampleOffset)
{
    postNote (NoteAction::releaseNow, note, 0.0f, sampleOffset);
}

// No lock: the note waits in the ring until the next holder of slotLock (normally the render at
// the start of its block) hands it to the instrument at its sample offset.
void TrackInstrumentSlot::postNote (NoteAction action, int note, float velocity, int sampleOffset) noexcept
{
    SlotNoteEvent event;
    event.action = (juce::uint8) action;
    // The mask wraps instead of clamping, so note 130 arrives as note 2.
    event.note = (juce::uint8) (note & 0x7f);
    event.velocity = action == NoteAction::on ? velocityByte (velocity) : 0;
    event.sampleOffset = juce::jmax (0, sampleOffset);
    noteRing.push (event);
}

// The caller holds slotLock. With keep false the waiting notes are thrown away, which a loader
// needs so that notes meant for the old instrument do not sound on the new one.
void TrackInstrumentSlot::takePostedNotesLocked (bool keep) noexcept
{
    const auto kind = instrumentKind;
    const auto accepts = keep && kind != InstrumentKind::padSampler
                         && ! (kind == InstrumentKind::soundFont && soundFont == nullptr)
                         && ! (kind == InstrumentKind::sfz && sfzInstrument == nullptr);
    // Only the built-in synthesiser and the SoundFont player know 0x81, a release at once.
    const auto knowsReleaseNow = kind == InstrumentKind::builtInSynth || kind == InstrumentKind::soundFont;

    if (allNotesOffPosted.exchange (false, std::memory_order_acq_rel))
    {
        // Taking the tail flag puts it back to true, the neutral value for the && in allNotesOff.
        const auto tail = allNotesOffTailPosted.exchange (true);
        if (keep)
            allNotesOffLocked (tail);
    }

    noteRing.drain (
        [&] (const SlotNoteEvent& event)
        {
            // A program change is state, not sound: it holds even where the notes are dropped.
            if (event.action == 3)
            {
                programChangeLocked (event.note, event.bank);
                return;
            }

            // Action 4 is an all-notes-off in its place among the notes: it wipes what this drain
            // has already put into pendingMidi, while notes posted after it still sound.
            if (event.action == 4)
            {
                if (keep)
                    allNotesOffLocked (event.velocity != 0);
                return;
            }

            if (! accepts)
                return;

            const auto action = (NoteAction) event.action;
            const juce::uint8 status = action == NoteAction::on                         ? 0x90
                                       : action == NoteAction::releaseNow && knowsReleaseNow ? 0x81
                                                                                         : 0x80;
            const juce::uint8 bytes[] = { status, event.note, event.velocity };

            if (! addMidiWithinReserve (pendingMidi, bytes, 3, event.sampleOffset, pendingMidiReserve))
                notesOverReserve.fetch_add (1, std::memory_order_relaxed);
        });
}

juce::uint64 TrackInstrumentSlot::getDroppedNoteCount() const noexcept
{
    // Adds the notes the ring refused to those refused for lack of room in pendingMidi. Notes
    // dropped because keep was false or the instrument takes none are not added to
    // notesOverReserve.
    return noteRing.getDroppedCount() + notesOverReserve.load (std::memory_order_relaxed);
}

void TrackInstrumentSlot::programChange (int program, int bank)
{
    if (slotLock.tryEnter())
    {
        programChangeLocked (program, bank);
        slotLock.exit();
        return;
    }

    SlotNoteEvent event;
    event.action = 3;
    event.note = (juce::uint8) juce::jlimit (0, 127, program);
    event.bank = bank;
    noteRing.push (event);
}

// The caller holds slotLock. The search falls back in steps: a missing drum kit 128/16 tries 128/0
// and then 0/16, and a missing 8/24 tries 0/24. If nothing is found, the selected preset stays.
void TrackInstrumentSlot::programChangeLocked (int program, int bank) noexcept
{
    if (instrumentKind != InstrumentKind::soundFont || soundFont == nullptr || ! soundFont->isLoaded())
        return;

    // A program change without a bank picks a kit on the drum channel, and on any slot that plays
    // the drum kit as its chosen instrument (a duplicated drum track sits on a channel of its own).
    if ((trackIndex == 9 || drumKitInstrument) && bank == 0)
        bank = 128;

    if (gmProgramSubstitution && bank != 128)
    {
        if (program == 110) program = 46;
        else if (program == 111) program = 40;
        else if (program == 112) program = 73;
        else if (program == 113) program = 32;
    }

    auto preset = soundFont->findPreset (bank, program);

    if (preset < 0 && bank == 128)
        preset = soundFont->findPreset (128, 0);
    if (preset < 0 && bank != 0)
        preset = soundFont->findPreset (0, program);
    if (preset < 0)
        return;

    // Repeating the current program must not cut the notes that are sounding, so voices stop only
    // on a real change.
    if (preset != soundFont->getSelectedPreset())
    {
        soundFont->stopAllVoicesNow();
        soundFont->selectPreset (preset);
        presetNamePending = true;
    }
}

// Keeps the pitch bend range up to date by following the RPN messages, then queues the controller
// itself in every case. With RPN 0 selected by 101 and 100, controller 6 at 12 and then 38 at 50
// give a range of 12.5 semitones.
void TrackInstrumentSlot::controllerChange (int controller, int value, int sampleOffset)
{
    controller = juce::jlimit (0, 127, controller);
    value = juce::jlimit (0, 127, value);
    auto& state = controllerState;
    const auto rpnZeroSelected = [&state] { return state.rpnMsb.load() == 0 && state.rpnLsb.load() == 0; };

    switch (controller)
    {
        case 101: state.rpnMsb = value; break;
        case 100: state.rpnLsb = value; break;
        case 98:
        case 99:
            // An NRPN selection sets the RPN to 127/127, meaning none, so that data entry meant
            // for the NRPN does not change the bend range.
            state.rpnMsb = 127;
            state.rpnLsb = 127;
            break;
        case 6:
            if (rpnZeroSelected())
            {
                // The coarse value is kept unclamped for controller 38, while the range itself
                // stops at 24. A new coarse value also drops the earlier fine part.
                state.pitchBendRangeCoarse = value;
                state.pitchBendRange = juce::jlimit (0.0f, 24.0f, (float) value);
            }
            break;
        case 38:
            if (rpnZeroSelected())
                state.pitchBendRange = juce::jlimit (0.0f, 24.0f, (float) state.pitchBendRangeCoarse.load() + value * 0.01f);
            break;
        case 121: state.restoreDefaults(); break;
        default: break;
    }

    pushControlEvent (1, controller, value, sampleOffset);
}

void TrackInstrumentSlot::pitchWheel (int value, int sampleOffset)
{
    pushControlEvent (0, juce::jlimit (0, 16383, value), 0, sampleOffset);
}

void TrackInstrumentSlot::channelPressure (float pressure, int sampleOffset)
{
    if (std::isnan (pressure) || pressure < 0.0f)
        pressure = 0.0f;

    pressure = juce::jmin (1.0f, pressure);
    // Event type 2 is pressure, 0 is the pitch wheel and 1 is a controller; data2 carries a value
    // for type 1 only.
    pushControlEvent (2, juce::jlimit (0, 127, (int) std::lround (pressure * 127.0f)), 0, sampleOffset);
}

void TrackInstrumentSlot::pushControlEvent (juce::uint8 type, int data1, int data2, int sampleOffset)
{
    controlRing.push ({ type, data1, data2, juce::jmax (0, sampleOffset) });
}

void TrackInstrumentSlot::resetMidiState()
{
    controlRing.discardQueued();
    controllerState.restoreDefaults();
}

bool TrackInstrumentSlot::hasPendingControlEvents() const noexcept
{
    return controlRing.hasPending();
}

// The destination needs room for controlRingSize events, the limit handed to the drain.
int TrackInstrumentSlot::drainControlEvents (ControlEvent* destination)
{
    int count = 0;
    controlRing.drain ([destination, &count] (const ControlEvent& event) { destination[count++] = event; },
                       controlRingSize);
    return count;
}

void TrackInstrumentSlot::allNotesOff (bool allowTailOff)
{
    resetMidiState();

    if (slotLock.tryEnter())
    {
        takePostedNotesLocked (false);
        allNotesOffLocked (allowTailOff);
        slotLock.exit();
        return;
    }

    // The holder (the render, or a loader's swap) takes it with the next drain; what was posted
    // before it is dropped there. A full ring leaves it to the flag, taken first.
    noteRing.discardQueued();
    SlotNoteEvent event;
    event.action = 4;
    // The velocity byte carries the tail choice, which takePostedNotesLocked reads back for action
    // 4.
    event.velocity = allowTailOff ? 1 : 0;

    if (! noteRing.push (event))
    {
        // The tail choice is stored before the flag is released, so whoever sees the flag also
        // sees the choice. The && lets a hard stop win over a softer one that is still waiting.
        allNotesOffTailPosted.store (allNotesOffTailPosted.load() && allowTailOff);
        allNotesOffPosted.store (true, std::memory_order_release);
    }
}

// The caller holds slotLock. Every engine present is told to stop, whichever one is active.
// zonedSampler is used without a null test, so the slot must keep one at all times.
void TrackInstrumentSlot::allNotesOffLocked (bool allowTailOff) noexcept
{
    pendingMidi.clear();
    synth.allNotesOff (0, allowTailOff);
    zonedSampler->allNotesOff (allowTailOff);

    if (soundFont != nullptr)
        soundFont->allNotesOff();
    if (sfzInstrument != nullptr)
        sfzInstrument->allNotesOff();

    if (builtInSynth != nullptr)
    {
        if (allowTailOff)
            builtInSynth->allNotesOff();
        else
            builtInSynth->resetControllers();
    }

    if (hostedInstrument != nullptr)
    {
        hostedInstrument->sendAllNotesOff();

        if (! allowTailOff)
            hostedInstrument->reset();
    }

    // Pad voices ring out when tails are allowed.
    if (! allowTailOff && padSampler != nullptr)
        padSampler->stopAllVoices();
}

juce::MidiBuffer TrackInstrumentSlot::getPendingMidi()
{
    const juce::ScopedLock sl (slotLock);
    // Draining first makes the returned copy include notes that were still in the ring.
    // pendingMidi itself is not emptied.
    takePostedNotesLocked (true);
    return pendingMidi;
}
} // namespace hxv
