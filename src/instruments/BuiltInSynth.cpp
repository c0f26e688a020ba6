#include "instruments/BuiltInSynth.h"

#include "util/Json.h"

#include <cmath>

namespace hxv
{
namespace
{
const BuiltInSynthPresetInfo presetTable[builtInSynthPresetCount] = {
    { "analog:gfunk_whine_lead", "G-Funk Whine Lead", { 0.56f, 0.2f, 0.25f, 0.16f, 0.36f, 0.45f, 0.45f, 0.2f } },
    { "analog:moog_sub_bass", "Moog Sub Bass", { 0.35f, 0.36f, 0.26f, 0.08f, 0.25f, 0.26f, 0.15f, 0.0f } },
    { "analog:warm_analog_pad", "Warm Analog Pad", { 0.48f, 0.22f, 0.28f, 0.65f, 0.72f, 0.0f, 0.45f, 0.42f } },
    { "analog:poly_synth_brass", "Poly Synth Brass", { 0.54f, 0.28f, 0.35f, 0.22f, 0.4f, 0.0f, 0.35f, 0.28f } },
    { "analog:talkbox_lead", "Talkbox Lead", { 0.58f, 0.52f, 0.44f, 0.16f, 0.34f, 0.4f, 0.55f, 0.18f } },
    { "analog:classic_saw_lead", "Classic Saw Lead", { 0.68f, 0.28f, 0.34f, 0.12f, 0.35f, 0.32f, 0.38f, 0.26f } },
    { "analog:funk_clav_synth", "Funk Clav Synth", { 0.6f, 0.38f, 0.34f, 0.05f, 0.2f, 0.0f, 0.15f, 0.0f } },
    { "analog:lofi_warm_keys", "Lo-Fi Warm Keys", { 0.46f, 0.16f, 0.26f, 0.1f, 0.52f, 0.0f, 0.42f, 0.3f } },
    { "studio:808_sub_glide", "808 Glide Sub Bass", { 0.34f, 0.18f, 0.42f, 0.05f, 0.46f, 0.38f, 0.15f, 0.0f } },
    { "studio:rhodes_mk1", "Suitcase Rhodes MkI", { 0.52f, 0.3f, 0.22f, 0.06f, 0.45f, 0.0f, 0.36f, 0.24f } },
    { "studio:wurlitzer_200a", "Wurlitzer 200A EP", { 0.56f, 0.38f, 0.36f, 0.05f, 0.36f, 0.0f, 0.42f, 0.18f } },
    { "studio:clavinet_d6", "Funk Clavinet D6", { 0.64f, 0.42f, 0.38f, 0.04f, 0.18f, 0.0f, 0.18f, 0.0f } },
    { "studio:fm_solid_bass", "FM Solid Bass", { 0.46f, 0.34f, 0.38f, 0.05f, 0.22f, 0.18f, 0.12f, 0.0f } },
    { "studio:crystal_dx_bell", "Crystal FM Bells", { 0.68f, 0.35f, 0.22f, 0.06f, 0.68f, 0.0f, 0.32f, 0.42f } },
    { "studio:acoustic_guitar", "Acoustic & Pluck Guitar", { 0.56f, 0.38f, 0.24f, 0.05f, 0.44f, 0.0f, 0.22f, 0.24f } },
    { "studio:upright_acoustic_bass", "Upright Acoustic Bass", { 0.4f, 0.42f, 0.28f, 0.08f, 0.38f, 0.12f, 0.18f, 0.08f } },
    { "studio:ethiopian_krar", "Ethiopian Krar (Lyre)", { 0.62f, 0.45f, 0.3f, 0.04f, 0.38f, 0.0f, 0.46f, 0.22f } },
    { "studio:concert_harp", "Concert Harp", { 0.6f, 0.34f, 0.18f, 0.05f, 0.62f, 0.0f, 0.2f, 0.3f } },
    { "studio:gm_808_drum_kit", "Orvane 808/909 Drum Kit", { 0.5f, 0.32f, 0.34f, 0.05f, 0.38f, 0.36f, 0.25f, 0.08f } },
    { "studio:gm_acoustic_drum_kit", "Orvane Studio Acoustic Kit", { 0.54f, 0.36f, 0.3f, 0.06f, 0.34f, 0.32f, 0.38f, 0.2f } },
    { "studio:warm_string_ensemble", "Warm String Ensemble", { 0.52f, 0.44f, 0.18f, 0.56f, 0.62f, 0.0f, 0.42f, 0.34f } },
    { "studio:section_brass_horns", "Section Brass Horns", { 0.58f, 0.46f, 0.34f, 0.36f, 0.38f, 0.0f, 0.34f, 0.3f } },
    { "studio:vocal_choir_pad", "Vocal & Choir Pad", { 0.5f, 0.56f, 0.2f, 0.66f, 0.68f, 0.0f, 0.52f, 0.48f } },
    { "studio:airy_flute_washint", "Airy Flute / Washint", { 0.56f, 0.42f, 0.2f, 0.4f, 0.42f, 0.24f, 0.62f, 0.34f } },
};

struct ParamSpec
{
    const char* key;
    float low, high;
    bool rounded;
};

const ParamSpec paramSpecs[builtInSynthParamCount] = {
    { "osc1Wave", 0, 3, true },            { "osc1Mix", 0, 1.5f, false },        { "osc1PulseWidth", 0.08f, 0.92f, false },
    { "osc2Wave", 0, 3, true },            { "osc2Mix", 0, 1.5f, false },        { "osc2SemitoneOffset", -24, 24, false },
    { "osc2DetuneCents", -50, 50, false }, { "subSineMix", 0, 1.5f, false },     { "monophonic", 0, 1, false },
    { "glideMs", 0, 1000, false },         { "filterMode", 0, 3, true },         { "filterCutoffHz", 20, 20000, false },
    { "filterResonance", 0, 0.95f, false }, { "filterDrive", 1, 4, false },      { "filterEnvDepthHz", -8000, 12000, false },
    { "filterKeyTrack", 0, 1.5f, false },  { "velToFilter", 0, 1, false },       { "ampAttackSec", 0.001f, 2.5f, false },
    { "ampDecaySec", 0.005f, 4, false },   { "ampSustain", 0, 1, false },        { "ampReleaseSec", 0.01f, 5, false },
    { "filterAttackSec", 0.001f, 2.5f, false }, { "filterDecaySec", 0.005f, 4, false }, { "filterSustain", 0, 1, false },
    { "filterReleaseSec", 0.01f, 5, false }, { "lfoRateHz", 0.05f, 20, false },  { "lfoDepth", 0, 2, false },
    { "vibratoDelaySec", 0, 2, false },    { "analogDriftCents", 0, 25, false }, { "pitchDropSemitones", 0, 36, false },
    { "stereoSpread", 0, 1, false },       { "chorusMix", 0, 1, false },         { "fmMod1Ratio", 0.25f, 16, false },
    { "fmMod1Index", 0, 8, false },        { "fmFeedback", 0, 0.85f, false },    { "fmMod1DecaySec", 0.01f, 4, false },
    { "fmMod2Ratio", 0.5f, 16, false },    { "fmMod2Index", 0, 8, false },       { "fmTineMix", 0, 1.5f, false },
    { "fmBarkMix", 0, 1, false },          { "fmTremRateHz", 0, 16, false },     { "fmTremDepth", 0, 1, false },
    { "wgDampingS", 0.02f, 0.48f, false }, { "wgT60Sec", 0.1f, 8, false },       { "wgPickPos", 0.05f, 0.5f, false },
    { "wgBody1Hz", 50, 500, false },       { "wgBody1Db", -12, 12, false },      { "wgBuzzMix", 0, 0.5f, false },
    { "formantF1Hz", 160, 1600, false },   { "formantF2Hz", 520, 3200, false },  { "formantQ", 1.5f, 14, false },
    { "formantBodyMix", 0, 1, false },     { "formantBreathMix", 0, 0.6f, false },
};

constexpr int monophonicIndex = 8;

float clampMacro (float value) noexcept
{
    if (std::isnan (value))
        return 0.5f;
    return juce::jlimit (0.0f, 1.0f, value);
}

DrumVoiceSettings sanitise (DrumVoiceSettings s) noexcept
{
    s.model = juce::jlimit (-1, 2, s.model);
    s.tuneSemi = std::isnan (s.tuneSemi) ? 0.0f : juce::jlimit (-24.0f, 24.0f, s.tuneSemi);
    s.decayScale = std::isnan (s.decayScale) ? 1.0f : juce::jlimit (0.15f, 4.0f, s.decayScale);
    s.snapAmt = (std::isnan (s.snapAmt) || s.snapAmt < 0.0f) ? -1.0f : juce::jmin (1.0f, s.snapAmt);
    s.toneOffset = std::isnan (s.toneOffset) ? 0.0f : juce::jlimit (-1.0f, 1.0f, s.toneOffset);
    s.levelDb = std::isnan (s.levelDb) ? 0.0f : juce::jlimit (-24.0f, 12.0f, s.levelDb);
    s.pan = (std::isnan (s.pan) || s.pan > 1.5f) ? 2.0f : juce::jlimit (-1.0f, 1.0f, s.pan);
    return s;
}

int findParamIndex (const juce::String& name)
{
    const auto lower = name.trim().toLowerCase();

    for (int i = 0; i < builtInSynthParamCount; ++i)
        if (lower == juce::String (paramSpecs[i].key).toLowerCase())
            return i;

    return -1;
}

bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble() || v.isBool(); }
} // namespace

