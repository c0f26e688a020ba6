#pragma once

/*  The engine's MIDI input: the keyboards' and the pad controller's messages.

    What it owns: which MIDI input is chosen (empty for all, "none" for none) and the ports it
    enables; the controller's modes (notes to the app instead of the pads, pad select, pad mute),
    its shift and knob-touch state, timing correct, and the note repeat rate the knob picks. A
    keyboard's notes go to the current pad track's pads or slot; the controller's pads to the pads;
    its buttons to the transport and the listeners.

    What it must never do: call a listener on the MIDI thread (every report goes through the
    engine's postToListeners), or run a transport command there (it is posted to the message
    thread and dropped once the engine has gone).

    Threads: the input is chosen and the modes are set on the message thread; messages arrive on
    each port's own thread (tests call handleMidiFromPort directly).
*/

#include "instruments/PadControllerOutput.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace hxv
{
class AudioEngine;

class MidiInputs : private juce::MidiInputCallback
{
public:
    /** Messages are dropped while the engine shuts down or before it is initialised. */
    MidiInputs (AudioEngine& engine, PadControllerOutput& controller, const std::atomic<bool>& shuttingDown,
                std::shared_ptr<std::atomic<bool>> aliveToken);

    void setMidiInputDevice (const juce::String& identifier);
    juce::String getMidiInputDevice() const;
    /** The MIDI inputs the system offers, for a device chooser. */
    juce::Array<juce::MidiDeviceInfo> getAvailableMidiInputs() const;
    /** Enables the chosen ports and connects the pad controller when it is allowed. */
    void refreshMidiInputDevices();
    /** The mapping behind the MIDI input callback, by port name and identifier; MIDI input
        thread (tests call it directly). */
    void handleMidiFromPort (const juce::String& portName, const juce::String& portIdentifier,
                             const juce::MidiMessage& message);
    void syncPadControllerLeds (int selectedPad, bool record, int highlightedPad, bool refreshAll, bool overdub,
                                int markedCount);

    void setControllerNoteMode (bool on) noexcept { controllerNoteMode.store (on); }
    void setPadSelectMode (bool on) noexcept { padSelectMode.store (on); }
    void setTimingCorrectOn (bool on) noexcept;
    bool isShiftHeld() const noexcept { return shiftHeld.load(); }
    bool isPadMuteMode() const noexcept { return padMuteMode.load(); }
    void setPadMuteMode (bool on) noexcept { padMuteMode.store (on); }
    int getNoteRepeatRateIndex() const noexcept { return noteRepeatRateIndex.load(); }

    /** The callback the device manager calls for every enabled port. */
    juce::MidiInputCallback& getCallback() noexcept { return *this; }
    /** For a new device: keeps a rate index a knob set within the repeat's range. */
    void clampNoteRepeatRate() noexcept;

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;
    void handleKeyboardMidi (const juce::MidiMessage& message);
    void handleControllerMidi (const juce::MidiMessage& message);
    void handleControllerPad (const juce::MidiMessage& message);
    void handleControllerButton (const juce::MidiMessage& message);
    void postTransportCommand (int command);

    AudioEngine& engine;
    PadControllerOutput& padControllerOutput;
    const std::atomic<bool>& shuttingDown;
    std::shared_ptr<std::atomic<bool>> aliveToken;

    mutable juce::CriticalSection stringsLock;
    juce::String selectedMidiInput; // stringsLock; empty = all devices, "none" = no device
    std::atomic<bool> controllerNoteMode { false }, shiftHeld { false }, padMuteMode { false }, padSelectMode { false };
    std::atomic<bool> knobTouched { false }, knobTouchSeen { false }, timingCorrectOn { false };
    std::atomic<int> noteRepeatRateIndex { 0 };
};
} // namespace hxv
