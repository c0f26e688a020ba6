/*
 * Turns the pad deck's state into pad colours and button lights and sends them over MIDI to a
 * hardware pad controller. The free functions keep no state: they recognise ports, translate
 * notes, and compute colours, light levels and messages. The class keeps the last deck state, the
 * pads lit by hits and the open port. State changes go through padColourFor and buttonLedStateFor
 * into sendPadColour and sendButtonLed, where the port's model picks the pad message. Connecting
 * has to set the model before the first refresh, and ports are closed after the lock is released.
 */
#include "instruments/PadControllerOutput.h"

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace hxv
{
namespace
{
// Indexed by deck pad, holding the note of that pad: pad 0 is note 37, pad 1 is note 36.
// padIndexForControllerNote searches it and padLedNote indexes it, so an edit changes input and
// lights together. The notes must stay distinct, because the search stops at the first match.
constexpr std::array<int, 16> padNotes { 37, 36, 42, 82, 40, 38, 46, 44, 48, 47, 45, 43, 49, 55, 51, 53 };
constexpr int closeWaitMs = 300;

// Rounds to nearest, then limits to the 0..127 that a MIDI data byte can hold.
int clamp7 (double value) { return juce::jlimit (0, 127, (int) std::lround (value)); }

PadColour scaled (PadColour c, double factor)
{
    return { clamp7 (c.r * factor), clamp7 (c.g * factor), clamp7 (c.b * factor) };
}

// The base colour names the varied parameter, and the pad's step sets its brightness from about
// 19% to 100%. With the default base, pad 0 has the factor 1/16 * 0.86 + 0.14 = 0.194 and gives
// {25, 13, 2}, while pad 15 keeps {127, 68, 12}.
PadColour sixteenLevelsColour (int pad, const PadDeckState& s)
{
    const int source = juce::jlimit (0, 15, s.sixteenLevelsSourcePad);
    PadColour base { 127, 68, 12 };

    switch (s.sixteenLevelsParameter)
    {
        // Pad 7 is the untransposed tune step, so it stands out in white. It is still scaled by
        // 0.57, to {72, 72, 72}.
        case 1:  base = pad == 7 ? PadColour { 127, 127, 127 } : PadColour { 34, 124, 72 }; break;
        case 2:  base = { 127, 48, 22 }; break;
        case 3:  base = { 24, 92, 127 }; break;
        default:
            // In velocity mode the tint follows the source type of the pad being spread, not that
            // of the pad being coloured.
            if (s.hasSample[(size_t) source] && s.sourceType[(size_t) source] == 1)
                base = { 16, 116, 127 };
            else if (s.hasSample[(size_t) source] && s.sourceType[(size_t) source] == 2)
                base = { 112, 42, 127 };
            break;
    }

    return scaled (base, sixteenLevelsVelocity (pad) * 0.86 + 0.14);
}
} // namespace

const std::array<int, 23> ledButtons { 4, 9, 11, 12, 13, 14, 35, 36, 37, 38, 39, 40,
                                       49, 50, 52, 67, 70, 73, 80, 81, 82, 83, 122 };

bool isPadControllerPortName (const juce::String& portName)
{
    const auto name = portName.toLowerCase();
    if (name.isEmpty())
        return false;

    // Exclusions run first and win over the names below: a port called "MPC Studio MIDI Port" is
    // rejected because it contains "midi port".
    for (auto* word : { "mpk", "midi port", "wavetable", "gs " })
        if (name.contains (word))
            return false;

    for (auto* word : { "mpc studio", "mpc renaissance", "mpc touch", "mpc element", "mpc live", "mpc one", "mpc x" })
        if (name.contains (word))
            return true;

    // A bare "mpc" is too weak on its own and counts only together with "public" or "private".
    return name.contains ("mpc") && (name.contains ("public") || name.contains ("private"));
}

int padControllerModelForPort (const juce::String& portName)
{
    if (!isPadControllerPortName (portName))
        return 0;

    // The mk2 words are tested before "black", so a name with both gives 1 and gets SysEx colours.
    const auto name = portName.toLowerCase();
    for (auto* word : { "mk2", "mk 2", "mkii", "studio 2" })
        if (name.contains (word))
            return 1;

    return name.contains ("black") ? 2 : 3;
}

bool isPreferredControllerOutputPort (const juce::String& portName)
{
    // A "private" port is only not preferred; connectToController still falls back to it when no
    // other controller port is listed.
    return isPadControllerPortName (portName) && !portName.toLowerCase().contains ("private");
}

int padIndexForControllerNote (int note)
{
    for (size_t i = 0; i < padNotes.size(); ++i)
        if (padNotes[i] == note)
            return (int) i;

    // Notes absent from the table fall back to a plain run from 36. Within 36..51 that leaves 39,
    // 41 and 50, which give pads 3, 5 and 14. Note 36 never gets here, since the table already
    // made it pad 1.
    return note >= 36 && note <= 51 ? note - 36 : -1;
}

int padLedNote (int pad) { return padNotes[(size_t) juce::jlimit (0, 15, pad)]; }

int controllerButtonCommand (int note)
{
    // Some of these numbers, such as 36, 49 and 82, are also pad notes, so the number alone does
    // not tell a button from a pad.
    static const std::pair<int, int> table[] = {
        { 82, 1 },  { 83, 2 },  { 81, 3 },  { 73, 4 },  { 80, 5 },  { 39, 6 },  { 40, 7 },  { 35, 8 },
        { 36, 9 },  { 37, 10 }, { 38, 11 }, { 49, 12 }, { 67, 13 }, { 9, 14 },  { 11, 15 }, { 12, 16 },
        { 13, 17 }, { 14, 18 }, { 4, 19 },  { 50, 20 }, { 52, 21 }, { 70, 22 }, { 122, 23 }, { 111, 24 },
        { 78, 26 },
    };

    for (const auto& entry : table)
        if (entry.first == note)
            return entry.second;

    return 28;
}

int decodeRelativeControllerValue (int value)
{
    if (value <= 0 || value == 64)
        return 0;

    // The upper half is a negative 7-bit two's complement number: 127 gives -1 and 65 gives -63.
    // Anything above 127 is first held to 127 and so also gives -1.
    value = juce::jmin (value, 127);
    return value < 64 ? value : value - 128;
}

bool isTwoLevelButton (int button)
{
    return button == 4 || button == 9 || button == 12 || button == 13 || button == 14 || button == 122;
}

int buttonPressedLedState (int button, bool pressed)
{
    // Two-level buttons use 2 and 3 where the others use 1 and 2, so the same value 2 means
    // released on one kind and pressed on the other.
    if (isTwoLevelButton (button))
        return pressed ? 3 : 2;

    return pressed ? 2 : 1;
}

int buttonLedStateFor (int button, const PadDeckState& s)
{
    switch (button)
    {
        case 4:   return s.muteMode ? 3 : 2;
        case 11:  return s.repeatHeld || s.repeatLatched ? 2 : 1;
        case 12:  return s.timingCorrect ? 3 : 2;
        case 35: case 36: case 37: case 38:
            return s.bank == button - 35 ? 2 : 1;
        // The || binds before the ?:, so the light is 1 when full level is off or when 16 levels
        // is varying velocity, and 2 otherwise.
        case 39:  return !s.fullLevel || (s.sixteenLevels && s.sixteenLevelsParameter == 0) ? 1 : 2;
        case 40:  return s.sixteenLevels ? 2 : 1;
        case 49:  return s.shift ? 2 : 1;
        case 73:  return s.padRecord ? 2 : 1;
        case 80:  return s.overdub ? 2 : 1;
        // Play and stop are opposites. setPlaying sends the same values directly, so the two
        // places must change together.
        case 81:  return s.playing ? 1 : 2;
        case 82:  return s.playing ? 2 : 1;
        // Buttons without a state of their own rest at their released level, for example 9 at 2
        // and 50 at 1.
        default:  return buttonPressedLedState (button, false);
    }
}

PadColour padColourFor (int pad, const PadDeckState& s)
{
    // The pad indexes the state's arrays below, so it is limited before any lookup.
    pad = juce::jlimit (0, 15, pad);
    const auto i = (size_t) pad;
    const bool sel = pad == s.selectedPad;

    // The order of these tests is the priority of the modes: the highlighted pad beats lazy chop,
    // then mute mode, 16 levels, a muted pad, the source type and last the bank. Moving a test
    // changes what the player sees when several apply.
    if (pad == s.highlightedPad)
        return { 127, 24, 118 };

    if (s.lazyChop)
    {
        if (s.marked[i]) return { 12, 118, 127 };
        if (sel)         return { 127, 92, 24 };
        return { 14, 16, 22 };
    }

    if (s.muteMode)
    {
        if (s.muted[i]) return sel ? PadColour { 72, 8, 8 } : PadColour { 40, 4, 4 };
        return sel ? PadColour { 28, 127, 64 } : PadColour { 12, 110, 38 };
    }

    if (s.sixteenLevels)
        return sixteenLevelsColour (pad, s);

    if (s.muted[i])
        return { 18, 4, 4 };

    if (s.hasSample[i] && s.sourceType[i] == 1)
        return sel ? PadColour { 26, 108, 127 } : PadColour { 0, 68, 96 };

    if (s.hasSample[i] && s.sourceType[i] == 2)
        return sel ? PadColour { 104, 44, 127 } : PadColour { 66, 18, 98 };

    // Banks outside 0..3 take the nearest end's colour, matching the limits in
    // bankTransposeSemitones.
    if (s.bank <= 0) return sel ? PadColour { 124, 68, 14 } : PadColour { 82, 34, 4 };
    if (s.bank == 1) return sel ? PadColour { 42, 120, 74 } : PadColour { 14, 72, 34 };
    if (s.bank == 2) return sel ? PadColour { 48, 92, 127 } : PadColour { 16, 48, 92 };
    return sel ? PadColour { 127, 54, 78 } : PadColour { 88, 20, 38 };
}

PadColour brightenPadColour (PadColour c, float velocity)
{
    // Moves each component part of the way to 127, further for harder hits, with a floor of 0.35
    // so soft hits still show. At velocity 1 the shares are 0.95 for red and green and 0.85 for
    // blue, which turns {82, 34, 4} into {125, 122, 109}.
    const double v = juce::jlimit (0.35, 1.0, (double) velocity);
    const double k = 0.5 * v + 0.45;
    const double kb = 0.45 * v + 0.4;
    return { clamp7 (c.r + (127 - c.r) * k), clamp7 (c.g + (127 - c.g) * k), clamp7 (c.b + (127 - c.b) * kb) };
}

float sixteenLevelsVelocity (int step) { return (float) (juce::jlimit (0, 15, step) + 1) / 16.0f; }

int sixteenLevelsTuneSemitones (int step) { return juce::jlimit (0, 15, step) - 7; }

float sixteenLevelsDecayMs (int step)
{
    // Exponential, so each step multiplies the time by about 1.34: step 0 gives 25 ms and step 15
    // gives 25 * 80 = 2000 ms.
    return (float) (25.0 * std::pow (80.0, juce::jlimit (0, 15, step) / 15.0));
}

float sixteenLevelsCutoffHz (int step)
{
    // The same kind of curve from 220 Hz to about 20000 Hz, with a ratio of about 1.35 per step.
    return (float) (220.0 * std::pow (90.90909, juce::jlimit (0, 15, step) / 15.0));
}

juce::String sixteenLevelsParameterName (int parameter)
{
    switch (parameter)
    {
        case 1:  return "Tune";
        case 2:  return "Decay";
        case 3:  return "Filter";
        default: return "Velocity";
    }
}

int bankTransposeSemitones (int bank)
{
    static constexpr int semitones[] { 0, 12, 24, -12 };
    return semitones[juce::jlimit (0, 3, bank)];
}

juce::MidiMessage makePadColourSysEx (int pad, int r, int g, int b)
{
    // A SysEx data byte of 128 or more would end the message early, so every byte stays within 0..127.
    const juce::uint8 data[] = { 0x47, 0x47, 0x4A, 0x65, 0x00, 0x04, (juce::uint8) juce::jlimit (0, 127, pad),
                                 (juce::uint8) juce::jlimit (0, 127, r), (juce::uint8) juce::jlimit (0, 127, g),
                                 (juce::uint8) juce::jlimit (0, 127, b) };
    // JUCE adds the F0 and F7 around these 10 bytes, which makes the 12 sent.
    return juce::MidiMessage::createSysExMessage (data, (int) sizeof (data));
}

juce::MidiMessage makeButtonLedMessage (int button, int value)
{
    return juce::MidiMessage::controllerEvent (1, juce::jlimit (0, 127, button), juce::jlimit (0, 127, value));
}

//==============================================================================
PadControllerOutput::PadControllerOutput() = default;

PadControllerOutput::~PadControllerOutput() { disconnect(); }

bool PadControllerOutput::connectToController (bool enable)
{
    // Declared outside the lock's scope so that a replaced port is closed after the lock is
    // released. Closing inside would make the other threads wait for the driver too.
    std::unique_ptr<juce::MidiOutput> detached;
    bool result = false;
    {
        const juce::ScopedLock sl (lock);
        juce::MidiDeviceInfo chosen;
        bool found = false;

        for (const auto& device : juce::MidiOutput::getAvailableDevices())
        {
            // The first preferred port ends the search. Until one turns up, the first other
            // controller port is kept as the fallback.
            if (isPreferredControllerOutputPort (device.name))
            {
                chosen = device;
                found = true;
                break;
            }

            if (!found && isPadControllerPortName (device.name))
            {
                chosen = device;
                found = true;
            }
        }

        if (!found)
        {
            // The device is no longer listed, so the port is dropped without sending any lights
            // off.
            detached = std::move (output);
            connected = false;
            portIdentifier.clear();
            portName.clear();
            model = 0;
            padLit.fill (false);
        }
        else if (!enable)
        {
            // The lights go out while the port still counts as connected. The port and its
            // identifier stay, so enabling again takes the next branch and needs no reopening.
            if (connectedLocked())
                clearAllLeds();

            connected = false;
            padLit.fill (false);
        }
        else if (output != nullptr && portIdentifier == chosen.identifier)
        {
            // A repeated call on a port already driven sends nothing and just returns true.
            if (!connected)
            {
                connected = true;
                refreshAllLeds();
            }

            result = true;
        }
        else
        {
            if (connectedLocked())
                clearAllLeds();

            detached = std::move (output);
            output = juce::MidiOutput::openDevice (chosen.identifier);

            if (output != nullptr)
            {
                connected = true;
                portIdentifier = chosen.identifier;
                portName = chosen.name;
                model = padControllerModelForPort (chosen.name);
                padLit.fill (false);
                // Comes after the model is set, because sendPadColour picks its message by the
                // model. The kept state is sent, including changes that arrived while nothing was
                // connected.
                refreshAllLeds();
                result = true;
            }
            else
            {
                connected = false;
                portIdentifier.clear();
                portName.clear();
                model = 0;
            }
        }
    }

    // Null unless a port was dropped or replaced, and then this returns at once.
    closeOutputAsync (std::move (detached));
    return result;
}

void PadControllerOutput::disconnect()
{
    std::unique_ptr<juce::MidiOutput> detached;
    {
        const juce::ScopedLock sl (lock);
        // Tests the port alone, so the lights-off messages also go out when the lights were
        // disabled but the port was kept. The deck state is not reset, and a later connection
        // shows it again.
        if (output != nullptr)
            clearAllLeds();

        detached = std::move (output);
        connected = false;
        portIdentifier.clear();
        portName.clear();
        model = 0;
        padLit.fill (false);
    }

    closeOutputAsync (std::move (detached));
}

void PadControllerOutput::closeOutputAsync (std::unique_ptr<juce::MidiOutput> detached)
{
    if (detached == nullptr)
        return;

    // A driver can hang in its close; the caller waits a short while and then goes on.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    // The thread owns the device and shares the promise, so both stay valid if the wait runs out
    // and the close finishes later. A future taken from a promise does not block when destroyed,
    // unlike one from std::async, so the time limit holds.
    std::thread ([device = std::move (detached), done]() mutable
                 {
                     device.reset();
                     // Set only after the device is destroyed, so a wait that ends early means the
                     // port is closed.
                     done->set_value();
                 })
        .detach();
    future.wait_for (std::chrono::milliseconds (closeWaitMs));
}

bool PadControllerOutput::isConnected() const
{
    const juce::ScopedLock sl (lock);
    return connectedLocked();
}

juce::String PadControllerOutput::getConnectedPortName() const
{
    const juce::ScopedLock sl (lock);
    // Empty while the lights are disabled, even though the port is still held.
    return connectedLocked() ? portName : juce::String();
}

PadDeckState PadControllerOutput::exchangeState (const PadDeckState& newState)
{
    auto previous = state;
    state = newState;
    return previous;
}

void PadControllerOutput::applyPadDeckState (const PadDeckState& newState, bool full)
{
    const juce::ScopedLock sl (lock);
    // The state is stored before the connection test, so a controller connected later starts from
    // the current deck.
    const auto previous = exchangeState (newState);

    if (!connectedLocked())
        return;

    if (full)
    {
        refreshAllLeds();
        return;
    }

    for (int pad = 0; pad < 16; ++pad)
    {
        const auto colour = padColourFor (pad, state);
        // Compares resulting colours rather than state fields, so changes that do not show cost no
        // messages. A pad lit by a hit is skipped to keep its bright colour; its release in
        // setPadLit reads the new state, so the change is not lost.
        if (!padLit[(size_t) pad] && colour != padColourFor (pad, previous))
            sendPadColour (pad, colour);
    }

    for (auto button : ledButtons)
    {
        const int value = buttonLedStateFor (button, state);
        if (value != buttonLedStateFor (button, previous))
            sendButtonLed (button, value);
    }
}

void PadControllerOutput::setPadLit (int pad, float velocity, bool lit)
{
    if (pad < 0 || pad > 15)
        return;

    const juce::ScopedLock sl (lock);
    // Recorded even without a connection. On release the velocity is ignored and the pad returns
    // to the colour of the current state.
    padLit[(size_t) pad] = lit;

    if (connectedLocked())
    {
        const auto colour = padColourFor (pad, state);
        sendPadColour (pad, lit ? brightenPadColour (colour, velocity) : colour);
    }
}

bool PadControllerOutput::isPadLit (int pad) const
{
    const juce::ScopedLock sl (lock);
    return pad >= 0 && pad < 16 && padLit[(size_t) pad];
}

void PadControllerOutput::setButtonPressed (int button, bool pressed)
{
    // 111 has a command in the button table but is not in ledButtons, so it gets no light
    // feedback.
    if (button < 0 || button >= 128 || button == 111)
        return;

    const juce::ScopedLock sl (lock);
    // The release value is worked out from the state at that moment, so a button whose press
    // switched a mode shows the new mode.
    if (connectedLocked())
        sendButtonLed (button, pressed ? buttonPressedLedState (button, true) : buttonLedStateFor (button, state));
}

void PadControllerOutput::setPlaying (bool playing)
{
    const juce::ScopedLock sl (lock);
    if (state.playing == playing)
        return;

    // Written into the kept state so that the next applyPadDeckState compares against it and does
    // not resend these two lights.
    state.playing = playing;
    if (connectedLocked())
    {
        sendButtonLed (82, playing ? 2 : 1);
        sendButtonLed (81, playing ? 1 : 2);
    }
}

void PadControllerOutput::clearLitPads()
{
    const juce::ScopedLock sl (lock);
    padLit.fill (false);
    // A full refresh puts the brightened pads back to their plain colours.
    if (connectedLocked())
        refreshAllLeds();
}

void PadControllerOutput::refreshAllLeds()
{
    // Sends plain state colours without looking at padLit. This and the button loop go out whether
    // or not anything changed.
    for (int pad = 0; pad < 16; ++pad)
        sendPadColour (pad, padColourFor (pad, state));

    for (auto button : ledButtons)
        sendButtonLed (button, buttonLedStateFor (button, state));
}

void PadControllerOutput::clearAllLeds()
{
    // The default colour is black, and buttons get 0, a value buttonLedStateFor never returns.
    // State and padLit stay as they are, so callers reset padLit themselves where needed.
    for (int pad = 0; pad < 16; ++pad)
        sendPadColour (pad, {});

    for (auto button : ledButtons)
        sendButtonLed (button, 0);
}

void PadControllerOutput::sendPadColour (int pad, PadColour colour)
{
    if (output == nullptr || pad < 0 || pad > 15)
        return;

    // Model 1 addresses pads by index 0..15 in the SysEx. Other models take a control change on
    // channel 10 whose controller number is the pad's note, and only a coarse level survives of
    // the colour.
    if (model == 1)
    {
        output->sendMessageNow (makePadColourSysEx (pad, colour.r, colour.g, colour.b));
        return;
    }

    output->sendMessageNow (juce::MidiMessage::controllerEvent (10, padLedNote (pad), padColourControllerValue (colour)));
}

int padColourControllerValue (PadColour colour)
{
    if (colour.r == 0 && colour.g == 0 && colour.b == 0)
        return 0;
    // The strongest component decides and 96 still counts as dim: {0, 68, 96} gives 1 while {66,
    // 18, 98} gives 2. Changing a colour in padColourFor across this limit also changes these
    // controllers.
    return juce::jmax (colour.r, colour.g, colour.b) > 96 ? 2 : 1;
}

void PadControllerOutput::sendButtonLed (int button, int value)
{
    if (output == nullptr || button < 0 || button > 127)
        return;

    output->sendMessageNow (makeButtonLedMessage (button, value));
}
} // namespace hxv
