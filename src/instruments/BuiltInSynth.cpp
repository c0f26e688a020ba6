/*
 * Turns calls from the message thread into state and commands the audio thread can pick up without
 * a lock. Notes and controllers are clamped, noted in the mirror fields where one exists, and
 * queued through pushCommand. Parameters, macros and drum settings skip the queue: they are stored
 * in atomics, with bit masks telling which entries are set and paramGeneration moving on whenever
 * the overrides change. The JSON pair reads and writes those same stores through the ordinary
 * setters, so loaded values get the same range checks as edited ones.
 */
#include "instruments/BuiltInSynth.h"

#include "util/Json.h"

#include <cmath>

// The message-thread side: the override store, macros, drum settings, JSON and the command pushes.
namespace hxv
{
namespace
{
float clampMacro (float value) noexcept
{
    // NaN needs its own test: every comparison with it is false, so jlimit would hand it straight
    // back.
    return std::isnan (value) ? 0.5f : juce::jlimit (0.0f, 1.0f, value);
}

// Booleans count as numbers, so true is read as 1 and false as 0; a number held in a string does
// not count.
bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble() || v.isBool(); }

// The framework counts arrays as objects too; only a real object has members to read.
bool isJsonObject (const juce::var& v) { return v.getDynamicObject() != nullptr; }
} // namespace

BuiltInSynth::BuiltInSynth()
{
    // Before C++20 a default-constructed std::atomic holds no defined value, so these arrays must
    // be filled before anything reads them.
    for (auto& v : overrideValues)
        v.store (0.0f);

    const auto& first = getBuiltInSynthPresetRecord (0);

    // currentPreset starts at 0, so the macros start from the same row's defaults.
    for (size_t i = 0; i < 8; ++i)
        macros[i].store (first.macroDefaults[i]);

    for (auto& s : scope)
        s.store (0.0f);

    prepareToPlay (44100.0, 64);
}

BuiltInSynth::~BuiltInSynth() = default;