bool DrumVoiceSettings::isNeutral() const noexcept
{
    return model == -1 && std::abs (tuneSemi) < 1.0e-4f && std::abs (decayScale - 1.0f) < 1.0e-4f && snapAmt < 0.0f
           && std::abs (toneOffset) < 1.0e-4f && std::abs (levelDb) < 1.0e-4f && pan > 1.5f;
}

juce::var DrumVoiceSettings::toVar() const
{
    auto* entry = new juce::DynamicObject();

    if (model != -1)
        entry->setProperty ("model", model);
    if (std::abs (tuneSemi) >= 1.0e-4f)
        entry->setProperty ("tuneSemi", (double) tuneSemi);
    if (std::abs (decayScale - 1.0f) >= 1.0e-4f)
        entry->setProperty ("decayScale", (double) decayScale);
    if (snapAmt >= 0.0f)
        entry->setProperty ("snapAmt", (double) snapAmt);
    if (std::abs (toneOffset) >= 1.0e-4f)
        entry->setProperty ("toneOffset", (double) toneOffset);
    if (std::abs (levelDb) >= 1.0e-4f)
        entry->setProperty ("levelDb", (double) levelDb);
    if (pan <= 1.5f)
        entry->setProperty ("pan", (double) pan);

    return juce::var (entry);
}

