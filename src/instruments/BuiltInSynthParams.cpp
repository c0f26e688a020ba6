/*
 * Describes the 53 deep synth parameters in one table, and reads, writes, limits and names them
 * through it. A parameter is known by its row: parseSynthParamId turns text into the row number,
 * clampSynthParamValue and synthParamRange apply the row's limits, and readSynthParam and
 * writeSynthParam follow its member pointer into a preset record. These functions keep no state,
 * and an index outside the table gives a neutral result or does nothing. The limits, the neutral
 * test and the JSON form of a drum voice's settings are here too.
 */
#include "instruments/BuiltInSynthParams.h"

#include <cmath>

namespace hxv
{
namespace
{
using Record = BuiltInSynthPresetRecord;

// How a value is brought into range: plain clamps it, rounded takes the nearest whole number and
// then clamps, and switchAtHalf gives 0 or 1 with the change at 0.5.
enum class Rule
{
    plain,
    rounded,
    switchAtHalf
};

// One table row. At most one of field and flag is set, field for a float member and flag for a
// byte member. The accessors test both against null, so a row with neither has no storage in the
// record.
struct ParamSpec
{
    const char* key;
    float low, high;
    Rule rule;
    float Record::*field;
    juce::uint8 Record::*flag;
};

constexpr auto plain = Rule::plain;

// The position of a row, counted from 0, is the parameter index. The alias table and the
// SynthParam enum refer to rows by number (filterCutoffHz is row 11, filterCutoffParam), so
// inserting or moving a row means renumbering both.
const ParamSpec specs[builtInSynthParamCount] = {
    { "osc1Wave", 0, 3, Rule::rounded, nullptr, &Record::osc1Wave },
    { "osc1Mix", 0, 1.5f, plain, &Record::osc1Mix, nullptr },
    { "osc1PulseWidth", 0.08f, 0.92f, plain, &Record::osc1PulseWidth, nullptr },
    { "osc2Wave", 0, 3, Rule::rounded, nullptr, &Record::osc2Wave },
    { "osc2Mix", 0, 1.5f, plain, &Record::osc2Mix, nullptr },
    { "osc2SemitoneOffset", -24, 24, plain, &Record::osc2SemitoneOffset, nullptr },
    { "osc2DetuneCents", -50, 50, plain, &Record::osc2DetuneCents, nullptr },
    { "subSineMix", 0, 1.5f, plain, &Record::subSineMix, nullptr },
    { "monophonic", 0, 1, Rule::switchAtHalf, nullptr, &Record::monophonic },
    { "glideMs", 0, 1000, plain, &Record::glideMs, nullptr },
    { "filterMode", 0, 3, Rule::rounded, nullptr, nullptr },
    { "filterCutoffHz", 20, 20000, plain, &Record::filterCutoffHz, nullptr },
    { "filterResonance", 0, 0.95f, plain, &Record::filterResonance, nullptr },
    { "filterDrive", 1, 4, plain, &Record::filterDrive, nullptr },
    { "filterEnvDepthHz", -8000, 12000, plain, &Record::filterEnvDepthHz, nullptr },
    { "filterKeyTrack", 0, 1.5f, plain, &Record::filterKeyTrack, nullptr },
    { "velToFilter", 0, 1, plain, &Record::velToFilter, nullptr },
    { "ampAttackSec", 0.001f, 2.5f, plain, &Record::ampAttackSec, nullptr },
    { "ampDecaySec", 0.005f, 4, plain, &Record::ampDecaySec, nullptr },
    { "ampSustain", 0, 1, plain, &Record::ampSustain, nullptr },
    { "ampReleaseSec", 0.01f, 5, plain, &Record::ampReleaseSec, nullptr },
    { "filterAttackSec", 0.001f, 2.5f, plain, &Record::filterAttackSec, nullptr },
    { "filterDecaySec", 0.005f, 4, plain, &Record::filterDecaySec, nullptr },
    { "filterSustain", 0, 1, plain, &Record::filterSustain, nullptr },
    { "filterReleaseSec", 0.01f, 5, plain, &Record::filterReleaseSec, nullptr },
    { "lfoRateHz", 0.05f, 20, plain, &Record::lfoRateHz, nullptr },
    { "lfoDepth", 0, 2, plain, &Record::lfoDepth, nullptr },
    { "vibratoDelaySec", 0, 2, plain, &Record::vibratoDelaySec, nullptr },
    { "analogDriftCents", 0, 25, plain, &Record::analogDriftCents, nullptr },
    { "pitchDropSemitones", 0, 36, plain, &Record::pitchDropSemitones, nullptr },
    { "stereoSpread", 0, 1, plain, &Record::stereoSpread, nullptr },
    { "chorusMix", 0, 1, plain, &Record::chorusMix, nullptr },
    { "fmMod1Ratio", 0.25f, 16, plain, &Record::fmMod1Ratio, nullptr },
    { "fmMod1Index", 0, 8, plain, &Record::fmMod1Index, nullptr },
    { "fmFeedback", 0, 0.85f, plain, &Record::fmFeedback, nullptr },
    { "fmMod1DecaySec", 0.01f, 4, plain, &Record::fmMod1DecaySec, nullptr },
    { "fmMod2Ratio", 0.5f, 16, plain, &Record::fmMod2Ratio, nullptr },
    { "fmMod2Index", 0, 8, plain, &Record::fmMod2Index, nullptr },
    { "fmTineMix", 0, 1.5f, plain, &Record::fmTineMix, nullptr },
    { "fmBarkMix", 0, 1, plain, &Record::fmBarkMix, nullptr },
    { "fmTremRateHz", 0, 16, plain, &Record::fmTremRateHz, nullptr },
    { "fmTremDepth", 0, 1, plain, &Record::fmTremDepth, nullptr },
    { "wgDampingS", 0.02f, 0.48f, plain, &Record::wgDampingS, nullptr },
    { "wgT60Sec", 0.1f, 8, plain, &Record::wgT60Sec, nullptr },
    { "wgPickPos", 0.05f, 0.5f, plain, &Record::wgPickPos, nullptr },
    { "wgBody1Hz", 50, 500, plain, &Record::wgBody1Hz, nullptr },
    { "wgBody1Db", -12, 12, plain, &Record::wgBody1Db, nullptr },
    { "wgBuzzMix", 0, 0.5f, plain, &Record::wgBuzzMix, nullptr },
    { "formantF1Hz", 160, 1600, plain, &Record::formantF1Hz, nullptr },
    { "formantF2Hz", 520, 3200, plain, &Record::formantF2Hz, nullptr },
    { "formantQ", 1.5f, 14, plain, &Record::formantQ, nullptr },
    { "formantBodyMix", 0, 1, plain, &Record::formantBodyMix, nullptr },
    { "formantBreathMix", 0, 0.6f, plain, &Record::formantBreathMix, nullptr },
};

struct Alias
{
    const char* name;
    int index;
};

// Names must be in lower case, because parseSynthParamId compares them with lower-cased text. The
// numbers are rows of specs: filtertype leads to row 10, filterMode.
const Alias aliases[] = {
    { "filtertype", 10 },      { "velocitytofilter", 16 }, { "vibratoratehz", 25 },   { "vibratobasesemitones", 26 },
    { "fmmod1baseindex", 33 }, { "fmmod2baseindex", 37 },  { "fmmod1feedback", 34 },  { "fmtinebellmix", 38 },
    { "fmasymbark", 39 },      { "fmtremoloratehz", 40 },  { "fmtremolodepth", 41 },  { "wgbasedampings", 42 },
    { "wgpickposition", 44 },  { "wgbody1freqhz", 45 },    { "wgbody1gaindb", 46 },   { "wgbridgebuzz", 47 },
    { "formantq1", 50 },
};

// NaN needs its own test because it fails the comparisons a clamp is made of. Infinity needs none
// and ends at low or high.
float clampNaN (float value, float fallback, float low, float high) noexcept
{
    return std::isnan (value) ? fallback : juce::jlimit (low, high, value);
}
} // namespace

// The numeric tests allow for rounding error, so a decayScale of 1.00005 still counts as neutral.
// snapAmt and pan are tested by region, since any negative snapAmt and any pan above 1.5 mean the
// default. A NaN fails its test and makes the record not neutral.
bool DrumVoiceSettings::isNeutral() const noexcept
{
    return model == -1 && std::abs (tuneSemi) < 1.0e-4f && std::abs (decayScale - 1.0f) < 1.0e-4f && snapAmt < 0.0f
           && std::abs (toneOffset) < 1.0e-4f && std::abs (levelDb) < 1.0e-4f && pan > 1.5f;
}

DrumVoiceSettings DrumVoiceSettings::sanitised() const noexcept
{
    DrumVoiceSettings s;
    s.model = juce::jlimit (-1, 2, model);
    s.tuneSemi = clampNaN (tuneSemi, 0.0f, -24.0f, 24.0f);
    s.decayScale = clampNaN (decayScale, 1.0f, 0.15f, 4.0f);
    // Negative amounts collapse to the single marker -1: -0.3 becomes -1, while 1.4 becomes 1.
    s.snapAmt = (std::isnan (snapAmt) || snapAmt < 0.0f) ? -1.0f : juce::jmin (1.0f, snapAmt);
    s.toneOffset = clampNaN (toneOffset, 0.0f, -1.0f, 1.0f);
    s.levelDb = clampNaN (levelDb, 0.0f, -24.0f, 12.0f);
    // The test for automatic placement has to come before the clamp, which would pull the marker 2
    // down to 1, an ordinary position. So 1.6 becomes 2 but 1.2 becomes 1.
    s.pan = (std::isnan (pan) || pan > 1.5f) ? 2.0f : juce::jmax (-1.0f, juce::jmin (1.0f, pan));
    return s;
}

// The thresholds mirror those of isNeutral, so a neutral record gives an object without
// properties. Values are written as held, not clamped; sanitised does that separately.
juce::var DrumVoiceSettings::toVar() const
{
    // The object is reference counted and the returned var takes hold of it, so it needs no
    // delete.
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

juce::String drumVoiceName (int index)
{
    static const char* const names[] = { "kick", "snare", "clap", "hat", "tom", "cym" };
    return juce::isPositiveAndBelow (index, builtInSynthDrumVoiceCount) ? juce::String (names[index]) : juce::String();
}

juce::String deepParamName (int index)
{
    return juce::isPositiveAndBelow (index, builtInSynthParamCount) ? juce::String (specs[index].key) : juce::String();
}

// Keys are searched before aliases, so a key would win over an equal alias. " FilterType " becomes
// filtertype, matches no key and yields 10 from the aliases. The -1 of a failed search counts as
// out of range in the accessors below.
std::pair<bool, int> parseSynthParamId (const juce::String& name)
{
    const auto lower = name.trim().toLowerCase();

    if (lower.isEmpty())
        return { false, -1 };

    for (int i = 0; i < builtInSynthParamCount; ++i)
        if (lower == juce::String (specs[i].key).toLowerCase())
            return { true, i };

    for (const auto& alias : aliases)
        if (lower == alias.name)
            return { true, alias.index };

    return { false, -1 };
}

float clampSynthParamValue (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return 0.0f;

    // The 0 still passes through the row's rule, so a NaN for filterCutoffHz comes out as 20.
    if (std::isnan (value))
        value = 0.0f;

    const auto& spec = specs[index];

    if (spec.rule == Rule::switchAtHalf)
        return value >= 0.5f ? 1.0f : 0.0f;

    // Rounding comes before the final clamp: for osc1Wave 2.5 becomes 3, and 3.7 becomes 4 and
    // then 3. The wide inner limit makes an infinity finite before it is rounded.
    if (spec.rule == Rule::rounded)
        value = std::round (juce::jlimit (-1.0e6f, 1.0e6f, value));

    return juce::jlimit (spec.low, spec.high, value);
}

SynthParamRange synthParamRange (int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return {};
    const auto& spec = specs[index];
    // A switch reports 0 to 1 whatever its row says, just as clampSynthParamValue ignores low and
    // high for it.
    return { spec.rule == Rule::switchAtHalf ? 0.0f : spec.low, spec.rule == Rule::switchAtHalf ? 1.0f : spec.high,
             spec.rule == Rule::rounded, spec.rule == Rule::switchAtHalf };
}

// Returns what the record holds without clamping, so the two drum kits read 0 for ampAttackSec
// although that row starts at 0.001.
float readSynthParam (const BuiltInSynthPresetRecord& record, int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return 0.0f;

    const auto& spec = specs[index];

    if (spec.field != nullptr)
        return record.*(spec.field);
    if (spec.flag != nullptr)
        return (float) (record.*(spec.flag));

    return 0.0f; // filterMode: a preset is always 24 dB low-pass
}

void writeSynthParam (BuiltInSynthPresetRecord& record, int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, builtInSynthParamCount))
        return;

    const auto& spec = specs[index];

    if (spec.field != nullptr)
        record.*(spec.field) = value;
    else if (spec.rule == Rule::switchAtHalf && spec.flag != nullptr)
        record.*(spec.flag) = value >= 0.5f ? 1 : 0;
    else if (spec.flag != nullptr)
        record.*(spec.flag) = (juce::uint8) juce::jlimit (0, 3, (int) std::lround (value));
}
} // namespace hxv