//==============================================================================
void BuiltInSynth::pushCommand (juce::uint8 kind, int argument, float value) noexcept
{
    // Relaxed is enough here because only producers move this index, and they take turns.
    const auto write = ringWrite.load (std::memory_order_relaxed);
    const auto next = (write + 1) % (juce::uint32) commandRingSize;

    // One slot always stays empty, so that equal indices can only mean an empty ring: at most 511
    // commands wait. With write at 511, next is 0; if the reader still stands at 0, the new
    // command is dropped and counted, never waited for.
    if (next == ringRead.load (std::memory_order_acquire))
    {
        droppedCommands.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // The entry must be complete before the release store shows the new index to the reader; the
    // other way round it could read a half-written command.
    ring[write] = { kind, argument, value };
    ringWrite.store (next, std::memory_order_release);
}

void BuiltInSynth::noteOn (int note, float velocity)
{
    note = juce::jlimit (0, 127, note);

    // By MIDI convention a note-on with velocity 0 is a note-off; negative and NaN velocities are
    // treated the same way.
    if (std::isnan (velocity) || velocity <= 0.0f)
        pushCommand (noteOffCommand, note, 0.0f);
    else
        pushCommand (noteOnCommand, note, juce::jmin (velocity, 1.0f));
}

void BuiltInSynth::noteOff (int note) { pushCommand (noteOffCommand, juce::jlimit (0, 127, note), 0.0f); }

void BuiltInSynth::releaseNoteNow (int note) { pushCommand (releaseNowCommand, juce::jlimit (0, 127, note), 0.0f); }

void BuiltInSynth::allNotesOff()
{
    // The mirror changes at once, even if the ring is full and the command itself is dropped.
    mirrorSustain = false;
    pushCommand (allNotesOffCommand, 0, 0.0f);
}

void BuiltInSynth::allSoundOff()
{
    mirrorSustain = false;
    pushCommand (allSoundOffCommand, 0, 0.0f);
}

void BuiltInSynth::resetMirror() noexcept
{
    // 8192 is the wheel's centre and -1 means no portamento time has been set. The bend range is
    // not among the values reset here.
    mirrorPitchWheel = 8192;
    mirrorModulation = 0;
    mirrorExpression = 127;
    mirrorSustain = mirrorPortamento = false;
    mirrorPortamentoTime = -1;
    mirrorBrightness = 64;
    mirrorPressure = 0.0f;
}

void BuiltInSynth::resetControllers()
{
    resetMirror();
    pushCommand (resetCommand, 0, 0.0f);
}

void BuiltInSynth::setPitchWheel (int raw)
{
    raw = juce::jlimit (0, 16383, raw);
    mirrorPitchWheel = raw;
    // The centre is not midway between the ends, so each side has its own divisor: 0 gives -1,
    // 8192 gives 0, and 16383 gives 8191 / 8191 = 1. A single divisor of 8192 would never quite
    // reach +1.
    const auto bendValue = raw < 8192 ? (float) (raw - 8192) / 8192.0f : (float) (raw - 8192) / 8191.0f;
    pushCommand (pitchWheelCommand, raw, juce::jlimit (-1.0f, 1.0f, bendValue));
}

void BuiltInSynth::setPitchBendRange (float semitones)
{
    // NaN falls back to 2 semitones, the value the mirror starts with.
    semitones = std::isnan (semitones) ? 2.0f : juce::jlimit (0.0f, 24.0f, semitones);
    mirrorBendRange = semitones;
    pushCommand (bendRangeCommand, 0, semitones);
}

void BuiltInSynth::setChannelPressure (float value)
{
    value = (std::isnan (value) || value < 0.0f) ? 0.0f : juce::jmin (1.0f, value);
    mirrorPressure = value;
    pushCommand (pressureCommand, 0, value);
}

void BuiltInSynth::sendController (int number, int value)
{
    number = juce::jlimit (0, 127, number);
    value = juce::jlimit (0, 127, value);

    // Only the mirrored controllers have a case; the others are still sent below. Controllers 64
    // and 65 are switches: 63 is off, 64 is on. 120, 121 and 123 are channel mode messages, so
    // they clear mirrored state instead of storing a value.
    switch (number)
    {
        case 1: mirrorModulation = value; break;
        case 5: mirrorPortamentoTime = value; break;
        case 11: mirrorExpression = value; break;
        case 64: mirrorSustain = value > 63; break;
        case 65: mirrorPortamento = value > 63; break;
        case 74: mirrorBrightness = value; break;
        case 120:
        case 123: mirrorSustain = false; break;
        case 121: resetMirror(); break;
        default: break;
    }

    pushCommand (controllerCommand, number, (float) value);
}

//==============================================================================
void BuiltInSynth::setParamOverride (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return;

    // The order matters: value first, then its mask bit, then the generation. A reader that sees
    // the bit set therefore finds the value already stored. The mask has 64 bits, so an index must
    // stay below 64.
    overrideValues[(size_t) index].store (clampSynthParamValue (index, value), std::memory_order_relaxed);
    overrideMask.fetch_or ((juce::uint64) 1 << index);
    paramGeneration.fetch_add (1);
}

std::pair<bool, float> BuiltInSynth::getParamOverride (int index) const noexcept
{
    // The range test comes first because shifting by a negative or too large index is undefined.
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount) || ((overrideMask.load() >> index) & 1u) == 0)
        return { false, 0.0f };

    return { true, overrideValues[(size_t) index].load (std::memory_order_relaxed) };
}

void BuiltInSynth::clearParamOverrides() noexcept
{
    // The old values stay in the array; with their bits cleared, getParamOverride and
    // getDeepParamsJson pass over them.
    overrideMask.store (0);
    paramGeneration.fetch_add (1);
}

float BuiltInSynth::getParamValue (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return 0.0f;

    // An override wins over the preset's own value, even when the two are equal.
    if (const auto [set, value] = getParamOverride (index); set)
        return value;

    return readSynthParam (getBuiltInSynthPresetRecord (juce::jlimit (0, 23, currentPreset.load())), index);
}

//==============================================================================
DrumVoiceSettings BuiltInSynth::readDrumVoice (int index) const noexcept
{
    // Checks neither the index nor drumMask: getDrumVoiceSettings and getDeepParamsJson do so
    // before calling.
    const auto& d = drumVoices[(size_t) index];
    DrumVoiceSettings s;
    s.model = d.model.load (std::memory_order_relaxed);
    s.tuneSemi = d.tuneSemi.load (std::memory_order_relaxed);
    s.decayScale = d.decayScale.load (std::memory_order_relaxed);
    s.snapAmt = d.snapAmt.load (std::memory_order_relaxed);
    s.toneOffset = d.toneOffset.load (std::memory_order_relaxed);
    s.levelDb = d.levelDb.load (std::memory_order_relaxed);
    s.pan = d.pan.load (std::memory_order_relaxed);
    return s;
}

