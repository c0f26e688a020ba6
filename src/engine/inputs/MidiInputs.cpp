/*
 * Turns incoming MIDI into pad hits, instrument notes, note-repeat settings and transport
 * commands, and keeps the pad controller's lights in step with them. A message is first checked
 * against the selected input, then handled as keyboard or controller input according to its port
 * name. Handling runs on the MIDI port's thread, so the modes it shares with other threads are
 * atomics and the selected device's identifier sits behind stringsLock. Listeners are told through
 * the engine's notices, while transport changes are queued for the message thread.
 */
#include "engine/inputs/MidiInputs.h"

#include "engine/AudioEngine.h"

#include "engine/pads/PadControllerMapping.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "util/ThreadChecks.h"

namespace hxv
{
namespace
{
using Listener = AudioEngine::Listener;

// Channels count from 1 here, as JUCE reports them. Controller messages on other channels are
// ignored.
constexpr int padChannel = 10;
constexpr int buttonChannel = 1;
constexpr int jogController = 100;
constexpr int knobController = 33;
// These command numbers go to listeners in controllerCommand, next to those that
// controllerButtonCommand returns for buttons.
constexpr int jogCommand = 25;
constexpr int knobCommand = 27;

// The floor keeps a held pad from repeating in silence: a pressure of 0 gives 0.05, and 64 gives
// about 0.5.
float clampedPadLevel (float value) { return juce::jlimit (0.05f, 1.0f, value); }
} // namespace

// The engine, the controller output and the stopping flag are held by reference and must outlive
// this object. The token is shared, so a queued call can still read it after this object is gone.
MidiInputs::MidiInputs (AudioEngine& e, PadControllerOutput& controller, const std::atomic<bool>& stopping,
                        std::shared_ptr<std::atomic<bool>> token)
    : engine (e), padControllerOutput (controller), shuttingDown (stopping), aliveToken (std::move (token))
{
}

void MidiInputs::setTimingCorrectOn (bool on) noexcept
{
    // The copy kept here feeds the controller lights; note repeat gets its own.
    timingCorrectOn.store (on);
    engine.getPads().getNoteRepeat().setTimingCorrect (on);
}

void MidiInputs::clampNoteRepeatRate() noexcept
{
    noteRepeatRateIndex.store (juce::jlimit (0, 9, noteRepeatRateIndex.load()));
}

//==============================================================================
void MidiInputs::setMidiInputDevice (const juce::String& identifier)
{
    {
        // The lock ends with this block, before the refresh. The MIDI thread takes the same lock
        // for messages, so holding it while ports open and close would stall incoming notes.
        const juce::ScopedLock sl (stringsLock);
        selectedMidiInput = identifier;
    }

    refreshMidiInputDevices();
}

juce::String MidiInputs::getMidiInputDevice() const
{
    const juce::ScopedLock sl (stringsLock);
    return selectedMidiInput;
}

juce::Array<juce::MidiDeviceInfo> MidiInputs::getAvailableMidiInputs() const
{
    return juce::MidiInput::getAvailableDevices();
}

void MidiInputs::refreshMidiInputDevices()
{
    juce::String selected;
    {
        const juce::ScopedLock sl (stringsLock);
        selected = selectedMidiInput;
    }

    // The pad controller may connect when no input is selected, or when the loop finds that the
    // selected one is a controller.
    bool allowController = selected.isEmpty();
    auto* deviceManager = engine.getDevice().getDeviceManager ();

    for (const auto& device : juce::MidiInput::getAvailableDevices())
    {
        const auto choice = chooseMidiInput (selected, device.identifier, device.name);
        if (choice.wanted && choice.isController)
            allowController = true;

        // Without a device manager no input can be switched, but the loop still runs to settle
        // allowController.
        if (deviceManager == nullptr)
            continue;

        const bool enabled = deviceManager->isMidiInputDeviceEnabled (device.identifier);
        // Switching happens only on a real change. A device that is not wanted but may be kept
        // stays as it is.
        if (choice.wanted && !enabled)
            deviceManager->setMidiInputDeviceEnabled (device.identifier, true);
        else if (!choice.keepEnabled && enabled)
            deviceManager->setMidiInputDeviceEnabled (device.identifier, false);
    }

    // Not held across the connect: closing an old port may wait on its driver.
    const bool wasConnected = padControllerOutput.isConnected();
    const auto oldName = padControllerOutput.getConnectedPortName();
    const bool connected = padControllerOutput.connectToController (allowController);
    const auto newName = padControllerOutput.getConnectedPortName();

    // The name is compared as well, so moving from one port to another while connected is still
    // announced.
    if (connected != wasConnected || newName != oldName)
        engine.getNotices().postToListeners ([connected, newName] (Listener* l) { l->midiControllerStatusChanged (connected, newName); });
}

void MidiInputs::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    // A MIDI port's own thread; never the message thread.
    ORVANE_ASSERT_NOT_MESSAGE_THREAD;
    if (source == nullptr)
    {
        // A message without a source goes through the same check with an empty name and
        // identifier.
        handleMidiFromPort ({}, {}, message);
        return;
    }

