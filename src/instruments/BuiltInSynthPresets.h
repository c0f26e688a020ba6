#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace hxv
{
constexpr int builtInSynthPresetCount = 24;

/** The five voice models of the built-in synthesiser. */
enum SynthModel : juce::uint8
{
    analogModel = 0,
    fmTineModel = 1,
    pluckModel = 2,
    drumsModel = 3,
    ensembleModel = 4
};

/**
    One built-in preset: every sound value of one row of the table. Plain data (texts are literals),
    so the audio thread copies it without allocating.
*/
struct BuiltInSynthPresetRecord
{
    const char* id = "";
    const char* name = "";
    const char* category = "";
    const char* role = "";
    juce::int32 model = 0;
    std::array<float, 8> macroDefaults {};
    juce::uint8 monophonic = 0, glideAlways = 0;
    float glideMs = 0;
    juce::uint8 osc1Wave = 0;
    float osc1Mix = 0, osc1PulseWidth = 0, osc1DetuneCents = 0;
    juce::uint8 osc2Wave = 0;
    float osc2Mix = 0, osc2PulseWidth = 0, osc2DetuneCents = 0, osc2SemitoneOffset = 0;
    float subSineMix = 0, attackOctaveMix = 0, attackOctaveDecaySec = 0;
    float ampAttackSec = 0, ampDecaySec = 0, ampSustain = 0, ampReleaseSec = 0;
    float filterCutoffHz = 0, filterResonance = 0, filterDrive = 0, filterEnvDepthHz = 0, filterKeyTrack = 0,
          velToFilter = 0;
    float filterAttackSec = 0, filterDecaySec = 0, filterSustain = 0, filterReleaseSec = 0;
    float lfoRateHz = 0, vibratoDelaySec = 0, vibratoFadeSec = 0, lfoDepth = 0, wheelVibratoDepth = 0;
    float analogDriftCents = 0, driftCutoffHz = 0;
    float toneEqHz = 0, toneEqGainDb = 0, toneEqQ = 0;
    float chorusMix = 0, chorusRateHz = 0, chorusDepth = 0, chorusCentreDelayMs = 0, chorusFeedback = 0;
    float stereoSpread = 0, outputDrive = 0, outputLevel = 0;
    float pitchDropSemitones = 0, pitchDropDecaySec = 0;
    float fmMod1Ratio = 0, fmMod1Index = 0, fmMod1VelIndex = 0, fmMod1DecaySec = 0, fmFeedback = 0;
    float fmMod2Ratio = 0, fmMod2Index = 0, fmMod2VelIndex = 0, fmMod2DecaySec = 0;
    float fmCarrier2Level = 0, fmTineMix = 0, fmTremRateHz = 0, fmTremDepth = 0;
    juce::uint8 fmStereoTremolo = 0, fmDamperThump = 0;
    float fmBarkMix = 0;
    float wgDampingS = 0, wgT60Sec = 0, wgReleaseT60Sec = 0, wgPickPos = 0;
    float wgBody1Hz = 0, wgBody1Db = 0, wgBody1Q = 0, wgBody2Hz = 0, wgBody2Db = 0, wgBody2Q = 0;
    float wgBuzzMix = 0;
    juce::uint8 acousticKit = 0;
    float formantF1Hz = 0, formantF2Hz = 0, formantF3Hz = 0;
    float formantQ = 0, formantQ2 = 0, formantQ3 = 0;
    float formantGain1 = 0, formantGain2 = 0, formantGain3 = 0;
    float formantBodyMix = 0, formantBreathMix = 0, breathFilterHz = 0, formantEnvShift = 0;
    float reserved = 0;

    juce::uint8 voiceModel() const noexcept { return (juce::uint8) (model & 0xff); }
};

struct BuiltInSynthPresetInfo
{
    juce::String id, name, category, role;
    juce::uint8 model = 0;
};

/** Row 0..23 of the preset table; rows outside it give row 0. */
const BuiltInSynthPresetRecord& getBuiltInSynthPresetRecord (int row) noexcept;

/** "analog:" or "studio:" followed by at least one more character, trimmed and ignoring case. */
bool isBuiltInSynthPresetId (const juce::String& id);
bool isAnalogSynthPresetId (const juce::String& id);
/** The table row of a preset id (trimmed, ignoring case), -1 when empty or unknown. */
int findBuiltInSynthPresetIndex (const juce::String& id);
juce::uint8 presetModelOf (const juce::String& id);
juce::Array<BuiltInSynthPresetInfo> getAllSynthPresets();
juce::Array<BuiltInSynthPresetInfo> getAnalogSynthPresets();
juce::Array<BuiltInSynthPresetInfo> getStudioSynthPresets();
BuiltInSynthPresetInfo getBuiltInSynthPresetInfo (int row);
/** The preset's eight macro defaults, or eight times 0.5 for an unknown id. */
std::array<float, 8> getPresetMacroDefaults (const juce::String& id);
juce::String synthModelName (int model);

/** The built-in preset that fits a role or instrument hint and a genre, empty when no rule matches. */
juce::String chooseBuiltInSynthPreset (const juce::String& hint, const juce::String& genre);
/** The audio engine's name for the same choice. */
inline juce::String suggestBuiltInPreset (const juce::String& roleOrName, const juce::String& genre)
{
    return chooseBuiltInSynthPreset (roleOrName, genre);
}
} // namespace hxv