DrumVoiceSettings BuiltInSynth::getDrumVoiceSettings (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthDrumVoiceCount) || ((drumMask.load() >> index) & 1) == 0)
        return {};

    return readDrumVoice (index);
}

void BuiltInSynth::setDrumVoiceSettings (int index, const DrumVoiceSettings& settings) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthDrumVoiceCount))
        return;

    // Cleaning comes before the neutral test below, so the mask bit reflects what is really
    // stored.
    const auto s = settings.sanitised();
    auto& d = drumVoices[(size_t) index];
    d.model.store (s.model, std::memory_order_relaxed);
    d.tuneSemi.store (s.tuneSemi, std::memory_order_relaxed);
    d.decayScale.store (s.decayScale, std::memory_order_relaxed);
    d.snapAmt.store (s.snapAmt, std::memory_order_relaxed);
    d.toneOffset.store (s.toneOffset, std::memory_order_relaxed);
    d.levelDb.store (s.levelDb, std::memory_order_relaxed);
    d.pan.store (s.pan, std::memory_order_relaxed);

    // Neutral settings clear the bit, which keeps an untouched voice out of the saved JSON.
    if (s.isNeutral())
        drumMask.fetch_and (~(1 << index));
    else
        drumMask.fetch_or (1 << index);
}

void BuiltInSynth::resetDrumVoiceSettings() noexcept
{
    // Clearing the mask first switches all voices off together; the loop then writes the default
    // settings back into the fields.
    drumMask.store (0);

    for (int i = 0; i < builtInSynthDrumVoiceCount; ++i)
        setDrumVoiceSettings (i, {});
}

//==============================================================================
void BuiltInSynth::setMacros (const float values[8]) noexcept
{
    // The pointer must lead to at least eight floats; there is no length to check.
    for (size_t i = 0; i < 8; ++i)
        macros[i].store (clampMacro (values[i]), std::memory_order_relaxed);
}

bool BuiltInSynth::setMacro (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, 8))
        return false;

    macros[(size_t) index].store (clampMacro (value), std::memory_order_relaxed);
    return true;
}

std::array<float, 8> BuiltInSynth::getMacros() const noexcept
{
    std::array<float, 8> values {};

    for (size_t i = 0; i < 8; ++i)
        values[i] = clampMacro (macros[i].load (std::memory_order_relaxed));

    return values;
}

void BuiltInSynth::resetMacrosToPresetDefaults() noexcept
{
    setMacros (getBuiltInSynthPresetRecord (juce::jlimit (0, 23, currentPreset.load())).macroDefaults.data());
}

bool BuiltInSynth::loadPreset (const juce::String& id, bool keepOverrides)
{
    // The lookup comes before any change, so an unknown id leaves the macros, overrides and preset
    // as they were.
    const auto row = findBuiltInSynthPresetIndex (id);

    if (row < 0)
        return false;

    setMacros (getBuiltInSynthPresetRecord (row).macroDefaults.data());

    // When overrides are kept they go on hiding the new preset's values in getParamValue; the
    // macros take the new defaults either way.
    if (! keepOverrides)
    {
        clearParamOverrides();
        resetDrumVoiceSettings();
    }

    // Stored last, so a thread that sees the new row also sees the macros and cleared masks
    // written before it.
    currentPreset.store (row);
    return true;
}

BuiltInSynthPresetInfo BuiltInSynth::getCurrentPresetInfo() const
{
    return getBuiltInSynthPresetInfo (juce::jlimit (0, 23, currentPreset.load()));
}