    handleMidiFromPort (source->getName(), source->getIdentifier(), message);
}

void MidiInputs::handleMidiFromPort (const juce::String& portName, const juce::String& portIdentifier,
                                      const juce::MidiMessage& message)
{
    if (shuttingDown.load() || !engine.getDevice().isOpen())
        return;

    {
        // The lock covers only the check, not the handling, which calls into the sampler and the
        // controller output.
        const juce::ScopedLock sl (stringsLock);
        if (!acceptsMidiFrom (selectedMidiInput, portIdentifier))
            return;
    }

    if (isPadControllerPortName (portName))
        handleControllerMidi (message);
    else
        handleKeyboardMidi (message);
}

//==============================================================================
void MidiInputs::handleKeyboardMidi (const juce::MidiMessage& message)
{
    auto& pads = engine.getPads();
    if (!message.isNoteOnOrOff())
        return;

    const bool isNoteOn = message.isNoteOn();
    const int note = message.getNoteNumber();
    // Velocity 0 to 127 becomes 0 to 1, so 100 gives about 0.79. Note-offs carry 0.
    const float v = isNoteOn ? (float) message.getVelocity() / 127.0f : 0.0f;

    // In note mode nothing sounds from here; the note only reaches the listeners below.
    if (!controllerNoteMode.load())
    {
        const int t = pads.getCurrentPadTrack();
        auto& sampler = pads.getPadSampler (t);
        const bool padMode = engine.getSlots().isTrackPadMode (t);
        const int active = pads.getActivePadTrack();
        // Notes go to the pads when the track is in pad mode, its sampler holds a sample, or it is
        // the active pad track.
        const bool toPads = padMode || sampler.hasAnySample() || (active >= 0 && active == t);

        if (isNoteOn)
        {
            const bool silenced = (toPads || active < 0) && pads.isNoteMutedOnPadTrack (t, note);
            // The pads get the note first. If they don't take it, the track's instrument plays it,
            // unless the track is in pad mode. A muted note reaches neither.
            if (!silenced && !(toPads && sampler.triggerNote (note, v, 0.0f, -1.0f, -1.0f)) && !padMode)
            {
                if (auto* slot = engine.getSlots().findTrackSlot (t); slot != nullptr && !slot->isPadMode())
                    slot->noteOn (note, v, 0);
            }
        }
        else
        {
            // A release skips the mute check and goes to the instrument as well, whichever of them
            // played the note. Routing or mutes may have changed while the key was down, and the
            // note would otherwise hang.
            if (toPads)
                sampler.releaseNote (note);

            if (auto* slot = engine.getSlots().findTrackSlot (t))
                slot->noteOff (note, 0);
        }
    }

    engine.getNotices().postToListeners ([note, v, isNoteOn] (Listener* l) { l->controllerNoteInput (note, v, isNoteOn); });
}

