#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/pads/MpcPadSampler.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontPlayer.h"
#include "instruments/ZonedSamplerInstrument.h"

#include <cmath>

namespace hxv
{
namespace
{
juce::uint8 velocityByte (float velocity)
{
    if (std::isnan (velocity))
        return 0;

    // Halves go to the even neighbour, as the default rounding mode does.
    return (juce::uint8) juce::jlimit (0, 127, (int) std::nearbyint (velocity * 127.0f));
}
} // namespace

void TrackInstrumentSlot::queueNoteMessage (const juce::MidiMessage& message, int sampleOffset)
{
    pendingMidi.addEvent (message, juce::jmax (0, sampleOffset));
}

bool TrackInstrumentSlot::canDeliverAtOnce (int sampleOffset, bool needsEmptyRing) const noexcept
{
    return sampleOffset <= 0 && pendingMidi.isEmpty() && (! needsEmptyRing || ! hasPendingControlEvents());
}

void TrackInstrumentSlot::noteOn (int note, float velocity, int sampleOffset)
{
    deliverNote (NoteAction::on, note, velocity, sampleOffset);
}

void TrackInstrumentSlot::noteOff (int note, int sampleOffset)
{
    deliverNote (NoteAction::off, note, 0.0f, sampleOffset);
}

void TrackInstrumentSlot::releaseNoteNow (int note, int sampleOffset)
{
    deliverNote (NoteAction::releaseNow, note, 0.0f, sampleOffset);
}

// An instrument that can take the note at once gets it now; everything else is queued for the
// render, which plays it at its sample offset.
void TrackInstrumentSlot::deliverNote (NoteAction action, int note, float velocity, int sampleOffset)
{
    const juce::ScopedLock sl (slotLock);
    const auto key = note & 0x7f;
    const auto noteOffMessage = juce::MidiMessage (0x80, key, 0);
    // 0x81 marks a release-now for the instruments that know it; the others get a plain note-off.
    const auto message = action == NoteAction::on    ? juce::MidiMessage (0x90, key, velocityByte (velocity))
                         : action == NoteAction::off ? noteOffMessage
                                                     : juce::MidiMessage (0x81, key, 0);

    switch (instrumentKind)
    {
        case InstrumentKind::soundFont:
            if (soundFont == nullptr)
                return;
            if (! canDeliverAtOnce (sampleOffset, true))
            {
                queueNoteMessage (message, sampleOffset);
            }
            else if (action == NoteAction::on)
            {
                soundFont->queueNote (note, velocity);
            }
            else
            {
                SoundFontPlayerEvent event;
                event.type = action == NoteAction::off ? SoundFontPlayerEvent::noteOff
                                                       : SoundFontPlayerEvent::stopNote;
                event.key = note;
                soundFont->pushEvent (event);
            }
            return;

        case InstrumentKind::sfz:
            if (sfzInstrument == nullptr)
                return;
            if (! canDeliverAtOnce (sampleOffset, false))
                queueNoteMessage (action == NoteAction::on ? message : noteOffMessage, sampleOffset);
            else if (action == NoteAction::on)
                sfzInstrument->noteOn (note, velocity);
            else
                sfzInstrument->noteOff (note);
            return;

        case InstrumentKind::padSampler:
            return;

        case InstrumentKind::builtInSynth:
            if (action != NoteAction::releaseNow)
            {
                queueNoteMessage (message, sampleOffset);
            }
            else if (builtInSynth != nullptr)
            {
                if (canDeliverAtOnce (sampleOffset, true))
                    builtInSynth->releaseNoteNow (note);
                else
                    queueNoteMessage (message, sampleOffset);
            }
            return;

        case InstrumentKind::synthVoices:
        case InstrumentKind::zonedPreset:
        case InstrumentKind::hostedPlugin:
        default:
            queueNoteMessage (action == NoteAction::releaseNow ? noteOffMessage : message, sampleOffset);
            return;
    }
}

void TrackInstrumentSlot::programChange (int program, int bank)
{
    const juce::ScopedLock sl (slotLock);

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

    if (preset != soundFont->getSelectedPreset())
    {
        soundFont->stopAllVoicesNow();
        soundFont->selectPreset (preset);
        const auto name = soundFont->getPresetInfo (preset).name;

        if (name.isNotEmpty())
            displayName = name;
    }
}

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
            state.rpnMsb = 127;
            state.rpnLsb = 127;
            break;
        case 6:
            if (rpnZeroSelected())
            {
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
    pushControlEvent (2, juce::jlimit (0, 127, (int) std::lround (pressure * 127.0f)), 0, sampleOffset);
}

void TrackInstrumentSlot::pushControlEvent (juce::uint8 type, int data1, int data2, int sampleOffset)
{
    const juce::SpinLock::ScopedLockType lock (controlEventLock);
    const auto write = controlWriteIndex.load (std::memory_order_relaxed);
    const auto next = (write + 1) % controlRingSize;

    if (next == controlReadIndex.load (std::memory_order_acquire))
        return;

    controlEvents[(size_t) write] = { type, data1, data2, juce::jmax (0, sampleOffset) };
    controlWriteIndex.store (next, std::memory_order_release);
}

void TrackInstrumentSlot::resetMidiState()
{
    {
        const juce::SpinLock::ScopedLockType lock (controlEventLock);
        flushIndex.store (controlWriteIndex.load (std::memory_order_relaxed), std::memory_order_relaxed);
        flushRequested.store (true, std::memory_order_release);
    }

    controllerState.restoreDefaults();
}

bool TrackInstrumentSlot::hasPendingControlEvents() const noexcept
{
    const auto read = flushRequested.load (std::memory_order_acquire) ? flushIndex.load (std::memory_order_relaxed)
                                                                       : controlReadIndex.load (std::memory_order_acquire);
    return read != controlWriteIndex.load (std::memory_order_acquire);
}

int TrackInstrumentSlot::drainControlEvents (ControlEvent* destination)
{
    auto read = controlReadIndex.load (std::memory_order_relaxed);

    if (flushRequested.exchange (false, std::memory_order_acq_rel))
        read = flushIndex.load (std::memory_order_relaxed);

    const auto write = controlWriteIndex.load (std::memory_order_acquire);
    int count = 0;

    while (read != write && count < controlRingSize)
    {
        destination[count++] = controlEvents[(size_t) read];
        read = (read + 1) % controlRingSize;
    }

    controlReadIndex.store (read, std::memory_order_release);
    return count;
}

void TrackInstrumentSlot::allNotesOff (bool allowTailOff)
{
    const juce::ScopedLock sl (slotLock);
    pendingMidi.clear();
    resetMidiState();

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

    if (! allowTailOff && padSampler != nullptr)
        padSampler->stopAllVoices();
}

juce::MidiBuffer TrackInstrumentSlot::getPendingMidi() const
{
    const juce::ScopedLock sl (slotLock);
    return pendingMidi;
}
} // namespace hxv