//==============================================================================
bool BuiltInSynth::applyDeepParamsJson (const juce::String& text)
{
    // Clearing happens before parsing, so text that fails to parse leaves no overrides set rather
    // than the earlier ones.
    clearParamOverrides();
    resetDrumVoiceSettings();

    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    juce::String error;
    const auto parsed = util::parseJson (trimmed, &error);

    if (error.isNotEmpty() || ! isJsonObject (parsed))
        return false;

    auto applyObject = [this] (const juce::var& object)
    {
        for (auto& member : object.getDynamicObject()->getProperties())
        {
            const auto name = member.name.toString();

            // The two section names are skipped because they hold nested objects, not parameters.
            // Values that are not numbers and ids that are not recognised are ignored without
            // failing the load.
            if (name == "params" || name == "drums" || ! isNumber (member.value))
                continue;

            if (const auto [found, index] = parseSynthParamId (name); found)
                setParamOverride (index, (float) (double) member.value);
        }
    };

    if (isJsonObject (parsed["params"]))
        applyObject (parsed["params"]);

    // Parameters may also sit directly in the root. This pass runs second, so the root wins on a
    // duplicate: 1 under "params" and 2 in the root ends as 2.
    applyObject (parsed);

    const auto drums = parsed["drums"];

    if (! isJsonObject (drums))
        return true;

    // Walking the known voices, not the members of the object, means unknown drum names are
    // ignored.
    for (int i = 0; i < builtInSynthDrumVoiceCount; ++i)
    {
        const auto entry = drums[juce::Identifier (drumVoiceName (i))];

        if (! isJsonObject (entry))
            continue;

        // Starts from the defaults, so a missing or non-numeric key keeps its default.
        DrumVoiceSettings s;
        const auto read = [&entry] (const char* key, float& field)
        {
            if (isNumber (entry[key]))
                field = (float) (double) entry[key];
        };

        // The model is a whole number, so a fraction is cut off: 2.7 becomes 2.
        if (isNumber (entry["model"]))
            s.model = (int) entry["model"];

        read ("tuneSemi", s.tuneSemi);
        read ("decayScale", s.decayScale);
        read ("snapAmt", s.snapAmt);
        read ("toneOffset", s.toneOffset);
        read ("levelDb", s.levelDb);
        read ("pan", s.pan);
        setDrumVoiceSettings (i, s);
    }

    return true;
}

juce::String BuiltInSynth::getDeepParamsJson() const
{
    auto* root = new juce::DynamicObject();
    // This var holds a counted reference to root, so the object is freed on each way out,
    // including the early return.
    const juce::var rootVar (root);
    // Read once, so the test and the loop below work from the same set of bits.
    const auto mask = overrideMask.load();

    if (mask != 0)
    {
        auto* params = new juce::DynamicObject();

        for (int i = 0; i < builtInSynthParamCount; ++i)
            if ((mask >> i) & 1u)
                params->setProperty (deepParamName (i), (double) overrideValues[(size_t) i].load());

        root->setProperty ("params", juce::var (params));
    }

    const auto drumBits = drumMask.load();

    if (drumBits != 0)
    {
        auto* drums = new juce::DynamicObject();

        for (int i = 0; i < builtInSynthDrumVoiceCount; ++i)
            if ((drumBits >> i) & 1)
                drums->setProperty (drumVoiceName (i), readDrumVoice (i).toVar());

        root->setProperty ("drums", juce::var (drums));
    }

    // With nothing set the result is an empty string; giving that to applyDeepParamsJson clears
    // everything and returns false.
    if (root->getProperties().isEmpty())
        return {};

    // Written on one line, with up to 15 decimal places so that float values lose little on the
    // way through text.
    return juce::JSON::toString (rootVar, true, 15);
}

//==============================================================================
void BuiltInSynth::getScopeSamples (float* out, int count) const noexcept
{
    if (out == nullptr || count <= 0)
        return;

    const auto n = juce::jmin (count, scopeSize);
    // The acquire load makes samples stored before the index was published visible to the relaxed
    // reads below.
    const auto start = scopeWrite.load (std::memory_order_acquire) - n;

    for (int i = 0; i < n; ++i)
    {
        // The mask wraps the index, which works only while scopeSize is a power of two. It also
        // handles a negative start: with the write position at 100 and 512 samples wanted, start
        // is -412, and -412 & 511 gives slot 100.
        const auto value = scope[(size_t) ((start + i) & (scopeSize - 1))].load (std::memory_order_relaxed);
        out[i] = std::isfinite (value) ? value : 0.0f;
    }

    std::fill (out + n, out + count, 0.0f);
}
} // namespace hxv