void MidiInputs::handleControllerMidi (const juce::MidiMessage& message)
{
    auto& pads = engine.getPads();
    // Status bytes from 0xF0 up are system messages, which carry no channel to sort by.
    if (message.getRawDataSize() < 1 || message.getRawData()[0] >= 0xF0)
        return;

    if (message.getChannel() == padChannel)
    {
        handleControllerPad (message);
        return;
    }

    if (message.getChannel() != buttonChannel)
        return;

    if (message.isController())
    {
        const int value = juce::jmin (127, message.getControllerValue());

        if (message.getControllerNumber() == jogController)
        {
            // The jog sends relative steps, so a decoded step of 0 is no movement and is not
            // reported.
            if (const int delta = decodeRelativeControllerValue (value); delta != 0)
                engine.getNotices().postToListeners ([delta] (Listener* l) { l->controllerCommand (jogCommand, delta, true); });
        }
        else if (message.getControllerNumber() == knobController)
        {
            const bool touched = knobTouched.load();
            // The knob sets the repeat rate only while note repeat is held or latched. Once a
            // touch message has been seen, the knob must also be touched; until then turning is
            // enough, so a knob that never reports touch still works.
            if ((pads.isNoteRepeatHeld() || pads.isNoteRepeatLatched()) && (touched || !knobTouchSeen.load()))
            {
                noteRepeatRateIndex.store (noteRepeatRateIndexForKnob (value));
                pads.getNoteRepeat().setDivision (noteRepeatRateIndex.load());
            }

            engine.getNotices().postToListeners ([value, touched] (Listener* l) { l->controllerCommand (knobCommand, value, touched); });
        }

        return;
    }

    if (message.isNoteOnOrOff())
        handleControllerButton (message);
}