const BuiltInSynthPresetInfo& getBuiltInSynthPreset (int index) noexcept
{
    return presetTable[juce::isPositiveAndBelow (index, builtInSynthPresetCount) ? index : 0];
}

juce::String drumVoiceName (int index)
{
    static const char* names[] = { "kick", "snare", "clap", "hat", "tom", "cym" };
    return juce::isPositiveAndBelow (index, builtInSynthDrumVoiceCount) ? juce::String (names[index]) : juce::String();
}

juce::String deepParamName (int index)
{
    return juce::isPositiveAndBelow (index, builtInSynthParamCount) ? juce::String (paramSpecs[index].key)
                                                                     : juce::String();
}

bool isBuiltInSynthPresetId (const juce::String& id)
{
    const auto lower = id.trim().toLowerCase();
    return (lower.startsWith ("analog:") || lower.startsWith ("studio:")) && lower.length() > 7;
}

int findBuiltInSynthPresetIndex (const juce::String& id)
{
    const auto lower = id.trim().toLowerCase();

    if (lower.isEmpty())
        return -1;

    for (int i = 0; i < builtInSynthPresetCount; ++i)
        if (lower == presetTable[i].id)
            return i;

    return -1;
}

juce::String suggestBuiltInPreset (const juce::String& roleOrName, const juce::String&)
{
    // First form: only a text that already names a preset is recognised; the keyword rules by role
    // and genre come with the synthesiser's own preset chooser.
    const auto index = findBuiltInSynthPresetIndex (roleOrName);
    return index >= 0 ? juce::String (presetTable[index].id) : juce::String();
}

BuiltInSynth::BuiltInSynth()
{
    for (auto& p : params)
        p.store (0.0f);
    for (auto& m : macros)
        m.store (0.5f);
    for (auto& s : scope)
        s.store (0.0f);
}

