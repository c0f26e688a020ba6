#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <memory>

namespace hxv
{
/** The pad deck's state as a hardware pad controller shows it. The engine builds it; the
    controller output compares the previous and the new one to send only what changed. */
struct PadDeckState
{
    std::array<int, 16> sourceType {};
    std::array<bool, 16> hasSample {};
    std::array<bool, 16> muted {};
    std::array<bool, 16> marked {};      // chop slices exist up to this pad
    int selectedPad = 0;
    int highlightedPad = -1;             // the pad waiting for a MIDI learn
    int bank = 0;
    bool playing = false;
    bool padRecord = false;
    bool overdub = false;
    bool fullLevel = false;
    bool sixteenLevels = false;
    int sixteenLevelsParameter = 0;
    int sixteenLevelsSourcePad = 0;
    bool shift = false;
    bool repeatHeld = false;
    bool repeatLatched = false;
    bool timingCorrect = false;
    bool muteMode = false;
    bool selectMode = false;
    bool lazyChop = false;
};

struct PadColour
{
    int r = 0, g = 0, b = 0;
    bool operator== (const PadColour& other) const noexcept { return r == other.r && g == other.g && b == other.b; }
    bool operator!= (const PadColour& other) const noexcept { return !operator== (other); }
};

bool isPadControllerPortName (const juce::String& portName);
/** 0 none, 1 RGB pads by SysEx, 2 "black" models, 3 any other controller. */
int padControllerModelForPort (const juce::String& portName);
bool isPreferredControllerOutputPort (const juce::String& portName);
/** Deck pad 0..15 of an incoming controller note, or -1. */
int padIndexForControllerNote (int note);
int padLedNote (int pad);
/** Command number of a controller button note (28 for any unlisted note). */
int controllerButtonCommand (int note);
/** Jog-wheel style value: 1..63 up, 65..127 down, 0 and 64 nothing. */
int decodeRelativeControllerValue (int value);
bool isTwoLevelButton (int button);
int buttonPressedLedState (int button, bool pressed);
int buttonLedStateFor (int button, const PadDeckState& state);
PadColour padColourFor (int pad, const PadDeckState& state);
PadColour brightenPadColour (PadColour colour, float velocity);
float sixteenLevelsVelocity (int step);
/** Semitones of 16-levels step 0..15: -7 .. +8, step 7 untransposed. */
int sixteenLevelsTuneSemitones (int step);
float sixteenLevelsDecayMs (int step);
float sixteenLevelsCutoffHz (int step);
/** "Velocity", "Tune", "Decay", "Filter"; any other value "Velocity". */
juce::String sixteenLevelsParameterName (int parameter);
/** Bank A 0, B +12, C +24, D -12; below A counts as A, above D as D. */
int bankTransposeSemitones (int bank);
/** The 12-byte RGB pad colour SysEx; components are sent within 0..127. */
juce::MidiMessage makePadColourSysEx (int pad, int r, int g, int b);
/** The control-change value of a pad colour on controllers without RGB pads: 0 off, 1 dim, 2 bright. */
int padColourControllerValue (PadColour colour);
/** A control change on channel 1 for button 0..127; the value is sent within 0..127. */
juce::MidiMessage makeButtonLedMessage (int button, int value);

/** The buttons that carry an LED, in the order they are refreshed. */
extern const std::array<int, 23> ledButtons;

/** The light side of a connected hardware pad controller. One lock guards everything; the
    MIDI input thread (button feedback, pad lights) and the message thread both go through it. */
class PadControllerOutput
{
public:
    PadControllerOutput();
    ~PadControllerOutput();

    juce::CriticalSection& getLock() noexcept { return lock; }

    /** Opens or keeps the controller's output port; enable false turns the lights off but keeps
        the port. Returns whether the lights are driven now. */
    bool connectToController (bool enable);
    void disconnect();

    bool isConnected() const;
    juce::String getConnectedPortName() const;

    /** Keeps the previous state and sends everything (full) or what changed. */
    void applyPadDeckState (const PadDeckState& newState, bool full);
    /** Swaps the state in and returns the previous one; sends nothing. Caller holds the lock. */
    PadDeckState exchangeState (const PadDeckState& newState);
    const PadDeckState& getState() const noexcept { return state; }

    void setPadLit (int pad, float velocity, bool lit);
    bool isPadLit (int pad) const;
    /** Lights a controller button while it is held and gives it back its own light on release. */
    void setButtonPressed (int button, bool pressed);
    /** Stores the transport flag and, when it changed, relights play (82) and stop (81). */
    void setPlaying (bool playing);
    void clearLitPads();

    // The caller holds the lock for these.
    void refreshAllLeds();
    void clearAllLeds();
    void sendPadColour (int pad, PadColour colour);
    void sendButtonLed (int button, int value);

private:
    bool connectedLocked() const noexcept { return output != nullptr && connected; }
    static void closeOutputAsync (std::unique_ptr<juce::MidiOutput> detached);

    juce::CriticalSection lock;
    std::unique_ptr<juce::MidiOutput> output;
    bool connected = false;
    juce::String portIdentifier, portName;
    int model = 0;
    PadDeckState state;
    std::array<bool, 16> padLit {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadControllerOutput)
};
} // namespace hxv