void MidiInputs::handleControllerPad (const juce::MidiMessage& message)
{
    auto& pads = engine.getPads();
    const int t = pads.getCurrentPadTrack();
    auto& sampler = pads.getPadSampler (t);

    const auto deckPadFor = [&sampler] (int note)
    {
        // The fixed controller layout comes first, and notes outside it are looked up among the
        // sampler's pad notes. The result can still be negative, so callers check for 0 to 15.
        const int pad = padIndexForControllerNote (note);
        return pad >= 0 ? pad : sampler.findPadByNote (note);
    };

    if (message.isAftertouch())
    {
        const int pad = deckPadFor (message.getNoteNumber());
        if (juce::isPositiveAndBelow (pad, 16))
        {
            const float level = clampedPadLevel ((float) message.getAfterTouchValue() / 127.0f);
            // The level is stored both with the pads and in the note repeat, so a change of
            // pressure also reaches a repeat in progress.
            pads.setPadRepeatVelocity (pad, level);
            pads.getNoteRepeat().setPadLevel (pad, level);
        }
        return;
    }

    if (message.isChannelPressure())
    {
        // Channel pressure names no pad, so its level goes to the held ones together.
        const float level = clampedPadLevel ((float) message.getChannelPressureValue() / 127.0f);
        pads.setHeldPadsRepeatVelocity (level);
        return;
    }

    if (!message.isNoteOnOrOff())
        return;

    const bool isNoteOn = message.isNoteOn();
    const int note = message.getNoteNumber();
    const float v = isNoteOn ? (float) message.getVelocity() / 127.0f : 0.0f;
    const int pad = deckPadFor (note);

    if (controllerNoteMode.load())
    {
        // Only presses are reported in this mode; a release posts nothing.
        if (isNoteOn)
        {
            // A deck pad reports the note set for it in the sampler, not the one the controller
            // sent. Other notes pass unchanged.
            const int reported = juce::isPositiveAndBelow (pad, 16) ? sampler.getPadSettings (pad).midiNote : note;
            const float level = pads.isFullLevel() ? 1.0f : v;
            engine.getNotices().postToListeners ([reported, level] (Listener* l) { l->controllerNoteInput (reported, level, true); });
        }
        return;
    }

    if (!juce::isPositiveAndBelow (pad, 16))
        return;

    // Select mode is tested before mute mode, so it wins when both are on. Neither mode plays the
    // pad.
    if (padSelectMode.load())
    {
        padControllerOutput.setPadLit (pad, isNoteOn ? 1.0f : 0.0f, isNoteOn);
        if (isNoteOn)
            engine.getNotices().postToListeners ([pad] (Listener* l) { l->controllerPadSelected (pad); });
        return;
    }

    if (padMuteMode.load())
    {
        if (isNoteOn)
        {
            const bool muted = !pads.isPadMuted (t, pad);
            pads.setPadMuted (t, pad, muted);
            engine.getNotices().postToListeners ([pad, muted] (Listener* l) { l->controllerPadMuteChanged (pad, muted); });
        }
        return;
    }

    // The hit is resolved before playing because the sampler pad it lands on can differ from the
    // pad struck. The mute check needs the former, while trigger and release take the latter.
    const auto hit = pads.resolvePadHit (pad, v, t);
    if (isNoteOn)
    {
        // A muted press ends here without sound or notice. Releases are not stopped by a mute, so
        // a pad muted while held is still let go.
        if (pads.isPadMuted (t, hit.samplerPad))
            return;

        pads.setPadRepeatVelocity (pad, clampedPadLevel (v));
        pads.triggerPad (pad, v, t, false);
    }
    else
    {
        pads.releasePad (pad, t);
    }

    const int hitNote = hit.note;
    const float hitVelocity = isNoteOn ? hit.velocity : 0.0f;
    engine.getNotices().postToListeners ([pad, hitNote, hitVelocity, isNoteOn] (Listener* l)
                     { l->controllerPadHit (pad, hitNote, hitVelocity, isNoteOn); });
}

void MidiInputs::handleControllerButton (const juce::MidiMessage& message)
{
    auto& pads = engine.getPads();
    const int note = message.getNoteNumber();
    const bool pressed = message.isNoteOn();
    const int command = controllerButtonCommand (note);
    int value = note;

    // Shift is updated before the buttons below, which read it to choose their second function.
    if (note == 49)
        shiftHeld.exchange (pressed);

    if (note == 11)
    {
        // Shift with this button toggles the latch, which outlasts the release. A plain press
        // clears the latch and repeats only while the button is down.
        if (pressed && shiftHeld.load())
        {
            pads.setNoteRepeatLatched (!pads.isNoteRepeatLatched());
        }
        else if (pressed)
        {
            pads.setNoteRepeatLatched (false);
            pads.setNoteRepeatHeld (true);
        }
        else
        {
            pads.setNoteRepeatHeld (false);
        }
    }

    if (note == 4 && pressed)
    {
        // With shift this clears the track's mute mask and the sampler's own pad mutes, and value
        // tells listeners whether there was anything to clear. Without shift it toggles mute mode,
        // and value is the new mode.
        if (shiftHeld.load())
        {
            const int t = pads.getCurrentPadTrack();
            auto& sampler = pads.getPadSampler (t);
            bool anyMuted = pads.getPadMuteMask (t) != 0;
            pads.setPadMuteMask (t, 0);

            for (int pad = 0; pad < 16; ++pad)
            {
                if (sampler.isPadMuted (pad))
                {
                    anyMuted = true;
                    sampler.unmutePad (pad);
                }
            }

            value = anyMuted ? 1 : 0;
        }
        else
        {
            const bool mode = !padMuteMode.load();
            padMuteMode.exchange (mode);
            value = mode ? 1 : 0;
        }
    }

    if (note == 78)
    {
        // Seen stays true from the first touch message on, while touched follows the finger.
        knobTouchSeen.exchange (true);
        knobTouched.exchange (pressed);
    }

    if (pressed && (command == 1 || command == 2 || command == 3 || command == 22))
        postTransportCommand (command);

    if (note != 78 && note != 111 && note <= 127)
    {
        // The lock spans the connection check, the state read and the send, so they work on the
        // same connection and state.
        const juce::ScopedLock sl (padControllerOutput.getLock());
        if (padControllerOutput.isConnected())
            padControllerOutput.sendButtonLed (note, pressed ? buttonPressedLedState (note, true)
                                                             : buttonLedStateFor (note, padControllerOutput.getState()));
    }

    engine.getNotices().postToListeners ([command, value, pressed] (Listener* l) { l->controllerCommand (command, value, pressed); });
}