BuiltInSynth::~BuiltInSynth() = default;

void BuiltInSynth::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = newBlockSize > 0 ? newBlockSize : 512;
}

void BuiltInSynth::renderBlock (juce::AudioBuffer<float>&, int, int numSamples)
{
    // Drain the commands so the ring never fills; the voices that would act on them are not built yet.
    const auto ready = commandFifo.getNumReady();
    commandFifo.finishedRead (ready);

    auto position = scopeWritePosition.load (std::memory_order_relaxed);

    for (int i = 0; i < juce::jmax (0, numSamples); ++i)
        scope[(size_t) (position++ & (scopeSize - 1))].store (0.0f, std::memory_order_relaxed);

    scopeWritePosition.store (position & (scopeSize - 1), std::memory_order_release);
}

void BuiltInSynth::push (juce::uint8 kind, int intValue, float floatValue) noexcept
{
    const juce::SpinLock::ScopedLockType lock (commandWriteLock);
    int start1, size1, start2, size2;
    commandFifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 < 1)
    {
        ++droppedCommands;
        return;
    }

    commands[(size_t) start1] = { kind, intValue, floatValue };
    commandFifo.finishedWrite (1);
}

void BuiltInSynth::noteOn (int note, float velocity)
{
    note = juce::jlimit (0, 127, note);
    velocity = std::isnan (velocity) ? 0.0f : juce::jlimit (0.0f, 1.0f, velocity);

    if (velocity <= 0.0f)
        push (noteOffCommand, note, 0.0f);
    else
        push (noteOnCommand, note, velocity);
}

void BuiltInSynth::noteOff (int note) { push (noteOffCommand, juce::jlimit (0, 127, note), 0.0f); }

void BuiltInSynth::allNotesOff()
{
    sustainOn = false;
    push (allNotesOffCommand, 0, 0.0f);
}

void BuiltInSynth::allSoundOff()
{
    sustainOn = false;
    push (allSoundOffCommand, 0, 0.0f);
}

void BuiltInSynth::pitchWheel (int value)
{
    value = juce::jlimit (0, 16383, value);
    pitchWheelValue = value;
    const auto normalised = value < 8192 ? (float) (value - 8192) / 8192.0f : (float) (value - 8192) / 8191.0f;
    push (pitchWheelCommand, value, juce::jlimit (-1.0f, 1.0f, normalised));
}

void BuiltInSynth::setPitchBendRange (float semitones)
{
    semitones = std::isnan (semitones) ? 2.0f : juce::jlimit (0.0f, 24.0f, semitones);
    pitchBendRange = semitones;
    push (bendRangeCommand, 0, semitones);
}

void BuiltInSynth::controllerChange (int number, int value)
{
    number = juce::jlimit (0, 127, number);
    value = juce::jlimit (0, 127, value);

    if (number == 64)
        sustainOn = value > 63;
    else if (number == 120 || number == 123)
        sustainOn = false;
    else if (number == 121)
        resetControllerValues();

    push (controllerCommand, number, (float) value);
}

void BuiltInSynth::resetControllerValues() noexcept
{
    pitchWheelValue = 8192;
    pressure = 0.0f;
    sustainOn = false;
}

void BuiltInSynth::resetControllers()
{
    resetControllerValues();
    push (resetControllersCommand, 0, 0.0f);
}

void BuiltInSynth::releaseNoteNow (int note) { push (releaseNowCommand, juce::jlimit (0, 127, note), 0.0f); }

void BuiltInSynth::channelPressure (float newPressure)
{
    newPressure = (std::isnan (newPressure) || newPressure < 0.0f) ? 0.0f : juce::jmin (1.0f, newPressure);
    pressure = newPressure;
    push (pressureCommand, 0, newPressure);
}

float BuiltInSynth::getParamValue (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return 0.0f;

    if ((overrideMask.load() >> index) & 1u)
        return params[(size_t) index].load();

    // The preset sound values arrive with the voice models; until then a preset reads as 0.
    return 0.0f;
}

float BuiltInSynth::clampParamValue (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return 0.0f;

    if (std::isnan (value))
        value = 0.0f;

    const auto& spec = paramSpecs[index];

    if (index == monophonicIndex)
        return value >= 0.5f ? 1.0f : 0.0f;

    if (spec.rounded)
        value = std::round (value);

    return juce::jlimit (spec.low, spec.high, value);
}

void BuiltInSynth::setParamOverride (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return;

    params[(size_t) index].store (clampParamValue (index, value));
    overrideMask.fetch_or ((juce::uint64) 1 << index);
    paramVersion.fetch_add (1);
}

void BuiltInSynth::clearParamOverrides() noexcept
{
    overrideMask = 0;
    paramVersion.fetch_add (1);
}

void BuiltInSynth::setMacros (const float values[8]) noexcept
{
    for (size_t i = 0; i < 8; ++i)
        macros[i] = clampMacro (values[i]);
}

bool BuiltInSynth::setMacro (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, 8))
        return false;

    macros[(size_t) index] = clampMacro (value);
    return true;
}

std::array<float, 8> BuiltInSynth::getMacros() const noexcept
{
    std::array<float, 8> values {};

    for (size_t i = 0; i < 8; ++i)
        values[i] = clampMacro (macros[i].load());

    return values;
}

DrumVoiceSettings BuiltInSynth::getDrumVoiceSettings (int drum) const noexcept
{
    if (! juce::isPositiveAndBelow (drum, builtInSynthDrumVoiceCount) || ((drumMask.load() >> drum) & 1) == 0)
        return {};

    return drumSettings[(size_t) drum];
}

void BuiltInSynth::setDrumVoiceSettings (int drum, DrumVoiceSettings settings) noexcept
{
    if (! juce::isPositiveAndBelow (drum, builtInSynthDrumVoiceCount))
        return;

    settings = sanitise (settings);
    drumSettings[(size_t) drum] = settings;

    if (settings.isNeutral())
        drumMask.fetch_and (~(1 << drum));
    else
        drumMask.fetch_or (1 << drum);
}

void BuiltInSynth::resetDrumVoiceSettings() noexcept
{
    drumSettings.fill ({});
    drumMask = 0;
}

bool BuiltInSynth::applyDeepParamsJson (const juce::String& text)
{
    clearParamOverrides();
    resetDrumVoiceSettings();

    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    juce::String error;
    const auto parsed = util::parseJson (trimmed, &error);

    if (error.isNotEmpty() || ! parsed.isObject())
        return false;

    auto applyObject = [this] (const juce::var& object)
    {
        if (auto* dynamic = object.getDynamicObject())
            for (auto& member : dynamic->getProperties())
            {
                const auto name = member.name.toString();

                if (name == "params" || name == "drums" || ! isNumber (member.value))
                    continue;

                const auto index = findParamIndex (name);

                if (index >= 0)
                    setParamOverride (index, (float) (double) member.value);
            }
    };

    if (parsed["params"].isObject())
        applyObject (parsed["params"]);

    applyObject (parsed);

    const auto drums = parsed["drums"];

    if (drums.isObject())
        for (int i = 0; i < builtInSynthDrumVoiceCount; ++i)
        {
            const auto entry = drums[juce::Identifier (drumVoiceName (i))];

            if (! entry.isObject())
                continue;

            DrumVoiceSettings s;
            auto read = [&entry] (const char* key, float& field)
            {
                if (entry.hasProperty (key) && isNumber (entry[key]))
                    field = (float) (double) entry[key];
            };

            if (entry.hasProperty ("model") && isNumber (entry["model"]))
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
    juce::var rootVar (root);
    const auto mask = overrideMask.load();

    if (mask != 0)
    {
        auto* paramsObject = new juce::DynamicObject();

        for (int i = 0; i < builtInSynthParamCount; ++i)
            if ((mask >> i) & 1u)
                paramsObject->setProperty (paramSpecs[i].key, (double) params[(size_t) i].load());

        root->setProperty ("params", juce::var (paramsObject));
    }

    const auto drums = drumMask.load();

    if (drums != 0)
    {
        auto* drumsObject = new juce::DynamicObject();

        for (int i = 0; i < builtInSynthDrumVoiceCount; ++i)
        {
            if (((drums >> i) & 1) == 0)
                continue;

            drumsObject->setProperty (drumVoiceName (i), drumSettings[(size_t) i].toVar());
        }

        root->setProperty ("drums", juce::var (drumsObject));
    }

    return juce::JSON::toString (rootVar, true);
}
} // namespace hxv