void MidiInputs::postTransportCommand (int command)
{
    // Playback is changed on the message thread, not on the MIDI thread that calls this. The
    // lambda keeps its own share of the token and touches no member before checking it.
    juce::MessageManager::callAsync (
        [this, token = aliveToken, command]
        {
            // The token first: the engine may be gone by the time this runs.
            if (!token->load (std::memory_order_acquire) || shuttingDown.load())
                return;

            switch (command)
            {
                case 1:
                {
                    // Command 1 toggles between play and pause, 2 plays from the start, 3 stops,
                    // and 22 goes back to the start without starting playback.
                    if (isRunning (engine.getTransport().getState()))
                        engine.getPlayback().pause();
                    else
                        engine.getPlayback().play();
                    break;
                }
                case 2:
                    engine.getPlayback().setPosition (0.0, true);
                    engine.getPlayback().play();
                    break;
                case 3:
                    engine.getPlayback().stop();
                    break;
                case 22:
                    engine.getPlayback().setPosition (0.0, true);
                    break;
                default:
                    break;
            }
        });
}

//==============================================================================
void MidiInputs::syncPadControllerLeds (int selectedPad, bool record, int highlightedPad, bool refreshAll,
                                         bool overdub, int markedCount)
{
    auto& pads = engine.getPads();
    const int t = pads.getCurrentPadTrack();
    auto& sampler = pads.getPadSampler (t);
    // The whole deck is gathered into one snapshot and handed over in a single call.
    PadDeckState deck;

    for (int pad = 0; pad < 16; ++pad)
    {
        const auto p = (size_t) pad;
        deck.sourceType[p] = sampler.getPadSettings (pad).sourceType;
        deck.hasSample[p] = sampler.padHasSample (pad);
        deck.muted[p] = pads.isPadMuted (t, pad);
        // The first markedCount pads are marked: 4 marks pads 0 to 3, and 0 marks none.
        deck.marked[p] = pad < markedCount;
    }

    const auto state = engine.getTransport().getState();
    // The selected pad is forced into 0 to 15, while the highlighted pad is passed on as given.
    deck.selectedPad = juce::jlimit (0, 15, selectedPad);
    deck.highlightedPad = highlightedPad;
    deck.bank = pads.getPadBank();
    deck.playing = isRunning (state);
    deck.padRecord = record;
    deck.overdub = overdub;
    deck.fullLevel = pads.isFullLevel();
    deck.sixteenLevels = pads.isSixteenLevels();
    deck.sixteenLevelsParameter = juce::jlimit (0, 3, pads.getSixteenLevelsMode());
    deck.sixteenLevelsSourcePad = pads.getSixteenLevelsPad();
    deck.shift = shiftHeld.load();
    deck.repeatHeld = pads.isNoteRepeatHeld();
    deck.repeatLatched = pads.isNoteRepeatLatched();
    deck.timingCorrect = timingCorrectOn.load();
    deck.muteMode = padMuteMode.load();
    deck.selectMode = padSelectMode.load();

    padControllerOutput.applyPadDeckState (deck, refreshAll);
}
} // namespace hxv
